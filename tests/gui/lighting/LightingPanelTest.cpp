// The lighting panel's controller over stand-in controls of the main window's kinds: which
// controls each mode shows, where the direction pair goes, which picture each control shows,
// and the one change each control hands on.
#include "lighting/widgets/LightingPanel.h"

#include "ui/widgets/CComboBox4ListCtrl.h"
#include "ui/widgets/CPngButton.h"
#include "ui/widgets/CSkinColorBtn.h"
#include "ui/widgets/CZipSliderCtl.h"
#include "ui/widgets/ColorStatic.h"

#include <QtTest>
#include <map>
#include <set>

using namespace tavrix;
using namespace tavrix::lighting;
namespace ids = tavrix::lighting::panel_ids;

namespace {

// The kind picks the widget class the Fixture creates. Picture and Button both become a
// CPngButton; the difference is that Button controls are not hidden at the start.
enum class Kind { Picture, Label, Slider, List, Colour, Button };

// The panel's controls as the main window has them.
const std::pair<int, Kind> kControls[] = {
    {1171, Kind::Label},   {1167, Kind::Picture}, {1146, Kind::List},    {1172, Kind::Label},
    {1178, Kind::Slider},  {1166, Kind::Label},   {1179, Kind::Slider},  {1148, Kind::Label},
    {1149, Kind::Picture}, {1150, Kind::Picture}, {1154, Kind::Label},   {1155, Kind::Colour},
    {1173, Kind::Label},   {1156, Kind::Picture}, {1151, Kind::Label},   {1152, Kind::Colour},
    {1176, Kind::Label},   {1175, Kind::Picture}, {1194, Kind::Picture}, {1195, Kind::Picture},
    {1196, Kind::Picture}, {1197, Kind::Picture}, {1159, Kind::Label},   {1160, Kind::Colour},
    {1161, Kind::Label},   {1162, Kind::Colour},  {1163, Kind::Label},   {1164, Kind::Picture},
    {1165, Kind::Picture}, {1198, Kind::List},    {1147, Kind::Button},  {1168, Kind::Button},
    {1169, Kind::Button},  {1170, Kind::Button},  {1182, Kind::Picture}, {1184, Kind::Picture},
    {1187, Kind::Colour},  {1189, Kind::Picture}, {1191, Kind::Colour},  {1193, Kind::Picture},
};

// The controls the panel ever shows, besides the switch and its label.
const std::set<int> kPanelControls = {1146, 1172, 1178, 1166, 1179, 1148, 1149, 1150, 1154, 1155,
                                      1173, 1156, 1151, 1152, 1176, 1175, 1194, 1195, 1196, 1197,
                                      1159, 1160, 1161, 1162, 1163, 1164, 1165, 1198};

} // namespace

// Each test builds its own Fixture, so nothing carries over between tests. A test feeds a record
// in through read(), acts through the panel or a control's signal, then checks what the host
// callbacks collected and what the controls show.
class LightingPanelTest : public QObject {
    Q_OBJECT

private:
    // Member order matters here. The panel is declared after the window, the controls and the
    // state it works on, so it is destroyed before them. The controls are children of the window,
    // which deletes them; the map only points at them. The host callbacks and hooks capture this,
    // so a Fixture must stay where it was built.
    struct Fixture {
        QWidget window;
        std::map<int, QWidget*> controls;
        std::map<qint64, QString> pictureNames; // cache key -> file name
        std::vector<PanelChange> sent;
        std::vector<bool> stored;
        // Left empty, the profile question is answered with yes at once. A test that needs the
        // question to stay open sets this and keeps the callback.
        std::function<void(std::function<void(bool)>)> select;
        // Read anew on each modeName call, so a test can change the language by changing this and
        // then calling languageChanged.
        QString modePrefix = QStringLiteral("Mode ");
        LightingPanelState state;
        std::unique_ptr<LightingPanel> panel;
        int cleared = 0;
        int painted = 0;
        int restarted = 0;

