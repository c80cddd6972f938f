// The keyboard side of the running program: the bridge to the device library, the presence
// worker, the store with its pending changes and the on-board profile operations, wired to
// the main window. The window's effects of each (tray icon, open, hide, the profile buttons
// and menu, the Apply button) reach it as queued calls; what may wait for the keyboard runs
// on the presence worker or on this object's device worker, never on the window's thread.
#pragma once

#include "app/CTavrixDlg.h"
#include "app/MainKeySelection.h"
#include "app/PlugAccessCheck.h"
#include "device/ApplyChanges.h"
#include "device/DeviceBridge.h"
#include "device/KeyboardPresence.h"
#include "device/PresenceHost.h"
#include "device/SerialWorker.h"
#include "keys/KeyClickTargets.h"
#include "keys/widgets/Tavrix_DlgComposite.h"
#include "lighting/LightingPanelState.h"
#include "lighting/PanelChangeQueue.h"
#include "profiles/OnBoardProfiles.h"
#include "profiles/PendingChanges.h"
#include "profiles/ProfileManagerState.h"
#include "profiles/ProfileMenu.h"
#include "profiles/ProfileStore.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tavrix {
class Prompts;
class TextLookup;
namespace lighting {
class InfoBlockAccess;
class InfoBlockProfileCache;
class LightingModel;
} // namespace lighting
} // namespace tavrix

