// The main window with its device side over the in-process virtual keyboard, offscreen: the
// lighting panel is filled by the attach read, its clicks reach the keyboard's lighting memory
// from the device worker, a profile button closes it, and Flip swaps the top row's keys.
#include "app/CTavrixDlg.h"
#include "app/DeviceSide.h"
#include "app/FlipSetting.h"
#include "app/LightingWiring.h"
#include "app/MainWindowIds.h"
#include "device/CommandPacket.h"
#include "device/DeviceConstants.h"
#include "lighting/LightingLayout.h"
#include "lighting/widgets/LightingPanel.h"
#include "platform/ProgramPaths.h"
#include "platform/QtSettingsStore.h"
#include "tests/support/InProcessDeviceLibrary.h"
#include "tests/support/MemorySettings.h"
#include "tests/support/RecordingPrompts.h"
#include "ui/LanguageTexts.h"
#include "ui/UiSettings.h"
#include "ui/widgets/CComboBox4ListCtrl.h"
#include "ui/widgets/CPngButton.h"
#include "ui/widgets/CZipSliderCtl.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

using namespace tavrix;
using namespace tavrix::app;

namespace {

class Fixture {
public:
    Fixture()
        : paths(platform::ProgramPaths::forExecutable(QStringLiteral(TAVRIX_BINARY_DIR) +
                                                      QStringLiteral("/bin/tavrix"))),
          languageSettings(dir.filePath(QStringLiteral("settings.ini")), [] { return 1033u; }),
          texts(paths.programFolderPath(), languageSettings), window(paths, texts, settings),
          side(std::make_unique<DeviceSide>(window, lib.table(), prompts, texts,
                                            (dir.path() + QStringLiteral("/")).toStdString())) {}

    ~Fixture() {
        if (side) side->close();
    }

