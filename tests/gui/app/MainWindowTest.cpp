// The main window offscreen: its keys, buttons, messages, timers and tray icon choice.
#include "app/CAboutDlg.h"
#include "app/CTavrixDlg.h"
#include "app/MainWindowIds.h"
#include "platform/NamedEvents.h"
#include "platform/ProgramPaths.h"
#include "platform/QtSettingsStore.h"
#include "platform/SingleInstanceLock.h"
#include "ui/LanguageTexts.h"
#include "tests/support/MemorySettings.h"
#include "ui/widgets/CComboBox4ListCtrl.h"

#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <functional>
#include <thread>
#include <memory>

using namespace tavrix;
using namespace tavrix::app;

using IconCalls = QList<QPair<int, int>>;

namespace {

// Holds a laid-out window with no device side behind it, so each test plugs in its own
// MainWindowServices and can count or delay the calls. The window is declared after the paths,
// settings and texts it is built from. Members are destroyed in reverse order, so it also goes
// before them.
class Fixture {
public:
    // `languageId`: the system language the texts follow (1033 English, 1036 French).
    explicit Fixture(unsigned languageId = 1033)
        : paths(platform::ProgramPaths::forExecutable(QStringLiteral(TAVRIX_BINARY_DIR) +
                                                      QStringLiteral("/bin/tavrix"))),
          languageSettings(dir.filePath(QStringLiteral("settings.ini")),
                           [languageId] { return languageId; }),
          texts(paths.programFolderPath(), languageSettings),
          window(std::make_unique<CTavrixDlg>(paths, texts, settings)) {}

