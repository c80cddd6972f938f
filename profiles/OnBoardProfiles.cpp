#include "profiles/OnBoardProfiles.h"

#include "base/AtomicFile.h"
#include "base/Prompts.h"
#include "base/TextLookup.h"
#include "profiles/PendingChanges.h"
#include "profiles/ProfileFile.h"
#include "profiles/ProfileStore.h"

#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

namespace tavrix {

std::string profileCachePath(const std::string& dataFolder, int /*profile*/) {
    char name[32];
    std::snprintf(name, sizeof name, kProfileCacheNamePattern, 0);
    if (dataFolder.empty()) return name;
    return dataFolder.back() == '/' ? dataFolder + name : dataFolder + '/' + name;
}

OnBoardProfiles::OnBoardProfiles(ProfileStore& store, PendingChanges& pending,
                                 ProfileDevice device, ProfileWindow& window, Prompts& prompts,
                                 const TextLookup& texts, std::string dataFolder)
    : store_(store), pending_(pending), device_(std::move(device)), window_(window),
      prompts_(prompts), texts_(texts), dataFolder_(std::move(dataFolder)) {}

std::string OnBoardProfiles::profileCachePath(int profile) {
    // The preparation runs first: a missing folder is what tells it to seed the folder.
    if (prepare_) prepare_();
    std::error_code ignored; // a folder that cannot be made shows up as a cache that cannot be written
    std::filesystem::create_directories(dataFolder_, ignored);
    return tavrix::profileCachePath(dataFolder_, profile);
}

DefaultMatrix OnBoardProfiles::defaults() const {
    const device::KeyboardReference reference =
        device_.reference ? device_.reference() : device::KeyboardReference{};
    if (reference.defaultMatrix) return readKeyMapBlock(*reference.defaultMatrix);
    return builtInDefaultMatrix();
}

KeyboardInfo OnBoardProfiles::keyboardInfo() {
    KeyboardInfo info;
    info.activeProfile = device_.activeProfile.activeProfile();
    info.macroCapacity = device_.reference ? device_.reference().macroCapacity : 0;
    return info;
}

int OnBoardProfiles::reloadFromKeyboard(bool keepPending) {
    std::lock_guard operation(operation_);
    reload(keepPending);
    return 1;
}

int OnBoardProfiles::reload(bool keepPending) {
    const std::string cachePath = profileCachePath();
    const int active = device_.activeProfile.activeProfile();
    // The keyboard is dumped to the cache file first and the file loaded into fresh content
    // that replaces the store whole; a failed read or load gives the default store instead.
    tavrix::reloadFromKeyboard(store_, device_.bridge, active, defaults(), cachePath, texts_);
    window_.refreshKeyButtons();
    if (!keepPending) pending_.clear();
    return active;
}

int OnBoardProfiles::saveProfileCache(bool takeLock) {
    return tavrix::saveProfileCache(store_, takeLock, profileCachePath());
}

void OnBoardProfiles::discardEdits() {
    pending_.clear();
    if (device_.activeProfile.activeProfile() < 0) return;
    bool restored = false;
    {
        std::lock_guard lock(store_.lock);
        restored = static_cast<bool>(loadProfileFile(store_, profileCachePath()));
    }
    // A cache that does not load cannot say what the keyboard holds; the keyboard can. Without
    // this the edits would stay in the store with nothing pending, and the next Apply would
    // carry them to the profile switched to.
    if (!restored) reloadFromKeyboard(false);
}

int OnBoardProfiles::switchProfile(int target) {
    std::lock_guard operation(operation_);
    if (target >= 3) target = 0;
    if (window_.editorOpen()) {
        prompts_.message(texts_.text("PROFILE_SEELCT_PROMPT2"));
        return 0;
    }
    if (window_.managerHasUnappliedChanges() || pending_.pending()) {
        if (!questionOpen_) {
            questionOpen_ = true;
            if (prompts_.ask(texts_.text("PROFILE_SELECT_PROMPT")))
                applyChanges(); // the edits go to the profile they were made for
            else
                discardEdits();
        }
        questionOpen_ = false;
        device_.activeProfile.setActiveProfile(target);
    } else {
        device_.activeProfile.setActiveProfile(target);
        if (target >= 0) window_.managerSwitched(target);
    }
    window_.refreshKeyButtons();
    rebuildProfileMenu(false);
    return 1;
}

int OnBoardProfiles::profileButtonClicked(int profile) {
    if (profile < 0 || profile >= static_cast<int>(kProfileButtonIds.size())) return 0;
    window_.lightingShowProfile(profile);
    if (device_.activeProfile.activeProfile() == profile) return 0;
    if (switchProfile(profile) == 0) return 0;
    window_.profileButtonsChanged(profile);
    return 1;
}

ProfileMenu OnBoardProfiles::rebuildProfileMenu(bool /*firstTime*/) {
    // The window creates its popup the first time and refills it later; the content is the same.
    return showMenuFor(device_.activeProfile.activeProfile());
}

ProfileMenu OnBoardProfiles::showMenuFor(int activeProfile) {
    ProfileMenu menu = tavrix::rebuildProfileMenu(activeProfile,
                                                  profileDisplayName(profileCachePath()), texts_);
    window_.profileMenuChanged(menu);
    return menu;
}

bool OnBoardProfiles::menuCommand(int command) {
    if (const std::optional<int> profile = profileOfMenuCommand(command)) {
        switchProfile(*profile);
        return true;
    }
    if (command == kMenuRestore) {
        restore();
        return true;
    }
    if (command == kMenuBackup) {
        backup();
        return true;
    }
    return false;
}

int OnBoardProfiles::handleProf() {
    std::lock_guard operation(operation_);
    // One answer of the keyboard for the whole handling: the store, the buttons and the menu
    // all follow the profile the reload was made for, even if a later read would say more.
    const int active = reload(false);
    if (active >= 0 && active < static_cast<int>(kProfileButtonIds.size())) {
        window_.profileButtonsChanged(active);
        window_.lightingShowProfile(active);
    }
    // The check mark follows the keyboard that was just attached.
    showMenuFor(active);
    window_.lightingReload();
    return active;
}

int OnBoardProfiles::applyManagerChoice(int profile) {
    std::lock_guard operation(operation_);
    if (profile >= 0 && profile < static_cast<int>(kProfileButtonIds.size()))
        device_.activeProfile.setActiveProfile(profile);
    const int active = reload(false);
    // The buttons and the panel would otherwise keep showing the profile the keyboard left.
    if (active >= 0 && active < static_cast<int>(kProfileButtonIds.size())) {
        window_.profileButtonsChanged(active);
        window_.lightingShowProfile(active);
    }
    showMenuFor(active);
    return active;
}

device::ApplyResult OnBoardProfiles::applyChanges() {
    std::lock_guard operation(operation_);
    return device::applyChanges(*this, applyListener_);
}

bool OnBoardProfiles::pending() const { return pending_.pending(); }

bool OnBoardProfiles::saveAndSend() {
    std::lock_guard operation(operation_);
    const std::string cachePath = profileCachePath();
    const KeyboardInfo info = keyboardInfo();
    const DefaultMatrix matrix = defaults();
    std::lock_guard lock(store_.lock);
    // Edits are made under the store lock, so this count matches the copy the send takes.
    sendGeneration_ = pending_.generation();
    // The cache's bytes are taken now, from the store the send takes too; writing them (a
    // flush to the disk) runs beside the send instead of before it, so Apply waits for the
    // slower of the two rather than for both. Like saveProfileCache, only an existing cache
    // file is rewritten.
    std::error_code error;
    std::optional<std::vector<std::uint8_t>> image;
    if (std::filesystem::is_regular_file(cachePath, error)) {
        try {
            image = buildProfileImage(store_.content);
        } catch (const std::bad_alloc&) {
        }
    }
    auto writeCache = [&image, &cachePath] {
        return image && writeFileBytesAtomically(cachePath, *image) ? 1 : 0;
    };
    std::future<int> written;
    try {
        written = std::async(std::launch::async, writeCache);
    } catch (const std::system_error&) {
        // No thread to spare: write it first, as before.
    }
    const int savedFirst = written.valid() ? 0 : writeCache();
    const int sent = sendToKeyboard(store_, false, device_.bridge, info, matrix, prompts_, texts_);
    const int saved = written.valid() ? written.get() : savedFirst;
    return saved == 1 && sent == 1;
}

void OnBoardProfiles::markApplied() { pending_.clearIfUnchanged(sendGeneration_); }

bool OnBoardProfiles::backup() {
    std::optional<std::string> path = prompts_.chooseFile(true, "*.fwc");
    if (!path || path->empty()) return false;
    if (std::filesystem::path(*path).extension().empty()) *path += ".fwc";
    return writeProfileFile(store_, true, *path);
}

std::optional<RestoreOutcome> OnBoardProfiles::restore() {
    std::lock_guard operation(operation_);
    const std::optional<std::string> path = prompts_.chooseFile(false, "*.fwc");
    if (!path || path->empty()) return std::nullopt;
    const std::string cachePath = profileCachePath();
    const RestoreOutcome outcome = restoreFromBackup(store_, *path, &cachePath, device_.bridge,
                                                     keyboardInfo(), defaults(), prompts_, texts_);
    if (!outcome.loaded) return outcome; // the store and the keyboard stay as they were
    window_.refreshKeyButtons();
    // The restored store is what Apply must bring to the keyboard when the send failed.
    if (outcome.sent == 1)
        pending_.clear();
    else
        pending_.set();
    return outcome;
}

} // namespace tavrix
