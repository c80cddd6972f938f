// One on-board profile's 42-byte lighting record, as the keyboard stores it. The three records
// lie back to back in the keyboard's lighting memory (profile p at p x 42).
//
// The record keeps every byte as read; the accessors give the fields with the reading rules
// the panel uses (a report rate above 3 reads as 3, a fixed colour above 3 as red, any
// non-zero multicolour byte as on).
#pragma once

#include "lighting/Colour.h"
#include "lighting/LightingLayout.h"

#include <array>
#include <cstdint>

namespace tavrix::lighting {

struct LightingRecord {
    std::array<std::uint8_t, kLightingRecordBytes> bytes{};

    int mode() const { return bytes[kFieldMode]; }
    int brightness() const { return bytes[kFieldBrightness]; }
    // The stored speed value; the speed slider shows 5 - speed.
    int speed() const { return bytes[kFieldSpeed]; }
    std::uint8_t direction() const { return bytes[kFieldDirection]; }
    // Any value but 0xFF shows the second direction control as chosen.
    bool firstDirection() const { return bytes[kFieldDirection] == kDirectionFirst; }
    bool multicolour() const { return bytes[kFieldMulticolour] != 0; }
    Colour colour() const { return colourAt(bytes, kFieldColour); }
    Colour baseColour() const { return colourAt(bytes, kFieldBaseColour); }
    int reportRate() const;
    int fixedColour() const;
    bool modeSevenFlag() const { return bytes[kFieldModeSevenFlag] != 0; }
    int trigger() const { return bytes[kFieldTrigger]; }
    Colour stoneColour() const { return colourAt(bytes, kFieldStoneColour); }
    bool stoneMulticolour() const { return bytes[kFieldStoneMulticolour] != 0; }
    Colour ribbonColour() const { return colourAt(bytes, kFieldRibbonColour); }
    bool ribbonMulticolour() const { return bytes[kFieldRibbonMulticolour] != 0; }
};

// The bytes "restore defaults" writes at the start of a record: mode 1, brightness 4, speed 2,
// second direction, multicolour on, colour white, and zeros (report rate 0, fixed colour red).
const std::array<std::uint8_t, kDefaultsBytes>& defaultRecordBytes();

} // namespace tavrix::lighting
