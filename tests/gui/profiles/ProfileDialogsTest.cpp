// The profile manager (control 1005) and the firmware update dialog (command 32780) opened by
// the main window, with the device side on the in-process virtual keyboard. Each modal dialog
// is driven from inside its own event loop; whatever a case leaves open is closed after it.
#include "app/ProfileDialogs.h"

#include "app/CTavrixDlg.h"
#include "app/DeviceSide.h"
#include "app/MainWindowIds.h"
#include "platform/ProgramPaths.h"
#include "platform/QtSettingsStore.h"
#include "profiles/ProfileFile.h"
#include "profiles/widgets/CTavrix_DlgProfile.h"
#include "profiles/widgets/CTavrix_DlgUpdate.h"
#include "profiles/widgets/DialogPrompts.h"
#include "tests/support/InProcessDeviceLibrary.h"
#include "tests/support/MemorySettings.h"
#include "tests/support/RecordingPrompts.h"
#include "ui/LanguageTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// The command bytes the cases look for. They are compared with byte 3 of each logged frame, which
// is where commands() and sent() read a frame's command.
constexpr std::uint8_t kCmdBootMode = 0xEE;
constexpr std::uint8_t kCmdReadInfo = 3;
constexpr std::uint8_t kCmdWriteInfo = 4;
constexpr std::uint8_t kCmdReadKeyMap = 7;
// Frame index 18 carries byte 10 of the information block when kCmdWriteInfo sends it. The same
// byte 10 is poked by start() and read back by keyboardProfile(), so the three must stay in step.
constexpr std::size_t kProfileByte = 8 + 10; // payload starts at byte 8

// The person at the dialogs: messages in order, the file answers given in turn (an empty
// answer, or none left, is a cancelled file dialog) and the file dialogs asked for.
class RecordingDialogPrompts : public DialogPrompts {
public:
    QStringList messages;
    QStringList answers;
    QList<FileChoice> choices;
    void message(QWidget*, const QString& text) override { messages << text; }
    QString chooseFile(QWidget*, const FileChoice& choice) override {
        choices << choice;
        // Answers are used up in the order the dialogs ask, so a case that presses Add and then
        // Load must list the Add answer first. The empty check comes first because takeFirst()
        // needs a non-empty list.
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    // Questions in order; answered from `yesNo` in turn, No when none is left.
    QStringList questions;
    QList<bool> yesNo;
    bool ask(QWidget*, const QString& text) override {
        questions << text;
        // The emptiness test must stay on the left: it stops takeFirst() from running on an empty
        // list and turns a missing answer into No.
        return !yesNo.isEmpty() && yesNo.takeFirst();
    }
};

QString binFolder() {
    // The result ends in a slash, so callers append a file or folder name directly.
    return QStringLiteral(TAVRIX_BINARY_DIR) + QStringLiteral("/bin/");
}

// One complete program for one case: the main window, the device side and the two dialogs around a
// virtual keyboard. Paths to the skin and texts come from the build's bin folder, while the
// language settings, profile data and backups go into a temporary folder that each fixture owns.
class Fixture {
public:
    Fixture()
        : paths(platform::ProgramPaths::forExecutable(binFolder() + QStringLiteral("tavrix"))),
          languageSettings(dir.filePath(QStringLiteral("language.ini")), [] { return 1033u; }),
          texts(paths.programFolderPath(), languageSettings), window(paths, texts, settings) {}

    // The dialogs were built on the device side, and the device side on the window, the keyboard
    // table and the prompts. They are torn down in that order, explicitly, while everything they
    // were given still lives.
    ~Fixture() {
        dialogs.reset();
        device.reset();
    }

