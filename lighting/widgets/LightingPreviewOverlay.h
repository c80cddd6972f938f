// The lighting preview drawn over the on-screen keyboard: it paints the coloured outlines of all
// preview keys, and on each tick asks to repaint only the outlines whose colour changed. The key
// buttons themselves are never repainted for the preview.
//
// The outlines are drawn by a few bands above the key buttons, one per row of keys
// (`PreviewOutlineStrip`), each covering exactly the rings of its lit keys and painting every
// pixel of them, so the window composes a tick from the bands alone; clicks, hovering and
// tooltips pass through to the buttons underneath. A band is shown only while it has outlines
// to draw.
#pragma once

#include "lighting/LightingPreview.h"

#include <QImage>
#include <QObject>
#include <QRegion>
#include <array>
#include <utility>
#include <vector>

class QWidget;

namespace tavrix::lighting::widgets {

class PreviewOutlineStrip;

class LightingPreviewOverlay : public QObject {
    Q_OBJECT
public:
    static constexpr int kOutlineWidth = 2; // the same ring a key button draws for its outline

    // The bands become children of `parent`, the widget the key buttons lie on.
    explicit LightingPreviewOverlay(QWidget* parent);

    // The widest gap between two keys of a row that the bands cover.
    static constexpr int kWidestJoinedGap = 4;

    // Where each preview key's button lies, in the parent's coordinates: (slot, rectangle).
    // `backdrop` is the parent's own picture, as it paints it from its origin: given (and opaque),
    // the bands also cover the narrow gaps between neighbouring lit keys of a row, painted from
    // it, where no other of the parent's widgets lies.
    void setKeys(const std::vector<std::pair<int, QRect>>& keys, const QImage& backdrop = {});

    // Shows a frame: Draw outlines the lit keys; Clear and Keep take every outline away (the
    // user mode's own per-key outlines are on the buttons, underneath).
    void showFrame(const PreviewFrame& frame);
    void clearOutlines();

    // Whether any outline is on the window.
    bool isShown() const;
    bool outlineShown(int slot) const;
    QColor outlineColour(int slot) const;
    // All outlines on the window, in the parent's coordinates.
    QRegion outlineArea() const;
    // All the bands cover: the outlines and the gaps joined between them.
    QRegion coveredArea() const;
    // The area the last frame asked to repaint, in the parent's coordinates.
    QRegion lastRepaint() const;
    int paintCount() const;
    // How many bands the keys were split into.
    int bandCount() const { return static_cast<int>(strips_.size()); }

    // The 2-pixel ring inside `rect`.
    static QRegion ring(const QRect& rect);

private:
    QWidget* parent_;
    std::vector<PreviewOutlineStrip*> strips_; // owned by the parent widget
    std::array<PreviewOutlineStrip*, preview::kSlotCount> stripOf_{};
};

} // namespace tavrix::lighting::widgets
