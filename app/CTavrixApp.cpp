#include "app/CTavrixApp.h"

#include "app/AppLog.h"
#include "app/CTavrixDlg.h"
#include "app/CommandLine.h"
#include "app/DeviceSide.h"
#include "app/EarlySkinDecode.h"
#include "app/FlipSetting.h"
#include "app/LightingWiring.h"
#include "app/MainComposite.h"
#include "app/MainWindowIds.h"
#include "app/MainWindowPreview.h"
#include "app/ProfileDialogs.h"
#include "app/StartupProbe.h"
#include "app/ToolkitWarmUp.h"
#include "app/UserColourWiring.h"
#include "app/WindowPrompts.h"
#include "device/DeviceBridge.h"
#include "lighting/widgets/LightingPanel.h"
#include "platform/ClockWatcher.h"
#include "platform/DeviceLibraryLoader.h"
#include "platform/InstanceChannel.h"
#include "platform/KeyboardNodeAccess.h"
#include "platform/NamedEvents.h"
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
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

// How a hand-over to the running copy ended: 0 when it took the request; otherwise a line on
// stderr naming the request and what came back, and kExitNoAnswer. A copy that ended with 0
// after a request went nowhere would tell the person (and any script) that the window was shown
// or the running copy ended when neither happened.
int handOverResult(platform::InstanceReply reply, const char* request) {
    qCInfo(lcApp, "running copy %s",
           reply == platform::InstanceReply::Handled ? "answered" : "did not take the request");
    if (reply == platform::InstanceReply::Handled) return kExitOk;
    std::fprintf(
        stderr, "tavrix: %s: %s\n", request,
        qPrintable(platform::describeInstanceReply(reply, {}, platform::kInstanceAnswerTimeoutMs)));
    return kExitNoAnswer;
}

// What a start hands the running copy: "/Update" its update command, anything else OPEN.
platform::InstanceFrame handOverFrame(const CommandLine& line) {
    return line.update ? platform::InstanceFrame{kMsgCommand, kCmdUpdateDialog, 0}
                       : platform::signalFrame(0);
}
const char* handOverRequest(const CommandLine& line) {
    return line.update ? "/Update" : "opening the running copy";
}

// "/Kill": the copy that holds the lock is asked to end. The lock, not the process list, says
// whether one runs: a program of the same name in another session (another runtime folder)
// cannot be reached over this channel and is not this session's copy. Nothing when no lock can
// be had at all (start-up goes on, and says why it cannot run).
std::optional<int> killRunningCopy() {
    platform::SingleInstanceLock probe;
    switch (probe.tryLock()) {
    case platform::SingleInstanceLock::Result::Acquired:
        return kExitOk; // none runs
    case platform::SingleInstanceLock::Result::Unavailable:
        return std::nullopt;
    case platform::SingleInstanceLock::Result::HeldByOther:
        break;
    }
    return handOverResult(platform::deliverToRunningInstance(platform::signalFrame(1)), "/Kill");
}

// What the window system choice comes to before the toolkit starts.
struct DisplayChoice {
    bool reachable = true;          // a display (or a platform that needs none) is there
    QString cause;                  // why not, for the one stderr line
    const char* platform = nullptr; // the platform plugin to ask for; none: Qt's own choice
};

bool waylandPluginInstalled() {
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty();
}

// Under a Wayland session the window runs on XWayland whenever the session offers it: the
// assignment dialog's keyboard grab, the media keys it hands on to the desktop (XTest), the
// shaped window and a tray menu placed at its icon all need X; natively the compositor keeps
// them. Only a session without XWayland gets Qt's Wayland plugin, and the window says there
// what it cannot do. A platform the user chose (QT_QPA_PLATFORM) is left as it is.
DisplayChoice chooseDisplay() {
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (!chosen.isEmpty()) {
        // Offscreen, minimal, vnc and the like need no display of the desktop's.
        if (!chosen.startsWith("xcb") && !chosen.startsWith("wayland")) return {};
        if (chosen.startsWith("xcb") && !x11)
            return {false, QStringLiteral("QT_QPA_PLATFORM asks for X11 but DISPLAY is not set")};
        if (chosen.startsWith("wayland") && !wayland)
            return {false, QStringLiteral(
                               "QT_QPA_PLATFORM asks for Wayland but WAYLAND_DISPLAY is not set")};
        return {};
    }
    if (x11) return {true, {}, wayland ? "xcb" : nullptr};
    if (!wayland)
        return {false, QStringLiteral("no display (DISPLAY and WAYLAND_DISPLAY are not set)")};
    if (!waylandPluginInstalled())
        return {false, QStringLiteral("a Wayland session without XWayland, and Qt's Wayland "
                                      "plugin (package qt6-wayland) is not installed")};
    return {true, {}, "wayland"};
}