    // Laid out and past INIT, as the program is once it runs.
    bool start() {
        // initDialog has to lay the window out before INIT is handled. A layout failure is logged
        // with its reason and returned as false, so the test stops at QVERIFY(f.start()) and not
        // at some later control lookup.
        QString error;
        if (!window->initDialog(error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        window->handleMessage(kMsgInit, kTagInit, 0);
        // Returning initDone() also makes start() fail when INIT was delivered but not accepted.
        return window->initDone();
    }
    void open() {
        window->handleMessage(kMsgOpen, kTagOpen, 0);
    }

    // Declared first because languageSettings is built on a path inside it. It is therefore
    // destroyed last, and the folder is removed only once the other members are gone.
    QTemporaryDir dir;
    platform::ProgramPaths paths;
    platform::QtLanguageSettings languageSettings;
    testsupport::MemorySettings settings;
    LanguageTexts texts;
    std::unique_ptr<CTavrixDlg> window;
    int present = 1;
};

// Finds the box by its object name among the top-level widgets. Hidden boxes are passed over, so
// one that was closed but not yet deleted does not count as a prompt. Gives null when none is
// showing.
QMessageBox* noKeyboardPrompt() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("noKeyboardPrompt") && w->isVisible())
            return qobject_cast<QMessageBox*>(w);
    return nullptr;
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data fills
// the table for the slot of the same name without the ending, which then runs once per row. Tests
// that need a window build their own Fixture, so no window state carries over from one to the
// next.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startsHiddenAndInitNeedsItsTag();
    void everyControlIsPlacedFromTheSkin();
    void openNeedsAKeyboard();
    void enterAndEscapeDoNothing();
    void arrowsDoNothingOnTheModeList();
    void cancelNeverHidesIntoNothing();
    void closeEndsThroughShutDown();
    void clockChangeRunsApply();
    void applyShowsTheBusyIndicatorWhileItRuns();
    void applyWithoutPendingChangesSendsNothing();
    void aQuickApplyNeverShowsTheIndicator();
    void nestedBusyNoticesKeepTheIndicatorUntilTheLast();
    void profHandledOnTheWindowWhileTheWorkerWaits();
    void trayIconChoice_data();
    void trayIconChoice();
    void previewTimerRunsOnlyWhileShown();
    void aboutBoxOpensAndKeyboardGoneClosesIt();
    void commandsOverTheMessageQueue();
    void menuButtonOpensRestoreAndBackup();
    void trayIconsAreFourDistinctPictures();
    void trayMenuStartsWithTheDesktopWhenAsked();
    void trayMenuIsTheIconsForTheWholeRun();
    void trayMenuProfilesFollowTheKeyboard();
    void trayClicksThatOpen_data();
    void trayClicksThatOpen();
    void aboutBoxIsSizedToItsText_data();
    void aboutBoxIsSizedToItsText();
    void keyboardAccessWarningNamesTheNodeAndTheFix();
    void keyboardAccessWarningSpeaksTheLanguageOfTheTexts();
};

void MainWindowTest::startsHiddenAndInitNeedsItsTag() {
    Fixture f;
    QString error;
    QVERIFY2(f.window->initDialog(error), qPrintable(error));
    // The right message with tag 0 instead of kTagInit has to be refused, and the refusal must
    // leave the window in its state before INIT, which the next line checks.
    QCOMPARE(f.window->handleMessage(kMsgInit, 0, 0), DispatchResult::WrongTag);
    QVERIFY(!f.window->initDone());
    // Shown before INIT by anything, the window hides again.
    f.window->show();
    // Polled because the window may hide itself only after show() has returned, once events are
    // processed.
    QTRY_VERIFY(!f.window->isVisible());
    QCOMPARE(f.window->handleMessage(kMsgInit, kTagInit, 0), DispatchResult::Handled);
    QVERIFY(f.window->initDone());
    // INIT finishes the setup but does not show the window; that takes an OPEN.
    QVERIFY(!f.window->isVisible());
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Tavrix Keyboard Settings"));
    QVERIFY(!f.window->pendingChanges());
    QVERIFY(!f.window->control(kIdApply)->isEnabled());
}

void MainWindowTest::everyControlIsPlacedFromTheSkin() {
    Fixture f;
    QVERIFY(f.start());
    // Every key button, G button and listed control exists and sits inside the window, not
    // at the (1, 1) a missing skin key gives.
    int placed = 0;
    // Each check carries the control id or skin key as its message, so a failure inside these
    // table loops names the control that is wrong.
    for (const KeyButton& k : keyButtons()) {
        QWidget* w = f.window->control(k.id);
        QVERIFY2(w, qPrintable(QString::number(k.id)));
        QVERIFY2(w->pos() != QPoint(1, 1), qPrintable(QString::number(k.id)));
        QVERIFY(f.window->rect().contains(w->geometry()));
        ++placed;
    }
    for (int g : kIdGKeys) {
        QWidget* w = f.window->control(g);
        QVERIFY(w && w->pos() != QPoint(1, 1));
        ++placed;
    }
    for (const MainControl& c : mainControls()) {
        // Rows with id 0 are left out because control() looks a widget up by its id.
        if (c.id == 0) continue;
        QWidget* w = f.window->control(c.id);
        QVERIFY2(w && w->pos() != QPoint(1, 1), c.skinKey);
        QVERIFY2(f.window->rect().contains(w->geometry()), c.skinKey);
        ++placed;
    }
    // Guards the three loops above: if one of the tables came out empty or much shorter, its loop
    // would pass without checking anything, and only this total would show it.
    QVERIFY(placed > 180);
    auto* ok = qobject_cast<CPngButton*>(f.window->control(kIdOk));
    QVERIFY(ok);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    // These two are placed like the others, so they passed the position check above, but they have
    // to start out hidden.
    QVERIFY(f.window->control(kIdBusyIndicator)->isHidden());
    QVERIFY(f.window->control(kIdSwitch)->isHidden());
}

void MainWindowTest::openNeedsAKeyboard() {
    Fixture f;
    QVERIFY(f.start());
    // The service lambda captures this by reference, so changing the variable later plugs in the
    // keyboard without setting the services again.
    int present = 0;
    MainWindowServices s;
    s.presentCount = [&present] { return present; };
    f.window->setServices(s);
    // While hidden the window is a tool window; opening it turns it into a dialog, as the last
    // check of this test shows.
    QCOMPARE(f.window->windowType(), Qt::Tool);
    f.open();
    QVERIFY(!f.window->isVisible());
    QMessageBox* box = noKeyboardPrompt();
    QVERIFY(box);
    QCOMPARE(box->text(),
             QStringLiteral("No keyboard found. Connect the keyboard and try again."));
    box->close();
    present = 1;
    f.open();
    QVERIFY(f.window->isVisible());
    // Shown, the window has a taskbar entry (no tool window).
    QCOMPARE(f.window->windowType(), Qt::Dialog);
}

void MainWindowTest::enterAndEscapeDoNothing() {
    Fixture f;
    QVERIFY(f.start());
    MainWindowServices s;
    s.presentCount = [] { return 1; };
    int applies = 0;
    // Calls done at once, so an Apply started by mistake would run through to its end and be
    // counted.
    s.apply = [&applies](std::function<void(bool)> done) {
        ++applies;
        done(false);
    };
    f.window->setServices(s);
    // Makes changes pending. Without them an Apply never reaches the service, and the count of 0
    // below would prove nothing about the keys.
    f.window->setApplyEnabled(true);
    f.open();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // On the window itself and on a focused button (OK would apply and hide).
    f.window->control(kIdOk)->setFocus();
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(f.window.get(), Qt::Key(key));
        QTest::keyClick(f.window->control(kIdOk), Qt::Key(key));
    }
    QTest::qWait(0);
    QVERIFY(f.window->isVisible());
    QVERIFY(!f.window->isMinimized());
    // The result is 0 both for a dialog that was never ended and for QDialog::Rejected. This check
    // therefore rules out an accept, while the visibility check above rules out a reject.
    QCOMPARE(f.window->result(), 0);
    QCOMPARE(applies, 0);
}

