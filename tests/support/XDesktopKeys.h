// A second X client standing in for the desktop's key bindings, for tests on an X display
// (Xvfb): it binds keys on the root window the way a desktop binds its volume and play keys
// (a passive grab, XGrabKey), reports each press the server gives it, and can play keys and
// check whether some other client holds the keyboard.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct _XDisplay;

namespace tavrix::testsupport {

class XDesktopKeys {
public:
    // Connects to `displayName` (nullptr: $DISPLAY). `ok()` tells whether it worked.
    explicit XDesktopKeys(const char* displayName = nullptr);
    ~XDesktopKeys();
    XDesktopKeys(const XDesktopKeys&) = delete;
    XDesktopKeys& operator=(const XDesktopKeys&) = delete;

    bool ok() const { return display_ != nullptr; }

    // The X key code of a key symbol name such as "XF86AudioMute"; 0 when the keyboard map has
    // none.
    std::uint32_t keyCode(const std::string& keysymName) const;

    // Binds the key, whatever modifiers are down. `freezeUntilAllowed`: when the binding fires
    // the keyboard stays frozen (and this client holds it) until `allow()`, as a desktop that
    // keeps the keyboard while it acts on a key does.
    bool bind(std::uint32_t keyCode, bool freezeUntilAllowed = false);
    // Lets a frozen keyboard go on.
    void allow();

    // The key codes of the presses that arrived since the last call, without waiting.
    std::vector<std::uint32_t> takePresses();
    // Waits for the next press and returns its key code.
    std::uint32_t waitForPress();

    // Whether another client holds the keyboard grab: this client tries to take it (and lets go
    // at once when it got it).
    bool keyboardHeldByOther();

    // Plays a press and a release of the key through XTest.
    void play(std::uint32_t keyCode);

private:
    _XDisplay* display_ = nullptr;
};

} // namespace tavrix::testsupport
