/*
 * Keeps four places in step when a key's colour changes: the table, the on-screen outlines, the
 * user-mode file and the keyboard. The table is the shared state: painting and recolouring write
 * it, while uploading and showing read the shown profile from it. Its flags, set by painting or
 * derived by comparing colours, decide which keys a new base colour reaches.
 */
#include "lighting/KeyColours.h"

#include "device/DeviceBridge.h"
#include "lighting/LightingState.h"
#include "lighting/ModeList.h"

#include <utility>
#include <vector>

namespace tavrix::lighting {

namespace {

// uploadKeyColours sends this many slots per write.
constexpr int kSlotsPerUpload = 18;
// A remainder would make the last upload's subspan run past the profile's 378 bytes.
static_assert(kColourSlots % kSlotsPerUpload == 0);

// Results 1, 0, -1 leave 0 in `first`. The device call is an argument, so it runs even after an
// earlier failure, and endAccess is still sent when beginAccess failed.
void keepFirstFailure(int& first, int result) {
    if (first == device::kResultSuccess && result != device::kResultSuccess) first = result;
}

} // namespace

bool keyPaintingActive(const LightingState& state, const ModeList& modes) {
    return state.panelOn && state.mode == kUserMode && modes.listPosition(kUserMode) >= 0;
}

KeyColours::KeyColours(device::DeviceBridge& bridge, KeyOutlines& outlines)
    : bridge_(bridge), outlines_(outlines) {}

int KeyColours::shownProfile() const {
    return bridge_.shownProfile();
}

int KeyColours::uploadKeyColours() {
    const auto bytes = table_.profileBytes(shownProfile());
    int firstFailure = device::kResultSuccess;
    keepFirstFailure(firstFailure, bridge_.beginAccess());
    // The table's bytes count in threes, the device call in slots: `first` = 18 sends bytes 54 to
    // 107 and names slot 18.
    for (int first = 0; first < kColourSlots; first += kSlotsPerUpload)
        keepFirstFailure(
            firstFailure,
            bridge_.writeKeyColours(
                bytes.subspan(static_cast<std::size_t>(first) * 3, kSlotsPerUpload * 3), first));
    keepFirstFailure(firstFailure, bridge_.endAccess());
    return firstFailure;
}

void KeyColours::showKeyColours() {
    const int profile = shownProfile();
    for (const OnScreenKey& key : onScreenKeys())
        outlines_.showOutline(key.id, table_.colour(profile, key.slot));
}

void KeyColours::clearKeyColours() {
    outlines_.clearOutlines();
}

PaintOutcome KeyColours::paintKey(int id, const UserModeSettings& settings, UserModeFile& file,
                                  int userMode) {
    const int index = onScreenKeyIndex(id);
    if (index < 0) return {};
    const OnScreenKey& key = onScreenKeys()[static_cast<std::size_t>(index)];
    if (!isPaintable(key.kind)) return {};

    // The entry is settled before anything is touched, so a click with another tool leaves screen,
    // keyboard, table and file as they were.
    KeyEntry entry;
    if (settings.tool == static_cast<int>(UserModeTool::Paint))
        entry = {settings.paintColour, false};
    else if (settings.tool == static_cast<int>(UserModeTool::Base))
        entry = {settings.baseColour, true};
    else
        return {PaintStatus::NoTool, device::kResultSuccess};

    const int profile = shownProfile();
    outlines_.showOutline(id, entry.colour);
    PaintOutcome outcome{PaintStatus::Painted, device::kResultSuccess};
    const auto rgb = colourBytes(entry.colour);
    keepFirstFailure(outcome.deviceResult, bridge_.beginAccess());
    keepFirstFailure(outcome.deviceResult, bridge_.writeKeyColours(rgb, key.slot));
    keepFirstFailure(outcome.deviceResult, bridge_.endAccess());
    // Table and file take the entry whatever the device answered, so a later uploadKeyColours
    // sends this colour again.
    table_.setColour(profile, key.slot, entry.colour);
    table_.setFollowsBase(profile, static_cast<std::size_t>(index), entry.followsBase);
    outcome.stored = file.writeKeyEntry(userMode, key.slot, entry);
    return outcome;
}

int KeyColours::recolourBaseKeys(Colour colour, UserModeFile& file, int userMode) {
    const int profile = shownProfile();
    std::vector<std::pair<int, KeyEntry>> entries;
    const auto keys = onScreenKeys();
    // Comparing with the last entry is enough to drop duplicates, because the macro keys stand
    // next to each other in onScreenKeys() and no other keys share a slot.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!table_.followsBase(profile, i)) continue;
        table_.setColour(profile, keys[i].slot, colour);
        outlines_.showOutline(keys[i].id, colour);
        // The nine macro keys share one entry; it is written once.
        if (entries.empty() || entries.back().first != keys[i].slot)
            entries.emplace_back(keys[i].slot, KeyEntry{colour, true});
    }
    // With no followers the file is left alone, but the profile is still uploaded. The upload
    // comes last because it reads the colours the loop has just put in the table.
    if (!entries.empty()) file.writeKeyEntries(userMode, entries);
    return uploadKeyColours();
}

void KeyColours::deriveBaseFlags(const std::array<Colour, kOnBoardProfiles>& baseColours,
                                 int loadedProfile) {
    const auto keys = onScreenKeys();
    for (int p = 0; p < kOnBoardProfiles; ++p) {
        // The default -1 matches no profile, so all three are derived.
        if (p == loadedProfile) continue;
        // Only colours are compared: a key painted by hand in exactly the base colour counts as a
        // follower, as does a still black key when the base is black.
        for (std::size_t i = 0; i < keys.size(); ++i)
            table_.setFollowsBase(
                p, i, table_.colour(p, keys[i].slot) == baseColours[static_cast<std::size_t>(p)]);
    }
}

} // namespace tavrix::lighting
