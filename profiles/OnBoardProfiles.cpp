#include "profiles/OnBoardProfiles.h"

#include "base/AtomicFile.h"
#include "base/Prompts.h"
#include "base/TextLookup.h"
#include "profiles/ChangeReports.h"
#include "profiles/PendingChanges.h"
#include "profiles/ProfileFile.h"
#include "profiles/ProfileStore.h"

#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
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

OnBoardProfiles::OnBoardProfiles(ProfileStore& store, PendingChanges& pending, ProfileDevice device,
                                 ProfileWindow& window, Prompts& prompts, const TextLookup& texts,
                                 std::string dataFolder)
    : store_(store), pending_(pending), device_(std::move(device)), window_(window),
      prompts_(prompts), texts_(texts), dataFolder_(std::move(dataFolder)) {}

std::string OnBoardProfiles::profileCachePath(int profile) {
    // The preparation runs first: a missing folder is what tells it to seed the folder.
    if (prepare_) prepare_();
    std::error_code
        ignored; // a folder that cannot be made shows up as a cache that cannot be written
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
    bool fromKeyboard = false;
    tavrix::reloadFromKeyboard(store_, device_.bridge, active, defaults(), cachePath, texts_,
                               &fromKeyboard, cacheSeam_);
    cacheIsKeyboard_ = fromKeyboard;
    keysProfile_ = active;
    window_.refreshKeyButtons();
    if (!keepPending) clearPending();
    return active;
}

int OnBoardProfiles::refresh(bool keepEdits) {
    const std::string cachePath = profileCachePath();
    const int active = device_.activeProfile.activeProfile();
    if (keepEdits && !keptEditsProfile_) keptEditsProfile_ = editedProfile();
    std::unique_ptr<ProfileContent> keyboard;
    std::optional<std::vector<std::uint8_t>> image;
    try {
        if (active >= 0) keyboard = readKeyboardContent(device_.bridge, active, defaults(), texts_);
        // The cache mirrors the keyboard, never the changes that wait for Apply: a discard
        // at a profile switch restores from it.
        if (keyboard) image = buildProfileImage(*keyboard);
    } catch (const std::bad_alloc&) {
        keyboard.reset();
    }
    if (keyboard) {
        cacheIsKeyboard_ = image && writeFileBytesAtomically(cachePath, *image, cacheSeam_);
        std::lock_guard lock(store_.lock);
        if (keepEdits) keepEditsOver(*keyboard, store_.content, *keptEditsProfile_);
        store_.content = std::move(*keyboard);
    }
    // A keyboard that cannot be read leaves the store as it was: what the keyboard held when
    // last read, and the changes on top of it.
    if (active >= 0) keysProfile_ = active;
    window_.refreshKeyButtons();
    return active;
}

int OnBoardProfiles::editedProfile() const {
    if (keptEditsProfile_ && pending_.pending()) return *keptEditsProfile_;
    // Keys with no known profile show (and edit) the first table.
    return keysProfile_ >= 0 && keysProfile_ < kOnBoardProfiles ? keysProfile_ : 0;
}

void OnBoardProfiles::clearPending() {
    pending_.clear();
    keptEditsProfile_.reset();
}

int OnBoardProfiles::saveProfileCache(bool takeLock) {
    return tavrix::saveProfileCache(store_, takeLock, profileCachePath(), cacheSeam_);
}

