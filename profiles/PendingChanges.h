// Whether edits wait for Apply, kept together with the Apply button's enabled state: the two
// are one state, so the button can never say something other than the flag.
//
// Edits set it, a successful Apply, a reload from the keyboard and a discard at a profile
// switch clear it. An Apply that runs while the person goes on editing clears it only when no
// edit came in since the Apply took its copy, so that later edit stays pending.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

namespace tavrix {

class PendingChanges {
public:
    // Called with the new state whenever it changes (enable or disable the Apply button);
    // called while the state's own lock is held, so it must only queue the change.
    using Listener = std::function<void(bool pending)>;

    void setListener(Listener listener);

    // An edit happened.
    void set();
    // The store was reloaded or the edits were discarded.
    void clear();
    bool pending() const;

    // The edit count when a send takes its copy of the store.
    std::uint64_t generation() const;
    // Clears the state only when no edit came in since `generation` was taken; true if cleared.
    bool clearIfUnchanged(std::uint64_t generation);

private:
    void change(bool pending); // with mutex_ held

    mutable std::mutex mutex_;
    bool pending_ = false;
    std::uint64_t generation_ = 0;
    Listener listener_;
};

} // namespace tavrix