void MainWindowTest::arrowsDoNothingOnTheModeList() {
    Fixture f;
    QVERIFY(f.start());
    MainWindowServices s;
    s.presentCount = [] { return 1; };
    f.window->setServices(s);
    f.open();
    auto* modes = qobject_cast<QComboBox*>(f.window->control(kIdModeList));
    QVERIFY(modes);
    modes->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    modes->setCurrentIndex(1);
    // Shown first because a hidden widget does not take the focus.
    modes->show();
    modes->setFocus();
    for (int key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right})
        QTest::keyClick(modes, Qt::Key(key));
    QCOMPARE(modes->currentIndex(), 1);
    // The same keys still reach other controls: the colour boxes take digits and arrows.
    auto* rgb = qobject_cast<QLineEdit*>(f.window->control(1208));
    QVERIFY(rgb);
    rgb->show();
    // setText leaves the cursor behind the last character, at position 2, so one Left that gets
    // through puts it at 1.
    rgb->setText(QStringLiteral("12"));
    rgb->setFocus();
    QTest::keyClick(rgb, Qt::Key_Left);
    QCOMPARE(rgb->cursorPosition(), 1);
}

void MainWindowTest::cancelNeverHidesIntoNothing() {
    Fixture f;
    QVERIFY(f.start());
    MainWindowServices s;
    s.presentCount = [] { return 1; };
    f.window->setServices(s);
    f.open();
    QVERIFY(f.window->isVisible());
    // Whether there is a tray depends on the desktop the test runs under, so both outcomes are
    // covered and each run takes one of them.
    if (f.window->trayAvailable()) {
        QTest::mouseClick(f.window->control(kIdCancel), Qt::LeftButton);
        QVERIFY(!f.window->isVisible());
    } else {
        // No tray to come back from: Cancel minimises instead of hiding.
        QTest::mouseClick(f.window->control(kIdCancel), Qt::LeftButton);
        // The minimised state may be reported by the window system after the click has returned,
        // so it is polled, unlike the hiding in the other branch.
        QTRY_VERIFY(f.window->isMinimized());
        QVERIFY(f.window->isVisible());
    }
    // Cancel only puts the window away: it stays initialised and can be opened again.
    QVERIFY(f.window->initDone());
    QCOMPARE(f.window->result(), 0);
}

