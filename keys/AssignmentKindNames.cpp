/*
 * Translates between assignment kinds and their words through one table: kind to word by direct
 * index, word to kind by linear search. The compile-time check on the order of entries is what
 * makes the index valid.
 */
#include "keys/AssignmentKindNames.h"

#include <algorithm>

namespace tavrix {

static_assert(
    [] {
        for (std::size_t i = 0; i < kAssignmentKindNames.size(); ++i)
            if (static_cast<std::size_t>(kAssignmentKindNames[i].kind) != i) return false;
        return true;
    }(),
    "entry n of the kind names names kind n");

std::string_view assignmentKindName(AssignmentKind kind) {
    // Without this test a kind such as 9 would index past the last entry, 8.
    if (!isKnownAssignmentKind(kind)) return {};
    return kAssignmentKindNames[static_cast<std::size_t>(kind)].name;
}

std::optional<AssignmentKind> assignmentKindFromName(std::string_view name) {
    const auto found =
        std::find_if(kAssignmentKindNames.begin(), kAssignmentKindNames.end(),
                     [&](const AssignmentKindName& entry) { return entry.name == name; });
    if (found == kAssignmentKindNames.end()) return std::nullopt;
    return found->kind;
}

std::string assignmentKindNameList() {
    std::string out;
    for (const AssignmentKindName& entry : kAssignmentKindNames) {
        if (!out.empty()) out += ", ";
        out += entry.name;
    }
    return out;
}

} // namespace tavrix