        Fixture() {
            for (const auto& [id, kind] : kControls) {
                QWidget* w = nullptr;
                switch (kind) {
                case Kind::Picture:
                case Kind::Button:
                    w = new CPngButton(&window);
                    break;
                case Kind::Label:
                    w = new ColorStatic(&window);
                    break;
                case Kind::Slider:
                    // The slider is given its id because the message it posts carries an id, which
                    // sliderMoved needs to tell brightness from speed.
                    w = new CZipSliderCtl(id, &window);
                    break;
                case Kind::List:
                    w = new CComboBox4ListCtrl(&window);
                    break;
                case Kind::Colour:
                    w = new CSkinColorBtn(&window);
                    break;
                }
                controls[id] = w;
                // The window lays the panel out hidden; only the switch and its label show.
                if (id != 1167 && id != 1171 && kind != Kind::Button) w->hide();
            }
            LightingPanelHost host;
            host.control = [this](int id) {
                auto it = controls.find(id);
                return it == controls.end() ? nullptr : it->second;
            };
            host.picture = [this](const QString& name) {
                QPixmap p(4, 4);
                p.fill(Qt::black);
                // The pictures all look alike, so the cache key is what tells them apart. Copies
                // of a QPixmap keep its key, but altering one changes it, so the key is taken
                // after the fill. Asking for the same name twice gives two keys that lead to the
                // same name.
                pictureNames[p.cacheKey()] = name;
                return p;
            };
            // Each layout key gets its own place: x from its length, y from its last letter.
            host.layoutPosition = [](std::string_view key) -> std::optional<QPoint> {
                // "CONTROL_BLFXStatic2" has 19 characters and ends in '2' (code 50), so it lands
                // at (19, 50). The key must not be empty, since back() needs a last character.
                return QPoint(static_cast<int>(key.size()), key.back());
            };
            host.modeName = [this](int mode) { return modePrefix + QString::number(mode); };
            host.send = [this](const PanelChange& c) { sent.push_back(c); };
            host.storeSwitch = [this](bool on) { stored.push_back(on); };
            host.selectActiveProfile = [this](std::function<void(bool)> done) {
                if (select)
                    select(std::move(done));
                else
                    done(true);
            };
            panel = std::make_unique<LightingPanel>(state, std::move(host));
            LightingPanelHooks hooks;
            hooks.clearKeys = [this] { ++cleared; };
            hooks.paintUserKeys = [this] { ++painted; };
            hooks.restartPreview = [this] { ++restarted; };
            // The hooks go in before setUp and before any read, so the counters include calls made
            // from the start.
            panel->setHooks(std::move(hooks));
            panel->setUp();
            window.show();
        }

        // The keyboard's lighting as a read-all would hand it over.
        void read(std::vector<int> modes, std::initializer_list<std::pair<std::size_t, int>> bytes,
                  bool switchStored) {
            // Builds a snapshot from two inputs: modes becomes the device's mode list, in order,
            // and bytes holds pairs of record offset and value. In these tests offset 0 is the
            // mode, 1 the brightness, 2 the speed, 3 the direction, 4 multicolour, 15 the report
            // rate and 17 the fixed colour.
            LightingSnapshot s;
            s.infoRead = true;
            s.variant = ReadVariant::Attach;
            DeviceInfoBlock block;
            for (std::size_t i = 0; i < modes.size(); ++i)
                block.bytes[kInfoModeListStart + i] = static_cast<std::uint8_t>(modes[i]);
            s.modes.fill(block);
            for (auto [offset, value] : bytes)
                s.record.bytes[offset] = static_cast<std::uint8_t>(value);
            // Must follow the loop that writes the bytes, or the derived state would miss the
            // values the test asked for.
            deriveState(s.record, s.state);
            s.userModeSupported = true;
            s.switchStored = switchStored;
            // The state takes the snapshot first and the panel is refreshed after it, because the
            // refresh shows what the state holds.
            state.takeSnapshot(s);
            panel->refreshPanel();
        }

