// The assignment dialog offscreen, laid out from the skin of this build: where it opens, which
// controls each page shows, key capture through native key events, recording through the
// application-wide filter, and that no keyboard grab or filter outlives its reason.
#include "keys/widgets/CompositeIds.h"
#include "keys/widgets/CompositePlacement.h"
#include "keys/widgets/Tavrix_DlgComposite.h"
#include "profiles/ProfileStore.h"
#include "profiles/StoreCompositeAccess.h"
#include "tests/gui/keys/CompositeDialogFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <memory>

using namespace tavrix;
using namespace tavrix::composite;

// Drives the key-assignment dialog with synthetic key events, clicks on control ids and directly
// emitted cell signals, then checks the dialog's working state and what reaches the profile store.
// Tests that need the dialog build a fresh Fixture, open a key row and read unsaved edits through
// dialog->edit(); once OK is clicked, the result is read from the store's records and macros. The
// keyboard grabber, the event filter and the open count belong to the whole process, so a test
// that ended with its dialog still open could disturb the ones after it.
Q_DECLARE_METATYPE(QRect)
Q_DECLARE_METATYPE(QPoint)

namespace {

// X key codes (evdev + 8) and the Qt keys they make.
constexpr quint32 kXCodeB = 56;     // KEY_B 48
constexpr quint32 kXCodeC = 54;     // KEY_C 46
constexpr quint32 kXCodeA = 38;     // KEY_A 30
// 38 - 8 = 30 = 0x1E, so a recorded press of this key must appear as KeyCode 0x1E. In the same way
// B gives 56 - 8 = 48 = 0x30.
constexpr quint32 kXCodeMute = 121; // KEY_MUTE 113

// sendEvent delivers straight to `to` before returning and does not consult the keyboard grabber,
// but application-wide event filters still see the event. Capture tests therefore address the
// dialog itself, while recording tests can send to the action table.
void sendKey(QObject* to, QEvent::Type type, int qtKey, quint32 xCode, bool repeat = false,
             const QString& text = QString()) {
    // The fourth argument is the native scan code, which carries the X key code. The native
    // virtual key and the native modifiers stay 0.
    QKeyEvent event(type, qtKey, Qt::NoModifier, xCode, 0, 0, text, repeat);
    QApplication::sendEvent(to, &event);
}

using Fixture = testsupport::CompositeDialogFixture;

} // namespace

// QtTest runs the private slots in the order declared here. A slot ending in _data fills the table
// for the test of the same name, which then runs once per row.
class CompositeDialogTest : public QObject {
    Q_OBJECT
private slots:
    void opensBesideTheButtonWhereItFits_data();
    void opensBesideTheButtonWhereItFits();
    void pagesShowOnlyTheirControls_data();
    void pagesShowOnlyTheirControls();
    void ninthGKeyOpensForMacrosOnly();
    void capturedKeyIsStoredByOk();
    void mediaKeyPassesTheGrab();
    void grabStepsAsideForAMessage();
    void enterAndEscapeDoNotClose();
    void noGrabRemains_data();
    void noGrabRemains();
    void noRecordingFilterRemains_data();
    void noRecordingFilterRemains();
    void recordingTakesKeysAndMouseButtons();
    void typedDelayIsCutToTensOfMilliseconds();
    void digitsTypedIntoADelayCellReachTheCell();
    void playCountAboveTheLargestBecomesTheLargest_data();
    void playCountAboveTheLargestBecomesTheLargest();
    void missingOnScreenKeyboardIsSaid();
    void keyAndActionCellsAreEditedInPlace();
    void typingNamesTheMacro();
    void clearGivesTheKeyItsDefault();
    void openCountFollowsTheDialog();
    void anAssignmentTheKeyboardCannotHoldIsRefused();
};

