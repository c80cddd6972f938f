// The keyboard as the configuration verbs use it: brought up with its information block and
// factory key map, its key maps and macros read, and the store sent back, each step printing
// its own message and handing back the exit code.
#pragma once

#include "cli/Verb.h"
#include "keys/KeyMap.h"
#include "macros/MacroRecord.h"
#include "profiles/ProfileContent.h"
#include "profiles/ProfileTransfer.h"

#include <optional>
#include <vector>

namespace tavrix {
class TextLookup;
struct ProfileStore;
} // namespace tavrix

namespace tavrix::cli {

// The keyboard as the configuration verbs need it: the bridge, what the information block
// says and the factory key map.
struct KeyboardSession {
    device::DeviceBridge* bridge = nullptr;
    KeyboardInfo info;
    DefaultMatrix defaults{};
};

// Brings the keyboard up and reads the information block and the factory key map. kExitOk,
// or the exit code after the message has been printed.
int openKeyboard(VerbContext& context, KeyboardSession& session);

// The profile given with --profile, or else the keyboard's active one: kExitOk, or after the
// message kExitFailure when none was given and the keyboard reports no active profile.
int resolveProfile(VerbContext& context, const KeyboardSession& session,
                   std::optional<int>& profile);

// Reads the key map of `profile`; kExitOk or the exit code after the message.
int readKeyMap(VerbContext& context, KeyboardSession& session, int profile, KeyMapBlock& map);

// Reads and decodes the keyboard's macro list; kExitOk or the exit code after the message.
int readMacros(VerbContext& context, KeyboardSession& session, const TextLookup& texts,
               std::vector<MacroRecord>& macros);

// Tables 0..2 decoded from the keyboard's key maps and its macro list, as a dump would give.
int readKeyboardContent(VerbContext& context, KeyboardSession& session, const TextLookup& texts,
                        ProfileContent& content);

// Sends the store's macro list and key maps as sendToKeyboard does, keeping the result code of
// the first write that failed: the key maps of profiles 0..2 (`onlyProfile` empty) or of the one
// profile given. kExitOk when everything was written; otherwise the message is printed and the
// exit code returned (kExitFailure when the macros did not fit and nothing was sent).
int sendStore(VerbContext& context, KeyboardSession& session, ProfileStore& store,
              std::optional<int> onlyProfile, const TextLookup& texts);

// True when some position of `defaults` holds the key of this row: the key is on this
// keyboard's map.
bool keyIsOnMap(const DefaultMatrix& defaults, KeyRow row);

} // namespace tavrix::cli
