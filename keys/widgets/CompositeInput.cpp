#include "keys/widgets/CompositeInput.h"

#include "platform/KeyEventTranslation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace tavrix {

namespace {

int mouseButtonIndex(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return 0;
    case Qt::RightButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    default:
        return -1;
    }
}

} // namespace

CompositeInput::CompositeInput(QWidget& owner) : QObject(&owner), owner_(owner) {
    clock_.start();
}

CompositeInput::~CompositeInput() {
    releaseAll();
}

void CompositeInput::setHandlers(KeyHandler capture, RecordKeyHandler recordKey,
                                 RecordMouseHandler recordMouse) {
    capture_ = std::move(capture);
    recordKey_ = std::move(recordKey);
    recordMouse_ = std::move(recordMouse);
}

void CompositeInput::setCapture(bool on) {
    if (on == capturing_) return;
    capturing_ = on;
    if (on)
        owner_.grabKeyboard();
    else if (QWidget::keyboardGrabber() == &owner_)
        owner_.releaseKeyboard();
}

bool CompositeInput::offerCapturedKey(QKeyEvent& event) {
    if (!capturing_ || !capture_) return false;
    const auto key = platform::translateKeyEvent(event);
    if (!key) return false;
    return capture_(key->vk, key->flags) != InputUse::Pass;
}

void CompositeInput::setRecording(bool on) {
    if (on == recording_) return;
    recording_ = on;
    lastMouse_ = {};
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

std::uint64_t CompositeInput::tickMs() const {
    return static_cast<std::uint64_t>(clock_.elapsed());
}

void CompositeInput::releaseAll() {
    setRecording(false);
    setCapture(false);
}

bool CompositeInput::eventFilter(QObject* watched, QEvent* event) {
    if (!recording_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // A key the filter lets pass travels on to the parents as the same event; passing is
        // decided the same way each time, so it changes nothing.
        if (!recordKey_) break;
        const auto key = platform::translateKeyEvent(*static_cast<QKeyEvent*>(event));
        if (!key) break;
        return recordKey_(key->vk, key->flags, tickMs()) != InputUse::Pass;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const int button = mouseButtonIndex(mouse->button());
        if (button < 0 || !recordMouse_) break;
        const LastMouse seen{event->type() == QEvent::MouseButtonRelease ? 1 : 0, button,
                             mouse->timestamp(), mouse->globalPosition().toPoint()};
        if (seen == lastMouse_) break;
        lastMouse_ = seen;
        // A double click is the second press of the button.
        recordMouse_(button, event->type() == QEvent::MouseButtonRelease, seen.globalPos, tickMs());
        break; // the mouse is never taken away
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavrix
