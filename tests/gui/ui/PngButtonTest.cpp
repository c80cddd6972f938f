// Which picture and text colour an image button shows in each combination of its states, how it
// cuts its part out of the window's pictures, the outline and the delayed tooltip.
#include "ui/widgets/CPngButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

using namespace tavrix;

// The macro has to stand outside any namespace and before the first addColumn or QFETCH with this
// type, which handle the table's values through the meta-type system.
Q_DECLARE_METATYPE(tavrix::ButtonFace)

namespace {

// The button sits at (20, 10) in a 100 x 50 window; each state picture is `base` everywhere
// except under the button, where it is `part`, so a wrongly cut picture shows `base`.
const QRect kButtonRect(20, 10, 30, 20);

// Pixmaps need a running application, so the pictures are made inside the tests; the constants at
// file scope are just QRect and QColor values, which do not. The default base differs from each
// colour below, so a pixel from outside the part is recognised.
QPixmap windowPicture(const QColor& part, const QColor& base = QColor(0x10, 0x10, 0x10)) {
    QPixmap pixmap(100, 50);
    pixmap.fill(base);
    QPainter p(&pixmap);
    p.fillRect(kButtonRect, part);
    return pixmap;
}

const QColor kNormal(0x20, 0x40, 0x60);
const QColor kHover(0x30, 0x90, 0x30);
const QColor kPressed(0x90, 0x30, 0x30);
const QColor kDisabled(0x70, 0x70, 0x70);
const QColor kChosen(0x30, 0x30, 0xC0);
const QColor kKeyA(0xC0, 0xC0, 0x00);
const QColor kKeyB(0x00, 0xC0, 0xC0);

// The event is sent straight to the widget instead of moving the real pointer, and sendEvent
// returns after it was handled, so the hover state can be checked at once.
void hoverOver(QWidget& w) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), w.mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(&w, &enter);
}

void leave(QWidget& w) {
    QEvent leaveEvent(QEvent::Leave);
    QApplication::sendEvent(&w, &leaveEvent);
}

QColor pixelAt(QWidget& w, QPoint p) {
    return w.grab().toImage().pixelColor(p);
}

} // namespace

class PngButtonTest : public QObject {
    Q_OBJECT

private slots:
    void faceChoice_data();
    void faceChoice();
    void keyDisplayFacesUseTheNormalTextColour();
    void outlineLevel_data();
    void outlineLevel();

    void drawsThePartUnderItsOwnRectangle();
    void statesPickTheirPictures();
    void outlineFramesTheButtonWithTwoPixels();
    void textTakesTheColourOfTheShownState();
    void afterDrawRunsLastAndKnowsTheNormalPicture();
    void tooltipPopsUpAfterTheDelayOnlyWhileHovered();
    void inactiveTooltipNeverShows();
};

// The rows fix one ranking: disabled, then key display, then pressed, hover and chosen, with
// Normal left when none applies. For each pair of neighbours a row switches on both, so swapping
// two neighbouring checks in chooseButtonFace would make a row fail.
void PngButtonTest::faceChoice_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("keyDisplay");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<bool>("hover");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<ButtonFace>("face");

    using F = ButtonFace;
    QTest::newRow("plain") << true << false << false << false << false << false << F::Normal;
    QTest::newRow("chosen") << true << false << false << false << false << true << F::Chosen;
    QTest::newRow("hover beats chosen")
        << true << false << false << false << true << true << F::Hover;
    QTest::newRow("pressed beats hover")
        << true << false << false << true << true << true << F::Pressed;
    QTest::newRow("disabled beats chosen")
        << false << false << false << false << false << true << F::Disabled;
    QTest::newRow("disabled beats everything")
        << false << true << true << true << true << true << F::Disabled;
    // The flag only picks between A and B: false gives KeyDisplayA, true KeyDisplayB, and without
    // the mode it has no effect, as the last row shows.
    QTest::newRow("key display A ignores pressed, hover, chosen")
        << true << true << false << true << true << true << F::KeyDisplayA;
    QTest::newRow("key display B ignores pressed, hover, chosen")
        << true << true << true << true << true << true << F::KeyDisplayB;
    QTest::newRow("key display flag alone does nothing")
        << true << false << true << false << false << false << F::Normal;
}