    // The keyboard on `activeProfile`, the device side and both dialogs wired as the program
    // wires them, the window past INIT, and the first attach handled.
    bool start(int activeProfile) {
        // The profile is set in the keyboard's own memory before the device side exists, so the
        // first attach already finds it. With start(1) the manager later opens with row 1 ticked.
        const std::uint8_t profile = static_cast<std::uint8_t>(activeProfile);
        if (!lib.keyboard().poke("info", 10, std::span(&profile, 1))) return false;
        device = std::make_unique<DeviceSide>(window, lib.table(), modelPrompts, texts,
                                              dataFolder().toStdString());
        dialogs =
            std::make_unique<ProfileDialogs>(window, *device, paths, settings, texts, &prompts,
                                             [this](const QString& reason) { fatal << reason; });
        // The services are a local object that both sides fill: the device side supplies its part,
        // the dialogs add theirs, and then the window receives the finished set. Handing it over
        // earlier would leave the window without the dialogs' entries.
        MainWindowServices services = device->services();
        dialogs->addServices(services);
        window.setServices(services);
        device->addCommands(window.commands());
        dialogs->addCommands(window.commands());
        device->bringUp();
        QString error;
        if (!window.initDialog(error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        window.handleMessage(kMsgInit, kTagInit, 0);
        // The attach ends with the cache file written from the keyboard.
        if (!QTest::qWaitFor([this] { return QFileInfo::exists(cachePath()); }, 20000))
            return false;
        // One more turn of the event loop lets work already queued behind the cache file run
        // before the log is cleared.
        QTest::qWait(0);
        // The attach itself exchanges frames with the keyboard. Clearing the log here makes
        // commands() and sent() report what the case causes, so a check such as
        // !sent(kCmdWriteInfo) speaks about the dialog alone.
        lib.keyboard().clearFrameLog();
        return true;
    }

    QString dataFolder() const {
        return dir.filePath(QStringLiteral("ZM402LX")) + QLatin1Char('/');
    }
    // The cache file carries no suffix on disk, yet the stored profile list names it with ".fwc"
    // added. The three built-in rows of the manager all show this one name.
    QString cachePath() const { return dataFolder() + QStringLiteral("$Profile0"); }
    QString text(const char* key) const { return QString::fromStdString(texts.textOf(key)); }

    // Reduces the frame log to its command bytes in sending order, so cases can check order and
    // count with plain algorithms. The result is a snapshot; frames sent afterwards need a new
    // call.
    std::vector<std::uint8_t> commands() {
        std::vector<std::uint8_t> out;
        for (const auto& frame : lib.keyboard().frameLog())
            out.push_back(frame[3]);
        return out;
    }
    bool sent(std::uint8_t command) {
        // commands() builds a new vector on each call, so it is kept in a local: begin and end
        // must come from the same one.
        const auto c = commands();
        return std::find(c.begin(), c.end(), command) != c.end();
    }
    int keyboardProfile() { return lib.keyboard().area("info").at(10); }

    // Runs `body` inside the modal loop of the dialog command `command` opens; the dialog is
    // closed afterwards if `body` left it open. False when the dialog never ran.
    template <typename Dialog>
    bool inDialog(int command, std::function<Dialog*()> find, std::function<void(Dialog&)> body) {
        bool ran = false;
        QTimer::singleShot(0, &window, [&] {
            Dialog* d = find();
            // No dialog at this point leaves `ran` false, which the caller's QVERIFY turns into a
            // failure.
            if (!d) return;
            ran = true;
            body(*d);
            // A body that pressed OK or Cancel, or whose update succeeded, has already closed the
            // dialog. Otherwise it must be rejected here, or runCommand() would never return.
            if (d->isVisible()) d->reject();
        });
        window.runCommand(command);
        return ran;
    }
    bool inManager(std::function<void(CTavrix_DlgProfile&)> body) {
        // The dialog type is named explicitly because a lambda is not a std::function and the
        // compiler cannot deduce the type from it.
        return inDialog<CTavrix_DlgProfile>(
            kIdProfiles, [this] { return dialogs->profileManager(); }, std::move(body));
    }
    bool inUpdate(std::function<void(CTavrix_DlgUpdate&)> body) {
        return inDialog<CTavrix_DlgUpdate>(
            kCmdUpdateDialog, [this] { return dialogs->updateDialog(); }, std::move(body));
    }

    // Declaration order matters, because members are built from top to bottom and destroyed in
    // reverse. The folder precedes the language settings kept in it, paths and language settings
    // precede the texts, and texts and settings precede the window. Being first, the folder is
    // also removed last, after everything that may write into it.
    QTemporaryDir dir;
    platform::ProgramPaths paths;
    platform::QtLanguageSettings languageSettings;
    testsupport::MemorySettings settings;
    LanguageTexts texts;
    testsupport::InProcessDeviceLibrary lib;
    CTavrixDlg window;
    testsupport::RecordingPrompts modelPrompts;
    RecordingDialogPrompts prompts;
    // Reasons reported through the dialogs' fatal callback. They are collected instead of ending
    // the process, so a case can check that there were none.
    QStringList fatal;
    std::unique_ptr<DeviceSide> device;
    std::unique_ptr<ProfileDialogs> dialogs;
};

bool checked(CTavrix_DlgProfile& m, int row) {
    QTableWidgetItem* item = m.table()->item(row, 0);
    // A row that does not exist or has no item in column 0 counts as unticked.
    return item && item->checkState() == Qt::Checked;
}

// Checks that the button exists and is enabled before pressing it, because a disabled button
// swallows the click and the case would fail later with a less telling message. The QVERIFY calls
// return from this helper alone, so the calling case carries on after a failure.
void click(QAbstractButton* b) {
    QVERIFY(b);
    QVERIFY(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
}

// A program folder whose skin lacks `missing`, with everything else of this build's skin.
QString skinWithout(const QTemporaryDir& dir, const QString& missing) {
    const QString folder = dir.filePath(QStringLiteral("prog/"));
    QDir().mkpath(folder + QStringLiteral("Skins"));
    const QDir skins(binFolder() + QStringLiteral("Skins"));
    for (const QString& name : skins.entryList(QDir::Files))
        if (name != missing)
            QFile::copy(skins.filePath(name), folder + QStringLiteral("Skins/") + name);
    return folder + QStringLiteral("tavrix");
}

bool writeScript(const QString& path, const QByteArray& body, QFile::Permissions permissions) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(body);
    // The file must be closed before it is run: Linux refuses to execute a file that is still open
    // for writing.
    f.close();
    return f.setPermissions(permissions);
}

constexpr QFile::Permissions kRunnable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kNotRunnable = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

// Each case builds its own Fixture, and a slot ending in _data supplies the rows for the slot of
// the same name. The pending update path and the picture counters are static in the dialog classes
// and outlive a Fixture, so cases that leave a path behind clear it at their end.
class ProfileDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void managerOpensWithTheActiveProfileTicked();
    void tickingEnablesApplyAndCancelChangesNothing();
    void applyStoresTheListAndSwitchesToTheTickedRow();
    void okAppliesAndCloses();
    void applyWithEveryRowDeletedStoresOnlyTheCount();
    void addWritesANewProfileFileAndLoadOnlyNamesOne();
    void addThatCannotWriteAppendsNothing();
    void aTickBeyondTheOnBoardProfilesSwitchesNothing();
    void aSwitchElsewhereTicksTheRowOrAsksAboutChanges();
    void closedFromOutside_data();
    void closedFromOutside();
    void helpKeyOpensTheHelp();
    void picturesLoadOnceOverManyOpenings();
    void aMissingPictureEndsTheProgram_data();
    void aMissingPictureEndsTheProgram();

    void updateWithoutAProgramSendsNothing_data();
    void updateWithoutAProgramSendsNothing();
    void updateStartsTheUpdaterAfterTheBootFrame();
    void theBootFrameWaitsForTheKeyboardWorkBeforeIt();
    void updateThatCannotEnterBootModeStartsNothing();
    void aFailedBackupAsksAndNoSendsNothing();
    void updaterThatDoesNotStartSaysHowToRecover();
    void openChoosesFromThePackageFolder();
    void backupWritesAValidFileAndSaysSo();
};

// ---- profile manager ---------------------------------------------------------------------------

void ProfileDialogsTest::managerOpensWithTheActiveProfileTicked() {
    Fixture f;
    QVERIFY(f.start(1));
    // Starts at a value the counter should never show. The count is read while the dialog is open
    // and compared after it closed, to show that it goes to 1 and back to 0.
    int openCount = -1;
    QVERIFY(f.inManager([&](CTavrix_DlgProfile& m) {
        openCount = f.device->profileManagerState().openCount();
        QCOMPARE(m.table()->rowCount(), 3);
        QCOMPARE(m.table()->columnCount(), 3);
        QCOMPARE(m.table()->horizontalHeaderItem(0)->text(), QStringLiteral("激活"));
        QCOMPARE(m.table()->horizontalHeaderItem(1)->text(), QStringLiteral("名称"));
        QCOMPARE(m.table()->horizontalHeaderItem(2)->text(), QStringLiteral("路径"));
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(m.table()->item(r, 1)->text(), QStringLiteral("$Profile0"));
            QCOMPARE(m.table()->item(r, 2)->text(), f.dataFolder());
            // The three rows share one name and folder, so the tick is what tells the active
            // profile apart. With start(1) row 1 is ticked and rows 0 and 2 are not.
            QCOMPARE(checked(m, r), r == 1);
        }
        QVERIFY(!m.button(CTavrix_DlgProfile::kIdApply)->isEnabled());
        QVERIFY(!f.device->managerHasUnappliedChanges());
        // Laid out by Profile.ini, inside the window.
        QVERIFY(m.rect().contains(m.table()->geometry()));
        QVERIFY(m.table()->pos() != QPoint(1, 1));
    }));
    QCOMPARE(openCount, 1);
    QCOMPARE(f.device->profileManagerState().openCount(), 0);
    QVERIFY(f.fatal.isEmpty());
}

void ProfileDialogsTest::tickingEnablesApplyAndCancelChangesNothing() {
    Fixture f;
    QVERIFY(f.start(1));
    QVERIFY(f.inManager([&](CTavrix_DlgProfile& m) {
        // The table reports a changed item synchronously, so the previous tick must already be
        // gone when this call returns. The checks that follow run without returning to the event
        // loop.
        m.table()->item(2, 0)->setCheckState(Qt::Checked);
        QVERIFY(checked(m, 2));
        QVERIFY(!checked(m, 1)); // single tick
        QVERIFY(m.button(CTavrix_DlgProfile::kIdApply)->isEnabled());
        QVERIFY(f.device->managerHasUnappliedChanges());
        click(m.button(CTavrix_DlgProfile::kIdCancel));
        QVERIFY(!m.isVisible());
    }));
    // Gives queued work a turn first, so a switch wrongly started by Cancel has a chance to show
    // up in the checks below.
    QTest::qWait(0);
    QVERIFY(!f.sent(kCmdWriteInfo));
    QCOMPARE(f.keyboardProfile(), 1);
    QVERIFY(f.settings.values.empty());
    QVERIFY(!f.device->managerHasUnappliedChanges());
}

void ProfileDialogsTest::applyStoresTheListAndSwitchesToTheTickedRow() {
    Fixture f;
    QVERIFY(f.start(1));
    QVERIFY(f.inManager([&](CTavrix_DlgProfile& m) {
        // The spy is created before the click, so the signal is counted however early it comes.
        // The wait further down keeps the event loop turning inside the modal dialog while the
        // keyboard is being switched.
        QSignalSpy finished(&m, &CTavrix_DlgProfile::applyFinished);
        m.table()->item(2, 0)->setCheckState(Qt::Checked);
        click(m.button(CTavrix_DlgProfile::kIdApply));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QVERIFY(!m.button(CTavrix_DlgProfile::kIdApply)->isEnabled());
        QVERIFY(m.isVisible()); // Apply keeps the dialog open
    }));
    const std::string cacheFwc = (f.cachePath() + QStringLiteral(".fwc")).toStdString();
    // PROFILE00 holds the number of rows and the rows follow from PROFILE01. Three rows give "3"
    // and three paths, four entries in all, so nothing else may have been stored.
    QCOMPARE(f.settings.value("PROFILES", "PROFILE00", ""), std::string("3"));
    for (const char* name : {"PROFILE01", "PROFILE02", "PROFILE03"})
        QCOMPARE(f.settings.value("PROFILES", name, ""), cacheFwc);
    QCOMPARE(f.settings.values.size(), std::size_t{4});

    // The switch: the information block read (3) and written back (4) with byte 10 = 2.
    const auto frames = f.lib.keyboard().frameLog();
    // Starting at frames.size() marks "not found", and the two checks after the loop depend on it:
    // the first rules out a missing write frame, the second guarantees that frames[write - 1]
    // exists. The frame directly before the write must be the read, since the block is read,
    // changed in one byte and written back.
    std::size_t write = frames.size();
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames[i][3] == kCmdWriteInfo) {
            write = i;
            break;
        }
    QVERIFY(write < frames.size());
    QVERIFY(write > 0);
    QCOMPARE(frames[write - 1][3], kCmdReadInfo);
    QCOMPARE(int(frames[write][kProfileByte]), 2);
    QCOMPARE(f.keyboardProfile(), 2);
    // The main window follows: the third profile button is drawn chosen.
    auto* third = qobject_cast<CPngButton*>(f.window.control(kIdProfile3));
    QVERIFY(third);
    QTRY_VERIFY(third->isChosen());
    QVERIFY(!f.window.pendingChanges());
}

