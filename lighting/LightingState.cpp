/*
 * Fills the panel state through the record's accessors, so out-of-range values are corrected there
 * and not here.
 */
#include "lighting/LightingState.h"

namespace tavrix::lighting {

void deriveState(const LightingRecord& record, LightingState& state) {
    state.mode = record.mode();
    state.brightness = record.brightness();
    state.speed = record.speed();
    state.direction = record.direction();
    state.multicolour = record.multicolour();
    state.colour = record.colour();
    state.reportRate = record.reportRate();
    state.fixedColour = record.fixedColour();
    // With a stored 5, a state holding 1 keeps 1, so the result also depends on the state passed
    // in.
    if (record.trigger() == 0 || record.trigger() == 1) state.trigger = record.trigger();
    state.baseColour = record.baseColour();
    state.stoneColour = record.stoneColour();
    state.stoneMulticolour = record.stoneMulticolour();
    state.ribbonColour = record.ribbonColour();
    state.ribbonMulticolour = record.ribbonMulticolour();
}

} // namespace tavrix::lighting
