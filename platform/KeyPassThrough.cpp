#include "platform/KeyPassThrough.h"

#include "platform/PlatformLog.h"

#include <QGuiApplication>
#include <QWindow>
#include <dlfcn.h>

// The X headers come last: they define macros (None, Bool, KeyPress, ...) that Qt's names
// would trip over.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tavrix::platform {

namespace {

// The few X calls the pass-through makes, resolved from the libraries the system has.
struct XCalls {
    decltype(&::XGrabKeyboard) grabKeyboard = nullptr;
    decltype(&::XUngrabKeyboard) ungrabKeyboard = nullptr;
    decltype(&::XSync) sync = nullptr;
    decltype(&::XTestQueryExtension) queryXTest = nullptr;
    decltype(&::XTestFakeKeyEvent) fakeKeyEvent = nullptr;
    bool complete() const {
        return grabKeyboard && ungrabKeyboard && sync && queryXTest && fakeKeyEvent;
    }
};

template <typename F> void resolve(void* library, const char* name, F& to) {
    to = library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
}

const XCalls* xCalls() {
    static const XCalls* const calls = []() -> const XCalls* {
        // Kept loaded for the rest of the run: the pointers below live in them.
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        static XCalls c;
        resolve(x11, "XGrabKeyboard", c.grabKeyboard);
        resolve(x11, "XUngrabKeyboard", c.ungrabKeyboard);
        resolve(x11, "XSync", c.sync);
        resolve(xtst, "XTestQueryExtension", c.queryXTest);
        resolve(xtst, "XTestFakeKeyEvent", c.fakeKeyEvent);
        if (!c.complete()) {
            qCInfo(lcPlatform, "keys cannot be handed on to the desktop: libX11 or libXtst is "
                               "missing");
            return nullptr;
        }
        return &c;
    }();
    return calls;
}

// The program's own connection to the X server: the grab being dropped and taken back is on
// it, and requests on one connection are carried out in the order they were made.
Display* programDisplay() {
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->display() : nullptr;
}

} // namespace

KeyPassThrough::KeyPassThrough(QObject* parent) : QObject(parent) {
    retry_.setInterval(kRetryIntervalMs);
    connect(&retry_, &QTimer::timeout, this, &KeyPassThrough::retryGrab);
}

KeyPassThrough::~KeyPassThrough() = default;

bool KeyPassThrough::available() {
    // The display and its extensions stay what they are for the whole run.
    if (available_) return *available_;
    Display* display = programDisplay();
    const XCalls* x = display ? xCalls() : nullptr;
    int event = 0, error = 0, major = 0, minor = 0;
    available_ = x && x->queryXTest(display, &event, &error, &major, &minor) != 0;
    return *available_;
}

bool KeyPassThrough::pass(QWindow& grabbing, std::uint32_t xKeyCode) {
    // X key codes are 8..255.
    if (xKeyCode < 8 || xKeyCode > 255 || !available()) return false;
    Display* display = programDisplay();
    const XCalls& x = *xCalls();
    cancel();
    window_ = grabbing.winId();
    x.ungrabKeyboard(display, CurrentTime);
    x.fakeKeyEvent(display, xKeyCode, True, CurrentTime);
    x.fakeKeyEvent(display, xKeyCode, False, CurrentTime);
    // Played keys are carried out as the server reads them: once this returns, the desktop's
    // binding has had the press, and its passive grab has ended with the release unless the
    // desktop froze the keyboard to act on the key (then the grab is taken back later).
    x.sync(display, False);
    if (!grabAgain()) {
        qCInfo(lcPlatform, "the keyboard is held by another client; taking the grab back later");
        retriesLeft_ = kRetryCount;
        retry_.start();
    }
    return true;
}

void KeyPassThrough::cancel() {
    retry_.stop();
    retriesLeft_ = 0;
}

bool KeyPassThrough::grabAgain() {
    Display* display = programDisplay();
    const XCalls* x = display ? xCalls() : nullptr;
    if (!x || window_ == 0) return false;
    // The same grab Qt takes for the window: the window's own events only, nothing frozen.
    return x->grabKeyboard(display, window_, False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
           GrabSuccess;
}

void KeyPassThrough::retryGrab() {
    if (grabAgain()) {
        cancel();
        return;
    }
    if (--retriesLeft_ > 0) return;
    cancel();
    qCWarning(lcPlatform, "the keyboard grab could not be taken back: another client holds the "
                          "keyboard");
}

} // namespace tavrix::platform
