// A key handed on to the desktop while one of our windows holds the keyboard grab.
//
// Under an active keyboard grab the X server gives every key to the grabbing window, so the
// desktop's own bindings for keys such as volume, mute or play (passive grabs on the root
// window) never see them. To let one through, the grab is dropped for a moment, the key is
// played again through the XTest extension, where the desktop's binding takes it as if it had
// just been pressed, and the grab is taken again.
//
// Call it when the real key comes up, not when it goes down: the server drops a second press of
// a key that is still held, so a key played while the person still holds the real one would
// reach no one.
//
// Only X11 lets a client play keys. Elsewhere (Wayland) `available()` is false and the
// compositor keeps such keys for itself in the first place.
//
// libX11 and libXtst are loaded when first needed rather than linked: the command-line tool
// shares this library and has no business with a display, and under X11 the platform plugin
// has already loaded libX11.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <optional>

class QWindow;

namespace tavrix::platform {

class KeyPassThrough : public QObject {
    Q_OBJECT
public:
    explicit KeyPassThrough(QObject* parent = nullptr);
    ~KeyPassThrough() override;

    // Whether keys can be handed on: the program runs on an X display with the XTest extension.
    bool available();

    // Plays a press and a release of X key code `xKeyCode` with `grabbing`'s keyboard grab
    // dropped, then grabs the keyboard for `grabbing` again. When another client holds the
    // keyboard at that moment (a desktop that grabs it while it acts on the key), the grab is
    // tried again every `kRetryIntervalMs` for up to `kRetryCount` times. False when the key
    // could not be played (nothing was changed then).
    bool pass(QWindow& grabbing, std::uint32_t xKeyCode);

    // Whether the grab is still to be taken back.
    bool regrabPending() const { return retry_.isActive(); }
    // The grab is no longer wanted (its owner let it go): stop taking it back.
    void cancel();

    static constexpr int kRetryIntervalMs = 20;
    static constexpr int kRetryCount = 50;

private:
    bool grabAgain();
    void retryGrab();

    std::optional<bool> available_;
    QTimer retry_;
    int retriesLeft_ = 0;
    unsigned long window_ = 0; // X window id of the grab to take back
};

} // namespace tavrix::platform
