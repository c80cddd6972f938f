/*
 * Hands one reply from the callback thread to the waiting thread through a buffer the caller owns.
 * arm() must come before the request is sent, because deliver() drops what arrives while the slot
 * is not busy.
 */
#include "device/ReplySlot.h"

#include <algorithm>

namespace tavrix::device {

void ReplySlot::reset() {
    std::lock_guard lock(mutex_);
    busy_ = false;
    signalled_ = false;
    buffer_ = {};
    delivered_ = 0;
}

void ReplySlot::arm(std::span<std::uint8_t> buffer) {
    std::lock_guard lock(mutex_);
    buffer_ = buffer;
    // A signal left over from an earlier delivery would end the next wait at once.
    signalled_ = false;
    busy_ = true;
}

bool ReplySlot::busy() const {
    std::lock_guard lock(mutex_);
    return busy_;
}

void ReplySlot::clearBusy() {
    std::lock_guard lock(mutex_);
    busy_ = false;
    buffer_ = {};
}

bool ReplySlot::deliver(std::span<const std::uint8_t> data) {
    {
        std::lock_guard lock(mutex_);
        if (!busy_) return false;
        const std::size_t n = std::min(data.size(), buffer_.size());
        std::copy_n(data.begin(), n, buffer_.begin());
        delivered_ = n;
        signalled_ = true;
    }
    event_.notify_one();
    return true;
}

ReplySlot::WaitResult ReplySlot::wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    const bool got = event_.wait_for(lock, timeout, [this] { return signalled_; });
    signalled_ = false;
    busy_ = false;
    // The lock is held again here, so no delivery can be halfway through its copy when the buffer
    // is let go.
    buffer_ = {};
    return got ? WaitResult::Signalled : WaitResult::TimedOut;
}

std::size_t ReplySlot::deliveredLength() const {
    std::lock_guard lock(mutex_);
    return delivered_;
}

} // namespace tavrix::device