void ProfileDialogsTest::okAppliesAndCloses() {
    Fixture f;
    QVERIFY(f.start(2));
    bool closed = false;
    QVERIFY(f.inManager([&](CTavrix_DlgProfile& m) {
        m.table()->item(0, 0)->setCheckState(Qt::Checked);
        click(m.button(CTavrix_DlgProfile::kIdOk));
        // Recorded directly after the click, before inDialog() could close the dialog itself. OK
        // closes without waiting for the switch, which is why the keyboard's profile is polled
        // further down, after the modal loop has ended.
        closed = !m.isVisible();
    }));
    QVERIFY(closed);
    QCOMPARE(f.device->profileManagerState().openCount(), 0);
    QCOMPARE(f.settings.value("PROFILES", "PROFILE00", ""), std::string("3"));
    QTRY_COMPARE_WITH_TIMEOUT(f.keyboardProfile(), 0, 20000);
}

void ProfileDialogsTest::applyWithEveryRowDeletedStoresOnlyTheCount() {
    Fixture f;
    QVERIFY(f.start(1));
    f.settings.setValue("PROFILES", "PROFILE01", "/old/entry.fwc"); // an earlier list
    QVERIFY(f.inManager([&](CTavrix_DlgProfile& m) {
        QSignalSpy finished(&m, &CTavrix_DlgProfile::applyFinished);
        for (int i = 0; i < 3; ++i) {
            // The remaining rows move up after each deletion, so row 0 is selected each time.
            // Three rounds empty the three-row list.
            m.table()->selectRow(0);
            click(m.button(CTavrix_DlgProfile::kIdDelete));
        }
        QCOMPARE(m.table()->rowCount(), 0);
        QCOMPARE(m.list().ticked(), -1);
        // With nothing selected Delete removes nothing more.
        QTest::mouseClick(m.button(CTavrix_DlgProfile::kIdDelete), Qt::LeftButton);
        QCOMPARE(m.table()->rowCount(), 0);
        click(m.button(CTavrix_DlgProfile::kIdApply));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    }));
    // An empty list stores the count "0" and leaves older entries alone. The planted PROFILE01
    // survives beside the new PROFILE00, two values in all, and the count of zero says that the
    // old entry no longer belongs to the list.
    QCOMPARE(f.settings.value("PROFILES", "PROFILE00", ""), std::string("0"));
    QCOMPARE(f.settings.value("PROFILES", "PROFILE01", ""), std::string("/old/entry.fwc"));
    QCOMPARE(f.settings.values.size(), std::size_t{2});
    // With no row left, ticked() is -1, so there is nothing to switch to and the keyboard stays on
    // its profile.
    QVERIFY(!f.sent(kCmdWriteInfo));
    QCOMPARE(f.keyboardProfile(), 1);
}

