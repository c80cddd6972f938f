// The lighting modes the tool knows, and which parameters each one has.
//
// Mode numbers are the keyboard's. The tool knows 19 of them (1..18 and 20); a number outside
// this table can still appear in the keyboard's mode list, but choosing it sends nothing.
#pragma once

#include <span>
#include <string_view>

namespace tavrix::lighting {

// The direction pair a mode shows; its first control writes 0xFF, its second 0x00.
enum class DirectionPair {
    None,
    LeftRight,    // modes 1..3
    UpDown,       // mode 12
    SpreadGather, // mode 18
};

// What the colour controls of a mode edit.
enum class ColourParameters {
    None,
    Group1,      // colour button + multicolour toggle (bytes 4..7)
    Group2,      // the same bytes with the second group's controls
    FixedColour, // red / yellow / green / blue (byte 17)
    UserMode,    // per-key colours
};

struct ModeTraits {
    int mode;
    bool speed; // brightness is every known mode's
    DirectionPair direction;
    ColourParameters colour;
    // Choosing the mode also writes the multicolour byte, so the keyboard's byte matches what
    // the panel shows.
    bool writesMulticolour;
};

std::span<const ModeTraits> knownModes();
// The traits of `mode`, or nullptr when the tool does not know it.
const ModeTraits* findMode(int mode);

// The layout keys that place a direction pair: its label and its two pictures.
struct DirectionLayoutKeys {
    std::string_view label;
    std::string_view first;
    std::string_view second;
};
// Empty keys for DirectionPair::None.
DirectionLayoutKeys directionLayoutKeys(DirectionPair pair);

} // namespace tavrix::lighting
