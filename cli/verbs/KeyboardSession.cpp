/*
 * Brings the keyboard up for the configuration verbs and moves key maps and macros between it and
 * the program's own tables. openKeyboard has to succeed first, since the other calls use the
 * bridge, information block and factory key map it leaves in the session. The readers fetch raw
 * blocks through the bridge and decode them, while sendStore goes the other way. A failing step
 * prints its message before returning, so callers pass the exit code on without printing again.
 */
#include "cli/verbs/KeyboardSession.h"

#include "device/DeviceBridge.h"
#include "macros/MacroBlock.h"
#include "profiles/ProfileFile.h"
#include "profiles/ProfileStore.h"

#include <algorithm>
#include <array>
#include <ostream>

namespace tavrix::cli {

// The session is filled step by step, so after a failure it may hold a bridge without valid info
// or defaults and must not be used.
int openKeyboard(VerbContext& context, KeyboardSession& session) {
    int exitCode = kExitOk;
    session.bridge = context.bridge(exitCode);
    if (!session.bridge) return exitCode;
    int result = device::kResultSuccess;
    const std::optional<KeyboardInfo> info = readKeyboardInfo(*session.bridge, &result);
    if (!info) return context.transactionFailed("reading the information block", result);
    session.info = *info;
    std::array<std::uint8_t, kKeyMapBlockBytes> matrix{};
    result = session.bridge->readDefaultMatrix(matrix);
    if (result != device::kResultSuccess)
        return context.transactionFailed("reading the factory key map", result);
    // Kept for the whole session because decodeKeyMap and sendToKeyboard both take the factory map
    // beside the current one.
    session.defaults = readKeyMapBlock(matrix);
    return kExitOk;
}

int resolveProfile(VerbContext& context, const KeyboardSession& session,
                   std::optional<int>& profile) {
    // A profile named by the user wins, even when the keyboard reports no active one.
    if (profile) return kExitOk;
    if (session.info.activeProfile < 0) {
        context.err << "tavrixctl: the keyboard reports no active profile; give --profile N\n";
        return kExitFailure;
    }
    profile = session.info.activeProfile;
    return kExitOk;
}

int readKeyMap(VerbContext& context, KeyboardSession& session, int profile, KeyMapBlock& map) {
    std::array<std::uint8_t, kKeyMapBlockBytes> bytes{};
    const int result = session.bridge->readKeyMap(bytes, profile);
    if (result != device::kResultSuccess)
        return context.transactionFailed(
            "reading the key map of profile " + std::to_string(profile), result);
    // `map` is assigned only after a successful read; on failure the caller's value stays as it
    // was.
    map = readKeyMapBlock(bytes);
    return kExitOk;
}

int readMacros(VerbContext& context, KeyboardSession& session, const TextLookup& texts,
               std::vector<MacroRecord>& macros) {
    MacroBlockReadFailure failure;
    const std::optional<MacroBlockRead> read = readMacroBlock(*session.bridge, &failure);
    if (!read) {
        // Two failures share the empty result: a failed transfer carries its result code, while a
        // result still at success means the data arrived but its length was unusable.
        if (failure.result != device::kResultSuccess)
            return context.transactionFailed("reading the macro memory", failure.result);
        context.err << "tavrixctl: the keyboard's macro memory is damaged (length "
                    << failure.length << ")\n";
        return kExitFailure;
    }
    auto parsed = parseMacroBlock(read->block, texts);
    if (!parsed) {
        context.err << "tavrixctl: the keyboard's macro memory is damaged and cannot be read\n";
        return kExitFailure;
    }
    // The list is replaced only once the whole block has been parsed.
    macros = std::move(*parsed);
    return kExitOk;
}

int readKeyboardContent(VerbContext& context, KeyboardSession& session, const TextLookup& texts,
                        ProfileContent& content) {
    // Starts from empty content so nothing from an earlier read survives. If a later step fails,
    // the tables decoded so far remain, so the content counts only with kExitOk.
    content = ProfileContent();
    content.header = defaultHeaderBlock();
    for (int p = 0; p < kOnBoardProfiles; ++p) {
        KeyMapBlock map{};
        if (const int code = readKeyMap(context, session, p, map); code != kExitOk) return code;
        decodeKeyMap(content.header.tables[static_cast<std::size_t>(p)], map, session.defaults);
    }
    return readMacros(context, session, texts, content.macros);
}

int sendStore(VerbContext& context, KeyboardSession& session, ProfileStore& store,
              std::optional<int> onlyProfile, const TextLookup& texts) {
    // The single profile goes where the send of the active profile would go, so a change to
    // another profile rewrites only that profile's map and leaves the other two as the keyboard
    // has them. A command line reports the failing result code, where the window only needs
    // to know the send failed.
    KeyboardInfo info = session.info;
    // Only the local copy changes. With profile 0 active and onlyProfile 2, sendToKeyboard is told
    // 2 is active, while session.info still says 0.
    if (onlyProfile) info.activeProfile = *onlyProfile;
    int failure = device::kResultSuccess;
    // The second argument asks for all profiles and is true only when none was singled out. A
    // return of 1 is the success value; anything else falls through to the messages.
    if (sendToKeyboard(store, !onlyProfile, *session.bridge, info, session.defaults,
                       context.prompts, texts, &failure) == 1)
        return kExitOk;
    if (failure != device::kResultSuccess)
        return context.transactionFailed("sending the configuration", failure);
    context.err << "tavrixctl: nothing was sent to the keyboard\n";
    return kExitFailure;
}

bool keyIsOnMap(const DefaultMatrix& defaults, KeyRow row) {
    return std::any_of(defaults.begin(), defaults.end(), [&](const KeyMapEntry& entry) {
        const KeyCode code = entryKeyCode(entry);
        // Code 0 marks a position without a key and is ruled out before the rows are compared, so
        // an empty position cannot match.
        return code != 0 && keyRowFromCode(code) == row;
    });
}

} // namespace tavrix::cli
