// The words that name the assignment kinds wherever a person reads or writes them: the "kind"
// field of the JSON form of a profile and the ACTION words of `tavrixctl assign` and `keys`.
// One table, so the two can never name a kind differently.
#pragma once

#include "keys/KeyAssignment.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

struct AssignmentKindName {
    AssignmentKind kind;
    std::string_view name;
};

// In the order of the kinds' numbers, so entry n names kind n.
inline constexpr std::array<AssignmentKindName, kAssignmentKindCount> kAssignmentKindNames = {{
    {AssignmentKind::Default, "default"},
    {AssignmentKind::Disabled, "disabled"},
    {AssignmentKind::SingleKey, "key"},
    {AssignmentKind::LaunchProgram, "launch-program"},
    {AssignmentKind::PlayMacro, "macro"},
    {AssignmentKind::StopMacro, "stop-macro"},
    {AssignmentKind::TextBlock, "text-block"},
    {AssignmentKind::Media, "media"},
    {AssignmentKind::FunctionKey, "function"},
}};

// The word for a known kind; empty for a number no kind has.
std::string_view assignmentKindName(AssignmentKind kind);

// The kind a word names (exactly, lower case); nothing for any other word.
std::optional<AssignmentKind> assignmentKindFromName(std::string_view name);

// Every word, in table order, separated by ", ": for the message about an unknown word.
std::string assignmentKindNameList();

} // namespace tavrix
