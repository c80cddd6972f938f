// The lighting panel's bitmap slider: where keys, the wheel and the mouse move it, and the
// message it posts after every change the person makes.
#include "ui/widgets/CZipSliderCtl.h"
#include "ui/widgets/WindowMessage.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

using namespace tavrix;

namespace {

// Tests the slider at two levels: the pure functions that turn a key or a pointer position into a
// slider position, and the widget that applies them to events. The position changes while an event
// is handled, but messagePosted follows later from the event loop, so position() is compared at
// once and the spy with QTRY_COMPARE. Tests that expect silence finish with a real change and
// count what arrives. The Fixture's numbers belong together: a 60 pixel picture and the range 0 to
// 5 give ten pixels for each position.
constexpr int kBrightnessId = 1178;

QPixmap picture(int width, int height) {
    QPixmap p(width, height);
    p.fill(Qt::darkGray);
    return p;
}

// The event goes straight to the widget whether it has focus or not, so refusing it is left to the
// slider. A delta of 120 is one notch of an ordinary wheel.
void wheel(QWidget& w, int delta) {
    QWheelEvent event(QPointF(5, 5), w.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &event);
}

void mouse(QWidget& w, QEvent::Type type, int x, Qt::MouseButtons buttons) {
    const QPointF local(x, 5);
    // button() names the button that caused the event and is therefore empty for a move, while
    // buttons() holds those still down. A release thus names the left button but passes none as
    // held.
    QMouseEvent event(type, local, w.mapToGlobal(local),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

} // namespace

class ZipSliderCtlTest : public QObject {
    Q_OBJECT

private slots:
    void keyTargets_data();
    void keyTargets();
    void pointerPositions_data();
    void pointerPositions();

    void keysPostTheControlIdAndPosition();
    void theMessageIsPostedNotSent();
    void settingThePositionPostsNothing();
    void wheelMovesOneStepOnlyWithFocus();
    void pressAndDragSetThePositionFromThePointer();
    void firstPictureGivesTheSize();

private:
    struct Fixture {
        QWidget window;
        CZipSliderCtl* slider;
        Fixture() {
            slider = new CZipSliderCtl(kBrightnessId, &window);
            slider->setRange(0, 5);
            // The page step exceeds the whole range, so a page key reaches an end from any
            // position.
            slider->setPageStep(10);
            // The picture also sets the slider's width, on which the pointer tests rely.
            slider->setPicture(picture(60, 16));
            window.resize(100, 40);
            window.show();
            QApplication::setActiveWindow(&window);
            (void)QTest::qWaitForWindowActive(&window);
            // Focus is requested after the window has been activated, because a widget has
            // keyboard focus only in an active window.
            slider->setFocus();
        }
    };
};

void ZipSliderCtlTest::keyTargets_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("left") << int(Qt::Key_Left) << 3 << 2;
    QTest::newRow("left at the start") << int(Qt::Key_Left) << 0 << 0;
    QTest::newRow("up is one step down") << int(Qt::Key_Up) << 3 << 2;
    QTest::newRow("right") << int(Qt::Key_Right) << 2 << 3;
    QTest::newRow("right at the end") << int(Qt::Key_Right) << 5 << 5;
    QTest::newRow("down is one step up") << int(Qt::Key_Down) << 2 << 3;
    // 4 - 10 = -6 is raised to 0, and in the next row 1 + 10 = 11 is lowered to 5.
    QTest::newRow("page up clamps to 0") << int(Qt::Key_PageUp) << 4 << 0;
    QTest::newRow("page down clamps to 5") << int(Qt::Key_PageDown) << 1 << 5;
    QTest::newRow("home") << int(Qt::Key_Home) << 3 << 0;
    QTest::newRow("end") << int(Qt::Key_End) << 0 << 5;
}

void ZipSliderCtlTest::keyTargets() {
    QFETCH(int, key);
    QFETCH(int, from);
    QFETCH(int, to);
    const auto target = sliderPositionForKey(key, from, 0, 5, 10);
    // The result is empty for a key the slider does not use, and reading an empty optional is
    // undefined, so this check must come first.
    QVERIFY(target.has_value());
    QCOMPARE(*target, to);
}

void ZipSliderCtlTest::pointerPositions_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("position");
    // 60 pixels, six positions: ten pixels each.
    QTest::newRow("left edge") << 0 << 0;
    // Positions round down: 9 x 6 / 60 is 0.9 and gives 0, while 10 x 6 / 60 is exactly 1.
    QTest::newRow("end of the first cell") << 9 << 0;
    QTest::newRow("start of the second cell") << 10 << 1;
    QTest::newRow("middle") << 35 << 3;
    QTest::newRow("right edge") << 59 << 5;
    // During a drag the pointer can leave the control, so positions outside it are held at the
    // nearest end.
    QTest::newRow("left of the control") << -20 << 0;
    QTest::newRow("right of the control") << 400 << 5;
}

void ZipSliderCtlTest::pointerPositions() {
    QFETCH(int, x);
    QFETCH(int, position);
    QCOMPARE(sliderPositionAt(x, 60, 0, 5), position);
}

