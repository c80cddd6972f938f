// The main window's profile side: filling the store from the keyboard, the profile cache,
// switching the on-board profile, the profile menu and buttons, Apply, Backup and Restore.
//
// Threads: the tool runs every operation here off the window's thread, because each may wait
// for the keyboard: handleProf on the presence worker (inside keyboardDataAvailable), the rest
// on one device worker (a device::SerialWorker of the window). An operation lock of this
// object keeps a reload, a switch, an Apply and a restore from running into each other, so a
// reload's reads never land inside Apply's command 1 .. command 2 bracket; it is taken before
// the store lock. Prompts (the switch question, the macro-space messages, the file
// choices) are asked from those threads: the window's Prompts must carry them to its own
// thread and wait for the answer. ProfileWindow notices must only be queued.
//
//     OnBoardProfiles profiles(store, pending, {bridge, activeProfile, [&] { return
//     presence.reference(); }},
//                              window, prompts, texts, paths.dataFolder);
//     profiles.setApplyListener(&window);
//     // PresenceHost::keyboardDataAvailable():  profiles.handleProf();
//     // Apply button:                           profiles.applyChanges();
//     // profile button k, menu 9000..9003, 32776, 32777: profileButtonClicked(k), menuCommand(id)
#pragma once

#include "device/ActiveProfileCache.h"
#include "device/ApplyChanges.h"
#include "device/KeyboardPresence.h"
#include "keys/KeyMap.h"
#include "profiles/ProfileMenu.h"
#include "profiles/ProfileTransfer.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace tavrix {

class PendingChanges;
class Prompts;
class TextLookup;
struct ProfileStore;

namespace device {
class DeviceBridge;
}

// The cache file's name pattern; it is always written with 0, whatever profile is asked for.
inline constexpr const char* kProfileCacheNamePattern = "$Profile%d";

// `dataFolder` (with or without a trailing '/') + "$Profile0". The profile argument is not used:
// one cache file mirrors the whole keyboard.
std::string profileCachePath(const std::string& dataFolder, int profile = 0);

// What the profile side needs of the keyboard link.
struct ProfileDevice {
    device::DeviceBridge& bridge;
    device::ActiveProfileCache& activeProfile;
    // Factory key map and macro capacity read at the last attach.
    std::function<device::KeyboardReference()> reference;
};

// What the profile side asks of the main window. Every call only queues the change.
class ProfileWindow {
public:
    virtual ~ProfileWindow() = default;
    // True while an assignment or macro editing dialog is open (a switch is refused then).
    virtual bool editorOpen() const = 0;
    // True while the profile manager is open with changes it has not applied.
    virtual bool managerHasUnappliedChanges() const = 0;
    // A switch went ahead without questions: the profile manager, when open, marks row
    // `profile` active and forgets its unapplied changes.
    virtual void managerSwitched(int profile) = 0;
    // Redraw the key buttons from the active profile's table (the window takes the store lock).
    virtual void refreshKeyButtons() = 0;
    virtual void profileMenuChanged(const ProfileMenu& menu) = 0;
    // Draw the button of `profile` pressed and the others released; the Switch state returns
    // to its function view.
    virtual void profileButtonsChanged(int profile) = 0;
    // The lighting panel shows `profile` (0..2) from now on.
    virtual void lightingShowProfile(int profile) = 0;
    // The lighting panel reads the keyboard's lighting again.
    virtual void lightingReload() = 0;
    // Tells the person something that needs no answer (changes kept, an Apply or a restore
    // that did not finish): over the window when it is shown, else as a tray notice.
    virtual void report(const std::string& text) = 0;
};

class OnBoardProfiles : public device::ChangeSet {
public:
    OnBoardProfiles(ProfileStore& store, PendingChanges& pending, ProfileDevice device,
                    ProfileWindow& window, Prompts& prompts, const TextLookup& texts,
                    std::string dataFolder);

    void setApplyListener(device::ApplyListener* listener) { applyListener_ = listener; }
    // Runs before every use of the data folder, while a deleted folder is still missing (the
    // user-mode files are seeded into a new folder); the folder is created here afterwards.
    void setDataFolderPreparation(std::function<void()> prepare) { prepare_ = std::move(prepare); }

    // Every write of the profile cache goes through `seam` (tests make the writes fail).
    void setCacheWriteSeam(FileWriteSeam* seam) { cacheSeam_ = seam; }

    // The cache file path; prepares the data folder first.
    std::string profileCachePath(int profile = 0);

    // Fills the store from the keyboard through the cache file; when the keyboard cannot be
    // read (no active profile, a failed read, no cache file) the store becomes the default
    // store. The store is replaced whole or not at all: never half-loaded. Redraws the keys;
    // clears pending changes unless keepPending. Returns 1.
    int reloadFromKeyboard(bool keepPending);
    // 1 when the cache file existed and was rewritten from the store, else 0.
    int saveProfileCache(bool takeLock);

