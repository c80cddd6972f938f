/*
 * Builds each dialog the first time it is opened and keeps it for later openings. An opening goes
 * through prepare() and then run(); when prepare() fails, the reason goes to fatal_ and run() is
 * skipped. The dialogs reach the keyboard through callbacks that forward to device_. Those
 * callbacks, the commands and the cancel hook all capture this object, so it must outlive whatever
 * can still call them.
 */
#include "app/ProfileDialogs.h"

#include "app/AppLog.h"
#include "app/CTavrixApp.h"
#include "app/CTavrixDlg.h"
#include "app/DeviceSide.h"
#include "app/MainWindowIds.h"
#include "platform/ShellOpen.h"
#include "profiles/ProfileManagerList.h"
#include "profiles/widgets/CTavrix_DlgProfile.h"
#include "profiles/widgets/CTavrix_DlgUpdate.h"

#include <QCoreApplication>
#include <cstdio>

namespace tavrix::app {

// The references are kept, so the window, device, settings, texts and any prompts passed in must
// outlive this object; with null prompts its own ownPrompts_ serve instead.
ProfileDialogs::ProfileDialogs(CTavrixDlg& window, DeviceSide& device,
                               const platform::ProgramPaths& paths, SettingsStore& settings,
                               const TextLookup& texts, DialogPrompts* prompts, Fatal fatal)
    : window_(window), device_(device), paths_(paths), settings_(settings), texts_(texts),
      prompts_(prompts ? *prompts : ownPrompts_), fatal_(std::move(fatal)) {
    if (!fatal_) {
        // A window the program cannot draw ends it, the way a missing main window picture
        // does at start: one line naming what is missing and a non-zero exit, never a silent 0.
        fatal_ = [this](const QString& reason) {
            std::fprintf(stderr, "tavrix: %s\n", qPrintable(reason));
            window_.shutDown();
            // exit() only tells the event loop to end and then returns, so whoever calls fatal_
            // must return by itself before reaching run().
            QCoreApplication::exit(kExitSkin);
        };
    }
}

// Defined here because the unique_ptr members need the complete dialog types, which the header
// only declares.
ProfileDialogs::~ProfileDialogs() = default;

void ProfileDialogs::addServices(MainWindowServices& services) {
    auto previous = services.cancelChildDialogs;
    // Chains to the hook found here, earlier one first. A later plain assignment to
    // cancelChildDialogs would drop both.
    services.cancelChildDialogs = [this, previous] {
        if (previous) previous();
        cancelAll();
    };
}

void ProfileDialogs::addCommands(CommandTable& commands) {
    commands.add(kIdProfiles, [this](int) { openProfileManager(); });
    commands.add(kCmdUpdateDialog, [this](int) { openUpdateDialog(); });
}

void ProfileDialogs::openProfileManager() {
    if (!manager_) {
        ProfileManagerServices s;
        s.cachePath = [this] { return device_.profileCachePath(); };
        // Worked out from the cache path on every call, so the folder follows a change of that
        // path.
        s.dataFolder = [this] { return profileRowFromPath(device_.profileCachePath()).folder; };
        s.activeProfile = [this] { return device_.activeProfile(); };
        s.applyChoice = [this](int profile, std::function<void()> done) {
            device_.applyManagerChoice(profile, std::move(done));
        };
        s.help = [this] { window_.openHelp(); };
        manager_ = std::make_unique<CTavrix_DlgProfile>(paths_.profileSkinFile,
                                                        device_.profileManagerState(), settings_,
                                                        texts_, prompts_, std::move(s), &window_);
    }
    QString error;
    // Runs on every opening, not just the first; after a failure the dialog object stays and the
    // next opening tries again.
    if (!manager_->prepare(error)) {
        fatal_(error);
        return;
    }
    qCInfo(lcApp) << "profile manager opened";
    manager_->run();
    qCInfo(lcApp) << "profile manager closed";
}

void ProfileDialogs::openUpdateDialog() {
    if (!update_) {
        UpdateDialogServices s;
        // The completion callback is handed on to device_; nothing here calls it.
        s.enterBootMode = [this](std::function<void(int)> done) {
            device_.enterBootMode(std::move(done));
        };
        s.writeBackup = [this](const std::string& path, std::function<void(bool)> done) {
            device_.writeBackup(path, std::move(done));
        };
        s.backupKeyboard = [this](std::function<void(std::string, bool)> done) {
            device_.backupBeforeUpdate(std::move(done));
        };
        s.startProgram = [](const QString& program) {
            qCInfo(lcApp) << "starting the updater" << program;
            return platform::startProgram(program);
        };
        update_ = std::make_unique<CTavrix_DlgUpdate>(paths_.updateSkinFile, paths_.packageFolder,
                                                      texts_, prompts_, std::move(s), &window_);
    }
    QString error;
    if (!update_->prepare(error)) {
        fatal_(error);
        return;
    }
    qCInfo(lcApp) << "update dialog opened";
    update_->run();
    qCInfo(lcApp) << "update dialog closed";
}

void ProfileDialogs::cancelAll() {
    if (manager_) manager_->cancelFromOutside();
    // A dialog never opened is still null and is skipped. Only the update dialog is tested for
    // being visible; the manager is told either way.
    if (update_ && update_->isVisible()) update_->reject();
}

} // namespace tavrix::app
