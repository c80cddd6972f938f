// One band of the lighting preview's outlines: the preview keys whose buttons share a row of the
// on-screen keyboard. It lies above those buttons, masked to the 2-pixel rings of its lit keys,
// and paints every pixel of them, so nothing underneath is drawn for it.
//
// Where two lit keys stand side by side a few pixels apart, the gap between them joins the mask
// too, painted with the picture the window shows there (the band's backdrop): the two rings and
// the gap then make one rectangle on every line instead of two, and the top and bottom edges of
// a whole run of keys one rectangle each. Every rectangle costs on each tick, in the clipping of
// the paint, in the window system's copy of it (one request per rectangle) and in the region
// arithmetic in between; a few more pixels cost next to nothing.
//
// The outlines are split into bands because the cost of a repaint grows with the height of the
// painted area times the number of rectangles in it: one widget over the whole keyboard made
// every tick clip to some 460 rectangles over its full height, where a band clips to a row's.
//
// The keys of a band lie side by side, so along a band every column of pixels belongs to at most
// one key: one row of pixels, each the colour of the key above it, describes every ring of the
// band. The band paints with that row as a brush tiled downwards, a few lines per fill, left to
// right: clipping a fill to the rings then walks each line's rings once, where a fill per key
// walked all the rings left of it again on every line of the key.
#pragma once

#include "lighting/LightingPreview.h"

#include <QBrush>
#include <QImage>
#include <QRegion>
#include <QWidget>
#include <vector>

class QPainter;

namespace tavrix::lighting::widgets {

class PreviewOutlineStrip : public QWidget {
    Q_OBJECT
public:
    struct Place {
        int slot;
        QRect rect; // the key button's, in the parent's coordinates
    };
    // The space between two keys of `places` (by index), in the parent's coordinates.
    struct Gap {
        std::size_t left;
        std::size_t right;
        QRect rect;
    };

    // `backdrop` paints the gaps: a brush of what the parent shows, in the parent's coordinates.
    PreviewOutlineStrip(QWidget* parent, const std::vector<Place>& places,
                        const std::vector<Gap>& gaps = {}, const QBrush& backdrop = {});

    // Takes this band's keys from a Draw frame and asks to repaint the rings that changed.
    void showFrame(const PreviewFrame& frame);
    // Takes every outline away; false when there was none.
    bool clear();

    bool lit(int slot) const;
    Colour colour(int slot) const;
    // The rings of the lit keys, in the parent's coordinates.
    QRegion outlines() const;
    // The rings and the gaps between lit neighbours: the pixels the band covers, in the parent's
    // coordinates.
    QRegion coverage() const { return isVisible() ? mask().translated(pos()) : QRegion(); }
    // The area the last frame asked to repaint, in the parent's coordinates: the rings inside
    // the bounds of the keys that changed.
    QRegion lastRepaint() const;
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
    void paintRow(QPainter& painter, const QRect& dirty);
    void paintKeys(QPainter& painter, const QRect& dirty);

    struct Joint {
        std::size_t left;
        std::size_t right;
        QRect rect; // in this widget's coordinates
    };

    std::vector<Key> keys_;
    std::vector<Joint> gaps_;
    QBrush backdrop_; // origin at the parent's origin
    // One pixel per column of the band: the colour of the key whose ring lies in that column;
    // used when no two keys share a column (sideBySide_).
    QImage row_;
    bool sideBySide_ = true;
    int linesPerFill_ = 1; // keeps a fill's clipped pieces below Qt's threading threshold
    QRect lastRepaint_;    // in this widget's coordinates, before the mask
    int paints_ = 0;
};

} // namespace tavrix::lighting::widgets
