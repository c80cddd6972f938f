// The key records the main window's keys show: those of the on-board profile on display, in
// the store, under the store lock.
#pragma once

#include "keys/KeySelection.h"
#include "profiles/ProfileStore.h"

#include <atomic>

namespace tavrix {

class StoreKeyRecords final : public KeyRecords {
public:
    explicit StoreKeyRecords(ProfileStore& store) : store_(store) {}

    // The keyboard's active profile, 0..2; anything else means none is known (no keyboard
    // yet), and the first profile is shown.
    void setShownProfile(int profile) { shown_ = profile; }
    int shownProfile() const { return shown_; }

    bool withRecords(const std::function<void(AssignmentTable& records)>& use) override;
    std::string macroName(std::uint32_t id) override;

private:
    ProfileStore& store_;
    std::atomic<int> shown_{-1};
};

} // namespace tavrix
