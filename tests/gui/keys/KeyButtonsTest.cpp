// The on-screen keys of the real main window, offscreen: a click on a key button reaches the
// assignment dialog, the painting or the marks according to the window's mode, and the
// buttons show the shown profile's assignments.
#include "app/CTavrixDlg.h"
#include "app/MainKeySelection.h"
#include "app/MainWindowIds.h"
#include "platform/ProgramPaths.h"
#include "platform/QtSettingsStore.h"
#include "profiles/ProfileStore.h"
#include "tests/support/MemorySettings.h"
#include "tests/support/RecordingPrompts.h"
#include "ui/IniFile.h"
#include "ui/LanguageTexts.h"
#include "ui/SkinLayout.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// These are control ids as `button()` takes them, not the store's row numbers: clicking 1058 is
// expected to open row 0x01E, and clicking 1000 row 256.
constexpr int kA = 1058;
constexpr int kEsc = 1022;
constexpr int kG1 = 1000;
constexpr int kG3 = 1002;

// One entry per `openAssignment` call, filled in while that call runs. `highlighted` has to be
// sampled then, because the button's normal picture is put back by the time the click returns.
struct Opened {
    KeyRow row;
    int button;
    bool macroOnly;
    bool highlighted; // the button showed its hover picture as its normal one meanwhile
};

// Member order matters here. The initializer list builds `paths`, `languageSettings`, `texts` and
// `window` from members declared earlier, and destruction runs in reverse, so `keys` goes before
// the targets, prompts, store and window it was built on. The lambdas capture `this`, so a fixture
// must stay where it was constructed.
class Fixture {
public:
    Fixture()
        : paths(platform::ProgramPaths::forExecutable(QStringLiteral(TAVRIX_BINARY_DIR) +
                                                      QStringLiteral("/bin/tavrix"))),
          languageSettings(dir.filePath(QStringLiteral("settings.ini")), [] { return 1033u; }),
          texts(paths.programFolderPath(), languageSettings),
          window(std::make_unique<CTavrixDlg>(paths, texts, settings)),
          store(std::make_unique<ProfileStore>()) {
        initStore(*store);
        targets.openAssignment = [this](KeyRow row, int id, bool macroOnly) {
            CPngButton* b = button(id);
            // Equal cache keys mean both pictures share the same image data, so this detects the
            // hover picture standing in for the normal one without comparing pixels. An id with no
            // such button records false.
            opened.push_back({row, id, macroOnly,
                              b && b->images().normal.cacheKey() == b->images().hover.cacheKey()});
        };
        targets.paintKey = [this](int id) { painted.push_back(id); };
        targets.lightingPanelOn = [this] { return panelOn; };
        // As the program does it: the pending flag reaches the window as a queued call.
        keys = std::make_unique<MainKeySelection>(*window, *store, targets, prompts, texts, [this] {
            // The count rises at once, while the window's flag is set only when the event loop
            // next runs. A test that needs the flag must let events through first. With the window
            // as context object, a call still queued when the window is destroyed is dropped.
            ++pendingMarks;
            QMetaObject::invokeMethod(
                window.get(), [this] { window->setApplyEnabled(true); }, Qt::QueuedConnection);
        });
        keys->addCommands(window->commands());
    }

