// Reading the information block and switching the keyboard's active on-board profile, with
// the active profile kept between reads.
//
// The cached active profile is what the last successful read or switch left: it is filled by
// every successful readInfoBlock, set by a successful setActiveProfile, and forgotten (-1)
// when a switch fails or the keyboard goes away (forgetActiveProfile, called by whoever learns
// of the removal). activeProfile() asks the keyboard only while nothing is cached.
//
// Threads: any thread but the device library's callback thread. One lock keeps the
// read-modify-write of a switch whole, so a concurrent read or switch never writes back a
// block that another switch has already changed.
#pragma once

#include "lighting/DeviceInfoBlock.h"

#include <atomic>
#include <mutex>

namespace tavrix::device {
class DeviceBridge;
}

namespace tavrix::lighting {

class InfoBlockAccess {
public:
    explicit InfoBlockAccess(device::DeviceBridge& bridge);

    // Command 3. 1 with the block filled, else the device result (0 or negative) and the
    // block untouched.
    int readInfoBlock(DeviceInfoBlock& block);

    // Reads the block, sets byte 10 to `profile` and writes all 44 bytes back with command 4.
    // 1 on success (the cache becomes `profile`); otherwise the failing device result and the
    // cache becomes unknown. A profile outside 0..2 sends nothing and returns
    // device::kResultBadProfile with the cache unchanged.
    int setActiveProfile(int profile);

    // The cached active profile; when unknown, read from the keyboard (-1 when that fails or
    // the keyboard reports no valid profile).
    int activeProfile();

    // The keyboard went away: the next activeProfile() asks it again.
    void forgetActiveProfile();

    // The cache as it stands, without asking the keyboard (-1 = unknown).
    int cachedActiveProfile() const;

private:
    int readLocked(DeviceInfoBlock& block);

    device::DeviceBridge& bridge_;
    std::mutex mutex_;
    std::atomic<int> cached_{-1};
};

} // namespace tavrix::lighting
