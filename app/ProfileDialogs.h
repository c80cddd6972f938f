// The main window's two profile dialogs: the profile manager (control 1005) and the firmware
// update dialog (command 32780, which other processes send, "tavrix /Update" among them).
// Both live for the whole run; the keyboard gone message and shutDown cancel them.
//
//     ProfileDialogs dialogs(window, deviceSide, paths, settings, texts);
//     MainWindowServices services = deviceSide.services();
//     dialogs.addServices(services);       // cancelChildDialogs also cancels these two
//     window.setServices(services);
//     dialogs.addCommands(window.commands());
#pragma once

#include "app/MessageDispatch.h"
#include "platform/ProgramPaths.h"
#include "profiles/widgets/DialogPrompts.h"

#include <QString>
#include <functional>
#include <memory>

namespace tavrix {
class CTavrix_DlgProfile;
class CTavrix_DlgUpdate;
class SettingsStore;
class TextLookup;
} // namespace tavrix

namespace tavrix::app {

class CTavrixDlg;
class DeviceSide;
struct MainWindowServices;

class ProfileDialogs {
public:
    // A dialog whose skin cannot be loaded ends the program: `fatal` gets the reason. The
    // default prints it on stderr and ends the run with kExitSkin.
    using Fatal = std::function<void(const QString& reason)>;

    ProfileDialogs(CTavrixDlg& window, DeviceSide& device, const platform::ProgramPaths& paths,
                   SettingsStore& settings, const TextLookup& texts,
                   DialogPrompts* prompts = nullptr, Fatal fatal = {});
    ~ProfileDialogs();

    void addServices(MainWindowServices& services);
    void addCommands(CommandTable& commands);

    void openProfileManager();
    void openUpdateDialog();
    void cancelAll();

    CTavrix_DlgProfile* profileManager() const { return manager_.get(); }
    CTavrix_DlgUpdate* updateDialog() const { return update_.get(); }

private:
    CTavrixDlg& window_;
    DeviceSide& device_;
    platform::ProgramPaths paths_;
    SettingsStore& settings_;
    const TextLookup& texts_;
    QtDialogPrompts ownPrompts_;
    DialogPrompts& prompts_;
    Fatal fatal_;
    std::unique_ptr<CTavrix_DlgProfile> manager_;
    std::unique_ptr<CTavrix_DlgUpdate> update_;
};

} // namespace tavrix::app