void ZipSliderCtlTest::keysPostTheControlIdAndPosition() {
    Fixture f;
    QSignalSpy spy(f.slider, &CZipSliderCtl::messagePosted);
    QVERIFY(!sliderPositionForKey(Qt::Key_A, 2, 0, 5, 10).has_value());

    QTest::keyClick(f.slider, Qt::Key_End);
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<quint32>(), kMsgSliderPosition);
    // The number itself is pinned as well, so changing the constant cannot go unnoticed.
    QCOMPARE(spy.at(0).at(0).value<quint32>(), quint32(0x28D1));
    // The first parameter carries the control's id and the second the new position.
    QCOMPARE(spy.at(0).at(1).value<quintptr>(), quintptr(kBrightnessId));
    QCOMPARE(spy.at(0).at(2).value<qintptr>(), qintptr(5));
    QCOMPARE(f.slider->position(), 5);

    // A key that cannot move it further changes nothing and posts nothing; the next real change
    // is the next message.
    QTest::keyClick(f.slider, Qt::Key_End);
    QTest::keyClick(f.slider, Qt::Key_PageUp);
    // A message from the second End would make this three. Page up went from 5 to 0, as the next
    // line confirms.
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(2).value<qintptr>(), qintptr(0));
    QTest::keyClick(f.slider, Qt::Key_Right);
    QTRY_COMPARE(spy.count(), 3);
    QCOMPARE(spy.at(2).at(2).value<qintptr>(), qintptr(1));
}

void ZipSliderCtlTest::theMessageIsPostedNotSent() {
    Fixture f;
    // -1 lies outside the range, so it can only mean that nothing has been heard yet.
    int seenPosition = -1;
    // Even a direct connection hears the message only after the key event has finished.
    connect(
        f.slider, &CZipSliderCtl::messagePosted, f.slider,
        [&](quint32, quintptr, qintptr lParam) { seenPosition = int(lParam); },
        Qt::DirectConnection);
    QTest::keyClick(f.slider, Qt::Key_Right);
    // This must be checked before anything runs the event loop, which would deliver the message.
    QCOMPARE(seenPosition, -1);
    QTRY_COMPARE(seenPosition, 1);
}

void ZipSliderCtlTest::settingThePositionPostsNothing() {
    Fixture f;
    QSignalSpy spy(f.slider, &CZipSliderCtl::messagePosted);
    f.slider->setPosition(4);
    // 99 is held at 5, the end of the range, so the Left key below gives 4.
    f.slider->setPosition(99);
    QCOMPARE(f.slider->position(), 5);
    QTest::keyClick(f.slider, Qt::Key_Left); // a real change, to flush the queue
    // The count is what matters here: setPosition(4) would have posted a 4 too, so the value alone
    // proves little.
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(2).value<qintptr>(), qintptr(4));
}

void ZipSliderCtlTest::wheelMovesOneStepOnlyWithFocus() {
    Fixture f;
    QSignalSpy spy(f.slider, &CZipSliderCtl::messagePosted);
    // The slider ignores the wheel without focus, so the test waits until focus has really
    // arrived.
    QTRY_VERIFY(f.slider->hasFocus());
    f.slider->setPosition(3);
    wheel(*f.slider, 120); // away from the person
    QCOMPARE(f.slider->position(), 2);
    wheel(*f.slider, -120); // towards
    wheel(*f.slider, -120);
    QCOMPARE(f.slider->position(), 4);
    // Half notches add up.
    wheel(*f.slider, -60);
    QCOMPARE(f.slider->position(), 4);
    wheel(*f.slider, -60);
    QCOMPARE(f.slider->position(), 5);
    // One message for each change, to 2, 3, 4 and 5. The first half notch changed nothing and
    // posted nothing.
    QTRY_COMPARE(spy.count(), 4);

    auto* other = new QWidget(&f.window);
    other->setFocusPolicy(Qt::StrongFocus);
    other->show();
    other->setFocus();
    QTRY_VERIFY(!f.slider->hasFocus());
    // Turned this way the wheel would give 4 if it were obeyed. The other way the slider is
    // already at its end and would prove nothing.
    wheel(*f.slider, 120);
    QCOMPARE(f.slider->position(), 5);
}

void ZipSliderCtlTest::pressAndDragSetThePositionFromThePointer() {
    Fixture f;
    QSignalSpy spy(f.slider, &CZipSliderCtl::messagePosted);
    // Pixel 25 lies in the third cell, 20 to 29, which is position 2. The drag to 45 then gives 4.
    mouse(*f.slider, QEvent::MouseButtonPress, 25, Qt::LeftButton);
    QCOMPARE(f.slider->position(), 2);
    mouse(*f.slider, QEvent::MouseMove, 45, Qt::LeftButton);
    QCOMPARE(f.slider->position(), 4);
    mouse(*f.slider, QEvent::MouseButtonRelease, 45, Qt::NoButton);
    // Moving without the button does not drag.
    mouse(*f.slider, QEvent::MouseMove, 5, Qt::NoButton);
    // Pixel 5 would have given position 0, so staying at 4 shows that the release ended the drag.
    QCOMPARE(f.slider->position(), 4);
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(2).value<qintptr>(), qintptr(2));
    QCOMPARE(spy.at(1).at(2).value<qintptr>(), qintptr(4));
}

void ZipSliderCtlTest::firstPictureGivesTheSize() {
    CZipSliderCtl slider(1179);
    slider.setPicture(picture(90, 18));
    QCOMPARE(slider.size(), QSize(90, 18));
    // Only the first picture sizes the control, so a later one of another size must leave its
    // geometry alone.
    slider.setPicture(picture(40, 10));
    QCOMPARE(slider.size(), QSize(90, 18));
    QCOMPARE(slider.controlId(), 1179);
}

QTEST_MAIN(ZipSliderCtlTest)
#include "ZipSliderCtlTest.moc"