void OnBoardProfiles::discardEdits() {
    clearPending();
    if (device_.activeProfile.activeProfile() < 0) return;
    bool restored = false;
    // After an Apply or a restore that did not finish, or a cache write that failed, the cache
    // is not what the keyboard holds: only the keyboard can say that then.
    if (cacheIsKeyboard_) {
        std::lock_guard lock(store_.lock);
        restored = static_cast<bool>(loadProfileFile(store_, profileCachePath()));
    }
    // A cache that does not load cannot say what the keyboard holds; the keyboard can. Without
    // this the edits would stay in the store with nothing pending, and the next Apply would
    // carry them to the profile switched to.
    if (!restored) reload(false);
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
            // Enter keeps the changes: Yes sends them; only No, chosen on purpose, drops them.
            const Choice choice =
                prompts_.askWithCancel(texts_.text("PROFILE_SELECT_PROMPT"), Choice::Yes);
            bool goOn = choice != Choice::Cancel;
            if (choice == Choice::Yes) {
                // The edits go to the profile they were made for; when they do not arrive
                // (the Apply reports it), switching would leave them behind on another profile.
                goOn = applyChanges() != device::ApplyResult::Failed;
            } else if (choice == Choice::No) {
                discardEdits();
            }
            if (!goOn) {
                questionOpen_ = false;
                return 0;
            }
        }
        questionOpen_ = false;
        device_.activeProfile.setActiveProfile(target);
    } else {
        device_.activeProfile.setActiveProfile(target);
        if (target >= 0) window_.managerSwitched(target);
    }
    if (target >= 0) keysProfile_ = target;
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
    ProfileMenu menu =
        tavrix::rebuildProfileMenu(activeProfile, profileDisplayName(profileCachePath()), texts_);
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
    // Changes that wait for Apply are the person's work: the attach keeps them.
    const bool keepEdits = pending_.pending();
    const int active = keepEdits ? refresh(true) : reload(false);
    if (keepEdits) window_.report(editsKeptNotice(texts_));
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

bool OnBoardProfiles::pending() const {
    return pending_.pending();
}

bool OnBoardProfiles::saveAndSend() {
    std::lock_guard operation(operation_);
    const std::string cachePath = profileCachePath();
    KeyboardInfo info = keyboardInfo();
    // Changes kept across an attach go to the profile they were made for, even when the
    // keyboard came back with another one active.
    if (keptEditsProfile_) info.activeProfile = *keptEditsProfile_;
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
    auto writeCache = [&image, &cachePath, seam = cacheSeam_] {
        return image && writeFileBytesAtomically(cachePath, *image, seam) ? 1 : 0;
    };
    std::future<int> written;
    try {
        written = std::async(std::launch::async, writeCache);
    } catch (const std::system_error&) {
        // No thread to spare: write it first, as before.
    }
    const int savedFirst = written.valid() ? 0 : writeCache();
    device::DeviceResult firstFailure = device::kResultSuccess;
    const int sent = sendToKeyboard(store_, false, device_.bridge, info, matrix, prompts_, texts_,
                                    &firstFailure);
    const int saved = written.valid() ? written.get() : savedFirst;
    // The cache now holds the store: what the keyboard holds only when the send went through.
    cacheIsKeyboard_ = saved == 1 && sent == 1;
    const std::string notice =
        applyNotice({sent == 1, firstFailure, saved == 1, cachePath}, texts_);
    if (!notice.empty()) window_.report(notice);
    return saved == 1 && sent == 1;
}

void OnBoardProfiles::markApplied() {
    if (pending_.clearIfUnchanged(sendGeneration_)) keptEditsProfile_.reset();
}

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
    const RestoreOutcome outcome =
        restoreFromBackup(store_, *path, &cachePath, device_.bridge, keyboardInfo(), defaults(),
                          prompts_, texts_, cacheSeam_);
    if (!outcome.loaded) return outcome; // the store and the keyboard stay as they were
    if (outcome.stored) {
        cacheIsKeyboard_ = outcome.cacheSaved == 1;
        window_.refreshKeyButtons();
        clearPending();
        return outcome;
    }
    // The keyboard may hold part of the file now; the window shows what it holds, with the
    // changes that waited for Apply before still on top. Nothing of the backup stays pending:
    // Apply sends one profile, and half a restore is not what the person asked for.
    cacheIsKeyboard_ = false;
    refresh(pending_.pending());
    window_.report(restoreNotSentNotice(outcome.firstFailure, texts_));
    return outcome;
}

} // namespace tavrix