void ProfileDialogsTest::addWritesANewProfileFileAndLoadOnlyNamesOne() {
    Fixture f;
    QVERIFY(f.start(0));
    const QString added = f.dir.filePath(QStringLiteral("added")); // no extension given
    const QString loaded = f.dir.filePath(QStringLiteral("elsewhere.fwc"));
    // The first answer goes to Add and the second to Load. Their rows follow the three built-in
    // ones, at indexes 3 and 4, and show the file name without its suffix.
    f.prompts.answers = {added, loaded};
    QVERIFY(f.inManager([&](CTavrix_DlgProfile& m) {
        click(m.button(CTavrix_DlgProfile::kIdAdd));
        click(m.button(CTavrix_DlgProfile::kIdLoad));
        QCOMPARE(m.table()->rowCount(), 5);
        QCOMPARE(m.table()->item(3, 1)->text(), QStringLiteral("added"));
        QCOMPARE(m.table()->item(3, 2)->text(), f.dir.path() + QLatin1Char('/'));
        QCOMPARE(m.table()->item(4, 1)->text(), QStringLiteral("elsewhere"));
        QVERIFY(m.button(CTavrix_DlgProfile::kIdApply)->isEnabled());
    }));
    // Add proposed the data folder and the new-profile name; Load the data folder's *.fwc.
    QCOMPARE(f.prompts.choices.size(), 2);
    QVERIFY(f.prompts.choices[0].save);
    QCOMPARE(f.prompts.choices[0].proposed, f.dataFolder() + f.text("PROFILE_NEW"));
    QCOMPARE(f.prompts.choices[0].defaultSuffix, QStringLiteral("fwc"));
    QVERIFY(!f.prompts.choices[1].save);
    QCOMPARE(f.prompts.choices[1].proposed, f.dataFolder() + QStringLiteral("*.fwc"));
    // Add wrote the default profile file; Load did not create or open anything.
    const auto written = readProfileFile((added + QStringLiteral(".fwc")).toStdString());
    QVERIFY(written.has_value());
    QCOMPARE(QFileInfo(added + QStringLiteral(".fwc")).size(), qint64(32832));
    QVERIFY(!QFileInfo::exists(loaded));
    QVERIFY(f.prompts.messages.isEmpty());
}

void ProfileDialogsTest::addThatCannotWriteAppendsNothing() {
    Fixture f;
    QVERIFY(f.start(0));
    // The folders in this path do not exist, so creating the file fails for every user, root
    // included, whom missing write permission would not stop.
    const QString unwritable = f.dir.filePath(QStringLiteral("no/such/folder/new.fwc"));
    f.prompts.answers = {unwritable};
    QVERIFY(f.inManager([&](CTavrix_DlgProfile& m) {
        click(m.button(CTavrix_DlgProfile::kIdAdd));
        QCOMPARE(m.table()->rowCount(), 3);
        QVERIFY(!m.button(CTavrix_DlgProfile::kIdApply)->isEnabled());
    }));
    QCOMPARE(f.prompts.messages.size(), 1);
    QVERIFY(f.prompts.messages[0].contains(unwritable));
    // The placeholder is checked first because section() returns the whole text when the separator
    // is absent. With it present, the next check compares the part before "%s", so a text like
    // "Cannot write %s!" would have to open the message with "Cannot write ".
    QVERIFY(f.text("PROFILE_NEW_ERROR").contains(QStringLiteral("%s")));
    QVERIFY(f.prompts.messages[0].startsWith(
        f.text("PROFILE_NEW_ERROR").section(QStringLiteral("%s"), 0, 0)));
}

void ProfileDialogsTest::aTickBeyondTheOnBoardProfilesSwitchesNothing() {
    Fixture f;
    QVERIFY(f.start(1));
    const QString loaded = f.dir.filePath(QStringLiteral("fourth.fwc"));
    f.prompts.answers = {loaded};
    QVERIFY(f.inManager([&](CTavrix_DlgProfile& m) {
        QSignalSpy finished(&m, &CTavrix_DlgProfile::applyFinished);
        click(m.button(CTavrix_DlgProfile::kIdLoad));
        // Rows 0 to 2 stand for the keyboard's own profiles, so index 3 is the first one beyond
        // them. Apply still stores the list with a count of 4 and still reports that it finished,
        // but it shows a message instead of writing to the keyboard.
        m.table()->item(3, 0)->setCheckState(Qt::Checked);
        click(m.button(CTavrix_DlgProfile::kIdApply));
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    }));
    QCOMPARE(f.prompts.messages, QStringList{f.text("PROFILE_NOT_ON_BOARD")});
    QCOMPARE(f.settings.value("PROFILES", "PROFILE00", ""), std::string("4"));
    QCOMPARE(f.settings.value("PROFILES", "PROFILE04", ""), loaded.toStdString());
    QVERIFY(!f.sent(kCmdWriteInfo));
    QCOMPARE(f.keyboardProfile(), 1);
}

