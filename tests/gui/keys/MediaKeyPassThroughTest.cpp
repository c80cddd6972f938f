// The assignment dialog on a real X display (run under Xvfb with the xcb platform): while the
// single-key page holds the keyboard grab, a media key goes on to the desktop's binding of it
// and the grab is held again afterwards; other keys stay the dialog's.
#include "keys/widgets/CompositeIds.h"
#include "keys/widgets/Tavrix_DlgComposite.h"
#include "tests/gui/keys/CompositeDialogFixture.h"
#include "tests/support/XDesktopKeys.h"

#include <QApplication>
#include <QTest>

using namespace tavrix;
using testsupport::CompositeDialogFixture;
using testsupport::XDesktopKeys;

namespace {

constexpr KeyCode kKeyC = 0x2E;

// Opens the dialog on A's single-key page and waits until its grab holds on the server.
void openWithGrab(CompositeDialogFixture& f, XDesktopKeys& desktop) {
    f.open(0x1E);
    QVERIFY(QTest::qWaitForWindowExposed(f.dialog.get()));
    QTRY_VERIFY_WITH_TIMEOUT(desktop.keyboardHeldByOther(), 10000);
    QCOMPARE(QWidget::keyboardGrabber(), static_cast<QWidget*>(f.dialog.get()));
}

// Presses the desktop has been given so far, added to `seen`; the count.
qsizetype collect(XDesktopKeys& desktop, QList<std::uint32_t>& seen) {
    for (std::uint32_t code : desktop.takePresses())
        seen.append(code);
    return seen.size();
}

} // namespace

class MediaKeyPassThroughTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void mediaKeyReachesTheDesktop_data();
    void mediaKeyReachesTheDesktop();
    void grabComesBackOnceTheDesktopLetsGo();
    void closingStopsTakingTheGrabBack();
};

void MediaKeyPassThroughTest::initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void MediaKeyPassThroughTest::mediaKeyReachesTheDesktop_data() {
    QTest::addColumn<QString>("key");
    for (const char* key : {"XF86AudioMute", "XF86AudioRaiseVolume", "XF86AudioPlay"})
        QTest::newRow(key) << QString::fromLatin1(key);
}

void MediaKeyPassThroughTest::mediaKeyReachesTheDesktop() {
    QFETCH(QString, key);
    XDesktopKeys desktop;
    QVERIFY(desktop.ok());
    const std::uint32_t code = desktop.keyCode(key.toStdString());
    QVERIFY2(desktop.bind(code), "the keyboard map has the key");
    CompositeDialogFixture f;
    QVERIFY(f.ok);
    openWithGrab(f, desktop);
    if (QTest::currentTestFailed()) return;

    // The key goes to the dialog (it holds the keyboard), which hands it on exactly once.
    desktop.play(code);
    QList<std::uint32_t> seen;
    QTRY_COMPARE_WITH_TIMEOUT(collect(desktop, seen), 1, 10000);
    QCOMPARE(seen.front(), code);
    QCOMPARE(f.dialog->edit().capturedKey(), KeyCode{0});
    QVERIFY(!f.control(composite::kIdApply)->isEnabled());

    // The grab is back: another client cannot take the keyboard, and the next key is captured.
    QVERIFY(!f.dialog->input().passThrough().regrabPending());
    QVERIFY(desktop.keyboardHeldByOther());
    QCOMPARE(QWidget::keyboardGrabber(), static_cast<QWidget*>(f.dialog.get()));
    desktop.play(desktop.keyCode("c"));
    QTRY_COMPARE_WITH_TIMEOUT(f.dialog->edit().capturedKey(), kKeyC, 10000);
    QCOMPARE(collect(desktop, seen), 1);
    f.dialog->reject();
    QVERIFY(!desktop.keyboardHeldByOther());
}

void MediaKeyPassThroughTest::grabComesBackOnceTheDesktopLetsGo() {
    XDesktopKeys desktop;
    QVERIFY(desktop.ok());
    const std::uint32_t mute = desktop.keyCode("XF86AudioMute");
    // This desktop keeps the keyboard while it acts on the key, until it says otherwise.
    QVERIFY(desktop.bind(mute, true));
    CompositeDialogFixture f;
    QVERIFY(f.ok);
    openWithGrab(f, desktop);
    if (QTest::currentTestFailed()) return;

    desktop.play(mute);
    QList<std::uint32_t> seen;
    QTRY_COMPARE_WITH_TIMEOUT(collect(desktop, seen), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(f.dialog->input().passThrough().regrabPending(), 10000);
    desktop.allow();
    QTRY_VERIFY_WITH_TIMEOUT(!f.dialog->input().passThrough().regrabPending(), 10000);
    QVERIFY(desktop.keyboardHeldByOther());
    desktop.play(desktop.keyCode("c"));
    QTRY_COMPARE_WITH_TIMEOUT(f.dialog->edit().capturedKey(), kKeyC, 10000);
    f.dialog->reject();
}

void MediaKeyPassThroughTest::closingStopsTakingTheGrabBack() {
    XDesktopKeys desktop;
    QVERIFY(desktop.ok());
    const std::uint32_t mute = desktop.keyCode("XF86AudioMute");
    QVERIFY(desktop.bind(mute, true));
    CompositeDialogFixture f;
    QVERIFY(f.ok);
    openWithGrab(f, desktop);
    if (QTest::currentTestFailed()) return;

    desktop.play(mute);
    QTRY_VERIFY_WITH_TIMEOUT(f.dialog->input().passThrough().regrabPending(), 10000);
    // Closed while the desktop still holds the keyboard: the grab must not come back later.
    f.dialog->reject();
    QVERIFY(!f.dialog->input().passThrough().regrabPending());
    desktop.allow();
    QCoreApplication::processEvents();
    QVERIFY(!desktop.keyboardHeldByOther());
}

QTEST_MAIN(MediaKeyPassThroughTest)
#include "MediaKeyPassThroughTest.moc"
