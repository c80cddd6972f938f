// One band of the lighting preview's outlines: the preview keys whose buttons share a row of the
// on-screen keyboard. It lies above those buttons, masked to the 2-pixel rings of its lit keys,
// and paints every pixel of them, so nothing underneath is drawn for it.
//
// The outlines are split into bands because the cost of a repaint grows with the height of the
// painted area times the number of rectangles in it: one widget over the whole keyboard made
// every tick clip to some 460 rectangles over its full height, where a band clips to a row's.
#pragma once

#include "lighting/LightingPreview.h"

#include <QRegion>
#include <QWidget>
#include <vector>

namespace tavrix::lighting::widgets {

class PreviewOutlineStrip : public QWidget {
    Q_OBJECT
public:
    struct Place {
        int slot;
        QRect rect; // the key button's, in the parent's coordinates
    };

    PreviewOutlineStrip(QWidget* parent, const std::vector<Place>& places);

    // Takes this band's keys from a Draw frame and asks to repaint the rings that changed.
    void showFrame(const PreviewFrame& frame);
    // Takes every outline away; false when there was none.
    bool clear();

    bool lit(int slot) const;
    Colour colour(int slot) const;
    // The rings of the lit keys, in the parent's coordinates.
    QRegion outlines() const;
    // The area the last frame asked to repaint, in the parent's coordinates.
    QRegion lastRepaint() const { return lastRepaint_.translated(pos()); }
    int paintCount() const { return paints_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Key {
        int slot = -1;
        QRect rect; // in this widget's coordinates
        QRegion ring;
        bool lit = false;
        Colour colour = 0;
        bool changed = false; // by the frame being shown
    };
    const Key* find(int slot) const;
    void updateMask();

    std::vector<Key> keys_;
    QRegion lastRepaint_; // in this widget's coordinates
    int paints_ = 0;
};

} // namespace tavrix::lighting::widgets
