/*
 * Paints a colour swatch with a drop-down arrow and lets the person change the colour through a
 * palette pop-up or the full colour dialog. A click, F4 or Alt+Down leads to showPalette(), and
 * the pop-up's "other" entry leads on to openColourDialog(). Both windows report to choose(),
 * which stores the colour, repaints and emits colourChosen. The two windows are held in QPointers
 * that turn null once they are deleted, so a non-null pointer means one exists and a second
 * request is ignored.
 */
#include "ui/widgets/CSkinColorBtn.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <qdrawutil.h>

namespace tavrix {

namespace {
// The swatch reaches this far past the middle of the button.
constexpr int kSwatchOverhang = 5;
// The focus frame sits this close to the edge (three pixels outside the usual place).
constexpr int kFocusInset = 1;
} // namespace

ColourButtonParts colourButtonParts(const QRect& bounds) {
    ColourButtonParts parts;
    // A 44-pixel button gets a swatch of 44 / 2 + 5 = 27 pixels and an arrow box of 17. Below 10
    // pixels the sum would exceed the button, so the minimum gives the swatch the full width and
    // leaves the arrow box empty.
    const int swatchWidth = std::min(bounds.width(), bounds.width() / 2 + kSwatchOverhang);
    parts.swatch = QRect(bounds.left(), bounds.top(), swatchWidth, bounds.height());
    parts.arrowBox = QRect(bounds.left() + swatchWidth, bounds.top(), bounds.width() - swatchWidth,
                           bounds.height());
    // Corners counted from the outer right edge, as the picker has always drawn them.
    const int right = bounds.left() + bounds.width();
    const int middle = bounds.top() + bounds.height() / 2;
    // For bounds of 44 x 20 at the origin, right is 44 and middle is 10, giving the corners (33,
    // 8), (39, 8) and (36, 11): a triangle pointing down.
    parts.arrow << QPoint(right - 11, middle - 2) << QPoint(right - 5, middle - 2)
                << QPoint(right - 8, middle + 1);
    return parts;
}

// ---- the picker button -------------------------------------------------------------------

QList<QColor> CSkinColorBtn::defaultPaletteColours() {
    // Four rows of ten: greys, full-strength hues, then lighter and darker tints of the same
    // hues, so the pure colours a keyboard shows best are one click away.
    static const QRgb values[] = {
        0x000000, 0x333333, 0x555555, 0x777777, 0x999999, 0xBBBBBB, 0xDDDDDD, 0xFFFFFF,
        0xEB631E, 0xAE00FF, 0xFF0000, 0xFF8000, 0xFFFF00, 0x80FF00, 0x00FF00, 0x00FF80,
        0x00FFFF, 0x0080FF, 0x0000FF, 0xFF00FF, 0xFF8080, 0xFFC080, 0xFFFF80, 0xC0FF80,
        0x80FF80, 0x80FFC0, 0x80FFFF, 0x80C0FF, 0x8080FF, 0xFF80FF, 0x800000, 0x804000,
        0x808000, 0x408000, 0x008000, 0x008040, 0x008080, 0x004080, 0x000080, 0x800080,
    };
    QList<QColor> colours;
    // fromRgb ignores the alpha byte, so these values come out opaque although they carry none.
    for (QRgb v : values)
        colours.append(QColor::fromRgb(v));
    return colours;
}

CSkinColorBtn::CSkinColorBtn(QWidget* parent)
    : QAbstractButton(parent), m_paletteColours(defaultPaletteColours()) {
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, &CSkinColorBtn::showPalette);
}

QColor CSkinColorBtn::colour() const {
    // Validity is the only mark of a choice, so a chosen black still wins over the automatic
    // colour.
    return m_chosen.isValid() ? m_chosen : m_automatic;
}

void CSkinColorBtn::setColour(const QColor& colour) {
    // No signal goes out here, so an owner can load a stored colour without hearing it back as a
    // choice.
    m_chosen = colour;
    update();
}

