// The smaller skinned controls: the coloured label, the in-place drop-down list and the
// placement of controls from the layout readers' results.
#include "ui/widgets/SkinControls.h"

#include "ui/widgets/CComboBox4ListCtrl.h"
#include "ui/widgets/ColorStatic.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

using namespace tavrix;

// Checks three small pieces of the skinned interface, each on widgets made within the test. The
// label is judged by pixels grabbed from its window, the drop-down by the messages it posts
// through the event loop, and the placement functions by the geometry, picture offset and enabled
// state they leave on a widget. Layout structures are written out by hand, so no skin has to be
// read.
Q_DECLARE_METATYPE(tavrix::ImageButtonLayout)

class SkinControlsTest : public QObject {
    Q_OBJECT

private slots:
    void labelDrawsItsColourOnWhatLiesBehind();
    void labelFontHeight();
    void comboPostsItsStoredMessageOnlyWhenSet();
    void comboIgnoresTheOwnersChanges();
    void imageButtonPlacement_data();
    void imageButtonPlacement();
    void splitButtonUsesOnePictureForEveryState();
    void positionKeepsTheSize();
};

void SkinControlsTest::labelDrawsItsColourOnWhatLiesBehind() {
    QWidget window;
    window.resize(80, 40);
    QPalette p = window.palette();
    p.setColor(QPalette::Window, QColor(10, 20, 200));
    window.setPalette(p);
    window.setAutoFillBackground(true);
    // The full block character fills its cell, so the pixel at the label's centre has the plain
    // text colour and not a blended edge.
    auto* label = new ColorStatic(QString(QChar(0x2588)), &window);
    label->setGeometry(0, 0, 80, 40);
    label->setFontHeight(30);
    label->setAlignment(Qt::AlignCenter);
    QCOMPARE(label->textColour(), QColor(255, 255, 255));

    // The window is grabbed and not the label, so that the picture includes what lies behind the
    // label.
    QImage shown = window.grab().toImage();
    QCOMPARE(shown.pixelColor(40, 20), QColor(255, 255, 255));
    QCOMPARE(shown.pixelColor(1, 1), QColor(10, 20, 200)); // transparent around the text

    label->setTextColour(QColor(255, 130, 0));
    // Setting a background ends the transparency: the corner pixel turns from the window's colour
    // to the label's own.
    label->setBackground(QColor(0, 90, 0));
    shown = window.grab().toImage();
    QCOMPARE(shown.pixelColor(40, 20), QColor(255, 130, 0));
    QCOMPARE(shown.pixelColor(1, 1), QColor(0, 90, 0));

    // A disabled label keeps its colour.
    label->setEnabled(false);
    // Qt normally draws disabled text in the palette's disabled colour, which the label must not
    // do.
    QCOMPARE(window.grab().toImage().pixelColor(40, 20), QColor(255, 130, 0));
}

void SkinControlsTest::labelFontHeight() {
    ColorStatic label;
    label.setFontHeight(17);
    QCOMPARE(label.fontHeight(), 17);
    label.setFontHeight(0); // nonsense keeps the last height
    QCOMPARE(label.fontHeight(), 17);
}

void SkinControlsTest::comboPostsItsStoredMessageOnlyWhenSet() {
    QWidget window;
    auto* combo = new CComboBox4ListCtrl(&window);
    // Adding to an empty combo box makes its first item current, so the keys below walk 0, 1, 2,
    // 1, 0 and each one is a real change.
    combo->addItems({QStringLiteral("None"), QStringLiteral("Once"), QStringLiteral("Loop")});
    window.show();
    QVERIFY(!combo->hasNotification());
    QSignalSpy spy(combo, &CComboBox4ListCtrl::messagePosted);
    QSignalSpy activated(combo, &QComboBox::activated);

    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(activated.count(), 1);
    QCOMPARE(combo->currentIndex(), 1);

    // The three numbers must come back unchanged, in this order, as the arguments of
    // messagePosted.
    combo->setNotification(0x8001, 7, 2);
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(spy.count(), 0); // posted, not yet delivered
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<quint32>(), quint32(0x8001));
    QCOMPARE(spy.at(0).at(1).value<quintptr>(), quintptr(7));
    QCOMPARE(spy.at(0).at(2).value<qintptr>(), qintptr(2));

    combo->clearNotification();
    QTest::keyClick(combo, Qt::Key_Up);
    // Two presses down and one up: the combo box still reports the choice itself while no message
    // is set.
    QCOMPARE(activated.count(), 3);
    combo->setNotification(0x8002, 0, 0);
    QTest::keyClick(combo, Qt::Key_Up);
    // The total of two, with the second message carrying 0x8002, shows that the key pressed after
    // clearNotification() posted nothing.
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).value<quint32>(), quint32(0x8002));
}

