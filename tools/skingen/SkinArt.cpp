/*
 * Paints the skin of a keyboard configuration window with QPainter and returns it as QImages:
 * window and dialog pictures, a sprite sheet, a window mask, small lighting-panel bitmaps and tray
 * icons. A window picture starts with an opaque body, adds fixed decoration such as separators,
 * the key deck, cards or wells, and then hands the window's controls in turn to paintControl,
 * which clips to the control's rectangle and picks a painter by its look. One call renders one
 * state, applied to the controls it paints. The sprite sheet repaints the main window's base
 * behind its tiles, so a tile matches the surroundings of its control. The functions share
 * constants and no changing data; the order of painting decides what covers what.
 */
#include "SkinArt.h"

#include <QConicalGradient>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <functional>

namespace skingen {

namespace {

// Palette: a near-black graphite body, cool grey caps and one cyan accent.
const QColor kBgTop(0x1b, 0x1e, 0x26);
const QColor kBgBottom(0x0f, 0x11, 0x15);
const QColor kSurface(0x17, 0x1a, 0x21);
const QColor kSurfaceBorder(0x27, 0x2c, 0x37);
const QColor kAccent(0x27, 0xd3, 0xff);
const QColor kAccentDeep(0x12, 0x8e, 0xd6);
const QColor kViolet(0x7c, 0x5c, 0xff);
const QColor kLegend(0xe4, 0xe8, 0xef);
const QColor kLegendDim(0x8d, 0x94, 0xa3);
// Doubles as a marker: drawIcon compares its colour with this exact value to decide whether the
// record dot is drawn grey, so disabled icons must be passed this colour unchanged.
const QColor kLegendOff(0x50, 0x56, 0x61);
const QColor kDanger(0xe5, 0x48, 0x4d);

constexpr const char* kFamily = "DejaVu Sans";

// Replaces the alpha and does not scale it, so a colour that is already translucent loses its old
// value. The range is 0 to 255.
QColor withAlpha(QColor c, int a) {
    c.setAlpha(a);
    return c;
}

// Sizes are rounded to whole pixels, halves upwards: 12.5 becomes 13 and 9.5 becomes 10. The lower
// bound of 1 is there because Qt rejects a pixel size of zero or less. Text measured and drawn
// with the same arguments therefore gets the same font.
QFont font(double px, int weight = QFont::Normal) {
    QFont f(kFamily);
    f.setPixelSize(std::max(1, int(std::lround(px))));
    f.setWeight(QFont::Weight(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Draws text centred in a box, shrinking the size until it fits the width.
void drawFitted(QPainter& p, const QRectF& box, const QString& text, double px, int weight,
                QColor colour, Qt::Alignment align = Qt::AlignCenter) {
    if (text.isEmpty()) return;
    QFont f = font(px, weight);
    // Shrinks in half-pixel steps until the text fits or px has come down to 6; at that size it is
    // drawn even if it is still too wide. As font() rounds, some steps change nothing: 11 and 10.5
    // both give an 11-pixel font. The box height is not looked at.
    while (px > 6 && QFontMetricsF(f).horizontalAdvance(text) > box.width()) {
        px -= 0.5;
        f = font(px, weight);
    }
    // The font and pen stay set on the painter afterwards, so a caller that draws on must set its
    // own pen.
    p.setFont(f);
    p.setPen(colour);
    p.drawText(box, align, text);
}

QPainterPath rounded(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// Strokes the outline several times, from the widest and faintest to the narrowest and strongest,
// so the overlap fades outwards. With 3 layers the first stroke is 4.6 wide at alpha 22 and lies
// 1.8 outside the rectangle, the last is 2.2 wide at alpha 42 and lies 0.6 outside. Inside
// paintControl the clip cuts off whatever passes the control's edge.
void softGlow(QPainter& p, const QRectF& r, double radius, QColor colour, int layers = 5) {
    p.save();
    p.setBrush(Qt::NoBrush);
    for (int i = layers; i >= 1; --i) {
        p.setPen(QPen(withAlpha(colour, 22 + (layers - i) * 10), 1.0 + i * 1.2));
        p.drawPath(rounded(r.adjusted(-i * 0.6, -i * 0.6, i * 0.6, i * 0.6), radius + i * 0.6));
    }
    // The crisp edge comes last so that the blurred strokes do not dull it.
    p.setPen(QPen(withAlpha(colour, 210), 1.2));
    p.drawPath(rounded(r, radius));
    p.restore();
}

// ---------------------------------------------------------------------------------------
// Icons: drawn with round-capped strokes in a square box.

void drawIcon(QPainter& p, Icon icon, const QRectF& box, QColor colour) {
    p.save();
    // In a box that is not square the icon takes the shorter side and is centred along the longer
    // one.
    const double s = std::min(box.width(), box.height());
    const QPointF c = box.center();
    const double u = s / 16.0; // icons are designed on a 16-unit grid
    // Grid point (8, 8) is the centre of the box. In a 22-pixel box u is 1.375, so pt(4, 10) lies
    // 5.5 pixels left of the centre and 2.75 below it.
    auto pt = [&](double x, double y) { return QPointF(c.x() + (x - 8) * u, c.y() + (y - 8) * u); };
    // Strokes scale with the icon but do not get thinner than 1.4 pixels, which takes effect in
    // boxes under 14 pixels; a 12-pixel box would otherwise get a 1.2-pixel line.
    QPen pen(colour, std::max(1.4, 1.6 * u), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    auto line = [&](double x1, double y1, double x2, double y2) {
        p.drawLine(pt(x1, y1), pt(x2, y2));
    };
    // The tip sits one unit above y and the two feet three units below it, so y is a height within
    // the chevron and not its tip.
    auto chevronUp = [&](double y) {
        QPainterPath path;
        path.moveTo(pt(4, y + 3));
        path.lineTo(pt(8, y - 1));
        path.lineTo(pt(12, y + 3));
        p.drawPath(path);
    };
    // Mirror of chevronUp: the tip is one unit below y and the feet are three units above it.
    auto chevronDown = [&](double y) {
        QPainterPath path;
        path.moveTo(pt(4, y - 3));
        path.lineTo(pt(8, y + 1));
        path.lineTo(pt(12, y - 3));
        p.drawPath(path);
    };
    switch (icon) {
    case Icon::None:
        break;
    case Icon::Close:
    case Icon::Cross:
        line(4.5, 4.5, 11.5, 11.5);
        line(11.5, 4.5, 4.5, 11.5);
        break;
    case Icon::Minimise:
        line(4, 10, 12, 10);
        break;
    case Icon::Menu:
        line(3.5, 4.5, 12.5, 4.5);
        line(3.5, 8, 12.5, 8);
        line(3.5, 11.5, 12.5, 11.5);
        break;
    case Icon::Help: {
        QPainterPath path;
        path.moveTo(pt(5.2, 5.8));
        path.cubicTo(pt(5.2, 2.6), pt(10.8, 2.6), pt(10.8, 5.8));
        path.cubicTo(pt(10.8, 7.8), pt(8, 8), pt(8, 10.2));
        p.drawPath(path);
        // Without a pen the dot has exactly the radius given here; a stroke would widen it by half
        // the line width.
        p.setBrush(colour);
        p.setPen(Qt::NoPen);
        p.drawEllipse(pt(8, 13), 1.1 * u, 1.1 * u);
        break;
    }
    case Icon::Folder:
    case Icon::Load: {
        QPainterPath path;
        path.moveTo(pt(2, 4));
        path.lineTo(pt(6.5, 4));
        path.lineTo(pt(8, 5.5));
        path.lineTo(pt(14, 5.5));
        path.lineTo(pt(14, 13));
        path.lineTo(pt(2, 13));
        path.closeSubpath();
        p.drawPath(path);
        // Both icons share the folder outline; Load adds an arrow pointing down into it.
        if (icon == Icon::Load) {
            line(8, 7.5, 8, 11.5);
            line(6.2, 9.7, 8, 11.5);
            line(9.8, 9.7, 8, 11.5);
        }
        break;
    }
    case Icon::Macro:
    case Icon::Record:
        if (icon == Icon::Record) {
            p.setPen(Qt::NoPen);
            // The dot is red whatever colour was asked for, except for the exact disabled grey. A
            // grey with another alpha would not compare equal and would give a red dot.
            p.setBrush(colour == kLegendOff ? colour : QColor(0xff, 0x4d, 0x5e));
            p.drawEllipse(c, 4.2 * u, 4.2 * u);
        } else {
            p.drawEllipse(c, 6 * u, 6 * u);
            p.setBrush(colour);
            p.setPen(Qt::NoPen);
            QPainterPath tri;
            tri.moveTo(pt(6.5, 5));
            tri.lineTo(pt(11.5, 8));
            tri.lineTo(pt(6.5, 11));
            tri.closeSubpath();
            p.drawPath(tri);
        }
        break;
    case Icon::Restore: {
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The arc starts at 60 degrees and runs 300, which leaves the gap at the upper right; the
        // arrow head sits on its starting end.
        p.drawArc(QRectF(pt(2.5, 2.5), pt(13.5, 13.5)), 60 * 16, 300 * 16);
        QPainterPath head;
        head.moveTo(pt(10.2, 0.9));
        head.lineTo(pt(11.2, 3.6));
        head.lineTo(pt(8.3, 4.1));
        p.drawPath(head);
        break;
    }
    case Icon::Switch:
        // The corner radius of 4 units is half the 8-unit height, which makes the outline a pill.
        // The filled knob stands right of the centre.
        p.drawRoundedRect(QRectF(pt(2, 4), pt(14, 12)), 4 * u, 4 * u);
        p.setBrush(colour);
        p.drawEllipse(pt(10, 8), 2.2 * u, 2.2 * u);
        break;
    case Icon::Check:
    case Icon::Apply: {
        QPainterPath path;
        path.moveTo(pt(3.5, 8.5));
        path.lineTo(pt(6.7, 11.5));
        path.lineTo(pt(12.5, 4.5));
        p.drawPath(path);
        break;
    }
    case Icon::Plus:
    case Icon::Add:
        line(8, 3.5, 8, 12.5);
        line(3.5, 8, 12.5, 8);
        break;
    case Icon::Minus:
        line(3.5, 8, 12.5, 8);
        break;
    case Icon::Trash:
        line(3, 4.5, 13, 4.5);
        line(6.5, 4.5, 6.5, 3);
        line(6.5, 3, 9.5, 3);
        line(9.5, 3, 9.5, 4.5);
        {
            // The braces around this path end its scope before the next case label, because C++
            // does not allow a jump past its initialisation.
            QPainterPath body;
            body.moveTo(pt(4.5, 4.5));
            body.lineTo(pt(5.3, 13.5));
            body.lineTo(pt(10.7, 13.5));
            body.lineTo(pt(11.5, 4.5));
            p.drawPath(body);
        }
        line(8, 7, 8, 11.5);
        break;
    case Icon::Broom:
        line(11.5, 2.5, 7.5, 8);
        {
            QPainterPath head;
            head.moveTo(pt(6, 7));
            head.lineTo(pt(10, 9.8));
            head.lineTo(pt(7.5, 14));
            head.lineTo(pt(2.5, 10.5));
            head.closeSubpath();
            p.drawPath(head);
        }
        line(4.2, 12.2, 5.5, 10.4);
        line(6, 13.3, 7.4, 11.4);
        break;
    case Icon::Top:
        line(3.5, 3, 12.5, 3);
        line(8, 5.5, 8, 13.5);
        chevronUp(8.5);
        break;
    case Icon::Up:
        line(8, 4, 8, 13);
        chevronUp(7);
        break;
    case Icon::Down:
        line(8, 3, 8, 12);
        chevronDown(9);
        break;
    case Icon::Bottom:
        line(3.5, 13, 12.5, 13);
        line(8, 2.5, 8, 10.5);
        chevronDown(7.5);
        break;
    case Icon::Keyboard:
        p.drawRoundedRect(QRectF(pt(1.5, 4), pt(14.5, 12.5)), 1.5 * u, 1.5 * u);
        // The keys are filled without a pen: they are 1.1 units wide with 1-unit gaps, and an
        // outline 1.6 units thick would run them together.
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 5; ++col)
                p.drawRect(QRectF(pt(3.3 + col * 2.1, 5.8 + row * 2.1), QSizeF(1.1 * u, 1.1 * u)));
        p.drawRect(QRectF(pt(5, 10.2), QSizeF(6 * u, 1.1 * u)));
        break;
    case Icon::Media: {
        line(6, 12, 6, 3.5);
        line(6, 3.5, 13, 2.5);
        line(13, 2.5, 13, 11);
        // The pen stays on for the note heads, so they come out half a line width larger than the
        // radii given.
        p.setBrush(colour);
        p.drawEllipse(pt(4.5, 12), 1.8 * u, 1.5 * u);
        p.drawEllipse(pt(11.5, 11), 1.8 * u, 1.5 * u);
        break;
    }
    case Icon::Function: {
        QPainterPath f;
        f.moveTo(pt(9, 2.5));
        f.cubicTo(pt(6.5, 2.5), pt(6.5, 4), pt(6.2, 6));
        f.lineTo(pt(5, 13.5));
        f.moveTo(pt(3.5, 6.5));
        f.lineTo(pt(8.5, 6.5));
        p.drawPath(f);
        line(9.5, 8, 13.5, 13);
        line(13.5, 8, 9.5, 13);
        break;
    }
    case Icon::Globe:
        p.drawEllipse(c, 6 * u, 6 * u);
        p.drawEllipse(c, 2.6 * u, 6 * u);
        line(2, 8, 14, 8);
        break;
    case Icon::Facebook: {
        QPainterPath f;
        f.moveTo(pt(10.5, 2.5));
        f.lineTo(pt(9.3, 2.5));
        f.cubicTo(pt(7.6, 2.5), pt(7, 3.3), pt(7, 5));
        f.lineTo(pt(7, 14));
        f.moveTo(pt(5, 7.5));
        f.lineTo(pt(10.3, 7.5));
        p.drawPath(f);
        break;
    }
    case Icon::Bird: {
        QPainterPath b;
        b.moveTo(pt(2, 11.5));
        b.cubicTo(pt(6, 12.5), pt(12.5, 10.5), pt(12.2, 5));
        b.lineTo(pt(14, 3.8));
        b.lineTo(pt(12.1, 4.1));
        b.cubicTo(pt(10.8, 2.2), pt(7.4, 3.1), pt(7.9, 6.6));
        b.cubicTo(pt(5.7, 6.6), pt(4, 5.5), pt(2.8, 4.1));
        b.cubicTo(pt(2.1, 6.4), pt(3.6, 8.2), pt(4.6, 8.6));
        p.drawPath(b);
        break;
    }
    case Icon::Open:
        p.drawRoundedRect(QRectF(pt(3, 2), pt(13, 14)), 1.2 * u, 1.2 * u);
        line(5.5, 6, 10.5, 6);
        line(5.5, 8.5, 10.5, 8.5);
        line(5.5, 11, 8.5, 11);
        break;
    case Icon::Save:
        line(8, 2.5, 8, 10);
        line(5, 7, 8, 10);
        line(11, 7, 8, 10);
        line(3, 11, 3, 13.5);
        line(3, 13.5, 13, 13.5);
        line(13, 13.5, 13, 11);
        break;
    case Icon::Update:
        line(8, 13.5, 8, 5);
        chevronUp(5);
        line(3, 2.5, 13, 2.5);
        break;
    case Icon::CancelUpdate:
        p.drawEllipse(c, 5.8 * u, 5.8 * u);
        line(4, 12, 12, 4);
        break;
    case Icon::Left: {
        QPainterPath path;
        path.moveTo(pt(10, 3.5));
        path.lineTo(pt(5.5, 8));
        path.lineTo(pt(10, 12.5));
        p.drawPath(path);
        break;
    }
    case Icon::Right: {
        QPainterPath path;
        path.moveTo(pt(6, 3.5));
        path.lineTo(pt(10.5, 8));
        path.lineTo(pt(6, 12.5));
        p.drawPath(path);
        break;
    }
    }
    p.restore();
}

// ---------------------------------------------------------------------------------------
// Window backgrounds.

void paintWindowBody(QPainter& p, const WindowSkin& w) {
    const QRectF all(QPointF(0, 0), QSizeF(w.size));
    // The callers create the image without clearing it, so this fill has to reach every pixel. It
    // also colours the corners outside the rounded path, which renderMask marks as outside the
    // window.
    p.fillRect(all, kBgBottom);
    QLinearGradient bg(0, 0, 0, w.size.height());
    bg.setColorAt(0, kBgTop);
    bg.setColorAt(1, kBgBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawPath(rounded(all, w.cornerRadius));
    // A faint accent haze behind the title gives the body some depth.
    QRadialGradient haze(QPointF(w.size.width() * 0.18, -40), w.size.width() * 0.55);
    // Both stops keep the accent hue and differ in alpha alone, so the haze thins out without
    // shifting towards another colour. Its centre lies 40 pixels above the window, which leaves
    // just its lower part visible.
    haze.setColorAt(0, withAlpha(kAccent, 26));
    haze.setColorAt(1, withAlpha(kAccent, 0));
    p.setBrush(haze);
    p.drawPath(rounded(all, w.cornerRadius));
    // Rim light along the outline.
    p.setBrush(Qt::NoBrush);
    // The path below is inset by half a pixel, which puts a one-pixel pen on whole pixels and
    // keeps the line inside the image. The other outlines here use the same inset.
    p.setPen(QPen(QColor(0x33, 0x38, 0x44), 1));
    p.drawPath(rounded(all.adjusted(0.5, 0.5, -0.5, -0.5), w.cornerRadius));
}

// A one-pixel line at row y that fades to nothing at both ends. The alpha argument scales the two
// inner stops: 0.5 turns 90 and 60 into 45 and 30. The gradient pen stays set on the painter.
void separator(QPainter& p, double x0, double x1, double y, double alpha = 1.0) {
    QLinearGradient g(x0, y, x1, y);
    g.setColorAt(0, withAlpha(kAccent, 0));
    g.setColorAt(0.2, withAlpha(kAccent, int(90 * alpha)));
    g.setColorAt(0.6, withAlpha(kViolet, int(60 * alpha)));
    g.setColorAt(1, withAlpha(kViolet, 0));
    p.setPen(QPen(QBrush(g), 1));
    p.drawLine(QPointF(x0, y + 0.5), QPointF(x1, y + 0.5));
}

void card(QPainter& p, const QRectF& r) {
    p.save();
    p.setPen(QPen(kSurfaceBorder, 1));
    p.setBrush(kSurface);
    p.drawPath(rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 12));
    p.setPen(QPen(withAlpha(Qt::white, 10), 1));
    // The highlight starts and ends 12 pixels in, the length of the corner radius, so it does not
    // run across the rounded corners.
    p.drawLine(QPointF(r.left() + 12, r.top() + 1.5), QPointF(r.right() - 12, r.top() + 1.5));
    p.restore();
}

void paintDeck(QPainter& p, const WindowSkin& w) {
    // The deck's extent follows the key rectangles, so it always frames every key.
    QRect keys;
    // With no matching control in the window the union stays empty, and the deck is then a
    // 42-pixel square around the origin.
    for (const Control& c : w.controls)
        if (c.look == Look::KeyCap || c.look == Look::MacroKey || c.look == Look::Indicator) {
            // This control is left out so that its place in the window has no influence on the
            // size of the deck.
            if (c.key == "FLIP_0") continue;
            // The first rectangle found starts the union; an empty one must not count as a point
            // at the origin.
            keys = keys.isNull() ? c.rect : keys.united(c.rect);
        }
    // The deck extends 21 pixels beyond the keys and the plate below extends 7, which leaves a
    // 14-pixel rim of keyboard body all round.
    const QRectF deck = QRectF(keys).adjusted(-21, -21, 21, 21);
    p.save();
    // Drop shadow.
    for (int i = 0; i < 8; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(Qt::black, 14));
        // The eight shapes grow by a pixel at a time and sit 6 pixels low. Their weak blacks add
        // up under the deck and thin out towards the edge: the last one sticks out 7 pixels at the
        // sides, 13 at the bottom and 1 at the top.
        p.drawPath(rounded(deck.adjusted(-i, -i + 6, i, i + 6), 16 + i));
    }
    // Underglow: the board's RGB light spilling onto the desk.
    {
        QLinearGradient rgb(deck.left(), 0, deck.right(), 0);
        const QColor stops[] = {QColor(0xff, 0x3d, 0x7f),
                                QColor(0xff, 0x9f, 0x1c),
                                QColor(0xf5, 0xe6, 0x2a),
                                QColor(0x2b, 0xe8, 0x8a),
                                kAccent,
                                kViolet,
                                QColor(0xff, 0x3d, 0x7f)};
        // The count of 7 and the divisor 6 go with the length of the stops array; they put the
        // first colour at 0 and the last at exactly 1.
        for (int i = 0; i < 7; ++i)
            rgb.setColorAt(i / 6.0, stops[i]);
        for (int i = 7; i >= 1; --i) {
            QLinearGradient fade = rgb;
            p.setPen(Qt::NoPen);
            QColor dim(0, 0, 0, 0);
            // The strips go from large and faint to small and strong: 21.4 pixels high at opacity
            // 0.05 for i = 7, 8.2 high at 0.122 for i = 1. Painter opacity does the dimming
            // because the rainbow's own stops are opaque.
            p.setOpacity(0.05 + (7 - i) * 0.012);
            p.setBrush(fade);
            p.drawPath(rounded(QRectF(deck.left() + 30 - i * 2, deck.bottom() - 6,
                                      deck.width() - 60 + i * 4, 6 + i * 2.2),
                               6));
        }
        p.setOpacity(0.9);
        p.setPen(QPen(QBrush(rgb), 2));
        p.drawLine(QPointF(deck.left() + 40, deck.bottom() + 0.5),
                   QPointF(deck.right() - 40, deck.bottom() + 0.5));
        // The deck body must be painted at full opacity, and the restore at the end of the
        // function would come too late for that.
        p.setOpacity(1);
    }
    // Body.
    QLinearGradient body(0, deck.top(), 0, deck.bottom());
    body.setColorAt(0, QColor(0x24, 0x28, 0x31));
    body.setColorAt(1, QColor(0x17, 0x19, 0x1f));
    p.setPen(QPen(QColor(0x30, 0x35, 0x41), 1));
    // The body is opaque and hides the middle of the shadow and the upper part of the glow, so
    // both have to be painted before it.
    p.setBrush(body);
    p.drawPath(rounded(deck.adjusted(0.5, 0.5, -0.5, -0.5), 16));
    p.setPen(QPen(withAlpha(Qt::white, 22), 1));
    p.drawLine(QPointF(deck.left() + 16, deck.top() + 1.5),
               QPointF(deck.right() - 16, deck.top() + 1.5));
    // Recessed plate the caps stand on.
    const QRectF plate = QRectF(keys).adjusted(-7, -7, 7, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0c, 0x0d, 0x11));
    p.drawPath(rounded(plate, 9));
    // The backlight: a faint rainbow on the plate, showing between the caps.
    {
        QLinearGradient rgb(plate.left(), 0, plate.right(), 0);
        const QColor stops[] = {QColor(0xff, 0x3d, 0x7f), QColor(0xff, 0x9f, 0x1c),
                                QColor(0x2b, 0xe8, 0x8a), kAccent, kViolet};
        // Five colours, hence the divisor 4. The low alpha keeps the plate dark, and as the caps
        // are painted later the colours show in the gaps between them.
        for (int i = 0; i < 5; ++i)
            rgb.setColorAt(i / 4.0, withAlpha(stops[i], 34));
        p.setBrush(rgb);
        p.drawPath(rounded(plate, 9));
        // Lays the plate's own colour over the rainbow, strong at the top and absent at the
        // bottom, so the backlight seems to grow towards the lower rows.
        QLinearGradient fade(0, plate.top(), 0, plate.bottom());
        fade.setColorAt(0, withAlpha(QColor(0x0c, 0x0d, 0x11), 150));
        fade.setColorAt(1, withAlpha(QColor(0x0c, 0x0d, 0x11), 0));
        p.setBrush(fade);
        p.drawPath(rounded(plate, 9));
    }
    // A gradient continues its end colour past the last stop, here a transparent one. The whole
    // plate can therefore be filled while just its top 10 pixels get the inner shadow.
    QLinearGradient inner(0, plate.top(), 0, plate.top() + 10);
    inner.setColorAt(0, withAlpha(Qt::black, 140));
    inner.setColorAt(1, withAlpha(Qt::black, 0));
    p.setBrush(inner);
    p.drawPath(rounded(plate, 9));
    p.setPen(QPen(withAlpha(Qt::white, 12), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(rounded(plate.adjusted(-0.5, -0.5, 0.5, 0.5), 9.5));
    p.restore();
}

// Paints what does not depend on a control's state. renderMainWindow uses it once per picture and
// renderSpriteSheet once per tile, so whatever is added here shows up in both. It works in window
// coordinates and must run before the controls.
void paintMainBase(QPainter& p, const WindowSkin& w) {
    paintWindowBody(p, w);
    separator(p, 16, w.size.width() - 16, 56);
    paintDeck(p, w);
    // Cards around the panel's controls; their size follows the controls they hold.
    auto frame = [&](std::initializer_list<const char*> keys, int pad) {
        // Keys that the window does not contain are skipped. If none is found, the result is an
        // empty rectangle at the origin, grown by pad.
        QRect r;
        for (const char* k : keys)
            if (const Control* c = w.find(k)) r = r.isNull() ? c->rect : r.united(c->rect);
        return QRectF(r).adjusted(-pad, -pad, pad, pad);
    };
    const QRectF lighting = frame({"CONTROL_DengStatic", "CONTROL_umCombo", "CONTROL_Color1",
                                   "COLOR_B", "CONTROL_SpeedSlider", "CONTROL_TSsjsStaPic"},
                                  0)
                                .adjusted(-20, -18, 20, 8);
    // The top edge follows the controls; the left edge, width and height are fixed numbers and
    // have to be changed by hand if the controls move sideways or need more room.
    card(p, QRectF(19, lighting.top(), 800, 240));
    const QRectF rate = frame({"CONTROL_UsbStatic", "FUNC_REPORT1", "FUNC_REPORT4"}, 0);
    // Here the width follows the controls, 20 pixels beyond them on each side, while the card
    // stays at rows 462 to 584. The Flip card below works the same way at rows 596 to 702.
    card(p, QRectF(rate.left() - 20, 462, rate.width() + 40, 122));
    const QRectF flip = frame({"FLIP_1", "FLIP_2"}, 0);
    card(p, QRectF(flip.left() - 20, 596, flip.width() + 40, 106));
    // A faint light wave in the lighting card's free corner.
    {
        // The area ends 20 pixels short of the lighting rectangle's right side, which undoes the
        // 20 added above, so the wave ends where the rightmost control does.
        const QRectF area(lighting.right() - 250, 618, 230, 72);
        QLinearGradient rgb(area.left(), 0, area.right(), 0);
        rgb.setColorAt(0, withAlpha(kViolet, 0));
        rgb.setColorAt(0.35, withAlpha(kViolet, 90));
        rgb.setColorAt(0.7, withAlpha(kAccent, 90));
        rgb.setColorAt(1, withAlpha(QColor(0x2b, 0xe8, 0x8a), 0));
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 4; ++i) {
            QPainterPath wave;
            // Centres the four waves around the middle of the area, at offsets -13.5, -4.5, 4.5
            // and 13.5.
            const double y0 = area.center().y() + (i - 1.5) * 9;
            wave.moveTo(area.left(), y0);
            for (int k = 1; k <= 60; ++k) {
                const double x = area.left() + area.width() * k / 60.0;
                // One and a half periods in 60 straight pieces, short enough to look curved. Each
                // wave is shifted by 0.7 radians against the one before, and its height drops from
                // 10 to 8, 6 and 4 pixels.
                wave.lineTo(x, y0 + std::sin(k / 60.0 * 6.283 * 1.5 + i * 0.7) * (10 - i * 2));
            }
            p.setPen(QPen(QBrush(rgb), 1.6 - i * 0.25));
            p.drawPath(wave);
        }
    }
    // Accent ticks in front of the cards' first labels.
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    // A label missing from the window just gets no tick.
    for (const char* k : {"CONTROL_DengStatic", "CONTROL_UsbStatic"})
        if (const Control* c = w.find(k))
            p.drawRoundedRect(QRectF(c->rect.left() - 10, c->rect.top() + 4, 3, 16), 1.5, 1.5);
    // The Flip card has no label of its own: a row of tiny key glyphs names it.
    for (int i = 0; i < 4; ++i) {
        p.setPen(QPen(kLegendDim, 1));
        p.setBrush(Qt::NoBrush);
        // The glyphs are 14 pixels apart, so the fourth ends 54 pixels from the Flip controls'
        // left edge, and the caption that starts at 62 stays clear of it.
        p.drawRoundedRect(QRectF(flip.left() + 1 + i * 14, 612, 11, 9), 2, 2);
    }
    drawFitted(p, QRectF(flip.left() + 62, 608, 200, 16), "TOP ROW", 9, QFont::DemiBold, kLegendDim,
               Qt::AlignLeft | Qt::AlignVCenter);
    separator(p, 16, w.size.width() - 16, 710, 0.6);
}

// ---------------------------------------------------------------------------------------
// Button looks.

QColor mix(QColor a, QColor b, double t) {
    // Blends channel by channel: t = 0 gives a, t = 1 gives b. For example, a red of 228 mixed
    // with 124 at t = 0.25 gives 202. The alpha of both inputs is dropped and the result is
    // opaque.
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                            a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

// Writes one or two legends on the face of a cap. The field called bottom is the main legend; with
// no top legend it has the whole face to itself, otherwise the two share it. Empty strings are
// skipped by drawFitted.
void keyLegends(QPainter& p, const QRectF& face, const Control& c, QColor colour) {
    const QString& top = c.top;
    const QString& main = c.bottom;
    if (!top.isEmpty()) {
        // Shifted symbol small and dimmer on top, the unshifted one below it.
        drawFitted(p, QRectF(face.left(), face.top(), face.width(), face.height() * 0.46), top, 10,
                   QFont::Normal, withAlpha(colour, 165), Qt::AlignHCenter | Qt::AlignBottom);
        // The two boxes overlap a little: on a face 40 high the symbol's box ends at 18.4 and this
        // one starts at 16.8. As the symbol is aligned to the bottom of its box and the main
        // legend to the top, they close up to a pair.
        drawFitted(p,
                   QRectF(face.left(), face.top() + face.height() * 0.42, face.width(),
                          face.height() * 0.58),
                   main, 13, QFont::DemiBold, colour, Qt::AlignHCenter | Qt::AlignTop);
        return;
    }
    const bool single = main.size() == 1;
    // Start sizes: 15 for a single character, 11.5 for up to three, 10.5 for longer words.
    // drawFitted may still reduce them.
    const double px = single ? 15 : (main.size() <= 3 ? 11.5 : 10.5);
    drawFitted(p, face.adjusted(3, 0, -3, 0), main, px, single ? QFont::DemiBold : QFont::Medium,
               colour);
}

// Builds a cap from a shadow, a skirt the size of the cap and a smaller face on top of it. The
// state first adjusts the colours and the face rectangle, then everything is painted from the
// bottom up. It receives the state unfiltered, because Unmarked has a picture of its own here.
void paintKeyCap(QPainter& p, const Control& c, State s) {
    const bool macro = c.look == Look::MacroKey;
    const bool fn = c.key == "KEY_FN";
    // The 2-pixel inset leaves room for the shadow and part of the hover glow inside the control's
    // rectangle, since paintControl clips there. It also separates caps whose rectangles touch.
    QRectF cap = QRectF(c.rect).adjusted(2, 2, -2, -2);
    const double radius = macro ? 5 : 6;
    p.save();
    // Shadow under the cap.
    p.setPen(Qt::NoPen);
    // A pressed cap sits lower, so its shadow is weaker.
    p.setBrush(withAlpha(Qt::black, s == State::Down ? 60 : 130));
    p.drawPath(rounded(cap.translated(0, 1.5), radius));

    QColor skirtTop(0x20, 0x23, 0x2b), skirtBottom(0x15, 0x17, 0x1c);
    QColor faceTop(0x39, 0x3e, 0x4b), faceBottom(0x2a, 0x2e, 0x38);
    if (macro) {
        faceTop = QColor(0x3a, 0x34, 0x55);
        faceBottom = QColor(0x2a, 0x27, 0x40);
    }
    // Slim caps (D1..D6) keep a thinner skirt so their legend still has room.
    const bool slim = cap.height() < 24;
    // The face is inset more at the bottom than at the top, so the front of the skirt shows as a
    // raised edge. A control under 28 pixels high counts as slim, as the cap has already lost 4.
    QRectF face = slim ? cap.adjusted(2, 1, -2, -3) : cap.adjusted(3, 2, -3, -5);
    QColor legend = fn ? kAccent : kLegend;
    // Normal and Unmarked keep the base colours; the mark that tells them apart is drawn further
    // down. Chosen changes just the legend here and gets its ring later.
    switch (s) {
    case State::Hover:
        faceTop = faceTop.lighter(122);
        faceBottom = faceBottom.lighter(118);
        legend = Qt::white;
        break;
    case State::Down:
        faceTop = faceTop.darker(125);
        faceBottom = faceBottom.darker(105);
        // Pressing moves the face down and leaves less skirt below it: a normal face goes from
        // insets of 2 and 5 at top and bottom to 4 and 2.5, a slim one from 1 and 3 to 2 and 2.
        face = slim ? cap.adjusted(2, 2, -2, -2) : cap.adjusted(3, 4, -3, -2.5);
        legend = kAccent;
        break;
    case State::Disabled:
        skirtTop = QColor(0x19, 0x1b, 0x20);
        skirtBottom = QColor(0x15, 0x16, 0x1a);
        faceTop = faceBottom = QColor(0x1f, 0x22, 0x28);
        legend = kLegendOff;
        break;
    case State::Chosen:
        legend = kAccent;
        break;
    default:
        break;
    }
    QLinearGradient skirt(0, cap.top(), 0, cap.bottom());
    skirt.setColorAt(0, skirtTop);
    skirt.setColorAt(1, skirtBottom);
    p.setBrush(skirt);
    p.drawPath(rounded(cap, radius));
    QLinearGradient top(0, face.top(), 0, face.bottom());
    top.setColorAt(0, faceTop);
    top.setColorAt(1, faceBottom);
    p.setBrush(top);
    // The face's corners are 1.5 tighter than the cap's, so the skirt follows it evenly round the
    // corners.
    p.drawPath(rounded(face, radius - 1.5));
    if (s != State::Disabled && s != State::Down) {
        p.setPen(QPen(withAlpha(Qt::white, s == State::Hover ? 48 : 26), 1));
        p.drawLine(QPointF(face.left() + 4, face.top() + 0.5),
                   QPointF(face.right() - 4, face.top() + 0.5));
    }
    if (s == State::Down) { // inner shadow of a pressed cap
        QLinearGradient inner(0, face.top(), 0, face.top() + 6);
        inner.setColorAt(0, withAlpha(Qt::black, 110));
        inner.setColorAt(1, withAlpha(Qt::black, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(inner);
        p.drawPath(rounded(face, radius - 1.5));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(withAlpha(kAccent, 150), 1));
        p.drawPath(rounded(cap.adjusted(0.5, 0.5, -0.5, -0.5), radius));
    }
    // Painted after the skirt and face, so the inner half of the glow lies on the cap.
    if (s == State::Hover) softGlow(p, cap, radius, kAccent, 3);
    if (s == State::Chosen) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kAccent, 1.6));
        p.drawPath(rounded(cap.adjusted(0.8, 0.8, -0.8, -0.8), radius));
        p.setPen(QPen(withAlpha(kAccent, 70), 1));
        p.drawPath(rounded(face.adjusted(1, 1, -1, -1), radius - 2));
    }
    // Mark dot of the switch mode: hollow on the A picture, lit on the chosen / B picture.
    if (!slim && (s == State::Chosen || s == State::Unmarked)) {
        // Slim caps have no room for the dot, so on them Unmarked looks like Normal and Chosen is
        // told by its ring and legend.
        const QPointF dot(face.right() - 4, face.top() + 4);
        if (s == State::Chosen) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(kAccent, 70));
            p.drawEllipse(dot, 4, 4);
            p.setBrush(kAccent);
            p.drawEllipse(dot, 2.2, 2.2);
        } else {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(kLegendDim, 1));
            p.drawEllipse(dot, 2.2, 2.2);
        }
    }
    // Legends.
    if (macro) {
        // Macro keys take their caption from the top field, which on ordinary caps holds the
        // shifted symbol. The text keeps a quarter of violet in each state except Disabled, so
        // these keys stand out from the others.
        drawFitted(p, QRectF(face.left() + 3, face.top(), face.width() - 6, face.height()), c.top,
                   9.5, QFont::DemiBold,
                   s == State::Disabled ? kLegendOff : mix(legend, kViolet, 0.25),
                   Qt::AlignLeft | Qt::AlignVCenter);
    } else if (c.key == "KEY_039") {
        // Space: a short bar instead of a word.
        p.setPen(Qt::NoPen);
        // The bar uses the legend colour, so it changes with the state just as a word would.
        p.setBrush(withAlpha(legend, 60));
        p.drawRoundedRect(QRectF(face.center().x() - 24, face.bottom() - 7, 48, 2), 1, 1);
    } else {
        keyLegends(p, face, c, legend);
    }
    p.restore();
}

// The colours of one button state: the body runs from top to bottom, the border is its outline,
// and icon also serves as a base colour for text. buttonColours fills it by position, so the order
// of the fields matters.
struct ButtonColours {
    QColor top, bottom, border, icon;
};

// Starts from the neutral colours, applies the primary tint if asked, then the state. Hover and
// Down work from those colours and keep a primary button recognisable; Disabled and Chosen replace
// them, so primary makes no difference there.
ButtonColours buttonColours(State s, bool primary) {
    ButtonColours k{QColor(0x2b, 0x30, 0x3b), QColor(0x22, 0x26, 0x2f), QColor(0x38, 0x3e, 0x4b),
                    kLegend};
    if (primary) {
        k.top = QColor(0x1d, 0x3b, 0x4c);
        k.bottom = QColor(0x16, 0x2c, 0x3a);
        k.border = withAlpha(kAccent, 150);
    }
    switch (s) {
    case State::Hover:
        k.top = k.top.lighter(125);
        k.bottom = k.bottom.lighter(120);
        k.border = kAccent;
        k.icon = Qt::white;
        break;
    case State::Down:
        k.top = k.bottom.darker(125);
        k.bottom = k.top.lighter(110);
        k.border = withAlpha(kAccent, 190);
        k.icon = kAccent;
        break;
    case State::Disabled:
        k.top = k.bottom = QColor(0x1d, 0x20, 0x26);
        k.border = QColor(0x27, 0x2a, 0x31);
        k.icon = kLegendOff;
        break;
    case State::Chosen:
        k.top = QColor(0x17, 0x3a, 0x4d);
        k.bottom = QColor(0x11, 0x2a, 0x39);
        k.border = kAccent;
        k.icon = kAccent;
        break;
    default:
        break;
    }
    return k;
}

// The common body of push buttons, rate buttons and tabs: shadow, gradient with border, then the
// extras of the state. Icons and text are painted over it by the callers. Painter settings are
// restored, so a caller has to set its own pen and brush.
void paintButtonBody(QPainter& p, const QRectF& r, State s, bool primary, double radius = 8) {
    const ButtonColours k = buttonColours(s, primary);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Qt::black, s == State::Down ? 40 : 90));
    p.drawPath(rounded(r.translated(0, 1), radius));
    QLinearGradient g(0, r.top(), 0, r.bottom());
    g.setColorAt(0, k.top);
    g.setColorAt(1, k.bottom);
    p.setBrush(g);
    p.setPen(QPen(k.border, 1));
    p.drawPath(rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), radius));
    // Pressed, chosen and disabled buttons get no light along the top edge, since that line makes
    // a button look raised.
    if (s == State::Normal || s == State::Hover || s == State::Unmarked) {
        p.setPen(QPen(withAlpha(Qt::white, s == State::Hover ? 36 : 18), 1));
        p.drawLine(QPointF(r.left() + radius, r.top() + 1.5),
                   QPointF(r.right() - radius, r.top() + 1.5));
    }
    if (s == State::Down) {
        QLinearGradient inner(0, r.top(), 0, r.top() + 7);
        inner.setColorAt(0, withAlpha(Qt::black, 120));
        inner.setColorAt(1, withAlpha(Qt::black, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(inner);
        p.drawPath(rounded(r.adjusted(1, 1, -1, -1), radius - 1));
    }
    if (s == State::Hover) softGlow(p, r.adjusted(0.5, 0.5, -0.5, -0.5), radius, kAccent, 3);
    // A chosen button has an accent bar that starts 12 pixels in from either side and ends one
    // pixel above the bottom edge.
    if (s == State::Chosen) {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRoundedRect(QRectF(r.left() + 12, r.bottom() - 3.5, r.width() - 24, 2.5), 1.2, 1.2);
    }
    p.restore();
}

// Folds Unmarked into Normal for the looks that have no mark dot. Key caps and macro keys bypass
// it.
State effective(State s) {
    return s == State::Unmarked ? State::Normal : s;
}

// The button carries two lines, the number from the control and a fixed unit. On a button 40 high
// their boxes cover rows 4 to 26 and 22 to 36; the text is centred in each, so the overlap of the
// boxes does not bring the lines together.
void paintRate(QPainter& p, const Control& c, State s) {
    const QRectF r(c.rect);
    paintButtonBody(p, r, s, false);
    const ButtonColours k = buttonColours(s, false);
    QColor text = s == State::Chosen ? kAccent : (s == State::Disabled ? kLegendOff : kLegend);
    if (s == State::Hover) text = Qt::white;
    drawFitted(p, QRectF(r.left(), r.top() + 4, r.width(), r.height() * 0.55), c.top, 14,
               QFont::Bold, text);
    // Unless the button is chosen, the unit is pulled 35 percent towards the window background, so
    // it stays quieter than the number in each state.
    drawFitted(p, QRectF(r.left(), r.top() + r.height() * 0.55, r.width(), r.height() * 0.35), "Hz",
               9, QFont::Normal, s == State::Chosen ? kAccent : mix(k.icon, kBgBottom, 0.35));
}

// In the normal state just the glyph is painted, so the window's background shows around it. The
// other states add a disc or a ring, and the glyph always comes last.
void paintTitleIcon(QPainter& p, const Control& c, State s) {
    const QRectF r(c.rect);
    p.save();
    QColor icon = kLegendDim;
    if (s == State::Hover || s == State::Down) {
        // A control value of 1 turns the disc red under the mouse and when pressed; other values
        // give a grey one.
        const bool danger = c.value == 1;
        QColor fill = danger ? kDanger : QColor(0x2f, 0x34, 0x40);
        if (s == State::Down) fill = fill.darker(125);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
        icon = Qt::white;
    } else if (s == State::Disabled) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x13, 0x15, 0x1a));
        p.drawEllipse(r.adjusted(1, 1, -1, -1));
        icon = QColor(0x3a, 0x3f, 0x49);
    } else if (s == State::Chosen) {
        p.setPen(QPen(kAccent, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(r.adjusted(1.5, 1.5, -1.5, -1.5));
        icon = kAccent;
    }
    // The 9-pixel inset on each side leaves a 14-pixel icon in a 32-pixel control.
    drawIcon(p, c.icon, r.adjusted(9, 9, -9, -9), icon);
    p.restore();
}

void paintLogo(QPainter& p, const Control& c, State s) {
    const QRectF r(c.rect);
    p.save();
    // The mark: two stacked chevrons in the accent gradient.
    const QRectF mark(r.left() + 2, r.top() + 3, 28, 28);
    QLinearGradient g(mark.topLeft(), mark.bottomRight());
    const bool off = s == State::Disabled;
    g.setColorAt(0, off ? kLegendOff : kAccent);
    g.setColorAt(1, off ? kLegendOff : kViolet);
    QPainterPath chev;
    // Each call appends a separate chevron to the same path, with its tip 9 pixels below the ends.
    // Keeping both in one path lets the halo and the main stroke draw the pair in one go.
    auto v = [&](double y) {
        chev.moveTo(mark.left() + 3, mark.top() + y);
        chev.lineTo(mark.center().x(), mark.top() + y + 9);
        chev.lineTo(mark.right() - 3, mark.top() + y);
    };
    v(5);
    v(13);
    // The halo is a wide, faint stroke of the same path, so it has to be painted before the solid
    // chevrons.
    if (s == State::Hover || s == State::Chosen) {
        p.setPen(QPen(withAlpha(kAccent, 60), 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(chev);
    }
    p.setPen(QPen(QBrush(g), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(chev.translated(0, s == State::Down ? 1 : 0));
    QFont f = font(21, QFont::Bold);
    // Letter spacing belongs to the font, and drawFitted makes its own font without it. The word
    // is therefore drawn directly and is not shrunk: the control must be wide enough for it.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 3.2);
    p.setFont(f);
    QColor text = off ? kLegendOff : (s == State::Hover ? Qt::white : kLegend);
    if (s == State::Down || s == State::Chosen) text = kAccent;
    p.setPen(text);
    p.drawText(QRectF(mark.right() + 10, r.top(), r.width() - mark.width() - 12, r.height()),
               Qt::AlignLeft | Qt::AlignVCenter, "TAVRIX");
    p.restore();
}

// A small pill with the control's text. The colours are set in steps, and a later test overrides
// an earlier one, so the order of the lines counts.
void paintVersion(QPainter& p, const Control& c, State s) {
    const QRectF r = QRectF(c.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    p.save();
    // Any state but Normal gets the accent border here; the next line takes it back for Disabled.
    QColor border = s == State::Normal ? QColor(0x3a, 0x40, 0x4d) : kAccent;
    if (s == State::Disabled) border = QColor(0x2a, 0x2e, 0x36);
    p.setPen(QPen(border, 1));
    p.setBrush(s == State::Down || s == State::Chosen ? QColor(0x14, 0x2a, 0x36)
                                                      : QColor(0x1c, 0x20, 0x28));
    p.drawPath(rounded(r, r.height() / 2));
    QColor text = s == State::Hover ? QColor(Qt::white) : kLegendDim;
    if (s == State::Disabled) text = kLegendOff;
    if (s == State::Chosen || s == State::Down) text = kAccent;
    drawFitted(p, r.adjusted(6, 0, -6, 0), c.top, 10, QFont::Medium, text);
    p.restore();
}

// Lock indicators and the Flip state: they never react to the mouse; their look is their
// state (the program keeps them disabled), so every picture shows the same indicator.
void paintIndicator(QPainter& p, const Control& c, int state) {
    // The state argument is a small picture number and not a State: 0 or 1 selects the segment or
    // bank to show, and the lock lamps ignore it.
    const QRectF r(c.rect);
    p.save();
    if (c.value == 4) { // Flip: two segments, the active one lit
        p.setPen(QPen(QColor(0x33, 0x38, 0x44), 1));
        p.setBrush(QColor(0x11, 0x13, 0x18));
        p.drawPath(rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 9));
        const QString labels[] = {"F1 \u2013 F4", "D1 \u2013 D6"};
        for (int i = 0; i < 2; ++i) {
            // Two equal halves inside a 3-pixel border: in a control 126 wide they are 60 wide and
            // start at 3 and 63.
            const QRectF seg(r.left() + 3 + i * (r.width() - 6) / 2, r.top() + 3,
                             (r.width() - 6) / 2, r.height() - 6);
            // A number other than 0 or 1 would light neither segment.
            const bool active = i == state;
            if (active) {
                QLinearGradient g(0, seg.top(), 0, seg.bottom());
                g.setColorAt(0, QColor(0x1b, 0x44, 0x58));
                g.setColorAt(1, QColor(0x13, 0x30, 0x40));
                p.setPen(QPen(withAlpha(kAccent, 200), 1));
                p.setBrush(g);
                p.drawPath(rounded(seg.adjusted(0.5, 0.5, -0.5, -0.5), 7));
            }
            drawFitted(p, seg, labels[i], 11.5, active ? QFont::DemiBold : QFont::Normal,
                       active ? kAccent : kLegendDim);
        }
        p.restore();
        return;
    }
    const QRectF led(r.center().x() - 9, r.top() + 7, 18, 4);
    QString label;
    switch (c.value) {
    case 0:
        label = "CAPS";
        break;
    case 1:
        label = "NUM";
        break;
    case 2:
        label = "SCRL";
        break;
    default:
        label = state == 0 ? "BANK A" : "BANK B";
        break;
    }
    // The bank lamp shows its state by colour and by a large letter; it writes its own two lines
    // and does not use the label chosen above.
    const bool bank = c.value == 3;
    const QColor ledColour = bank ? (state == 0 ? kAccent : kViolet) : kAccent;
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(ledColour, 50));
    // The faint surround reaches 3 pixels past the lamp on each side and goes first, so the solid
    // bar lies on it.
    p.drawRoundedRect(led.adjusted(-3, -3, 3, 3), 5, 5);
    p.setBrush(ledColour);
    p.drawRoundedRect(led, 2, 2);
    if (bank) {
        drawFitted(p, QRectF(r.left(), r.top() + 12, r.width(), 18), state == 0 ? "A" : "B", 15,
                   QFont::Bold, ledColour);
        drawFitted(p, QRectF(r.left(), r.bottom() - 13, r.width(), 12), "BANK", 8, QFont::Medium,
                   kLegendDim);
    } else {
        drawFitted(p, QRectF(r.left(), r.top() + 16, r.width(), 20), label, 9, QFont::DemiBold,
                   kLegendDim);
    }
    p.restore();
}

// Two chevrons one behind the other, drawn with a single set of coordinates for both directions.
void paintArrow(QPainter& p, const Control& c, int state) {
    // state: 0 up, 1 up lit, 2 down, 3 down lit
    const QRectF r(c.rect);
    const bool up = state < 2;
    const bool lit = state % 2 == 1;
    p.save();
    const QColor colour = lit ? kAccent : kLegendDim;
    if (lit) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(kAccent, 40));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 5, 5);
    }
    QPainterPath path;
    const double cx = r.center().x(), cy = r.center().y();
    // Multiplying the vertical offsets by d mirrors the shape. For up, d is -1, so the arms of the
    // first chevron lie at cy + 3 and its tip at cy - 2.
    const double d = up ? -1 : 1;
    path.moveTo(cx - 5, cy - 3 * d);
    path.lineTo(cx, cy + 2 * d);
    path.lineTo(cx + 5, cy - 3 * d);
    path.moveTo(cx - 5, cy - 9 * d);
    path.lineTo(cx, cy - 4 * d);
    path.lineTo(cx + 5, cy - 9 * d);
    // Both chevrons point the same way: towards the F-row legends that are active.
    p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The second chevron trails the first, so the pair reaches from 2 ahead of the centre to 9
    // behind it. Moving it 3 towards the tip leaves 5 and 6, close to centred.
    p.drawPath(path.translated(0, up ? -3 : 3));
    p.restore();
}

void paintTab(QPainter& p, const Control& c, State s) {
    paintButtonBody(p, QRectF(c.rect), s, false, 9);
    // A small profile number badge on the left, so the tab reads even before its caption.
    const QRectF badge(c.rect.left() + 10, c.rect.center().y() - 8, 16, 16);
    p.save();
    const bool chosen = s == State::Chosen;
    p.setPen(QPen(chosen ? kAccent : (s == State::Disabled ? kLegendOff : kLegendDim), 1.2));
    p.setBrush(chosen ? QBrush(withAlpha(kAccent, 40)) : QBrush(Qt::NoBrush));
    p.drawEllipse(badge);
    // Control values count profiles from zero, the badge from one.
    drawFitted(p, badge, QString::number(c.value + 1), 9.5, QFont::Bold,
               chosen ? kAccent : (s == State::Disabled ? kLegendOff : kLegendDim));
    p.restore();
}

// Paints the body and an optional icon at the left, and no caption; paintLabelButton is the one
// that writes the text too. A control value of 1 asks for the primary tint.
void paintTextButton(QPainter& p, const Control& c, State s) {
    const QRectF r(c.rect);
    paintButtonBody(p, r, s, c.value == 1);
    if (c.icon != Icon::None) {
        const ButtonColours k = buttonColours(s, c.value == 1);
        drawIcon(p, c.icon, QRectF(r.left() + 10, r.center().y() - 8, 16, 16), k.icon);
    }
}

// Centres icon and caption as one group. With a 60-pixel caption on a button 120 wide the group is
// 82 wide: the icon starts at 19 and the text at 41.
void paintLabelButton(QPainter& p, const Control& c, State s) {
    const QRectF r(c.rect);
    paintButtonBody(p, r, s, c.value == 1);
    const ButtonColours k = buttonColours(s, c.value == 1);
    QFont f = font(12.5, QFont::DemiBold);
    // The width is measured with the size and weight that drawFitted starts from below; if one is
    // changed, the other has to follow, or the group is no longer centred.
    const double textW = QFontMetricsF(f).horizontalAdvance(c.top);
    // The 22 stands for the 16-pixel icon plus a gap of 6, the same amount x moves on after the
    // icon.
    const double total = (c.icon != Icon::None ? 22 : 0) + textW;
    double x = r.center().x() - total / 2;
    if (c.icon != Icon::None) {
        drawIcon(p, c.icon, QRectF(x, r.center().y() - 8, 16, 16),
                 s == State::Normal && c.value == 1 ? kAccent : k.icon);
        x += 22;
    }
    // The box is as wide as the text itself, with 2 pixels to spare, so the caption keeps its size
    // here. One too long for the button runs over the sides and is cut by the clip in
    // paintControl.
    drawFitted(p, QRectF(x, r.top(), textW + 2, r.height()), c.top, 12.5, QFont::DemiBold,
               s == State::Disabled ? kLegendOff : (s == State::Hover ? Qt::white : kLegend),
               Qt::AlignLeft | Qt::AlignVCenter);
}

void paintIconButton(QPainter& p, const Control& c, State s) {
    const QRectF r(c.rect);
    if (c.value == 2) { // a title glyph, not a push button
        drawIcon(p, c.icon, r.adjusted(3, 3, -3, -3), s == State::Disabled ? kLegendOff : kAccent);
        return;
    }
    paintButtonBody(p, r, s, false);
    const ButtonColours k = buttonColours(s, false);
    // The icon is a square 14 pixels smaller than the shorter side of the button, for instance 18
    // in a button 32 high.
    const double side = std::min(r.width(), r.height()) - 14;
    drawIcon(p, c.icon, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
             k.icon);
}

} // namespace

