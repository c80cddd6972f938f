// The one place a command reply is delivered to.
//
// Replies carry no sequence number, so the whole tool shares one slot and at most one
// transaction waits on it at a time. The waiting thread arms the slot with its buffer, sends,
// and sleeps on the reply event; the library's callback thread copies a reply into the armed
// buffer and signals. The event is auto-reset: a wait consumes the signal.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

namespace tavrix::device {

class ReplySlot {
public:
    enum class WaitResult { Signalled, TimedOut };

    // Clears the busy mark and leaves the event unsignalled (bring-up).
    void reset();

    // Stores where the next reply goes (capacity = buffer.size()), resets the event and sets
    // the busy mark.
    void arm(std::span<std::uint8_t> buffer);

    // Whether a transaction waits for a reply.
    bool busy() const;
    void clearBusy();

    // Callback thread: when the busy mark is set, copies min(data.size(), capacity) bytes into
    // the armed buffer, records that length and signals the event; otherwise drops the data.
    // Returns whether the data was taken.
    bool deliver(std::span<const std::uint8_t> data);

    // Waits for the event at most `timeout`. Either way the wait ends the slot's readiness:
    // the busy mark is cleared so no later delivery writes into the buffer while the waiting
    // thread reads it, or after that thread has let the buffer go.
    WaitResult wait(std::chrono::milliseconds timeout);

    // Bytes copied by the last delivery.
    std::size_t deliveredLength() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable event_;
    bool signalled_ = false;
    bool busy_ = false;
    std::span<std::uint8_t> buffer_;
    std::size_t delivered_ = 0;
};

} // namespace tavrix::device
