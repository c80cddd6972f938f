#include "app/CTavrixApp.h"

#include "app/AppLog.h"
#include "app/CTavrixDlg.h"
#include "app/EarlySkinDecode.h"
#include "app/CommandLine.h"
#include "app/MainWindowIds.h"
#include "app/MainWindowPreview.h"
#include "app/DeviceSide.h"
#include "app/FlipSetting.h"
#include "app/ToolkitWarmUp.h"
#include "app/LightingWiring.h"
#include "app/UserColourWiring.h"
#include "app/MainComposite.h"
#include "app/ProfileDialogs.h"
#include "app/StartupProbe.h"
#include "app/WindowPrompts.h"
#include "device/DeviceBridge.h"
#include "lighting/widgets/LightingPanel.h"
#include "platform/ClockWatcher.h"
#include "platform/DeviceLibraryLoader.h"
#include "platform/InstanceChannel.h"
#include "platform/KeyboardNodeAccess.h"
#include "platform/NamedEvents.h"
#include "platform/ProcessFinder.h"
#include "platform/ProcessMemory.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramPaths.h"
#include "platform/QtSettingsStore.h"
#include "platform/ShellOpen.h"
#include "platform/SingleInstanceLock.h"
#include "platform/VirtualKeyboardLaunch.h"
#include "ui/LanguageTexts.h"
#include "usbrelay/VkbdWire.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <optional>
#include <unistd.h>

namespace tavrix::app {

namespace {

// Ends a start that cannot go on: one line on stderr naming what failed, and a message box
// when a person can see one.
int failStart(const QString& what, int code) {
    std::fprintf(stderr, "tavrix: %s\n", qPrintable(what));
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        QMessageBox::critical(nullptr, QStringLiteral("Tavrix"), what);
    return code;
}

// The running copy, as the single-instance rules find it.
enum class Handover { Done, GoOn };

Handover handOver(const platform::ProgramPaths& paths, int which) {
    const platform::RunningInstance running = platform::findRunningInstance(paths.executableName);
    if (running.result == platform::RunningInstance::Result::Unreadable) return Handover::GoOn;
    if (running.result == platform::RunningInstance::Result::Found) {
        const bool handled = platform::signalRunningInstance(which);
        qCInfo(lcApp, "running copy %lld %s", static_cast<long long>(running.pid),
               handled ? "answered" : "did not answer");
    }
    return Handover::Done;
}

// Sends command 32780 to the running copy: 0 when it took it, else a failure named on stderr.
int askRunningCopyForUpdate() {
    const platform::InstanceFrame frame{kMsgCommand, kCmdUpdateDialog, 0};
    if (platform::sendToRunningInstance(frame)) return kExitOk;
    std::fprintf(stderr, "tavrix: the running copy did not take the update command\n");
    return kExitFailure;
}

} // namespace

int CTavrixApp::run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const CommandLine line = parseCommandLine(args);
    // Answered before any window system is touched, so they work without a display.
    if (line.help) {
        std::fputs(commandLineHelp().c_str(), stdout);
        return kExitOk;
    }
    if (line.version) {
        std::printf("tavrix %s\n", TAVRIX_VERSION);
        return kExitOk;
    }

    // Before the first large picture is decoded, so what start-up lets go of leaves the process.
    platform::keepLargeAllocationsReturnable();
    // The virtual keyboard comes up while the toolkit does; it is waited for before the
    // device library needs it.
    const std::string vkbdProgram = platform::executableFolder() + "/tavrix-vkbd";
    platform::VirtualKeyboardLaunch vkbd;
    if (line.simulate)
        vkbd = platform::launchVirtualKeyboard(vkbdProgram, vkbdwire::defaultSocketPath());
    // The window's first pictures decode while the toolkit starts ("/Kill" only signals).
    std::optional<EarlySkinDecode> earlySkin;
    if (!line.has(CommandLine::Switch::Kill)) {
        const platform::ProgramPaths here = platform::ProgramPaths::forExecutable(
            QString::fromStdString(platform::executableFolder() + "/tavrix"));
        earlySkin.emplace(here.skinFolder, CTavrixDlg::firstPictures(here.mainSkinFile));
    }
    // 1. The application and its settings company key.
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tavrix_Corvane"));
    QApplication::setApplicationName(QStringLiteral("Tavrix"));
    QApplication::setQuitOnLastWindowClosed(false);
    // 2. Program paths; 3. the per-user settings (a missing store reads as defaults).
    const platform::ProgramPaths paths = platform::ProgramPaths::current();
    platform::QtSettingsStore settings;
    platform::QtLanguageSettings languageSettings;
    LanguageTexts texts(paths.programFolderPath(), languageSettings);
    // 4. The store with its store and snapshot locks lives in the device side, made before
    //    the window's initialisation and ended after the window.

