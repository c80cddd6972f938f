// The keyboard's 44-byte information block: the active on-board profile, the size of its macro
// memory and the list of lighting modes it offers. Read whole and written whole; the bytes the
// tool does not interpret go back exactly as they were read.
#pragma once

#include "lighting/LightingLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavrix::lighting {

struct DeviceInfoBlock {
    std::array<std::uint8_t, kInfoBlockBytes> bytes{};

    // Byte 10 as a profile: 0..2, or -1 when the keyboard reports anything else.
    int activeProfile() const;
    // Byte 11 in bytes (units of 128).
    std::size_t macroCapacity() const;
    // The mode numbers of bytes 12..43 in order; an empty slot (0) is skipped, it does not end
    // the list.
    std::vector<int> modes() const;
    // True when any of the 32 mode-list slots holds `mode` (0 never counts: it marks a gap).
    bool supportsMode(int mode) const;
};

} // namespace tavrix::lighting
