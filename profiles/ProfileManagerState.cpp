#include "profiles/ProfileManagerState.h"

namespace tavrix {

void ProfileManagerState::closed() {
    // Never below zero: a close without an open (a dialog cancelled before it ran) must not
    // make the next opening look closed.
    int count = openCount_.load();
    while (count > 0 && !openCount_.compare_exchange_weak(count, count - 1)) {
    }
    if (openCount_.load() == 0) unapplied_ = false;
}

void ProfileManagerState::setSwitchListener(SwitchListener listener) {
    std::lock_guard lock(listenerMutex_);
    listener_ = std::move(listener);
}

void ProfileManagerState::switched(int profile) {
    if (!isOpen()) return;
    unapplied_ = false;
    std::lock_guard lock(listenerMutex_);
    if (listener_) listener_(profile);
}

} // namespace tavrix
