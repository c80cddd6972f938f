// What counts as a difference between two configurations: what a key would do, not the bytes
// of its record.
#include "profiles/ProfileDiff.h"

#include "profiles/ProfileFile.h"

#include <gtest/gtest.h>

namespace {

using namespace tavrix;

// Builds a record with its actions at the front of the fixed array; `actionCount` tells how many
// of them count. The caller must not pass more actions than the array holds.
MacroRecord macro(std::u16string_view name, std::uint16_t id, std::uint8_t cycles,
                  std::vector<MacroAction> actions) {
    MacroRecord m;
    setMacroName(m, name);
    m.id = id;
    m.cycles = cycles;
    m.actionCount = static_cast<std::uint16_t>(actions.size());
    std::copy(actions.begin(), actions.end(), m.actions.begin());
    return m;
}

// The common starting point: row 0x3B of the first table plays macro 1, and row 0x3F of the third
// launches a program whose text is "editor".
ProfileContent base() {
    ProfileContent c;
    c.header = defaultHeaderBlock();
    c.macros.push_back(macro(u"Run", 1, 2, {{0, 0x13, 0}, {10, 0x13, 1}}));
    c.header.tables[0][0x3B] = {AssignmentKind::PlayMacro, 0, 1, 0, 0};
    c.header.tables[2][0x3F] = {AssignmentKind::LaunchProgram, 0, 0, 0, 0};
    // Texts are numbered across the tables as table * kAssignmentRows + row, so the third table
    // starts at 2 * kAssignmentRows.
    c.setText(2 * kAssignmentRows + 0x3F, u"editor");
    return c;
}

// `change` is applied to a fresh copy of base(); the three numbers are how many differences of
// each sort it must cause.
struct Case {
    const char* name;
    void (*change)(ProfileContent&);
    std::size_t keys;
    std::size_t macros;
    std::size_t texts;
};

// Macros are matched by name, so a rename counts as one removed and one added, and the key that
// plays it differs as well. A play count of 0 in a key's record stands for the macro's own, which
// is 2 here, so a tag of 2 is no difference but 5 is. Resetting the launch key also counts its
// text, although the text is still stored.
const Case kCases[] = {
    {"nothing", [](ProfileContent&) {}, 0, 0, 0},
    {"only the window's mark", [](ProfileContent& c) { c.header.tables[0][5].mark = 3; }, 0, 0, 0},
    {"the macro renumbered",
     [](ProfileContent& c) {
         // The id and the key that refers to it change together, so the key still plays the same
         // macro.
         c.macros[0].id = 9;
         c.header.tables[0][0x3B].value = 9;
     },
     0, 0, 0},
    {"the play count in the record equals the macro's",
     [](ProfileContent& c) { c.header.tables[0][0x3B].tag = 2; }, 0, 0, 0},
    {"another play count", [](ProfileContent& c) { c.header.tables[0][0x3B].tag = 5; }, 1, 0, 0},
    {"another key in the fourth, spare table",
     [](ProfileContent& c) { c.header.tables[3][1].kind = AssignmentKind::Disabled; }, 0, 0, 0},
    {"a key of each profile",
     [](ProfileContent& c) {
         // Writes all four tables, yet three keys are expected because the spare one is not
         // compared.
         for (auto& table : c.header.tables)
             table[1] = {AssignmentKind::SingleKey, 0, 0x1E, 0, 0};
     },
     3, 0, 0},
    {"the macro renamed", [](ProfileContent& c) { setMacroName(c.macros[0], u"Walk"); }, 1, 2, 0},
    {"a text changed", [](ProfileContent& c) { c.setText(2 * kAssignmentRows + 0x3F, u"shell"); },
     0, 0, 1},
    {"a launch key set back to default", [](ProfileContent& c) { c.header.tables[2][0x3F] = {}; },
     1, 0, 1},
};

TEST(ProfileDiff, CountsWhatAKeyWouldDoDifferently) {
    const ProfileContent left = base();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ProfileContent right = base();
        c.change(right);
        const ProfileDifferences diff = compareProfileContents(left, right);
        EXPECT_EQ(diff.keys.size(), c.keys);
        EXPECT_EQ(diff.macros.size(), c.macros);
        EXPECT_EQ(diff.texts.size(), c.texts);
        EXPECT_EQ(diff.empty(), c.keys + c.macros + c.texts == 0);
    }
}

TEST(ProfileDiff, NamesTheFirstActionThatDiffersAndWhatWasAddedOrRemoved) {
    const ProfileContent left = base();
    ProfileContent right = base();
    // base() has two actions, at 0 and 1, so the first difference is at index 2, just past the end
    // of the shorter list.
    right.macros[0].actions[2] = {5, 0x14, 0}; // one more action at the end
    right.macros[0].actionCount = 3;
    right.macros.push_back(macro(u"New", 2, 1, {{0, 0x1E, 0}}));
    const ProfileDifferences diff = compareProfileContents(left, right);
    ASSERT_EQ(diff.macros.size(), 2u);
    EXPECT_EQ(diff.macros[0].change, MacroChange::Changed);
    EXPECT_EQ(diff.macros[0].name, u"Run");
    EXPECT_EQ(diff.macros[0].firstDifferentAction, std::optional<std::size_t>(2));
    EXPECT_EQ(diff.macros[1].change, MacroChange::Added);
    EXPECT_EQ(diff.macros[1].rightActions, 1u);

    // With the sides swapped, the macro that was added is reported as removed.
    const ProfileDifferences back = compareProfileContents(right, left);
    ASSERT_EQ(back.macros.size(), 2u);
    EXPECT_EQ(back.macros[1].change, MacroChange::Removed);
    EXPECT_EQ(back.macros[1].name, u"New");
}

TEST(ProfileDiff, LeavesOutTheRowsAndTextsItIsToldTo) {
    const ProfileContent left = base();
    ProfileContent right = base();
    right.header.tables[0][1].kind = AssignmentKind::Disabled;
    right.header.tables[0][2].kind = AssignmentKind::Disabled;
    right.clearTexts();
    CompareOptions options;
    // Rows 1 and 2 both differ; taking row 2 out of the set leaves only row 1 to be reported.
    options.rows.reset(2);
    // The right side has lost the "editor" text, and this keeps that out of the result.
    options.compareTexts = false;
    const ProfileDifferences diff = compareProfileContents(left, right, options);
    ASSERT_EQ(diff.keys.size(), 1u);
    EXPECT_EQ(diff.keys[0].row, 1);
    EXPECT_TRUE(diff.texts.empty());
}

} // namespace