// The expected corners use x + width, so a button at 100 with width 40 gives 140. QRect::right()
// would give 139, one pixel less.
void CompositeDialogTest::opensBesideTheButtonWhereItFits_data() {
    QTest::addColumn<QRect>("button");
    QTest::addColumn<bool>("centred");
    QTest::addColumn<QPoint>("expected");
    // Dialog 300 x 200 on a 1000 x 800 screen.
    QTest::newRow("below right") << QRect(100, 100, 40, 40) << false << QPoint(140, 140);
    // Below the button the dialog would end at 740 + 200 = 940, past 800, so its bottom edge goes
    // to the button's top: 700 - 200 = 500.
    QTest::newRow("above right") << QRect(100, 700, 40, 40) << false << QPoint(140, 500);
    // To the right the dialog would end at 940 + 300 = 1240, past 1000, so its right edge goes to
    // the button's left: 900 - 300 = 600.
    QTest::newRow("below left") << QRect(900, 100, 40, 40) << false << QPoint(600, 140);
    QTest::newRow("above left") << QRect(900, 700, 40, 40) << false << QPoint(600, 500);
    // The button covers the whole screen and none of the four corners has room. The result falls
    // back to the first choice, the button's lower right corner, even though that lies off the
    // screen.
    QTest::newRow("nowhere") << QRect(0, 0, 1000, 800) << false << QPoint(1000, 800);
    // Centring ignores the button: (1000 - 300) / 2 = 350 and (800 - 200) / 2 = 300.
    QTest::newRow("centred") << QRect(100, 100, 40, 40) << true << QPoint(350, 300);
}

// The position function takes the sizes and the screen as arguments, so the cases depend neither
// on the real screen nor on the skin's dialog size.
void CompositeDialogTest::opensBesideTheButtonWhereItFits() {
    QFETCH(QRect, button);
    QFETCH(bool, centred);
    QFETCH(QPoint, expected);
    QCOMPARE(compositeDialogPosition(button, QSize(300, 200), QRect(0, 0, 1000, 800), centred),
             expected);
}

void CompositeDialogTest::pagesShowOnlyTheirControls_data() {
    QTest::addColumn<int>("pageButton");
    QTest::addColumn<QList<int>>("shown");
    // These are controls belonging to other pages, so a page change that shows the new controls
    // without hiding the old ones fails here.
    QTest::addColumn<QList<int>>("hidden");
    QTest::newRow("single key") << kIdPageKey
                                << QList<int>{kIdCapturedKey, kIdSingleKeyHint, kIdKeyboardRadio,
                                              kIdMouseRadio, kIdMouseList}
                                << QList<int>{kIdMacroList, kIdActionList, kIdRecord,
                                              kIdPlayCount, kIdMediaList,  kIdFunctionList};
    QTest::newRow("macro") << kIdPageMacro
                           << QList<int>{kIdMacroList,     kIdMacroAdd,  kIdMacroDelete,
                                         kIdActionList,    kIdRecord,    kIdMoveTop,
                                         kIdRecordDelay,   kIdPlayCount, kIdPlayCountLabel,
                                         kIdMacroNameLabel}
                           << QList<int>{kIdCapturedKey, kIdMouseList, kIdMediaList,
                                         kIdFunctionList};
    QTest::newRow("media") << kIdPageMedia << QList<int>{kIdMediaList, kIdMediaLabel}
                           << QList<int>{kIdCapturedKey, kIdActionList, kIdFunctionList};
    QTest::newRow("function") << kIdPageFunction << QList<int>{kIdFunctionList, kIdFunctionLabel}
                              << QList<int>{kIdCapturedKey, kIdActionList, kIdMediaList};
}

void CompositeDialogTest::pagesShowOnlyTheirControls() {
    QFETCH(int, pageButton);
    QFETCH(QList<int>, shown);
    QFETCH(QList<int>, hidden);
    Fixture f;
    QVERIFY(f.ok);
    f.open(0x1E);
    f.click(pageButton);
    for (int id : shown)
        QVERIFY2(f.control(id)->isVisible(), qPrintable(QString::number(id)));
    for (int id : hidden)
        QVERIFY2(!f.control(id)->isVisible(), qPrintable(QString::number(id)));
    QVERIFY(f.control<CPngButton>(pageButton)->isChosen());
    // mediaKeyPassesTheGrab finds Apply disabled when nothing has been chosen, so here the click
    // on the page button is what enables it, even on the single-key page with no key captured.
    QVERIFY(f.control(kIdApply)->isEnabled());
    f.dialog->reject();
}