void MainWindowTest::closeEndsThroughShutDown() {
    Fixture f;
    QVERIFY(f.start());
    platform::SingleInstanceLock lock(QStringLiteral("MainWindowTestLock"), f.dir.path());
    // The lock lies in the temporary folder, apart from that of a running program. It has to be
    // really acquired here, otherwise finding it not held after the close would say nothing.
    QCOMPARE(lock.tryLock(), platform::SingleInstanceLock::Result::Acquired);
    platform::NamedEvents events("/TavrixMainWindowTest_");
    // Three events exist before the close, so the count of 0 at the end shows that the window's
    // shutdown removed them.
    QCOMPARE(events.create(3), 3);
    f.window->setSingleInstanceObjects(&lock, &events);
    bool released = false;
    MainWindowServices s;
    s.presentCount = [] { return 1; };
    s.releaseStore = [&released] { released = true; };
    f.window->setServices(s);
    f.window->setApplyEnabled(true);
    f.open();
    // The spy is set up before the click because the whole shutdown runs inside it: the count is
    // compared straight afterwards, with no event loop in between.
    QSignalSpy finished(f.window.get(), &QDialog::finished);
    QTest::mouseClick(f.window->control(kIdClose), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    // Rejected is 0, the same value as for a dialog still running, so it is the finished signal
    // above that proves the end.
    QCOMPARE(f.window->result(), int(QDialog::Rejected));
    QVERIFY(!f.window->isVisible());
    QVERIFY(!lock.isHeld());
    QCOMPARE(events.count(), 0);
    QVERIFY(released);
    QVERIFY(!f.window->pendingChanges());
}

void MainWindowTest::clockChangeRunsApply() {
    Fixture f;
    QVERIFY(f.start());
    int applies = 0;
    MainWindowServices s;
    // The bool given to done tells whether the keyboard went away during the send. False means the
    // send completed, which is why the pending changes are cleared below. With true they stay, as
    // applyShowsTheBusyIndicatorWhileItRuns checks.
    s.apply = [&applies](std::function<void(bool)> done) {
        ++applies;
        done(false);
    };
    f.window->setServices(s);
    f.window->setApplyEnabled(true);
    QSignalSpy finished(f.window.get(), &CTavrixDlg::applyFinished);
    // Posted, not handled directly, so nothing has happened yet when this returns. The wait for
    // applyFinished runs the event loop that delivers it.
    f.window->postMessage(kMsgTimeChange);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(applies, 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(!f.window->pendingChanges());
    QVERIFY(!f.window->control(kIdApply)->isEnabled());
}

void MainWindowTest::applyShowsTheBusyIndicatorWhileItRuns() {
    Fixture f;
    QVERIFY(f.start());
    std::function<void(bool)> pendingDone;
    MainWindowServices s;
    // Keeps the callback instead of calling it, so the send stays unfinished until the test calls
    // it. That gives the indicator time to appear and step.
    s.apply = [&pendingDone](std::function<void(bool)> done) { pendingDone = std::move(done); };
    f.window->setServices(s);
    f.window->setApplyEnabled(true);
    QSignalSpy finished(f.window.get(), &CTavrixDlg::applyFinished);
    f.window->runCommand(kIdApply);
    QVERIFY(pendingDone);
    // Not at once: only an Apply that lasts shows the indicator.
    QVERIFY(!f.window->busyShown());
    // Due but not yet shown: the Apply has been reported as busy and the indicator is waiting for
    // its delay to pass.
    QVERIFY(f.window->busyDue());
    QTRY_VERIFY(f.window->busyShown());
    QVERIFY(f.window->timerRunning(kTimerBusy));
    // The pictures step while the send runs.
    QTRY_VERIFY(f.window->busyStep() >= 2);
    // A second Apply while one runs does not start another send.
    auto first = pendingDone;
    // The first callback is kept in a copy and the variable emptied, so a second send would show
    // up as the variable being filled again.
    pendingDone = nullptr;
    f.window->runCommand(kIdApply);
    QVERIFY(!pendingDone);
    // The keyboard went mid-Apply: the changes stay pending.
    first(true);
    // The window handles the end of a send from its event queue, so the signal comes after the
    // callback has returned and has to be waited for.
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(f.window->pendingChanges());
    QVERIFY(f.window->control(kIdApply)->isEnabled());
    // Polled because the indicator may stay up for a moment after the last end, the state
    // busyEnding() reports.
    QTRY_VERIFY(!f.window->busyShown());
    QVERIFY(!f.window->timerRunning(kTimerBusy));
}

void MainWindowTest::applyWithoutPendingChangesSendsNothing() {
    Fixture f;
    QVERIFY(f.start());
    int applies = 0;
    MainWindowServices s;
    s.apply = [&applies](std::function<void(bool)> done) {
        ++applies;
        done(false);
    };
    f.window->setServices(s);
    QSignalSpy finished(f.window.get(), &CTavrixDlg::applyFinished);
    f.window->runCommand(kIdApply);
    // applyFinished is emitted even when there was nothing to send, so code waiting for the end of
    // an Apply is not left hanging.
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(applies, 0);
}

void MainWindowTest::aQuickApplyNeverShowsTheIndicator() {
    Fixture f;
    QVERIFY(f.start());
    MainWindowServices s;
    // The send is over before apply returns, the shortest one possible.
    s.apply = [](std::function<void(bool)> done) { done(false); };
    f.window->setServices(s);
    f.window->setApplyEnabled(true);
    QSignalSpy finished(f.window.get(), &CTavrixDlg::applyFinished);
    f.window->runCommand(kIdApply);
    // Still due although done has already been called, since its effect waits in the window's
    // event queue. The next step delivers just that.
    QVERIFY(f.window->busyDue());
    // Only the queued end of the send runs: no timer can fire in between.
    QCoreApplication::sendPostedEvents(f.window.get());
    QCOMPARE(finished.count(), 1);
    QVERIFY(!f.window->busyDue());
    QVERIFY(!f.window->busyShown());
    QVERIFY(!f.window->timerRunning(kTimerBusy));
}

void MainWindowTest::nestedBusyNoticesKeepTheIndicatorUntilTheLast() {
    Fixture f;
    QVERIFY(f.start());
    // The window's Apply and the send on the device worker each report; so does an Apply a
    // profile switch runs with no button pressed.
    f.window->beginBusy();
    // The window counts its busy notices. Two beginnings need two ends: after the first end one is
    // still open and nothing changes, and after the second none is left and the indicator starts
    // to go.
    f.window->beginBusy();
    QTRY_VERIFY(f.window->busyShown());
    f.window->endBusy();
    QVERIFY(f.window->busyShown());
    QVERIFY(!f.window->busyEnding());
    f.window->endBusy();
    QVERIFY(f.window->busyEnding());
    QTRY_VERIFY(!f.window->busyShown());
    QVERIFY(!f.window->timerRunning(kTimerBusy));
    // An end without a beginning changes nothing.
    f.window->endBusy();
    f.window->beginBusy();
    // Shows that the extra end was ignored. Had it taken the count to -1, this beginning would
    // only bring it back to 0 and the indicator would not be due.
    QVERIFY(f.window->busyDue());
    f.window->endBusy();
    QVERIFY(!f.window->busyDue());
}

void MainWindowTest::profHandledOnTheWindowWhileTheWorkerWaits() {
    Fixture f;
    QVERIFY(f.start());
    std::atomic<bool> handledOnWindow{false};
    QObject::connect(f.window.get(), &CTavrixDlg::profilesReloaded, f.window.get(),
                     [&handledOnWindow, w = f.window.get()] {
                         handledOnWindow = QThread::currentThread() == w->thread();
                     });
    QSignalSpy shown(f.window.get(), &CTavrixDlg::profilesReloaded);
    // A wrong tag is ignored.
    QCOMPARE(f.window->handleMessage(kMsgProfiles, kTagOpen, 0), DispatchResult::WrongTag);
    QCOMPARE(shown.count(), 0);
    // The presence worker sends PROF after its reload and waits until the window handled it.
    std::atomic<bool> returned{false};
    // sendMessage blocks the calling thread until the window has handled the message, so it has to
    // come from another thread than the window's.
    std::thread worker([&] {
        f.window->sendMessage(kMsgProfiles, kTagProfiles);
        returned = true;
    });
    // The wait runs the event loop in which the window handles the worker's message. Calling
    // join() straight away would deadlock: this thread would wait for the worker, and the worker
    // for this thread.
    QTRY_VERIFY(returned.load());
    worker.join();
    QCOMPARE(shown.count(), 1);
    QVERIFY(handledOnWindow.load());
}

// Each call is a pair of mode and icon. Mode 0 with an icon shows and remembers it, mode 1 shows
// 142 without remembering it, and mode 0 with icon 0 goes back to the remembered one. In
// playingThenBack 141 is shown and remembered, 142 is shown over it, and the last call brings 141
// back.
void MainWindowTest::trayIconChoice_data() {
    QTest::addColumn<IconCalls>("calls");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<int>("remembered");
    using Calls = IconCalls;
    QTest::newRow("present") << Calls{{0, 141}} << QList<int>{141} << 141;
    QTest::newRow("playingThenBack")
        << Calls{{0, 141}, {1, 0}, {0, 0}} << QList<int>{141, 142, 141} << 141;
    QTest::newRow("sameIconTwiceShownOnce") << Calls{{0, 141}, {0, 141}} << QList<int>{141} << 141;
    QTest::newRow("goneWhilePlaying")
        << Calls{{0, 141}, {1, 0}, {0, 128}} << QList<int>{141, 142, 128} << 128;
    // Nothing was remembered before the playing icon, so going back gives the icon the window
    // started with, 128, and not 142.
    QTest::newRow("playingIsNotRemembered")
        << Calls{{1, 0}, {0, 0}} << QList<int>{142, 128} << 128;
    QTest::newRow("noKeyboardIsAlreadyShown") << Calls{{0, 128}} << QList<int>{} << 128;
}

void MainWindowTest::trayIconChoice() {
    QFETCH(IconCalls, calls);
    QFETCH(QList<int>, shown);
    QFETCH(int, remembered);
    Fixture f;
    QVERIFY(f.start());
    QCOMPARE(f.window->shownTrayIcon(), kIconNoKeyboard);
    // Set up after start(), so the list holds only the changes the calls below cause. Comparing
    // the whole list checks their order, and also that setting the icon already shown emits
    // nothing.
    QSignalSpy changes(f.window.get(), &CTavrixDlg::trayIconChanged);
    for (const auto& [mode, icon] : calls)
        f.window->setTrayIcon(mode, icon);
    QList<int> seen;
    for (const auto& args : changes)
        seen.push_back(args.at(0).toInt());
    QCOMPARE(seen, shown);
    QCOMPARE(f.window->presenceIcon(), remembered);
}

void MainWindowTest::previewTimerRunsOnlyWhileShown() {
    Fixture f;
    QVERIFY(f.start());
    int ticks = 0;
    MainWindowServices s;
    s.presentCount = [] { return 1; };
    s.previewTick = [&ticks] { ++ticks; };
    f.window->setServices(s);
    QVERIFY(!f.window->timerRunning(kTimerPreview));
    f.open();
    QVERIFY(f.window->timerRunning(kTimerPreview));
    // Waiting for two ticks shows that the timer repeats and does not fire just once.
    QTRY_VERIFY(ticks >= 2);
    f.window->hide();
    QVERIFY(!f.window->timerRunning(kTimerPreview));
    QVERIFY(!f.window->timerRunning(kTimerBusy));
    QVERIFY(!f.window->timerRunning(kTimerLighting));
}

void MainWindowTest::aboutBoxOpensAndKeyboardGoneClosesIt() {
    Fixture f;
    QVERIFY(f.start());
    f.window->runCommand(kCmdTrayAbout);
    // A QPointer, because the box may be deleted once it closes. The pointer then turns null, and
    // the wait below accepts that as well as a box that is only hidden.
    QPointer<CAboutDlg> about = f.window->aboutDialog();
    QVERIFY(about);
    QVERIFY(about->isVisible());
    QCOMPARE(about->windowTitle(), QStringLiteral("About Tavrix"));
    QCOMPARE(about->linkAddress(), f.window->webLink());
    QVERIFY(!about->label(CAboutDlg::kIdCopyright)->text().isEmpty());
    QVERIFY(about->label(CAboutDlg::kIdCopyright)->text() != QLatin1String("#Error"));
    f.window->handleMessage(kMsgKeyboardGone, 0, 0);
    QTRY_VERIFY(!about || !about->isVisible());
    // The main window was never opened here, so there may be no focus widget at all. If there is
    // one, it has to be the first profile button.
    QCOMPARE(QApplication::focusWidget() == nullptr ||
                 QApplication::focusWidget() == f.window->control(kIdProfile1),
             true);
}

void MainWindowTest::commandsOverTheMessageQueue() {
    Fixture f;
    QVERIFY(f.start());
    MainWindowServices s;
    s.presentCount = [] { return 1; };
    f.window->setServices(s);
    // What other copies send: OPEN shows, a wrong KILL tag is ignored, 32779 ends.
    f.window->postMessage(kMsgOpen, kTagOpen);
    QTRY_VERIFY(f.window->isVisible());
    QSignalSpy finished(f.window.get(), &QDialog::finished);
    f.window->postMessage(kMsgKill, kTagOpen);
    // Gives the wrongly tagged KILL time to be delivered. Without this, a count of 0 could simply
    // mean that the message was still in the queue.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 0);
    f.window->postMessage(kMsgCommand, kCmdShutDown);
    QTRY_COMPARE(finished.count(), 1);
}

void MainWindowTest::menuButtonOpensRestoreAndBackup() {
    Fixture f;
    QVERIFY(f.start());
    // The profile side plugs Restore and Backup in as command rows.
    std::vector<int> ran;
    f.window->commands().add(kCmdRestore, [&ran](int id) { ran.push_back(id); });
    f.window->commands().add(kCmdBackup, [&ran](int id) { ran.push_back(id); });
    QTest::mouseClick(f.window->control(kIdMenu), Qt::LeftButton);
    auto* menu = f.window->findChild<QMenu*>(QStringLiteral("mainMenu"));
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions[0]->text(), QStringLiteral("Restore from backup…"));
    QCOMPARE(actions[1]->text(), QStringLiteral("Back up to file…"));
    // Triggered in the reverse of their order in the menu, so the recorded ids show that each
    // entry runs its own command.
    actions[1]->trigger();
    actions[0]->trigger();
    QCOMPARE(ran, (std::vector<int>{kCmdBackup, kCmdRestore}));
    menu->close();
}

void MainWindowTest::trayIconsAreFourDistinctPictures() {
    Fixture f;
    std::vector<QImage> icons;
    for (int id : kTrayIconIds) {
        // Reads the pictures straight from the skin folder, so this test needs no start().
        const QImage icon(f.paths.skinFolder + QStringLiteral("tray_%1.png").arg(id));
        QVERIFY2(!icon.isNull(), qPrintable(QString::number(id)));
        QVERIFY(icon.hasAlphaChannel());
        // Brought to one pixel format because images in different formats compare as unequal even
        // when they show the same picture.
        icons.push_back(icon.convertToFormat(QImage::Format_ARGB32));
    }
    // b starts behind a, so each pair is compared once and no picture with itself. Four icons give
    // 3 + 2 + 1 = 6 comparisons.
    for (std::size_t a = 0; a < icons.size(); ++a)
        for (std::size_t b = a + 1; b < icons.size(); ++b)
            QVERIFY2(icons[a] != icons[b],
                     qPrintable(QStringLiteral("%1 = %2").arg(kTrayIconIds[a]).arg(kTrayIconIds[b])));
}

namespace {

// The tray menu's rows as a person reads them: texts, with "-" for a separator.
QStringList menuRows(const QMenu& menu) {
    QStringList rows;
    for (const QAction* a : menu.actions())
        rows << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return rows;
}

QList<QAction*> profileRows(const QMenu& menu) {
    // Recognises the profile rows by their action group, since the other rows belong to none.
    // Being checkable would not do: the row for starting with the desktop is checkable too.
    QList<QAction*> rows;
    for (QAction* a : menu.actions())
        if (a->actionGroup()) rows << a;
    return rows;
}

} // namespace

void MainWindowTest::trayMenuIsTheIconsForTheWholeRun() {
    Fixture f;
    QVERIFY(f.start());
    QMenu* menu = f.window->trayMenu();
    QVERIFY2(menu, "made at INIT, with or without a tray host");
    QCOMPARE(menuRows(*menu),
             (QStringList{"Open", "-", "Profile 1", "Profile 2", "Profile 3", "-",
                          "Start with the desktop", "About", "-", "Exit"}));
    QCOMPARE(menu->defaultAction(), menu->actions().value(0));
    // There is no tray icon without a tray host, but the menu exists either way, so only the link
    // between the two is conditional.
    if (QSystemTrayIcon* tray = f.window->trayIcon()) QCOMPARE(tray->contextMenu(), menu);
    // A language change gives the same menu object new texts: a host keeps what it was given.
    f.languageSettings.storeLanguageId(1036);
    f.window->handleMessage(kMsgLanguage, kTagLanguage, 2);
    // The object has to be the same one, not merely one with equal rows.
    QCOMPARE(f.window->trayMenu(), menu);
    QCOMPARE(menu->actions().value(0)->text(), QString::fromStdString(f.texts.textOf("MENU_11")));
    // Rules out that both sides of the comparison above fell back to the English text.
    QVERIFY(menu->actions().value(0)->text() != QLatin1String("Open"));
}

void MainWindowTest::trayMenuProfilesFollowTheKeyboard() {
    Fixture f;
    QVERIFY(f.start());
    int present = 0;
    MainWindowServices s;
    s.presentCount = [&present] { return present; };
    f.window->setServices(s);
    std::vector<int> ran;
    // These handlers only record the id and switch nothing, so the check can move only through the
    // showActiveProfile calls below.
    for (int id : {kIdProfile1, kIdProfile2, kIdProfile3})
        f.window->commands().add(id, [&ran](int which) { ran.push_back(which); });
    QMenu& menu = *f.window->trayMenu();

    // No keyboard: the group is greyed.
    f.window->setTrayIcon(0, kIconNoKeyboard);
    f.window->handleMessage(kMsgKeyboardGone, 0, 0);
    // The same action pointers are used to the end of the test, which relies on the menu updating
    // its rows in place.
    QList<QAction*> rows = profileRows(menu);
    QCOMPARE(rows.size(), 3);
    for (QAction* a : rows) {
        QVERIFY(!a->isEnabled());
        QVERIFY(a->isCheckable());
    }
    QVERIFY(rows[0]->actionGroup()->isExclusive());

    // The keyboard comes with profile 2 active: enabled, and the check on it.
    present = 1;
    f.window->setTrayIcon(0, kIconKeyboard);
    // Profiles are counted from 0 here, so 1 is the row with the text "Profile 2".
    f.window->showActiveProfile(1);
    for (QAction* a : rows) QVERIFY(a->isEnabled());
    QCOMPARE((QList<bool>{rows[0]->isChecked(), rows[1]->isChecked(), rows[2]->isChecked()}),
             (QList<bool>{false, true, false}));

    // Choosing profile 3 runs the profile button's command; the check moves only when the
    // keyboard reports the switch.
    rows[2]->trigger();
    QCOMPARE(ran, std::vector<int>{kIdProfile3});
    QVERIFY(rows[1]->isChecked());
    QVERIFY(!rows[2]->isChecked());
    f.window->showActiveProfile(2);
    QVERIFY(rows[2]->isChecked());
    QVERIFY(!rows[1]->isChecked());

    // The keyboard goes: greyed again.
    present = 0;
    // This time the icon call comes without a keyboard-gone message, and it has to be enough to
    // grey the rows.
    f.window->setTrayIcon(0, kIconNoKeyboard);
    for (QAction* a : rows) QVERIFY(!a->isEnabled());
}

void MainWindowTest::trayClicksThatOpen_data() {
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("statusNotifier");
    QTest::addColumn<bool>("opens");
    // Of the reasons listed for both kinds of tray, only Trigger depends on the kind: it opens the
    // window on a StatusNotifier tray but not on an XEmbed one, where opening takes a double
    // click.
    QTest::newRow("StatusNotifier primary click (Activate)") << int(QSystemTrayIcon::Trigger) << true << true;
    QTest::newRow("StatusNotifier double click") << int(QSystemTrayIcon::DoubleClick) << true << true;
    QTest::newRow("StatusNotifier menu request") << int(QSystemTrayIcon::Context) << true << false;
    QTest::newRow("StatusNotifier middle click") << int(QSystemTrayIcon::MiddleClick) << true << false;
    QTest::newRow("XEmbed single click") << int(QSystemTrayIcon::Trigger) << false << false;
    QTest::newRow("XEmbed double click") << int(QSystemTrayIcon::DoubleClick) << false << true;
    QTest::newRow("XEmbed right click") << int(QSystemTrayIcon::Context) << false << false;
}

void MainWindowTest::trayClicksThatOpen() {
    QFETCH(int, reason);
    QFETCH(bool, statusNotifier);
    QFETCH(bool, opens);
    // The rule is a static function of the reason and the kind of tray, so it is checked without a
    // window or a tray host.
    QCOMPARE(CTavrixDlg::trayClickOpens(static_cast<QSystemTrayIcon::ActivationReason>(reason),
                                        statusNotifier),
             opens);
}

void MainWindowTest::aboutBoxIsSizedToItsText_data() {
    QTest::addColumn<unsigned>("languageId");
    QTest::newRow("English") << 1033u;
    QTest::newRow("French") << 1036u;
    QTest::newRow("Simplified Chinese") << 2052u;
    QTest::newRow("Traditional Chinese") << 1028u;
}

void MainWindowTest::aboutBoxIsSizedToItsText() {
    QFETCH(unsigned, languageId);
    Fixture f(languageId);
    QVERIFY(f.start());
    f.window->runCommand(kCmdTrayAbout);
    QPointer<CAboutDlg> about = f.window->aboutDialog();
    QVERIFY(about);
    QTRY_VERIFY(about->isVisible());
    // Every text has the room it asks for in the box as it shows: a wrapped text its height
    // at the width it got, the others their whole width.
    for (int id : {CAboutDlg::kIdIntroduction, CAboutDlg::kIdCopyright, CAboutDlg::kIdLink}) {
        QLabel* label = about->label(id);
        QVERIFY(label && !label->text().isEmpty());
        // The label's position is translated into the box's coordinates first, because its own
        // geometry is relative to its direct parent, which need not be the box.
        const QRect inBox(label->mapTo(about.data(), QPoint(0, 0)), label->size());
        QVERIFY2(about->rect().contains(inBox), qPrintable(label->text()));
        // A wrapped text can trade width for height, so its need is worked out from the width it
        // really got. A text on one line is cut off unless it has its full width.
        if (label->wordWrap()) {
            QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                     qPrintable(QStringLiteral("%1: %2 < %3")
                                    .arg(label->text())
                                    .arg(label->height())
                                    .arg(label->heightForWidth(label->width()))));
        } else {
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        }
    }
    QVERIFY(about->okButton()->width() >= about->okButton()->sizeHint().width());
    about->close();
}

