// The ACTION words of `tavrixctl assign`, which `keys` prints back: "default", "disabled",
// "key:Left Ctrl", "mouse:left", "media:Mute", "function:3", "macro:Name*2", "stop-macro". The
// words that name kinds are the kind names of keys/AssignmentKindNames.h.
#pragma once

#include "keys/KeyAssignment.h"
#include "macros/MacroRecord.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::cli {

// A record in the ACTION words of `assign`: "default", "disabled", "key:Left Ctrl",
// "mouse:left", "media:Mute", "function:3", "macro:Name*2", "stop-macro"; the other kinds as
// "launch-program", "text-block" or "kind:N".
std::string describeAssignment(const KeyAssignment& record, KeyRow row,
                               const std::vector<MacroRecord>& macros);

// Parses an ACTION for the key at `row`. On success fills `record` (a key assigned to itself
// becomes Default) and, for "macro:NAME*COUNT", the position of the macro in `macroIndex` and
// the count in `playCount` (0 when none was given). Otherwise `error` says why and `usage` is
// set when the words themselves were wrong (as opposed to an unknown name).
struct ParsedAction {
    KeyAssignment record;
    std::optional<std::size_t> macroIndex;
    unsigned playCount = 0;
};
std::optional<ParsedAction> parseAction(std::string_view action, KeyRow row,
                                        const std::vector<MacroRecord>& macros, std::string& error,
                                        bool& usage);

} // namespace tavrix::cli