        // Uses isHidden, which reports a control's own flag and does not depend on whether the
        // window is visible. The switch, its label, the report rate buttons and the dormant
        // controls are not in kPanelControls, so tests check those separately.
        std::set<int> shown() const {
            std::set<int> ids;
            for (int id : kPanelControls)
                if (!controls.at(id)->isHidden()) ids.insert(id);
            return ids;
        }
        // Traces the picture a control holds back to its file name through the cache key. For a
        // button only the normal image counts. A control of another kind, or a picture the host
        // did not hand out, gives an empty string.
        QString pictureOf(int id) const {
            qint64 key = 0;
            if (auto* b = qobject_cast<CPngButton*>(controls.at(id)))
                key = b->images().normal.cacheKey();
            if (auto* s = qobject_cast<CZipSliderCtl*>(controls.at(id)))
                key = s->picture().cacheKey();
            auto it = pictureNames.find(key);
            return it == pictureNames.end() ? QString() : it->second;
        }
        // Gives null when the control is of another class; an id missing from the map throws from
        // at().
        template <typename T> T* get(int id) const { return qobject_cast<T*>(controls.at(id)); }
    };

    static const std::vector<int> kAllModes;

private slots:
    void eachModeShowsItsGroups_data();
    void eachModeShowsItsGroups();
    void theDirectionPairMovesToItsModesKeys();
    void theSwitchHidesAndShowsThePanelAndStoresItself();
    void aRefusedSwitchOnLeavesThePanelOff();
    void aReadDuringTheSwitchQuestionDoesNotUndoTheAnswer();
    void theControlsSendTheirChangeAndShowIt();
    void slidersSendOnePositionAndShowItsPicture();
    void refreshShowsTheRecord();
    void restoreDefaults();
    void languageRenamesTheModes();
    void anUnknownModeKeepsTheModeListAcrossTheSwitch();
};

// The order is the order of the rows in the mode list. Rows 0 to 17 hold modes 1 to 18, so row 7
// is mode 8, but mode 20 comes before 19: row 18 is mode 20 and row 19 is mode 19.
const std::vector<int> LightingPanelTest::kAllModes = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                       11, 12, 13, 14, 15, 16, 17, 18, 20, 19};

void LightingPanelTest::eachModeShowsItsGroups_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("visible");
    // Each group is the set of controls that appear and vanish together, labels included. The rows
    // below join groups with +; the order does not matter because the test compares sets.
    const QList<int> list = {1146}, bright = {1172, 1178}, speed = {1166, 1179},
                     dir = {1148, 1149, 1150}, c1 = {1154, 1155, 1173, 1156},
                     c2 = {1151, 1152, 1176, 1175}, fixed = {1194, 1195, 1196, 1197},
                     user = {1159, 1160, 1161, 1162, 1163, 1164, 1165, 1198};
    QTest::newRow("1 wave") << 1 << list + bright + speed + dir + c1;
    QTest::newRow("2") << 2 << list + bright + speed + dir + c1;
    QTest::newRow("4: brightness and speed only") << 4 << list + bright + speed;
    QTest::newRow("6: brightness and colour group 2") << 6 << list + bright + c2;
    QTest::newRow("10") << 10 << list + bright + speed + c1;
    QTest::newRow("12 up/down") << 12 << list + bright + speed + dir;
    QTest::newRow("16") << 16 << list + bright + c2;
    QTest::newRow("17 fixed colours") << 17 << list + bright + fixed;
    QTest::newRow("18 spread/gather") << 18 << list + bright + dir;
    QTest::newRow("20 user mode") << 20 << list + bright + user;
    QTest::newRow("19 unknown: the mode list only") << 19 << list;
}

void LightingPanelTest::eachModeShowsItsGroups() {
    QFETCH(int, mode);
    QFETCH(QList<int>, visible);
    Fixture f;
    f.read(kAllModes, {{0, mode}}, true);
    QVERIFY(f.state.panelOn());
    QCOMPARE(f.shown(), std::set<int>(visible.begin(), visible.end()));
    QVERIFY(!f.controls.at(1167)->isHidden());
    QVERIFY(!f.controls.at(1171)->isHidden());
    // These ids are not in kPanelControls, so the comparison of shown() above would not notice if
    // one appeared.
    for (int dormant : {1182, 1184, 1187, 1189, 1191, 1193})
        QVERIFY2(f.controls.at(dormant)->isHidden(), "dormant controls are never shown");

    // The same mode chosen from the list gives the same groups.
    Fixture g;
    // Starts from mode 1, so for the other rows the groups must really change. The row is looked
    // up by value because row and mode number part ways at the end of the list: mode 20 is chosen
    // with 18.
    g.read(kAllModes, {{0, 1}}, true);
    g.panel->chooseModeAt(
        static_cast<int>(std::find(kAllModes.begin(), kAllModes.end(), mode) - kAllModes.begin()));
    QCOMPARE(g.shown(), std::set<int>(visible.begin(), visible.end()));
    QCOMPARE(g.state.mode(), mode);

    // With the panel off, nothing but the switch and its label.
    Fixture off;
    // The same record with the switch stored off: the mode is known, yet none of its groups may
    // show.
    off.read(kAllModes, {{0, mode}}, false);
    QCOMPARE(off.shown(), std::set<int>{});
}

