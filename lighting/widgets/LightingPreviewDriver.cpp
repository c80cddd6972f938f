/*
 * Turns the panel state into one overlay frame per tick, while state changes only restart effects
 * or clear outlines and leave drawing to the next tick.
 */
#include "lighting/widgets/LightingPreviewDriver.h"

#include "lighting/LightingPanelState.h"
#include "lighting/widgets/LightingPreviewOverlay.h"

namespace tavrix::lighting::widgets {

// Both references must outlive the driver.
LightingPreviewDriver::LightingPreviewDriver(const LightingPanelState& panel,
                                             LightingPreviewOverlay& overlay, std::uint32_t seed)
    : panel_(panel), overlay_(overlay), hues_(seed) {}

void LightingPreviewDriver::tick() {
    if (!panel_.panelOn()) {
        overlay_.clearOutlines();
        return;
    }
    // Counts only ticks with the panel on.
    ++ticks_;
    overlay_.showFrame(preview_.tick(previewInputOf(panel_.state()), hues_));
}

void LightingPreviewDriver::panelChanged() {
    // Other changes, such as brightness, let the running effects continue.
    if (panel_.mode() != lastMode_) {
        lastMode_ = panel_.mode();
        preview_.restart();
    }
    if (!panel_.panelOn()) overlay_.clearOutlines();
}

} // namespace tavrix::lighting::widgets
