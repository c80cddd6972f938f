// Per-key colours in the real main window, offscreen, over the in-process keyboard: with the
// panel on in the user mode a click paints the key in the keyboard and the user-mode file; a
// G key still opens the assignment dialog and paints nothing; in another mode nothing is sent.
#include "app/CTavrixDlg.h"
#include "app/DeviceSide.h"
#include "app/LightingWiring.h"
#include "app/MainWindowIds.h"
#include "app/NoticeBoxes.h"
#include "app/UserColourWiring.h"
#include "device/CommandPacket.h"
#include "device/DeviceConstants.h"
#include "keys/KeyCode.h"
#include "lighting/UserModeFile.h"
#include "lighting/widgets/LightingPanel.h"
#include "platform/ProgramPaths.h"
#include "platform/QtSettingsStore.h"
#include "tests/support/InProcessDeviceLibrary.h"
#include "tests/support/MemorySettings.h"
#include "tests/support/RecordingPrompts.h"
#include "ui/IniFile.h"
#include "ui/LanguageTexts.h"
#include "ui/widgets/CPngButton.h"
#include "ui/widgets/CSkinColorBtn.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

using namespace tavrix;
using namespace tavrix::app;

namespace {

constexpr int kA = 1058;
constexpr int kEsc = 1022;
constexpr int kFn = 1174;
constexpr int kG3 = 1002;
constexpr int kPaintTool = 1164;

using Bytes = std::vector<std::uint8_t>;

class Fixture {
public:
    Fixture()
        : paths(platform::ProgramPaths::forExecutable(QStringLiteral(TAVRIX_BINARY_DIR) +
                                                      QStringLiteral("/bin/tavrix"))),
          languageSettings(dir.filePath(QStringLiteral("settings.ini")), [] { return 1033u; }),
          texts(paths.programFolderPath(), languageSettings),
          window(std::make_unique<CTavrixDlg>(paths, texts, settings)),
          dataFolder(platform::toPath(dir.filePath(QStringLiteral("ZM402LX")))) {}

    ~Fixture() {
        if (side) side->close();
        side.reset();
    }

