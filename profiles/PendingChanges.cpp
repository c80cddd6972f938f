/*
 * Keeps the pending flag and an edit counter under one mutex and calls the listener only when the
 * flag flips.
 */
#include "profiles/PendingChanges.h"

#include <utility>

namespace tavrix {

void PendingChanges::setListener(Listener listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

void PendingChanges::set() {
    std::lock_guard lock(mutex_);
    // Counted even while edits already wait: with 5 taken by an Apply, another edit makes 6, so
    // clearIfUnchanged(5) leaves the flag set.
    ++generation_;
    change(true);
}

void PendingChanges::clear() {
    std::lock_guard lock(mutex_);
    change(false);
}

bool PendingChanges::pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

std::uint64_t PendingChanges::generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

bool PendingChanges::clearIfUnchanged(std::uint64_t generation) {
    std::lock_guard lock(mutex_);
    if (generation != generation_) return false;
    change(false);
    return true;
}

void PendingChanges::change(bool pending) {
    if (pending_ == pending) return;
    pending_ = pending;
    if (listener_) listener_(pending);
}

} // namespace tavrix
