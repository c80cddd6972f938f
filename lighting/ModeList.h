// The mode list as the panel's drop-down shows it: the keyboard's mode-list bytes with the
// empty slots left out, so positions are dense (0, 1, 2, ...) whatever gaps the keyboard has.
// Display names are the language file's ("MODE" section, key = the number); whoever shows the
// list looks them up.
#pragma once

#include "lighting/DeviceInfoBlock.h"

#include <cstddef>
#include <vector>

namespace tavrix::lighting {

class ModeList {
public:
    void clear() { modes_.clear(); }
    // Rebuilds the list from the block's 32 mode-list slots.
    void fill(const DeviceInfoBlock& block);

    // The first position that shows `mode`, or -1 when the mode is not listed.
    int listPosition(int mode) const;
    // The mode at `position`, or -1 outside the list.
    int modeAt(int position) const;

    std::size_t size() const { return modes_.size(); }
    bool empty() const { return modes_.empty(); }
    const std::vector<int>& modes() const { return modes_; }

private:
    std::vector<int> modes_; // index = list position
};

} // namespace tavrix::lighting