void ProfileDialogsTest::aSwitchElsewhereTicksTheRowOrAsksAboutChanges() {
    Fixture f;
    QVERIFY(f.start(1));
    QVERIFY(f.inManager([&](CTavrix_DlgProfile& m) {
        // No unapplied changes: the switch goes ahead and the manager ticks the new row.
        f.window.runCommand(kIdProfile1);
        QTRY_VERIFY_WITH_TIMEOUT(checked(m, 0), 20000);
        QVERIFY(!checked(m, 1));
        QCOMPARE(f.keyboardProfile(), 0);
        QVERIFY(f.modelPrompts.questions.empty());

        // Unapplied changes in the manager: the switch asks first (answered No here).
        m.table()->item(2, 0)->setCheckState(Qt::Checked);
        QVERIFY(f.device->managerHasUnappliedChanges());
        f.window.runCommand(kIdProfile2);
        // No gives up the manager's changes, not the switch. Row 2 was ticked and the command
        // asked for the second profile, so ending on 1 instead of 2 shows that the command won.
        // The previous profile was 0, which makes 1 a real change.
        QTRY_COMPARE_WITH_TIMEOUT(f.keyboardProfile(), 1, 20000);
    }));
    // Exactly one question for the two switches: the first, made without unapplied changes, must
    // not have asked.
    QCOMPARE(f.modelPrompts.questions,
             std::vector<std::string>{f.texts.textOf("PROFILE_SELECT_PROMPT")});
}

void ProfileDialogsTest::closedFromOutside_data() {
    QTest::addColumn<bool>("manager");
    QTest::addColumn<bool>("shutDown");
    QTest::newRow("manager, keyboard gone") << true << false;
    QTest::newRow("update dialog, keyboard gone") << false << false;
    QTest::newRow("manager, program exit") << true << true;
    QTest::newRow("update dialog, program exit") << false << true;
}

void ProfileDialogsTest::closedFromOutside() {
    QFETCH(bool, manager);
    QFETCH(bool, shutDown);
    Fixture f;
    QVERIFY(f.start(0));
    bool closed = false;
    auto closeFromOutside = [&](QDialog& d) {
        if (shutDown)
            f.window.shutDown();
        else
            f.window.handleMessage(kMsgKeyboardGone, 0, 0);
        // Taken here, inside the body, because inDialog() rejects whatever is still open
        // afterwards and would hide a dialog that had ignored the event.
        closed = !d.isVisible();
    };
    if (manager)
        QVERIFY(f.inManager([&](CTavrix_DlgProfile& m) { closeFromOutside(m); }));
    else
        QVERIFY(f.inUpdate([&](CTavrix_DlgUpdate& d) { closeFromOutside(d); }));
    QVERIFY(closed);
    QCOMPARE(f.device->profileManagerState().openCount(), 0);
}

void ProfileDialogsTest::helpKeyOpensTheHelp() {
    // The manager by itself, so the help page is counted instead of opened in a browser.
    QTemporaryDir dir;
    const platform::ProgramPaths paths =
        platform::ProgramPaths::forExecutable(binFolder() + QStringLiteral("tavrix"));
    platform::QtLanguageSettings languageSettings(dir.filePath(QStringLiteral("l.ini")),
                                                  [] { return 1033u; });
    LanguageTexts texts(paths.programFolderPath(), languageSettings);
    testsupport::MemorySettings settings;
    ProfileManagerState state;
    RecordingDialogPrompts prompts;
    int helps = 0;
    ProfileManagerServices services;
    services.help = [&] { ++helps; };
    CTavrix_DlgProfile manager(paths.profileSkinFile, state, settings, texts, prompts, services);
    QString error;
    // prepare() must succeed before the dialog is shown, and its error text becomes the failure
    // message. show() does not block, so the keys can be sent directly without a queued timer.
    QVERIFY2(manager.prepare(error), qPrintable(error));
    manager.show();
    QTest::keyClick(&manager, Qt::Key_F1);
    QCOMPARE(helps, 1);
    QTest::keyClick(&manager, Qt::Key_A);
    QCOMPARE(helps, 1);
}

void ProfileDialogsTest::picturesLoadOnceOverManyOpenings() {
    Fixture f;
    QVERIFY(f.start(0));
    // Each dialog is opened once before the counters are read, so the later openings are measured
    // against pictures already loaded. The counters are static and earlier cases may have raised
    // them, hence "at least 1" and not an exact number.
    QVERIFY(f.inManager([](CTavrix_DlgProfile&) {}));
    QVERIFY(f.inUpdate([](CTavrix_DlgUpdate&) {}));
    const int managerLoads = CTavrix_DlgProfile::pictureLoads();
    const int updateLoads = CTavrix_DlgUpdate::pictureLoads();
    QVERIFY(managerLoads >= 1);
    QVERIFY(updateLoads >= 1);
    for (int i = 0; i < 4; ++i) {
        QVERIFY(f.inManager([](CTavrix_DlgProfile&) {}));
        QVERIFY(f.inUpdate([](CTavrix_DlgUpdate&) {}));
    }
    // A second window of the same skin (as after a restart of the dialogs) loads nothing either.
    ProfileDialogs again(f.window, *f.device, f.paths, f.settings, f.texts, &f.prompts,
                         [&](const QString& r) { f.fatal << r; });
    QTimer::singleShot(0, &f.window, [&] { again.profileManager()->reject(); });
    again.openProfileManager();
    QCOMPARE(CTavrix_DlgProfile::pictureLoads(), managerLoads);
    QCOMPARE(CTavrix_DlgUpdate::pictureLoads(), updateLoads);
    QVERIFY(f.fatal.isEmpty());
}

void ProfileDialogsTest::aMissingPictureEndsTheProgram_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("missing");
    QTest::newRow("manager over") << kIdProfiles << QStringLiteral("Profile_over.jpg");
    QTest::newRow("manager down") << kIdProfiles << QStringLiteral("Profile_down.jpg");
    QTest::newRow("manager mask") << kIdProfiles << QStringLiteral("profile_mask.bmp");
    QTest::newRow("update over") << kCmdUpdateDialog << QStringLiteral("update_over.jpg");
    QTest::newRow("update normal") << kCmdUpdateDialog << QStringLiteral("update_normal.jpg");
}