// The macro only needs the class declaration, so the slots defined below it are run as well.
QTEST_MAIN(MainWindowTest)
void MainWindowTest::trayMenuStartsWithTheDesktopWhenAsked() {
    QTemporaryDir config;
    // Kept so that the variable can be put back at the end. It is changed before the window is
    // made, so the autostart entry is written to the temporary folder and not to the user's own
    // configuration.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    Fixture f;
    QVERIFY(f.start());
    const QString entry = config.path() + QStringLiteral("/autostart/tavrix.desktop");
    // Fills the menu anew on each call, so the check reflects whether the entry exists at that
    // moment. The row is found by the command id in its data, which does not depend on the
    // language.
    auto autostartItem = [&f](QMenu& menu) -> QAction* {
        f.window->fillTrayMenu(menu);
        for (QAction* a : menu.actions())
            if (a->data().toInt() == kCmdTrayAutostart) return a;
        return nullptr;
    };

    QMenu menu;
    QAction* item = autostartItem(menu);
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("Start with the desktop"));
    QVERIFY(item->isCheckable());
    QVERIFY2(!item->isChecked(), "off by default");
    QVERIFY(!QFile::exists(entry));

    item->trigger();
    QVERIFY(QFile::exists(entry));
    QFile file(entry);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The space in front and the line end behind make sure that /Start is an argument of its own
    // and the last one on its line.
    QVERIFY2(text.contains(QStringLiteral(" /Start\n")), qPrintable(text));
    QVERIFY(autostartItem(menu)->isChecked());

    // The same row works as a switch: triggered while checked, it removes the entry again.
    autostartItem(menu)->trigger();
    QVERIFY(!QFile::exists(entry));
    QVERIFY(!autostartItem(menu)->isChecked());
    // A null value means the variable was not set, which differs from being set but empty, so it
    // is removed rather than set to an empty text.
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

