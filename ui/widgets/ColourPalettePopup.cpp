/*
 * Shows a grid of colours with an optional bar below it and reports a single pick by signal as it
 * closes. cellRect() turns an index into a rectangle and cellAt() turns a point back into an
 * index; painting and mouse handling rely on the two agreeing, so a change of geometry must reach
 * both and sizeHint(). Pointer and arrow keys move the same highlight, m_current, through
 * setCurrentIndex(), and a click or Enter ends in pick(). kOtherIndex stands for the bar and is
 * accepted only while there is a caption.
 */
#include "ui/widgets/ColourPalettePopup.h"

#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

namespace tavrix {

namespace {
// Small square cells with a gap, the "other" entry as a bar below them.
constexpr int kCell = 18;
constexpr int kGap = 3;
constexpr int kMargin = 5;
constexpr int kOtherHeight = 24;
} // namespace

ColourPalettePopup::ColourPalettePopup(const QList<QColor>& colours, int columns,
                                       const QString& otherCaption, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_colours(colours), m_columns(std::max(1, columns)),
      m_otherCaption(otherCaption) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events arrive only while a button is held, and the highlight would
    // not follow a hovering pointer.
    setMouseTracking(true);
    setAccessibleName(tr("Colour palette"));
    resize(sizeHint());
}

int ColourPalettePopup::rows() const {
    // Rounds up: 41 colours in ten columns give 50 / 10 = 5 rows, and an empty list gives 0.
    return (static_cast<int>(m_colours.size()) + m_columns - 1) / m_columns;
}

QRect ColourPalettePopup::cellRect(int index) const {
    if (index == kOtherIndex) {
        // An empty rectangle contains no point, so cellAt() cannot report a bar that is not there.
        if (m_otherCaption.isEmpty()) return {};
        return QRect(kMargin, kMargin + rows() * (kCell + kGap), m_columns * (kCell + kGap) - kGap,
                     kOtherHeight);
    }
    if (index < 0 || index >= m_colours.size()) return {};
    // Cells repeat every 21 pixels. Index 13 in ten columns is column 3, row 1, and starts at (68,
    // 26).
    return QRect(kMargin + (index % m_columns) * (kCell + kGap),
                 kMargin + (index / m_columns) * (kCell + kGap), kCell, kCell);
}

int ColourPalettePopup::cellAt(const QPoint& point) const {
    // Tested first because the bar lies below the last row, where the grid test would report no
    // cell.
    if (cellRect(kOtherIndex).contains(point)) return kOtherIndex;
    const int x = point.x() - kMargin;
    const int y = point.y() - kMargin;
    // Integer division truncates toward zero, so without this test points in the left or top
    // margin could count as column or row 0.
    if (x < 0 || y < 0) return kNoCell;
    const int column = x / (kCell + kGap);
    const int row = y / (kCell + kGap);
    // The gaps between cells belong to no cell.
    if (x % (kCell + kGap) >= kCell || y % (kCell + kGap) >= kCell) return kNoCell;
    if (column >= m_columns || row >= rows()) return kNoCell;
    const int index = row * m_columns + column;
    // The last row may be only partly filled.
    return index < m_colours.size() ? index : kNoCell;
}

QSize ColourPalettePopup::sizeHint() const {
    // Forty colours in ten columns give 10 + 210 - 3 = 217 wide and 10 + 84 - 3 = 91 high, or 118
    // high with the bar. The gap after the last column or row is taken off again.
    const int w = 2 * kMargin + m_columns * (kCell + kGap) - kGap;
    int h = 2 * kMargin + rows() * (kCell + kGap) - kGap;
    if (!m_otherCaption.isEmpty()) h += kGap + kOtherHeight;
    return QSize(w, h);
}

void ColourPalettePopup::setCurrentIndex(int index) {
    // An index without a cell leaves the highlight where it was, so callers may pass one
    // unchecked.
    if (index != kOtherIndex && (index < 0 || index >= m_colours.size())) return;
    if (index == kOtherIndex && m_otherCaption.isEmpty()) return;
    m_current = index;
    update();
}

void ColourPalettePopup::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    const QPalette& pal = palette();
    for (int i = 0; i < m_colours.size(); ++i) {
        const QRect r = cellRect(i);
        p.fillRect(r, m_colours[i]);
        p.setPen(pal.color(QPalette::Mid));
        // A one-pixel pen draws one pixel beyond the rectangle's right and bottom edges, so the
        // outline is pulled in to stay on the cell.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (i == m_current) {
            p.setPen(QPen(pal.color(QPalette::Highlight), 2));
            // The two-pixel frame lies just outside the cell, within the three-pixel gap, so cells
            // painted later do not cover it.
            p.drawRect(QRectF(r).adjusted(-1, -1, 1, 1));
        }
    }
    if (!m_otherCaption.isEmpty()) {
        const QRect r = cellRect(kOtherIndex);
        const bool current = m_current == kOtherIndex;
        p.fillRect(r, pal.color(current ? QPalette::Highlight : QPalette::Button));
        p.setPen(pal.color(QPalette::Mid));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(pal.color(current ? QPalette::HighlightedText : QPalette::ButtonText));
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, m_otherCaption);
    }
}

void ColourPalettePopup::mouseMoveEvent(QMouseEvent* event) {
    const int cell = cellAt(event->position().toPoint());
    // Over a gap or margin the last highlighted cell stays current.
    if (cell != kNoCell) setCurrentIndex(cell);
}

void ColourPalettePopup::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint point = event->position().toPoint();
    // Releasing outside dismisses the palette without a signal, while a release on a gap leaves it
    // open.
    if (!rect().contains(point)) {
        close();
        return;
    }
    const int cell = cellAt(point);
    if (cell != kNoCell) pick(cell);
}

void ColourPalettePopup::keyPressEvent(QKeyEvent* event) {
    const int count = static_cast<int>(m_colours.size());
    const bool hasOther = !m_otherCaption.isEmpty();
    int next = m_current;
    switch (event->key()) {
    case Qt::Key_Left:
        if (m_current > 0) next = m_current - 1;
        break;
    case Qt::Key_Right:
        if (m_current >= 0 && m_current + 1 < count) next = m_current + 1;
        break;
    case Qt::Key_Up:
        // Up from the bar lands on the first cell of the last row: index 30 with forty colours in
        // ten columns.
        if (m_current == kOtherIndex)
            next = (rows() - 1) * m_columns;
        else if (m_current >= m_columns)
            next = m_current - m_columns;
        break;
    case Qt::Key_Down:
        // Where no colour lies directly below, Down goes to the bar. With 13 colours in ten
        // columns, index 2 moves to 12 but index 5 goes straight to the bar.
        if (m_current >= 0 && m_current + m_columns < count)
            next = m_current + m_columns;
        else if (m_current >= 0 && hasOther)
            next = kOtherIndex;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        pick(m_current);
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        QFrame::keyPressEvent(event);
        return;
    }
    setCurrentIndex(next);
}

void ColourPalettePopup::pick(int index) {
    if (index == kOtherIndex) {
        // The pop-up closes before the signal, so it is off the screen when a handler opens the
        // colour dialog. Deletion on close is deferred to the event loop, which keeps this object
        // alive for the emit.
        close();
        emit otherRequested();
        return;
    }
    if (index < 0 || index >= m_colours.size()) return;
    const QColor colour = m_colours[index];
    close();
    emit colourPicked(colour);
}

} // namespace tavrix
