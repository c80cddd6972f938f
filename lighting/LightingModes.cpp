/*
 * Holds two constant tables, one of mode traits and one of the layout keys for direction pairs,
 * with linear lookups over them. Results point into static storage, so callers may keep them for
 * the life of the program.
 */
#include "lighting/LightingModes.h"

#include <algorithm>

namespace tavrix::lighting {

namespace {

using D = DirectionPair;
using C = ColourParameters;

// Rows are found by their number, not their position: 19 is absent, so mode 20 sits at index 18.
// Mode 10 is the one Group1 row that does not write the multicolour byte.
constexpr ModeTraits kModes[] = {
    // mode, speed, direction, colour, writesMulticolour
    {1, true, D::LeftRight, C::Group1, true},    {2, true, D::LeftRight, C::Group1, true},
    {3, true, D::LeftRight, C::Group1, true},    {4, true, D::None, C::None, false},
    {5, true, D::None, C::Group1, true},         {6, false, D::None, C::Group2, false},
    {7, true, D::None, C::Group1, true},         {8, true, D::None, C::Group1, true},
    {9, true, D::None, C::Group1, true},         {10, true, D::None, C::Group1, false},
    {11, true, D::None, C::None, false},         {12, true, D::UpDown, C::None, false},
    {13, true, D::None, C::Group1, true},        {14, true, D::None, C::Group1, true},
    {15, true, D::None, C::Group1, true},        {16, false, D::None, C::Group2, false},
    {17, false, D::None, C::FixedColour, false}, {18, false, D::SpreadGather, C::None, false},
    {20, false, D::None, C::UserMode, false},
};

struct DirectionKeysRow {
    DirectionPair pair;
    DirectionLayoutKeys keys;
};

constexpr DirectionKeysRow kDirectionKeys[] = {
    {D::LeftRight, {"CONTROL_BLFXStatic2", "CONTROL_BLFXLStaPic2", "CONTROL_BLFXRStaPic2"}},
    {D::UpDown, {"CONTROL_BLFXStatic3", "CONTROL_BLFXLStaPic3", "CONTROL_BLFXRStaPic3"}},
    {D::SpreadGather, {"CONTROL_BLFXStatic", "CONTROL_BLFXLStaPic", "CONTROL_BLFXRStaPic"}},
};

} // namespace

std::span<const ModeTraits> knownModes() {
    return kModes;
}

const ModeTraits* findMode(int mode) {
    // The array's iterators are plain pointers, so the match can be returned as it is. Numbers
    // without a row, such as 0 or 19, give nullptr.
    const auto it = std::find_if(std::begin(kModes), std::end(kModes),
                                 [mode](const ModeTraits& traits) { return traits.mode == mode; });
    return it == std::end(kModes) ? nullptr : it;
}

DirectionLayoutKeys directionLayoutKeys(DirectionPair pair) {
    for (const DirectionKeysRow& row : kDirectionKeys)
        if (row.pair == pair) return row.keys;
    // DirectionPair::None has no row and ends up here.
    return {};
}

} // namespace tavrix::lighting