void MainWindowTest::keyboardAccessWarningNamesTheNodeAndTheFix() {
    Fixture f;
    QVERIFY(f.start());
    QVERIFY(!f.window->keyboardAccessPrompt());
    f.window->warnKeyboardAccess(QStringLiteral("/dev/hidraw5"));
    QPointer<QMessageBox> box = f.window->keyboardAccessPrompt();
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QVERIFY2(box->text().contains(QStringLiteral("no access to /dev/hidraw5")), qPrintable(box->text()));
    QVERIFY(box->text().contains(QStringLiteral("/usr/lib/udev/rules.d/70-tavrix.rules")));
    QVERIFY(box->text().contains(QStringLiteral("plug it in again")));
    // Not modal, so the rest of the program can still be used while the warning is open.
    QCOMPARE(box->windowModality(), Qt::NonModal);
    box->close();
    // Closing also deletes the box, possibly only once events are processed, so the pointer is
    // polled until it turns null.
    QTRY_VERIFY(!box);
}

void MainWindowTest::keyboardAccessWarningSpeaksTheLanguageOfTheTexts() {
    Fixture f(1036);
    QVERIFY(f.start());
    f.window->warnKeyboardAccess(QStringLiteral("/dev/hidraw7"));
    QPointer<QMessageBox> box = f.window->keyboardAccessPrompt();
    QVERIFY(box);
    // The expected text is built from the same language texts with the same device path, so it
    // follows any rewording. The French words checked below make sure that it did not come out in
    // another language.
    const QString french = QString::fromStdString(
        f.texts.formatTextOf("MAIN_DEVICE_ACCESS_PROMPT", std::string_view("/dev/hidraw7")));
    QCOMPARE(box->text(), french);
    QVERIFY2(box->text().contains(QStringLiteral("n'a pas accès à /dev/hidraw7")),
             qPrintable(box->text()));
    QVERIFY(box->text().contains(QStringLiteral("/usr/lib/udev/rules.d/70-tavrix.rules")));
    box->close();
    QTRY_VERIFY(!box);
}

#include "MainWindowTest.moc"
