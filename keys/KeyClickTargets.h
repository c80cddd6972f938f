// Where a click on an on-screen key goes. Key selection decides what a click means (paint,
// mark or assign); the parts that carry it out register a function here, so the key model
// depends neither on the assignment dialog nor on the lighting code. A slot left empty means
// that part is not built in: the click it would take does nothing.
#pragma once

#include "keys/KeyCode.h"

#include <functional>

namespace tavrix {

struct KeyClickTargets {
    // Opens the assignment dialog on record `row` of the active profile, for the button
    // `buttonId` that was clicked; `macroOnly` for the ninth G key, which only takes macros.
    // Runs the dialog to its end: the button's highlight is removed when it returns.
    std::function<void(KeyRow row, int buttonId, bool macroOnly)> openAssignment;
    // Paints the key of button `buttonId` with the current colour (lighting panel on).
    std::function<void(int buttonId)> paintKey;
    // True while the lighting panel is on; clicks on keys then paint instead of assigning.
    std::function<bool()> lightingPanelOn;
    // Resetting all keys with the lighting panel on resets the per-key colours as well.
    std::function<void()> resetKeyColours;
};

} // namespace tavrix
