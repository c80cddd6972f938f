// The panel's changes to a lighting record and the bytes each one writes.
//
// Every change becomes one or two field writes (offset inside the record, bytes) that go to
// the keyboard in one access bracket. Which bytes a change writes is the table in
// LightingChanges.cpp; planChange only reads that table.
#pragma once

#include "lighting/LightingRecord.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tavrix::lighting {

enum class LightingChange {
    Mode,         // argument: the mode number
    Brightness,   // argument: slider position 0..5 (the value itself)
    Speed,        // argument: slider position 0..5 (the keyboard stores 5 - position)
    Direction,    // argument: 0 = first control (0xFF), 1 = second control (0x00)
    Multicolour,  // argument: 0 = off, 1 = on
    EffectColour, // argument: a Colour; switches multicolour off
    ReportRate,   // argument: the report-rate index 0..3
    FixedColour,  // argument: 0 red, 1 yellow, 2 green, 3 blue (mode 17)
    Defaults,     // argument ignored: the 35 default bytes
};

struct FieldWrite {
    std::size_t offset; // inside the record
    std::vector<std::uint8_t> bytes;
    bool operator==(const FieldWrite&) const = default;
};

enum class PlanStatus {
    Write,          // the writes are to be sent
    Unchanged,      // a slider landed on the value it had: nothing to send
    NothingToWrite, // a mode the tool does not know: nothing to send
    BadArgument,    // outside the change's range: nothing to send
};

struct ChangePlan {
    PlanStatus status = PlanStatus::BadArgument;
    std::vector<FieldWrite> writes;
};

// The writes of `change` with `argument`, given the record the panel shows now (its mode,
// multicolour flag and slider values decide the mode's extra byte and the unchanged rule).
ChangePlan planChange(LightingChange change, std::uint32_t argument, const LightingRecord& shown);

// The change's name for messages and the command line: "mode", "brightness", "speed",
// "direction", "multicolour", "colour", "rate", "fixed", "defaults".
std::string_view changeName(LightingChange change);

} // namespace tavrix::lighting