// Paints one control in window coordinates. Indicators and arrows are chosen by tileState and
// ignore s; the other looks use s and ignore tileState. A negative tileState means that none was
// given.
void paintControl(QPainter& p, const Control& c, State s, int tileState) {
    // Nothing of a control's look may spill outside its rectangle: the program cuts exactly
    // that rectangle out of each state picture, and the window around it must stay the same
    // in every picture.
    p.save();
    // Intersecting keeps a clip the caller has already set, such as the tile clip in
    // renderSpriteSheet; replacing it would let a control paint outside its tile.
    p.setClipRect(c.rect, Qt::IntersectClip);
    switch (c.look) {
    case Look::None:
    // The page area is painted beforehand by paintPagePanel, and painting it here again would
    // cover its emblem and wells.
    case Look::PagePanel:
        break;
    case Look::KeyCap:
    case Look::MacroKey:
        paintKeyCap(p, c, s);
        break;
    case Look::TextButton:
        paintTextButton(p, c, effective(s));
        break;
    case Look::Tab:
        paintTab(p, c, effective(s));
        break;
    case Look::RateButton:
        paintRate(p, c, effective(s));
        break;
    case Look::IconButton:
        paintIconButton(p, c, effective(s));
        break;
    case Look::LabelButton:
        paintLabelButton(p, c, effective(s));
        break;
    case Look::TitleIcon:
        paintTitleIcon(p, c, effective(s));
        break;
    case Look::Logo:
        paintLogo(p, c, effective(s));
        break;
    case Look::Version:
        paintVersion(p, c, effective(s));
        break;
    case Look::Indicator:
        paintIndicator(p, c, tileState < 0 ? 0 : tileState);
        break;
    case Look::Ghost:
        // A hidden button: its normal picture is plain background, so nothing shows where it
        // waits; the other states give it a toolbar-button look.
        if (effective(s) != State::Normal) paintTextButton(p, c, effective(s));
        break;
    case Look::Arrow:
        // Without a tile state the arrow is the unlit one pointing down.
        paintArrow(p, c, tileState < 0 ? 2 : tileState);
        break;
    }
    p.restore();
}