// The dialog must start on the macro page without a click on a page button. With the other pages
// and Clear disabled, the person has no way to give this key anything but a macro.
void CompositeDialogTest::ninthGKeyOpensForMacrosOnly() {
    Fixture f;
    QVERIFY(f.ok);
    f.open(264, kIdNinthGKey);
    QCOMPARE(f.dialog->edit().page(), CompositePage::Macro);
    for (int id : {kIdPageKey, kIdPageMedia, kIdPageFunction, kIdClear})
        QVERIFY(!f.control(id)->isEnabled());
    QVERIFY(f.control(kIdPageMacro)->isEnabled());
    QVERIFY(!f.control(kIdSingleKeyHint)->isVisible());
    // The expected text is the text's own name, because the fixture registers wording only for
    // COMPOSITE_OSK_MISSING. Other captions in these tests are compared in the same way.
    QCOMPARE(f.control<QLabel>(kIdHeading)->text(), QStringLiteral("MACRO_EDIT_TISHI"));
    QVERIFY2(QWidget::keyboardGrabber() == nullptr, "the macro page grabs nothing");
    f.dialog->reject();
}

// Follows one key through the whole path: the grab is taken on opening, X code 56 becomes KeyCode
// 0x30 in the edit state, its name appears in the field, and only the click on OK is followed by a
// look at the store's record.
void CompositeDialogTest::capturedKeyIsStoredByOk() {
    Fixture f;
    QVERIFY(f.ok);
    QSignalSpy applied(f.dialog.get(), &Tavrix_DlgComposite::applied);
    f.open(0x1E);
    QCOMPARE(QWidget::keyboardGrabber(), static_cast<QWidget*>(f.dialog.get()));
    sendKey(f.dialog.get(), QEvent::KeyPress, Qt::Key_B, kXCodeB);
    sendKey(f.dialog.get(), QEvent::KeyRelease, Qt::Key_B, kXCodeB);
    QCOMPARE(f.dialog->edit().capturedKey(), KeyCode{0x30});
    QCOMPARE(f.control<QLineEdit>(kIdCapturedKey)->text(), QStringLiteral("IDS_KEYBOARD_B"));
    QVERIFY(f.control(kIdApply)->isEnabled());
    f.click(kIdOk);
    QCOMPARE(f.record(0x1E).kind, AssignmentKind::SingleKey);
    QCOMPARE(f.record(0x1E).value, 0x30u);
    QCOMPARE(applied.count(), 1);
    // The applied signal carries the key row, unlike closed, which carries the id of the button
    // the dialog was opened for.
    QCOMPARE(applied.at(0).at(0).toInt(), 0x1E);
    QVERIFY(!f.dialog->isVisible());
}

// While the grab is held, a volume key must not be taken as the assignment. The captured key stays
// 0, which stands for none, and Apply stays disabled.
void CompositeDialogTest::mediaKeyPassesTheGrab() {
    Fixture f;
    QVERIFY(f.ok);
    f.open(0x1E);
    QKeyEvent mute(QEvent::KeyPress, Qt::Key_VolumeMute, Qt::NoModifier, kXCodeMute, 0, 0);
    QApplication::sendEvent(f.dialog.get(), &mute);
    QCOMPARE(f.dialog->edit().capturedKey(), KeyCode{0});
    QVERIFY(!f.control(kIdApply)->isEnabled());
    f.dialog->reject();
}

void CompositeDialogTest::grabStepsAsideForAMessage() {
    Fixture f;
    QVERIFY(f.ok);
    f.open(0x1E);
    QCOMPARE(QWidget::keyboardGrabber(), static_cast<QWidget*>(f.dialog.get()));
    // A modal message over the dialog (as for the missing on-screen keyboard) gets the keyboard:
    // the Enter that closes it must not become the captured key.
    QDialog message(f.dialog.get());
    message.setModal(true);
    message.show();
    // The grab has to be gone as soon as show() returns, since no event loop runs between the two
    // lines.
    QVERIFY(QWidget::keyboardGrabber() == nullptr);
    // The event goes directly to the dialog, past the modal message, so this also shows that
    // capture itself is suspended and not just the grab.
    sendKey(f.dialog.get(), QEvent::KeyPress, Qt::Key_Return, 36); // KEY_ENTER 28
    QCOMPARE(f.dialog->edit().capturedKey(), KeyCode{0});
    message.hide();
    // Hiding the message must bring the grab back without a click on the page, otherwise the
    // person could no longer choose a key.
    QCOMPARE(QWidget::keyboardGrabber(), static_cast<QWidget*>(f.dialog.get()));
    sendKey(f.dialog.get(), QEvent::KeyPress, Qt::Key_B, kXCodeB);
    QCOMPARE(f.dialog->edit().capturedKey(), KeyCode{0x30});
    f.dialog->reject();
    QVERIFY(QWidget::keyboardGrabber() == nullptr);
}

