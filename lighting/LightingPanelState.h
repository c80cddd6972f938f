// What the lighting panel shows, kept on the window's thread: the panel switch, the shown
// profile, the mode list and the fields of the shown profile's record.
//
// The panel's controls change this state at once and get back the change to send; the caller
// hands that change to the device worker, where LightingModel::change sends it. Both sides
// apply the same changes in the same order through planChange, so they agree on what the
// keyboard holds (the multicolour byte a mode choice sends, whether a slider landed on the
// value it had) without the window ever waiting for the keyboard.
//
// The preview and the per-key painting read the state through the accessors; observers hear
// of every change.
#pragma once

#include "lighting/LightingChanges.h"
#include "lighting/LightingModel.h"
#include "lighting/LightingRecord.h"
#include "lighting/LightingState.h"
#include "lighting/ModeList.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tavrix::lighting {

// One change for the keyboard, as LightingModel::change takes it.
struct PanelChange {
    LightingChange change;
    std::uint32_t argument;
    bool operator==(const PanelChange&) const = default;
};

// What a read-all on the device worker found, copied for the window's thread.
struct LightingSnapshot {
    bool infoRead = false; // false: the mode list is empty and the fields were not read
    ReadVariant variant = ReadVariant::Refresh;
    int shownProfile = 0;
    LightingRecord record; // the shown profile's record
    LightingState state;   // derived from it by the model
    ModeList modes;
    bool userModeSupported = false;
    bool switchStored = false; // "DengCheck" was stored as on when the read ran
};

// Takes a snapshot of `model` after its read-all returned `result`.
LightingSnapshot snapshotOf(const LightingModel& model, int result, ReadVariant variant,
                            bool switchStored);

class LightingPanelState {
public:
    using Observer = std::function<void()>;

    // ---- the keyboard's values
    // Takes a read-all's result. A failed information block read leaves the fields as they
    // were and only empties the mode list. The switch follows the stored value after an
    // attach read; other reads only turn it on when it is stored on.
    void takeSnapshot(const LightingSnapshot& snapshot);
    // The panel shows `profile` from now on (its record arrives with the next snapshot).
    void setShownProfile(int profile);

    // ---- the controls: the state changes at once; the result is the change the model takes
    // (it sends nothing for a mode it does not know), nullopt when nothing changed
    std::optional<PanelChange> chooseModeAt(int listPosition);
    std::optional<PanelChange> chooseMode(int mode);
    std::optional<PanelChange> setBrightness(int position);
    std::optional<PanelChange> setSpeedPosition(int position);
    // 0 = the first control of the pair (0xFF), 1 = the second (0x00).
    std::optional<PanelChange> chooseDirection(int control);
    std::optional<PanelChange> toggleMulticolour();
    std::optional<PanelChange> chooseColour(Colour colour);
    std::optional<PanelChange> chooseReportRate(int index);
    std::optional<PanelChange> chooseFixedColour(int index);
    // Mode 1 chosen as from the list, then the default bytes; nothing while the panel is off.
    std::vector<PanelChange> restoreDefaults();
    // The switch; the caller stores it as "DengCheck".
    void setPanelOn(bool on);

    // ---- readers
    bool panelOn() const { return state_.panelOn; }
    int mode() const { return state_.mode; }
    int shownProfile() const { return shownProfile_; }
    // The slider positions: brightness as is, speed as 5 - speed, both clamped to 0..5.
    int brightnessPosition() const;
    int speedPosition() const;
    // The mode's list position, or -1 when the mode list does not show it.
    int modePosition() const { return modes_.listPosition(state_.mode); }
    bool userModeSupported() const { return userModeSupported_; }
    const LightingState& state() const { return state_; }
    const LightingRecord& record() const { return shown_; }
    const ModeList& modeList() const { return modes_; }

    // Called after every change of the state, from the thread that made it.
    void addObserver(Observer observer) { observers_.push_back(std::move(observer)); }

private:
    std::optional<PanelChange> apply(LightingChange change, std::uint32_t argument);
    void notify();

    LightingRecord shown_;
    LightingState state_;
    ModeList modes_;
    int shownProfile_ = 0;
    bool userModeSupported_ = false;
    std::vector<Observer> observers_;
};

} // namespace tavrix::lighting
