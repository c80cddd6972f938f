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
// one key, and a ring's colour does not change down its column. The band paints from a few lines
// of its own (the lines image): each key's colour across its columns, and the gaps' own pixels
// copied in for the lines being painted. One image drawn per few lines, left to right, then
// clips each line against the band's rectangles once, where a fill per key walked all the rings
// left of it again on every line of the key. Few lines at a time, because Qt's raster engine
// hands a draw's clipped pieces to its thread pool once one batch holds 96 of them, and for
// pieces a few pixels wide the hand-over costs far more than the drawing.
#pragma once

#include "lighting/LightingPreview.h"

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

    // `backdrop` is what the parent shows under the band, in the parent's coordinates; the gaps
    // keep their part of it.
    PreviewOutlineStrip(QWidget* parent, const std::vector<Place>& places,
                        const std::vector<Gap>& gaps = {}, const QImage& backdrop = {});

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
    void paintLines(QPainter& painter, const QRect& dirty);
    void paintKeys(QPainter& painter, const QRect& dirty);
    void colourColumns(const Key& key);
    void setLinesPerDraw(int lines);

    struct Joint {
        std::size_t left;
        std::size_t right;
        QRect rect;     // in this widget's coordinates
        QImage picture; // the backdrop's pixels there
    };
    // Both keys lit: the gap is part of the mask.
    bool open(const Joint& gap) const { return keys_[gap.left].lit && keys_[gap.right].lit; }

    std::vector<Key> keys_;
    std::vector<Joint> gaps_;
    bool sideBySide_ = true;
    // The band's width by linesPerDraw_ lines: every key's colour down its columns; the gaps'
    // columns take the backdrop's pixels of the lines being drawn. Only when sideBySide_.
    QImage lines_;
    int linesPerDraw_ = 1;
    QRect lastRepaint_; // in this widget's coordinates, before the mask
    int paints_ = 0;
};

} // namespace tavrix::lighting::widgets