    // Brings the window up in order: dialog, init message, services, open message, exposure, and
    // only then profile 0. Tests check the result first, since a failure leaves the later steps
    // undone.
    bool start() {
        QString error;
        if (!window->initDialog(error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        window->handleMessage(kMsgInit, kTagInit, 0);
        MainWindowServices s;
        s.presentCount = [] { return 1; };
        // Completes within the call itself, so `sends` counts the requests that got as far as the
        // service.
        s.apply = [this](std::function<void(bool)> done) {
            ++sends;
            done(false);
        };
        window->setServices(s);
        window->handleMessage(kMsgOpen, kTagOpen, 0);
        if (!QTest::qWaitForWindowExposed(window.get())) return false;
        keys->showProfile(0);
        return true;
    }

    // Null when the id has no control or the control is not a `CPngButton`, so `click()` needs an
    // id that names a real button.
    CPngButton* button(int id) const { return qobject_cast<CPngButton*>(window->control(id)); }
    void click(int id) const { QTest::mouseClick(button(id), Qt::LeftButton); }
    // Refers straight into table 0, the one profile 0 shows. Writing through it does not repaint
    // anything; the buttons follow after `refreshKeyButtons()`, or a profile or bank change.
    KeyAssignment& record(KeyRow row) { return store->content.header.tables[0][row]; }
    QString text(const char* key) const { return QString::fromStdString(texts.text(key)); }
    // Whether the button shows exactly its part of the skin picture `file`.
    bool shows(int id, const char* file) const {
        CPngButton* b = button(id);
        // Both images are brought to RGB32 so that the comparison is about pixels and not storage
        // format. The expected part starts at the button's own image offset and has the button's
        // size.
        const QImage shot = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage whole(paths.skinFolder + QString::fromLatin1(file));
        const QImage part =
            whole.copy(QRect(b->imageOffset(), b->size())).convertToFormat(QImage::Format_RGB32);
        // A picture that fails to load counts as not shown.
        return !whole.isNull() && shot == part;
    }

    // Declared first and so removed last, after the language settings whose ini file lies inside
    // it.
    QTemporaryDir dir;
    platform::ProgramPaths paths;
    platform::QtLanguageSettings languageSettings;
    testsupport::MemorySettings settings;
    LanguageTexts texts;
    std::unique_ptr<CTavrixDlg> window;
    std::unique_ptr<ProfileStore> store;
    testsupport::RecordingPrompts prompts;
    KeyClickTargets targets;
    std::unique_ptr<MainKeySelection> keys;

    std::vector<Opened> opened;
    std::vector<int> painted;
    bool panelOn = false;
    int pendingMarks = 0;
    int sends = 0;
};

} // namespace

// Each test builds its own fixture, so edits to the store, the bank and the counters do not carry
// over from one to the next.
class KeyButtonsTest : public QObject {
    Q_OBJECT
private slots:
    void clickInAssignModeOpensTheDialogHighlighted();
    void clickWithThePanelOnPaintsKeysButNotMacroKeys();
    void clickInSwitchModeTogglesTheMark();
    void buttonsShowTheShownProfile();
    void bankBShowsOnTheIndicatorAndG3EditsItsRow();
    void restoreDefaultsAsksThenResetsAndApplies();
};

void KeyButtonsTest::clickInAssignModeOpensTheDialogHighlighted() {
    Fixture f;
    QVERIFY(f.start());
    const qint64 usualNormal = f.button(kA)->images().normal.cacheKey();
    f.click(kA);
    QCOMPARE(f.opened.size(), 1u);
    QCOMPARE(f.opened[0].row, KeyRow(0x01E));
    QCOMPARE(f.opened[0].button, kA);
    QVERIFY(!f.opened[0].macroOnly);
    QVERIFY(f.opened[0].highlighted);
    QCOMPARE(f.button(kA)->images().normal.cacheKey(), usualNormal);

    // The ninth G key in bank 0: rows start at 256 for G1, so index 8 gives 256 + 8 = 264.
    f.click(kIdGKeys[8]);
    QCOMPARE(f.opened.size(), 2u);
    QCOMPARE(f.opened[1].row, KeyRow(264));
    QVERIFY(f.opened[1].macroOnly);
    // Fn and D1 carry no record: nothing opens.
    f.click(kIdFn);
    f.click(kIdDKeys[0]);
    QCOMPARE(f.opened.size(), 2u);
    QVERIFY(f.painted.empty());
}

void KeyButtonsTest::clickWithThePanelOnPaintsKeysButNotMacroKeys() {
    Fixture f;
    QVERIFY(f.start());
    // The targets read this flag through a lambda, so changing it after `start()` takes effect on
    // the next click.
    f.panelOn = true;
    f.click(kA);
    f.click(kIdFn);
    f.click(kIdDKeys[5]);
    QCOMPARE(f.painted, (std::vector<int>{kA, kIdFn, kIdDKeys[5]}));
    QVERIFY(f.opened.empty());
    // A G key still opens its assignment with the panel on, and the painted list stays at the
    // three earlier entries.
    f.click(kG1);
    QCOMPARE(f.opened.size(), 1u);
    QCOMPARE(f.opened[0].row, KeyRow(256));
    QCOMPARE(f.painted.size(), 3u);
}

void KeyButtonsTest::clickInSwitchModeTogglesTheMark() {
    Fixture f;
    QVERIFY(f.start());
    // Gives Esc a kind other than the default, so the check after the click can tell that toggling
    // the mark leaves the assignment alone.
    f.record(0x001).kind = AssignmentKind::Disabled;
    auto* sw = f.button(kIdSwitch);
    QVERIFY(sw);
    const QString functionText = sw->text();
    f.window->runCommand(kIdSwitch);
    QVERIFY(sw->text() != functionText);
    QCOMPARE(sw->text(), f.text("MAIN_SWITCH_COLOR_TEXT"));
    QVERIFY(f.button(kEsc)->keyDisplayMode());
    QVERIFY(!f.button(kEsc)->keyDisplayFlag());
    QVERIFY(f.shows(kEsc, "main_color0.jpg"));

    f.click(kEsc);
    QCOMPARE(f.record(0x001).mark, 1u);
    QCOMPARE(f.record(0x001).kind, AssignmentKind::Disabled);
    QVERIFY(f.button(kEsc)->keyDisplayFlag());
    QVERIFY(f.shows(kEsc, "main_color1.jpg"));
    QVERIFY(!f.button(kA)->keyDisplayFlag());
    QVERIFY(f.shows(kA, "main_color0.jpg"));
    QCOMPARE(f.pendingMarks, 1);
    QVERIFY(f.opened.empty());

    f.click(kEsc);
    QCOMPARE(f.record(0x001).mark, 0u);
    QVERIFY(!f.button(kEsc)->keyDisplayFlag());

    // A language change sets the window's texts again; the caption still tells the mode.
    QCOMPARE(f.window->handleMessage(kMsgLanguage, kTagLanguage, 0), DispatchResult::Handled);
    QCOMPARE(sw->text(), f.text("MAIN_SWITCH_COLOR_TEXT"));
    QVERIFY(f.button(kEsc)->keyDisplayMode());

    f.window->runCommand(kIdSwitch);
    QCOMPARE(sw->text(), functionText);
    QVERIFY(!f.button(kEsc)->keyDisplayMode());
    // The same click that toggled the mark before now opens the assignment, which shows that the
    // second switch command restored the mode and not just the caption.
    f.click(kEsc);
    QCOMPARE(f.opened.size(), 1u);
}

void KeyButtonsTest::buttonsShowTheShownProfile() {
    Fixture f;
    QVERIFY(f.start());
    QVERIFY(!f.button(kA)->isChosen());
    QCOMPARE(f.button(kA)->tooltipText(), QStringLiteral("A"));
    f.record(0x01E).kind = AssignmentKind::SingleKey;
    f.record(0x01E).value = 0x030;
    // Edits profile 1 while profile 0 is shown. Esc must stay unchosen after the refresh and
    // change only once profile 1 is shown.
    f.store->content.header.tables[1][0x001].kind = AssignmentKind::Disabled;
    f.keys->selection().refreshKeyButtons();
    QVERIFY(f.button(kA)->isChosen());
    // A single-key assignment adds its target to the tooltip, here B for value 0x030. A disabled
    // key, as Esc below, gets the `KEY_PROMPT_SET` text alone.
    QCOMPARE(f.button(kA)->tooltipText(), QStringLiteral("A") + f.text("KEY_PROMPT_SET") +
                                              f.text("KEY_PROMPT_SINGLE") + QStringLiteral("B)"));
    QVERIFY(!f.button(kEsc)->isChosen());

    f.keys->showProfile(1);
    QVERIFY(!f.button(kA)->isChosen());
    QVERIFY(f.button(kEsc)->isChosen());
    QCOMPARE(f.button(kEsc)->tooltipText(), QStringLiteral("Esc") + f.text("KEY_PROMPT_SET"));
}

void KeyButtonsTest::bankBShowsOnTheIndicatorAndG3EditsItsRow() {
    Fixture f;
    QVERIFY(f.start());
    const CIniFile layout(f.paths.mainSkinFile.toStdString());
    // Works out the expected picture offset from the skin's layout file, so the test holds no
    // coordinates of its own.
    auto tile = [&](const char* key) {
        const SplitButtonLayout l =
            layoutSplitButton(layout, kSkinButtonSection, "LOCK_AB", kSkinButtonSection2, key);
        return QPoint(l.sourceX, l.sourceY);
    };
    // Were the two offsets equal, the indicator checks below would pass even if the picture never
    // moved.
    QVERIFY(tile("LOCK_AB0") != tile("LOCK_AB1"));
    // Bank B's rows start at 265 for G1, so G3 is 265 + 2 = 267. No refresh follows the edit:
    // `setBank()` has to update the buttons itself.
    f.record(267).kind = AssignmentKind::Disabled;
    f.keys->selection().setBank(1);
    QCOMPARE(f.button(kIdBankIndicator)->imageOffset(), tile("LOCK_AB1"));
    QVERIFY(f.button(kG3)->isChosen());
    QCOMPARE(f.button(kG3)->tooltipText(), QStringLiteral("G3") + f.text("KEY_PROMPT_SET"));
    f.click(kG3);
    QCOMPARE(f.opened.size(), 1u);
    QCOMPARE(f.opened[0].row, KeyRow(267));

    f.keys->selection().setBank(0);
    QCOMPARE(f.button(kIdBankIndicator)->imageOffset(), tile("LOCK_AB0"));
    QVERIFY(!f.button(kG3)->isChosen());
    QCOMPARE(f.button(kG3)->tooltipText(), QStringLiteral("G3"));
}

void KeyButtonsTest::restoreDefaultsAsksThenResetsAndApplies() {
    Fixture f;
    QVERIFY(f.start());
    f.record(0x01E).kind = AssignmentKind::Disabled;
    f.record(265).kind = AssignmentKind::Disabled; // G1 of bank B
    f.keys->selection().refreshKeyButtons();
    // Must exist before the clicks, since a spy records only signals emitted after it is created.
    QSignalSpy applied(f.window.get(), &CTavrixDlg::applyFinished);

    f.prompts.answer = false;
    f.click(kIdRestoreDefaults);
    QCOMPARE(f.prompts.questions.size(), 1u);
    QCOMPARE(f.record(0x01E).kind, AssignmentKind::Disabled);
    // Runs whatever the declined click might have queued, so that the zero counts below mean
    // nothing was applied, not that it was still waiting.
    QCoreApplication::processEvents();
    QCOMPARE(applied.count(), 0);
    QCOMPARE(f.sends, 0);

    f.prompts.answer = true;
    f.click(kIdRestoreDefaults);
    QCOMPARE(f.prompts.questions.size(), 2u);
    QCOMPARE(f.record(0x01E).kind, AssignmentKind::Default);
    // Bank 0 is the one shown, and the reset leaves bank B's G1 row as it was.
    QCOMPARE(f.record(265).kind, AssignmentKind::Disabled);
    QVERIFY(!f.button(kA)->isChosen());
    QCOMPARE(f.pendingMarks, 1);
    // `wait()` succeeds only on a signal emitted while it runs, so the apply has to finish from
    // the event loop, after the click has returned. The queued call that enables Apply is
    // delivered there too.
    QVERIFY(applied.wait(2000));
    // The edit went out: Apply sent it rather than finding nothing pending.
    QCOMPARE(f.sends, 1);
    QVERIFY(!f.window->pendingChanges());
}

QTEST_MAIN(KeyButtonsTest)
#include "KeyButtonsTest.moc"
