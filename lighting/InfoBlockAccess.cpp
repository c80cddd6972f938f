/*
 * Reads and rewrites the information block under one mutex and remembers the active profile in
 * cached_, where -1 means unknown and sends activeProfile() back to the keyboard.
 */
#include "lighting/InfoBlockAccess.h"

#include "device/DeviceBridge.h"

namespace tavrix::lighting {

static_assert(kInfoBlockBytes == device::kInfoBlockSize);

InfoBlockAccess::InfoBlockAccess(device::DeviceBridge& bridge) : bridge_(bridge) {}

int InfoBlockAccess::readLocked(DeviceInfoBlock& block) {
    // Filled locally first, so a failed read leaves the caller's block and cached_ as they were.
    std::array<std::uint8_t, kInfoBlockBytes> bytes{};
    const int result = bridge_.readInfoBlock(bytes);
    if (result != device::kResultSuccess) return result;
    block.bytes = bytes;
    cached_ = block.activeProfile();
    return result;
}

int InfoBlockAccess::readInfoBlock(DeviceInfoBlock& block) {
    std::lock_guard lock(mutex_);
    return readLocked(block);
}

int InfoBlockAccess::setActiveProfile(int profile) {
    // A number the keyboard cannot hold would leave it (and every later read) pointing at a
    // profile that does not exist, so it never leaves the tool.
    if (profile < 0 || profile >= kOnBoardProfiles) return device::kResultBadProfile;
    std::lock_guard lock(mutex_);
    DeviceInfoBlock block;
    int result = readLocked(block);
    if (result == device::kResultSuccess) {
        block.bytes[kInfoActiveProfile] = static_cast<std::uint8_t>(profile);
        result = bridge_.writeInfoBlock(block.bytes);
    }
    // After a failed read or write the keyboard's profile is uncertain; -1 makes the next
    // activeProfile() ask again.
    cached_ = result == device::kResultSuccess ? profile : -1;
    return result;
}

int InfoBlockAccess::activeProfile() {
    // One copy, so a concurrent forgetActiveProfile(), which takes no lock, cannot change the
    // value between the test and the return.
    const int cached = cached_;
    if (cached >= 0) return cached;
    std::lock_guard lock(mutex_);
    DeviceInfoBlock block;
    if (readLocked(block) != device::kResultSuccess) return -1;
    return block.activeProfile();
}

void InfoBlockAccess::forgetActiveProfile() {
    cached_ = -1;
}

int InfoBlockAccess::cachedActiveProfile() const {
    return cached_;
}

} // namespace tavrix::lighting
