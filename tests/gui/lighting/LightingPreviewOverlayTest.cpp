// The preview overlay over a row of stand-in key buttons, offscreen: what it draws, what it asks
// to repaint per tick, that clicks reach the buttons, and the driver that feeds it from the
// panel's state.
#include "lighting/widgets/LightingPreviewOverlay.h"

#include "lighting/LightingPanelState.h"
#include "lighting/widgets/LightingPreviewDriver.h"

#include <QPainter>
#include <QPushButton>
#include <QtTest>

using namespace tavrix::lighting;
using tavrix::lighting::widgets::LightingPreviewDriver;
using tavrix::lighting::widgets::LightingPreviewOverlay;

namespace {

constexpr int kEsc = 0, kF1 = 1, kF2 = 2;

// A window with three 40 x 30 buttons standing for Esc, F1 and F2.
struct Board {
    QWidget window;
    QPushButton* buttons[3];
    LightingPreviewOverlay* overlay;

    Board() {
        window.resize(200, 80);
        window.setStyleSheet(QStringLiteral("background: #102030"));
        for (int i = 0; i < 3; ++i) {
            buttons[i] = new QPushButton(&window);
            buttons[i]->setGeometry(10 + 50 * i, 20, 40, 30);
        }
        overlay = new LightingPreviewOverlay(&window);
        overlay->setKeys({{kEsc, buttons[0]->geometry()},
                          {kF1, buttons[1]->geometry()},
                          {kF2, buttons[2]->geometry()}});
        window.show();
    }
};

PreviewFrame drawFrame(std::initializer_list<std::pair<int, Colour>> lit) {
    PreviewFrame frame;
    frame.kind = PreviewFrame::Kind::Draw;
    for (auto [slot, colour] : lit) {
        frame.lit.set(static_cast<std::size_t>(slot));
        frame.colours[static_cast<std::size_t>(slot)] = colour;
    }
    return frame;
}

QRegion ringOf(const Board& b, int index) {
    return LightingPreviewOverlay::ring(b.buttons[index]->geometry());
}

// A parent that paints a picture, as the main window paints its skin.
class PictureWindow : public QWidget {
public:
    explicit PictureWindow(const QImage& picture) : picture_(picture) { resize(picture.size()); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, picture_); }

private:
    QImage picture_;
};

// A picture whose every pixel differs from its neighbours, so a pixel out of place shows.
QImage noisePicture(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x * 13 + y * 29) % 256, 40));
    return picture;
}

} // namespace

class LightingPreviewOverlayTest : public QObject {
    Q_OBJECT
private slots:
    void drawsTheRingsOfLitKeysOnly();
    void repaintsOnlyTheOutlinesThatChanged();
    void clearAndKeepTakeTheOutlinesAway();
    void clicksReachTheButtonsUnderneath();
    void driverDrawsOnlyWhileThePanelIsOn();
    void driverRestartsOnANewMode();
    void keysAreSplitIntoRows();
    void narrowGapsJoinOverTheBackdrop();
    void keysSharingColumnsAreDrawnKeyByKey();
};

void LightingPreviewOverlayTest::drawsTheRingsOfLitKeysOnly() {
    Board b;
    QVERIFY(QTest::qWaitForWindowExposed(&b.window));
    b.overlay->showFrame(
        drawFrame({{kEsc, colourFromRgb(255, 0, 0)}, {kF2, colourFromRgb(0, 0, 255)}}));
    QVERIFY(b.overlay->isShown());
    QVERIFY(b.overlay->outlineShown(kEsc));
    QVERIFY(!b.overlay->outlineShown(kF1));
    QCOMPARE(b.overlay->outlineColour(kF2), QColor(0, 0, 255));

    const QImage shot = b.window.grab().toImage();
    const QRect esc = b.buttons[0]->geometry();
    const QRect f1 = b.buttons[1]->geometry();
    const QRect f2 = b.buttons[2]->geometry();
    // Both outer pixels of the ring are the outline; the third is the button again.
    QCOMPARE(shot.pixelColor(esc.topLeft()), QColor(255, 0, 0));
    QCOMPARE(shot.pixelColor(esc.left() + 1, esc.center().y()), QColor(255, 0, 0));
    QCOMPARE(shot.pixelColor(esc.bottomRight()), QColor(255, 0, 0));
    QVERIFY(shot.pixelColor(esc.left() + 2, esc.center().y()) != QColor(255, 0, 0));
    QVERIFY(shot.pixelColor(esc.center()) != QColor(255, 0, 0));
    QCOMPARE(shot.pixelColor(f2.right() - 1, f2.top() + 5), QColor(0, 0, 255));
    for (const QPoint p :
         {f1.topLeft(), f1.bottomRight(), QPoint(f1.left() + 1, f1.center().y())}) {
        const QColor c = shot.pixelColor(p);
        QVERIFY2(c != QColor(255, 0, 0) && c != QColor(0, 0, 255), "F1 is not lit");
    }
}