// Gives the whole main window with its controls in state s. The image starts out uninitialised,
// which works because the base paints every pixel first. Controls follow in list order, so a later
// one covers an earlier one where they overlap.
QImage renderMainWindow(const WindowSkin& w, State s) {
    QImage img(w.size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    paintMainBase(p, w);
    for (const Control& c : w.controls)
        paintControl(p, c, s, -1);
    return img;
}

QImage renderSpriteSheet(const WindowSkin& main) {
    const auto tiles = spriteTiles(main);
    QImage img(spriteSheetSize(tiles), QImage::Format_RGB32);
    img.fill(kBgBottom);
    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    for (const SpriteTile& t : tiles) {
        // A tile must name a control that exists in the window, as c is used below without a test.
        const Control* c = main.find(t.control);
        // Each tile shows the window exactly as it looks around the control, with a margin,
        // then the control's look for the tile's state.
        const QRect grown = t.rect.adjusted(-6, -6, 6, 6);
        p.save();
        // The clip is set before the translation because grown is in sheet coordinates, while
        // everything painted after the translation is in window coordinates. Its 6-pixel margin
        // also overpaints whatever an earlier tile left there, so tiles need that much distance.
        p.setClipRect(grown);
        // Moves the window so that the control lands on its tile: for a control at (100, 200) and
        // a tile at (10, 6) the shift is (-90, -194). The entire base is then painted and the clip
        // keeps the piece that belongs here.
        p.translate(t.rect.topLeft() - c->rect.topLeft());
        paintMainBase(p, main);
        paintControl(p, *c, State::Normal, t.state);
        p.restore();
    }
    return img;
}

namespace {

// The separator is always painted, icon and title just when given. The title starts at 52, right
// of the icon's 20 to 42, and stays there if there is no icon.
void paintDialogTitle(QPainter& p, const WindowSkin& w, Icon icon, const QString& title) {
    separator(p, 14, w.size.width() - 14, 50);
    if (icon != Icon::None) drawIcon(p, icon, QRectF(20, 15, 22, 22), kAccent);
    if (!title.isEmpty()) {
        QFont f = font(15, QFont::DemiBold);
        p.setFont(f);
        p.setPen(kLegend);
        p.drawText(QRectF(52, 12, w.size.width() - 80, 28), Qt::AlignLeft | Qt::AlignVCenter,
                   title);
    }
}

// A sunken field: a dark fill with a shadow along its top 6 pixels. It is opaque, so it has to be
// painted before the control that sits in it.
void well(QPainter& p, const QRectF& r, double radius = 8) {
    p.save();
    p.setPen(QPen(QColor(0x2a, 0x2f, 0x3a), 1));
    p.setBrush(QColor(0x10, 0x12, 0x17));
    p.drawPath(rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), radius));
    QLinearGradient inner(0, r.top(), 0, r.top() + 6);
    inner.setColorAt(0, withAlpha(Qt::black, 110));
    inner.setColorAt(1, withAlpha(Qt::black, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(inner);
    p.drawPath(rounded(r.adjusted(1, 1, -1, -1), radius - 1));
    p.restore();
}

// Paints the page area of the composite dialog in the place of the mask control; without that
// control there is nothing to paint. It has two looks, disabled and everything else.
void paintPagePanel(QPainter& p, const WindowSkin& w, State s, Page page) {
    const Control* mask = w.find("CONTROL_MASK");
    if (!mask) return;
    const QRectF r(mask->rect);
    p.save();
    p.setPen(QPen(s == State::Disabled ? QColor(0x23, 0x26, 0x2d) : kSurfaceBorder, 1));
    p.setBrush(kSurface);
    p.drawPath(rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 12));
    // A large faint emblem of the page in the corner tells the pages apart at a glance.
    const Icon emblem = page == Page::Key     ? Icon::Keyboard
                        : page == Page::Macro ? Icon::Macro
                        : page == Page::Media ? Icon::Media
                                              : Icon::Function;
    const QColor tint = s == State::Disabled ? withAlpha(kLegendOff, 40) : withAlpha(kAccent, 22);
    // The emblem is an ordinary icon at 140 pixels, 10 away from the right and bottom edges. At
    // that size a grid unit is 8.75 pixels and the strokes are 14 wide, which is why the tint is
    // so faint.
    drawIcon(p, emblem, QRectF(r.right() - 150, r.bottom() - 150, 140, 140), tint);
    // Accent bar marking the page's heading line.
    p.setPen(Qt::NoPen);
    p.setBrush(s == State::Disabled ? kLegendOff : kAccent);
    p.drawRoundedRect(QRectF(r.left() + 10, r.top() + 20, 3, 18), 1.5, 1.5);
    if (page == Page::Key) {
        // The captured key shows in a field; give it a well so it reads as one.
        if (const Control* field = w.find("FUNC_KEY_INPUT"))
            well(p, QRectF(field->rect).adjusted(-3, -3, 3, 3));
    }
    p.restore();
}

// The frame shared by the dialogs: body, title, the caller's extra decoration, then the controls.
// What extra paints therefore lies under the controls. An empty shown lets all controls through;
// otherwise it decides for each one.
QImage renderDialog(const WindowSkin& w, State s, Icon icon, const QString& title,
                    const std::function<void(QPainter&)>& extra,
                    const std::function<bool(const Control&)>& shown = {}) {
    QImage img(w.size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    paintWindowBody(p, w);
    paintDialogTitle(p, w, icon, title);
    if (extra) extra(p);
    for (const Control& c : w.controls)
        if (!shown || shown(c)) paintControl(p, c, s, -1);
    return img;
}

} // namespace

QImage renderComposite(const WindowSkin& w, State s, Page page) {
    return renderDialog(
        w, s, Icon::None, {},
        [&](QPainter& p) {
            separator(p, 14, w.size.width() - 14, 414 + 2, 0.5);
            // Hover, Down and the other states describe buttons, so the panel under them looks the
            // same in all those pictures; just Disabled is passed on.
            paintPagePanel(p, w, s == State::Disabled ? State::Disabled : State::Normal, page);
        },
        // Buttons inside the page area belong to the macro page: the other pages' pictures show
        // the empty page there, since the page picture is drawn under whatever page is current.
        [&](const Control& c) {
            const Control* mask = w.find("CONTROL_MASK");
            // The test needs the control's rectangle to lie wholly inside the mask; one that
            // merely overlaps it appears on all pages. The mask contains itself, so it needs its
            // own exception, and without a mask nothing is held back.
            return page == Page::Macro || !mask || &c == mask || !mask->rect.contains(c.rect);
        });
}

// The well reaches 2 pixels beyond the list on each side, so its border stays visible around it.
QImage renderProfileDialog(const WindowSkin& w, State s) {
    return renderDialog(w, s, Icon::Folder, "Profiles", [&](QPainter& p) {
        if (const Control* list = w.find("PROGRAM_LIST"))
            well(p, QRectF(list->rect).adjusted(-2, -2, 2, 2));
    });
}

QImage renderUpdateDialog(const WindowSkin& w, State s) {
    return renderDialog(w, s, Icon::Update, "Firmware update", [&](QPainter& p) {
        if (const Control* path = w.find("CONTROL_UPStatic")) {
            // The well follows the path field, with 6 pixels to spare at the sides and 5 above and
            // below. The caption takes its left edge from the field, but its row is fixed at 56.
            well(p, QRectF(path->rect).adjusted(-6, -5, 6, 5));
            drawFitted(p, QRectF(path->rect.left(), 56, 300, 16), "UPDATER PROGRAM", 9,
                       QFont::DemiBold, kLegendDim, Qt::AlignLeft | Qt::AlignVCenter);
        }
        drawFitted(p, QRectF(20, 134, 480, 36),
                   "Back up your profiles first. The keyboard restarts in update mode.", 11,
                   QFont::Normal, kLegendDim, Qt::AlignLeft | Qt::AlignVCenter);
    });
}

QImage renderMask(const WindowSkin& w) {
    QImage img(w.size, QImage::Format_RGB32);
    // White means outside the window and black inside, so the shape painted below must stay pure
    // black.
    img.fill(Qt::white);
    QPainter p(&img);
    // Hard edges: the window shape is a per-pixel test for pure white.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Has to use the same size and corner radius as paintWindowBody, or the cut edge would not
    // follow the painted outline.
    p.drawPath(rounded(QRectF(QPointF(0, 0), QSizeF(w.size)), w.cornerRadius));
    p.end();
    // Stored with one bit a pixel: the window reads its mask at every start, and a two-colour
    // picture of the full window loads many times faster than a 24-bit one.
    return img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

// ---------------------------------------------------------------------------------------
// Lighting panel bitmaps.

QColor panelSurface() {
    // The same colour that canvas() fills the bitmaps with, so whatever surrounds them can be
    // matched to it.
    return kSurface;
}

namespace {

// The background for the lighting bitmaps. It is opaque, and smoothed edges blend into this
// colour, so the bitmaps fit seamlessly on a surface of the same colour and no other.
QImage canvas(QSize size) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(kSurface);
    return img;
}

// The square behind the direction, multicolour and tool pictures. It leaves its last pen and brush
// set, so callers choose theirs after it and then draw the symbol on top.
void iconTile(QPainter& p, const QRectF& r, bool chosen) {
    p.setPen(QPen(chosen ? kAccent : QColor(0x38, 0x3e, 0x4b), 1));
    QLinearGradient g(0, r.top(), 0, r.bottom());
    g.setColorAt(0, chosen ? QColor(0x16, 0x36, 0x48) : QColor(0x2a, 0x2f, 0x3a));
    g.setColorAt(1, chosen ? QColor(0x10, 0x27, 0x35) : QColor(0x21, 0x25, 0x2e));
    p.setBrush(g);
    p.drawPath(rounded(r.adjusted(0.5, 0.5, -0.5, -0.5), 8));
    if (chosen) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(withAlpha(kAccent, 60), 3));
        p.drawPath(rounded(r.adjusted(2, 2, -2, -2), 6));
    }
}

} // namespace