    bool start() {
        initUserModeFolder(dataFolder, platform::toPath(paths.skinFolder), prompts, texts);
        side = std::make_unique<DeviceSide>(*window, lib.table(), prompts, texts,
                                            dataFolder.string() + "/");
        window->setServices(side->services());
        side->addCommands(window->commands());
        side->bringUp();
        QString error;
        if (!window->initDialog(error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        panel = &plugLightingPanel(*window, *side, texts);
        new UserColourWiring(*window, *side, *panel, dataFolder, platform::toPath(paths.skinFolder),
                             prompts, texts);
        side->keyClickTargets().openAssignment = [this](KeyRow, int id, bool) {
            opened.push_back(id);
        };
        window->handleMessage(kMsgInit, kTagInit, 0);
        // Opened before the presence worker has counted the keyboard, the window would only
        // show its parentless "no keyboard" box, which outlives the fixture.
        if (!QTest::qWaitFor([this] { return side->presentCount() > 0; }, 20000)) return false;
        window->handleMessage(kMsgOpen, kTagOpen, 0);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    lighting::LightingPanelState& state() { return side->lightingPanel(); }
    void click(int id) {
        QTest::mouseClick(qobject_cast<CPngButton*>(window->control(id)), Qt::LeftButton);
    }
    Bytes slot(int s) {
        const auto area = lib.keyboard().area("keyColours");
        return Bytes(area.begin() + 3 * s, area.begin() + 3 * s + 3);
    }
    int lightingMode() { return lib.keyboard().area("lighting")[0]; }
    // Waits until everything queued on the device worker so far has run.
    bool workerIdle() {
        auto done = std::make_shared<std::atomic<bool>>(false);
        side->runOnDeviceWorker([done] { *done = true; });
        return QTest::qWaitFor([done] { return done->load(); }, 20000);
    }
    bool chooseMode(int mode) {
        const int position = state().modeList().listPosition(mode);
        if (position < 0) return false;
        panel->chooseModeAt(position);
        return QTest::qWaitFor([&] { return lightingMode() == mode; }, 20000);
    }

    QTemporaryDir dir;
    platform::ProgramPaths paths;
    platform::QtLanguageSettings languageSettings;
    testsupport::MemorySettings settings;
    LanguageTexts texts;
    testsupport::InProcessDeviceLibrary lib;
    std::unique_ptr<CTavrixDlg> window;
    std::filesystem::path dataFolder;
    testsupport::RecordingPrompts prompts;
    std::unique_ptr<DeviceSide> side;
    lighting::LightingPanel* panel = nullptr;
    std::vector<int> opened;
};

} // namespace

class UserColourWindowTest : public QObject {
    Q_OBJECT
private slots:
    void userModeClicksPaintKeysButNotMacroKeys();
    void aFreshStartLightsEveryKeyAsTheUserModeSays();
    void keyMarksComeBackWhenThePanelGoesOff();
    void choosingAUserModeInTheListRenamesNothing();
    void afterAStartTheBaseColourMovesOnlyTheKeysTheFileSaysFollowIt();
    void aPaintThatLandsAfterThePanelWentOffLeavesNoOutline();
    void aStartUploadsTheActiveProfilesColoursOnce();
    void aDamagedUserModeFileKeepsTheKeyboardsColoursAndIsNamed();
};

void UserColourWindowTest::userModeClicksPaintKeysButNotMacroKeys() {
    Fixture f;
    QVERIFY(f.start());
    // The first start copied the template; the attach read brought the mode list.
    QVERIFY(std::filesystem::exists(f.dataFolder / "UserDengColor_0.userd"));
    // The attach read reloads the user modes into the list; it also sets the switch from the
    // stored value, so the panel is switched on only after it.
    auto* list = qobject_cast<QComboBox*>(f.window->control(1198));
    QVERIFY(list);
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 10, 20000);
    QCOMPARE(list->itemText(0), QStringLiteral("Aurora"));
    QVERIFY(f.workerIdle());
    QTRY_VERIFY_WITH_TIMEOUT(f.state().modeList().listPosition(20) >= 0, 20000);
    f.panel->switchClicked();
    QTRY_VERIFY_WITH_TIMEOUT(f.state().panelOn(), 20000);

    // Mode 5: a click on a key sends nothing and opens nothing.
    QVERIFY(f.chooseMode(5));
    QVERIFY(f.workerIdle());
    f.lib.keyboard().clearFrameLog();
    f.click(kA);
    QVERIFY(f.workerIdle());
    QVERIFY(f.lib.keyboard().frameLog().empty());
    QVERIFY(f.opened.empty());

    // Mode 20 with the paint tool: Fn takes the template's paint colour of user mode 0.
    QVERIFY(f.chooseMode(20));
    f.click(kPaintTool);
    const Bytes paint{39, 211, 255};
    f.click(kFn);
    QTRY_COMPARE_WITH_TIMEOUT(f.slot(110), paint, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(qobject_cast<CPngButton*>(f.window->control(kFn))->outlineColour(),
                              QColor(39, 211, 255), 20000);
    QVERIFY(f.workerIdle());
    const std::string file = [&] {
        std::ifstream in(f.dataFolder / "UserDengColor_0.userd");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    QVERIFY(file.find("\n110=39,211,255,0") != std::string::npos);

    // G3 opens the assignment dialog and paints nothing, even after a later paint has landed.
    const Bytes macroBefore = f.slot(125);
    f.click(kG3);
    QCOMPARE(f.opened, std::vector<int>{kG3});
    f.click(kEsc);
    QTRY_COMPARE_WITH_TIMEOUT(f.slot(0), paint, 20000);
    QVERIFY(f.workerIdle());
    QCOMPARE(f.slot(125), macroBefore);

    // Typing into the list renames the current user mode; a new base colour is kept.
    list->lineEdit()->setText(QStringLiteral("Night"));
    QCOMPARE(list->itemText(0), QStringLiteral("Night"));
    auto* base = qobject_cast<CSkinColorBtn*>(f.window->control(1162));
    QVERIFY(base);
    emit base->colourChosen(QColor(1, 2, 3));
    QVERIFY(f.workerIdle());
    const std::string edited = [&] {
        std::ifstream in(f.dataFolder / "UserDengColor_0.userd");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    QVERIFY(edited.find("\n0=Night\n") != std::string::npos);
    QVERIFY(edited.find("\njcolor=1,2,3\n") != std::string::npos);
}

void UserColourWindowTest::aFreshStartLightsEveryKeyAsTheUserModeSays() {
    Fixture f;
    QVERIFY(f.start());
    auto* list = qobject_cast<QComboBox*>(f.window->control(1198));
    QVERIFY(list);
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 10, 20000);
    QVERIFY(f.workerIdle());

    // The first start copied the shipped template; its current user mode is what the keyboard
    // and the keys show, the macro keys (one shared slot) and D1..D6 (slots of their own)
    // included.
    const CIniFile shipped(platform::toPath(f.paths.skinFolder) / "UserDengColor_3.userd");
    const std::string section = "Mode" + shipped.readString("PRESENTMODE", "mode", "0");
    struct Key {
        int id;
        int slot;
    };
    const Key keys[] = {{1000, 125}, {1143, 125}, {1016, 13}, {1021, 75}, {kFn, 110}, {kEsc, 0}};
    auto expected = [&](int slot) {
        const std::string entry = shipped.readString(section, std::to_string(slot), "");
        return lighting::parseColourList(entry);
    };
    for (const Key& k : keys) {
        QVERIFY2(!shipped.readString(section, std::to_string(k.slot), "").empty(),
                 qPrintable(QString("the template has no entry %1").arg(k.slot)));
        const auto rgb = lighting::colourBytes(expected(k.slot));
        QCOMPARE(f.slot(k.slot), Bytes(rgb.begin(), rgb.end()));
    }

    QTRY_VERIFY_WITH_TIMEOUT(f.state().modeList().listPosition(20) >= 0, 20000);
    f.panel->switchClicked();
    QTRY_VERIFY_WITH_TIMEOUT(f.state().panelOn(), 20000);
    QVERIFY(f.chooseMode(20));
    QVERIFY(f.workerIdle());
    for (const Key& k : keys) {
        const lighting::Colour c = expected(k.slot);
        auto* button = qobject_cast<CPngButton*>(f.window->control(k.id));
        QVERIFY(button);
        QTRY_VERIFY_WITH_TIMEOUT(button->outlineOn(), 20000);
        QCOMPARE(button->outlineColour(),
                 QColor(lighting::redOf(c), lighting::greenOf(c), lighting::blueOf(c)));
    }
}

void UserColourWindowTest::keyMarksComeBackWhenThePanelGoesOff() {
    Fixture f;
    QVERIFY(f.start());
    QTRY_VERIFY_WITH_TIMEOUT(!f.state().modeList().empty(), 20000);
    QVERIFY(f.workerIdle());
    // A is assigned to B; Esc carries a switch-mode mark.
    {
        std::scoped_lock lock(f.side->store().lock);
        for (auto& table : f.side->store().content.header.tables) {
            table[keyRowFromCode(0x01E)] = {AssignmentKind::SingleKey, 0, 0x030, 0, 0};
            table[keyRowFromCode(0x001)].mark = 1;
        }
    }
    auto* a = qobject_cast<CPngButton*>(f.window->control(kA));
    auto* esc = qobject_cast<CPngButton*>(f.window->control(kEsc));
    QVERIFY(a && esc);

    for (bool switchMode : {false, true}) {
        f.side->keySelection().setSwitchMode(switchMode);
        QVERIFY(a->isChosen());
        QCOMPARE(esc->keyDisplayMode(), switchMode);
        QCOMPARE(esc->keyDisplayFlag(), true);

        f.panel->switchClicked();
        QTRY_VERIFY_WITH_TIMEOUT(f.state().panelOn(), 20000);
        // The panel shows the keys without their marks.
        QTRY_VERIFY_WITH_TIMEOUT(!a->isChosen(), 20000);

        f.panel->switchClicked();
        QVERIFY(!f.state().panelOn());
        QVERIFY(a->isChosen());
        QCOMPARE(esc->keyDisplayMode(), switchMode);
        QCOMPARE(esc->keyDisplayFlag(), true);
        QVERIFY(!a->outlineOn());
    }
}

void UserColourWindowTest::choosingAUserModeInTheListRenamesNothing() {
    Fixture f;
    QVERIFY(f.start());
    auto* list = qobject_cast<QComboBox*>(f.window->control(1198));
    QVERIFY(list);
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 10, 20000);
    QVERIFY(f.workerIdle());
    QTRY_VERIFY_WITH_TIMEOUT(f.state().modeList().listPosition(20) >= 0, 20000);
    f.panel->switchClicked();
    QTRY_VERIFY_WITH_TIMEOUT(f.state().panelOn(), 20000);
    QVERIFY(f.chooseMode(20));
    QVERIFY(f.workerIdle());
    QCOMPARE(list->currentIndex(), 0);

    const CIniFile file(f.dataFolder / "UserDengColor_0.userd");
    const std::vector<std::string> names = [&] {
        std::vector<std::string> n;
        for (int i = 0; i < 10; ++i)
            n.push_back(file.readString("MODENAME", std::to_string(i), ""));
        return n;
    }();
    // Down in the list chooses the next user mode, as a click in its pop-up does.
    QTest::keyClick(list, Qt::Key_Down);
    QTRY_COMPARE_WITH_TIMEOUT(file.readString("PRESENTMODE", "mode", ""), std::string("1"), 20000);
    QVERIFY(f.workerIdle());
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(file.readString("MODENAME", std::to_string(i), ""), names[std::size_t(i)]);
        QCOMPARE(list->itemText(i).toStdString(), names[std::size_t(i)]);
    }

    // Typing renames the chosen one only.
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), QStringLiteral("Glacier"));
    QVERIFY(f.workerIdle());
    QCOMPARE(file.readString("MODENAME", "1", ""), std::string("Glacier"));
    QCOMPARE(list->itemText(1), QStringLiteral("Glacier"));
    QCOMPARE(file.readString("MODENAME", "0", ""), names[0]);
    QCOMPARE(list->itemText(0).toStdString(), names[0]);
}

