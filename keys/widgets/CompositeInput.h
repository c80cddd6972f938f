// The assignment dialog's hold on the keyboard and the mouse.
//
// While the single-key page waits for a key the dialog grabs the keyboard, so the key a person
// presses (the Win and App keys included, on X11) comes to the dialog instead of starting
// whatever the desktop does with it. While a macro is being recorded, an application-wide
// event filter sees every key and mouse button the program receives. Either is released the
// moment it is no longer wanted: a grab left behind would take the whole desktop's keyboard.
//
// Native key events become (virtual-key, keystroke word) pairs through the platform's
// translation, so the key tables decide what a key is, exactly as for a keyboard hook.
//
// Media keys are not the dialog's to take: while the grab holds, each one is handed on to the
// desktop (volume, mute and play keep working) and the grab is taken back.
#pragma once

#include "macros/CompositeEdit.h"
#include "platform/KeyPassThrough.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWindow>
#include <cstdint>
#include <functional>

class QKeyEvent;
class QWidget;

namespace tavrix {

class CompositeInput : public QObject {
    Q_OBJECT
public:
    using KeyHandler = std::function<InputUse(std::uint32_t vk, std::uint32_t flags)>;
    using RecordKeyHandler =
        std::function<InputUse(std::uint32_t vk, std::uint32_t flags, std::uint64_t tickMs)>;
    // button: 0 left, 1 right, 2 middle; `globalPos` tells the owner whether the press was
    // inside its record button.
    using RecordMouseHandler = std::function<void(int button, bool release, const QPoint& globalPos,
                                                  std::uint64_t tickMs)>;

    explicit CompositeInput(QWidget& owner);
    ~CompositeInput() override;

    void setHandlers(KeyHandler capture, RecordKeyHandler recordKey,
                     RecordMouseHandler recordMouse);

    // The keyboard grab of the single-key page. It steps aside while a modal window of ours
    // (a message) is over the owner, and comes back when that closes.
    void setCapture(bool on);
    bool capturing() const { return capturing_; }
    // A key event that reached the owner while it holds the grab; true when it was taken away.
    // A media key is taken away too where it can be handed on to the desktop.
    bool offerCapturedKey(QKeyEvent& event);
    const platform::KeyPassThrough& passThrough() const { return passThrough_; }

    // The application-wide filter of a recording; the clock starts with it.
    void setRecording(bool on);
    bool recording() const { return recording_; }
    std::uint64_t tickMs() const;

    // Drops the grab and the filter, whatever holds.
    void releaseAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool blockedByModal() const;
    // Takes or drops the grab as the capture and the modal state want.
    void holdGrab();

    QWidget& owner_;
    KeyHandler capture_;
    RecordKeyHandler recordKey_;
    RecordMouseHandler recordMouse_;
    bool capturing_ = false;
    bool recording_ = false;
    platform::KeyPassThrough passThrough_;
    QPointer<QWindow> exposeWatch_; // the window whose exposure renews the grab
    QElapsedTimer clock_;
    // A mouse event ignored by a widget travels on to its parents as a copy; one button event
    // is recorded once.
    struct LastMouse {
        int type = 0;
        int button = 0;
        quint64 timestamp = 0;
        QPoint globalPos;
        bool operator==(const LastMouse&) const = default;
    } lastMouse_;
};

} // namespace tavrix