QImage renderSlider(SliderKind kind, int position) {
    QImage img = canvas(sliderSize());
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The 14-pixel margin keeps the knob's halo, which has a radius of 12, inside the image at
    // both end positions.
    const double left = 14, right = img.width() - 14, cy = img.height() / 2.0;
    // Six positions divide the track into five steps, and numbers outside 0 to 5 are held at the
    // ends. With an image 128 wide the track runs from 14 to 114, and position 3 gives x = 74.
    const double x = left + (right - left) * std::clamp(position, 0, 5) / 5.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0e, 0x10, 0x14));
    p.drawRoundedRect(QRectF(left - 3, cy - 3.5, right - left + 6, 7), 3.5, 3.5);
    // The gradient spans the whole track and not just the filled part, so a spot on the track
    // keeps its colour while the knob moves.
    QLinearGradient fill(left, 0, right, 0);
    if (kind == SliderKind::Brightness) {
        fill.setColorAt(0, kViolet);
        fill.setColorAt(1, kAccent);
    } else {
        fill.setColorAt(0, kAccent);
        fill.setColorAt(1, QColor(0x3c, 0xf0, 0xa0));
    }
    p.setBrush(fill);
    // At position 0 this is still 6 pixels wide, but the knob covers it.
    p.drawRoundedRect(QRectF(left - 3, cy - 3.5, x - left + 6, 7), 3.5, 3.5);
    for (int i = 0; i <= 5; ++i) {
        const double tx = left + (right - left) * i / 5.0;
        p.setBrush(i <= position ? withAlpha(Qt::white, 150) : QColor(0x3a, 0x40, 0x4c));
        p.drawEllipse(QPointF(tx, cy), 1.4, 1.4);
    }
    p.setBrush(withAlpha(kAccent, 45));
    p.drawEllipse(QPointF(x, cy), 12, 12);
    p.setBrush(withAlpha(Qt::black, 120));
    p.drawEllipse(QPointF(x, cy + 1.5), 8.5, 8.5);
    // The bright point lies up and to the left of the centre, which makes the flat disc look
    // rounded.
    QRadialGradient knob(QPointF(x - 2, cy - 3), 10);
    knob.setColorAt(0, Qt::white);
    knob.setColorAt(1, QColor(0xc9, 0xd0, 0xdb));
    p.setBrush(knob);
    p.drawEllipse(QPointF(x, cy), 8, 8);
    p.setBrush(kind == SliderKind::Brightness ? kViolet : kAccentDeep);
    p.drawEllipse(QPointF(x, cy), 2.6, 2.6);
    return img;
}