void PngButtonTest::faceChoice() {
    QFETCH(bool, enabled);
    QFETCH(bool, keyDisplay);
    QFETCH(bool, flag);
    QFETCH(bool, pressed);
    QFETCH(bool, hover);
    QFETCH(bool, chosen);
    QFETCH(ButtonFace, face);
    ButtonStateInput s;
    s.enabled = enabled;
    s.keyDisplayMode = keyDisplay;
    s.keyDisplayFlag = flag;
    s.pressed = pressed;
    s.hover = hover;
    s.chosen = chosen;
    QCOMPARE(chooseButtonFace(s), face);
}

// The key display has pictures of its own but no text colour of its own, so both faces share the
// role of the plain state.
void PngButtonTest::keyDisplayFacesUseTheNormalTextColour() {
    QCOMPARE(textColourRoleOf(ButtonFace::KeyDisplayA), TextColourRole::Normal);
    QCOMPARE(textColourRoleOf(ButtonFace::KeyDisplayB), TextColourRole::Normal);
    QCOMPARE(textColourRoleOf(ButtonFace::Disabled), TextColourRole::Disabled);
    QCOMPARE(textColourRoleOf(ButtonFace::Chosen), TextColourRole::Chosen);
}

// The level is limited to 0..100 only while the outline is on: -7 becomes 0 and 150 becomes 100.
// Switched off, the number is stored as given, so 150 stays 150.
void PngButtonTest::outlineLevel_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("stored");
    QTest::newRow("150 on is clamped") << 150 << true << 100;
    QTest::newRow("100 on stays") << 100 << true << 100;
    QTest::newRow("50 on stays") << 50 << true << 50;
    QTest::newRow("negative on becomes 0") << -7 << true << 0;
    QTest::newRow("150 off is kept") << 150 << false << 150;
}

void PngButtonTest::outlineLevel() {
    QFETCH(int, level);
    QFETCH(bool, on);
    QFETCH(int, stored);
    QCOMPARE(storedOutlineLevel(level, on), stored);
    CPngButton button;
    button.setOutline(Qt::red, level, on);
    QCOMPARE(button.outlineLevel(), stored);
    QCOMPARE(button.outlineOn(), on);
}

void PngButtonTest::drawsThePartUnderItsOwnRectangle() {
    CPngButton button;
    button.setGeometry(kButtonRect);
    const QPixmap picture = windowPicture(kNormal);
    // One picture for all five states makes the result depend on the offset alone.
    button.setImages(picture, picture, picture, picture, picture);
    button.setImageOffset(kButtonRect.x(), kButtonRect.y());
    const QImage shown = button.grab().toImage();
    // Every corner of the button must come from the part, none from the surrounding picture.
    for (QPoint p : {QPoint(0, 0), QPoint(29, 0), QPoint(0, 19), QPoint(29, 19)})
        QCOMPARE(shown.pixelColor(p), kNormal);

    // With an offset of 21 the button's column 29 reads picture column 50. The part covers columns
    // 20..49, so the surrounding colour must appear.
    button.setImageOffset(kButtonRect.x() + 1, kButtonRect.y());
    QCOMPARE(pixelAt(button, QPoint(29, 5)), QColor(0x10, 0x10, 0x10));
}