    // Switches the keyboard's active profile (>= 3 means 0; -1 switches nothing but still asks
    // about pending changes, redraws and rebuilds the menu). Refused (0) with
    // PROFILE_SEELCT_PROMPT2 while an editor is open. With pending changes (or unapplied
    // manager changes) asks PROFILE_SELECT_PROMPT once, Yes being what Enter answers: Yes
    // applies them to the current profile first (an Apply that does not finish refuses the
    // switch, the changes stay); No discards them by reloading the store from the cache, or
    // from the keyboard when the cache may not hold what the keyboard does; Cancel refuses the
    // switch. 1 when the switch went ahead.
    int switchProfile(int target);
    // Profile button k: the lighting panel shows k; when k is not active, switchProfile(k) and
    // on success the buttons follow. 1 when a switch went ahead.
    int profileButtonClicked(int profile);
    // The menu for the current active profile, also handed to the window.
    ProfileMenu rebuildProfileMenu(bool firstTime);
    // Menu commands 9000..9003, 32776 (Restore), 32777 (Backup); false for any other.
    bool menuCommand(int command);

    // The profile manager's Apply, once its list is stored: switches the keyboard to on-board
    // profile `profile` (none for -1), reloads the store from the keyboard (clearing pending
    // changes) and rebuilds the menu; the profile buttons and the lighting panel follow the
    // profile the reload was made for. Returns that profile (-1 when none is known).
    int applyManagerChoice(int profile);

    // The PROF message: reload from the keyboard, mark the active profile's button and let
    // the lighting panel show it, then reload the lighting. Returns the active profile.
    // Changes that wait for Apply survive it: the store is refreshed from the keyboard except
    // for what they can have changed (keepEditsOver), they stay pending and the person is told
    // they are not on the keyboard yet.
    int handleProf();

    // Apply (see device/ApplyChanges.h) with this object's changes.
    device::ApplyResult applyChanges();

    // Backup: asks for a file to write ("*.fwc"; ".fwc" added when the name has no
    // extension) and writes the store to it. True when written.
    bool backup();
    // Restore: asks for a backup file and restores it (store, cache, all three profiles) as
    // one step: the store and the cache take the file only once the keyboard took all of it,
    // and pending changes are then cleared. A send that fails is reported; the store is then
    // read again from the keyboard (which may hold part of the file), keeping changes that
    // were waiting for Apply before, so the window shows what the keyboard holds. Nothing when
    // the person cancelled.
    std::optional<RestoreOutcome> restore();

    // --- device::ChangeSet
    bool pending() const override;
    bool saveAndSend() override;
    void markApplied() override;

    // The keyboard's factory key map as read at the attach (the built-in one before any).
    DefaultMatrix defaults() const;

private:
    KeyboardInfo keyboardInfo();
    void discardEdits();
    // The reload; returns the active profile it was made for (-1 when none was known).
    int reload(bool keepPending);
    // Reads the keyboard into the store (and the cache) without touching pending changes:
    // with keepEdits what they can have changed stays the store's. When the keyboard cannot
    // be read the store stays as it was. Returns the active profile.
    int refresh(bool keepEdits);
    // Pending changes cleared, and with them the profile they were made for.
    void clearPending();
    // The table the waiting changes were made for: the one the keys showed when they were
    // made (the first when no profile was known), kept across an attach.
    int editedProfile() const;
    ProfileMenu showMenuFor(int activeProfile);

    ProfileStore& store_;
    PendingChanges& pending_;
    ProfileDevice device_;
    ProfileWindow& window_;
    Prompts& prompts_;
    const TextLookup& texts_;
    std::string dataFolder_;
    std::function<void()> prepare_;
    device::ApplyListener* applyListener_ = nullptr;
    // Set while the switch question is open, so a switch started from inside it asks nothing.
    bool questionOpen_ = false;
    // Held for a whole reload, switch, Apply or restore (recursive: a switch may apply).
    std::recursive_mutex operation_;
    std::uint64_t sendGeneration_ = 0;
    // The profile whose table the keys show (the active profile of the last reload or switch).
    int keysProfile_ = -1;
    // Set by an attach that kept waiting changes: the profile they belong to, which may differ
    // from the one the keyboard came back with. Apply sends that profile's table.
    std::optional<int> keptEditsProfile_;
    // True while the cache file holds what the keyboard holds. An Apply or a restore that did
    // not finish, or a cache that could not be written, make it false: the cache then cannot
    // stand in for the keyboard when changes are discarded.
    bool cacheIsKeyboard_ = false;
    FileWriteSeam* cacheSeam_ = nullptr;
};

} // namespace tavrix