void ProfileDialogsTest::aMissingPictureEndsTheProgram() {
    QFETCH(int, command);
    QFETCH(QString, missing);
    Fixture f;
    QVERIFY(f.start(0));
    QTemporaryDir broken;
    const platform::ProgramPaths paths =
        platform::ProgramPaths::forExecutable(skinWithout(broken, missing));
    QStringList fatal;
    // The fixture starts with the complete skin, and just this separate set of dialogs uses the
    // incomplete one. Its failures go to the local list, not to f.fatal.
    ProfileDialogs dialogs(f.window, *f.device, paths, f.settings, f.texts, &f.prompts,
                           [&](const QString& r) { fatal << r; });
    // No timer is queued to close a dialog, because opening must give up before a modal loop
    // starts. An open count of 0 afterwards confirms that nothing was left registered as open.
    if (command == kIdProfiles)
        dialogs.openProfileManager();
    else
        dialogs.openUpdateDialog();
    QCOMPARE(fatal.size(), 1);
    // The reason may name either the picture itself or the layout file that refers to it.
    QVERIFY2(fatal[0].contains(missing) || fatal[0].contains(QStringLiteral(".ini")),
             qPrintable(fatal[0]));
    QCOMPARE(f.device->profileManagerState().openCount(), 0);
}

// ---- firmware update dialog -------------------------------------------------------------------

void ProfileDialogsTest::updateWithoutAProgramSendsNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QStringLiteral("empty") << QString::fromUtf8(kUpdateNoFileText);
    QTest::newRow("missing") << QStringLiteral("missing") << QString::fromUtf8(kUpdateNoFileText);
    QTest::newRow("not runnable") << QStringLiteral("plain")
                                  << QString::fromUtf8(kUpdateCannotRunText);
    QTest::newRow("folder") << QStringLiteral("folder") << QString::fromUtf8(kUpdateCannotRunText);
}

void ProfileDialogsTest::updateWithoutAProgramSendsNothing() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    Fixture f;
    QVERIFY(f.start(0));
    // Stays empty for the "empty" row. The "missing" row names a file that was never created, and
    // both lead to the no-file message.
    QString path;
    if (kind == QLatin1String("missing")) path = f.dir.filePath(QStringLiteral("gone.sh"));
    if (kind == QLatin1String("plain")) {
        path = f.dir.filePath(QStringLiteral("updater.sh"));
        QVERIFY(writeScript(path, "#!/bin/sh\nexit 0\n", kNotRunnable));
    }
    // A folder normally carries execute bits, so looking at the mode alone would accept it. It
    // must be refused like a plain file that is not runnable.
    if (kind == QLatin1String("folder")) path = f.dir.path();
    CTavrix_DlgUpdate::setPendingUpdatePath(path);
    QVERIFY(f.inUpdate([&](CTavrix_DlgUpdate& d) {
        QCOMPARE(d.pathLabel()->text(), path);
        click(d.button(CTavrix_DlgUpdate::kIdUpdate));
        QVERIFY(d.isVisible());
    }));
    QCOMPARE(f.prompts.messages, QStringList{message});
    QVERIFY(!f.sent(kCmdBootMode));
    // Nothing was tried, so the choice stays for another attempt.
    QCOMPARE(CTavrix_DlgUpdate::pendingUpdatePath(), path);
    // The path is static, so it is cleared to keep it out of the cases that follow.
    CTavrix_DlgUpdate::setPendingUpdatePath(QString());
}

void ProfileDialogsTest::updateStartsTheUpdaterAfterTheBootFrame() {
    Fixture f;
    QVERIFY(f.start(0));
    const QString marker = f.dir.filePath(QStringLiteral("updater-ran"));
    const QString updater = f.dir.filePath(QStringLiteral("updater.sh"));
    // The script writes to a temporary name and then renames it, so the marker appears with its
    // content complete. Waiting for the file to exist would otherwise risk reading it half
    // written. "$#" is the number of arguments, so a launch without arguments leaves "args:0".
    QVERIFY(writeScript(updater,
                        "#!/bin/sh\necho \"args:$#\" > '" + marker.toUtf8() + ".tmp'\nmv '" +
                            marker.toUtf8() + ".tmp' '" + marker.toUtf8() + "'\n",
                        kRunnable));
    CTavrix_DlgUpdate::setPendingUpdatePath(updater);
    bool closedByUpdate = false;
    QVERIFY(f.inUpdate([&](CTavrix_DlgUpdate& d) {
        click(d.button(CTavrix_DlgUpdate::kIdUpdate));
        QVERIFY(d.working()); // the frame goes out from the device worker
        QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), 20000);
        // Reached just when the wait above succeeded, since a failed one returns from the lambda.
        // This tells a dialog closed by the update from one closed afterwards by inDialog().
        closedByUpdate = true;
    }));
    QVERIFY(closedByUpdate);
    // The keyboard was backed up before it was handed over, and the dialog named the file.
    const QStringList backups =
        QDir(f.dataFolder() + QStringLiteral("backups"))
            .entryList({QStringLiteral("before-update-*.fwc")}, QDir::Files);
    QCOMPARE(backups.size(), 1);
    const QString backup = f.dataFolder() + QStringLiteral("backups/") + backups.front();
    QVERIFY(readProfileFile(backup.toStdString()));
    QCOMPARE(f.prompts.messages.size(), 1);
    QVERIFY2(f.prompts.messages.front().contains(backup), qPrintable(f.prompts.messages.front()));
    QVERIFY(f.prompts.questions.isEmpty());
    const auto commands = f.commands();
    const auto bootAt = std::find(commands.begin(), commands.end(), kCmdBootMode);
    // The search stops at the boot frame and returns bootAt when no key map read came before it.
    // This shows that the backup was read from the keyboard while it still answered as a keyboard.
    QVERIFY(std::find(commands.begin(), bootAt, kCmdReadKeyMap) != bootAt);
    // The boot frame went out: 04, no checksum, EE EE, nothing else.
    const auto frames = f.lib.keyboard().frameLog();
    std::vector<std::uint8_t> boot;
    for (const auto& frame : frames)
        if (frame[3] == kCmdBootMode) {
            QVERIFY(boot.empty()); // exactly one
            boot.assign(frame.begin(), frame.end());
        }
    // The whole frame is compared, not just its command: 64 bytes with 4 at index 0, 0xEE at
    // indexes 3 and 4, and zero everywhere else.
    std::vector<std::uint8_t> expected(64, 0);
    expected[0] = 4;
    expected[3] = expected[4] = kCmdBootMode;
    QCOMPARE(boot, expected);
    // The updater is a separate process that runs on after the dialog has closed, so its marker is
    // waited for.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 20000);
    QFile ran(marker);
    QVERIFY(ran.open(QIODevice::ReadOnly));
    QCOMPARE(ran.readAll().trimmed(), QByteArray("args:0"));
    QCOMPARE(CTavrix_DlgUpdate::pendingUpdatePath(), QString());
    // Opened again, the dialog shows no path.
    QVERIFY(f.inUpdate([&](CTavrix_DlgUpdate& d) { QCOMPARE(d.pathLabel()->text(), QString()); }));
}

