/*
 * Hands panel changes between threads under one mutex, with a flag that limits drain jobs to one
 * at a time.
 */
#include "lighting/PanelChangeQueue.h"

#include <algorithm>
#include <utility>

namespace tavrix::lighting {

bool latestValueWins(LightingChange change) {
    return change == LightingChange::Brightness || change == LightingChange::Speed;
}

bool PanelChangeQueue::push(const PanelChange& change) {
    std::scoped_lock lock(mutex_);
    if (latestValueWins(change.change)) {
        auto same = std::find_if(waiting_.begin(), waiting_.end(),
                                 [&](const PanelChange& c) { return c.change == change.change; });
        if (same != waiting_.end()) {
            // The entry keeps its place: Speed 1, a mode change, then Speed 3 leaves as Speed 3,
            // mode change.
            same->argument = change.argument;
            return false;
        }
    }
    waiting_.push_back(change);
    if (drainPosted_) return false;
    drainPosted_ = true;
    return true;
}

std::vector<PanelChange> PanelChangeQueue::drain() {
    std::scoped_lock lock(mutex_);
    drainPosted_ = false;
    return std::exchange(waiting_, {});
}

void PanelChangeQueue::clear() {
    std::scoped_lock lock(mutex_);
    // The flag stays set, so a drain already posted takes an empty list and resets it.
    waiting_.clear();
}

} // namespace tavrix::lighting
