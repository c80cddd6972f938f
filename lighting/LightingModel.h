// The tool's copy of the keyboard's lighting: the three records, the mode list, the shown
// profile and the panel state, with the read-all and the field writes that keep them and the
// keyboard in step.
//
// There is no Apply step for lighting: every change goes to the keyboard at once, one change
// per access bracket (command 1, command 6 for each field write, command 2). The stored
// records change only by the next read-all; the panel state follows every change whether or
// not the keyboard took it, as the panel shows the user's choice.
//
// One owner uses a model at a time (the lighting panel's device work, or one command-line
// verb); it is not locked.
#pragma once

#include "lighting/DeviceInfoBlock.h"
#include "lighting/InfoBlockAccess.h"
#include "lighting/LightingChanges.h"
#include "lighting/LightingRecord.h"
#include "lighting/LightingState.h"
#include "lighting/ModeList.h"

#include <array>
#include <cstddef>
#include <functional>
#include <span>

namespace tavrix::device {
class DeviceBridge;
}

namespace tavrix::lighting {

enum class ReadVariant {
    Refresh, // start-up, profile switch, language change, the keyboard's re-read code
    Attach,  // a keyboard was attached: also reloads the user modes
};

// What the read-all asks of its surroundings.
struct ReadHooks {
    // Whether the lighting panel switch is stored as on ("DengCheck" = "1"); unset reads as
    // not stored.
    std::function<bool()> panelSwitchStored;
    // The attach read's reload of the shown profile's user-mode names and colours, run while
    // the access bracket is open and only when the keyboard offers the user mode.
    std::function<void()> reloadUserModes;
};

// What a change did.
struct ChangeOutcome {
    PlanStatus status = PlanStatus::BadArgument;
    // The first device result that was not success among the bracket's commands, or 1. The
    // panel does not act on it; the command line reports it.
    int deviceResult = 1;
};

class LightingModel {
public:
    LightingModel(device::DeviceBridge& bridge, InfoBlockAccess& info);

    // The read-all: clears the mode list, reads the information block (a failure stops here
    // and changes nothing else), refills the mode list, reads the three records in one access
    // bracket and derives the panel state from the shown profile's record. Returns 1, or -1
    // when the information block or a record could not be read; `deviceResult`, when given,
    // receives the first failing device result (1 when none failed). A record whose read
    // failed keeps what it held.
    int readLighting(ReadVariant variant, const ReadHooks& hooks = {}, int* deviceResult = nullptr);

    // One field write of the shown profile's record in its own access bracket: 1..35 bytes at
    // `offset` inside the record. Returns the first failing device result, or 1; nothing is
    // sent (and kResultBadLength returned) when the bytes do not fit the record.
    int writeField(std::size_t offset, std::span<const std::uint8_t> bytes);

    // A change of the panel: the writes of planChange in one bracket, then the panel state.
    // Choosing a mode the tool does not know sends nothing but still becomes the shown mode.
    ChangeOutcome change(LightingChange change, std::uint32_t argument);

    // The profile whose record the panel shows and every write addresses: 0..2 (false and
    // unchanged otherwise). Shared with the bridge, whose per-key colour writes use it too.
    // The panel state takes that profile's record as last read; a read-all refreshes it.
    bool setShownProfile(int profile);
    int shownProfile() const;

    // True when any slot of the last read mode list holds `mode`.
    bool supportsMode(int mode) const;

    const LightingRecord& record(int profile) const;
    const LightingState& state() const { return state_; }
    const ModeList& modeList() const { return modeList_; }

private:
    int sendBracket(std::span<const FieldWrite> writes);

    device::DeviceBridge& bridge_;
    InfoBlockAccess& info_;
    DeviceInfoBlock block_;
    std::array<LightingRecord, kOnBoardProfiles> records_{};
    LightingRecord shown_; // the shown profile's record with the panel's changes since the read
    LightingState state_;
    ModeList modeList_;
};

} // namespace tavrix::lighting