// By default QDialog rejects on Escape and presses its default button on Enter, while in this
// dialog both are keys a person may want to press.
void CompositeDialogTest::enterAndEscapeDoNotClose() {
    Fixture f;
    QVERIFY(f.ok);
    f.open(0x1E);
    f.click(kIdPageMedia); // no grab here: the keys reach the dialog itself
    QTest::keyClick(f.dialog.get(), Qt::Key_Escape);
    QTest::keyClick(f.dialog.get(), Qt::Key_Return);
    QVERIFY(f.dialog->isVisible());
    // A result of 0 is also QDialog::Rejected, so this line rules out only acceptance. The
    // visibility check above is what rules out a rejection.
    QCOMPARE(f.dialog->result(), 0);
    f.dialog->reject();
}

void CompositeDialogTest::noGrabRemains_data() {
    QTest::addColumn<QString>("way");
    for (const char* way : {"page change", "apply", "ok", "cancel", "hide", "keyboard gone"})
        QTest::newRow(way) << QString::fromLatin1(way);
}

void CompositeDialogTest::noGrabRemains() {
    QFETCH(QString, way);
    Fixture f;
    QVERIFY(f.ok);
    f.open(0x1E);
    QCOMPARE(QWidget::keyboardGrabber(), static_cast<QWidget*>(f.dialog.get()));
    // The names must match the rows of the _data slot exactly, because at() throws for a name that
    // has no entry.
    const std::map<QString, std::function<void()>> ways = {
        {"page change", [&] { f.click(kIdPageMacro); }},
        {"apply", [&] { f.click(kIdApply); }},
        {"ok", [&] { f.click(kIdOk); }},
        {"cancel", [&] { f.click(kIdCancel); }},
        {"hide", [&] { f.dialog->hide(); }},
        {"keyboard gone", [&] { f.dialog->keyboardGone(); }},
    };
    ways.at(way)();
    if (way == QLatin1String("apply")) {
        // Apply keeps the dialog on its page: the grab goes with the click and comes back only
        // through a fresh look at the page.
        QVERIFY(f.dialog->isVisible());
        f.click(kIdPageMedia);
    }
    QVERIFY(QWidget::keyboardGrabber() == nullptr);
    // Capturing is checked apart from the grab, since a dialog without the grab could still take
    // key events that reach it by ordinary focus.
    QVERIFY(!f.dialog->input().capturing());
    f.dialog->reject();
}

void CompositeDialogTest::noRecordingFilterRemains_data() {
    QTest::addColumn<QString>("way");
    for (const char* way :
         {"stop", "page change", "apply", "ok", "cancel", "hide", "keyboard gone", "delay edit"})
        QTest::newRow(way) << QString::fromLatin1(way);
}

