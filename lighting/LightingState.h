// What the lighting panel shows, derived from the shown profile's record after each read and
// kept up to date by every change the panel sends.
#pragma once

#include "lighting/Colour.h"
#include "lighting/LightingRecord.h"

#include <cstdint>

namespace tavrix::lighting {

struct LightingState {
    int mode = 0;
    int brightness = 0;
    int speed = 0; // the stored value; the slider shows 5 - speed
    std::uint8_t direction = kDirectionSecond;
    bool multicolour = false;
    Colour colour = 0;
    int reportRate = 0;  // 0..3
    int fixedColour = 0; // 0..3
    int trigger = 0;     // 0 single key, 1 grid
    Colour baseColour = 0;
    Colour stoneColour = 0;
    bool stoneMulticolour = false;
    Colour ribbonColour = 0;
    bool ribbonMulticolour = false;
    bool panelOn = false; // the lighting panel switch ("DengCheck")

    bool operator==(const LightingState&) const = default;
};

// Takes every field of `record` into `state` with the panel's reading rules. The trigger only
// changes for the values 0 and 1; the panel switch is not in the record and stays.
void deriveState(const LightingRecord& record, LightingState& state);

} // namespace tavrix::lighting