QImage renderSwitch(bool on) {
    QImage img = canvas(switchSize());
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The margins of 4 and 5 pixels leave room for the 3-pixel glow around a switch that is on.
    const QRectF track(4, 5, img.width() - 8, img.height() - 10);
    if (on) {
        QLinearGradient g(track.left(), 0, track.right(), 0);
        g.setColorAt(0, kViolet);
        g.setColorAt(1, kAccent);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(kAccent, 40));
        p.drawRoundedRect(track.adjusted(-3, -3, 3, 3), track.height() / 2 + 3,
                          track.height() / 2 + 3);
        p.setBrush(g);
    } else {
        p.setPen(QPen(QColor(0x3a, 0x40, 0x4c), 1));
        p.setBrush(QColor(0x22, 0x26, 0x2e));
    }
    // Both branches above leave their pen and brush for this call; the one for on must set its
    // gradient after the glow.
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob keeps 3 pixels of distance to the track: with a track 16 high its radius is 5 and
    // its centre lies 8 from the end.
    const double r = track.height() / 2 - 3;
    const QPointF c(on ? track.right() - r - 3 : track.left() + r + 3, track.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Qt::black, 110));
    p.drawEllipse(c + QPointF(0, 1.2), r, r);
    p.setBrush(on ? QColor(Qt::white) : QColor(0x8d, 0x94, 0xa3));
    p.drawEllipse(c, r, r);
    return img;
}