    // ---- construction of the main window: switches, single instance, companion
    for (CommandLine::Switch s : line.switches)
        if (s == CommandLine::Switch::Kill && handOver(paths, 1) == Handover::Done) return kExitOk;
    platform::SingleInstanceLock lock;
    platform::InstanceChannel channel;
    switch (lock.tryLock()) {
    case platform::SingleInstanceLock::Result::Acquired: channel.listen(lock); break;
    case platform::SingleInstanceLock::Result::HeldByOther:
        // "/Update" hands the running copy its update command instead of OPEN.
        if (line.update) return askRunningCopyForUpdate();
        if (handOver(paths, 0) == Handover::Done) return kExitOk;
        break; // the process list is unreadable: run without owning the lock
    case platform::SingleInstanceLock::Result::Unavailable: break;
    }
    const QFileInfo companion(paths.companionProgram);
    if (companion.isFile() && companion.isExecutable())
        platform::startProgram(paths.companionProgram);

    // Only the copy that goes on warms the toolkit up: a copy that handed over ends at once.
    const ToolkitWarmUp warmUp;
    CTavrixDlg window(paths, texts, settings);
    window.setSingleInstanceObjects(&lock, nullptr);
    // The pictures decode on other threads while the keyboard side comes up.
    if (earlySkin) earlySkin->handTo(window.skinPictures());
    window.preloadSkin();

    // ---- initialisation: the device library, the bridge and the presence worker
    if (line.simulate) {
        // The library picks its back-end from the environment when it initialises.
        ::setenv("TAVRIX_DEVICE", "virtual", 1);
        std::string error;
        if (!platform::awaitVirtualKeyboard(vkbd, vkbdProgram, vkbdwire::defaultSocketPath(),
                                            error))
            return failStart(QString::fromStdString(error), kExitFailure);
    }
    std::string libraryPath =
        (paths.programFolder + QLatin1String(platform::kDeviceLibraryName)).toStdString();
    if (::access(libraryPath.c_str(), R_OK) != 0) libraryPath = platform::kDeviceLibraryName;
    platform::DeviceLibraryLoadResult loaded = platform::loadDeviceLibrary(libraryPath);
    if (!loaded) return failStart(QString::fromStdString(loaded.message), kExitDeviceLibrary);
    const device::DeviceLibrary library = *loaded.library;

    WindowPrompts prompts(window);
    const platform::DataPaths data = platform::DataPaths::current();
    // Before the folder is made below: its absence is what marks the first start.
    initUserModeFolder(platform::toPath(data.folder), platform::toPath(paths.skinFolder), prompts,
                       texts);
    data.ensureFolder();
    auto deviceSidePtr =
        std::make_unique<DeviceSide>(window, library, prompts, texts, data.folder.toStdString());
    DeviceSide& deviceSide = *deviceSidePtr;
    // A data folder deleted while the program runs is seeded again with the user-mode files
    // before the profile cache or a profile file goes into it.
    deviceSide.setDataFolderPreparation(
        [folder = platform::toPath(data.folder), skins = platform::toPath(paths.skinFolder),
         &prompts, &texts] { initUserModeFolder(folder, skins, prompts, texts); });
    if (line.has(CommandLine::Switch::Start)) deviceSide.suppressAutoOpen();
    MainComposite composite(window, deviceSide, prompts, texts, settings);
    composite.attach();
    MainWindowPreview preview(window, deviceSide.lightingPanel());
    auto dialogs = std::make_unique<ProfileDialogs>(window, deviceSide, paths, settings, texts);
    MainWindowServices services = deviceSide.services();
    // The assignment dialog closes (and lets go of the keyboard) with the other child dialogs.
    services.cancelChildDialogs = [&composite, others = services.cancelChildDialogs] {
        composite.cancel();
        if (others) others();
    };
    services.previewTick = [&preview] { preview.tick(); };
    dialogs->addServices(services);
    window.setServices(services);
    deviceSide.addCommands(window.commands());
    dialogs->addCommands(window.commands());
    // A keyboard that is there but may not be opened would look like no keyboard at all; say
    // what is wrong and how to fix it instead, at start-up and at every later plug. Only the
    // real keyboard has device nodes.
    if (!line.simulate && qgetenv("TAVRIX_DEVICE") != "virtual")
        deviceSide.checkKeyboardAccessOnPlug([] { return platform::unopenableKeyboardNode(); });
    // The count found now goes to the presence worker; a 0 means the window never opens by
    // itself later.
    if (deviceSide.bringUp() > 0 && !line.has(CommandLine::Switch::Start))
        window.preloadFirstOpenFaces(); // the window opens by itself once the keyboard is read

