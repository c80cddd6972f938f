// The on-screen keys wired through the program's device side to a keyboard in the same
// process: after the keyboard is read the keys follow its active profile, and the keyboard's
// bank key moves the G keys and the bank indicator to bank B.
#include "app/CTavrixDlg.h"
#include "app/DeviceSide.h"
#include "app/MainWindowIds.h"
#include "device/KeyboardPresence.h"
#include "platform/ProgramPaths.h"
#include "platform/QtSettingsStore.h"
#include "tests/support/InProcessDeviceLibrary.h"
#include "tests/support/MemorySettings.h"
#include "tests/support/RecordingPrompts.h"
#include "ui/IniFile.h"
#include "ui/LanguageTexts.h"
#include "ui/SkinLayout.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

using namespace tavrix;
using namespace tavrix::app;

class KeyBankTest : public QObject {
    Q_OBJECT
private slots:
    void bankKeyMovesTheGKeysToBankB();
};

void KeyBankTest::bankKeyMovesTheGKeysToBankB() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const platform::ProgramPaths paths = platform::ProgramPaths::forExecutable(
        QStringLiteral(TAVRIX_BINARY_DIR) + QStringLiteral("/bin/tavrix"));
    platform::QtLanguageSettings languageSettings(dir.filePath(QStringLiteral("settings.ini")),
                                                  [] { return 1033u; });
    LanguageTexts texts(paths.programFolderPath(), languageSettings);
    testsupport::MemorySettings settings;
    testsupport::RecordingPrompts prompts;
    // Declared before the device side: the library's delivery thread stops last.
    testsupport::InProcessDeviceLibrary library;
    CTavrixDlg window(paths, texts, settings);
    auto side = std::make_unique<DeviceSide>(window, library.table(), prompts, texts,
                                             dir.path().toStdString());
    std::vector<KeyRow> opened;
    side->keyClickTargets().openAssignment = [&](KeyRow row, int, bool) { opened.push_back(row); };
    window.setServices(side->services());
    side->addCommands(window.commands());
    QString error;
    QVERIFY2(window.initDialog(error), qPrintable(error));
    QVERIFY(side->bringUp() >= 1);
    window.handleMessage(kMsgInit, kTagInit, 0);

    // The attach reads run on the presence worker; the keys follow the keyboard's active
    // profile once it has reloaded the store.
    QCOMPARE(side->shownProfile(), -1);
    QTRY_COMPARE_WITH_TIMEOUT(side->shownProfile(), 0, 10000);
    QCOMPARE(side->keySelection().bank(), 0);
    const CIniFile layout(paths.mainSkinFile.toStdString());
    auto tile = [&](const char* key) {
        const SplitButtonLayout l =
            layoutSplitButton(layout, kSkinButtonSection, "LOCK_AB", kSkinButtonSection2, key);
        return QPoint(l.sourceX, l.sourceY);
    };
    auto* indicator = qobject_cast<CPngButton*>(window.control(kIdBankIndicator));
    QVERIFY(indicator);
    QCOMPARE(indicator->imageOffset(), tile("LOCK_AB0"));

    QVERIFY(library.keyboard().emitEvent(device::kCodeBankKey));
    library.waitIdle();
    QTRY_COMPARE_WITH_TIMEOUT(side->keySelection().bank(), 1, 10000);
    QCOMPARE(indicator->imageOffset(), tile("LOCK_AB1"));
    window.runCommand(kIdGKeys[2]);
    QCOMPARE(opened, (std::vector<KeyRow>{267}));

    QVERIFY(library.keyboard().emitEvent(device::kCodeBankKey));
    library.waitIdle();
    QTRY_COMPARE_WITH_TIMEOUT(side->keySelection().bank(), 0, 10000);
    QCOMPARE(indicator->imageOffset(), tile("LOCK_AB0"));
    window.runCommand(kIdGKeys[2]);
    QCOMPARE(opened, (std::vector<KeyRow>{267, 258}));

    side->close();
    window.shutDown();
    side.reset();
}

QTEST_MAIN(KeyBankTest)
#include "KeyBankTest.moc"