QImage renderDirection(Direction d, bool chosen) {
    QImage img = canvas(directionSize());
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(1, 1, img.width() - 2, img.height() - 2);
    iconTile(p, r, chosen);
    const QColor colour = chosen ? kAccent : kLegendDim;
    QPen pen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPointF c = r.center();
    auto arrow = [&](QPointF from, QPointF to) {
        p.drawLine(from, to);
        // dir is the unit vector along the arrow and n stands at right angles to it, so one
        // formula makes the head for any direction. From (-9, 0) to (9, 0) the two strokes end at
        // (4.5, 4) and (4.5, -4). The two points must differ, as their distance is the divisor.
        const QPointF dir = (to - from) / std::hypot((to - from).x(), (to - from).y());
        const QPointF n(-dir.y(), dir.x());
        p.drawLine(to, to - dir * 4.5 + n * 4);
        p.drawLine(to, to - dir * 4.5 - n * 4);
    };
    switch (d) {
    case Direction::Spread:
        arrow(c + QPointF(-3, 0), c + QPointF(-12, 0));
        arrow(c + QPointF(3, 0), c + QPointF(12, 0));
        p.setBrush(colour);
        p.drawEllipse(c, 1.6, 1.6);
        break;
    case Direction::Gather:
        arrow(c + QPointF(-13, 0), c + QPointF(-4, 0));
        arrow(c + QPointF(13, 0), c + QPointF(4, 0));
        break;
    case Direction::Left:
        arrow(c + QPointF(9, 0), c + QPointF(-9, 0));
        break;
    case Direction::Right:
        arrow(c + QPointF(-9, 0), c + QPointF(9, 0));
        break;
    case Direction::Up:
        arrow(c + QPointF(0, 8), c + QPointF(0, -8));
        break;
    case Direction::Down:
        arrow(c + QPointF(0, -8), c + QPointF(0, 8));
        break;
    }
    return img;
}

