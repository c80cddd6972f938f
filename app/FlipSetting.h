// The Flip setting of the main window: which keys the top row offers, F1-F4 (Flip 0) or
// D1-D6 (Flip 1). Buttons 1130 and 1131 toggle it, the indicator 1129 shows it with one of
// its two picture sets; it is stored as "Flip" in section "PROFILES" of the settings and
// applied at start.
#pragma once

#include <span>

namespace tavrix {
class SettingsStore;
}

namespace tavrix::app {

class CTavrixDlg;

// The on-screen keys each Flip value enables; the other value's keys are disabled.
std::span<const int> keysOfFlip(int flip);

// Shows `flip` on the window: key buttons enabled and disabled, the indicator's pictures.
void showFlip(CTavrixDlg& window, int flip);

// Applies the stored setting and gives 1130 and 1131 their toggle.
void plugFlip(CTavrixDlg& window, SettingsStore& settings);

} // namespace tavrix::app