    // Laid out, panel plugged in, past INIT, with the keyboard's lighting read.
    bool start() {
        window.setServices(side->services());
        side->addCommands(window.commands());
        side->bringUp();
        QString error;
        if (!window.initDialog(error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        plugLightingPanel(window, *side, texts);
        plugFlip(window, settings);
        window.handleMessage(kMsgInit, kTagInit, 0);
        return QTest::qWaitFor([this] { return !side->lightingPanel().modeList().empty(); }, 20000);
    }

    std::uint8_t lightingByte(std::size_t offset) {
        return lib.keyboard().area("lighting").at(offset);
    }
    bool waitForByte(std::size_t offset, std::uint8_t value) {
        return QTest::qWaitFor([&] { return lightingByte(offset) == value; }, 20000);
    }
    QString switchStored() const {
        QFile f(dir.filePath(QStringLiteral("wskb.ini")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll());
    }
    lighting::LightingPanelState& panel() { return side->lightingPanel(); }
    // Waits until what is queued on the device worker so far has run.
    bool workerIdle() {
        auto done = std::make_shared<std::atomic<bool>>(false);
        side->runOnDeviceWorker([done] { *done = true; });
        return QTest::qWaitFor([done] { return done->load(); }, 20000);
    }
    // Frames of `command` the keyboard received since its log was last cleared.
    int framesOf(std::uint8_t command) {
        int n = 0;
        for (const auto& frame : lib.keyboard().frameLog())
            if (frame[device::CommandPacket::kCommandByte] == command) ++n;
        return n;
    }
    template <typename T> T* get(int id) { return qobject_cast<T*>(window.control(id)); }

    QTemporaryDir dir;
    platform::ProgramPaths paths;
    platform::QtLanguageSettings languageSettings;
    testsupport::MemorySettings settings;
    LanguageTexts texts;
    testsupport::InProcessDeviceLibrary lib;
    testsupport::RecordingPrompts prompts;
    CTavrixDlg window;
    std::unique_ptr<DeviceSide> side;
};

} // namespace

class LightingWindowTest : public QObject {
    Q_OBJECT
private slots:
    void theAttachReadFillsThePanel();
    void clicksReachTheKeyboard();
    void aProfileButtonClosesThePanelAndShowsThatProfile();
    void flipSwapsTheTopRowAndIsStored();
    void rgbBoxesAndLockIndicators();
    void restoreDefaultsResetsTheLightingOnlyWithThePanelOn();
    void endingDuringTheAttachReadsWaitsForThem();
    void anAttachReadsTheLightingOnce();
};

void LightingWindowTest::theAttachReadFillsThePanel() {
    Fixture f;
    QVERIFY(f.start());
    auto* list = f.get<CComboBox4ListCtrl>(kIdModeList);
    QVERIFY(list);
    // The virtual keyboard offers modes 1..18 and 20, named from the language file.
    QTRY_COMPARE(list->count(), 19);
    QCOMPARE(list->itemText(0), QString::fromStdString(f.texts.modeTextOf(1)));
    QCOMPARE(list->currentIndex(), 0);
    QVERIFY(f.get<CPngButton>(1170)->isChosen());
    QVERIFY(!f.get<CPngButton>(1147)->isChosen());
    // Both sliders reach position 5 (the window lays them out with a smaller range).
    QCOMPARE(f.get<CZipSliderCtl>(kIdBrightnessSlider)->maximum(), 5);
    QCOMPARE(f.get<CZipSliderCtl>(kIdSpeedSlider)->maximum(), 5);
    QCOMPARE(f.get<CZipSliderCtl>(kIdBrightnessSlider)->position(), 4);
    QVERIFY(!f.panel().panelOn());
    QVERIFY(list->isHidden());
}

void LightingWindowTest::clicksReachTheKeyboard() {
    Fixture f;
    QVERIFY(f.start());
    f.window.runCommand(lighting::panel_ids::kSwitch);
    QTRY_VERIFY(f.panel().panelOn());
    QTRY_VERIFY(f.switchStored().contains(QStringLiteral("DengCheck=1")));
    QVERIFY(!f.get<CComboBox4ListCtrl>(kIdModeList)->isHidden());

    f.window.runCommand(kIdReportRate[2]);
    QVERIFY(f.waitForByte(15, 2));
    f.window.handleMessage(kMsgSlider, kIdSpeedSlider, 5);
    QVERIFY(f.waitForByte(2, 0));
    f.window.handleMessage(kMsgSlider, kIdBrightnessSlider, 0);
    QVERIFY(f.waitForByte(1, 0));
    emit f.get<CComboBox4ListCtrl>(kIdModeList)->activated(16); // mode 17
    QVERIFY(f.waitForByte(0, 17));
    f.window.runCommand(lighting::panel_ids::kFixedColours[3]);
    QVERIFY(f.waitForByte(17, 3));
    QCOMPARE(f.lightingByte(42), 2); // profile 2's record is untouched
}

void LightingWindowTest::aProfileButtonClosesThePanelAndShowsThatProfile() {
    Fixture f;
    QVERIFY(f.start());
    f.window.runCommand(lighting::panel_ids::kSwitch);
    QTRY_VERIFY(f.switchStored().contains(QStringLiteral("DengCheck=1")));
    f.window.runCommand(kIdProfile3);
    QVERIFY(!f.panel().panelOn());
    QVERIFY2(f.switchStored().contains(QStringLiteral("DengCheck=0")),
             qPrintable(f.switchStored()));
    // The third profile's record (the user mode) is read and shown.
    QTRY_COMPARE(f.panel().shownProfile(), 2);
    QTRY_COMPARE(f.panel().mode(), 20);
    QTRY_COMPARE(f.get<CComboBox4ListCtrl>(kIdModeList)->currentIndex(), 18);
    QVERIFY(f.get<CComboBox4ListCtrl>(kIdModeList)->isHidden());
}

void LightingWindowTest::flipSwapsTheTopRowAndIsStored() {
    Fixture f;
    QVERIFY(f.start());
    auto* f1 = f.window.control(1010);
    auto* d6 = f.window.control(1021);
    auto* indicator = f.get<CPngButton>(kIdFlip0);
    QVERIFY(f1 && d6 && indicator);
    QVERIFY(f1->isEnabled());
    QVERIFY(!d6->isEnabled());
    const QPoint flip0 = indicator->imageOffset();
    f.window.runCommand(kIdFlip2);
    QVERIFY(!f1->isEnabled());
    QVERIFY(d6->isEnabled());
    QCOMPARE(readFlip(f.settings), 1);
    QVERIFY(indicator->imageOffset() != flip0);
    f.window.runCommand(kIdFlip1);
    QVERIFY(f1->isEnabled());
    QVERIFY(!d6->isEnabled());
    QCOMPARE(readFlip(f.settings), 0);
    QCOMPARE(indicator->imageOffset(), flip0);
    QCOMPARE(keysOfFlip(0).size(), std::size_t{4});
    QCOMPARE(keysOfFlip(1).front(), 1016);
}

void LightingWindowTest::rgbBoxesAndLockIndicators() {
    Fixture f;
    QVERIFY(f.start());
    for (int id : {1208, 1209, 1210}) {
        auto* box = f.get<QLineEdit>(id);
        QVERIFY(box);
        QTest::keyClicks(box, QStringLiteral("300"));
        QCOMPARE(box->text(), QStringLiteral("255"));
        box->clear();
        QTest::keyClicks(box, QStringLiteral("42"));
        QCOMPARE(box->text(), QStringLiteral("42"));
    }
    for (int id : {kIdLockCaps, kIdLockNum, kIdLockScroll})
        QVERIFY(!f.window.control(id)->isEnabled());
}

void LightingWindowTest::restoreDefaultsResetsTheLightingOnlyWithThePanelOn() {
    for (bool panelOn : {false, true}) {
        Fixture f;
        QVERIFY(f.start());
        if (panelOn) {
            f.window.runCommand(lighting::panel_ids::kSwitch);
            QTRY_VERIFY(f.switchStored().contains(QStringLiteral("DengCheck=1")));
        }
        f.window.runCommand(kIdReportRate[1]);
        f.window.handleMessage(kMsgSlider, kIdBrightnessSlider, 1);
        QVERIFY(f.waitForByte(15, 1));
        QVERIFY(f.waitForByte(1, 1));
        f.prompts.answer = true;
        f.window.runCommand(kIdRestoreDefaults);
        QCOMPARE(f.prompts.questions.size(), std::size_t{1});
        if (panelOn) {
            QVERIFY(f.waitForByte(15, 0));
            QVERIFY(f.waitForByte(1, 4));
            QCOMPARE(f.lightingByte(9), 0); // the default bytes run up to 34
            QVERIFY(f.get<CPngButton>(kIdReportRate[0])->isChosen());
        } else {
            // The panel's writes reach the keyboard in order: once a later report-rate click
            // has arrived, a lighting write of the restore would have too.
            f.window.runCommand(kIdReportRate[2]);
            QVERIFY(f.waitForByte(15, 2));
            QCOMPARE(f.lightingByte(1), 1);
            QCOMPARE(f.lightingByte(9), 0xFF);
        }
    }
}

// The program ends while a slow keyboard is still being read after a plug: the presence
// worker is inside the reload, which uses the profiles, the bridge and the active profile.
// Every worker must have ended before those go (under AddressSanitizer a reload that goes on
// in freed memory ends the test).
void LightingWindowTest::endingDuringTheAttachReadsWaitsForThem() {
    Fixture f;
    QVERIFY(f.start());
    f.lib.unplug();
    QTRY_COMPARE_WITH_TIMEOUT(f.side->presentCount(), 0, 20000);
    f.lib.keyboard().setLatencyMicroseconds(5000);
    f.lib.keyboard().clearFrameLog();
    f.lib.plug();
    // The presence worker's own reads (factory key map, information block) come first; a
    // key-map read is the reload inside keyboardDataAvailable.
    QVERIFY(QTest::qWaitFor([&] { return f.framesOf(device::kCmdReadKeyMap) > 0; }, 20000));
    f.side->close();
    f.side.reset();
    // The reload the worker was inside ran to its end (the macro memory comes after the key
    // maps) before the device side went, and nothing reaches the keyboard after it.
    QVERIFY(f.framesOf(device::kCmdReadMacroMemory) > 0);
    const std::size_t sent = f.lib.keyboard().frameLog().size();
    f.lib.waitIdle();
    QCOMPARE(f.lib.keyboard().frameLog().size(), sent);
}

// A plug reloads the profiles, shows the active one on the panel and reads the lighting: the
// three records are read once, whichever profile is active.
void LightingWindowTest::anAttachReadsTheLightingOnce() {
    for (const std::uint8_t active : {0, 2}) {
        Fixture f;
        QVERIFY(f.start());
        f.lib.unplug();
        QTRY_COMPARE_WITH_TIMEOUT(f.side->presentCount(), 0, 20000);
        QVERIFY(f.lib.keyboard().poke("info", 10, std::span(&active, 1)));
        f.lib.keyboard().clearFrameLog();
        f.lib.plug();
        QTRY_COMPARE_WITH_TIMEOUT(f.side->presentCount(), 1, 20000);
        // What the reload queued may queue more behind it: wait twice.
        QVERIFY(f.workerIdle());
        QVERIFY(f.workerIdle());
        QTRY_COMPARE(f.panel().shownProfile(), int{active});
        QCOMPARE(f.framesOf(device::kCmdReadLightingMemory), lighting::kOnBoardProfiles);
    }
}

QTEST_MAIN(LightingWindowTest)
#include "LightingWindowTest.moc"