void CompositeDialogTest::noRecordingFilterRemains() {
    QFETCH(QString, way);
    Fixture f;
    QVERIFY(f.ok);
    f.open(0x1E);
    f.click(kIdPageMacro);
    f.click(kIdMacroAdd);
    auto* table = f.control<QTableWidget>(kIdActionList);
    f.click(kIdRecord);
    QVERIFY(f.dialog->input().recording());
    sendKey(table, QEvent::KeyPress, Qt::Key_A, kXCodeA);
    // Proves that recording works before it is ended. Without this, the last comparison would also
    // pass if no key had ever been recorded.
    QCOMPARE(f.dialog->edit().rows().size(), std::size_t{1});
    const std::map<QString, std::function<void()>> ways = {
        {"stop", [&] { f.click(kIdRecord); }},
        {"page change", [&] { f.click(kIdPageMedia); }},
        {"apply", [&] { f.click(kIdApply); }},
        {"ok", [&] { f.click(kIdOk); }},
        {"cancel", [&] { f.click(kIdCancel); }},
        {"hide", [&] { f.dialog->hide(); }},
        {"keyboard gone", [&] { f.dialog->keyboardGone(); }},
        {"delay edit",
         [&] {
             // Column 2 holds the delay. Emitting the signal opens the cell's editor without
             // depending on where the skin places the cell.
             emit table->cellDoubleClicked(0, 2);
             auto* field = qobject_cast<QLineEdit*>(table->cellWidget(0, 2));
             // On failure this returns from the lambda only, so the checks after the call still
             // run.
             QVERIFY(field);
             field->setText(QStringLiteral("20"));
             // setText() does not emit editingFinished, so the test emits it to commit the value.
             emit field->editingFinished();
         }},
    };
    ways.at(way)();
    QVERIFY(!f.dialog->input().recording());
    // Counted after the recording was ended, because the way of ending it may itself change the
    // rows. Only growth caused by the next key matters.
    const std::size_t rows = f.dialog->edit().rows().size();
    sendKey(table, QEvent::KeyPress, Qt::Key_C, kXCodeC);
    QCOMPARE(f.dialog->edit().rows().size(), rows);
    f.dialog->reject();
}

// Expects four rows from the input: A down, A up, right button down and right button up. The
// auto-repeated A adds none, and neither do the left clicks on the record button that start and
// stop the recording.
void CompositeDialogTest::recordingTakesKeysAndMouseButtons() {
    Fixture f;
    QVERIFY(f.ok);
    f.open(256); // G1
    f.click(kIdPageMacro);
    f.click(kIdMacroAdd);
    auto* table = f.control<QTableWidget>(kIdActionList);
    f.click(kIdRecord);
    QCOMPARE(f.control<CPngButton>(kIdRecord)->text(), QStringLiteral("MACRO_ACTION_STOP_RECORD"));
    QVERIFY(!f.control(kIdMacroAdd)->isEnabled());
    sendKey(table, QEvent::KeyPress, Qt::Key_A, kXCodeA);
    sendKey(table, QEvent::KeyPress, Qt::Key_A, kXCodeA, true); // auto-repeat
    sendKey(table, QEvent::KeyRelease, Qt::Key_A, kXCodeA);
    // The label is an ordinary widget away from the action table; its click is recorded because
    // the filter watches the whole application.
    QTest::mouseClick(f.control(kIdRecordDelayLabel), Qt::RightButton);
    // A left click inside the record button stops the recording and is not recorded.
    f.click(kIdRecord);
    const auto& rows = f.dialog->edit().rows();
    QCOMPARE(rows.size(), std::size_t{4});
    QCOMPARE(rows[0].key, KeyCode{0x1E});
    QCOMPARE(rows[1].release, std::uint16_t{1});
    QCOMPARE(rows[2].key, KeyCode{0x172});
    QCOMPARE(rows[3].key, KeyCode{0x172});
    QCOMPARE(rows[3].release, std::uint16_t{1});
    QCOMPARE(f.control<QTableWidget>(kIdActionList)->rowCount(), 4);
    // Column 1 shows the action, and row 1 is the release of A, hence the up arrow.
    QCOMPARE(f.control<QTableWidget>(kIdActionList)->item(1, 1)->text(), QStringLiteral("  ↑"));
    f.click(kIdOk);
    QCOMPARE(f.store.content.macros.size(), std::size_t{1});
    // Presses and releases count as separate actions, so one key and one mouse button make 4.
    QCOMPARE(f.store.content.macros[0].actionCount, std::uint16_t{4});
    QCOMPARE(f.record(256).kind, AssignmentKind::PlayMacro);
}