void PngButtonTest::statesPickTheirPictures() {
    CPngButton button;
    button.setGeometry(kButtonRect);
    button.setImages(windowPicture(kNormal), windowPicture(kHover), windowPicture(kPressed),
                     windowPicture(kDisabled), windowPicture(kChosen));
    button.setImageOffset(kButtonRect.x(), kButtonRect.y());
    const QPoint centre(15, 10);

    QCOMPARE(pixelAt(button, centre), kNormal);
    // States are piled up from here without clearing the earlier ones, so each check shows that
    // the new state outranks those still set, not only that it has a picture.
    button.setChosen(true);
    QCOMPARE(pixelAt(button, centre), kChosen);
    hoverOver(button);
    QVERIFY(button.isHovered());
    QCOMPARE(pixelAt(button, centre), kHover);
    button.setDown(true);
    QCOMPARE(pixelAt(button, centre), kPressed);

    // The key-display mode overrides pressed, hover and chosen.
    button.setKeyDisplayImages(windowPicture(kKeyA), windowPicture(kKeyB), true, false);
    QCOMPARE(pixelAt(button, centre), kKeyA);
    button.setKeyDisplayImages(windowPicture(kKeyA), windowPicture(kKeyB), true, true);
    QCOMPARE(pixelAt(button, centre), kKeyB);

    // Disabled wins over the key display and over chosen.
    button.setEnabled(false);
    QCOMPARE(pixelAt(button, centre), kDisabled);
    button.setKeyDisplayImages(windowPicture(kKeyA), windowPicture(kKeyB), false, false);
    QCOMPARE(pixelAt(button, centre), kDisabled);

    // Chosen has been set since early in the test, so once down and hover are gone it shows again.
    button.setEnabled(true);
    button.setDown(false);
    leave(button);
    QCOMPARE(pixelAt(button, centre), kChosen);
}

void PngButtonTest::outlineFramesTheButtonWithTwoPixels() {
    CPngButton button;
    button.setGeometry(kButtonRect);
    const QPixmap picture = windowPicture(kNormal);
    button.setImages(picture, picture, picture, picture, picture);
    button.setImageOffset(kButtonRect.x(), kButtonRect.y());
    const QColor outline(255, 0, 200);
    // Asked for 150 and stored as 100, the outline covers the picture fully, so its pixels can be
    // compared with the exact colour.
    button.setOutline(outline, 150, true);
    QCOMPARE(button.outlineLevel(), 100);

    const QImage shown = button.grab().toImage();
    const int w = shown.width();
    const int h = shown.height();
    // The points take in both pixels of thickness, (0, 0) and (1, 1); with (2, 2) showing the
    // picture below, the frame is two pixels wide.
    for (QPoint p : {QPoint(0, 0), QPoint(1, 1), QPoint(w - 1, h - 1), QPoint(w - 2, h - 2),
                     QPoint(0, h / 2), QPoint(w / 2, 1), QPoint(w - 1, h / 2)})
        QCOMPARE(shown.pixelColor(p), outline);
    // Only a frame: no fill inside the two pixels.
    QCOMPARE(shown.pixelColor(2, 2), kNormal);
    QCOMPARE(shown.pixelColor(w / 2, h / 2), kNormal);

    button.setOutline(outline, 50, false);
    QCOMPARE(pixelAt(button, QPoint(0, 0)), kNormal);
}

void PngButtonTest::textTakesTheColourOfTheShownState() {
    CPngButton button;
    button.resize(60, 40);
    // A full block fills its cell, so its middle is exactly the text colour.
    button.setText(QString(QChar(0x2588)));
    const QColor normal(255, 255, 255), hover(255, 130, 0), pressed(255, 155, 4),
        disabled(127, 127, 127), chosen(0, 100, 255);
    button.setTextStyle(true, 20, QStringLiteral("DejaVu Sans"), normal, hover, pressed, disabled,
                        chosen);
    const QPoint centre(30, 20);
    QCOMPARE(pixelAt(button, centre), normal);
    button.setChosen(true);
    QCOMPARE(pixelAt(button, centre), chosen);
    hoverOver(button);
    QCOMPARE(pixelAt(button, centre), hover);
    // With null pixmaps the key display still sets the face, so the text turns to the normal
    // colour although the button is both chosen and hovered.
    button.setKeyDisplayImages(QPixmap(), QPixmap(), true, true);
    QCOMPARE(pixelAt(button, centre), normal);
    button.setEnabled(false);
    QCOMPARE(pixelAt(button, centre), disabled);

    // With the text switched off nothing is written.
    button.setEnabled(true);
    button.setKeyDisplayImages(QPixmap(), QPixmap(), false, false);
    button.setTextStyle(false, 20, QStringLiteral("DejaVu Sans"), normal, hover, pressed, disabled,
                        chosen);
    // No leave was sent after the hover, so hover is the colour the text would take if it were
    // still drawn.
    QVERIFY(pixelAt(button, centre) != hover);

    // Heavy weight follows the rotation call.
    button.setTextRotation(900, true);
    QCOMPARE(button.captionFont().weight(), QFont::Black);
    button.setTextRotation(0, false);
    QCOMPARE(button.captionFont().weight(), QFont::Normal);
}

