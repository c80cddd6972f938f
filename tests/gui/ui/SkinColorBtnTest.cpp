// The colour pickers of the lighting panel: their drawing parts, the automatic colour, and
// choosing from the palette by mouse and keyboard or through the full colour dialog.
#include "ui/widgets/CSkinColorBtn.h"
#include "ui/widgets/ColourPalettePopup.h"

#include <QApplication>
#include <QColorDialog>
#include <QSignalSpy>
#include <QtTest>

using namespace tavrix;

namespace {

// Exercises the colour picker button from its geometry up to a finished choice. Geometry, colour
// state and painting are checked on plain functions and bare widgets, while the interactive tests
// build a Fixture, whose shown and activated window lets the pop-up and keyboard focus work. Those
// tests open the pop-up through the button, wait until palettePopup() returns it, drive it with
// synthetic clicks or keys, and read the outcome from both the button's colour and a spy on
// colourChosen. The pop-up pointer may be used only while the pop-up is open, since palettePopup()
// becomes null afterwards.
struct Fixture {
    QWidget window;
    CSkinColorBtn* button;
    Fixture() {
        // The window owns the button as its parent and deletes it, so the fixture needs no
        // destructor.
        button = new CSkinColorBtn(&window);
        button->setGeometry(10, 10, 44, 20);
        // Ten columns fix the index arithmetic of the tests: one row down adds 10.
        button->setColumns(10);
        window.resize(200, 100);
        window.show();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowActive(&window);
    }
};

} // namespace

class SkinColorBtnTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the _data slot first to fill the table, then calls the slot of the same name
    // once for each row.
    void partsFollowTheButtonRectangle_data();
    void partsFollowTheButtonRectangle();
    void automaticColourUntilOneIsChosen();
    void swatchAndArrowAreDrawn();
    void paletteClickChoosesThatColour();
    void keyboardWalksThePalette();
    void otherEntryOpensTheColourDialog();
    void escapeClosesWithoutChoosing();
    void paletteCellsAndGaps();
};

void SkinColorBtnTest::partsFollowTheButtonRectangle_data() {
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<QRect>("swatch");
    QTest::addColumn<QRect>("arrowBox");
    QTest::addColumn<QPolygon>("arrow");
    // In both rows the swatch takes half the width plus 5 (22 + 5 = 27, 30 + 5 = 35) and the arrow
    // box the rest. The arrow's tip lies 8 pixels in from the right end (44 - 8 = 36, 65 - 8 =
    // 57).
    QTest::newRow("44 x 20") << QRect(0, 0, 44, 20) << QRect(0, 0, 27, 20) << QRect(27, 0, 17, 20)
                             << QPolygon({QPoint(33, 8), QPoint(39, 8), QPoint(36, 11)});
    // A rectangle away from the origin shows that the parts follow its position and not only its
    // size.
    QTest::newRow("offset 60 x 24")
        << QRect(5, 3, 60, 24) << QRect(5, 3, 35, 24) << QRect(40, 3, 25, 24)
        << QPolygon({QPoint(54, 13), QPoint(60, 13), QPoint(57, 16)});
}

void SkinColorBtnTest::partsFollowTheButtonRectangle() {
    QFETCH(QRect, bounds);
    QFETCH(QRect, swatch);
    QFETCH(QRect, arrowBox);
    QFETCH(QPolygon, arrow);
    const ColourButtonParts parts = colourButtonParts(bounds);
    QCOMPARE(parts.swatch, swatch);
    QCOMPARE(parts.arrowBox, arrowBox);
    // Polygons compare point by point in order, so the same triangle listed from another corner
    // would fail.
    QCOMPARE(parts.arrow, arrow);
}

void SkinColorBtnTest::automaticColourUntilOneIsChosen() {
    CSkinColorBtn button;
    button.setAutomaticColour(QColor(255, 255, 255));
    QVERIFY(!button.hasChosenColour());
    QCOMPARE(button.colour(), QColor(255, 255, 255));
    button.setColour(QColor(0, 126, 255));
    QCOMPARE(button.colour(), QColor(0, 126, 255));
    // A new automatic colour stays hidden behind the chosen one but must still be stored, as the
    // last check shows.
    button.setAutomaticColour(QColor(1, 2, 3));
    QCOMPARE(button.colour(), QColor(0, 126, 255));
    // An invalid QColor withdraws the choice, so the button falls back to the latest automatic
    // colour, (1, 2, 3), and not to the first one.
    button.setColour(QColor());
    QCOMPARE(button.colour(), QColor(1, 2, 3));
}

void SkinColorBtnTest::swatchAndArrowAreDrawn() {
    CSkinColorBtn button;
    button.resize(44, 20);
    button.setAutomaticColour(QColor(235, 99, 30));
    // grab() paints the widget into a pixmap, so the button need not be shown.
    const QImage shown = button.grab().toImage();
    const ColourButtonParts parts = colourButtonParts(button.rect());
    QCOMPARE(shown.pixelColor(parts.swatch.center()), QColor(235, 99, 30));
    // Row 2 lies above the arrow, which starts at row 8 for this size, so the pixel shows the box
    // and not the arrow.
    QCOMPARE(shown.pixelColor(parts.arrowBox.left() + 1, 2), QColor(148, 146, 139));
    // The arrow spans (33, 8), (39, 8) and (36, 11) here, so (36, 9) is inside it.
    QCOMPARE(shown.pixelColor(36, 9), QColor(Qt::black));
}