namespace tavrix::app {

class DeviceSide final : public device::PresenceHost,
                         public ProfileWindow,
                         public device::ApplyListener {
public:
    DeviceSide(CTavrixDlg& window, const device::DeviceLibrary& library, Prompts& prompts,
               const TextLookup& texts, std::string dataFolder);
    ~DeviceSide() override;

    // Brings the bridge up; the count found goes to the presence worker. Returns it.
    int bringUp();
    // "/Start": the window never opens by itself.
    void suppressAutoOpen() { presence_.setAutoOpenSuppressed(); }
    // Before bringUp: on every plug (the keyboard present at start-up included), asks
    // `unopenableNode` on the window's thread for a node of the keyboard this user may not open,
    // and warns in the window when there is one. Not set, nothing is checked (the virtual
    // keyboard has no nodes).
    void checkKeyboardAccessOnPlug(std::function<std::optional<std::string>()> unopenableNode);
    // The services the window calls, and the commands this side answers.
    MainWindowServices services();
    void addCommands(CommandTable& commands);
    // The window is going away: nothing more is shown or waited for. The workers end in the
    // destructor, before the objects they use.
    void close();

    int presentCount() const { return presence_.presentCount(); }
    // Where clicks on the on-screen keys go: the assignment dialog, per-key painting and the
    // lighting panel's state register here (docs/app.md).
    KeyClickTargets& keyClickTargets() { return keyClickTargets_; }
    // The on-screen keys (window's thread): refreshKeyButtons after an assignment changed.
    KeySelection& keySelection() { return keys_->selection(); }
    // The assignment dialog's way in: the store, the profile the keys show, and an edit to send.
    ProfileStore& store() { return store_; }
    int shownProfile() const { return keys_->shownProfile(); }
    void markPending() { pending_.set(); }
    // Whether the keyboard has a place for the records of `row`, by the factory key map of the
    // last attach (the built-in one before any).
    bool keyboardHoldsRow(KeyRow row) const;

    // ---- lighting
    // The panel's state; window thread only. The panel widgets, the preview and the per-key
    // painting read it; its observers hear of every change.
    lighting::LightingPanelState& lightingPanel() { return panel_; }
    // A change made on the panel (window thread): queued for the device worker, where it goes
    // to the keyboard; slider moves that are still waiting are replaced by newer ones.
    void sendLighting(const lighting::PanelChange& change);
    // Stores the panel switch as "DengCheck" in the data folder's settings file.
    void storePanelSwitch(bool on);
    // Reads the lighting again on the device worker; the panel state takes the result on the
    // window's thread. Requests that meet while one waits become one read (an attach read
    // when any of them asked for one).
    void requestLightingRead(lighting::ReadVariant variant);
    // The panel is about to open: selects the keyboard's active profile again (which may ask
    // about unsaved key changes) on the device worker; `done(false)` on the window's thread
    // when that was refused.
    void selectActiveProfile(std::function<void(bool allowed)> done);
    // Switches the panel off as its switch does (keys cleared, marks redrawn, stored).
    void setPanelSwitchOff(std::function<void()> off) { panelSwitchOff_ = std::move(off); }
    // Runs on the window's thread after the panel state took a read-all's result.
    void setLightingRead(std::function<void()> refresh) { lightingRead_ = std::move(refresh); }
    // Runs inside the attach read's access bracket when the keyboard offers the user mode.
    void setUserModeReload(std::function<void()> reload) { userModeReload_ = std::move(reload); }
    // The per-key colours use the bridge and the lighting records on the device worker only.
    device::DeviceBridge& bridge() { return *bridge_; }
    const lighting::LightingModel& lightingModel() const { return *lighting_; }
    // Runs `work` on the device worker after what already waits there; dropped once closing.
    void runOnDeviceWorker(std::function<void()> work);
    // Runs before each use of the data folder (profile cache, profile manager's Add and Load).
    void setDataFolderPreparation(std::function<void()> prepare) {
        profiles_->setDataFolderPreparation(std::move(prepare));
    }

    // ---- for the profile manager and the update dialog (DeviceSideDialogs.cpp)
    ProfileManagerState& profileManagerState() { return managerState_; }
    // The cache path, with the data folder prepared.
    std::string profileCachePath();
    // The active profile as last read or set, without asking the keyboard; -1 when unknown.
    int activeProfile() const;
    // The rest runs on the device worker, after the work queued before it (an Apply is never
    // cut by the boot frame), and calls `done` there.
    // The manager's Apply.
    void applyManagerChoice(int profile, std::function<void()> done);
    // The boot-mode frame; `done` gets the library's send result.
    void enterBootMode(std::function<void(int sent)> done);
    // The keyboard's configuration, read from it, into a new file of the data folder's update
    // backups (the oldest beyond ten removed); `done` gets the path and true when written.
    void backupBeforeUpdate(std::function<void(std::string path, bool written)> done);
    // The store as a backup file, under the store lock; `done` gets true when written.
    void writeBackup(std::string path, std::function<void(bool written)> done);
    // Runs `f` on the window's thread once a keyboard is present: at once when one is,
    // otherwise after the next attach has been handled.
    void whenKeyboardPresent(std::function<void()> f);

    // ---- device::PresenceHost (presence worker and library thread)
    void keyboardDataAvailable() override;
    void keyboardGone() override;
    void hideWindow() override;
    void openWindow() override;
    void showTrayIcon(int iconId) override;
    void bankChanged(int bank) override;
    void lightingChanged() override;
    void notice(std::string_view languageKey) override;

    // ---- device::ApplyListener (device worker): every Apply, also the one a profile switch
    // runs after its question, shows the window's busy indicator.
    void busyStarted() override;
    void busyStopped() override;
    void applyFinished(device::ApplyResult result) override;

    // ---- ProfileWindow (device worker and presence worker)
    bool editorOpen() const override { return Tavrix_DlgComposite::openCount() > 0; }
    bool managerHasUnappliedChanges() const override { return managerState_.hasUnappliedChanges(); }
    void managerSwitched(int profile) override { managerState_.switched(profile); }
    void refreshKeyButtons() override;
    void profileMenuChanged(const ProfileMenu& menu) override;
    void profileButtonsChanged(int profile) override;
    void lightingShowProfile(int profile) override;
    void lightingReload() override;
    void report(const std::string& text) override;

private:
    // Queues what whenKeyboardPresent left waiting.
    void runWhenPresent();
    // Runs `f` on the window's thread later (never waits).
    template <typename F> void queue(F f);
    // Runs the window's handler of `message` and waits for it, unless the window is going
    // away: then it stops waiting, so a worker never hangs the program's end.
    void sendToWindow(std::uint32_t message, std::uint64_t wParam = 0);
    bool panelSwitchStored() const;
    void readLightingNow();
    // Device worker: the model and then the panel show `profile`; false for no profile.
    bool showProfile(int profile);

    CTavrixDlg& window_;
    const TextLookup& texts_;
    KeyClickTargets keyClickTargets_;
    std::atomic<bool> closing_{false};
    ProfileStore store_;
    PendingChanges pending_;
    // Declared before the bridge: the bridge goes first, so no event arrives at a presence
    // worker that is ending.
    device::KeyboardPresence presence_;
    // Between the bridge and the presence worker: every event passes through it.
    PlugAccessCheck accessCheck_{presence_};
    std::unique_ptr<device::DeviceBridge> bridge_;
    std::unique_ptr<lighting::InfoBlockAccess> infoBlock_;
    std::unique_ptr<lighting::InfoBlockProfileCache> activeProfile_;
    std::unique_ptr<OnBoardProfiles> profiles_;
    std::string dataFolder_;
    // The keyboard's lighting; used on the device worker only.
    std::unique_ptr<lighting::LightingModel> lighting_;
    lighting::LightingPanelState panel_; // window thread
    lighting::PanelChangeQueue panelChanges_;
    std::atomic<int> readRequest_{0}; // 0 none waiting, else 1 + the ReadVariant
    // The profile the attach reload showed, for the next read to show first; -1 none.
    std::atomic<int> attachShownProfile_{-1};
    std::function<void()> userModeReload_;
    std::function<void()> lightingRead_;
    std::function<void()> panelSwitchOff_;
    std::unique_ptr<MainKeySelection> keys_;
    ProfileManagerState managerState_;
    std::mutex whenPresentMutex_;
    std::function<void()> whenPresent_;
    // Switches, Apply, Backup and Restore, one at a time; stopped in the destructor after the
    // presence worker, whose attach reload hands work to it.
    device::SerialWorker worker_;
};

} // namespace tavrix::app
