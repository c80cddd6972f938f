// DeviceSide's part for the profile manager and the firmware update dialog.
#include "app/DeviceSide.h"
#include "lighting/InfoBlockProfileCache.h"
#include "profiles/ProfileFile.h"

namespace tavrix::app {

std::string DeviceSide::profileCachePath() {
    return profiles_->profileCachePath();
}

int DeviceSide::activeProfile() {
    return activeProfile_->activeProfile();
}

void DeviceSide::applyManagerChoice(int profile, std::function<void()> done) {
    worker_.post([this, profile, done = std::move(done)] {
        if (!closing_) profiles_->applyManagerChoice(profile);
        if (done) done();
    });
}

int DeviceSide::enterBootMode() {
    return bridge_->enterBootMode();
}

bool DeviceSide::writeBackup(const std::string& path) {
    return writeProfileFile(store_, /*takeLock=*/true, path);
}

void DeviceSide::whenKeyboardPresent(std::function<void()> f) {
    std::lock_guard lock(whenPresentMutex_);
    if (presence_.presentCount() > 0) {
        QMetaObject::invokeMethod(&window_, std::move(f), Qt::QueuedConnection);
        return;
    }
    whenPresent_ = std::move(f);
}

void DeviceSide::runWhenPresent() {
    std::function<void()> f;
    {
        std::lock_guard lock(whenPresentMutex_);
        f = std::move(whenPresent_);
        whenPresent_ = nullptr;
    }
    if (f) QMetaObject::invokeMethod(&window_, std::move(f), Qt::QueuedConnection);
}

} // namespace tavrix::app
