/*
 * Draws a skinned button whose look is worked out afresh at each paint: setters store pictures,
 * colours and flags, and paintEvent asks for one face, which picks both the picture and the
 * caption colour. Hover comes from enter and leave events, while pressed and enabled come from Qt.
 * Painting goes from back to front: picture, outline, caption, focus frame, then the owner's
 * callback. Entering and leaving also start and stop a single-shot timer that shows the tooltip.
 */
#include "ui/widgets/CPngButton.h"

#include <QEnterEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolTip>
#include <algorithm>

namespace tavrix {

// The order of the tests is the priority. Disabled beats everything, and key display mode hides
// the pressed, hover and chosen states. Outside that mode, a chosen button held down under the
// pointer gives Pressed, then Hover once released, and Chosen after the pointer leaves.
ButtonFace chooseButtonFace(const ButtonStateInput& state) {
    if (!state.enabled) return ButtonFace::Disabled;
    if (state.keyDisplayMode)
        return state.keyDisplayFlag ? ButtonFace::KeyDisplayB : ButtonFace::KeyDisplayA;
    if (state.pressed) return ButtonFace::Pressed;
    if (state.hover) return ButtonFace::Hover;
    if (state.chosen) return ButtonFace::Chosen;
    return ButtonFace::Normal;
}

TextColourRole textColourRoleOf(ButtonFace face) {
    switch (face) {
    case ButtonFace::Hover:
        return TextColourRole::Hover;
    case ButtonFace::Pressed:
        return TextColourRole::Pressed;
    case ButtonFace::Disabled:
        return TextColourRole::Disabled;
    case ButtonFace::Chosen:
        return TextColourRole::Chosen;
    // The key display faces have no colour of their own and share the normal one. With no default
    // label, a compiler can warn when a new face is not handled here.
    case ButtonFace::Normal:
    case ButtonFace::KeyDisplayA:
    case ButtonFace::KeyDisplayB:
        break;
    }
    return TextColourRole::Normal;
}

// The level is limited only while the outline is on: 150 is stored as 100 when on, but stays 150
// when off.
int storedOutlineLevel(int level, bool on) {
    return on ? std::clamp(level, 0, 100) : level;
}

CPngButton::CPngButton(QWidget* parent) : QAbstractButton(parent) {
    // Hover repainting is done by setHover from the enter and leave events, so Qt's own repaint on
    // hover is not needed.
    setAttribute(Qt::WA_Hover, false);
    m_tooltipTimer.setSingleShot(true);
    m_tooltipTimer.setInterval(kTooltipDelayMs);
    connect(&m_tooltipTimer, &QTimer::timeout, this, &CPngButton::popUpTooltip);
}

CPngButton::~CPngButton() = default;

void CPngButton::maybeUpdate(bool redraw) {
    // Passing false lets a caller change several properties and pay for one repaint at the end.
    if (redraw) update();
}

void CPngButton::setImages(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed,
                           const QPixmap& disabled, const QPixmap& chosen, bool redraw) {
    setImages(ButtonPictures{normal, hover, pressed, disabled, chosen}, redraw);
}

void CPngButton::setImages(const ButtonPictures& pictures, bool redraw) {
    m_pictures = pictures;
    maybeUpdate(redraw);
}

void CPngButton::setKeyDisplayImages(const QPixmap& imageA, const QPixmap& imageB, bool modeOn,
                                     bool flag, bool redraw) {
    m_keyDisplayA = imageA;
    m_keyDisplayB = imageB;
    m_keyDisplayMode = modeOn;
    m_keyDisplayFlag = flag;
    maybeUpdate(redraw);
}

void CPngButton::setImageOffset(int x, int y, bool redraw) {
    m_offset = QPoint(x, y);
    maybeUpdate(redraw);
}

void CPngButton::setChosen(bool on, bool redraw) {
    m_chosen = on;
    maybeUpdate(redraw);
}

void CPngButton::setOutline(const QColor& colour, int level, bool on, bool redraw) {
    m_outlineColour = colour;
    m_outlineLevel = storedOutlineLevel(level, on);
    m_outlineOn = on;
    maybeUpdate(redraw);
}

void CPngButton::setTextStyle(bool on, int pointSize, const QString& face, const QColor& normal,
                              const QColor& hover, const QColor& pressed, const QColor& disabled,
                              const QColor& chosen, int layoutFlags) {
    m_textOn = on;
    // A size of zero or less keeps the size already set, since QFont needs a point size above
    // zero.
    m_pointSize = pointSize > 0 ? pointSize : m_pointSize;
    m_fontFace = face;
    // An invalid colour is allowed for any role; textColour replaces it with the palette's when
    // painting.
    m_textColours[int(TextColourRole::Normal)] = normal;
    m_textColours[int(TextColourRole::Hover)] = hover;
    m_textColours[int(TextColourRole::Pressed)] = pressed;
    m_textColours[int(TextColourRole::Disabled)] = disabled;
    m_textColours[int(TextColourRole::Chosen)] = chosen;
    m_layoutFlags = layoutFlags;
    update();
}

void CPngButton::setTextMargins(int left, int top, int right, int bottom) {
    m_textMargins = QMargins(left, top, right, bottom);
    update();
}

void CPngButton::setTextRotation(int tenthsOfDegree, bool heavy) {
    // Positive angles turn the caption counterclockwise, because paintEvent negates them: 900 is
    // drawn as rotate(-90).
    m_rotation = tenthsOfDegree;
    m_heavy = heavy;
    update();
}

QColor CPngButton::textColour(TextColourRole role) const {
    const QColor& c = m_textColours[int(role)];
    if (c.isValid()) return c;
    // No colour given for this state: follow the desktop's button text.
    return palette().color(role == TextColourRole::Disabled ? QPalette::Disabled : QPalette::Active,
                           QPalette::ButtonText);
}

QFont CPngButton::captionFont() const {
    QFont f(font());
    f.setFamilies({m_fontFace});
    // Point sizes, so the platform converts them by the screen's vertical resolution.
    f.setPointSize(m_pointSize);
    f.setWeight(m_heavy ? QFont::Black : QFont::Normal);
    return f;
}

void CPngButton::setTooltip(const QString& text, bool active) {
    m_tooltipText = text;
    m_tooltipActive = active;
    setAccessibleDescription(text);
    if (!active) {
        m_tooltipTimer.stop();
        // Qt has one tooltip for the whole application, so it is hidden only if it is showing this
        // button's text.
        if (QToolTip::isVisible() && QToolTip::text() == text) QToolTip::hideText();
    } else if (m_hover && !m_tooltipTimer.isActive()) {
        // A pointer already over the button brings no new enter event, so the delay has to start
        // here. A delay already running is left alone.
        m_tooltipTimer.start();
    }
}

void CPngButton::setAfterDraw(AfterDraw callback) {
    m_afterDraw = std::move(callback);
}

ButtonFace CPngButton::currentFace() const {
    ButtonStateInput s;
    s.enabled = isEnabled();
    s.keyDisplayMode = m_keyDisplayMode;
    s.keyDisplayFlag = m_keyDisplayFlag;
    s.pressed = isDown();
    s.hover = m_hover;
    s.chosen = m_chosen;
    return chooseButtonFace(s);
}

QSize CPngButton::sizeHint() const {
    // Buttons are placed by the skin; this is only what a layout would give them unplaced.
    QFontMetrics fm(captionFont());
    // The margins add 16 to the width and 8 to the height: a 40 by 12 caption gives 56 by 20.
    return fm.size(Qt::TextSingleLine, text()).grownBy(QMargins(8, 4, 8, 4));
}

const QPixmap& CPngButton::pictureFor(ButtonFace face) const {
    switch (face) {
    case ButtonFace::Hover:
        return m_pictures.hover;
    case ButtonFace::Pressed:
        return m_pictures.pressed;
    case ButtonFace::Disabled:
        return m_pictures.disabled;
    case ButtonFace::Chosen:
        return m_pictures.chosen;
    case ButtonFace::KeyDisplayA:
        return m_keyDisplayA;
    case ButtonFace::KeyDisplayB:
        return m_keyDisplayB;
    case ButtonFace::Normal:
        break;
    }
    return m_pictures.normal;
}

void CPngButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ButtonFace face = currentFace();
    const QPixmap& picture = pictureFor(face);

