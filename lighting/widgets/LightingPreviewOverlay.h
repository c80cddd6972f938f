// The lighting preview drawn over the on-screen keyboard: one widget above the key buttons that
// paints the coloured outlines of all preview keys in one pass, and on each tick asks to repaint
// only the outlines whose colour changed. The key buttons themselves are never repainted for
// the preview.
//
// The widget covers exactly the outline rings (a mask) and paints every pixel of them, so the
// window composes a tick from this widget alone; clicks, hovering and tooltips pass through to
// the buttons underneath. It is shown only while a frame has outlines to draw.
#pragma once

#include "lighting/LightingPreview.h"

#include <QRegion>
#include <QWidget>
#include <array>
#include <utility>
#include <vector>

namespace tavrix::lighting::widgets {

class LightingPreviewOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOutlineWidth = 2; // the same ring a key button draws for its outline

    explicit LightingPreviewOverlay(QWidget* parent);

    // Where each preview key's button lies, in the parent's coordinates: (slot, rectangle).
    void setKeys(const std::vector<std::pair<int, QRect>>& keys);

    // Shows a frame: Draw outlines the lit keys; Clear and Keep take every outline away (the
    // user mode's own per-key outlines are on the buttons, underneath).
    void showFrame(const PreviewFrame& frame);
    void clearOutlines();

    bool outlineShown(int slot) const;
    QColor outlineColour(int slot) const;
    // The area the last frame asked to repaint, in this widget's coordinates.
    QRegion lastRepaint() const { return lastRepaint_; }
    int paintCount() const { return paints_; }

    // The 2-pixel ring inside `rect`.
    static QRegion ring(const QRect& rect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Key {
        bool placed = false;
        QRect rect; // in this widget's coordinates
        QRegion ring;
        bool lit = false;
        Colour colour = 0;
    };
    void updateMask();

    std::array<Key, preview::kSlotCount> keys_{};
    QRegion lastRepaint_;
    int paints_ = 0;
};

} // namespace tavrix::lighting::widgets
