/*
 * Turns keys, wheel and mouse into positions within a range and shows whatever picture the owner
 * last supplied. Each input handler works out a target and passes it to moveByPerson(), which
 * clamps and stores it and queues messagePosted; setPosition() makes the same change without a
 * message. The thumb is part of the picture, so it moves on screen only when the owner answers
 * with setPicture(). The drag flag and wheel remainder carry a gesture from one event to the next
 * and are dropped when the focus leaves.
 */
#include "ui/widgets/CZipSliderCtl.h"

#include "ui/widgets/WindowMessage.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>

namespace tavrix {

std::optional<int> sliderPositionForKey(int key, int position, int minimum, int maximum,
                                        int pageStep) {
    int target = position;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        target = position - 1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        target = position + 1;
        break;
    case Qt::Key_PageUp:
        target = position - pageStep;
        break;
    case Qt::Key_PageDown:
        target = position + pageStep;
        break;
    case Qt::Key_Home:
        target = minimum;
        break;
    case Qt::Key_End:
        target = maximum;
        break;
    default:
        return std::nullopt;
    }
    // With position 1, page step 10 and range 0 to 5, Page Up aims at -9 and yields 0. A key that
    // cannot move further still returns a position, so keyPressEvent() accepts it instead of
    // passing it on.
    return std::clamp(target, minimum, maximum);
}

int sliderPositionAt(int x, int width, int minimum, int maximum) {
    // This also keeps the division and the clamp to width - 1 below valid when the control has no
    // width.
    if (maximum <= minimum || width <= 0) return minimum;
    const long long cells = static_cast<long long>(maximum) - minimum + 1;
    // With width 96 and range 0 to 5 there are six cells of 16 pixels: x = 40 gives 40 * 6 / 96 =
    // 2, and x = 95 gives 5. Holding x to width - 1 keeps the result out of a seventh cell. The
    // 64-bit type keeps a wide range from overflowing.
    const long long cell = static_cast<long long>(std::clamp(x, 0, width - 1)) * cells / width;
    return minimum + static_cast<int>(cell);
}

CZipSliderCtl::CZipSliderCtl(int controlId, QWidget* parent)
    : QWidget(parent), m_controlId(controlId) {
    // Strong focus comes from Tab or a click but not from the wheel, so scrolling across the
    // slider does not make it start to move.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CZipSliderCtl::setRange(int minimum, int maximum) {
    m_minimum = minimum;
    // A reversed range collapses to the single position minimum, because std::clamp requires its
    // bounds in order.
    m_maximum = std::max(minimum, maximum);
    m_position = std::clamp(m_position, m_minimum, m_maximum);
    update();
}

void CZipSliderCtl::setPageStep(int step) {
    m_pageStep = std::max(1, step);
}

void CZipSliderCtl::setPosition(int position) {
    position = std::clamp(position, m_minimum, m_maximum);
    if (position == m_position) return;
    m_position = position;
    update();
}

void CZipSliderCtl::setPicture(const QPixmap& picture) {
    const bool first = m_picture.isNull();
    m_picture = picture;
    // Only a change from no picture to a picture resizes the control. The device-independent size
    // makes a 192 x 32 picture with pixel ratio 2 occupy 96 x 16.
    if (first && !picture.isNull()) resize(picture.deviceIndependentSize().toSize());
    update();
}

QSize CZipSliderCtl::sizeHint() const {
    return m_picture.isNull() ? QSize(96, 16) : m_picture.deviceIndependentSize().toSize();
}

void CZipSliderCtl::moveByPerson(int position) {
    position = std::clamp(position, m_minimum, m_maximum);
    // Pressing End at the maximum, or dragging within one cell, therefore posts nothing.
    if (position == m_position) return;
    m_position = position;
    update();
    // Posted, not sent: the owner swaps this control's picture in its handler.
    const quintptr id = static_cast<quintptr>(m_controlId);
    const qintptr pos = position;
    // The id and position are captured by value, so each message carries the position of its own
    // move even if the slider has moved again before delivery. With this as the context object,
    // pending calls are discarded if the control is destroyed.
    QMetaObject::invokeMethod(
        this, [this, id, pos] { emit messagePosted(kMsgSliderPosition, id, pos); },
        Qt::QueuedConnection);
}

void CZipSliderCtl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!m_picture.isNull()) painter.drawPixmap(0, 0, m_picture);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void CZipSliderCtl::keyPressEvent(QKeyEvent* event) {
    const auto target =
        sliderPositionForKey(event->key(), m_position, m_minimum, m_maximum, m_pageStep);
    if (!target) {
        QWidget::keyPressEvent(event);
        return;
    }
    moveByPerson(*target);
    event->accept();
}

void CZipSliderCtl::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        // An ignored event goes on to the parent, which can scroll instead.
        event->ignore();
        return;
    }
    // One step per notch of 120; high-resolution wheels add up to whole notches.
    m_wheelRemainder += event->angleDelta().y();
    // Three events of 50 add up to 150, which makes one notch and leaves 30. Division truncates
    // toward zero, so -150 likewise gives -1 and leaves -30.
    const int notches = m_wheelRemainder / 120;
    m_wheelRemainder -= notches * 120;
    if (notches != 0) moveByPerson(m_position - notches);
    event->accept();
}

void CZipSliderCtl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_dragging = true;
    moveByPerson(sliderPositionAt(qRound(event->position().x()), width(), m_minimum, m_maximum));
    event->accept();
}

void CZipSliderCtl::mouseMoveEvent(QMouseEvent* event) {
    // The button test stops the drag from following the pointer if the release never reached this
    // control.
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    moveByPerson(sliderPositionAt(qRound(event->position().x()), width(), m_minimum, m_maximum));
    event->accept();
}

void CZipSliderCtl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void CZipSliderCtl::focusInEvent(QFocusEvent* event) {
    update();
    QWidget::focusInEvent(event);
}

void CZipSliderCtl::focusOutEvent(QFocusEvent* event) {
    // Without this reset, a half-finished drag or part of a notch would carry over to the next
    // time the slider has the focus.
    m_dragging = false;
    m_wheelRemainder = 0;
    update();
    QWidget::focusOutEvent(event);
}

} // namespace tavrix