QImage renderMulticolour(bool on) {
    QImage img = canvas(toggleSize());
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(1, 1, img.width() - 2, img.height() - 2);
    iconTile(p, r, on);
    const QPointF c = r.center();
    // The wheel starts at twelve o'clock. Its first and last hue are the same, so the ring closes
    // without a visible seam.
    QConicalGradient wheel(c, 90);
    const QColor hues[] = {QColor(0xff, 0x3d, 0x7f),
                           QColor(0xff, 0x9f, 0x1c),
                           QColor(0xf5, 0xe6, 0x2a),
                           QColor(0x2b, 0xe8, 0x8a),
                           kAccent,
                           kViolet,
                           QColor(0xff, 0x3d, 0x7f)};
    for (int i = 0; i < 7; ++i)
        wheel.setColorAt(i / 6.0, on ? hues[i] : mix(hues[i], QColor(0x50, 0x56, 0x61), 0.75));
    // The wheel is used as the brush of the pen, so it colours the stroke alone: a ring from
    // radius 7 to 11 with the tile showing inside.
    p.setPen(QPen(QBrush(wheel), 4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 9, 9);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(Qt::white) : kLegendDim);
    p.drawEllipse(c, 2.5, 2.5);
    return img;
}

// A round swatch for one colour. The chosen one is larger and gets a halo in its own colour, a
// white ring and a tick; the pen set in the branch below is the one that outlines the disc
// afterwards.
QImage renderFixedColour(QColor colour, bool chosen) {
    QImage img = canvas(swatchSize());
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(img.width() / 2.0, img.height() / 2.0);
    if (chosen) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(colour, 70));
        p.drawEllipse(c, 15, 15);
        p.setPen(QPen(Qt::white, 2));
    } else {
        p.setPen(QPen(withAlpha(Qt::black, 160), 1));
    }
    QRadialGradient g(c - QPointF(3, 4), 14);
    g.setColorAt(0, colour.lighter(135));
    g.setColorAt(1, colour);
    p.setBrush(g);
    p.drawEllipse(c, chosen ? 11.5 : 10, chosen ? 11.5 : 10);
    if (chosen) {
        QPainterPath tick;
        tick.moveTo(c + QPointF(-4.5, 0.5));
        tick.lineTo(c + QPointF(-1.2, 3.8));
        tick.lineTo(c + QPointF(4.8, -3.2));
        p.setBrush(Qt::NoBrush);
        // The tick is drawn twice, first wider in translucent black and then in white, so it can
        // also be read on a very light colour.
        p.setPen(QPen(withAlpha(Qt::black, 90), 3.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tick);
    }
    return img;
}

