/*
 * Turns out-of-range stored bytes into usable panel values and builds the restore-defaults bytes
 * once, on first use.
 */
#include "lighting/LightingRecord.h"

#include <algorithm>

namespace tavrix::lighting {

int LightingRecord::reportRate() const {
    return std::min<int>(bytes[kFieldReportRate], kMaxReportRate);
}

int LightingRecord::fixedColour() const {
    const int value = bytes[kFieldFixedColour];
    // A stored 7 gives 0, not the nearest valid value as the report rate does.
    return value <= kMaxFixedColour ? value : 0;
}

const std::array<std::uint8_t, kDefaultsBytes>& defaultRecordBytes() {
    static const std::array<std::uint8_t, kDefaultsBytes> bytes = [] {
        std::array<std::uint8_t, kDefaultsBytes> b{};
        // Bytes after these eight stay zero from b{}.
        const std::uint8_t head[] = {1, 4, 2, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
        std::copy(std::begin(head), std::end(head), b.begin());
        return b;
    }();
    return bytes;
}

} // namespace tavrix::lighting
