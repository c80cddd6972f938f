// Runs the lighting preview: on each tick of the window's preview timer it computes the next
// frame from the panel's state and hands it to the overlay. While the panel is off it draws
// nothing and keeps no outline; a mode change starts the effects afresh.
#pragma once

#include "lighting/LightingPreview.h"
#include "lighting/PreviewHues.h"

#include <cstdint>
#include <functional>

namespace tavrix::lighting {
class LightingPanelState;
}

namespace tavrix::lighting::widgets {

class LightingPreviewOverlay;

class LightingPreviewDriver {
public:
    // `seed` picks the random hues; the window gives the clock, tests a fixed number.
    LightingPreviewDriver(const LightingPanelState& panel, LightingPreviewOverlay& overlay,
                          std::uint32_t seed);

    // Timer 1052.
    void tick();
    // A mode was chosen (also when it is the mode already shown).
    void restart() { preview_.restart(); }
    // The state changed: a new mode restarts the effects, a panel turned off loses its outlines
    // at once rather than on the next tick.
    void panelChanged();

    int ticks() const { return ticks_; }

private:
    const LightingPanelState& panel_;
    LightingPreviewOverlay& overlay_;
    LightingPreview preview_;
    preview::SeededHues hues_;
    int lastMode_ = -1;
    int ticks_ = 0;
};

} // namespace tavrix::lighting::widgets