void CompositeDialogTest::typedDelayIsCutToTensOfMilliseconds() {
    Fixture f;
    QVERIFY(f.ok);
    f.open(0x1E);
    f.click(kIdPageMacro);
    f.click(kIdMacroAdd);
    f.click(kIdRecord);
    auto* table = f.control<QTableWidget>(kIdActionList);
    sendKey(table, QEvent::KeyPress, Qt::Key_A, kXCodeA);
    sendKey(table, QEvent::KeyRelease, Qt::Key_A, kXCodeA);
    f.click(kIdRecord);
    emit table->cellDoubleClicked(0, 2);
    auto* field = qobject_cast<QLineEdit*>(table->cellWidget(0, 2));
    QVERIFY(field);
    field->setText(QStringLiteral("12345"));
    emit field->editingFinished();
    // The last digit is dropped, not rounded: 12345 becomes 12340. The cell shows the cut value,
    // and the check below on the messages expects this to happen without a prompt.
    QCOMPARE(f.dialog->edit().rows()[0].delayMs, 12340u);
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("12340"));
    QVERIFY(f.prompts.messages.empty());
    f.dialog->reject();
}

void CompositeDialogTest::digitsTypedIntoADelayCellReachTheCell() {
    Fixture f;
    QVERIFY(f.ok);
    f.open(0x1E);
    f.click(kIdPageMacro);
    f.click(kIdMacroAdd);
    auto* table = f.control<QTableWidget>(kIdActionList);
    f.click(kIdRecord);
    sendKey(table, QEvent::KeyPress, Qt::Key_A, kXCodeA);
    sendKey(table, QEvent::KeyRelease, Qt::Key_A, kXCodeA);
    QCOMPARE(f.dialog->edit().rows().size(), std::size_t{2});
    // Still recording, the person opens a delay cell and types 1 2 3 (X codes 10..12).
    emit table->cellDoubleClicked(0, 2);
    // The edit state and the input side each keep their own recording state, and opening the cell
    // must end both, or the button's caption and the filter would disagree.
    QVERIFY(!f.dialog->edit().recording());
    QVERIFY(!f.dialog->input().recording());
    QCOMPARE(f.control<CPngButton>(kIdRecord)->text(), QStringLiteral("MACRO_ACTION_RECORD"));
    auto* field = qobject_cast<QLineEdit*>(table->cellWidget(0, 2));
    QVERIFY(field);
    const std::pair<int, quint32> digits[] = {{Qt::Key_1, 10}, {Qt::Key_2, 11}, {Qt::Key_3, 12}};
    for (const auto& [key, xCode] : digits) {
        // A line edit inserts the event's text, not its key code, so the digit has to be supplied:
        // Qt::Key_1 - Qt::Key_0 = 1 gives "1".
        const QString text(QChar(u'0' + (key - Qt::Key_0)));
        sendKey(field, QEvent::KeyPress, key, xCode, false, text);
        sendKey(field, QEvent::KeyRelease, key, xCode, false, text);
    }
    // With the filter still active, the three presses and three releases would have raised the
    // count from 2 to 8 and the digits might never have reached the field.
    QCOMPARE(f.dialog->edit().rows().size(), std::size_t{2});
    QCOMPARE(field->text(), QStringLiteral("123"));
    emit field->editingFinished();
    QCOMPARE(f.dialog->edit().rows()[0].delayMs, 120u);
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("120"));
    f.dialog->reject();
}

void CompositeDialogTest::playCountAboveTheLargestBecomesTheLargest_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("kept");
    QTest::newRow("300") << QStringLiteral("300") << 255;
    QTest::newRow("256") << QStringLiteral("256") << 255;
    QTest::newRow("9999") << QStringLiteral("9999") << 255;
    QTest::newRow("255") << QStringLiteral("255") << 255;
    QTest::newRow("42") << QStringLiteral("42") << 42;
}

// A plain QSpinBox limited to 255 refuses a digit that would exceed the limit, so typing 300 would
// leave 30. Here the value must become 255 instead, and already while typing, before the box loses
// focus.
void CompositeDialogTest::playCountAboveTheLargestBecomesTheLargest() {
    QFETCH(QString, typed);
    QFETCH(int, kept);
    Fixture f;
    QVERIFY(f.ok);
    f.open(256); // G1
    f.click(kIdPageMacro);
    f.click(kIdMacroAdd);
    auto* box = f.control<QSpinBox>(kIdPlayCount);
    QVERIFY(box);
    box->setFocus();
    // Selects the present value so that the typed digits replace it and are not added to it.
    box->selectAll();
    QTest::keyClicks(box, typed);
    QCOMPARE(box->text(), QString::number(kept));
    QCOMPARE(f.dialog->edit().playCount(), kept);
    f.click(kIdOk);
    QCOMPARE(f.store.content.macros.size(), std::size_t{1});
    QCOMPARE(int(f.store.content.macros[0].cycles), kept);
    // The play count is stored twice, as the macro's cycles and as the tag of the key's
    // assignment, and both must agree.
    QCOMPARE(int(f.record(256).tag), kept);
}