    // Skin pictures and the layout of every control.
    QString skinError;
    if (!window.initDialog(skinError)) {
        prompts.close();
        deviceSide.close();
        return failStart(skinError, kExitSkin);
    }
    preview.placeKeys();
    lighting::LightingPanel& panel = plugLightingPanel(window, deviceSide, texts);
    panel.hooks().restartPreview = [&preview] { preview.driver().restart(); };
    new UserColourWiring(window, deviceSide, panel, platform::toPath(data.folder),
                         platform::toPath(paths.skinFolder), prompts, texts);
    plugFlip(window, settings);

    // What the decoders and the layout let go of goes back to the system.
    platform::returnFreeMemory();

    // Other programs look for the named events; this one never waits on them, so making them
    // (several milliseconds of file-system calls) does not hold up the tray icon and window.
    platform::NamedEvents events;
    events.createInBackground(kNamedEventTotal);
    window.setSingleInstanceObjects(&lock, &events);

    channel.setHandler([&window](platform::InstanceRequest request,
                                 const platform::InstanceFrame& frame) {
        // Handled from the window's queue after the answer has gone out, so a KILL that ends
        // the program still answers its sender.
        switch (request) {
        case platform::InstanceRequest::Open:
        case platform::InstanceRequest::Kill:
        case platform::InstanceRequest::TimeChange:
            window.postMessage(frame.message, frame.wParam, frame.lParam);
            break;
        case platform::InstanceRequest::Command:
            window.postMessage(kMsgCommand, frame.wParam, 0);
            break;
        case platform::InstanceRequest::Ignored: break;
        }
    });
    platform::ClockWatcher clock;
    QObject::connect(&clock, &platform::ClockWatcher::clockChanged, &window,
                     [&window] { window.postMessage(kMsgTimeChange); });

    StartupProbe::installIfAsked(window, [&window] { window.runCommand(kCmdShutDown); });
    window.postMessage(kMsgInit, kTagInit);
    // Started for "/Update": the dialog opens once the keyboard it would update is there.
    if (line.update)
        deviceSide.whenKeyboardPresent([&window] { window.runCommand(kCmdUpdateDialog); });
    qCInfo(lcApp) << "running";
    // The program runs until the window ends (shutDown). Not QDialog::exec(): that would show
    // the window at once and end the run whenever the window hides into the tray.
    QObject::connect(&window, &QDialog::finished, &app, [&] {
        // From now on the workers neither wait for the window nor show anything.
        prompts.close();
        deviceSide.close();
        QCoreApplication::quit();
    });
    // Non-zero only when something ended the run because it could not go on (a dialog's
    // missing skin).
    const int loopResult = app.exec();

    // The window has ended (shutDown). The companion stays as it is; the device side's
    // workers end (the library's threads too) before the objects they use go away.
    channel.close();
    dialogs.reset(); // they keep references into the device side
    deviceSidePtr.reset();
    if (library.End) library.End();
    return loopResult == 0 ? kExitOk : loopResult;
}

} // namespace tavrix::app