void PngButtonTest::afterDrawRunsLastAndKnowsTheNormalPicture() {
    CPngButton button;
    button.setGeometry(kButtonRect);
    button.setImages(windowPicture(kNormal), windowPicture(kHover), windowPicture(kPressed),
                     windowPicture(kDisabled), windowPicture(kChosen));
    button.setImageOffset(kButtonRect.x(), kButtonRect.y());
    QList<bool> flags;
    // The callback writes to flags by reference, and it paints columns 26..29 of the 30 wide
    // button. Were the picture drawn after it, the yellow would be lost.
    button.setAfterDraw([&flags](CPngButton& b, QPainter& p, bool normalDrawn) {
        flags.append(normalDrawn);
        p.fillRect(QRect(b.width() - 4, 0, 4, 4), Qt::yellow);
    });
    const QImage normal = button.grab().toImage();
    // One grab is one paint, so the list has exactly one entry; painting twice or skipping the
    // callback would show in its length.
    QCOMPARE(flags, QList<bool>{true});
    QCOMPARE(normal.pixelColor(button.width() - 1, 0), QColor(Qt::yellow));
    button.setChosen(true);
    // The image is thrown away: the grab is there to force a paint. The chosen picture is drawn
    // now, so the callback gets false.
    button.grab();
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(flags, (QList<bool>{true, false}));
}

void PngButtonTest::tooltipPopsUpAfterTheDelayOnlyWhileHovered() {
    QWidget window;
    window.resize(200, 100);
    CPngButton first(&window);
    CPngButton second(&window);
    first.setGeometry(0, 0, 50, 30);
    second.setGeometry(60, 0, 50, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    first.setTooltip(QStringLiteral("Esc"), true);
    second.setTooltip(QStringLiteral("F1"), true);
    QSignalSpy firstSpy(&first, &CPngButton::tooltipShown);
    QSignalSpy secondSpy(&second, &CPngButton::tooltipShown);

    // Entering and leaving before the delay shows nothing; the second button's tooltip, started
    // later with the same delay, would come after the first one's had it not been cancelled.
    hoverOver(first);
    QCOMPARE(firstSpy.count(), 0);
    leave(first);
    hoverOver(second);
    // Polling keeps the event loop running, which the delay needs, and allows far more time than
    // the 300 ms.
    QTRY_COMPARE(secondSpy.count(), 1);
    QCOMPARE(secondSpy.at(0).at(0).toString(), QStringLiteral("F1"));
    QCOMPARE(firstSpy.count(), 0);
    QCOMPARE(CPngButton::kTooltipDelayMs, 300);
}

// That something doesn't happen can't be polled for, so a second button serves as a clock: it is
// hovered later with the same delay, so once its tooltip has come, one from the silent button
// would have come already.
void PngButtonTest::inactiveTooltipNeverShows() {
    QWidget window;
    window.resize(200, 100);
    CPngButton silent(&window);
    CPngButton witness(&window);
    silent.setGeometry(0, 0, 50, 30);
    witness.setGeometry(60, 0, 50, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    silent.setTooltip(QStringLiteral("Esc"), false);
    witness.setTooltip(QStringLiteral("F1"), true);
    QSignalSpy silentSpy(&silent, &CPngButton::tooltipShown);
    QSignalSpy witnessSpy(&witness, &CPngButton::tooltipShown);
    hoverOver(silent);
    hoverOver(witness);
    QTRY_COMPARE(witnessSpy.count(), 1);
    QCOMPARE(silentSpy.count(), 0);
    // Activating it while the pointer rests on it starts the delay.
    silent.setTooltip(QStringLiteral("Esc"), true);
    // No new enter event is sent, so setTooltip itself has to take the present hover state into
    // account.
    QTRY_COMPARE(silentSpy.count(), 1);
}

// QTEST_MAIN creates the QApplication that widgets and pixmaps need. The class with Q_OBJECT is
// declared in a .cpp file, so its moc output has to be included below.
QTEST_MAIN(PngButtonTest)
#include "PngButtonTest.moc"