void SkinColorBtnTest::paletteClickChoosesThatColour() {
    Fixture f;
    QSignalSpy spy(f.button, &CSkinColorBtn::colourChosen);
    QTest::mouseClick(f.button, Qt::LeftButton);
    QTRY_VERIFY(f.button->palettePopup() && f.button->palettePopup()->isVisible());
    ColourPalettePopup* popup = f.button->palettePopup();
    QCOMPARE(popup->columns(), 10);
    // Index 12 is the third cell of the second row. Its colour is read before the click because
    // the click closes the pop-up.
    const QColor expected = popup->colours().at(12);
    QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, popup->cellRect(12).center());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<QColor>(), expected);
    QCOMPARE(f.button->colour(), expected);
    QVERIFY(f.button->hasChosenColour());
    QTRY_VERIFY(!f.button->palettePopup());
}

void SkinColorBtnTest::keyboardWalksThePalette() {
    Fixture f;
    QSignalSpy spy(f.button, &CSkinColorBtn::colourChosen);
    f.button->setColour(f.button->paletteColours().at(3));
    f.button->setFocus();
    QTest::keyClick(f.button, Qt::Key_Space);
    QTRY_VERIFY(f.button->palettePopup());
    ColourPalettePopup* popup = f.button->palettePopup();
    // The pop-up opens on the current colour.
    QCOMPARE(popup->currentIndex(), 3);
    // From 3, right gives 4, down 14 and left 13.
    QTest::keyClick(popup, Qt::Key_Right);
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Left);
    QCOMPARE(popup->currentIndex(), 13);
    QTest::keyClick(popup, Qt::Key_Return);
    // The spy was already listening when setColour ran, so a count of one also shows that setting
    // the colour from code emits nothing.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(f.button->colour(), f.button->paletteColours().at(13));
}

void SkinColorBtnTest::otherEntryOpensTheColourDialog() {
    Fixture f;
    f.button->enableOtherButton(QStringLiteral("other"));
    QSignalSpy spy(f.button, &CSkinColorBtn::colourChosen);
    QTest::mouseClick(f.button, Qt::LeftButton);
    QTRY_VERIFY(f.button->palettePopup());
    ColourPalettePopup* popup = f.button->palettePopup();
    // Down from the last row of cells reaches the "other" entry.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(popup, Qt::Key_Down);
    QCOMPARE(popup->currentIndex(), int(ColourPalettePopup::kOtherIndex));
    QTest::keyClick(popup, Qt::Key_Enter);
    QTRY_VERIFY(f.button->colourDialog());
    // Picking the entry is not yet a choice: the signal comes only once the dialog is accepted.
    QCOMPARE(spy.count(), 0);
    QColorDialog* dialog = f.button->colourDialog();
    dialog->setCurrentColor(QColor(12, 34, 56));
    dialog->accept();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(f.button->colour(), QColor(12, 34, 56));
}

void SkinColorBtnTest::escapeClosesWithoutChoosing() {
    Fixture f;
    // A distinctive automatic colour makes it visible at the end if Escape had chosen a cell after
    // all.
    f.button->setAutomaticColour(QColor(9, 9, 9));
    QSignalSpy spy(f.button, &CSkinColorBtn::colourChosen);
    QTest::mouseClick(f.button, Qt::LeftButton);
    QTRY_VERIFY(f.button->palettePopup());
    // Without an "other" entry, down from the last row stays in the palette.
    ColourPalettePopup* popup = f.button->palettePopup();
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(popup, Qt::Key_Down);
    QVERIFY(popup->currentIndex() >= 0);
    QTest::keyClick(popup, Qt::Key_Escape);
    QTRY_VERIFY(!f.button->palettePopup());
    QCOMPARE(spy.count(), 0);
    QCOMPARE(f.button->colour(), QColor(9, 9, 9));
    QVERIFY(!f.button->hasChosenColour());
}

void SkinColorBtnTest::paletteCellsAndGaps() {
    QWidget parent;
    // The pop-up is declared after its parent so that it is destroyed first and leaves the
    // parent's child list. In the opposite order the parent would delete an object on the stack.
    ColourPalettePopup popup(CSkinColorBtn::defaultPaletteColours(), 10, QStringLiteral("other"),
                             &parent);
    QCOMPARE(popup.colours().size(), 40);
    // Both ends of the first row, the start of the second and the last of the 40 cells catch
    // errors in splitting an index into row and column.
    for (int i : {0, 9, 10, 39})
        QCOMPARE(popup.cellAt(popup.cellRect(i).center()), i);
    // The gap right of cell 0 and the margin belong to no cell.
    QCOMPARE(popup.cellAt(popup.cellRect(0).topRight() + QPoint(1, 0)),
             int(ColourPalettePopup::kNoCell));
    QCOMPARE(popup.cellAt(QPoint(0, 0)), int(ColourPalettePopup::kNoCell));
    QCOMPARE(popup.cellAt(popup.cellRect(ColourPalettePopup::kOtherIndex).center()),
             int(ColourPalettePopup::kOtherIndex));
    // right() is the last pixel column inside the cell, so the width must be greater than it for
    // the cell to fit.
    QVERIFY(popup.sizeHint().width() > popup.cellRect(9).right());
    QVERIFY(popup.sizeHint().height() > popup.cellRect(ColourPalettePopup::kOtherIndex).bottom());
}

// The test class is declared in this source file, so its moc output must be included here too, or
// its meta-object would be undefined at link time.
QTEST_MAIN(SkinColorBtnTest)
#include "SkinColorBtnTest.moc"
