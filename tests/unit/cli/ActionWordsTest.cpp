// How `tavrixctl keys` names a macro assignment: the play count comes from the record when it
// holds one, otherwise from the macro itself.
#include "cli/verbs/ActionWords.h"

#include <gtest/gtest.h>

namespace {

using namespace tavrix;

// One record tag on a given key row, and the text that must be shown for it.
struct MacroCountCase {
    const char* what;
    KeyRow row;
    std::uint16_t tag;
    const char* shown;
};

class MacroCountTest : public ::testing::TestWithParam<MacroCountCase> {};

TEST_P(MacroCountTest, NamesTheMacroWithItsPlayCount) {
    MacroRecord macro;
    // The same 4 stands last in the record below, which is how the assignment finds this macro.
    macro.id = 4;
    // The fallback count, different from every count passed in a tag, so the output shows which
    // source was used.
    macro.cycles = 3;
    const std::u16string name = u"Combo";
    std::copy(name.begin(), name.end(), macro.name.begin());
    const KeyAssignment record{AssignmentKind::PlayMacro, GetParam().tag, 4};
    EXPECT_EQ(cli::describeAssignment(record, GetParam().row, {macro}), GetParam().shown)
        << GetParam().what;
}

// On row 59 tag 7 is shown as the count, while tag 0 falls back to the macro's 3. On rows 257 and
// 265 the tag names a slot and must not be taken for a count.
INSTANTIATE_TEST_SUITE_P(
    Counts, MacroCountTest,
    ::testing::Values(
        MacroCountCase{"a count written by assign", 59, 7, "macro:Combo*7"},
        MacroCountCase{"read back from the keyboard", 59, 0, "macro:Combo*3"},
        MacroCountCase{"the largest count", 59, kMaxPlayCount, "macro:Combo*255"},
        MacroCountCase{"G2 of bank A keeps its slot tag", 257, macroKeyTag(257), "macro:Combo*3"},
        MacroCountCase{"G1 of bank B keeps its slot tag", 265, macroKeyTag(265), "macro:Combo*3"}));

} // namespace
