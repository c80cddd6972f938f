// The person's changes in the window over the in-process virtual keyboard, offscreen, with the
// window's own message boxes: the profile-switch question keeps the changes when answered with
// Enter and switches nothing with Escape; an Apply that fails and a keyboard that comes back
// while changes wait both say so in the window, and the Apply button stays lit.
#include "app/CTavrixDlg.h"
#include "app/ChangeNotice.h"
#include "app/DeviceSide.h"
#include "app/MainWindowIds.h"
#include "app/WindowPrompts.h"
#include "keys/KeyMap.h"
#include "platform/ProgramPaths.h"
#include "platform/QtSettingsStore.h"
#include "profiles/ProfileStore.h"
#include "tests/support/InProcessDeviceLibrary.h"
#include "tests/support/MemorySettings.h"
#include "ui/LanguageTexts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>

using namespace tavrix;
using namespace tavrix::app;

namespace {

constexpr KeyCode kA = 0x1E, kB = 0x30;

class Fixture {
public:
    Fixture()
        : paths(platform::ProgramPaths::forExecutable(QStringLiteral(TAVRIX_BINARY_DIR) +
                                                      QStringLiteral("/bin/tavrix"))),
          languageSettings(dir.filePath(QStringLiteral("settings.ini")), [] { return 1033u; }),
          texts(paths.programFolderPath(), languageSettings), window(paths, texts, settings),
          prompts(window),
          side(std::make_unique<DeviceSide>(window, lib.table(), prompts, texts,
                                            (dir.path() + QStringLiteral("/")).toStdString())) {}

    ~Fixture() {
        prompts.close();
        side->close();
    }

    // Laid out, past INIT, with the keyboard's configuration in the store.
    bool start() {
        QSignalSpy reloaded(&window, &CTavrixDlg::profilesReloaded);
        window.setServices(side->services());
        side->addCommands(window.commands());
        side->bringUp();
        QString error;
        if (!window.initDialog(error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        window.handleMessage(kMsgInit, kTagInit, 0);
        return QTest::qWaitFor([&] { return reloaded.count() > 0; }, 20000);
    }
    // An edit as the assignment dialog makes it: key A of profile 0 sends B.
    void editA() {
        {
            std::lock_guard lock(side->store().lock);
            side->store().content.header.tables[0][keyRowFromCode(kA)] =
                KeyAssignment{AssignmentKind::SingleKey, 0, kB, 0, 0};
        }
        side->markPending();
    }
    KeyAssignment storedA() {
        std::lock_guard lock(side->store().lock);
        return side->store().content.header.tables[0][keyRowFromCode(kA)];
    }
    // Key A of the keyboard's profile 0 as the keyboard holds it.
    KeyAssignment keyboardA() {
        const auto maps = lib.keyboard().area("keyMaps");
        std::array<std::uint8_t, kKeyMapBlockBytes> bytes{};
        std::copy_n(maps.begin(), bytes.size(), bytes.begin());
        AssignmentTable table{};
        decodeKeyMap(table, readKeyMapBlock(bytes), builtInDefaultMatrix());
        return table[keyRowFromCode(kA)];
    }
    bool applyLit() { return window.control(kIdApply)->isEnabled(); }
    // Waits until everything queued on the device worker so far has run.
    bool deviceWorkerIdle() {
        auto done = std::make_shared<std::atomic<bool>>(false);
        side->runOnDeviceWorker([done] { *done = true; });
        return QTest::qWaitFor([&] { return done->load(); }, 20000);
    }
    QMessageBox* notice() {
        return window.findChild<QMessageBox*>(QString::fromLatin1(kChangeNoticeName));
    }
    // The English text of `key` up to its first conversion, to find it inside a notice.
    QString textStart(const char* key) {
        const QString t = QString::fromStdString(texts.text(key));
        return t.left(t.indexOf(QLatin1Char('%')));
    }

    QTemporaryDir dir;
    platform::ProgramPaths paths;
    platform::QtLanguageSettings languageSettings;
    testsupport::MemorySettings settings;
    LanguageTexts texts;
    testsupport::InProcessDeviceLibrary lib;
    CTavrixDlg window;
    WindowPrompts prompts;
    std::unique_ptr<DeviceSide> side;
};

// Answers the next modal message box with `key` once it is up, noting its text and whether
// Yes was its default button.
class BoxAnswer : public QObject {
public:
    explicit BoxAnswer(Qt::Key key) : key_(key) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            timer_.stop();
            text = box->text();
            yesIsDefault = static_cast<QAbstractButton*>(box->defaultButton()) ==
                           box->button(QMessageBox::Yes);
            hasCancel = box->button(QMessageBox::Cancel) != nullptr;
            QTest::keyClick(box, key_);
            answered = true;
        });
        timer_.start(20);
    }
    QString text;
    bool yesIsDefault = false;
    bool hasCancel = false;
    bool answered = false;

private:
    Qt::Key key_;
    QTimer timer_;
};

} // namespace

class KeptEditsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void enterOnTheSwitchQuestionSendsTheEditsThenSwitches();
    void escapeOnTheSwitchQuestionSwitchesNothingAndKeepsTheEdits();
    void aFailedApplySaysSoInTheWindowAndApplyStaysLit();
    void editsSurviveAnUnplugAndPlugAndTheWindowSaysSo();
};

void KeptEditsWindowTest::enterOnTheSwitchQuestionSendsTheEditsThenSwitches() {
    Fixture f;
    QVERIFY(f.start());
    f.editA();
    QTRY_VERIFY(f.applyLit());

    BoxAnswer answer(Qt::Key_Return);
    f.window.runCommand(kIdProfile2);
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered, 20000);
    QCOMPARE(answer.text, QString::fromStdString(f.texts.text("PROFILE_SELECT_PROMPT")));
    QVERIFY(answer.yesIsDefault);
    QVERIFY(answer.hasCancel);

    QTRY_COMPARE_WITH_TIMEOUT(int(f.lib.keyboard().area("info")[10]), 1, 20000);
    QVERIFY(f.deviceWorkerIdle());
    // The edit reached profile 0 (the one it was made for) before the switch.
    QCOMPARE(f.keyboardA().kind, AssignmentKind::SingleKey);
    QCOMPARE(f.keyboardA().value, kB);
    QTRY_VERIFY(!f.applyLit());
}

void KeptEditsWindowTest::escapeOnTheSwitchQuestionSwitchesNothingAndKeepsTheEdits() {
    Fixture f;
    QVERIFY(f.start());
    f.editA();
    QTRY_VERIFY(f.applyLit());

    BoxAnswer answer(Qt::Key_Escape);
    f.window.runCommand(kIdProfile3);
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered, 20000);
    QVERIFY(f.deviceWorkerIdle());
    QCoreApplication::processEvents();

    QCOMPARE(int(f.lib.keyboard().area("info")[10]), 0);
    QCOMPARE(f.storedA().value, kB);
    QCOMPARE(f.keyboardA().kind, AssignmentKind::Default);
    QVERIFY(f.applyLit());
}

void KeptEditsWindowTest::aFailedApplySaysSoInTheWindowAndApplyStaysLit() {
    Fixture f;
    QVERIFY(f.start());
    // The count follows PROF; without it Open shows the "no keyboard" box instead.
    QTRY_VERIFY(f.side->presentCount() > 0);
    f.window.openWindow();
    QTRY_VERIFY(f.window.isVisible());
    f.editA();
    QTRY_VERIFY(f.applyLit());
    f.lib.keyboard().injectFault(VirtualKeyboard::FaultKind::Refuse, 100000);
    QSignalSpy finished(&f.window, &CTavrixDlg::applyFinished);

    f.window.runCommand(kIdApply);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    f.lib.keyboard().injectFault(VirtualKeyboard::FaultKind::None, 0);

    QTRY_VERIFY(f.notice());
    QVERIFY(f.notice()->isVisible());
    QVERIFY2(f.notice()->text().contains(f.textStart("MAIN_APPLY_NOT_SENT")),
             qPrintable(f.notice()->text()));
    QVERIFY(
        f.notice()->text().contains(QString::fromStdString(f.texts.text("MAIN_REASON_REFUSED"))));
    QVERIFY(f.applyLit());
    QCOMPARE(f.storedA().value, kB);
}

void KeptEditsWindowTest::editsSurviveAnUnplugAndPlugAndTheWindowSaysSo() {
    Fixture f;
    QVERIFY(f.start());
    f.editA();
    QTRY_VERIFY(f.applyLit());
    QSignalSpy reloaded(&f.window, &CTavrixDlg::profilesReloaded);

    f.lib.unplug();
    f.lib.waitIdle();
    f.lib.plug();
    QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 1, 20000);

    QTRY_VERIFY(f.notice());
    QCOMPARE(f.notice()->text(),
             QString::fromStdString(f.texts.text("MAIN_EDITS_NOT_ON_KEYBOARD")));
    QVERIFY(f.applyLit());
    QCOMPARE(f.storedA().value, kB);
    QCOMPARE(f.keyboardA().kind, AssignmentKind::Default);

    // Apply then sends it.
    f.notice()->close();
    QSignalSpy finished(&f.window, &CTavrixDlg::applyFinished);
    f.window.runCommand(kIdApply);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    QCOMPARE(f.keyboardA().value, kB);
    QVERIFY(!f.applyLit());
}

QTEST_MAIN(KeptEditsWindowTest)
#include "KeptEditsWindowTest.moc"