// Tool 0 is the brush, and any other number gives the bucket.
QImage renderTool(int tool, bool chosen) {
    QImage img = canvas(toggleSize());
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(1, 1, img.width() - 2, img.height() - 2);
    iconTile(p, r, chosen);
    const QColor colour = chosen ? kAccent : kLegendDim;
    const QPointF c = r.center();
    p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (tool == 0) {
        // Brush: a handle and a bristle tip.
        p.drawLine(c + QPointF(8, -9), c + QPointF(0, -1));
        QPainterPath tip;
        tip.moveTo(c + QPointF(1.5, -2.5));
        tip.lineTo(c + QPointF(-2.5, 1.5));
        tip.cubicTo(c + QPointF(-6, 3), c + QPointF(-6, 7), c + QPointF(-9, 9));
        tip.cubicTo(c + QPointF(-3, 9), c + QPointF(1, 7), c + QPointF(2.5, 3.5));
        tip.closeSubpath();
        // The fill is translucent while the outline pen stays on, so the tip is set off from the
        // handle.
        p.setBrush(chosen ? withAlpha(kAccent, 120) : withAlpha(kLegendDim, 80));
        p.drawPath(tip);
    } else {
        // Bucket: fill with the base colour.
        QPainterPath bucket;
        bucket.moveTo(c + QPointF(-8, -3));
        bucket.lineTo(c + QPointF(0, -10));
        bucket.lineTo(c + QPointF(7, -2));
        bucket.lineTo(c + QPointF(-1, 6));
        bucket.closeSubpath();
        p.drawPath(bucket);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        QPainterPath drop;
        drop.moveTo(c + QPointF(9, 1));
        drop.cubicTo(c + QPointF(12, 6), c + QPointF(12, 9), c + QPointF(9, 9));
        drop.cubicTo(c + QPointF(6, 9), c + QPointF(6, 6), c + QPointF(9, 1));
        p.drawPath(drop);
    }
    return img;
}

// The gradient starts a little lighter than the colour asked for and reaches it exactly at the
// bottom edge.
QImage renderPreset(QColor colour) {
    QImage img = canvas(presetSize());
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(withAlpha(Qt::black, 150), 1));
    QLinearGradient g(0, 0, 0, img.height());
    g.setColorAt(0, colour.lighter(118));
    g.setColorAt(1, colour);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2.5, 2.5, img.width() - 5, img.height() - 5), 5, 5);
    return img;
}

QImage renderBusy(int frame) {
    QImage img = canvas(busySize());
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(1, 3, img.width() - 2, img.height() - 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0e, 0x10, 0x14));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // A glowing segment sweeps from left to right over the ten frames.
    const double segW = track.width() * 0.32;
    // The extra half frame centres the ten steps, so the segment is partly visible in the first
    // and last one. On a track 100 wide the segment is 32 wide and starts at -25.4 in frame 0 and
    // at 93.4 in frame 9, counted from the track's left end. Frames are expected to run from 0 to
    // 9.
    const double x = track.left() - segW + (track.width() + segW) * (frame + 0.5) / 10.0;
    QLinearGradient g(x, 0, x + segW, 0);
    g.setColorAt(0, withAlpha(kViolet, 0));
    g.setColorAt(0.5, kViolet);
    g.setColorAt(0.85, kAccent);
    g.setColorAt(1, withAlpha(kAccent, 0));
    p.save();
    // The segment is a plain rectangle that starts and ends outside the track, so the clip gives
    // it the rounded ends.
    p.setClipPath(rounded(track, track.height() / 2));
    p.setBrush(g);
    p.drawRect(QRectF(x, track.top(), segW, track.height()));
    p.restore();
    return img;
}

} // namespace skingen

namespace skingen {

namespace {

// A small keyboard body with three rows of caps; `caps` colours the caps.
void paintTrayKeyboard(QPainter& p, QColor body, QColor caps) {
    // Coordinates are those of the 64-pixel square, so the caller must have set the scale. The
    // last cap ends at (56, 44), inside the body, which ends at (60, 50).
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRoundedRect(QRectF(4, 16, 56, 34), 6, 6);
    p.setBrush(caps);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 6; ++col)
            p.drawRoundedRect(QRectF(9 + col * 8.2, 21 + row * 8.5, 6, 6), 1.5, 1.5);
}

} // namespace

QImage renderTrayIcon(int id, int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    // These pictures have transparent surroundings, unlike the opaque ones above, and a new image
    // holds undefined pixels until it is filled.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The art is laid out on a 64-pixel square.
    p.scale(size / 64.0, size / 64.0);
    switch (id) {
    case 128: // no keyboard: grey, struck through
        paintTrayKeyboard(p, QColor(70, 74, 82), QColor(150, 154, 160));
        // The stroke follows the same scale: 6 units wide here means 1.5 pixels in a 16-pixel
        // icon. It comes after the keyboard so that it crosses it.
        p.setPen(QPen(QColor(230, 60, 60), 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 56), QPointF(54, 8));
        break;
    case 140: // the program's mark: a keyboard on an accent disc
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 130, 0));
        p.drawEllipse(QRectF(1, 1, 62, 62));
        paintTrayKeyboard(p, QColor(23, 26, 33), QColor(255, 170, 60));
        break;
    case 141: // keyboard present: lit caps
        paintTrayKeyboard(p, QColor(23, 26, 33), QColor(40, 220, 120));
        break;
    // Any id not listed above ends up here as well.
    default: // 142, playing: a blue play symbol
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 110, 255));
        p.drawEllipse(QRectF(2, 2, 60, 60));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(24, 16), QPointF(50, 32), QPointF(24, 48)}));
        break;
    }
    return img;
}

} // namespace skingen
