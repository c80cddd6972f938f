/*
 * Keeps the listed modes in a vector and translates between mode numbers and list positions.
 */
#include "lighting/ModeList.h"

#include <algorithm>

namespace tavrix::lighting {

void ModeList::fill(const DeviceInfoBlock& block) {
    // Replaces the whole list, so positions obtained earlier may no longer match.
    modes_ = block.modes();
}

int ModeList::listPosition(int mode) const {
    const auto it = std::find(modes_.begin(), modes_.end(), mode);
    return it == modes_.end() ? -1 : static_cast<int>(it - modes_.begin());
}

int ModeList::modeAt(int position) const {
    if (position < 0 || static_cast<std::size_t>(position) >= modes_.size()) return -1;
    return modes_[static_cast<std::size_t>(position)];
}

} // namespace tavrix::lighting