void UserColourWindowTest::afterAStartTheBaseColourMovesOnlyTheKeysTheFileSaysFollowIt() {
    Fixture f;
    // A user who painted before: Esc follows the orange base, key 9 is painted white, which is
    // the base colour the virtual keyboard reports.
    std::filesystem::create_directories(f.dataFolder);
    {
        std::ofstream out(f.dataFolder / "UserDengColor_0.userd");
        out << "[PRESENTMODE]\nmode=0\n[Mode0]\ntool=0\njcolor=255,128,0\ncolor=1,1,1\n"
               "0=255,128,0,1\n30=255,255,255,0\n";
    }
    QVERIFY(f.start());
    auto* list = qobject_cast<QComboBox*>(f.window->control(1198));
    QVERIFY(list);
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 10, 20000);
    QVERIFY(f.workerIdle());
    QCOMPARE(f.slot(0), (Bytes{255, 128, 0}));
    QCOMPARE(f.slot(30), (Bytes{255, 255, 255}));

    auto* base = qobject_cast<CSkinColorBtn*>(f.window->control(1162));
    QVERIFY(base);
    emit base->colourChosen(QColor(0, 255, 128));
    QVERIFY(f.workerIdle());
    QCOMPARE(f.slot(0), (Bytes{0, 255, 128}));
    QCOMPARE(f.slot(30), (Bytes{255, 255, 255}));
    const CIniFile file(f.dataFolder / "UserDengColor_0.userd");
    QCOMPARE(file.readString("Mode0", "0", ""), std::string("0,255,128,1"));
    QCOMPARE(file.readString("Mode0", "30", ""), std::string("255,255,255,0"));
}