void LightingPanelTest::theDirectionPairMovesToItsModesKeys() {
    struct Case {
        int mode;
        const char* suffix;
        QString first, second; // the pictures with the second control chosen
    };
    // The suffix is what the mode adds to the layout keys. In the picture names a final "down"
    // marks the chosen control and "up" the other, so "downdown.bmp" is the down direction,
    // chosen; "kuosan.bmp" carries no such ending.
    const Case cases[] = {
        {18, "", "kuosan.bmp", "julongdown.bmp"},
        {2, "2", "leftup.bmp", "rightdown.bmp"},
        {12, "3", "upup.bmp", "downdown.bmp"},
    };
    for (const Case& c : cases) {
        Fixture f;
        // A direction byte of 0 means the second control is chosen.
        f.read(kAllModes, {{0, c.mode}, {3, 0}}, true);
        const std::string label = std::string("CONTROL_BLFXStatic") + c.suffix;
        const std::string first = std::string("CONTROL_BLFXLStaPic") + c.suffix;
        // With the host's rule, x checks the length of the key and y its last character. Mode 12
        // expects the label at (19, '3') and the first picture at (20, '3'), so a key with the
        // wrong suffix shows up in y.
        QCOMPARE(f.controls.at(1148)->pos(), QPoint(int(label.size()), label.back()));
        QCOMPARE(f.controls.at(1149)->pos(), QPoint(int(first.size()), first.back()));
        QCOMPARE(f.pictureOf(1149), c.first);
        QCOMPARE(f.pictureOf(1150), c.second);
    }
    // A click on the first control sends 0xFF's choice and swaps both pictures.
    Fixture f;
    f.read(kAllModes, {{0, 1}, {3, 0}}, true);
    f.panel->command(ids::kDirectionFirstPicture);
    // The 0 sent stands for the first control, not for the record's byte: byte 3 was already 0
    // while the second control was chosen.
    QCOMPARE(f.sent, (std::vector<PanelChange>{{LightingChange::Direction, 0}}));
    QCOMPARE(f.pictureOf(1149), QStringLiteral("leftdown.bmp"));
    QCOMPARE(f.pictureOf(1150), QStringLiteral("rightup.bmp"));
}

void LightingPanelTest::theSwitchHidesAndShowsThePanelAndStoresItself() {
    Fixture f;
    f.read(kAllModes, {{0, 20}}, false);
    QCOMPARE(f.pictureOf(1167), QStringLiteral("dengup.bmp"));
    f.panel->command(ids::kSwitch);
    QVERIFY(f.state.panelOn());
    QCOMPARE(f.stored, std::vector<bool>{true});
    QCOMPARE(f.pictureOf(1167), QStringLiteral("dengdown.bmp"));
    QVERIFY(f.shown().count(1198) == 1);
    // The read with the panel off cleared nothing, so this one call comes from switching on.
    QCOMPARE(f.cleared, 1);
    QCOMPARE(f.painted, 1); // mode 20 paints the keys when the panel opens
    f.panel->command(ids::kSwitch);
    QVERIFY(!f.state.panelOn());
    QCOMPARE(f.stored, (std::vector<bool>{true, false}));
    QCOMPARE(f.pictureOf(1167), QStringLiteral("dengup.bmp"));
    QCOMPARE(f.shown(), std::set<int>{});
    // The switch reaches the host through storeSwitch alone; it is not sent as a PanelChange.
    QVERIFY(f.sent.empty());
    // switchOff acts only on a panel that is on.
    f.panel->switchOff();
    QCOMPARE(f.stored, (std::vector<bool>{true, false}));
    f.panel->command(ids::kSwitch);
    // Taken after switching on, which clears the keys too, so the last check counts only the clear
    // made by switchOff.
    const int cleared = f.cleared;
    f.panel->switchOff();
    QVERIFY(!f.state.panelOn());
    QCOMPARE(f.stored, (std::vector<bool>{true, false, true, false}));
    QCOMPARE(f.cleared, cleared + 1);
}

