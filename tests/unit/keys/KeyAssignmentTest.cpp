/*
 * Checks the table of per-key assignment records: what a reset leaves in it, how records turn into
 * bytes and back, and which word stands for which kind. The byte tests compare against literal
 * offsets and values before reading back, so a writer and reader that share the same mistake still
 * fail. The table tests start from a reset, because the rows of macro keys carry a nonzero tag
 * even when nothing is assigned to them.
 */
#include "keys/KeyAssignment.h"

#include "keys/AssignmentKindNames.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace tavrix {
namespace {

TEST(MacroKeyTag, BanksAAndBAndOtherRows) {
    // Rows 256 to 264 count up from 0x301, and rows 265 to 273 restart 0x1000 higher at 0x1301.
    // Any other row gets tag 0, as both neighbours of the range, 255 and 274, show.
    EXPECT_EQ(macroKeyTag(256), 0x301);
    EXPECT_EQ(macroKeyTag(264), 0x309);
    EXPECT_EQ(macroKeyTag(265), 0x1301);
    EXPECT_EQ(macroKeyTag(273), 0x1309);
    EXPECT_EQ(macroKeyTag(255), 0);
    EXPECT_EQ(macroKeyTag(274), 0);
    EXPECT_EQ(macroKeyTag(0x1E), 0);
}

TEST(ResetAssignmentTable, ClearsEveryRecordAndTagsTheMacroKeySlots) {
    AssignmentTable table;
    // Every field starts with a nonzero value, so a reset that misses one of them leaves a visible
    // difference.
    for (KeyAssignment& record : table)
        record = {AssignmentKind::PlayMacro, 7, 9, 1, 5};
    resetAssignmentTable(table);
    for (KeyRow row = 0; row < kAssignmentRows; ++row) {
        const KeyAssignment expected{AssignmentKind::Default, macroKeyTag(row), 0, 0, 0};
        EXPECT_EQ(table[row], expected) << row;
    }
    // The loop above takes its expected tags from macroKeyTag itself. These literals pin the
    // result independently: row 258 is the third slot, so 0x301 + 2.
    EXPECT_EQ(table[258].tag, 0x303);
    EXPECT_EQ(table[266].tag, 0x1302);
}

TEST(KeyAssignmentBytes, FieldsAreLittleEndianAtTheirOffsets) {
    // No two bytes of the tag and the three 32-bit fields are equal, so a swapped byte or a
    // shifted field cannot go unnoticed.
    const KeyAssignment record{AssignmentKind::PlayMacro, 0x0203, 0x07060504, 0x0B0A0908,
                               0x0F0E0D0C};
    std::array<std::uint8_t, 16> bytes{};
    writeKeyAssignment(record, bytes);
    const std::array<std::uint8_t, 16> expected = {0x04, 0x00, 0x03, 0x02, 0x04, 0x05, 0x06, 0x07,
                                                   0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(readKeyAssignment(bytes), record);
}

TEST(KeyAssignmentBytes, UnknownKindsSurviveTheRoundTrip) {
    // A file may carry a kind this program does not know; it must not be altered on the way.
    const std::array<std::uint8_t, 16> bytes = {0x34, 0x12};
    const KeyAssignment record = readKeyAssignment(bytes);
    EXPECT_FALSE(isKnownAssignmentKind(record.kind));
    std::array<std::uint8_t, 16> again{};
    writeKeyAssignment(record, again);
    EXPECT_EQ(again, bytes);
}

TEST(KeyAssignmentBytes, WholeTableAtRowTimesSixteen) {
    AssignmentTable table;
    resetAssignmentTable(table);
    table[0x1E] = {AssignmentKind::SingleKey, 0, 0x30, 1, 0};
    table[511] = {AssignmentKind::Media, 0, 17, 0, 0};
    // The span conversion below needs a vector of exactly kAssignmentTableBytes. The 0xEE filler
    // makes bytes that the writer skipped differ from the expected values.
    std::vector<std::uint8_t> bytes(kAssignmentTableBytes, 0xEE);
    writeAssignmentTable(table, std::span<std::uint8_t, kAssignmentTableBytes>(bytes));
    EXPECT_EQ(bytes[0x1E * 16], 2);
    EXPECT_EQ(bytes[0x1E * 16 + 4], 0x30);
    EXPECT_EQ(bytes[0x1E * 16 + 8], 1);
    // The tag sits at offset 2 of a record. Row 256 has tag 0x0301, stored as 01 03.
    EXPECT_EQ(bytes[256 * 16 + 2], 0x01);
    EXPECT_EQ(bytes[256 * 16 + 3], 0x03);
    EXPECT_EQ(bytes[511 * 16], 7);
    EXPECT_EQ(bytes[511 * 16 + 4], 17);
    AssignmentTable back;
    readAssignmentTable(back, std::span<const std::uint8_t, kAssignmentTableBytes>(bytes));
    EXPECT_EQ(back, table);
}

TEST(AssignmentKindNames, EveryKnownKindHasOneWordThatReadsBack) {
    std::vector<std::string_view> seen;
    // Relies on the kinds being numbered from 0 without gaps; a kind added in the middle or at the
    // end is covered once the count grows.
    for (std::uint16_t n = 0; n < kAssignmentKindCount; ++n) {
        const auto kind = static_cast<AssignmentKind>(n);
        const std::string_view name = assignmentKindName(kind);
        ASSERT_FALSE(name.empty()) << "kind " << n;
        EXPECT_EQ(assignmentKindFromName(name), kind) << name;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), name), 0) << name << " named twice";
        seen.push_back(name);
    }
    EXPECT_EQ(assignmentKindName(AssignmentKind::PlayMacro), "macro");
    EXPECT_EQ(assignmentKindName(AssignmentKind::FunctionKey), "function");
}

TEST(AssignmentKindNames, UnknownWordsAndNumbersHaveNoName) {
    EXPECT_TRUE(assignmentKindName(static_cast<AssignmentKind>(kAssignmentKindCount)).empty());
    EXPECT_TRUE(assignmentKindName(static_cast<AssignmentKind>(0x1234)).empty());
    // Matching is exact: "Macro" differs from "macro" in case, and "text block" from "text-block"
    // in its hyphen.
    for (std::string_view word : {"", "Macro", "mouse", "disable", "kind", "text block"})
        EXPECT_FALSE(assignmentKindFromName(word).has_value()) << word;
    EXPECT_EQ(assignmentKindNameList(), "default, disabled, key, launch-program, macro, "
                                        "stop-macro, text-block, media, function");
}

} // namespace
} // namespace tavrix
