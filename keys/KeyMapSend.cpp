#include "keys/KeyMapSend.h"

#include "base/Prompts.h"
#include "base/TextLookup.h"

#include <array>

namespace tavrix {

namespace {

constexpr int kResultSuccess = 1;

bool isOnBoardProfile(int profile) {
    return profile >= 0 && profile < kOnBoardProfiles;
}

} // namespace

bool encodeKeyMaps(bool allProfiles, const KeyMapSendInput& input, KeyMapDevice& device,
                   Prompts& prompts, const TextLookup& texts) {
    if (!input.defaults || !input.buildMacroBlock) return false;

    const MacroSpace& space = input.macroSpace;
    if (space.withoutNames > space.capacity) {
        prompts.message(texts.text("EXTRA_MACRO_TOO_LONG"));
        return false;
    }
    const bool withNames = space.withNames <= space.capacity;

    // Decide every target before anything is written, so a send that cannot be finished does
    // not leave the keyboard with half of it.
    std::vector<int> profiles;
    if (allProfiles) {
        profiles = {0, 1, 2};
    } else {
        if (!isOnBoardProfile(input.activeProfile)) return false;
        profiles = {input.activeProfile};
    }
    for (int profile : profiles)
        if (static_cast<std::size_t>(profile) >= input.tables.size()) return false;

    const std::optional<std::vector<std::uint8_t>> macroBlock = input.buildMacroBlock(withNames);
    if (!macroBlock) return false;

    std::vector<std::array<std::uint8_t, kKeyMapBlockBytes>> maps(profiles.size());
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const KeyMapBlock block =
            buildKeyMapBlock(input.tables[static_cast<std::size_t>(profiles[i])], *input.defaults,
                             input.macroIndexOfId);
        writeKeyMapBlock(block, maps[i]);
    }

    // The bracket's own results decide nothing; the keyboard reports failures on the writes.
    device.beginAccess();
    bool written = device.writeMacroMemory(*macroBlock) == kResultSuccess;
    for (std::size_t i = 0; i < profiles.size(); ++i)
        written = device.writeKeyMap(profiles[i], maps[i]) == kResultSuccess && written;
    device.endAccess();

    if (!withNames) prompts.message(texts.text("EXTRA_PROFILE_SPACE_TIGHT"));
    return written;
}

} // namespace tavrix