void ProfileDialogsTest::theBootFrameWaitsForTheKeyboardWorkBeforeIt() {
    Fixture f;
    QVERIFY(f.start(0));
    const QString updater = f.dir.filePath(QStringLiteral("updater.sh"));
    QVERIFY(writeScript(updater, "#!/bin/sh\nexit 0\n", kRunnable));
    QVERIFY(f.inUpdate([](CTavrix_DlgUpdate&) {})); // laid out before the clock matters
    // A slow keyboard, so the manager's switch and reload are still running when Update is
    // clicked in the update dialog opened over the manager.
    f.lib.keyboard().setLatencyMicroseconds(20000);
    QVERIFY(f.inManager([&](CTavrix_DlgProfile& m) {
        m.table()->item(1, 0)->setCheckState(Qt::Checked);
        click(m.button(CTavrix_DlgProfile::kIdApply));
        CTavrix_DlgUpdate::setPendingUpdatePath(updater);
        // Two modal loops are nested here: the update dialog runs inside the manager's body. Apply
        // is deliberately not waited for, so the update is requested while the switch is still
        // under way.
        QVERIFY(f.inUpdate([&](CTavrix_DlgUpdate& d) {
            click(d.button(CTavrix_DlgUpdate::kIdUpdate));
            QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), 20000);
        }));
    }));
    f.lib.keyboard().setLatencyMicroseconds(0);
    const auto commands = f.commands();
    QVERIFY(std::count(commands.begin(), commands.end(), kCmdWriteInfo) == 1);
    QCOMPARE(std::count(commands.begin(), commands.end(), kCmdBootMode), 1);
    // The boot frame came after every frame of the switch and the reload, never inside them
    // (what the lighting side queues later may follow it).
    const auto boot = std::find(commands.begin(), commands.end(), kCmdBootMode);
    QVERIFY(std::find(commands.begin(), boot, kCmdReadKeyMap) != boot);
    // Searching from the boot frame to the end must find neither command. One hit would mean that
    // the boot frame had slipped in between the frames of the switch or the reload.
    for (std::uint8_t c : {kCmdWriteInfo, kCmdReadKeyMap})
        QVERIFY2(std::find(boot, commands.end(), c) == commands.end(),
                 qPrintable(QString::number(c)));
    // The switch to row 1 was completed before the keyboard was handed over, and not dropped in
    // favour of the update.
    QCOMPARE(f.keyboardProfile(), 1);
}

void ProfileDialogsTest::aFailedBackupAsksAndNoSendsNothing() {
    Fixture f;
    QVERIFY(f.start(0));
    const QString updater = f.dir.filePath(QStringLiteral("updater.sh"));
    QVERIFY(writeScript(updater, "#!/bin/sh\nexit 0\n", kRunnable));
    // A file where the backups' folder belongs: no backup can be written.
    QFile blocker(f.dataFolder() + QStringLiteral("backups"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CTavrix_DlgUpdate::setPendingUpdatePath(updater);
    QVERIFY(f.inUpdate([&](CTavrix_DlgUpdate& d) {
        click(d.button(CTavrix_DlgUpdate::kIdUpdate));
        // No yes/no answer has been queued, so the prompt answers No. The dialog then has to stay
        // open and idle, with the path kept for another attempt.
        QTRY_COMPARE_WITH_TIMEOUT(f.prompts.questions.size(), 1, 20000);
        QVERIFY(d.isVisible());
        QVERIFY(!d.working());
    }));
    QVERIFY(f.prompts.questions.front().contains(QStringLiteral("before-update-")));
    QVERIFY(!f.sent(kCmdBootMode));
    QVERIFY(f.prompts.messages.isEmpty());
    QCOMPARE(CTavrix_DlgUpdate::pendingUpdatePath(), updater);

    // Yes goes on without a backup.
    f.prompts.yesNo = {true};
    QVERIFY(f.inUpdate([&](CTavrix_DlgUpdate& d) {
        click(d.button(CTavrix_DlgUpdate::kIdUpdate));
        QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), 20000);
    }));
    // The prompts are shared by both openings, so this total of 2 is one question from each
    // attempt.
    QCOMPARE(f.prompts.questions.size(), 2);
    QVERIFY(f.sent(kCmdBootMode));
    QVERIFY(f.prompts.messages.isEmpty()); // no backup to name
    CTavrix_DlgUpdate::setPendingUpdatePath(QString());
}

void ProfileDialogsTest::updateThatCannotEnterBootModeStartsNothing() {
    Fixture f;
    QVERIFY(f.start(0));
    const QString updater = f.dir.filePath(QStringLiteral("updater.sh"));
    const QString marker = f.dir.filePath(QStringLiteral("updater-ran"));
    QVERIFY(writeScript(updater, "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n", kRunnable));
    CTavrix_DlgUpdate::setPendingUpdatePath(updater);
    // Every send refused, so the boot frame is refused whatever lighting read goes before it.
    // The backup before it fails as well, and the person chooses to go on without one.
    f.lib.keyboard().injectFault(VirtualKeyboard::FaultKind::Refuse, 100000);
    // The refused backup leads to a question first, and without this Yes the update would stop
    // there and never reach the boot frame.
    f.prompts.yesNo = {true};
    QVERIFY(f.inUpdate([&](CTavrix_DlgUpdate& d) {
        click(d.button(CTavrix_DlgUpdate::kIdUpdate));
        QTRY_COMPARE_WITH_TIMEOUT(f.prompts.messages.size(), 1, 20000);
        QVERIFY(d.isVisible());
        QVERIFY(!d.working());
    }));
    // The keyboard answers again from here on, so the checks and the fixture's teardown do not run
    // against a refusing device.
    f.lib.keyboard().injectFault(VirtualKeyboard::FaultKind::None, 0);
    QCOMPARE(f.prompts.messages, QStringList{QString::fromUtf8(kUpdateNoBootModeText)});
    // The launch was never tried: the path stays, and so the updater cannot have run.
    QCOMPARE(CTavrix_DlgUpdate::pendingUpdatePath(), updater);
    QVERIFY(!QFileInfo::exists(marker));
    CTavrix_DlgUpdate::setPendingUpdatePath(QString());
}

