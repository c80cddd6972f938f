// What the presence worker, the keyboard's event codes and Apply ask of the main window.
//
// The window implements this; the model never touches a widget. Every call except
// keyboardDataAvailable() and keyboardGone() is a notice the window must queue to its own
// thread and return from at once: they are made from the presence worker, from the library's
// callback thread (which also delivers the replies every transaction waits for) and from the
// thread that runs Apply, so a call that waited for the window could stall the keyboard link.
#pragma once

#include <string_view>

namespace tavrix::device {

// Tray icon ids.
inline constexpr int kTrayIconNoKeyboard = 128;
inline constexpr int kTrayIconKeyboard = 141;
inline constexpr int kTrayIconPlaying = 142;

class PresenceHost {
public:
    virtual ~PresenceHost() = default;

    // A keyboard came (or the number of keyboards changed) and its factory key map and
    // information block have been read: reload the configuration from the keyboard (the PROF
    // message). Called on the presence worker, which waits until it returns; it may do the
    // reload right there (off the window's thread) and queue the redraw. The worker holds no
    // store or snapshot lock meanwhile.
    virtual void keyboardDataAvailable() = 0;
    // The keyboard went: close child dialogs and move the focus to the first profile button.
    // Called on the presence worker, which waits until it returns.
    virtual void keyboardGone() = 0;

    // Hide the main window (the keyboard went).
    virtual void hideWindow() = 0;
    // Open the main window (the first keyboard after start, unless suppressed).
    virtual void openWindow() = 0;
    // Show tray icon `iconId` (kTrayIcon*). Repeats of the shown icon are not passed on.
    virtual void showTrayIcon(int iconId) = 0;
    // The bank of the G keys flipped (0 = A, 1 = B): redraw the bank-dependent keys, the bank
    // indicator and the bank keys' labels.
    virtual void bankChanged(int bank) = 0;
    // The keyboard changed its lighting by itself: start timer 1051 with delay 0, which reads
    // the lighting again and rebuilds the panel.
    virtual void lightingChanged() = 0;
    // A language key whose text goes into an OK box (for example "MAIN_DEFAULT_MATRIX_PROMPT").
    virtual void notice(std::string_view languageKey) = 0;
};

} // namespace tavrix::device
