/*
 * Reads the keyboard's lighting memory into a local copy and sends single changes back. Three
 * layers are kept: records_ as last read, shown_ as the working copy of one record, and state_
 * derived from shown_. A read-all fills them in that order. A change is planned against shown_,
 * sent through sendBracket() and then copied into shown_, so each plan builds on the changes
 * before it. The bridge holds the shown profile number, which picks both the record and the write
 * address.
 */
#include "lighting/LightingModel.h"

#include "device/DeviceBridge.h"

#include <algorithm>

namespace tavrix::lighting {

namespace {

// A stored failure is kept whatever follows, so a sequence can run to its end and still report
// where it first went wrong.
void keepFirstFailure(int& first, int result) {
    if (first == device::kResultSuccess && result != device::kResultSuccess) first = result;
}

} // namespace

LightingModel::LightingModel(device::DeviceBridge& bridge, InfoBlockAccess& info)
    : bridge_(bridge), info_(info) {}

int LightingModel::readLighting(ReadVariant variant, const ReadHooks& hooks, int* deviceResult) {
    int firstFailure = device::kResultSuccess;
    if (deviceResult) *deviceResult = firstFailure;

    // The old mode list goes before the read, while the bytes ahead of it stay. The new block
    // lands in a local, so a failed read cannot leave block_ half replaced.
    std::fill(block_.bytes.begin() + kInfoModeListStart, block_.bytes.end(), std::uint8_t{0});
    modeList_.clear();
    DeviceInfoBlock block;
    const int infoResult = info_.readInfoBlock(block);
    if (infoResult != device::kResultSuccess) {
        if (deviceResult) *deviceResult = infoResult;
        return -1;
    }
    block_ = block;
    modeList_.fill(block_);

    bridge_.beginAccess();
    if (variant == ReadVariant::Attach && block_.supportsMode(kUserMode) && hooks.reloadUserModes)
        hooks.reloadUserModes();
    for (int profile = 0; profile < kOnBoardProfiles; ++profile) {
        std::array<std::uint8_t, device::kPayloadSize> buffer{};
        // Records lie back to back: profile 2 starts at 2 * kLightingRecordBytes. A failed read
        // does not end the loop, so the other profiles still get theirs.
        const auto offset = static_cast<std::uint16_t>(profile * kLightingRecordBytes);
        const int result = bridge_.readLightingMemory(buffer, kLightingReadLength, offset);
        // A failed read must not hand one profile's bytes, or zeros, to another profile.
        if (result == device::kResultSuccess)
            std::copy_n(buffer.begin(), kLightingRecordBytes,
                        records_[static_cast<std::size_t>(profile)].bytes.begin());
        keepFirstFailure(firstFailure, result);
    }
    bridge_.endAccess();

    // Starting again from the stored record drops the changes made since the last read, even when
    // this profile's own read has just failed.
    shown_ = records_[static_cast<std::size_t>(shownProfile())];
    deriveState(shown_, state_);
    const bool stored = hooks.panelSwitchStored && hooks.panelSwitchStored();
    if (variant == ReadVariant::Attach)
        state_.panelOn = stored;
    else if (stored)
        state_.panelOn = true;

    if (deviceResult) *deviceResult = firstFailure;
    return firstFailure == device::kResultSuccess ? 1 : -1;
}

// Goes on after a failure, so endAccess() is still called when beginAccess() or a write failed.
// Plan offsets count from the start of a record; base moves them to the shown profile's place in
// memory.
int LightingModel::sendBracket(std::span<const FieldWrite> writes) {
    const std::size_t base = static_cast<std::size_t>(shownProfile()) * kLightingRecordBytes;
    int firstFailure = device::kResultSuccess;
    keepFirstFailure(firstFailure, bridge_.beginAccess());
    for (const FieldWrite& write : writes)
        keepFirstFailure(firstFailure,
                         bridge_.writeLightingMemory(
                             write.bytes, static_cast<std::uint16_t>(base + write.offset)));
    keepFirstFailure(firstFailure, bridge_.endAccess());
    return firstFailure;
}

// Sends the bytes only: shown_ and state_ keep their values, unlike after change().
int LightingModel::writeField(std::size_t offset, std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > kDefaultsBytes ||
        offset + bytes.size() > kLightingRecordBytes)
        return device::kResultBadLength;
    const FieldWrite write{offset, {bytes.begin(), bytes.end()}};
    return sendBracket({&write, 1});
}

ChangeOutcome LightingModel::change(LightingChange change, std::uint32_t argument) {
    // Planned before shown_ is touched, because the plan depends on the bytes held so far.
    ChangePlan plan = planChange(change, argument, shown_);
    ChangeOutcome outcome;
    outcome.status = plan.status;
    if (plan.status == PlanStatus::NothingToWrite && change == LightingChange::Mode) {
        // A listed mode the tool does not know: the panel shows it chosen (with no parameters)
        // although nothing can be sent for it.
        shown_.bytes[kFieldMode] = static_cast<std::uint8_t>(argument);
        deriveState(shown_, state_);
    }
    if (plan.status != PlanStatus::Write) return outcome;
    outcome.deviceResult = sendBracket(plan.writes);
    for (const FieldWrite& write : plan.writes)
        std::copy(write.bytes.begin(), write.bytes.end(),
                  shown_.bytes.begin() + static_cast<std::ptrdiff_t>(write.offset));
    deriveState(shown_, state_);
    return outcome;
}

bool LightingModel::setShownProfile(int profile) {
    // The bridge checks the number first, so a refused profile never becomes an index into
    // records_.
    if (!bridge_.setShownProfile(profile)) return false;
    // Until the next read-all the panel shows what was last read for that profile.
    shown_ = records_[static_cast<std::size_t>(profile)];
    deriveState(shown_, state_);
    return true;
}

int LightingModel::shownProfile() const {
    return bridge_.shownProfile();
}

bool LightingModel::supportsMode(int mode) const {
    return block_.supportsMode(mode);
}

const LightingRecord& LightingModel::record(int profile) const {
    // A profile outside the array makes at() throw std::out_of_range; a negative one becomes a
    // huge index and throws too.
    return records_.at(static_cast<std::size_t>(profile));
}

} // namespace tavrix::lighting
