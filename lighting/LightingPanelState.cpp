/*
 * Keeps the window's copy of the lighting and turns each control action into a change for the
 * device side. Snapshots replace the copy after a read-all. Between them, the control methods
 * check their argument and pass it to apply(), which plans the change against shown_, updates
 * shown_ and state_, calls the observers and returns the change to send. The panel switch is
 * handled apart from the record's fields, as it comes from a stored setting.
 */
#include "lighting/LightingPanelState.h"

#include <algorithm>

namespace tavrix::lighting {

// Meant to run right after the read-all and before any further change: the record comes from the
// model's stored records, while the state comes from its working copy, and the two match only
// until change() runs.
LightingSnapshot snapshotOf(const LightingModel& model, int result, ReadVariant variant,
                            bool switchStored) {
    LightingSnapshot s;
    // The mode list is filled only after the information block was read; an empty list with a
    // failed result is the "nothing was read" case. A failed record read still leaves the
    // others read, and the model keeps the failed one's previous bytes.
    s.infoRead = result == 1 || !model.modeList().empty();
    s.variant = variant;
    s.shownProfile = model.shownProfile();
    s.record = model.record(s.shownProfile);
    s.state = model.state();
    s.modes = model.modeList();
    s.userModeSupported = model.supportsMode(kUserMode);
    s.switchStored = switchStored;
    return s;
}

void LightingPanelState::takeSnapshot(const LightingSnapshot& snapshot) {
    // Taken even when the information block failed, which is how the list becomes empty. The
    // observers are called in that case too.
    modes_ = snapshot.modes;
    if (snapshot.infoRead) {
        shownProfile_ = snapshot.shownProfile;
        shown_ = snapshot.record;
        // The switch is saved around the copy so that the model's own panelOn never replaces the
        // window's; only switchStored below may change it.
        const bool on = state_.panelOn;
        state_ = snapshot.state;
        state_.panelOn = on;
        userModeSupported_ = snapshot.userModeSupported;
        if (snapshot.variant == ReadVariant::Attach)
            state_.panelOn = snapshot.switchStored;
        else if (snapshot.switchStored)
            state_.panelOn = true;
    }
    notify();
}

// Only the number moves here. The fields still hold the previous profile's values, and the
// observers are called when the next snapshot arrives.
void LightingPanelState::setShownProfile(int profile) {
    if (profile < 0 || profile >= kOnBoardProfiles) return;
    shownProfile_ = profile;
}

std::optional<PanelChange> LightingPanelState::apply(LightingChange change,
                                                     std::uint32_t argument) {
    // Uses the same planner as the model, on this side's own bytes. A plan that is refused or has
    // nothing to write returns nullopt without calling the observers, except for the unknown mode
    // below.
    const ChangePlan plan = planChange(change, argument, shown_);
    if (plan.status == PlanStatus::NothingToWrite && change == LightingChange::Mode) {
        // A listed mode the tool does not know: it shows as chosen, with no parameters. The
        // model takes the change too, to stay in step, and sends nothing for it.
        shown_.bytes[kFieldMode] = static_cast<std::uint8_t>(argument);
        deriveState(shown_, state_);
        notify();
        return PanelChange{change, argument};
    }
    if (plan.status != PlanStatus::Write) return std::nullopt;
    for (const FieldWrite& write : plan.writes)
        std::copy(write.bytes.begin(), write.bytes.end(),
                  shown_.bytes.begin() + static_cast<std::ptrdiff_t>(write.offset));
    deriveState(shown_, state_);
    notify();
    return PanelChange{change, argument};
}

std::optional<PanelChange> LightingPanelState::chooseModeAt(int listPosition) {
    // A negative mode means that the position holds none.
    const int mode = modes_.modeAt(listPosition);
    if (mode < 0) return std::nullopt;
    return chooseMode(mode);
}

std::optional<PanelChange> LightingPanelState::chooseMode(int mode) {
    // The mode is stored in a single byte, so 256 would otherwise turn into 0.
    if (mode < 0 || mode > 0xFF) return std::nullopt;
    return apply(LightingChange::Mode, static_cast<std::uint32_t>(mode));
}

std::optional<PanelChange> LightingPanelState::setBrightness(int position) {
    if (position < 0 || position > kMaxBrightness) return std::nullopt;
    return apply(LightingChange::Brightness, static_cast<std::uint32_t>(position));
}

std::optional<PanelChange> LightingPanelState::setSpeedPosition(int position) {
    // The argument is the slider position, not the speed value; speedPosition() shows the speed as
    // kMaxSpeed - speed.
    if (position < 0 || position > kMaxSpeed) return std::nullopt;
    return apply(LightingChange::Speed, static_cast<std::uint32_t>(position));
}

std::optional<PanelChange> LightingPanelState::chooseDirection(int control) {
    if (control != 0 && control != 1) return std::nullopt;
    return apply(LightingChange::Direction, static_cast<std::uint32_t>(control));
}

std::optional<PanelChange> LightingPanelState::toggleMulticolour() {
    // The argument is the wanted new value, so it is 0 when multicolour is on now.
    return apply(LightingChange::Multicolour, state_.multicolour ? 0u : 1u);
}

std::optional<PanelChange> LightingPanelState::chooseColour(Colour colour) {
    // Drops the bits above the 24-bit colour: 0xFF123456 is sent as 0x123456.
    return apply(LightingChange::EffectColour, colour & 0xFFFFFFu);
}

std::optional<PanelChange> LightingPanelState::chooseReportRate(int index) {
    if (index < 0 || index > kMaxReportRate) return std::nullopt;
    return apply(LightingChange::ReportRate, static_cast<std::uint32_t>(index));
}

std::optional<PanelChange> LightingPanelState::chooseFixedColour(int index) {
    if (index < 0 || index > kMaxFixedColour) return std::nullopt;
    return apply(LightingChange::FixedColour, static_cast<std::uint32_t>(index));
}

std::vector<PanelChange> LightingPanelState::restoreDefaults() {
    std::vector<PanelChange> changes;
    if (!state_.panelOn) return changes;
    // The order matters: the defaults are planned against bytes that already hold mode 1, so the
    // caller has to pass the changes on in the order of the vector.
    if (auto change = chooseMode(1)) changes.push_back(*change);
    if (auto change = apply(LightingChange::Defaults, 0)) changes.push_back(*change);
    return changes;
}

void LightingPanelState::setPanelOn(bool on) {
    // Setting the value it already has does not call the observers.
    if (state_.panelOn == on) return;
    state_.panelOn = on;
    notify();
}

int LightingPanelState::brightnessPosition() const {
    return std::clamp(state_.brightness, 0, kMaxBrightness);
}

int LightingPanelState::speedPosition() const {
    // The slider runs against the value: speed 1 gives position 4. The clamp covers bytes out of
    // range, so speed 7 gives -2 and then 0.
    return std::clamp(kMaxSpeed - state_.speed, 0, kMaxSpeed);
}

void LightingPanelState::notify() {
    // An observer must not add another one during its call, as push_back can move the elements
    // this loop is walking over.
    for (const Observer& observer : observers_)
        observer();
}

} // namespace tavrix::lighting
