// What the rest of the program knows about the profile manager while it runs: whether it is
// open (the open count), whether it holds changes it has not applied, and who to tell when the
// active profile was switched from elsewhere.
//
// Threads: the manager updates it on the window's thread; the profile switch reads it and
// reports switches from the device worker. The switch listener is called from that worker
// with the profile side's operation lock held, so it must only queue its work.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

namespace tavrix {

class ProfileManagerState {
public:
    using SwitchListener = std::function<void(int profile)>;

    void opened() { ++openCount_; }
    void closed();
    bool isOpen() const { return openCount_.load() > 0; }
    int openCount() const { return openCount_.load(); }

    void setUnapplied(bool on) { unapplied_ = on; }
    // True only while the manager is open with unapplied changes.
    bool hasUnappliedChanges() const { return isOpen() && unapplied_.load(); }

    void setSwitchListener(SwitchListener listener);
    // A switch went ahead without questions: an open manager ticks `profile` and forgets its
    // unapplied changes.
    void switched(int profile);

private:
    std::atomic<int> openCount_{0};
    std::atomic<bool> unapplied_{false};
    std::mutex listenerMutex_;
    SwitchListener listener_;
};

} // namespace tavrix
