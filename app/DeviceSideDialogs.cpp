// DeviceSide's part for the profile manager and the firmware update dialog.
#include "app/AppLog.h"
#include "app/DeviceSide.h"
#include "base/FilePolicy.h"
#include "lighting/InfoBlockAccess.h"
#include "lighting/InfoBlockProfileCache.h"
#include "profiles/ProfileFile.h"
#include "profiles/ProfileTransfer.h"
#include "profiles/UpdateBackups.h"

#include <ctime>
#include <filesystem>

namespace tavrix::app {

std::string DeviceSide::profileCachePath() {
    return profiles_->profileCachePath();
}

int DeviceSide::activeProfile() const {
    // The window's thread never waits for the keyboard; every attach, switch and removal keeps
    // this value current.
    return infoBlock_->cachedActiveProfile();
}

void DeviceSide::applyManagerChoice(int profile, std::function<void()> done) {
    worker_.post([this, profile, done = std::move(done)] {
        if (!closing_) profiles_->applyManagerChoice(profile);
        if (done) done();
    });
}

void DeviceSide::enterBootMode(std::function<void(int)> done) {
    worker_.post([this, done = std::move(done)] {
        const int sent = closing_ ? 0 : bridge_->enterBootMode();
        if (done) done(sent);
    });
}

void DeviceSide::backupBeforeUpdate(std::function<void(std::string, bool)> done) {
    // On the worker, after what waits there: the backup holds what the keyboard has once the
    // work queued before it (an Apply) is done.
    worker_.post([this, done = std::move(done)] {
        namespace fs = std::filesystem;
        const fs::path folder = fs::path(dataFolder_) / kUpdateBackupFolder;
        std::error_code error;
        fs::create_directories(folder, error);
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        const std::string path = (folder / updateBackupFileName(local)).string();
        const bool written =
            !closing_ && !error &&
            dumpKeyboardToFile(*bridge_, activeProfile(), profiles_->defaults(), path, texts_) == 1;
        if (written) pruneUpdateBackups(folder.string());
        if (done) done(path, written);
    });
}

void DeviceSide::writeBackup(std::string path, std::function<void(bool)> done) {
    // On the worker: an Apply holds the store lock while it may wait for the window.
    worker_.post([this, path = std::move(path), done = std::move(done)] {
        const bool written = writeProfileFile(store_, /*takeLock=*/true, path);
        // A link, device node or pipe at the chosen name is left alone, never replaced.
        if (!written)
            if (const std::string refused = ownFileProblem(path); !refused.empty())
                qCWarning(lcApp).noquote() << QString::fromStdString(refused);
        if (done) done(written);
    });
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
