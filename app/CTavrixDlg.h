// The main window: hidden in the notification area most of the time, opened on request. It
// routes the clicks of its controls and the private messages of other threads and processes
// through two dispatch tables (MessageDispatch.h), runs the three timers, owns the tray icon
// and the About box, and takes the program down in order (shutDown).
//
// Threads: every method runs on the window's thread. Other threads reach it only through
// postMessage (queued) and sendMessage (blocking queued: the caller waits until the handler
// has run).
#pragma once

#include "app/CAboutDlg.h"
#include "app/MainControls.h"
#include "app/MessageDispatch.h"
#include "app/SkinPictureSet.h"
#include "platform/ProgramPaths.h"
#include "ui/widgets/CBaseDialog.h"
#include "ui/widgets/CPngButton.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>
#include <atomic>
#include <functional>
#include <map>
#include <span>

class QMenu;

namespace tavrix {
class LanguageTexts;
class SettingsStore;
} // namespace tavrix

namespace tavrix::platform {
class NamedEvents;
class SingleInstanceLock;
} // namespace tavrix::platform

namespace tavrix::app {

struct MenuItem; // a menu command and the language key of its text
class TrayHost;

// What the window needs from the rest of the program; every member may be left empty.
struct MainWindowServices {
    // Number of keyboards present (the presence worker's count).
    std::function<int()> presentCount;
    // Apply: runs the send off the window thread and calls `done(stillPending)` from any
    // thread when it ends; stillPending is false only when the edits reached the keyboard and
    // no new edit came in meanwhile.
    std::function<void(std::function<void(bool stillPending)> done)> apply;
    // INIT has been handled: the presence worker may reach the window now.
    std::function<void()> initDone;
    // Timer 1051: read the lighting again and rebuild the panel.
    std::function<void()> reloadLighting;
    // Timer 1052: one preview tick while the panel is on.
    std::function<void()> previewTick;
    // Cancels the child dialogs other parts open (assignment, profile manager, update).
    std::function<void()> cancelChildDialogs;
    // Releases the store and the snapshot under their locks (last part of shutDown).
    std::function<void()> releaseStore;
};

class CTavrixDlg : public CBaseDialog {
    Q_OBJECT
public:
    CTavrixDlg(platform::ProgramPaths paths, LanguageTexts& texts, SettingsStore& settings,
               QWidget* parent = nullptr);
    ~CTavrixDlg() override;

    // Lays out every control from the skin and reads the settings the window keeps. False, with
    // `error` naming what is missing, when a skin picture cannot be loaded.
    bool initDialog(QString& error);
    // Starts decoding the pictures of the first paint in the background; initDialog takes
    // them over. Optional: without it initDialog decodes them itself.
    void preloadSkin();
    // The pictures the window waits for before it can be laid out, in the order it needs them:
    // the background and the mask named by the layout file `mainSkinFile`, then the arrow sheet.
    static QStringList firstPictures(const QString& mainSkinFile);
    // The window is about to open by itself: the disabled and chosen faces of its first paint
    // decode in the background too (they are let go once cut out).
    void preloadFirstOpenFaces();
    // The hover and pressed faces are decoded when a person first points at a button, and
    // dropped again while the window is hidden.
    bool interactionFacesLoaded() const { return interactionFaces_; }
    SkinPictureSet& skinPictures() { return skinPictures_; }

    void setServices(MainWindowServices services) { services_ = std::move(services); }
    // How this run began: with "/Start", and whether a keyboard was there. Without a tray host
    // INIT shows the window by these (minimised after "/Start"; with a word when no keyboard
    // is there), since nothing else would show that the program runs.
    void noteStart(bool startSwitch, bool keyboardAtStart);
    // Objects shutDown closes; owned by the application, which outlives the window.
    void setSingleInstanceObjects(platform::SingleInstanceLock* lock,
                                  platform::NamedEvents* events);