void CompositeDialogTest::missingOnScreenKeyboardIsSaid() {
    Fixture f;
    QVERIFY(f.ok);
    const QByteArray path = qgetenv("PATH");
    // With an empty PATH no on-screen keyboard program can be found by name, whatever is installed
    // on the machine running the test.
    qputenv("PATH", QByteArray());
    f.open(0x1E);
    f.click(kIdOnScreenKeyboard);
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // later tests with an empty PATH.
    qputenv("PATH", path);
    QCOMPARE(f.prompts.messages, std::vector<std::string>{"no osk"});
    f.dialog->reject();
}

void CompositeDialogTest::openCountFollowsTheDialog() {
    Fixture f;
    QVERIFY(f.ok);
    QSignalSpy closed(f.dialog.get(), &Tavrix_DlgComposite::closed);
    // The fixture has already built a dialog, so construction alone must not count. The counter is
    // static, so a dialog left open by an earlier test would also show up here.
    QCOMPARE(Tavrix_DlgComposite::openCount(), 0);
    f.open(0x1E, 1058);
    QCOMPARE(Tavrix_DlgComposite::openCount(), 1);
    f.click(kIdCancel);
    QCOMPARE(Tavrix_DlgComposite::openCount(), 0);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.at(0).at(0).toInt(), 1058);
}

void CompositeDialogTest::keyAndActionCellsAreEditedInPlace() {
    Fixture f;
    QVERIFY(f.ok);
    f.open(0x1E);
    f.click(kIdPageMacro);
    f.click(kIdMacroAdd);
    f.click(kIdRecord);
    auto* table = f.control<QTableWidget>(kIdActionList);
    sendKey(table, QEvent::KeyPress, Qt::Key_A, kXCodeA);
    f.click(kIdRecord);
    emit table->cellDoubleClicked(0, 0);
    auto* keys = qobject_cast<QComboBox*>(table->cellWidget(0, 0));
    QVERIFY(keys);
    QCOMPARE(keys->count(), 111);
    QCOMPARE(keys->currentIndex(), 0); // preselected at the row's key, A
    // Setting the index from code does not emit activated, which Qt sends only for a choice by the
    // user. The test therefore closes the pop-up, sets the index and emits the signal itself.
    keys->hidePopup();
    keys->setCurrentIndex(1); // B, as the person chooses it
    emit keys->activated(1);
    // QTRY_COMPARE keeps the event loop running while it waits, so the change may also arrive
    // after the signal has returned.
    QTRY_COMPARE(f.dialog->edit().rows()[0].key, KeyCode{0x30});
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("IDS_KEYBOARD_B"));

    emit table->cellDoubleClicked(0, 1);
    auto* action = qobject_cast<QComboBox*>(table->cellWidget(0, 1));
    QVERIFY(action);
    QCOMPARE(action->count(), 2);
    action->hidePopup();
    action->setCurrentIndex(1);
    emit action->activated(1);
    // Index 1 of the two entries is the release, stored as 1 and shown as the up arrow.
    QTRY_COMPARE(f.dialog->edit().rows()[0].release, std::uint16_t{1});
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("  ↑"));
    f.dialog->reject();
}