void LightingPanelTest::aRefusedSwitchOnLeavesThePanelOff() {
    Fixture f;
    f.read(kAllModes, {{0, 1}}, false);
    std::function<void(bool)> answer;
    // Keeps the callback instead of calling it, which leaves the panel waiting between the click
    // and the answer.
    f.select = [&](std::function<void(bool)> done) { answer = std::move(done); };
    f.panel->command(ids::kSwitch);
    QVERIFY(answer);
    f.panel->command(ids::kSwitch); // a second click while the question is open does nothing
    answer(false);
    QVERIFY(!f.state.panelOn());
    // A refusal stores nothing, not even false, and the switch keeps its off picture.
    QVERIFY(f.stored.empty());
    QCOMPARE(f.pictureOf(1167), QStringLiteral("dengup.bmp"));
    QCOMPARE(f.shown(), std::set<int>{});
}

void LightingPanelTest::aReadDuringTheSwitchQuestionDoesNotUndoTheAnswer() {
    Fixture f;
    f.read(kAllModes, {{0, 1}}, false);
    std::function<void(bool)> answer;
    f.select = [&](std::function<void(bool)> done) { answer = std::move(done); };
    f.panel->command(ids::kSwitch);
    QVERIFY(answer);
    // A keyboard attach is read while the question is open; the switch was stored off then.
    f.read(kAllModes, {{0, 1}}, false);
    QVERIFY(!f.state.panelOn());
    // The answer must still switch the panel on although the read has replaced the state since the
    // click.
    answer(true);
    QVERIFY(f.state.panelOn());
    // One entry only: the read in between stores nothing itself.
    QCOMPARE(f.stored, std::vector<bool>{true});
    QVERIFY(!f.controls.at(1146)->isHidden());
}

void LightingPanelTest::theControlsSendTheirChangeAndShowIt() {
    Fixture f;
    // Starts with multicolour on and the first fixed colour chosen, so the steps below have
    // something to switch off.
    f.read(kAllModes, {{0, 1}, {4, 1}, {15, 0}, {17, 0}}, true);
    using C = LightingChange;

    // Control 1152 belongs to colour group 2, which mode 1 hides; its signal reaches the panel all
    // the same. Both groups show one shared colour, so 1155 of group 1 must change with it.
    emit f.get<CSkinColorBtn>(1152)->colourChosen(QColor(0x10, 0x20, 0x30));
    // Red sits in the lowest byte: 0x10 + (0x20 << 8) + (0x30 << 16) = 0x302010.
    QCOMPARE(f.sent.back(), (PanelChange{C::EffectColour, 0x302010}));
    QCOMPARE(f.get<CSkinColorBtn>(1155)->colour(), QColor(0x10, 0x20, 0x30));
    // Choosing a colour turns multicolour off, so its picture goes from the on state that was read
    // to "sjsup.bmp".
    QCOMPARE(f.pictureOf(1156), QStringLiteral("sjsup.bmp"));

    f.panel->command(1175);
    QCOMPARE(f.sent.back(), (PanelChange{C::Multicolour, 1}));
    QCOMPARE(f.pictureOf(1156), QStringLiteral("sjsdown.bmp"));
    QCOMPARE(f.pictureOf(1175), QStringLiteral("sjsdown.bmp"));

    // Third of the four fixed colours 1194 to 1197, hence the value 2. The ending "ok" marks the
    // chosen one, and 1194 must lose it.
    f.panel->command(1196);
    QCOMPARE(f.sent.back(), (PanelChange{C::FixedColour, 2}));
    QCOMPARE(f.pictureOf(1196), QStringLiteral("lvok.bmp"));
    QCOMPARE(f.pictureOf(1194), QStringLiteral("hong.bmp"));

    f.panel->command(1169);
    QCOMPARE(f.sent.back(), (PanelChange{C::ReportRate, 2}));
    for (int k = 0; k < 4; ++k)
        QCOMPARE(f.get<CPngButton>(ids::kReportRate[k])->isChosen(), k == 2);

    const std::size_t before = f.sent.size();
    emit f.get<CComboBox4ListCtrl>(1146)->activated(7); // mode 8
    QCOMPARE(f.sent.size(), before + 1);
    QCOMPARE(f.sent.back(), (PanelChange{C::Mode, 8}));
    // Counted since the Fixture was built: the colour, multicolour, fixed colour and report rate
    // changes restarted nothing, only the new mode did.
    QCOMPARE(f.restarted, 1);
    // The return value tells the caller whether the id was one the panel handles.
    QVERIFY2(!f.panel->command(1138), "not a panel control");
}

