/*
 * Connects the lighting controls of the window to LightingPanelState and shows that state on them.
 * A click or slider move changes the state, which may answer with a PanelChange; that goes to the
 * host's send callback, and the show methods then redraw from the state rather than from the
 * click. Controls are looked up by id through the host, and those that are absent or of another
 * type are skipped. The on/off switch is the one action that can finish later, through a callback,
 * and switchPending_ guards that time. Hooks let other features clear, paint or restart their own
 * part at fixed points.
 */
#include "lighting/widgets/LightingPanel.h"

#include "ui/widgets/CPngButton.h"
#include "ui/widgets/CSkinColorBtn.h"
#include "ui/widgets/CZipSliderCtl.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QWidget>
#include <array>

namespace tavrix::lighting {

namespace {

using namespace panel_ids;

// Ties a control to the one group that decides whether it shows. Controls outside the table, such
// as the switch and the report-rate buttons, are not touched by hideAll() or showGroup().
struct GroupControl {
    int id;
    PanelGroup group;
};

// Every control the visibility rule shows or hides, with its group.
constexpr GroupControl kGroupControls[] = {
    {kModeList, PanelGroup::ModeList},
    {kBrightnessLabel, PanelGroup::Brightness},
    {kBrightness, PanelGroup::Brightness},
    {kSpeedLabel, PanelGroup::Speed},
    {kSpeed, PanelGroup::Speed},
    {kDirectionLabel, PanelGroup::Direction},
    {kDirectionFirstPicture, PanelGroup::Direction},
    {kDirectionSecondPicture, PanelGroup::Direction},
    {kColour1Label, PanelGroup::Colour1},
    {kColour1, PanelGroup::Colour1},
    {kMulticolour1Label, PanelGroup::Colour1},
    {kMulticolour1, PanelGroup::Colour1},
    {kColour2Label, PanelGroup::Colour2},
    {kColour2, PanelGroup::Colour2},
    {kMulticolour2Label, PanelGroup::Colour2},
    {kMulticolour2, PanelGroup::Colour2},
    {kFixedColours[0], PanelGroup::FixedColours},
    {kFixedColours[1], PanelGroup::FixedColours},
    {kFixedColours[2], PanelGroup::FixedColours},
    {kFixedColours[3], PanelGroup::FixedColours},
    {kUserModeControls[0], PanelGroup::UserMode},
    {kUserModeControls[1], PanelGroup::UserMode},
    {kUserModeControls[2], PanelGroup::UserMode},
    {kUserModeControls[3], PanelGroup::UserMode},
    {kUserModeControls[4], PanelGroup::UserMode},
    {kUserModeControls[5], PanelGroup::UserMode},
    {kUserModeControls[6], PanelGroup::UserMode},
    {kUserModeControls[7], PanelGroup::UserMode},
};

// These are the ids command() handles; an id added here needs a branch there as well.
constexpr int kCommandIds[] = {
    kSwitch,          kDirectionFirstPicture, kDirectionSecondPicture, kMulticolour1,
    kMulticolour2,    kFixedColours[0],       kFixedColours[1],        kFixedColours[2],
    kFixedColours[3], kReportRate[0],         kReportRate[1],          kReportRate[2],
    kReportRate[3],
};

constexpr int kPickerColumns = 10;

QColor toQColor(Colour c) {
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

Colour fromQColor(const QColor& c) {
    return colourFromRgb(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                         static_cast<std::uint8_t>(c.blue()));
}

// The position doubles as the value passed to the state: the third fixed-colour button gives 2. An
// id that is not in the list gives -1.
int indexOf(std::span<const int> ids, int id) {
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id) return static_cast<int>(i);
    return -1;
}

// A mode without traits counts as having no direction, so callers need no check of their own.
DirectionPair pairOf(int mode) {
    const ModeTraits* traits = findMode(mode);
    return traits ? traits->direction : DirectionPair::None;
}

} // namespace

LightingPanel::LightingPanel(LightingPanelState& state, LightingPanelHost host, QObject* parent)
    : QObject(parent), state_(state), host_(std::move(host)) {
    // Other features of the window find the panel by this name to set their hooks.
    setObjectName(QStringLiteral("lightingPanel"));
}

std::span<const int> LightingPanel::commandIds() {
    return kCommandIds;
}

// May return null. Callers either test the result or pass it to qobject_cast, which accepts null.
QWidget* LightingPanel::control(int id) const {
    return host_.control ? host_.control(id) : nullptr;
}

QPixmap LightingPanel::picture(std::string_view name) {
    const QString key = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    auto it = pictures_.find(key);
    if (it != pictures_.end()) return *it;
    // An empty result is stored too, so the host is asked for each name only once.
    const QPixmap p = host_.picture ? host_.picture(key) : QPixmap();
    pictures_.insert(key, p);
    return p;
}

void LightingPanel::setPicture(int id, std::string_view name) {
    // An empty name keeps the picture the control already has.
    if (name.empty()) return;
    const QPixmap p = picture(name);
    if (auto* b = qobject_cast<CPngButton*>(control(id))) {
        // The same picture goes into all five images, so the button looks the same in each of its
        // states; what is chosen shows through the picture's name instead.
        b->setImages(p, p, p, p, p);
    } else if (auto* s = qobject_cast<CZipSliderCtl*>(control(id))) {
        s->setPicture(p);
    }
}

// An empty change means there is nothing to send, so callers pass on the state's answer without
// testing it.
void LightingPanel::send(const std::optional<PanelChange>& change) {
    if (change && host_.send) host_.send(*change);
}

// To be called once, when the controls exist: a second call would connect the signals again and
// handle each choice twice.
void LightingPanel::setUp() {
    for (int id : {kBrightness, kSpeed}) {
        auto* slider = qobject_cast<CZipSliderCtl*>(control(id));
        if (!slider) continue;
        slider->setRange(0, id == kSpeed ? kMaxSpeed : kMaxBrightness);
        slider->setPageStep(10);
    }
    // The pictures load when first shown (picture() keeps each once loaded): a window that
    // starts hidden in the tray does not pay for the 26 mode pictures it may never show.
    for (int id : {kColour1, kColour2, kStoneColour, kRibbonColour, kUserModeControls[1],
                   kUserModeControls[3]}) {
        auto* picker = qobject_cast<CSkinColorBtn*>(control(id));
        if (!picker) continue;
        picker->setColumns(kPickerColumns);
        picker->enableOtherButton(QStringLiteral("other"));
    }
    // Both pickers stand for the same stored colour, so they share one handler, and showColours()
    // brings the other one into line.
    for (int id : {kColour1, kColour2})
        if (auto* picker = qobject_cast<CSkinColorBtn*>(control(id)))
            connect(picker, &CSkinColorBtn::colourChosen, this, [this](const QColor& c) {
                send(state_.chooseColour(fromQColor(c)));
                showColours();
            });
    // activated comes only from a choice the person makes, so setting the index from code does not
    // choose the mode again.
    if (auto* list = qobject_cast<QComboBox*>(control(kModeList)))
        connect(list, &QComboBox::activated, this, [this](int index) { chooseModeAt(index); });
}

// Returns true for an id that belongs to the panel, whether or not anything was sent, and false so
// that the caller can try the id elsewhere.
bool LightingPanel::command(int id) {
    if (id == kSwitch) {
        switchClicked();
        return true;
    }
    if (id == kDirectionFirstPicture || id == kDirectionSecondPicture) {
        // Direction 0 is the first picture and 1 the second. The pictures are redrawn after the
        // state has changed, since showDirection() reads it.
        send(state_.chooseDirection(id == kDirectionFirstPicture ? 0 : 1));
        showDirection();
        return true;
    }
    if (id == kMulticolour1 || id == kMulticolour2) {
        send(state_.toggleMulticolour());
        showColours();
        return true;
    }
    // k is both the button's place in the list and the colour number, so the order of the ids
    // carries meaning.
    if (const int k = indexOf(kFixedColours, id); k >= 0) {
        send(state_.chooseFixedColour(k));
        showFixedColours();
        return true;
    }
    if (const int k = indexOf(kReportRate, id); k >= 0) {
        send(state_.chooseReportRate(k));
        showReportRate();
        return true;
    }
    return false;
}

// Changes only the slider's picture, since the slider itself already stands at the position; ids
// other than the two sliders are ignored.
void LightingPanel::sliderMoved(int id, int position) {
    if (id == kBrightness) {
        setPicture(id, sliderPicture(false, position));
        send(state_.setBrightness(position));
    } else if (id == kSpeed) {
        setPicture(id, sliderPicture(true, position));
        send(state_.setSpeedPosition(position));
    }
}

// ---- the switch and the mode ----------------------------------------------------------------

void LightingPanel::switchClicked() {
    // A click while the host is still selecting the profile is dropped; otherwise it would see the
    // panel as on and turn it off before the answer came.
    if (switchPending_) return;
    if (state_.panelOn()) {
        turnOff();
        return;
    }
    state_.setPanelOn(true);
    // Runs at once or later, depending on the host. It holds a plain pointer to the panel, so the
    // host must call it while the panel still exists, and it must call it in the end, since clicks
    // on the switch are ignored until then.
    auto finish = [this](bool allowed) {
        switchPending_ = false;
        // A read that arrived meanwhile may have set the switch from what was stored then.
        state_.setPanelOn(allowed);
        // After a refusal the state is off again; nothing was stored or redrawn, so the switch
        // still shows its old picture.
        if (!allowed) return;
        if (host_.storeSwitch) host_.storeSwitch(true);
        showSwitch();
        // The keys are cleared before the user mode paints them; the other way round would wipe
        // the new colours.
        if (hooks_.clearKeys) hooks_.clearKeys();
        applyVisibility();
        if (state_.mode() == kUserMode && hooks_.paintUserKeys) hooks_.paintUserKeys();
    };
    if (!host_.selectActiveProfile) {
        finish(true);
        return;
    }
    // Set before the call because the host may run finish inside it; set afterwards, the flag
    // would stay true and block the switch.
    switchPending_ = true;
    host_.selectActiveProfile(finish);
}

void LightingPanel::switchOff() {
    // Does nothing while a switch-on is pending, as that answer still decides the state.
    if (state_.panelOn() && !switchPending_) turnOff();
}

void LightingPanel::turnOff() {
    // The state goes off first, because showSwitch() picks its picture from it.
    state_.setPanelOn(false);
    if (host_.storeSwitch) host_.storeSwitch(false);
    showSwitch();
    if (hooks_.clearKeys) hooks_.clearKeys();
    if (hooks_.redrawKeyMarks) hooks_.redrawKeyMarks();
    hideAll();
}

void LightingPanel::chooseModeAt(int position) {
    // The old mode's key colours go before the state changes, and the test for the user mode comes
    // after it, so it looks at the new mode.
    if (hooks_.clearKeys) hooks_.clearKeys();
    send(state_.chooseModeAt(position));
    if (state_.mode() == kUserMode && hooks_.paintUserKeys) hooks_.paintUserKeys();
    if (hooks_.restartPreview) hooks_.restartPreview();
    applyVisibility();
}

// ---- showing ----------------------------------------------------------------------------------

void LightingPanel::hideAll() {
    for (const GroupControl& c : kGroupControls)
        if (QWidget* w = control(c.id)) w->hide();
}

// Goes through the whole table, as a group may have several controls and they need not stand
// together.
void LightingPanel::showGroup(PanelGroup group, bool on) {
    for (const GroupControl& c : kGroupControls)
        if (c.group == group)
            if (QWidget* w = control(c.id)) w->setVisible(on);
}

// The switch outranks the mode: while the panel is off everything in the table is hidden, whatever
// groups the mode would show.
void LightingPanel::applyVisibility() {
    if (!state_.panelOn()) {
        hideAll();
        return;
    }
    const PanelGroups groups = visibleGroups(state_.mode());
    const DirectionPair pair = pairOf(state_.mode());
    // The direction controls are moved and given their pictures before they are shown, so they do
    // not appear for a moment in the places of the previous mode.
    if (pair != DirectionPair::None) {
        placeDirection(pair);
        showDirection();
    }
    // The loop number is used both as a PanelGroup value and as an index into groups, so the
    // enumerators have to run from 0 without gaps.
    for (std::size_t g = 0; g < kPanelGroupCount; ++g)
        showGroup(static_cast<PanelGroup>(g), groups[g]);
}

// The pairs share the same three controls, which move to the places the layout gives for the pair.
// A key without a position leaves its control where it is.
void LightingPanel::placeDirection(DirectionPair pair) {
    if (pair == DirectionPair::None || !host_.layoutPosition) return;
    const DirectionLayoutKeys keys = directionLayoutKeys(pair);
    const std::pair<int, std::string_view> moves[] = {{kDirectionLabel, keys.label},
                                                      {kDirectionFirstPicture, keys.first},
                                                      {kDirectionSecondPicture, keys.second}};
    for (const auto& [id, key] : moves)
        if (QWidget* w = control(id))
            if (const auto at = host_.layoutPosition(key)) w->move(*at);
}

void LightingPanel::showDirection() {
    const DirectionPair pair = pairOf(state_.mode());
    if (pair == DirectionPair::None) return;
    const DirectionPictures p = directionPictures(pair);
    // Decides both pictures together, so exactly one of the two is drawn as chosen.
    const bool first = state_.record().firstDirection();
    setPicture(kDirectionFirstPicture, first ? p.firstChosen : p.firstPlain);
    setPicture(kDirectionSecondPicture, first ? p.secondPlain : p.secondChosen);
}

void LightingPanel::showSliders() {
    // Both positions are read before either slider is moved, so nothing a move sets off can alter
    // the second value.
    const int b = state_.brightnessPosition();
    const int s = state_.speedPosition();
    if (auto* slider = qobject_cast<CZipSliderCtl*>(control(kBrightness))) slider->setPosition(b);
    if (auto* slider = qobject_cast<CZipSliderCtl*>(control(kSpeed))) slider->setPosition(s);
    setPicture(kBrightness, sliderPicture(false, b));
    setPicture(kSpeed, sliderPicture(true, s));
}

// Both colour groups draw from one colour and one multicolour flag, so whichever group the mode
// shows is up to date.
void LightingPanel::showColours() {
    const LightingState& s = state_.state();
    for (int id : {kColour1, kColour2})
        if (auto* picker = qobject_cast<CSkinColorBtn*>(control(id)))
            picker->setColour(toQColor(s.colour));
    const auto flag = s.multicolour ? kMulticolourPictures.chosen : kMulticolourPictures.plain;
    setPicture(kMulticolour1, flag);
    setPicture(kMulticolour2, flag);
}

void LightingPanel::showFixedColours() {
    for (int k = 0; k < 4; ++k) {
        const TwoPictures p = fixedColourPictures(k);
        // A stored number outside 0..3 matches no button and leaves all four plain.
        setPicture(kFixedColours[k], state_.state().fixedColour == k ? p.chosen : p.plain);
    }
}

void LightingPanel::showReportRate() {
    // Here the button's own chosen state is set, unlike the fixed colours, which swap pictures.
    for (int k = 0; k < 4; ++k)
        if (auto* b = qobject_cast<CPngButton*>(control(kReportRate[k])))
            b->setChosen(state_.state().reportRate == k);
}

void LightingPanel::showDormant() {
    const LightingState& s = state_.state();
    const std::pair<int, Colour> colours[] = {{kStoneColour, s.stoneColour},
                                              {kRibbonColour, s.ribbonColour}};
    for (const auto& [id, colour] : colours)
        if (auto* picker = qobject_cast<CSkinColorBtn*>(control(id)))
            picker->setColour(toQColor(colour));
    auto flag = [](bool on) {
        return on ? kMulticolourPictures.chosen : kMulticolourPictures.plain;
    };
    setPicture(kStoneMulticolour, flag(s.stoneMulticolour));
    setPicture(kRibbonMulticolour, flag(s.ribbonMulticolour));
    // The two triggers exclude each other; a value other than 0 or 1 draws both plain.
    setPicture(kTriggerSingle, flag(s.trigger == 0));
    setPicture(kTriggerGrid, flag(s.trigger == 1));
}

void LightingPanel::showSwitch() {
    setPicture(kSwitch, state_.panelOn() ? kSwitchPictures.chosen : kSwitchPictures.plain);
}

void LightingPanel::fillModeList() {
    auto* list = qobject_cast<QComboBox*>(control(kModeList));
    if (!list) return;
    // Clearing and refilling changes the current index several times; blocked, the list does not
    // report those changes as if they were choices.
    const QSignalBlocker blocker(list);
    list->clear();
    // The rows follow the order of modes(), so a row number is the position chooseModeAt() takes.
    // Without a name callback a row shows the mode's number.
    for (int mode : state_.modeList().modes())
        list->addItem(host_.modeName ? host_.modeName(mode) : QString::number(mode));
    list->setCurrentIndex(state_.modePosition());
}

// Redraws everything from the state and calls no send itself. The mode list is filled first
// because its selection is set along with its items, and visibility comes after the values, so
// controls appear with their pictures in place.
void LightingPanel::refreshPanel() {
    fillModeList();
    showReportRate();
    showSliders();
    showColours();
    showDormant();
    if (hooks_.refreshUserMode) hooks_.refreshUserMode();
    showFixedColours();
    showDirection();
    // The mode list's selection was set with its items.
    showSwitch();
    if (state_.panelOn()) {
        applyVisibility();
        if (state_.mode() == kUserMode && hooks_.paintUserKeys) hooks_.paintUserKeys();
    } else {
        hideAll();
    }
    // applyVisibility() places the direction controls only while the panel is on; this call also
    // moves them when it is off.
    placeDirection(pairOf(state_.mode()));
}

void LightingPanel::restoreDefaults() {
    // Nothing is reset while the panel is off.
    if (!state_.panelOn()) return;
    const std::vector<PanelChange> changes = state_.restoreDefaults();
    // Mode 1 is chosen as from the list first, so the preview and the keys follow it; the
    // default bytes then go in one write.
    if (hooks_.clearKeys) hooks_.clearKeys();
    // The first change goes out here and the last at the end of the method; the size check there
    // keeps a single change from being sent twice.
    if (!changes.empty()) send(changes.front());
    if (hooks_.restartPreview) hooks_.restartPreview();
    // The list's index is set by hand because this choice did not come from the list. It does not
    // emit activated, so chooseModeAt() is not run for it.
    if (auto* list = qobject_cast<QComboBox*>(control(kModeList)))
        list->setCurrentIndex(state_.modePosition());
    applyVisibility();
    showSliders();
    showColours();
    showReportRate();
    showFixedColours();
    showDirection();
    // Stands between the two sends, so the final write goes out after whatever the hook has done.
    if (state_.userModeSupported() && hooks_.restoreUserModeDefaults)
        hooks_.restoreUserModeDefaults();
    if (changes.size() > 1) send(changes.back());
}

// Refilling asks the host for each mode name again and takes the selection from the state, so the
// chosen mode stays selected.
void LightingPanel::languageChanged() {
    fillModeList();
}

} // namespace tavrix::lighting