void ProfileDialogsTest::updaterThatDoesNotStartSaysHowToRecover() {
    Fixture f;
    QVERIFY(f.start(0));
    // Runnable by its mode bits, but no program the system can start.
    const QString updater = f.dir.filePath(QStringLiteral("broken-updater"));
    // The length of 16 covers the two control bytes and the 14 characters after them. There is
    // neither a "#!" line nor a known program header, so the system refuses to start the file in
    // spite of its execute bit.
    QVERIFY(writeScript(updater, QByteArray("\x01\x02 not a program", 16), kRunnable));
    CTavrix_DlgUpdate::setPendingUpdatePath(updater);
    QVERIFY(f.inUpdate([&](CTavrix_DlgUpdate& d) {
        click(d.button(CTavrix_DlgUpdate::kIdUpdate));
        QTRY_COMPARE_WITH_TIMEOUT(f.prompts.messages.size(), 1, 20000);
        QVERIFY(d.isVisible());
        // Unlike a refused boot frame, a failed launch clears the path, because this attempt did
        // get as far as starting the program.
        QCOMPARE(d.pathLabel()->text(), QString());
    }));
    // The boot frame has already gone out when the launch fails. That is why the message adds the
    // replug hint to the ordinary cannot-run text.
    QVERIFY(f.sent(kCmdBootMode));
    QCOMPARE(f.prompts.messages.size(), 1);
    QCOMPARE(f.prompts.messages[0], QString::fromUtf8(kUpdateCannotRunText) + QLatin1Char('\n') +
                                        f.text("UPDATE_REPLUG_HINT"));
    QCOMPARE(CTavrix_DlgUpdate::pendingUpdatePath(), QString());
}

void ProfileDialogsTest::openChoosesFromThePackageFolder() {
    Fixture f;
    QVERIFY(f.start(0));
    QVERIFY(QFileInfo(f.paths.packageFolder).isDir());
    // Open moves the process into the package folder. The old folder is restored before the
    // comparisons, because a failing one returns at once and would leave later cases running in
    // the wrong place.
    const QString before = QDir::currentPath();
    const QString chosen = f.dir.filePath(QStringLiteral("updater.sh"));
    f.prompts.answers = {chosen, QString()};
    QString shownAfterChoice;
    QString shownAfterCancel;
    QVERIFY(f.inUpdate([&](CTavrix_DlgUpdate& d) {
        click(d.button(CTavrix_DlgUpdate::kIdOpen));
        shownAfterChoice = d.pathLabel()->text();
        // The second answer is empty, a cancelled file dialog. It clears the earlier choice
        // instead of keeping it, both on the label and in the pending path.
        click(d.button(CTavrix_DlgUpdate::kIdOpen));
        shownAfterCancel = d.pathLabel()->text();
    }));
    const QString current = QDir::currentPath();
    QDir::setCurrent(before);
    QCOMPARE(shownAfterChoice, chosen);
    QCOMPARE(shownAfterCancel, QString());
    QCOMPARE(CTavrix_DlgUpdate::pendingUpdatePath(), QString());
    QCOMPARE(f.prompts.choices.size(), 2);
    QCOMPARE(f.prompts.choices[0].folder, f.paths.packageFolder);
    QVERIFY(f.prompts.choices[0].executablesOnly);
    QVERIFY(!f.prompts.choices[0].save);
    // Canonical paths are compared, so a symbolic link or a trailing slash in either path makes no
    // difference.
    QCOMPARE(QFileInfo(current).canonicalFilePath(),
             QFileInfo(f.paths.packageFolder).canonicalFilePath());
}

void ProfileDialogsTest::backupWritesAValidFileAndSaysSo() {
    Fixture f;
    QVERIFY(f.start(0));
    const QString target = f.dir.filePath(QStringLiteral("before-update")); // ".fwc" is added
    const QString unwritable = f.dir.filePath(QStringLiteral("no/folder/x.fwc"));
    f.prompts.answers = {target, unwritable};
    QVERIFY(f.inUpdate([&](CTavrix_DlgUpdate& d) {
        click(d.button(CTavrix_DlgUpdate::kIdBackup));
        // The backup finishes after the click has returned, so its message is awaited before the
        // second one is started. The second goes to a folder that does not exist and must report
        // failure without closing the dialog.
        QTRY_COMPARE_WITH_TIMEOUT(f.prompts.messages.size(), 1, 20000);
        click(d.button(CTavrix_DlgUpdate::kIdBackup));
        QTRY_COMPARE_WITH_TIMEOUT(f.prompts.messages.size(), 2, 20000);
        QVERIFY(d.isVisible());
    }));
    // The extra parentheses keep the comma inside the braces from being taken as a macro argument
    // separator.
    QCOMPARE(f.prompts.messages, (QStringList{QString::fromUtf8(kBackupDoneText),
                                              QString::fromUtf8(kBackupFailedText)}));
    QVERIFY(f.prompts.choices[0].save);
    QCOMPARE(f.prompts.choices[0].defaultSuffix, QStringLiteral("fwc"));
    const QString written = target + QStringLiteral(".fwc");
    QVERIFY(QFileInfo::exists(written));
    QVERIFY(!f.sent(kCmdBootMode));

    // The file is judged by the separate command-line program, not by the code that wrote it.
    QProcess validate;
    validate.start(binFolder() + QStringLiteral("tavrixctl"),
                   {QStringLiteral("validate"), written});
    QVERIFY(validate.waitForFinished(60000));
    // An exit code means something just after a normal exit, so a crash is ruled out first.
    QCOMPARE(validate.exitStatus(), QProcess::NormalExit);
    QVERIFY2(validate.exitCode() == 0, validate.readAllStandardError().constData());
    // And the same check refuses a file that is not a backup.
    const QString bogus = f.dir.filePath(QStringLiteral("bogus.fwc"));
    // One hundred bytes of "x" have to be rejected; otherwise the exit code of 0 above would prove
    // nothing about the backup.
    QVERIFY(writeScript(bogus, QByteArray(100, 'x'), kNotRunnable));
    validate.start(binFolder() + QStringLiteral("tavrixctl"), {QStringLiteral("validate"), bogus});
    QVERIFY(validate.waitForFinished(60000));
    QVERIFY(validate.exitCode() != 0);
}

// The generated main creates the QApplication that these widgets need. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ProfileDialogsTest)
#include "ProfileDialogsTest.moc"