void LightingPanelTest::slidersSendOnePositionAndShowItsPicture() {
    Fixture f;
    // Speed runs backwards: a value of 2 puts the slider at 5 - 2 = 3, while a brightness of 4
    // stays position 4. The speed pictures are numbered from 10 upwards, so position 3 shows
    // "13.bmp" and brightness 4 shows "4.bmp".
    f.read(kAllModes, {{0, 1}, {1, 4}, {2, 2}}, true);
    auto* brightness = f.get<CZipSliderCtl>(1178);
    auto* speed = f.get<CZipSliderCtl>(1179);
    QCOMPARE(brightness->maximum(), 5);
    QCOMPARE(speed->maximum(), 5);
    QCOMPARE(brightness->position(), 4);
    QCOMPARE(speed->position(), 3);
    QCOMPARE(f.pictureOf(1178), QStringLiteral("4.bmp"));
    QCOMPARE(f.pictureOf(1179), QStringLiteral("13.bmp"));

    // The window hands the sliders' posted positions to the panel.
    for (auto* s : {brightness, speed})
        connect(s, &CZipSliderCtl::messagePosted, f.panel.get(),
                [&f](quint32, quintptr id, qintptr position) {
                    f.panel->sliderMoved(int(id), int(position));
                });
    brightness->setFocus();
    QTest::keyClick(brightness, Qt::Key_End);
    QTest::keyClick(speed, Qt::Key_End);
    // The positions arrive through the event loop, so the test waits for them. Each key press
    // jumps to the end and gives one change, not one per step passed.
    QTRY_COMPARE(f.sent.size(), std::size_t{2});
    QCOMPARE(f.sent[0], (PanelChange{LightingChange::Brightness, 5}));
    QCOMPARE(f.sent[1], (PanelChange{LightingChange::Speed, 5}));
    QCOMPARE(f.state.state().speed, 0); // speed position 5 is the value 0
    QCOMPARE(f.pictureOf(1178), QStringLiteral("5.bmp"));
    QCOMPARE(f.pictureOf(1179), QStringLiteral("15.bmp"));
    // Back to where it was: one change; the same place again: nothing.
    f.panel->sliderMoved(1178, 4);
    f.panel->sliderMoved(1178, 4);
    QCOMPARE(f.sent.size(), std::size_t{3});
}

void LightingPanelTest::refreshShowsTheRecord() {
    Fixture f;
    // A report rate of 7 shows the last button; a fixed colour of 9 shows red.
    f.read(kAllModes, {{0, 17}, {4, 0}, {5, 0xFF}, {15, 7}, {17, 9}, {19, 1}, {28, 1}}, true);
    for (int k = 0; k < 4; ++k)
        QCOMPARE(f.get<CPngButton>(ids::kReportRate[k])->isChosen(), k == 3);
    QCOMPARE(f.pictureOf(1194), QStringLiteral("hongok.bmp"));
    QCOMPARE(f.pictureOf(1197), QStringLiteral("lan.bmp"));
    QCOMPARE(f.get<CSkinColorBtn>(1152)->colour(), QColor(0xFF, 0, 0));
    QCOMPARE(f.pictureOf(1175), QStringLiteral("sjsup.bmp"));
    // Controls 1184 and 1189 are kept up to date from bytes 19 and 28 even though they stay
    // hidden.
    QCOMPARE(f.pictureOf(1184), QStringLiteral("sjsdown.bmp")); // grid trigger
    QCOMPARE(f.pictureOf(1189), QStringLiteral("sjsdown.bmp")); // stone multicolour
    auto* list = f.get<CComboBox4ListCtrl>(1146);
    QCOMPARE(list->count(), int(kAllModes.size()));
    QCOMPARE(list->currentText(), QStringLiteral("Mode 17"));
    QVERIFY2(f.sent.empty(), "a refresh sends nothing");

    // A mode the list does not hold leaves the list without a selection.
    Fixture g;
    g.read({1, 2, 3}, {{0, 9}}, true);
    // No row is picked in place of the missing mode, so the list does not claim a mode the
    // keyboard is not in.
    QCOMPARE(g.get<CComboBox4ListCtrl>(1146)->currentIndex(), -1);
}

