/*
 * Decodes the profile, macro size and mode list straight from the raw bytes at each call, so edits
 * to them show at once.
 */
#include "lighting/DeviceInfoBlock.h"

#include <algorithm>

namespace tavrix::lighting {

int DeviceInfoBlock::activeProfile() const {
    const int value = bytes[kInfoActiveProfile];
    return value < kOnBoardProfiles ? value : -1;
}

std::size_t DeviceInfoBlock::macroCapacity() const {
    return std::size_t{bytes[kInfoMacroCapacity]} * kMacroCapacityUnit;
}

std::vector<int> DeviceInfoBlock::modes() const {
    std::vector<int> list;
    for (std::size_t i = kInfoModeListStart; i < bytes.size(); ++i)
        if (bytes[i] != 0) list.push_back(bytes[i]);
    return list;
}

bool DeviceInfoBlock::supportsMode(int mode) const {
    // Checked before the cast to a byte, which would turn 257 into 1 and match mode 1.
    if (mode <= 0 || mode > 0xFF) return false;
    return std::find(bytes.begin() + kInfoModeListStart, bytes.end(),
                     static_cast<std::uint8_t>(mode)) != bytes.end();
}

} // namespace tavrix::lighting