void CompositeDialogTest::typingNamesTheMacro() {
    Fixture f;
    QVERIFY(f.ok);
    f.open(0x1E);
    f.click(kIdPageMacro);
    auto* combo = f.control<QComboBox>(kIdMacroList);
    QCOMPARE(combo->count(), 0);
    // The first letter makes the macro and the remaining three must rename that same one. A count
    // of 4 would mean one macro per letter, and a changed text would mean that making the macro
    // disturbed the typing.
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("Fire"));
    QCOMPARE(combo->count(), 1); // typing into an empty list makes a macro
    QCOMPARE(combo->lineEdit()->text(), QStringLiteral("Fire"));
    QCOMPARE(macroName(f.dialog->edit().macros()[0]), std::u16string(u"Fire"));
    f.click(kIdOk);
    QCOMPARE(f.store.content.macros.size(), std::size_t{1});
    QCOMPARE(macroName(f.store.content.macros[0]), std::u16string(u"Fire"));
    // The macro has no recorded actions, yet OK still stores it and assigns it to the key.
    QCOMPARE(f.record(0x1E).kind, AssignmentKind::PlayMacro);
}

void CompositeDialogTest::clearGivesTheKeyItsDefault() {
    Fixture f;
    QVERIFY(f.ok);
    // Written before open(), so that the dialog finds an existing assignment: it must start on the
    // media page with the entry of value 3 selected.
    f.record(0x1E) = {AssignmentKind::Media, 0, 3, 0, 0};
    f.open(0x1E);
    QVERIFY(f.control<QListWidget>(kIdMediaList)->isVisible());
    QCOMPARE(f.control<QListWidget>(kIdMediaList)->currentRow(), 3);
    // Clear leads back to the single-key page with an empty field and takes the grab again, so a
    // new key can be pressed right away. OK without one stores the default.
    f.click(kIdClear);
    QVERIFY(f.control(kIdCapturedKey)->isVisible());
    QVERIFY(f.control<QLineEdit>(kIdCapturedKey)->text().isEmpty());
    QCOMPARE(QWidget::keyboardGrabber(), static_cast<QWidget*>(f.dialog.get()));
    f.click(kIdOk);
    QCOMPARE(f.record(0x1E).kind, AssignmentKind::Default);
}

void CompositeDialogTest::anAssignmentTheKeyboardCannotHoldIsRefused() {
    // A keyboard whose factory map has a place for G1 of bank B (row 265) but not for G2 (266).
    Fixture f;
    QVERIFY(f.ok);
    f.texts.texts["EXTRA_KEY_NOT_HELD"] = "no place";
    // Stands in for the keyboard's factory map: every row except 266 has a place.
    f.access->setHeldRows([](KeyRow row) { return row != 266; });
    auto chooseMedia = [&](int item) {
        f.click(kIdPageMedia);
        f.control<QListWidget>(kIdMediaList)->setCurrentRow(item);
    };

    // G2 of bank B: OK says why, keeps the dialog open and the record as it was; the macro
    // made meanwhile is committed all the same.
    f.open(266);
    f.click(kIdPageMacro);
    f.click(kIdMacroAdd);
    chooseMedia(3);
    f.click(kIdOk);
    QCOMPARE(f.prompts.messages, std::vector<std::string>{"no place"});
    QVERIFY(f.dialog->isVisible());
    QCOMPARE(f.record(266).kind, AssignmentKind::Default);
    QCOMPARE(f.record(266).value, 0u);
    QVERIFY(f.control(kIdApply)->isEnabled());
    QCOMPARE(f.store.content.macros.size(), std::size_t{1});
    // Back to its default is always possible.
    f.click(kIdClear);
    f.click(kIdOk);
    // Still one message, the one from the refused attempt, so going back to the default raised no
    // second one.
    QCOMPARE(f.prompts.messages.size(), std::size_t{1});
    QVERIFY(!f.dialog->isVisible());
    QCOMPARE(f.record(266).kind, AssignmentKind::Default);

    // G1 of bank B has its place: stored as before.
    f.open(265);
    chooseMedia(3);
    f.click(kIdOk);
    QCOMPARE(f.prompts.messages.size(), std::size_t{1});
    QVERIFY(!f.dialog->isVisible());
    QCOMPARE(f.record(265).kind, AssignmentKind::Media);
    QCOMPARE(f.record(265).value, 3u);
    // A media assignment on this row also carries the row's macroKeyTag, so kind and value alone
    // do not make up the whole record.
    QCOMPARE(f.record(265).tag, macroKeyTag(265));
}

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated moc
// code has to be included after the class.
QTEST_MAIN(CompositeDialogTest)
#include "CompositeDialogTest.moc"
