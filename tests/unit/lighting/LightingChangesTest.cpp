// The bytes every panel change writes, as one table, and the colour and record reading rules.
#include "lighting/LightingChanges.h"

#include "lighting/LightingModes.h"
#include "lighting/LightingRecord.h"
#include "lighting/LightingState.h"

#include <gtest/gtest.h>

namespace tavrix::lighting {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Sets bytes by their offset from the start of the record and leaves the others as a fresh record
// has them. An offset beyond the record makes at() throw.
LightingRecord recordWith(std::initializer_list<std::pair<std::size_t, std::uint8_t>> fields) {
    LightingRecord record;
    for (auto [offset, value] : fields)
        record.bytes.at(offset) = value;
    return record;
}

struct ChangeCase {
    const char* name;
    LightingChange change;
    // Its meaning depends on the change: a mode number, a slider position, a control index, a
    // flag, or a colour with red in the low byte.
    std::uint32_t argument;
    // The record the plan is compared with; a slider position that matches its stored value gives
    // Unchanged.
    LightingRecord shown;
    PlanStatus status;
    // Expected writes in order, each an offset and the bytes that go there. Empty for every status
    // but Write.
    std::vector<FieldWrite> writes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ChangeCase. Failure messages then show the case name instead of a dump of the object.
void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

// The full 35-byte record that Defaults writes from offset 0: mode 1, brightness 4, speed byte 2
// (slider position 3), direction 0x00 (second control), multicolour 0xFF and the colour white in
// bytes 5 to 7. The other 27 bytes are zero.
Bytes defaultsBytes() {
    Bytes bytes = {0x01, 0x04, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    bytes.resize(35, 0);
    return bytes;
}

// Multicolour is stored as 0xFF, not 1, so the mode rows can show that the flag is rewritten as 1
// and not copied. Brightness 3 and speed byte 2 are what the Unchanged rows match: the speed
// slider at 3 stores 5 - 3 = 2.
const LightingRecord kMulticolourOn = recordWith({{4, 0xFF}, {1, 3}, {2, 2}});
const LightingRecord kMulticolourOff = recordWith({{4, 0}, {1, 3}, {2, 2}});

// Must follow the two records above, because objects in one source file are initialised in order
// and the rows copy them. Mode rows with the flag expect two writes, as offsets 0 and 4 are not
// adjacent; a colour row expects a single write of four bytes, the flag and then R, G, B.
const ChangeCase kChangeCases[] = {
    // Modes whose choice also sends the multicolour flag (as 0/1, whatever the stored byte).
    {"mode1_multicolourOn",
     LightingChange::Mode,
     1,
     kMulticolourOn,
     PlanStatus::Write,
     {{0, {1}}, {4, {1}}}},
    {"mode8_multicolourOff",
     LightingChange::Mode,
     8,
     kMulticolourOff,
     PlanStatus::Write,
     {{0, {8}}, {4, {0}}}},
    {"mode15", LightingChange::Mode, 15, kMulticolourOn, PlanStatus::Write, {{0, {15}}, {4, {1}}}},
    // Modes that send only the mode byte.
    {"mode10", LightingChange::Mode, 10, kMulticolourOn, PlanStatus::Write, {{0, {10}}}},
    {"mode17", LightingChange::Mode, 17, kMulticolourOn, PlanStatus::Write, {{0, {17}}}},
    {"mode20", LightingChange::Mode, 20, kMulticolourOn, PlanStatus::Write, {{0, {20}}}},
    // Modes the tool does not know send nothing.
    {"mode19", LightingChange::Mode, 19, kMulticolourOn, PlanStatus::NothingToWrite, {}},
    {"mode0", LightingChange::Mode, 0, kMulticolourOn, PlanStatus::NothingToWrite, {}},
    {"mode21", LightingChange::Mode, 21, kMulticolourOn, PlanStatus::NothingToWrite, {}},
    {"mode256", LightingChange::Mode, 256, kMulticolourOn, PlanStatus::BadArgument, {}},
    // Sliders: brightness as is, speed as 5 - position; an unchanged value sends nothing.
    {"brightness5", LightingChange::Brightness, 5, kMulticolourOn, PlanStatus::Write, {{1, {5}}}},
    {"brightness0", LightingChange::Brightness, 0, kMulticolourOn, PlanStatus::Write, {{1, {0}}}},
    {"brightnessSame", LightingChange::Brightness, 3, kMulticolourOn, PlanStatus::Unchanged, {}},
    {"brightness6", LightingChange::Brightness, 6, kMulticolourOn, PlanStatus::BadArgument, {}},
    {"speedPosition5", LightingChange::Speed, 5, kMulticolourOn, PlanStatus::Write, {{2, {0}}}},
    {"speedPosition0", LightingChange::Speed, 0, kMulticolourOn, PlanStatus::Write, {{2, {5}}}},
    {"speedSame", LightingChange::Speed, 3, kMulticolourOn, PlanStatus::Unchanged, {}},
    {"speed6", LightingChange::Speed, 6, kMulticolourOn, PlanStatus::BadArgument, {}},
    // Direction: first control 0xFF, second 0x00.
    {"directionFirst",
     LightingChange::Direction,
     0,
     kMulticolourOn,
     PlanStatus::Write,
     {{3, {0xFF}}}},
    {"directionSecond",
     LightingChange::Direction,
     1,
     kMulticolourOn,
     PlanStatus::Write,
     {{3, {0x00}}}},
    {"direction2", LightingChange::Direction, 2, kMulticolourOn, PlanStatus::BadArgument, {}},
    {"multicolourOn",
     LightingChange::Multicolour,
     1,
     kMulticolourOff,
     PlanStatus::Write,
     {{4, {1}}}},
    {"multicolourOff",
     LightingChange::Multicolour,
     0,
     kMulticolourOn,
     PlanStatus::Write,
     {{4, {0}}}},
    // A colour switches multicolour off and stores R, G, B (program form has red low).
    {"colour",
     LightingChange::EffectColour,
     0x563412,
     kMulticolourOn,
     PlanStatus::Write,
     {{4, {0x00, 0x12, 0x34, 0x56}}}},
    {"colourTooWide",
     LightingChange::EffectColour,
     0x1000000,
     kMulticolourOn,
     PlanStatus::BadArgument,
     {}},
    {"rate0", LightingChange::ReportRate, 0, kMulticolourOn, PlanStatus::Write, {{15, {0}}}},
    {"rate3", LightingChange::ReportRate, 3, kMulticolourOn, PlanStatus::Write, {{15, {3}}}},
    {"rate4", LightingChange::ReportRate, 4, kMulticolourOn, PlanStatus::BadArgument, {}},
    {"fixedBlue", LightingChange::FixedColour, 3, kMulticolourOn, PlanStatus::Write, {{17, {3}}}},
    {"fixed4", LightingChange::FixedColour, 4, kMulticolourOn, PlanStatus::BadArgument, {}},
    {"defaults",
     LightingChange::Defaults,
     0,
     kMulticolourOff,
     PlanStatus::Write,
     {{0, defaultsBytes()}}},
};

// Empty on purpose: it only gives the table's row type to the parameterised test.
class LightingChangeTable : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(LightingChangeTable, WritesExactlyTheBytesOfTheChange) {
    const ChangeCase& c = GetParam();
    const ChangePlan plan = planChange(c.change, c.argument, c.shown);
    EXPECT_EQ(plan.status, c.status);
    // Stops here on a mismatch because the loop indexes both lists. It also catches an extra
    // write, which a loop over the expected ones alone would miss.
    ASSERT_EQ(plan.writes.size(), c.writes.size());
    for (std::size_t i = 0; i < c.writes.size(); ++i) {
        EXPECT_EQ(plan.writes[i].offset, c.writes[i].offset) << "write " << i;
        EXPECT_EQ(plan.writes[i].bytes, c.writes[i].bytes) << "write " << i;
    }
}

// The case name becomes part of the test name, so names in the table must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Changes, LightingChangeTable, ::testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LightingModesTest, EveryKnownModeChoiceWritesMulticolourExactlyForTheListedModes) {
    const std::vector<int> withMulticolour = {1, 2, 3, 5, 7, 8, 9, 13, 14, 15};
    std::vector<int> found;
    for (const ModeTraits& traits : knownModes())
        if (traits.writesMulticolour) found.push_back(traits.mode);
    // Compares order as well as content, so knownModes() has to list these modes in ascending
    // order.
    EXPECT_EQ(found, withMulticolour);
    // Catches a mode added without the multicolour flag, which the comparison above would not
    // notice.
    EXPECT_EQ(knownModes().size(), 19u);
    for (int unknown : {0, 19, 21, 255})
        EXPECT_EQ(findMode(unknown), nullptr) << unknown;
}

TEST(LightingModesTest, DirectionPairsAndTheirLayoutKeys) {
    struct Case {
        int mode;
        DirectionPair pair;
        std::string_view label;
    };
    // Modes 1 and 3 share a pair and therefore a label. Mode 4 has no direction, and its label is
    // empty.
    for (Case c : {Case{1, DirectionPair::LeftRight, "CONTROL_BLFXStatic2"},
                   Case{3, DirectionPair::LeftRight, "CONTROL_BLFXStatic2"},
                   Case{12, DirectionPair::UpDown, "CONTROL_BLFXStatic3"},
                   Case{18, DirectionPair::SpreadGather, "CONTROL_BLFXStatic"},
                   Case{4, DirectionPair::None, ""}}) {
        // Ends the test on a null result, which the next line would dereference.
        ASSERT_NE(findMode(c.mode), nullptr);
        EXPECT_EQ(findMode(c.mode)->direction, c.pair) << c.mode;
        EXPECT_EQ(directionLayoutKeys(c.pair).label, c.label) << c.mode;
    }
    EXPECT_EQ(directionLayoutKeys(DirectionPair::SpreadGather).second, "CONTROL_BLFXRStaPic");
}

TEST(ColourTest, ProgramFormHasRedLowAndStoredFormIsRgb) {
    EXPECT_EQ(colourFromRgb(0xFF, 0, 0), kRed);
    // The low byte 0x12 is red, 0x34 green and 0x56 blue, so the stored order is the reverse of
    // how the hex number reads.
    EXPECT_EQ(colourBytes(0x563412), (std::array<std::uint8_t, 3>{0x12, 0x34, 0x56}));
    // The leading 9 shows that the offset is used: reading from 0 would give 0x341209.
    const std::uint8_t stored[] = {9, 0x12, 0x34, 0x56};
    EXPECT_EQ(colourAt(stored, 1), 0x563412u);
    EXPECT_EQ(colourText(0x563412), "#123456");
    EXPECT_EQ(colourText(kWhite), "#FFFFFF");
}

TEST(ColourTest, ParsesOnlySixHexDigits) {
    struct Case {
        const char* text;
        std::optional<Colour> colour;
    };
    // The hash is optional but may appear only once, and letter case does not matter. The texts
    // with a space or a minus sign have the right length, so each character must be checked as a
    // hex digit; a general number parser could accept the sign.
    for (Case c :
         {Case{"#123456", 0x563412}, Case{"ff0000", kRed}, Case{"#aBcDeF", 0xEFCDAB},
          Case{"#12345", std::nullopt}, Case{"#1234567", std::nullopt},
          Case{"#12 456", std::nullopt}, Case{"#-12345", std::nullopt},
          Case{"#GG0000", std::nullopt}, Case{"", std::nullopt}, Case{"##123456", std::nullopt}})
        EXPECT_EQ(parseColourText(c.text), c.colour) << c.text;
}

TEST(LightingRecordTest, ReadingRulesOfTheRecord) {
    LightingRecord record = recordWith(
        {{15, 7}, {17, 9}, {3, 0x01}, {4, 0x02}, {28, 1}, {33, 0}, {25, 0xAA}, {30, 0xBB}});
    // A stored 7 is limited to the highest rate, 3, whereas an unknown fixed colour such as 9
    // falls back to 0.
    EXPECT_EQ(record.reportRate(), 3);
    EXPECT_EQ(record.fixedColour(), 0);
    // Only 0xFF means the first direction, so 0x01 counts as the second. The multicolour flag
    // differs: 0x02 already counts as on.
    EXPECT_FALSE(record.firstDirection());
    EXPECT_TRUE(record.multicolour());
    EXPECT_TRUE(record.stoneMulticolour());
    EXPECT_FALSE(record.ribbonMulticolour());
    // The byte at 25 is the red part and lands in the low byte; bytes 26 and 27 are zero in a
    // fresh record, so nothing else shows. The ribbon colour at 30 works the same way.
    EXPECT_EQ(record.stoneColour(), 0xAAu);
    EXPECT_EQ(record.ribbonColour(), 0xBBu);
    record.bytes[3] = 0xFF;
    record.bytes[17] = 2;
    EXPECT_TRUE(record.firstDirection());
    EXPECT_EQ(record.fixedColour(), 2);
}

TEST(LightingStateTest, TriggerChangesOnlyForZeroAndOne) {
    LightingState state;
    state.trigger = 1;
    state.panelOn = true;
    // Updates the state in place. Trigger byte 5 is neither 0 nor 1, so the earlier 1 stays, while
    // rate 9 is limited to 3.
    deriveState(recordWith({{19, 5}, {15, 9}}), state);
    EXPECT_EQ(state.trigger, 1);
    EXPECT_EQ(state.reportRate, 3);
    EXPECT_TRUE(state.panelOn) << "the switch is not in the record";
    // Uses the same state again, so the trigger has to go from 1 to 0: a stored zero is a real
    // value, not a missing one.
    deriveState(recordWith({{19, 0}}), state);
    EXPECT_EQ(state.trigger, 0);
}

} // namespace
} // namespace tavrix::lighting
