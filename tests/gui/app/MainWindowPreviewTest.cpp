// The lighting preview on the laid-out main window, offscreen: every preview key's button gets
// its outline from the overlay, and a hidden window stops ticking.
#include "app/MainWindowPreview.h"

#include "app/CTavrixDlg.h"
#include "app/MainWindowIds.h"
#include "lighting/LightingPanelState.h"
#include "lighting/PreviewLayout.h"
#include "lighting/widgets/LightingPreviewOverlay.h"
#include "platform/ProgramPaths.h"
#include "platform/QtSettingsStore.h"
#include "tests/support/MemorySettings.h"
#include "ui/LanguageTexts.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace tavrix;
using namespace tavrix::app;

namespace {

struct Fixture {
    Fixture()
        : paths(platform::ProgramPaths::forExecutable(QStringLiteral(TAVRIX_BINARY_DIR) +
                                                      QStringLiteral("/bin/tavrix"))),
          languageSettings(dir.filePath(QStringLiteral("settings.ini")), [] { return 1033u; }),
          texts(paths.programFolderPath(), languageSettings),
          window(std::make_unique<CTavrixDlg>(paths, texts, settings)), preview(*window, panel) {}

    // Laid out, past INIT, with the preview ticking on timer 1052, and opened.
    bool open() {
        QString error;
        if (!window->initDialog(error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        preview.placeKeys();
        MainWindowServices s;
        s.presentCount = [] { return 1; };
        s.previewTick = [this] { preview.tick(); };
        window->setServices(s);
        window->handleMessage(kMsgInit, kTagInit, 0);
        window->handleMessage(kMsgOpen, kTagOpen, 0);
        return window->isVisible();
    }

    QTemporaryDir dir;
    platform::ProgramPaths paths;
    platform::QtLanguageSettings languageSettings;
    testsupport::MemorySettings settings;
    LanguageTexts texts;
    std::unique_ptr<CTavrixDlg> window;
    lighting::LightingPanelState panel;
    MainWindowPreview preview;
};

} // namespace

class MainWindowPreviewTest : public QObject {
    Q_OBJECT
private slots:
    void everyPreviewKeyShowsItsOutline();
    void ticksRepaintNoKeyButton();
    void hiddenWindowStopsThePreview();
    void gapsBetweenKeysShowTheWindowPicture();
};

namespace {

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

} // namespace

void MainWindowPreviewTest::ticksRepaintNoKeyButton() {
    Fixture f;
    f.panel.setPanelOn(true);
    f.panel.chooseMode(1); // every key changes colour on every tick
    f.panel.chooseColour(lighting::colourFromRgb(255, 0, 0));
    QVERIFY(f.open());
    auto& overlay = f.preview.overlay();
    QTRY_VERIFY(overlay.isShown() && overlay.paintCount() > 0);
    PaintCounter counter;
    for (const lighting::preview::PreviewButton& b : lighting::preview::previewButtons())
        f.window->control(b.controlId)->installEventFilter(&counter);
    const int paints = overlay.paintCount();
    const int ticks = f.preview.driver().ticks();
    QTRY_VERIFY(f.preview.driver().ticks() >= ticks + 3);
    QTRY_VERIFY(overlay.paintCount() >= paints + 3);
    // The outlines are the overlay's: the buttons underneath are left alone.
    QCOMPARE(counter.paints, 0);
}

void MainWindowPreviewTest::everyPreviewKeyShowsItsOutline() {
    Fixture f;
    f.panel.setPanelOn(true);
    f.panel.chooseMode(4); // every key in one wheel colour
    QVERIFY(f.open());
    auto& overlay = f.preview.overlay();
    QTRY_VERIFY(overlay.isShown());
    QTRY_VERIFY(overlay.paintCount() > 0);
    const QImage shot = f.window->grab().toImage();
    for (const lighting::preview::PreviewButton& b : lighting::preview::previewButtons()) {
        const QWidget* button = f.window->control(b.controlId);
        QVERIFY2(button, qPrintable(QString::number(b.controlId)));
        QVERIFY2(overlay.outlineShown(b.slot), qPrintable(QString::number(b.controlId)));
        // The overlay's ring lies exactly on the button's outer two pixels.
        const QRect r = button->geometry();
        const QColor colour = overlay.outlineColour(b.slot);
        QCOMPARE(shot.pixelColor(r.topLeft()), colour);
        QCOMPARE(shot.pixelColor(r.right() - 1, r.bottom() - 1), colour);
    }
    // The right Win key has no place on the preview grid and keeps its own face.
    const QRect win = f.window->control(1087)->geometry();
    QVERIFY(!overlay.outlineArea().contains(win.topLeft()));
}

void MainWindowPreviewTest::hiddenWindowStopsThePreview() {
    Fixture f;
    f.panel.setPanelOn(true);
    f.panel.chooseMode(1);
    QVERIFY(f.open());
    QTRY_VERIFY(f.preview.driver().ticks() >= 2);
    f.window->hide();
    QVERIFY(!f.window->timerRunning(kTimerPreview));
    QCoreApplication::processEvents();
    const int ticks = f.preview.driver().ticks();
    const int paints = f.preview.overlay().paintCount();
    QCoreApplication::processEvents();
    QCOMPARE(f.preview.driver().ticks(), ticks);
    QCOMPARE(f.preview.overlay().paintCount(), paints);
    // Shown again, it picks up where it was.
    f.window->handleMessage(kMsgOpen, kTagOpen, 0);
    QTRY_VERIFY(f.preview.driver().ticks() > ticks);
}

void MainWindowPreviewTest::gapsBetweenKeysShowTheWindowPicture() {
    Fixture f;
    f.panel.setPanelOn(true);
    f.panel.chooseMode(1);
    QVERIFY(f.open());
    auto& overlay = f.preview.overlay();
    QTRY_VERIFY(overlay.isShown() && overlay.paintCount() > 0);
    // The bands join the narrow gaps between the lit keys of a row: far fewer rectangles than
    // the rings alone (every one costs on each tick), and every joined pixel outside the rings
    // is the window's own picture.
    const QRegion rings = overlay.outlineArea();
    const QRegion covered = overlay.coveredArea();
    QVERIFY(covered.rectCount() * 2 < rings.rectCount());
    const QRegion gaps = covered - rings;
    QVERIFY(!gaps.isEmpty());
    const QImage shot = f.window->grab().toImage();
    const QImage picture = f.window->backgroundPicture().toImage();
    for (const QRect& r : gaps)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                QCOMPARE(shot.pixel(x, y), picture.pixel(x, y));
}

QTEST_MAIN(MainWindowPreviewTest)
#include "MainWindowPreviewTest.moc"
