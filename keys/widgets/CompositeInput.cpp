#include "keys/widgets/CompositeInput.h"

#include "keys/KeyMap.h"
#include "keys/KeyTable.h"
#include "platform/KeyEventTranslation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>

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

bool isMediaKeystroke(const platform::TranslatedKey& key) {
    const KeyCode code = keyCodeFromKeystroke(key.vk, key.flags);
    return std::any_of(MediaTable.begin(), MediaTable.end(),
                       [code](const MediaFunction& f) { return f.keyCode == code; });
}

} // namespace

CompositeInput::CompositeInput(QWidget& owner) : QObject(&owner), owner_(owner) {
    clock_.start();
    // Tells when a message of ours is put over the owner and when it goes.
    owner_.installEventFilter(this);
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
    if (on) {
        // The server grants a keyboard grab only on a window that is on screen, and the page
        // usually asks for it while the dialog is still being shown: it is asked for again each
        // time the window is exposed.
        exposeWatch_ = owner_.window()->windowHandle();
        if (exposeWatch_) exposeWatch_->installEventFilter(this);
    } else {
        if (exposeWatch_) exposeWatch_->removeEventFilter(this);
        exposeWatch_ = nullptr;
    }
    holdGrab();
}

bool CompositeInput::blockedByModal() const {
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != owner_.window();
}

void CompositeInput::holdGrab() {
    // A message over the dialog (the missing on-screen keyboard, say) needs the keyboard: with
    // the grab held, the Enter that closes it would become the captured key instead.
    if (capturing_ && !blockedByModal()) {
        owner_.grabKeyboard();
        return;
    }
    passThrough_.cancel();
    if (QWidget::keyboardGrabber() == &owner_) owner_.releaseKeyboard();
}

bool CompositeInput::offerCapturedKey(QKeyEvent& event) {
    if (!capturing_ || !capture_ || blockedByModal()) return false;
    const auto key = platform::translateKeyEvent(event);
    if (!key) return false;
    if (capture_(key->vk, key->flags) != InputUse::Pass) return true;
    QWindow* window = owner_.window()->windowHandle();
    if (!isMediaKeystroke(*key) || !window || !passThrough_.available()) return false;
    // The desktop gets the whole key once the real one is up (a key still held cannot be
    // pressed again); its press and repeats end here.
    if (key->flags & platform::kKeystrokeRelease)
        passThrough_.pass(*window, event.nativeScanCode());
    return true;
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
    if (watched == exposeWatch_ && event->type() == QEvent::Expose) {
        if (exposeWatch_->isExposed()) holdGrab();
        return false;
    }
    if (watched == &owner_ &&
        (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked)) {
        holdGrab();
        return false;
    }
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
