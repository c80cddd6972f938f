/*
 * Acts as a separate X client that grabs keys on the root window, collects their presses and
 * injects keys through XTest. XSync after a request makes the server process it before the caller
 * continues. Callers check ok() first, since only the destructor tests for a failed connection.
 */
#include "tests/support/XDesktopKeys.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tavrix::testsupport {

XDesktopKeys::XDesktopKeys(const char* displayName) : display_(XOpenDisplay(displayName)) {}

XDesktopKeys::~XDesktopKeys() {
    if (display_) XCloseDisplay(display_);
}

std::uint32_t XDesktopKeys::keyCode(const std::string& keysymName) const {
    const KeySym sym = XStringToKeysym(keysymName.c_str());
    return sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
}

bool XDesktopKeys::bind(std::uint32_t keyCode, bool freezeUntilAllowed) {
    // Code 0, which keyCode() returns for an unknown name, means AnyKey to XGrabKey and would grab
    // every key.
    if (keyCode == 0) return false;
    XGrabKey(display_, static_cast<int>(keyCode), AnyModifier, DefaultRootWindow(display_), False,
             GrabModeAsync, freezeUntilAllowed ? GrabModeSync : GrabModeAsync);
    XSync(display_, False);
    return true;
}

void XDesktopKeys::allow() {
    XAllowEvents(display_, AsyncKeyboard, CurrentTime);
    XSync(display_, False);
}

std::vector<std::uint32_t> XDesktopKeys::takePresses() {
    std::vector<std::uint32_t> presses;
    // The round trip brings in presses the server has already sent; the loop drops other event
    // types.
    XSync(display_, False);
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == KeyPress) presses.push_back(event.xkey.keycode);
    }
    return presses;
}

std::uint32_t XDesktopKeys::waitForPress() {
    for (;;) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == KeyPress) return event.xkey.keycode;
    }
}

bool XDesktopKeys::keyboardHeldByOther() {
    const int status = XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync,
                                     GrabModeAsync, CurrentTime);
    // A grab this client already holds also gives GrabSuccess, and the ungrab then ends it.
    if (status == GrabSuccess) {
        XUngrabKeyboard(display_, CurrentTime);
        XSync(display_, False);
        return false;
    }
    return status == AlreadyGrabbed || status == GrabFrozen;
}

void XDesktopKeys::play(std::uint32_t keyCode) {
    XTestFakeKeyEvent(display_, keyCode, True, CurrentTime);
    // Without the release the server would keep the key down.
    XTestFakeKeyEvent(display_, keyCode, False, CurrentTime);
    XSync(display_, False);
}

} // namespace tavrix::testsupport
