// What differs between two configurations: the key assignments of the three on-board profiles,
// the macro list and the texts of launch and text-block records.
//
// Two records differ when they would make the key do something else, not when their bytes
// differ: the main window's marks, a text's offset in its file and a macro's id are
// bookkeeping of one file, so a macro key is compared by the macro's name and play count.
// Macros are matched by name, which is how a person tells them apart.
#pragma once

#include "keys/KeyAssignment.h"
#include "profiles/ProfileContent.h"

#include <bitset>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tavrix {

inline constexpr int kComparedProfiles = 3;

struct KeyDifference {
    int profile = 0;
    KeyRow row = 0;
    KeyAssignment left;
    KeyAssignment right;
};

enum class MacroChange { Added, Removed, Changed };

struct MacroDifference {
    MacroChange change = MacroChange::Changed;
    std::u16string name;
    std::size_t leftActions = 0;  // 0 for an added macro
    std::size_t rightActions = 0; // 0 for a removed macro
    // Changed: the first action (from 0) that differs or exists on one side only; none when
    // only the play count differs.
    std::optional<std::size_t> firstDifferentAction;
    unsigned leftCycles = 0;
    unsigned rightCycles = 0;
};

struct TextDifference {
    int profile = 0;
    KeyRow row = 0;
    std::optional<std::u16string> left;
    std::optional<std::u16string> right;
};

struct ProfileDifferences {
    std::vector<KeyDifference> keys; // by profile, then row
    std::vector<MacroDifference> macros;
    std::vector<TextDifference> texts;

    bool empty() const { return keys.empty() && macros.empty() && texts.empty(); }
};

// The rows compared: all of them for two files; for a keyboard only the rows its factory key
// map has a position for, since it cannot hold the others.
using ComparedRows = std::bitset<kAssignmentRows>;
ComparedRows allRows();

struct CompareOptions {
    ComparedRows rows = allRows();
    // A keyboard keeps no texts: comparing them with one would report every text as removed.
    bool compareTexts = true;
};

ProfileDifferences compareProfileContents(const ProfileContent& left, const ProfileContent& right,
                                          const CompareOptions& options = {});

// The play count a macro key plays its macro with: the record's own count when it has one,
// else the macro's (a record read back from the keyboard carries none). 0 for other kinds.
unsigned effectivePlayCount(const KeyAssignment& record, const std::vector<MacroRecord>& macros);

} // namespace tavrix