void UserColourWindowTest::aPaintThatLandsAfterThePanelWentOffLeavesNoOutline() {
    Fixture f;
    QVERIFY(f.start());
    QTRY_VERIFY_WITH_TIMEOUT(f.state().modeList().listPosition(20) >= 0, 20000);
    QVERIFY(f.workerIdle());
    f.panel->switchClicked();
    QTRY_VERIFY_WITH_TIMEOUT(f.state().panelOn(), 20000);
    QVERIFY(f.chooseMode(20));
    f.click(kPaintTool);
    QVERIFY(f.workerIdle());
    QCoreApplication::processEvents();
    auto* a = qobject_cast<CPngButton*>(f.window->control(kA));
    QVERIFY(a && a->outlineOn());

    // A keyboard busy with earlier work: the click's paint waits behind it on the worker.
    for (bool switchOff : {true, false}) {
        std::promise<void> release;
        auto busy = release.get_future().share();
        f.side->runOnDeviceWorker([busy] { busy.wait(); });
        f.click(kEsc);
        if (switchOff)
            f.panel->switchClicked();
        else
            f.panel->chooseModeAt(f.state().modeList().listPosition(1));
        QVERIFY(!f.state().panelOn() || f.state().mode() == 1);
        release.set_value();
        QVERIFY(f.workerIdle());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // The paint reached the keyboard, but no key shows a colour the panel does not show.
        QCOMPARE(f.slot(0), (Bytes{39, 211, 255}));
        for (int id : {kEsc, kA, kFn, 1000})
            QVERIFY2(!qobject_cast<CPngButton*>(f.window->control(id))->outlineOn(),
                     qPrintable(QString::number(id)));
        if (switchOff) {
            f.panel->switchClicked();
            QTRY_VERIFY_WITH_TIMEOUT(f.state().panelOn(), 20000);
            QVERIFY(f.chooseMode(20));
            QVERIFY(f.workerIdle());
            f.lib.keyboard().poke("keyColours", 0, std::vector<std::uint8_t>{0, 0, 0});
        }
    }
}