void LightingPreviewOverlayTest::repaintsOnlyTheOutlinesThatChanged() {
    Board b;
    QVERIFY(QTest::qWaitForWindowExposed(&b.window));
    const Colour red = colourFromRgb(255, 0, 0), green = colourFromRgb(0, 255, 0);
    b.overlay->showFrame(drawFrame({{kEsc, red}, {kF1, red}, {kF2, red}}));
    QCOMPARE(b.overlay->lastRepaint(), ringOf(b, 0) + ringOf(b, 1) + ringOf(b, 2));
    QTRY_VERIFY(b.overlay->paintCount() > 0);

    // One key changes colour: only its ring is asked for.
    b.overlay->showFrame(drawFrame({{kEsc, red}, {kF1, green}, {kF2, red}}));
    QCOMPARE(b.overlay->lastRepaint(), ringOf(b, 1));
    QTRY_COMPARE(b.window.grab().toImage().pixelColor(b.buttons[1]->geometry().topLeft()),
                 QColor(0, 255, 0));

    // The same frame again asks for nothing and paints nothing.
    QCoreApplication::processEvents();
    const int paints = b.overlay->paintCount();
    b.overlay->showFrame(drawFrame({{kEsc, red}, {kF1, green}, {kF2, red}}));
    QVERIFY(b.overlay->lastRepaint().isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(b.overlay->paintCount(), paints);
}

void LightingPreviewOverlayTest::clearAndKeepTakeTheOutlinesAway() {
    for (const auto kind : {PreviewFrame::Kind::Clear, PreviewFrame::Kind::Keep}) {
        Board b;
        QVERIFY(QTest::qWaitForWindowExposed(&b.window));
        b.overlay->showFrame(drawFrame({{kEsc, colourFromRgb(255, 0, 0)}}));
        QVERIFY(b.overlay->isShown());
        PreviewFrame other;
        other.kind = kind;
        b.overlay->showFrame(other);
        QVERIFY(!b.overlay->isShown());
        QVERIFY(!b.overlay->outlineShown(kEsc));
        const QImage shot = b.window.grab().toImage();
        QVERIFY(shot.pixelColor(b.buttons[0]->geometry().topLeft()) != QColor(255, 0, 0));
        // Lit again, in another colour, the whole ring shows it.
        b.overlay->showFrame(drawFrame({{kEsc, colourFromRgb(0, 200, 0)}}));
        const QImage again = b.window.grab().toImage();
        const QRect esc = b.buttons[0]->geometry();
        for (const QPoint p :
             {esc.topLeft(), esc.bottomRight(), QPoint(esc.left() + 1, esc.center().y()),
              QPoint(esc.right() - 1, esc.center().y())})
            QCOMPARE(again.pixelColor(p), QColor(0, 200, 0));
    }
}

void LightingPreviewOverlayTest::clicksReachTheButtonsUnderneath() {
    Board b;
    QVERIFY(QTest::qWaitForWindowExposed(&b.window));
    b.overlay->showFrame(drawFrame({{kEsc, colourFromRgb(255, 0, 0)}}));
    const QPoint onRing = b.buttons[0]->geometry().topLeft() + QPoint(1, 1);
    QCOMPARE(b.window.childAt(onRing), b.buttons[0]);
    QSignalSpy clicked(b.buttons[0], &QPushButton::clicked);
    QTest::mouseClick(b.window.childAt(onRing), Qt::LeftButton, {},
                      b.buttons[0]->mapFrom(&b.window, onRing));
    QCOMPARE(clicked.count(), 1);
}

void LightingPreviewOverlayTest::driverDrawsOnlyWhileThePanelIsOn() {
    Board b;
    QVERIFY(QTest::qWaitForWindowExposed(&b.window));
    LightingPanelState panel;
    LightingPreviewDriver driver(panel, *b.overlay, 1);
    panel.addObserver([&driver] { driver.panelChanged(); });
    panel.chooseMode(1);
    panel.chooseColour(colourFromRgb(255, 0, 0));

    driver.tick(); // panel off
    QCOMPARE(driver.ticks(), 0);
    QVERIFY(!b.overlay->isShown());

    panel.setPanelOn(true);
    driver.tick();
    QCOMPARE(driver.ticks(), 1);
    QVERIFY(b.overlay->outlineShown(kEsc));
    QVERIFY(b.overlay->outlineShown(kF2));
    const QColor first = b.overlay->outlineColour(kEsc);
    driver.tick();
    QVERIFY(b.overlay->outlineColour(kEsc) != first); // the wave moves

    panel.setPanelOn(false); // the outlines go at once, not on the next tick
    QVERIFY(!b.overlay->isShown());
    QVERIFY(!b.overlay->outlineShown(kEsc));
}

void LightingPreviewOverlayTest::driverRestartsOnANewMode() {
    Board b;
    QVERIFY(QTest::qWaitForWindowExposed(&b.window));
    LightingPanelState panel;
    LightingPreviewDriver driver(panel, *b.overlay, 1);
    panel.addObserver([&driver] { driver.panelChanged(); });
    panel.setPanelOn(true);
    panel.chooseMode(14);
    panel.chooseColour(colourFromRgb(0, 0, 255));
    for (int i = 0; i < 3; ++i)
        driver.tick();
    // The script lit Esc on its first tick; it has faded by rule B since: 225, 195, 165.
    QCOMPARE(b.overlay->outlineColour(kEsc), QColor(0, 0, 165));
    panel.chooseMode(4);
    panel.chooseMode(14); // the script starts over: Esc is lit afresh
    driver.tick();
    QCOMPARE(b.overlay->outlineColour(kEsc), QColor(0, 0, 225));
}

void LightingPreviewOverlayTest::keysAreSplitIntoRows() {
    struct Case {
        const char* name;
        std::vector<std::pair<int, QRect>> keys;
        int bands;
    };
    const std::vector<Case> cases = {
        {"one row", {{0, {10, 10, 40, 30}}, {1, {60, 10, 40, 30}}}, 1},
        {"a row a pixel lower stays in its row", {{0, {10, 10, 40, 30}}, {1, {60, 11, 40, 30}}}, 1},
        {"two rows", {{0, {10, 10, 40, 30}}, {1, {10, 50, 40, 30}}}, 2},
        {"a tall key stays in the row it starts in",
         {{0, {10, 10, 40, 30}}, {1, {60, 10, 40, 70}}, {2, {10, 50, 40, 30}}},
         2},
        {"unplaced keys make no band", {{0, {10, 10, 40, 30}}, {1, {}}, {-1, {10, 50, 9, 9}}}, 1},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.resize(200, 120);
        LightingPreviewOverlay overlay(&window);
        overlay.setKeys(c.keys);
        QVERIFY2(overlay.bandCount() == c.bands, c.name);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Every placed key is outlined in its own colour wherever its band lies.
        PreviewFrame frame;
        frame.kind = PreviewFrame::Kind::Draw;
        QRegion rings;
        for (const auto& [slot, rect] : c.keys) {
            if (slot < 0 || rect.isEmpty()) continue;
            frame.lit.set(static_cast<std::size_t>(slot));
            frame.colours[static_cast<std::size_t>(slot)] = colourFromRgb(50 * (slot + 1), 0, 9);
            rings += LightingPreviewOverlay::ring(rect);
        }
        overlay.showFrame(frame);
        QVERIFY2(overlay.outlineArea() == rings, c.name);
        QVERIFY2(overlay.lastRepaint() == rings, c.name);
        const QImage shot = window.grab().toImage();
        for (const auto& [slot, rect] : c.keys) {
            if (slot < 0 || rect.isEmpty()) continue;
            const QColor expected(50 * (slot + 1), 0, 9);
            QVERIFY2(shot.pixelColor(rect.topLeft()) == expected, c.name);
            QVERIFY2(shot.pixelColor(rect.bottomRight()) == expected, c.name);
            QVERIFY2(shot.pixelColor(rect.center()) != expected, c.name);
        }
    }
}

void LightingPreviewOverlayTest::narrowGapsJoinOverTheBackdrop() {
    // A row of keys 40 x 30: A, B and C two pixels apart, D six pixels after C (too wide to
    // join), E two pixels after D but with another widget in the gap, F two pixels after E.
    const QImage picture = noisePicture({320, 80});
    PictureWindow window(picture);
    const std::vector<std::pair<int, QRect>> keys = {
        {0, {10, 20, 40, 30}},  {1, {52, 20, 40, 30}},  {2, {94, 20, 40, 30}},
        {3, {140, 20, 40, 30}}, {4, {182, 20, 40, 30}}, {5, {224, 20, 40, 30}}};
    auto* obstacle = new QWidget(&window);
    obstacle->setGeometry(222, 30, 2, 4); // between E and F
    std::vector<QWidget*> buttons;
    for (const auto& [slot, rect] : keys) {
        buttons.push_back(new QPushButton(&window));
        buttons.back()->setGeometry(rect);
    }
    LightingPreviewOverlay overlay(&window);
    overlay.setKeys(keys, picture);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    struct Case {
        const char* name;
        std::vector<int> lit;
        std::vector<QRect> joined; // the gaps the bands cover
    };
    const QRect gapAB(50, 20, 2, 30), gapBC(92, 20, 2, 30), gapDE(180, 20, 2, 30);
    const std::vector<Case> cases = {
        {"all lit", {0, 1, 2, 3, 4, 5}, {gapAB, gapBC, gapDE}},
        {"a gap joins only between two lit keys", {0, 2, 3, 4}, {gapDE}},
        {"one key", {1}, {}},
    };
    for (const Case& c : cases) {
        PreviewFrame frame;
        frame.kind = PreviewFrame::Kind::Draw;
        QRegion rings;
        for (int slot : c.lit) {
            frame.lit.set(static_cast<std::size_t>(slot));
            frame.colours[static_cast<std::size_t>(slot)] = colourFromRgb(200, 30 * slot, 255);
            rings += LightingPreviewOverlay::ring(keys[static_cast<std::size_t>(slot)].second);
        }
        overlay.showFrame(frame);
        QRegion covered = rings;
        for (const QRect& gap : c.joined)
            covered += gap;
        QVERIFY2(overlay.outlineArea() == rings, c.name);
        QVERIFY2(overlay.coveredArea() == covered, c.name);
        const QImage shot = window.grab().toImage();
        for (int slot : c.lit) {
            const QRect r = keys[static_cast<std::size_t>(slot)].second;
            const QColor expected(200, 30 * slot, 255);
            for (const QPoint p :
                 {r.topLeft(), r.bottomRight(), QPoint(r.left() + 1, r.center().y()),
                  QPoint(r.right() - 1, r.center().y())})
                QVERIFY2(shot.pixelColor(p) == expected, c.name);
            QVERIFY2(shot.pixelColor(r.center()) != expected, c.name);
        }
        // Every pixel of every gap, joined or not, is the window's own picture.
        for (const QRect& gap : {gapAB, gapBC, gapDE, QRect(134, 20, 6, 30), QRect(222, 20, 2, 30)})
            for (int y = gap.top(); y <= gap.bottom(); ++y)
                for (int x = gap.left(); x <= gap.right(); ++x)
                    QVERIFY2(shot.pixel(x, y) == picture.pixel(x, y), c.name);
    }
    // Joined, the run A-B-C is one rectangle on each line of its top and bottom edges and
    // four between them (A's left side, the two joins, C's right side): 6 instead of 12.
    PreviewFrame run;
    run.kind = PreviewFrame::Kind::Draw;
    for (int slot : {0, 1, 2})
        run.lit.set(static_cast<std::size_t>(slot));
    overlay.showFrame(run);
    QCOMPARE(overlay.coveredArea().rectCount(), 6);
}

void LightingPreviewOverlayTest::keysSharingColumnsAreDrawnKeyByKey() {
    // Two keys of one band that share columns (the second starts above the middle of the
    // first): no single row of colours describes them, so each key is filled on its own.
    QWidget window;
    window.resize(200, 120);
    window.setStyleSheet(QStringLiteral("background: #102030"));
    LightingPreviewOverlay overlay(&window);
    const QRect a(10, 10, 60, 40), b(40, 25, 60, 40);
    overlay.setKeys({{0, a}, {1, b}});
    QCOMPARE(overlay.bandCount(), 1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    overlay.showFrame(drawFrame({{0, colourFromRgb(255, 0, 0)}, {1, colourFromRgb(0, 0, 255)}}));
    const QImage shot = window.grab().toImage();
    QCOMPARE(shot.pixelColor(a.topLeft()), QColor(255, 0, 0));
    QCOMPARE(shot.pixelColor(a.left(), a.bottom()), QColor(255, 0, 0));
    QCOMPARE(shot.pixelColor(b.right(), b.top()), QColor(0, 0, 255));
    QCOMPARE(shot.pixelColor(b.bottomRight()), QColor(0, 0, 255));
    QCOMPARE(shot.pixelColor(b.left(), b.bottom()), QColor(0, 0, 255));
    QVERIFY(shot.pixelColor(a.left() + 5, a.top() + 5) != QColor(255, 0, 0));
}

QTEST_MAIN(LightingPreviewOverlayTest)
#include "LightingPreviewOverlayTest.moc"