void LightingPanelTest::restoreDefaults() {
    Fixture off;
    off.read(kAllModes, {{0, 17}, {1, 1}}, false);
    off.panel->restoreDefaults();
    // With the panel off, restoring defaults neither sends a change nor touches the state.
    QVERIFY(off.sent.empty());
    QCOMPARE(off.state.mode(), 17);

    Fixture f;
    // Mode, brightness and report rate all start away from their defaults, so the checks below see
    // real changes.
    f.read(kAllModes, {{0, 17}, {1, 1}, {15, 2}}, true);
    f.panel->restoreDefaults();
    // The order is part of the check: the mode goes out first, then one Defaults change stands for
    // the remaining settings.
    QCOMPARE(f.sent,
             (std::vector<PanelChange>{{LightingChange::Mode, 1}, {LightingChange::Defaults, 0}}));
    QCOMPARE(f.get<CComboBox4ListCtrl>(1146)->currentIndex(), 0);
    QCOMPARE(f.get<CZipSliderCtl>(1178)->position(), 4);
    QCOMPARE(f.get<CZipSliderCtl>(1179)->position(), 3);
    QCOMPARE(f.get<CSkinColorBtn>(1155)->colour(), QColor(Qt::white));
    QCOMPARE(f.pictureOf(1156), QStringLiteral("sjsdown.bmp"));
    QVERIFY(f.get<CPngButton>(1147)->isChosen());
    QVERIFY(!f.get<CPngButton>(1169)->isChosen());
    QVERIFY2(f.shown().count(1149) == 1, "mode 1 shows its direction pair");
}

void LightingPanelTest::anUnknownModeKeepsTheModeListAcrossTheSwitch() {
    // The keyboard lists mode 19, which the tool does not know, and holds it.
    Fixture f;
    f.read(kAllModes, {{0, 19}}, true);
    QCOMPARE(f.shown(), std::set<int>{1146});
    f.panel->command(ids::kSwitch);
    QCOMPARE(f.shown(), std::set<int>{});
    // Switching off hides the list too, so switching on must bring it back even for a mode with no
    // groups; without it there would be no way to pick another mode here.
    f.panel->command(ids::kSwitch);
    QVERIFY(f.state.panelOn());
    QCOMPARE(f.shown(), std::set<int>{1146});
    // From there the list leads to a known mode and its groups.
    f.panel->chooseModeAt(3); // mode 4
    QCOMPARE(f.state.mode(), 4);
    QCOMPARE(f.shown(), (std::set<int>{1146, 1172, 1178, 1166, 1179}));
}

void LightingPanelTest::languageRenamesTheModes() {
    Fixture f;
    f.read(kAllModes, {{0, 3}}, true);
    f.modePrefix = QStringLiteral("Modus ");
    // Makes the panel ask the host for the mode names again. The selection must survive this, and
    // filling the list must not count as a choice by the user, hence no change sent.
    f.panel->languageChanged();
    auto* list = f.get<CComboBox4ListCtrl>(1146);
    QCOMPARE(list->itemText(0), QStringLiteral("Modus 1"));
    QCOMPARE(list->currentText(), QStringLiteral("Modus 3"));
    QVERIFY(f.sent.empty());
}

// Provides the main function with a QApplication, which widgets need, and runs the private slots
// as tests. The moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(LightingPanelTest)
#include "LightingPanelTest.moc"