    // The part of the full-window picture under this button, so the button lines up with the
    // window's background to the pixel.
    const qreal dpr = picture.devicePixelRatio();
    // A picture of the button's own size is its face already cut out of the full-window one.
    const QPointF source = picture.size() == size() * dpr ? QPointF() : QPointF(m_offset) * dpr;
    // The source is in the picture's device pixels and the target in logical ones. At ratio 2, a
    // 30 by 20 button with offset (100, 50) takes 60 by 40 pixels from (200, 100); a picture of
    // exactly 60 by 40 is read from (0, 0) instead.
    if (!picture.isNull())
        painter.drawPixmap(QPointF(0, 0), picture, QRectF(source, QSizeF(size()) * dpr));

    if (m_outlineOn) {
        QPen pen(m_outlineColour, kOutlinePenWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A 2-pixel pen centred on (1, 1)..(w - 1, h - 1) covers exactly the outer two pixels.
        painter.drawRect(QRectF(1, 1, width() - 2, height() - 2));
    }

    if (m_textOn && !text().isEmpty()) {
        painter.setFont(captionFont());
        painter.setPen(textColour(textColourRoleOf(face)));
        const QRect area = rect().marginsRemoved(m_textMargins);
        if (m_rotation == 0) {
            painter.drawText(area, m_layoutFlags, text());
        } else {
            // Rotated text is centred on the text area by its rotated extent.
            painter.save();
            // Moving the origin to the centre first makes the text turn about the middle of its
            // area, and the box below is laid out around that origin. The save and restore pair
            // keeps the rotation away from the focus frame and the callback.
            painter.translate(QRectF(area).center());
            painter.rotate(-m_rotation / 10.0);
            const QSize extent = painter.fontMetrics().size(Qt::TextSingleLine, text());
            const QRect box(-extent.width() / 2, -extent.height() / 2, extent.width(),
                            extent.height());
            painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
            painter.restore();
        }
    }

    if (hasFocus() && focusPolicy() != Qt::NoFocus) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(2, 2, -2, -2);
        option.backgroundColor = palette().color(QPalette::Window);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }

