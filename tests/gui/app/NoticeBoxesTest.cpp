// Message boxes of the main window that must not pile up: one box per kind of trouble, the
// newest notice of a kind replacing the text of the box still open. Offscreen, directly and
// through the device side over the in-process keyboard, whose attach fails again and again.
#include "app/NoticeBoxes.h"

#include "app/CTavrixDlg.h"
#include "app/DeviceSide.h"
#include "app/MainWindowIds.h"
#include "platform/ProgramPaths.h"
#include "platform/QtSettingsStore.h"
#include "tests/support/InProcessDeviceLibrary.h"
#include "tests/support/MemorySettings.h"
#include "tests/support/RecordingPrompts.h"
#include "ui/LanguageTexts.h"

#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace tavrix;
using namespace tavrix::app;

namespace {

// The visible boxes of `window` of one kind.
QList<QMessageBox*> shownBoxes(QWidget& window, const QString& kind) {
    QList<QMessageBox*> shown;
    for (QMessageBox* box : window.findChildren<QMessageBox*>(QStringLiteral("notice:") + kind))
        if (box->isVisible()) shown << box;
    return shown;
}

} // namespace

class NoticeBoxesTest : public QObject {
    Q_OBJECT
private slots:
    void oneBoxPerKindWithTheNewestText();
    void repeatedAttachFailuresLeaveOneBox();
};

void NoticeBoxesTest::oneBoxPerKindWithTheNewestText() {
    QWidget window;
    window.show();
    const QString unplugged = QStringLiteral("UNPLUGGED"), other = QStringLiteral("OTHER");
    for (int i = 1; i <= 5; ++i)
        showNotice(window, unplugged, QStringLiteral("attach %1 cut short").arg(i));
    showNotice(window, other, QStringLiteral("something else"));
    QCOMPARE(shownBoxes(window, unplugged).size(), 1);
    QCOMPARE(shownBoxes(window, other).size(), 1);
    QMessageBox* box = shownBoxes(window, unplugged).at(0);
    QCOMPARE(box->text(), QStringLiteral("attach 5 cut short"));
    QCOMPARE(noticeCount(*box), 5);
    QVERIFY(!box->isModal());

    // Closed, the box makes room for a new one of its kind.
    box->close();
    QCOMPARE(shownBoxes(window, unplugged).size(), 0);
    QMessageBox* next = showNotice(window, unplugged, QStringLiteral("attach 6 cut short"));
    QVERIFY(next != box);
    QCOMPARE(shownBoxes(window, unplugged), QList<QMessageBox*>{next});
    QCOMPARE(noticeCount(*next), 1);
}

void NoticeBoxesTest::repeatedAttachFailuresLeaveOneBox() {
    QTemporaryDir dir;
    const auto paths = platform::ProgramPaths::forExecutable(QStringLiteral(TAVRIX_BINARY_DIR) +
                                                             QStringLiteral("/bin/tavrix"));
    platform::QtLanguageSettings languageSettings(dir.filePath(QStringLiteral("settings.ini")),
                                                  [] { return 1033u; });
    testsupport::MemorySettings settings;
    LanguageTexts texts(paths.programFolderPath(), languageSettings);
    testsupport::InProcessDeviceLibrary lib;
    testsupport::RecordingPrompts prompts;
    CTavrixDlg window(paths, texts, settings);
    auto side = std::make_unique<DeviceSide>(window, lib.table(), prompts, texts,
                                             (dir.path() + QStringLiteral("/")).toStdString());
    const auto closeSide = qScopeGuard([&] { side->close(); });
    window.setServices(side->services());
    side->addCommands(window.commands());
    side->bringUp();
    QString error;
    QVERIFY2(window.initDialog(error), qPrintable(error));
    window.handleMessage(kMsgInit, kTagInit, 0);
    QTRY_VERIFY_WITH_TIMEOUT(side->presentCount() > 0, 20000);

    // From now on the keyboard refuses every packet: each attach fails to read the factory
    // key layout and says so.
    lib.keyboard().injectFault(VirtualKeyboard::FaultKind::Refuse, 1000000);
    constexpr int kCycles = 6;
    for (int i = 0; i < kCycles; ++i) {
        lib.unplug();
        QTRY_COMPARE_WITH_TIMEOUT(side->presentCount(), 0, 20000);
        lib.plug();
        QTRY_VERIFY_WITH_TIMEOUT(side->presentCount() > 0, 20000);
    }
    const QString kind = QStringLiteral("MAIN_DEFAULT_MATRIX_PROMPT");
    auto notices = [&] {
        const auto shown = shownBoxes(window, kind);
        return shown.size() == 1 ? noticeCount(*shown[0]) : -int(shown.size());
    };
    QTRY_COMPARE_WITH_TIMEOUT(notices(), kCycles, 20000);
    QCOMPARE(shownBoxes(window, kind).at(0)->text(),
             QString::fromStdString(texts.text("MAIN_DEFAULT_MATRIX_PROMPT")));
}

QTEST_MAIN(NoticeBoxesTest)
#include "NoticeBoxesTest.moc"