// With no display, only what talks to the running copy can be done: "/Kill", "/Update" and a
// plain start (OPEN) while a copy runs. Anything else ends with one line naming the cause and
// the program that needs no display.
int runWithoutDisplay(const CommandLine& line, const QString& cause, int argc, char** argv) {
    QCoreApplication core(argc, argv); // the program's own path; no window system
    if (line.has(CommandLine::Switch::Kill))
        if (const std::optional<int> code = killRunningCopy()) return *code;
    platform::SingleInstanceLock lock;
    if (lock.tryLock() == platform::SingleInstanceLock::Result::HeldByOther)
        return handOverResult(platform::deliverToRunningInstance(handOverFrame(line)),
                              handOverRequest(line));
    std::fprintf(stderr,
                 "tavrix: cannot open the window: %s; tavrixctl configures the keyboard "
                 "without one\n",
                 qPrintable(cause));
    return kExitNoDisplay;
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

    // Before any window system is touched: without a display the toolkit would abort.
    const DisplayChoice display = chooseDisplay();
    if (!display.reachable) return runWithoutDisplay(line, display.cause, argc, argv);
    // The platform goes to the toolkit as "-platform", not through the environment, so the
    // programs this one starts (the help page's browser, the companion) make their own choice.
    std::vector<char*> toolkitArgs(argv, argv + argc);
    std::string platformSwitch = "-platform";
    std::string platformName = display.platform ? display.platform : "";
    if (display.platform) {
        toolkitArgs.push_back(platformSwitch.data());
        toolkitArgs.push_back(platformName.data());
    }
    toolkitArgs.push_back(nullptr);
    int toolkitArgc = static_cast<int>(toolkitArgs.size()) - 1;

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
    QApplication app(toolkitArgc, toolkitArgs.data());
    QApplication::setOrganizationName(QStringLiteral("Tavrix_Corvane"));
    QApplication::setApplicationName(QStringLiteral("Tavrix"));
    qCInfo(lcApp) << "platform" << QGuiApplication::platformName();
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
        if (s == CommandLine::Switch::Kill)
            if (const std::optional<int> code = killRunningCopy()) return *code;
    // The lock is never done without: a copy that cannot take or find it would drive the
    // keyboard and write its files beside the running one.
    platform::SingleInstanceLock lock;
    platform::InstanceChannel channel;
    platform::SingleInstanceLock::Result taken = lock.tryLock();
    if (taken == platform::SingleInstanceLock::Result::HeldByOther) {
        // The holder is the running copy; "/Update" hands it its update command instead of
        // OPEN.
        const platform::InstanceReply reply =
            platform::deliverToRunningInstance(handOverFrame(line));
        // Nothing listened: the holder may have been a "/Kill" looking whether a copy runs, or
        // a copy that has ended since. Then the lock is free now and this copy is the one.
        if (reply != platform::InstanceReply::NoListener ||
            (taken = lock.tryLock()) == platform::SingleInstanceLock::Result::HeldByOther)
            return handOverResult(reply, handOverRequest(line));
    }
    if (taken == platform::SingleInstanceLock::Result::Unavailable)
        return failStart(QStringLiteral("no single-instance lock, so not started: ") +
                             lock.problem(),
                         kExitRuntimeFolder);
    channel.listen(lock);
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
    const bool keyboardAtStart = deviceSide.bringUp() > 0;
    window.noteStart(line.has(CommandLine::Switch::Start), keyboardAtStart);
    if (keyboardAtStart && !line.has(CommandLine::Switch::Start))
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

    channel.setHandler(
        [&window](platform::InstanceRequest request, const platform::InstanceFrame& frame) {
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
            case platform::InstanceRequest::Ignored:
                break;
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