    // ---- dispatch
    MessageTable& messages() { return messages_; }
    CommandTable& commands() { return commands_; }
    // Handles a message now (window thread); the time-change message also runs Apply first.
    DispatchResult handleMessage(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
    DispatchResult runCommand(int id);
    // From any thread.
    void postMessage(std::uint32_t message, std::uint64_t wParam = 0, std::int64_t lParam = 0);
    void sendMessage(std::uint32_t message, std::uint64_t wParam = 0, std::int64_t lParam = 0);

    // ---- state
    bool initDone() const { return initDone_.load(); }
    bool pendingChanges() const { return pending_; }
    // Enabling Apply marks changes pending, disabling clears them: the two never disagree.
    void setApplyEnabled(bool on);
    // mode 0, icon != 0: show it and remember it as the presence icon; mode 0, icon 0: the
    // remembered presence icon; mode 1: icon 142, not remembered.
    void setTrayIcon(int mode, int icon);
    int shownTrayIcon() const { return shownIcon_; }
    int presenceIcon() const { return presenceIcon_; }
    // A tray host shows the icon now; without one the window is never hidden into nothing.
    bool trayAvailable() const;
    // The tray host speaks StatusNotifier (its primary click opens the window).
    bool trayStatusNotifier() const;
    // Whether a click the tray icon reports opens the window: a double click on every host,
    // and the one Trigger a StatusNotifier host sends for a primary click; a single click on
    // an XEmbed icon does nothing.
    static bool trayClickOpens(QSystemTrayIcon::ActivationReason reason, bool statusNotifier);
    // The menu the tray icon carries for the whole run (made at INIT).
    QMenu* trayMenu() const { return trayMenu_; }
    QSystemTrayIcon* trayIcon() const { return tray_; }
    QString webLink() const { return webLink_; }
    CAboutDlg* aboutDialog() const { return about_; }
    bool timerRunning(int timerId) const;
    bool busyShown() const;
    // The indicator will show when the delay ends (an Apply is running and has not ended yet).
    bool busyDue() const { return busyShowTimer_.isActive(); }
    // The sends have ended; the shown indicator hides when the delay ends.
    bool busyEnding() const { return busyHideTimer_.isActive(); }
    // Something is sending: show the indicator once this lasts kBusyDelayMs. Calls nest: Apply
    // begins one itself and the send on the device worker another.
    void beginBusy();
    void endBusy();
    int busyStep() const { return busyStep_; }
    QWidget* control(int id) const;
    CPngButton* keyButton(int id) const;
    bool applyRunning() const { return applyRunning_; }

    // Parts of the window's behaviour, public so the tray and other threads reach them.
    void openWindow();   // tray Open, OPEN
    void hideWindow();   // Cancel, OK after Apply, keyboard gone
    void applyChanges(); // Apply with the busy indicator
    void shutDown();
    void showAbout();
    void openHelp();
    // The tray menu's items, in order: Open (the default), the three on-board profiles as a
    // radio group, "Start with the desktop", About, Exit. The tray's menu is filled once and
    // brought up to date whenever something it shows changes (refreshTrayMenu), so a host that
    // draws it from the exported copy shows the same.
    void fillTrayMenu(QMenu& menu);
    // The checks and enabled states: the autostart entry on disk, the active profile, and
    // whether a keyboard is there to switch profiles on.
    void refreshTrayMenu(QMenu& menu);
    // The keyboard's active profile (0..2, -1 unknown): the tray's profile group checks it.
    void showActiveProfile(int profile);
    // "Start with the desktop": writes or removes the autostart entry.
    void toggleAutostart();
    // Tells, without blocking, that the keyboard is there but `node` may not be opened.
    void warnKeyboardAccess(const QString& node);
    QMessageBox* keyboardAccessPrompt() const;
    // Timer 1051 with no delay: the lighting is read again from the window's event loop.
    void startLightingReread() { lightingTimer_.start(); }

    // The message pre-translation (Enter, Escape, arrows on the mode list).
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void trayIconChanged(int icon);
    // PROF handled: the presence worker has reloaded the configuration from the keyboard (off
    // this thread: the reload waits for the keyboard) and every redraw it queued has run, so
    // the reloaded configuration is on screen; parts that draw from the store redraw here.
    void profilesReloaded();
    void applyFinished(bool stillPending);
    // The window's texts were set from the current language (start-up and LANG); the key
    // tooltips and the lighting panel's mode names follow.
    void languageApplied();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    void accept() override;

private:
    void buildTables();
    void loadInteractionFaces();
    void dropInteractionFaces();
    void setFacesOfSkinButtons(const ButtonPictures& old);
    bool isSkinButton(const CPngButton& button) const;
    void cutFace(CPngButton& button, ButtonFace face);
    void releaseFaceSourceLater(const QString& name, int ms);
    bool layOutControls(QString& error);
    void applyLanguage();
    void onInit();
    void onKeyboardGone();
    void onTrayActivated(int reason);
    void createTrayIcon();
    void trayHostChanged(bool available);
    void showWithoutTray();
    void keyboardArrived();
    QIcon trayIconPicture(int id) const;
    void showMainMenu();
    void fillMenu(QMenu& menu, std::span<const MenuItem> items);
    void languageReset();
    void showBusy(bool on);
    void stepBusy();
    void previewTimeout();
    void minimise();
    void setTaskbarEntry(bool on);
    QString text(const char* key) const;

    platform::ProgramPaths paths_;
    LanguageTexts& texts_;
    SettingsStore& settings_;
    MainWindowServices services_;
    platform::SingleInstanceLock* lock_ = nullptr;
    platform::NamedEvents* events_ = nullptr;

    MessageTable messages_;
    CommandTable commands_;
    std::map<int, QWidget*> controls_;
    std::map<int, CPngButton*> keys_;
    ButtonPictures pictures_;
    SkinPictureSet skinPictures_;
    bool interactionFaces_ = false;
    QHash<QString, QDeadlineTimer> releaseScheduled_; // full pictures kept for more cuts

    std::atomic<bool> initDone_{false};
    bool pending_ = false;
    bool applyRunning_ = false;
    bool shuttingDown_ = false;
    int shownIcon_ = 0;
    int presenceIcon_ = 128;
    QString webLink_;
    QString brandLinks_[3];

    QSystemTrayIcon* tray_ = nullptr;
    TrayHost* trayHost_ = nullptr;
    bool startSwitch_ = false;
    bool keyboardAtStart_ = true;
    bool keyboardArrivedBefore_ = false;
    int activeProfile_ = -1;
    QMenu* trayMenu_ = nullptr;
    QMenu* mainMenu_ = nullptr;
    QPointer<CAboutDlg> about_;
    QPointer<QMessageBox> accessPrompt_;
    QTimer busyTimer_; // 1050
    QTimer busyShowTimer_;
    QTimer busyHideTimer_;
    int busyDepth_ = 0;
    QTimer lightingTimer_; // 1051
    QTimer previewTimer_;  // 1052
    int busyStep_ = 0;
    std::vector<QPixmap> busyPictures_;
};

} // namespace tavrix::app
