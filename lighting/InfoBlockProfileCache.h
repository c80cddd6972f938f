// The information block's active profile as the presence worker and the profile side ask for
// it: device::ActiveProfileCache over one InfoBlockAccess, so the presence worker (which
// forgets the profile when the keyboard goes), the profile switch and the lighting panel all
// share one cache.
#pragma once

#include "device/ActiveProfileCache.h"
#include "lighting/InfoBlockAccess.h"

namespace tavrix::lighting {

class InfoBlockProfileCache : public device::ActiveProfileCache {
public:
    explicit InfoBlockProfileCache(InfoBlockAccess& access) : access_(access) {}
    int activeProfile() override { return access_.activeProfile(); }
    void setActiveProfile(int profile) override {
        if (profile >= 0) access_.setActiveProfile(profile);
    }
    void forgetActiveProfile() override { access_.forgetActiveProfile(); }

private:
    InfoBlockAccess& access_;
};

} // namespace tavrix::lighting
