#include "app/DeviceSide.h"

#include "app/AppLog.h"
#include "app/ChangeNotice.h"
#include "app/MainWindowIds.h"
#include "app/NoticeBoxes.h"
#include "base/TextLookup.h"
#include "keys/KeyMap.h"
#include "lighting/InfoBlockAccess.h"
#include "lighting/InfoBlockProfileCache.h"
#include "lighting/LightingModel.h"
#include "platform/KeyboardNodeAccess.h"
#include "ui/IniFile.h"
#include "ui/UiSettings.h"

#include <QCursor>
#include <QMenu>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>

namespace tavrix::app {

namespace {
// How often a worker waiting for the window looks whether the window is going away.
constexpr int kWindowWaitStepMs = 50;
// True on the presence worker while it runs the attach reload. That reload ends by asking for
// the attach read, which reads every profile's lighting record: the active profile it shows
// on the way needs no read of its own.
thread_local bool inAttachReload = false;
} // namespace

DeviceSide::DeviceSide(CTavrixDlg& window, const device::DeviceLibrary& library, Prompts& prompts,
                       const TextLookup& texts, std::string dataFolder)
    : window_(window), texts_(texts), presence_(*this), dataFolder_(dataFolder) {
    initStore(store_);
    bridge_ = std::make_unique<device::DeviceBridge>(library, &accessCheck_);
    infoBlock_ = std::make_unique<lighting::InfoBlockAccess>(*bridge_);
    activeProfile_ = std::make_unique<lighting::InfoBlockProfileCache>(*infoBlock_);
    presence_.attach(*bridge_, activeProfile_.get());
    lighting_ = std::make_unique<lighting::LightingModel>(*bridge_, *infoBlock_);
    profiles_ = std::make_unique<OnBoardProfiles>(
        store_, pending_,
        ProfileDevice{*bridge_, *activeProfile_, [this] { return presence_.reference(); }}, *this,
        prompts, texts, std::move(dataFolder));
    profiles_->setApplyListener(this);
    keys_ = std::make_unique<MainKeySelection>(window_, store_, keyClickTargets_, prompts, texts,
                                               [this] { pending_.set(); });
    // The Apply button and the pending flag are one state; the model owns it.
    pending_.setListener(
        [this](bool pending) { queue([w = &window_, pending] { w->setApplyEnabled(pending); }); });
}

DeviceSide::~DeviceSide() {
    close();
    // Every worker ends before anything it uses goes: the presence worker may be inside the
    // attach reload (profiles, bridge, active profile, lighting), and what it hands on runs on
    // the device worker, so that one ends after it.
    presence_.stop();
    worker_.stop();
}

void DeviceSide::close() {
    closing_ = true;
    panelChanges_.clear();
}

template <typename F> void DeviceSide::queue(F f) {
    QMetaObject::invokeMethod(&window_, std::move(f), Qt::QueuedConnection);
}

void DeviceSide::checkKeyboardAccessOnPlug(
    std::function<std::optional<std::string>()> unopenableNode) {
    accessCheck_.setOnPlug([this, find = std::move(unopenableNode)] {
        if (closing_) return;
        // Called on the library's callback thread, which must not wait: the nodes are looked
        // at from the window's queue.
        queue([w = &window_, find] {
            if (const auto node = find()) {
                std::fprintf(stderr, "tavrix: %s\n",
                             platform::keyboardAccessMessage(*node).c_str());
                w->warnKeyboardAccess(QString::fromStdString(*node));
            }
        });
    });
}

void DeviceSide::sendToWindow(std::uint32_t message, std::uint64_t wParam) {
    if (closing_) return;
    auto handled = std::make_shared<std::promise<void>>();
    std::future<void> done = handled->get_future();
    QMetaObject::invokeMethod(
        &window_,
        [w = &window_, handled, message, wParam] {
            w->handleMessage(message, wParam, 0);
            handled->set_value();
        },
        Qt::QueuedConnection);
    // The window ends its event loop only after close(): look at that while waiting.
    while (done.wait_for(std::chrono::milliseconds(kWindowWaitStepMs)) != std::future_status::ready)
        if (closing_) return;
}

int DeviceSide::bringUp() {
    return bridge_->bringUp();
}

MainWindowServices DeviceSide::services() {
    MainWindowServices s;
    s.presentCount = [this] { return presence_.presentCount(); };
    s.initDone = [this] {
        presence_.setInitDone();
        // INIT builds the profile menu and the caption of the profile button.
        worker_.post([this] { profiles_->rebuildProfileMenu(true); });
    };
    s.apply = [this](std::function<void(bool)> done) {
        worker_.post([this, done = std::move(done)] {
            profiles_->applyChanges();
            done(pending_.pending());
        });
    };
    s.reloadLighting = [this] { requestLightingRead(lighting::ReadVariant::Refresh); };
    s.releaseStore = [this] {
        close();
        std::scoped_lock storeLock(store_.lock);
        initStore(store_);
        std::scoped_lock snapshotLock(store_.snapshot.lock);
        store_.snapshot.macros.clear();
    };
    return s;
}

void DeviceSide::addCommands(CommandTable& commands) {
    keys_->addCommands(commands);
    // The bank flipped (posted by the library's thread): the G keys show the new bank.
    window_.messages().replaceHandler(kMsgBank, [this](std::uint64_t, std::int64_t) {
        keys_->selection().setBank(bridge_->bank());
    });
    const int profileButtons[3] = {kIdProfile1, kIdProfile2, kIdProfile3};
    for (int k = 0; k < 3; ++k)
        commands.add(profileButtons[k], [this, k](int) {
            // A profile chosen by hand closes the lighting editor; one the keyboard reports
            // leaves it as it is.
            if (panel_.panelOn()) {
                if (panelSwitchOff_) {
                    panelSwitchOff_(); // as a click on the switch: the keys are cleared too
                } else {
                    panel_.setPanelOn(false);
                    storePanelSwitch(false);
                }
            }
            worker_.post([this, k] { profiles_->profileButtonClicked(k); });
        });
    auto menuCommand = [this](int id) { worker_.post([this, id] { profiles_->menuCommand(id); }); };
    commands.addRange(kCmdProfileMenuFirst, kCmdProfileMenuLast, menuCommand);
    commands.add(kCmdRestore, menuCommand);
    commands.add(kCmdBackup, menuCommand);
    // The profile menu at the pointer; its items come from the last rebuild.
    commands.add(kIdProfileMenu, [this](int) {
        worker_.post([this] { profiles_->rebuildProfileMenu(false); });
        queue([this] {
            auto* menu = window_.findChild<QMenu*>(QStringLiteral("profileMenu"));
            if (menu) menu->popup(QCursor::pos());
        });
    });
}

// ---- lighting ---------------------------------------------------------------------------------

void DeviceSide::sendLighting(const lighting::PanelChange& change) {
    if (closing_ || !panelChanges_.push(change)) return;
    worker_.post([this] {
        for (const lighting::PanelChange& c : panelChanges_.drain())
            lighting_->change(c.change, c.argument);
    });
}

bool DeviceSide::panelSwitchStored() const {
    return readDengCheck(CIniFile(std::filesystem::path(dataFolder_) / kDataSettingsFile));
}

void DeviceSide::storePanelSwitch(bool on) {
    CIniFile file(std::filesystem::path(dataFolder_) / kDataSettingsFile);
    if (!writeDengCheck(file, on))
        qCWarning(lcApp) << "the lighting panel switch could not be stored";
}

void DeviceSide::requestLightingRead(lighting::ReadVariant variant) {
    const int wanted = 1 + static_cast<int>(variant);
    int waiting = readRequest_.load();
    // An attach read does all a refresh does, so a waiting request only ever grows.
    while (waiting < wanted && !readRequest_.compare_exchange_weak(waiting, wanted)) {
    }
    if (waiting == 0 && !closing_) worker_.post([this] { readLightingNow(); });
}

void DeviceSide::readLightingNow() {
    const int request = readRequest_.exchange(0);
    if (request == 0 || closing_) return;
    const int attachShown = attachShownProfile_.exchange(-1);
    if (attachShown >= 0) showProfile(attachShown);
    const auto variant = static_cast<lighting::ReadVariant>(request - 1);
    lighting::ReadHooks hooks;
    hooks.panelSwitchStored = [this] { return panelSwitchStored(); };
    hooks.reloadUserModes = userModeReload_;
    const int result = lighting_->readLighting(variant, hooks);
    qCInfo(lcApp, "lighting read %d: profile %d, mode %d", result, lighting_->shownProfile(),
           lighting_->state().mode);
    queue([this, snapshot = lighting::snapshotOf(*lighting_, result, variant, false)]() mutable {
        // The switch is stored on this thread only: read here, a click that stored it while
        // the keyboard was being read is not undone by the older value.
        snapshot.switchStored = panelSwitchStored();
        panel_.takeSnapshot(snapshot);
        if (lightingRead_) lightingRead_();
    });
}

// ---- PresenceHost -----------------------------------------------------------------------------

void DeviceSide::keyboardDataAvailable() {
    if (closing_) return;
    // The reload waits for the keyboard: it runs here, on the presence worker; the window
    // only gets the redraws.
    inAttachReload = true;
    const int active = profiles_->handleProf();
    inAttachReload = false;
    qCInfo(lcApp, "profiles reloaded, active profile %d", active);
    // Then PROF: the window shows the result before the tray icon and the automatic open.
    sendToWindow(kMsgProfiles, kTagProfiles);
    runWhenPresent();
}

void DeviceSide::keyboardGone() {
    qCInfo(lcApp) << "keyboard gone";
    sendToWindow(kMsgKeyboardGone);
}

void DeviceSide::hideWindow() {
    queue([w = &window_] { w->hideWindow(); });
}

void DeviceSide::openWindow() {
    window_.postMessage(kMsgOpen, kTagOpen);
}

void DeviceSide::showTrayIcon(int iconId) {
    // The presence worker already keeps the remembered icon; 142 is never remembered.
    const int mode = iconId == device::kTrayIconPlaying ? 1 : 0;
    queue([w = &window_, mode, iconId] { w->setTrayIcon(mode, mode == 1 ? 0 : iconId); });
}

void DeviceSide::bankChanged(int bank) {
    qCInfo(lcApp, "bank %c", bank == 0 ? 'A' : 'B');
    window_.postMessage(kMsgBank, kTagBank);
}

void DeviceSide::lightingChanged() {
    queue([w = &window_] { w->startLightingReread(); });
}

bool DeviceSide::keyboardHoldsRow(KeyRow row) const {
    // The same map the sends build on: the keyboard's as read at the attach, else the built-in.
    const device::KeyboardReference reference = presence_.reference();
    return matrixHoldsRow(reference.defaultMatrix ? readKeyMapBlock(*reference.defaultMatrix)
                                                  : builtInDefaultMatrix(),
                          row);
}

void DeviceSide::notice(std::string_view languageKey) {
    const QString text = QString::fromStdString(texts_.text(languageKey));
    // One box per kind: an attach cut short again and again leaves one box, with the latest.
    const QString kind =
        QString::fromLatin1(languageKey.data(), static_cast<qsizetype>(languageKey.size()));
    queue([w = &window_, kind, text] { showNotice(*w, kind, text); });
}

// ---- ApplyListener ------------------------------------------------------------------------------

void DeviceSide::busyStarted() {
    queue([w = &window_] { w->beginBusy(); });
}

void DeviceSide::busyStopped() {
    queue([w = &window_] { w->endBusy(); });
}

void DeviceSide::applyFinished(device::ApplyResult result) {
    qCInfo(lcApp, "apply sent: %s",
           result == device::ApplyResult::Applied  ? "applied"
           : result == device::ApplyResult::Failed ? "failed, still pending"
                                                   : "nothing pending");
}

// ---- ProfileWindow ----------------------------------------------------------------------------

void DeviceSide::runOnDeviceWorker(std::function<void()> work) {
    if (!closing_) worker_.post(std::move(work));
}

void DeviceSide::lightingShowProfile(int profile) {
    // From the device worker (a profile button) or the presence worker (PROF); the model is
    // the device worker's alone. A profile chosen by hand is read again at once. The one the
    // attach reload shows waits for the attach read the reload asks for next: that read shows
    // it first, so an attach reads the keyboard's lighting once.
    if (inAttachReload) {
        attachShownProfile_ = profile;
        return;
    }
    worker_.post([this, profile] {
        if (showProfile(profile)) requestLightingRead(lighting::ReadVariant::Refresh);
    });
}

bool DeviceSide::showProfile(int profile) {
    if (!lighting_->setShownProfile(profile)) return false;
    queue([this, profile] { panel_.setShownProfile(profile); });
    return true;
}

void DeviceSide::selectActiveProfile(std::function<void(bool)> done) {
    worker_.post([this, done = std::move(done)] {
        const bool allowed = profiles_->switchProfile(activeProfile_->activeProfile()) != 0;
        queue([done, allowed] { done(allowed); });
    });
}

void DeviceSide::lightingReload() {
    requestLightingRead(lighting::ReadVariant::Attach);
}

void DeviceSide::profileMenuChanged(const ProfileMenu& menu) {
    queue([this, menu] {
        auto* popup = window_.findChild<QMenu*>(QStringLiteral("profileMenu"));
        if (!popup) {
            popup = new QMenu(&window_);
            popup->setObjectName(QStringLiteral("profileMenu"));
        }
        popup->clear();
        for (const ProfileMenuItem& item : menu.items) {
            if (item.separator()) {
                popup->addSeparator();
                continue;
            }
            QAction* a = popup->addAction(QString::fromStdString(item.text));
            a->setCheckable(true);
            a->setChecked(item.checked);
            const int id = item.id;
            QObject::connect(a, &QAction::triggered, &window_,
                             [this, id] { window_.runCommand(id); });
        }
        if (auto* b = qobject_cast<CPngButton*>(window_.control(kIdProfiles))) {
            b->setText(QString::fromStdString(menu.caption));
            b->setTooltip(QString::fromStdString(menu.tooltip), true);
        }
    });
}

void DeviceSide::report(const std::string& text) {
    if (closing_) return;
    queue([w = &window_, t = QString::fromStdString(text)] { showChangeNotice(*w, t); });
}

void DeviceSide::refreshKeyButtons() {
    if (closing_) return;
    // Asked on the worker that changed the store, where waiting for the keyboard is allowed;
    // after a reload or a switch the answer is the cached one.
    const int profile = activeProfile_->activeProfile();
    queue([this, profile] { keys_->showProfile(profile); });
}

void DeviceSide::profileButtonsChanged(int profile) {
    queue([this, profile] {
        // A profile chosen puts the keys back to showing their functions.
        keys_->selection().setSwitchMode(false);
        const auto pressed = profileButtonsPressed(profile);
        const int ids[3] = {kIdProfile1, kIdProfile2, kIdProfile3};
        for (int k = 0; k < 3; ++k)
            if (auto* b = qobject_cast<CPngButton*>(window_.control(ids[k])))
                b->setChosen(pressed[k]);
        window_.showActiveProfile(profile);
    });
}

} // namespace tavrix::app
