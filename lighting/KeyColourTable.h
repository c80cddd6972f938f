// The per-key colours of the three on-board profiles, and which keys follow the base colour.
//
// Colours are kept as the keyboard stores them (R, G, B per slot, 126 slots per profile,
// profile after profile), so a profile's part goes to the keyboard as it stands. The
// base-colour flag belongs to each on-screen key (the nine macro keys share a slot but each
// has its own flag). Everything starts at zero: black, following nothing.
#pragma once

#include "lighting/Colour.h"
#include "lighting/KeyColourSlots.h"
#include "lighting/LightingLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tavrix::lighting {

class KeyColourTable {
public:
    KeyColourTable();

    // Profile 0..2 and slot 0..125; anything else reads black and is not stored.
    Colour colour(int profile, int slot) const;
    void setColour(int profile, int slot, Colour colour);

    // The 378 bytes of one profile (profile 0..2).
    std::span<const std::uint8_t> profileBytes(int profile) const;

    // The flag of the key at `keyIndex` in onScreenKeys(); false outside the ranges.
    bool followsBase(int profile, std::size_t keyIndex) const;
    void setFollowsBase(int profile, std::size_t keyIndex, bool follows);

private:
    static bool validSlot(int profile, int slot);
    std::array<std::uint8_t, kOnBoardProfiles * kKeyColourBytes> bytes_{};
    std::array<std::vector<bool>, kOnBoardProfiles> follows_;
};

} // namespace tavrix::lighting