void CSkinColorBtn::setAutomaticColour(const QColor& colour) {
    m_automatic = colour;
    update();
}

void CSkinColorBtn::setColumns(int columns) {
    // The pop-up receives the columns, colours and caption in its constructor, so a change to them
    // shows the next time the palette opens.
    m_columns = std::max(1, columns);
}

void CSkinColorBtn::enableOtherButton(const QString& caption) {
    m_otherCaption = caption;
}

void CSkinColorBtn::setPaletteColours(const QList<QColor>& colours) {
    m_paletteColours = colours;
}

void CSkinColorBtn::setArrowBoxColour(const QColor& colour) {
    m_arrowBoxColour = colour;
    update();
}

void CSkinColorBtn::setArrowColour(const QColor& colour) {
    m_arrowColour = colour;
    update();
}

QSize CSkinColorBtn::sizeHint() const {
    return QSize(44, 20);
}

void CSkinColorBtn::showPalette() {
    if (m_popup) return;
    auto* popup = new ColourPalettePopup(m_paletteColours, m_columns, m_otherCaption, this);
    // A colour that is not in the palette gives -1, and the highlight then starts on the first
    // cell.
    const int current = static_cast<int>(m_paletteColours.indexOf(colour()));
    popup->setCurrentIndex(current >= 0 ? current : 0);
    connect(popup, &ColourPalettePopup::colourPicked, this, &CSkinColorBtn::choose);
    connect(popup, &ColourPalettePopup::otherRequested, this, &CSkinColorBtn::openColourDialog);
    // The picker redraws once its pop-up has gone, whichever way it closed.
    connect(popup, &QObject::destroyed, this, qOverload<>(&QWidget::update));
    m_popup = popup;
    // The pop-up is a window of its own and needs screen coordinates; (0, height()) is the point
    // just below the button's lower left corner.
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    popup->setFocus(Qt::PopupFocusReason);
}

void CSkinColorBtn::openColourDialog() {
    if (m_dialog) return;
    auto* dialog = new QColorDialog(colour(), this);
    // Deletion on close clears m_dialog, so the next request builds a new dialog that starts from
    // the colour current then.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QColorDialog::colorSelected, this, &CSkinColorBtn::choose);
    m_dialog = dialog;
    // open() returns at once; the result arrives later through colorSelected, and a cancelled
    // dialog changes nothing.
    dialog->open();
}

void CSkinColorBtn::choose(const QColor& colour) {
    // Storing an invalid colour would clear the choice, because validity is what marks one.
    if (!colour.isValid()) return;
    m_chosen = colour;
    update();
    // Emitted after the colour is stored, so a handler that calls colour() already reads the new
    // one.
    emit colourChosen(colour);
}

void CSkinColorBtn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const ColourButtonParts parts = colourButtonParts(rect());
    const QBrush fill(colour());
    qDrawWinButton(&p, parts.swatch, palette(), isDown(), &fill);
    p.fillRect(parts.arrowBox, m_arrowBoxColour);
    p.setPen(Qt::NoPen);
    p.setBrush(m_arrowColour);
    p.drawPolygon(parts.arrow);
    // Drawn last, since the swatch and arrow box together cover the whole button and would paint
    // over the frame.
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(kFocusInset, kFocusInset, -kFocusInset, -kFocusInset);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}

void CSkinColorBtn::leaveEvent(QEvent* event) {
    update();
    QAbstractButton::leaveEvent(event);
}

void CSkinColorBtn::focusOutEvent(QFocusEvent* event) {
    // Losing the focus ends any press in progress, so no capture is left behind.
    if (isDown()) setDown(false);
    update();
    QAbstractButton::focusOutEvent(event);
}

void CSkinColorBtn::keyPressEvent(QKeyEvent* event) {
    const bool altDown = event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier);
    if (altDown || event->key() == Qt::Key_F4) {
        showPalette();
        event->accept();
        return;
    }
    // The base class turns Space into a click, so that key opens the palette too.
    QAbstractButton::keyPressEvent(event);
}

} // namespace tavrix
