// The keyboard's active on-board profile as the rest of the tool asks for it.
//
// The information block (byte 10) holds it; reading it costs a transaction, so the owner keeps
// the last value it read or wrote and forgets it (-1, unknown) when a write fails or the
// keyboard goes. Presence only needs to make it forget; the profile switch reads and writes it.
#pragma once

namespace tavrix::device {

class ActiveProfileCache {
public:
    virtual ~ActiveProfileCache() = default;
    // The cached profile, or the information block's byte 10 when none is cached; -1 when the
    // keyboard cannot be read.
    virtual int activeProfile() = 0;
    // Makes `profile` the keyboard's active profile (read the block, change byte 10, write the
    // block back). A negative profile does nothing. The cache follows the result: `profile` on
    // success, -1 on failure.
    virtual void setActiveProfile(int profile) = 0;
    // Back to "unknown"; the next activeProfile() reads the keyboard.
    virtual void forgetActiveProfile() = 0;
};

} // namespace tavrix::device