void SkinControlsTest::comboIgnoresTheOwnersChanges() {
    CComboBox4ListCtrl combo;
    combo.addItems({QStringLiteral("a"), QStringLiteral("b")});
    combo.setNotification(0x8001, 1, 1);
    QSignalSpy spy(&combo, &CComboBox4ListCtrl::messagePosted);
    // setCurrentIndex does not emit activated, which is kept for choices by the person. Ending on
    // index 0 leaves the Down key below somewhere to go.
    combo.setCurrentIndex(1);
    combo.setCurrentIndex(0);
    QTest::keyClick(&combo, Qt::Key_Down); // one real choice, to flush the queue
    // A message posted for either change from code would stand in the queue ahead of the key's own
    // and raise the count.
    QTRY_COMPARE(spy.count(), 1);
}

void SkinControlsTest::imageButtonPlacement_data() {
    // A type used as a test column must be known to the meta-type system, hence the
    // Q_DECLARE_METATYPE above.
    QTest::addColumn<ImageButtonLayout>("layout");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("placed") << ImageButtonLayout{{10, 20, 50, 14}, 10, 20, true} << true;
    // A layout whose last member is false still gives the button its 1 x 1 rectangle, but leaves
    // it disabled.
    QTest::newRow("left at 1,1") << ImageButtonLayout{{1, 1, 1, 1}, 1, 1, false} << false;
}

void SkinControlsTest::imageButtonPlacement() {
    QFETCH(ImageButtonLayout, layout);
    QFETCH(bool, enabled);
    QPixmap normal(100, 60);
    normal.fill(Qt::red);
    ButtonPictures pictures{normal, normal, normal, normal, normal};
    CPngButton button;
    placeImageButton(button, layout, pictures);
    QCOMPARE(button.geometry(), QRect(layout.rect.x, layout.rect.y, layout.rect.w, layout.rect.h));
    QCOMPARE(button.imageOffset(), QPoint(layout.sourceX, layout.sourceY));
    QCOMPARE(button.isEnabled(), enabled);
    // Copies of a QPixmap share their data and cache key, so equal keys mean the very same picture
    // without comparing pixels.
    QVERIFY(button.images().normal.cacheKey() == normal.cacheKey());
}

void SkinControlsTest::splitButtonUsesOnePictureForEveryState() {
    QPixmap arrows(40, 20);
    arrows.fill(Qt::green);
    CPngButton button;
    // The offset plus the button's size, 24 + 16 and 4 + 16, ends exactly at the corner of the 40
    // x 20 picture.
    placeSplitButton(button, SplitButtonLayout{{300, 200, 16, 16}, 24, 4}, arrows);
    QCOMPARE(button.geometry(), QRect(300, 200, 16, 16));
    QCOMPARE(button.imageOffset(), QPoint(24, 4));
    for (const QPixmap* p :
         {&button.images().normal, &button.images().hover, &button.images().pressed,
          &button.images().disabled, &button.images().chosen})
        QCOMPARE(p->cacheKey(), arrows.cacheKey());
}

void SkinControlsTest::positionKeepsTheSize() {
    QWidget w;
    w.setGeometry(5, 6, 70, 12);
    // Only the corner moves and the 70 x 12 size stays, whereas placeRect below replaces both.
    placePosition(w, PositionLayout{40, 50});
    QCOMPARE(w.geometry(), QRect(40, 50, 70, 12));
    placeRect(w, SkinRect{1, 2, 3, 4});
    QCOMPARE(w.geometry(), QRect(1, 2, 3, 4));
}

QTEST_MAIN(SkinControlsTest)
#include "SkinControlsTest.moc"