    // Runs last, so the owner draws over everything else. The flag is true only for the Normal
    // face, so a chosen or hovered button passes false.
    if (m_afterDraw) m_afterDraw(*this, painter, face == ButtonFace::Normal);
}

void CPngButton::setHover(bool on) {
    // Repeated events with the same state cause no repaint.
    if (m_hover == on) return;
    m_hover = on;
    update();
}

void CPngButton::enterEvent(QEnterEvent* event) {
    setHover(true);
    if (m_tooltipActive && !m_tooltipText.isEmpty()) m_tooltipTimer.start();
    QAbstractButton::enterEvent(event);
}

void CPngButton::leaveEvent(QEvent* event) {
    setHover(false);
    m_tooltipTimer.stop();
    QAbstractButton::leaveEvent(event);
}

bool CPngButton::event(QEvent* event) {
    // The tooltip runs on its own shorter delay; the platform's delayed tooltip would show a
    // second one.
    if (event->type() == QEvent::ToolTip) return true;
    return QAbstractButton::event(event);
}

void CPngButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        // Disabling ends the hover and any pending tooltip; hover begins again with the next enter
        // event.
        m_hover = false;
        m_tooltipTimer.stop();
    }
    QAbstractButton::changeEvent(event);
}

void CPngButton::popUpTooltip() {
    // Checked again at the timeout because things may have changed during the delay. It also
    // covers setTooltip, which can start the timer with an empty text.
    if (!m_hover || !m_tooltipActive || m_tooltipText.isEmpty()) return;
    // Placed at the button's lower left corner. Given the button's rectangle, Qt hides the tip
    // once the pointer moves out of it.
    QToolTip::showText(mapToGlobal(QPoint(0, height())), m_tooltipText, this, rect());
    emit tooltipShown(m_tooltipText);
}

} // namespace tavrix