// The attach read loads the active profile's user mode into the keyboard; the panel hears of
// that profile only afterwards and must not load it a second time.
void UserColourWindowTest::aStartUploadsTheActiveProfilesColoursOnce() {
    for (const std::uint8_t active : {0, 1}) {
        Fixture f;
        QVERIFY(f.lib.keyboard().poke("info", 10, std::span(&active, 1)));
        QVERIFY(f.start());
        auto* list = qobject_cast<QComboBox*>(f.window->control(1198));
        QVERIFY(list);
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 10, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(f.state().shownProfile(), int{active}, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(f.state().modeList().listPosition(20) >= 0, 20000);
        // What the panel's observers queue on the worker has run.
        QCoreApplication::processEvents();
        QVERIFY(f.workerIdle());
        int uploads = 0;
        for (const auto& frame : f.lib.keyboard().frameLog()) {
            if (frame[device::CommandPacket::kCommandByte] != device::kCmdWriteKeyColours) continue;
            ++uploads;
            // Into the active profile's part of the keyboard's colours.
            const std::size_t offset = frame[device::CommandPacket::kOffsetByte] |
                                       frame[device::CommandPacket::kOffsetByte + 1] << 8;
            QCOMPARE(offset / device::kKeyColourProfileStride, std::size_t{active});
        }
        // 126 slots of 3 bytes, 18 slots a frame.
        QCOMPARE(uploads, 7);
    }
}

void UserColourWindowTest::aDamagedUserModeFileKeepsTheKeyboardsColoursAndIsNamed() {
    Fixture f;
    // The folder exists (no template copies) and profile 0's file is empty.
    std::filesystem::create_directories(f.dataFolder);
    const auto damaged = f.dataFolder / "UserDengColor_0.userd";
    std::ofstream(damaged).flush();
    const Bytes held(126 * 3, 0x3C);
    QVERIFY(f.lib.keyboard().poke("keyColours", 0, held));
    QVERIFY(f.start());
    const QString name = QStringLiteral("notice:EXTRA_USERMODE_FILE_DAMAGED");
    auto boxes = [&] {
        QList<QMessageBox*> shown;
        for (QMessageBox* box : f.window->findChildren<QMessageBox*>(name))
            if (box->isVisible()) shown << box;
        return shown;
    };
    QTRY_COMPARE_WITH_TIMEOUT(boxes().size(), 1, 20000);
    QVERIFY2(boxes()[0]->text().contains(QString::fromStdString(damaged.string())),
             qPrintable(boxes()[0]->text()));
    QVERIFY(f.workerIdle());
    for (const auto& frame : f.lib.keyboard().frameLog())
        QVERIFY2(frame[3] != 17, "no key colours are sent");
    const auto area = f.lib.keyboard().area("keyColours");
    QCOMPARE(Bytes(area.begin(), area.begin() + 126 * 3), held);
    QVERIFY(std::filesystem::is_regular_file(damaged));
    QCOMPARE(std::filesystem::file_size(damaged), std::uintmax_t{0});

    // Another attach refuses the file again; the box stays the only one.
    f.lib.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(f.side->presentCount(), 0, 20000);
    f.lib.plug();
    QTRY_VERIFY_WITH_TIMEOUT(f.side->presentCount() > 0, 20000);
    auto notices = [&] {
        const auto shown = boxes();
        return shown.size() == 1 ? noticeCount(*shown[0]) : -int(shown.size());
    };
    QTRY_COMPARE_WITH_TIMEOUT(notices(), 2, 20000);
    QVERIFY(f.workerIdle());
    const auto after = f.lib.keyboard().area("keyColours");
    QCOMPARE(Bytes(after.begin(), after.begin() + 126 * 3), held);
}

QTEST_MAIN(UserColourWindowTest)
#include "UserColourWindowTest.moc"
