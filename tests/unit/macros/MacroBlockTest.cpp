// The keyboard's packed macro block: byte-exact encoding, the capacity rule, decoding and the
// rejection of blocks whose fields do not fit.
#include "macros/MacroBlock.h"

#include "macros/MacroList.h"
#include "tests/support/FakeTexts.h"
#include "base/LittleEndian.h"

#include <gtest/gtest.h>
#include <vector>

namespace tavrix {
namespace {

// Names for the codes the cases below repeat. The encode cases show that A becomes a keyboard
// usage, while left shift and right win become bits of a modifier mask.
constexpr KeyCode kKeyA = 0x1E;
constexpr KeyCode kKeyB = 0x30;
constexpr KeyCode kLeftShift = 0x2A;
constexpr KeyCode kRightWin = 0x15C;

// The record is filled through setMacroName and appendMacroAction, so their limits apply to test
// data too: a name of 300 characters comes out as 249. A refused action is a non-fatal failure,
// and the shorter macro is still returned. The id stays at its default because parsing numbers the
// macros afresh.
MacroRecord macroOf(std::u16string_view name, std::vector<MacroAction> actions,
                    std::uint8_t cycles = 1) {
    MacroRecord macro;
    setMacroName(macro, name);
    macro.cycles = cycles;
    for (const MacroAction& action : actions)
        EXPECT_TRUE(appendMacroAction(macro, action));
    return macro;
}

// The buffer gets exactly the size macroBlockSizes computes for the chosen form, so the size
// computation and the encoder check each other: a computed size that is too small makes the build
// fail.
std::vector<std::uint8_t> build(const std::vector<MacroRecord>& macros, bool withNames) {
    const MacroBlockSizes sizes = macroBlockSizes(macros);
    std::vector<std::uint8_t> block(withNames ? sizes.full : sizes.bare);
    EXPECT_TRUE(buildMacroBlock(macros, block, withNames));
    return block;
}

// The bare size is 16 header bytes, 2 for the one offset, 4 for the entry header and 2 * 4 for the
// actions, which makes 30. The name adds 2 bytes per UTF-16 unit, so "ab" brings it to 34.
TEST(MacroBlock, TwoActionMacroAbIsByteExact) {
    const std::vector<MacroRecord> macros = {macroOf(u"ab", {{0, kKeyA, 0}, {25, kKeyA, 1}})};
    const MacroBlockSizes sizes = macroBlockSizes(macros);
    EXPECT_EQ(sizes.bare, 30u);
    EXPECT_EQ(sizes.full, 34u);

    // 16-bit fields are little-endian. An action word holds the delay in 10 ms units in bits
    // 0..11, the type in bits 12..14 and key-down in bit 15. A up after 25 ms is therefore type 2
    // with delay 2, or 0x2002, stored as 02 20; the odd 5 ms are lost.
    const std::vector<std::uint8_t> expected = {0xAA, 0x55, 34,  0,    1, 0, 1, 0, 0,
                                                0,    0,    0,   0,    0, 0, 0, // header, names on
                                                18,   0,                        // entry offset
                                                2,    0,    1,   2,    // 2 actions, cycles 1, L = 2
                                                0x00, 0xA0, 2,   0x04, // A down after 0 ms
                                                0x02, 0x20, 2,   0x04, // A up after 25 ms
                                                'a',  0,    'b', 0};
    EXPECT_EQ(build(macros, true), expected);

    // The entry keeps its four-byte header in the bare form, so the actions stay at the same
    // offsets. What changes is the total length, the names flag at offset 6 and the name length,
    // which drops to 0.
    const std::vector<std::uint8_t> bare = build(macros, false);
    ASSERT_EQ(bare.size(), 30u);
    EXPECT_EQ(le::get16(bare, 2), 30);
    EXPECT_EQ(le::get16(bare, 6), 0);
    EXPECT_EQ(bare[16 + 2 + 3], 0) << "no name length without names";
}

// With no macros there is no offset table and no name, so both sizes are equal. A capacity of 16
// then fits the full form, which is why the plan reports names and the flag at offset 6 is 1.
TEST(MacroBlock, EmptyListIsTheSixteenByteHeader) {
    const std::vector<MacroRecord> none;
    const MacroBlockSizes sizes = macroBlockSizes(none);
    EXPECT_EQ(sizes.bare, 16u);
    EXPECT_EQ(sizes.full, 16u);
    const auto plan = planMacroBlock(sizes, 16);
    ASSERT_TRUE(plan);
    EXPECT_TRUE(plan->withNames);
    const std::vector<std::uint8_t> expected = {0xAA, 0x55, 16, 0, 0, 0, 1, 0,
                                                0,    0,    0,  0, 0, 0, 0, 0};
    EXPECT_EQ(build(none, true), expected);
}

// The length and withNames members are compared only when fits is true; refused cases fill them
// with 0 and false.
struct PlanCase {
    const char* what;
    std::size_t bare, full, capacity;
    bool fits;
    std::size_t length;
    bool withNames;
};

class MacroBlockPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(MacroBlockPlanTest, CapacityDecidesWhatIsSent) {
    const PlanCase& c = GetParam();
    // The braces take full first and bare second, the reverse of the order in PlanCase. Swapping
    // them would still compile.
    const auto plan = planMacroBlock({c.full, c.bare}, c.capacity);
    ASSERT_EQ(plan.has_value(), c.fits);
    if (plan) {
        EXPECT_EQ(plan->length, c.length);
        EXPECT_EQ(plan->withNames, c.withNames);
    }
}

// The full form wins when it fits, then the bare one, then nothing: for sizes 30 and 34, capacity
// 34 keeps the names, 33 falls back to 30 bytes and 29 gives no plan. Names go as a whole or not
// at all. Capacity 0 refuses even the empty list, whose header needs 16 bytes. Tests are named by
// index because gtest allows no spaces in a parameter name.
INSTANTIATE_TEST_SUITE_P(
    Cases, MacroBlockPlanTest,
    ::testing::Values(PlanCase{"capacity 0, empty list", 16, 16, 0, false, 0, false},
                      PlanCase{"capacity 0, one macro", 30, 34, 0, false, 0, false},
                      PlanCase{"exactly the full size", 30, 34, 34, true, 34, true},
                      PlanCase{"room for the bare block only", 30, 34, 33, true, 30, false},
                      PlanCase{"exactly the bare size", 30, 34, 30, true, 30, false},
                      PlanCase{"one byte short of bare", 30, 34, 29, false, 0, false},
                      PlanCase{"1024 bytes, long names", 828, 1828, 1024, true, 828, false}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(MacroBlock, NamesAreDroppedWhenOnlyTheBareBlockFitsAndReadBackGetsDefaultNames) {
    // Two macros of 100 actions with names of 200 and 300 characters in 1024 bytes.
    std::vector<MacroRecord> macros;
    for (std::size_t nameLength : {200u, 300u}) {
        std::vector<MacroAction> actions(100, MacroAction{10, kKeyB, 0});
        macros.push_back(macroOf(std::u16string(nameLength, u'n'), actions));
    }
    // The bare size is 16 + 2 * 2 for the offsets + 2 * (4 + 100 * 4) for the entries, which makes
    // 828. The names would add 898 bytes and pass the 1024 limit.
    const MacroBlockSizes sizes = macroBlockSizes(macros);
    EXPECT_EQ(sizes.bare, 828u);
    // The 300-character name is cut to the 249 characters a record holds.
    EXPECT_EQ(sizes.full, 828u + 2 * (200 + 249));
    const auto plan = planMacroBlock(sizes, 1024);
    ASSERT_TRUE(plan);
    EXPECT_FALSE(plan->withNames);

    std::vector<std::uint8_t> block(plan->length);
    ASSERT_TRUE(buildMacroBlock(macros, block, plan->withNames));
    testsupport::FakeTexts texts;
    const auto parsed = parseMacroBlock(block, texts);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), 2u);
    // Default names count from one by position in the block. The original names are gone after
    // this trip, but parsing still succeeds.
    EXPECT_EQ(macroName((*parsed)[0]), u"Macro 1");
    EXPECT_EQ(macroName((*parsed)[1]), u"Macro 2");
    EXPECT_EQ((*parsed)[1].actionCount, 100);
}

struct DelayCase {
    std::uint32_t delayMs;
    std::uint16_t field;
};

class MacroDelayTest : public ::testing::TestWithParam<DelayCase> {};

// The key is A going down, so the upper four bits must read 0xA. A delay that spilled out of its
// twelve bits would change the type: 4096 units set bit 12 and would turn 0xA000 into 0xB000.
TEST_P(MacroDelayTest, DelayIsTenMillisecondUnitsInTwelveBits) {
    const DeviceAction action = encodeMacroAction({GetParam().delayMs, kKeyA, 0});
    EXPECT_EQ(action.word & 0x0FFF, GetParam().field);
    EXPECT_EQ(action.word & 0xF000, 0xA000) << "type and key-down bit stay intact";
}

// The field is the delay divided by 10, rounded down, then cut to twelve bits. It wraps instead of
// saturating: 40950 gives 0xFFF, 40960 gives 4096 and so 0, and 40970 gives 1. The largest 32-bit
// delay divides to 0x19999999, which leaves 0x999.
INSTANTIATE_TEST_SUITE_P(Cases, MacroDelayTest,
                         ::testing::Values(DelayCase{0, 0}, DelayCase{9, 0}, DelayCase{25, 2},
                                           DelayCase{40000, 4000}, DelayCase{40950, 0xFFF},
                                           DelayCase{40959, 0xFFF}, DelayCase{40960, 0},
                                           DelayCase{40970, 1}, DelayCase{0xFFFFFFFF, 0x999}));

struct EncodeCase {
    const char* what;
    KeyCode key;
    std::uint16_t release;
    std::uint16_t typeAndDown; // bits 12..15
    std::uint8_t d0, d1;
};

class MacroActionEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(MacroActionEncodeTest, KeyBecomesTypeAndDataBytes) {
    const EncodeCase& c = GetParam();
    const DeviceAction action = encodeMacroAction({0, c.key, c.release});
    EXPECT_EQ(action.word & 0xF000, c.typeAndDown) << c.what;
    EXPECT_EQ(action.d0, c.d0) << c.what;
    EXPECT_EQ(action.d1, c.d1) << c.what;
}

// For modifiers and mouse buttons d0 is 1 and d1 is a bit mask; for the wheel d0 is 5 and d1 a
// signed step, so 0xFF means -1. Only release 1 clears bit 15; a value of 2 still encodes as down.
// A key with no usage gets type 0 and zero data bytes but keeps its down bit, hence 0x8000 for
// copy.
INSTANTIATE_TEST_SUITE_P(
    Cases, MacroActionEncodeTest,
    ::testing::Values(EncodeCase{"key A down", kKeyA, 0, 0xA000, 2, 0x04},
                      EncodeCase{"key A up", kKeyA, 1, 0x2000, 2, 0x04},
                      EncodeCase{"release 2 counts as down", kKeyA, 2, 0xA000, 2, 0x04},
                      EncodeCase{"left shift is a modifier bit", kLeftShift, 0, 0xA000, 1, 0x02},
                      EncodeCase{"right win is a modifier bit", kRightWin, 1, 0x2000, 1, 0x80},
                      EncodeCase{"right ctrl", 0x11D, 0, 0xA000, 1, 0x10},
                      EncodeCase{"mute travels as a keyboard usage", 0x120, 0, 0xA000, 2, 0xCD},
                      EncodeCase{"left button", 0x171, 0, 0x9000, 1, 0x01},
                      EncodeCase{"middle button", 0x173, 1, 0x1000, 1, 0x04},
                      EncodeCase{"wheel up", 0x161, 0, 0x9000, 5, 0x01},
                      EncodeCase{"wheel down", 0x162, 0, 0x9000, 5, 0xFF},
                      EncodeCase{"power is system control", 0x15E, 0, 0xC000, 0x81, 0x00},
                      EncodeCase{"copy has no usage", 0x176, 0, 0x8000, 0, 0},
                      EncodeCase{"no key", 0, 1, 0x0000, 0, 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct DecodeCase {
    const char* what;
    std::uint16_t word;
    std::uint8_t d0, d1;
    KeyCode key;
    std::uint16_t release;
};

class MacroActionDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// The words in these cases have a zero delay field, so only the key and the release flag are
// compared. Bit 15 is inverted on the way back: set means release 0, clear means release 1.
TEST_P(MacroActionDecodeTest, TypeAndDataBytesBecomeKey) {
    const DecodeCase& c = GetParam();
    const MacroAction action = decodeMacroAction({c.word, c.d0, c.d1});
    EXPECT_EQ(action.key, c.key) << c.what;
    EXPECT_EQ(action.release, c.release) << c.what;
}

// Decoding accepts more than encoding produces. The modifier type ignores a d0 of 7, and a mask
// with several bits yields the lowest one: 0x06 has bits 1 and 2 set and reads as left shift.
// Consumer usages are split low byte first, so 0x23, 0x02 is 0x0223. Unknown types or forms become
// key 0 and are not an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, MacroActionDecodeTest,
    ::testing::Values(DecodeCase{"keyboard usage", 0xA000, 2, 0x04, kKeyA, 0},
                      DecodeCase{"up", 0x2000, 2, 0x04, kKeyA, 1},
                      DecodeCase{"usage 0x48 is Pause", 0xA000, 2, 0x48, 0x45, 0},
                      DecodeCase{"lowest modifier bit wins", 0xA000, 1, 0x06, kLeftShift, 0},
                      DecodeCase{"modifier form with d0 other than 1", 0xA000, 7, 0x80, kRightWin,
                                 0},
                      DecodeCase{"no modifier bit", 0xA000, 1, 0x00, 0, 0},
                      DecodeCase{"right button", 0x9000, 1, 0x02, 0x172, 0},
                      DecodeCase{"wheel down", 0x9000, 5, 0xFF, 0x162, 0},
                      DecodeCase{"unknown mouse form", 0x9000, 1, 0x03, 0, 0},
                      DecodeCase{"consumer V+", 0xB000, 0xE9, 0x00, 0x130, 0},
                      DecodeCase{"consumer WWW Home", 0xB000, 0x23, 0x02, 0x132, 0},
                      DecodeCase{"system power", 0xC000, 0x81, 0x00, 0x15E, 0},
                      DecodeCase{"macro key slot 5", 0xE000, 0xA2, 5, 0x204, 0},
                      DecodeCase{"type 6 other form", 0xE000, 0xA1, 5, 0, 0},
                      DecodeCase{"type 5", 0xD000, 2, 0x04, 0, 0},
                      DecodeCase{"type 7", 0xF000, 2, 0x04, 0, 0},
                      DecodeCase{"type 0", 0x8000, 2, 0x04, 0, 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(MacroBlock, BuildThenParseKeepsTheList) {
    // The values are chosen to survive the trip: delays are multiples of 10 up to 40950, as
    // anything else would be rounded or wrapped. Cycles 0 and 255 cover both ends of the byte, and
    // the second macro has neither actions nor a name.
    std::vector<MacroRecord> macros = {
        macroOf(u"first", {{0, kKeyA, 0}, {120, kKeyA, 1}, {30, 0x171, 0}}, 3), macroOf(u"", {}, 0),
        macroOf(u"\u00e9\u4e2d", {{40950, 0x15E, 0}, {10, kLeftShift, 1}}, 255)};
    macros[0].id = 7; // ids are renumbered on read-back
    const std::vector<std::uint8_t> block = build(macros, true);
    testsupport::FakeTexts texts;
    const auto parsed = parseMacroBlock(block, texts);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), macros.size());
    for (std::size_t i = 0; i < macros.size(); ++i) {
        const MacroRecord& got = (*parsed)[i];
        EXPECT_EQ(got.id, i + 1);
        EXPECT_EQ(got.isNew, 0);
        EXPECT_EQ(got.cycles, macros[i].cycles);
        ASSERT_EQ(got.actionCount, macros[i].actionCount);
        for (std::size_t a = 0; a < got.actionCount; ++a) {
            EXPECT_EQ(got.actions[a].delayMs, macros[i].actions[a].delayMs);
            EXPECT_EQ(got.actions[a].key, macros[i].actions[a].key);
            EXPECT_EQ(got.actions[a].release, macros[i].actions[a].release);
        }
    }
    EXPECT_EQ(macroName((*parsed)[0]), u"first");
    EXPECT_EQ(macroName((*parsed)[1]), u"Macro 2") << "an empty name reads back as a default";
    EXPECT_EQ(macroName((*parsed)[2]), u"\u00e9\u4e2d");
}

// A missing magic gives an engaged result with an empty list, unlike the empty optional returned
// for a malformed block. The length field here reads 0xFFFF, far past the 16 bytes, so the magic
// has to be tested before the length.
TEST(MacroBlock, BlockWithoutMagicHoldsNoMacros) {
    std::vector<std::uint8_t> block(16, 0xFF);
    testsupport::FakeTexts texts;
    const auto parsed = parseMacroBlock(block, texts);
    ASSERT_TRUE(parsed);
    EXPECT_TRUE(parsed->empty());
}

TEST(MacroBlock, BufferThatCannotHoldTheBlockIsRefused) {
    const std::vector<MacroRecord> macros = {macroOf(u"ab", {{0, kKeyA, 0}})};
    // The bare block needs 16 + 2 + 4 + 4 = 26 bytes, so this buffer is one byte short.
    std::vector<std::uint8_t> small(macroBlockSizes(macros).bare - 1);
    EXPECT_FALSE(buildMacroBlock(macros, small, false));
    // The macro itself would fit easily; it is the size of the buffer that makes the build fail,
    // being above 65535.
    std::vector<std::uint8_t> huge(70000);
    EXPECT_FALSE(buildMacroBlock(macros, huge, false)) << "length must fit its 16-bit field";
}

// Each case takes the valid block of two macros and breaks one field; the parser must refuse
// it. The vector is sized exactly, so a read past its end is an AddressSanitizer report.
struct BrokenBlockCase {
    const char* what;
    // A plain function pointer, so the lambdas in the case list must not capture anything.
    void (*breakIt)(std::vector<std::uint8_t>&);
};

class MacroBlockRejectTest : public ::testing::TestWithParam<BrokenBlockCase> {};

// The whole block is 46 bytes: the header, two offsets at 16 and 18, then both entries. The
// positions and values in the cases below depend on this layout, so changing these macros means
// recomputing them.
std::vector<std::uint8_t> goodTwoMacroBlock() {
    const std::vector<MacroRecord> macros = {macroOf(u"ab", {{0, kKeyA, 0}, {25, kKeyA, 1}}),
                                             macroOf(u"c", {{0, kKeyB, 0}})};
    return build(macros, true); // entries at 20 (4+8+4 = 16 bytes) and 36 (4+4+2 = 10 bytes)
}

TEST_P(MacroBlockRejectTest, MalformedBlockIsRejected) {
    std::vector<std::uint8_t> block = goodTwoMacroBlock();
    testsupport::FakeTexts texts;
    // Checked first so that a later refusal can be put down to the broken field alone.
    ASSERT_TRUE(parseMacroBlock(block, texts)) << "the unbroken block parses";
    GetParam().breakIt(block);
    EXPECT_FALSE(parseMacroBlock(block, texts)) << GetParam().what;
}

// The bounds follow from the 46 bytes. A length of 18 ends inside the offset table, which runs to
// 20, and 20 macros need a table up to 56. An entry at 44 has room for 2 of its 4 header bytes.
// Three actions at 36 run to 52, a two-unit name there ends at 48, and a length of 45 loses the
// last byte of "c".
INSTANTIATE_TEST_SUITE_P(
    Cases, MacroBlockRejectTest,
    ::testing::Values(
        BrokenBlockCase{"shorter than the header", [](auto& b) { b.resize(15); }},
        BrokenBlockCase{"length field past the block", [](auto& b) { le::put16(b, 2, 47); }},
        BrokenBlockCase{"block cut short", [](auto& b) { b.resize(40); }},
        BrokenBlockCase{"length shorter than the offset table",
                        [](auto& b) { le::put16(b, 2, 18); }},
        BrokenBlockCase{"101 macros", [](auto& b) { le::put16(b, 4, 101); }},
        BrokenBlockCase{"count whose offsets pass the length",
                        [](auto& b) { le::put16(b, 4, 20); }},
        BrokenBlockCase{"offset past the length", [](auto& b) { le::put16(b, 18, 200); }},
        BrokenBlockCase{"offset inside the header", [](auto& b) { le::put16(b, 16, 4); }},
        BrokenBlockCase{"entry header past the end", [](auto& b) { le::put16(b, 18, 44); }},
        BrokenBlockCase{"actions past the end", [](auto& b) { le::put16(b, 36, 3); }},
        BrokenBlockCase{"name past the end", [](auto& b) { b[36 + 3] = 2; }},
        BrokenBlockCase{"name of 250 units", [](auto& b) { b[20 + 3] = 250; }},
        BrokenBlockCase{"length cuts the last name", [](auto& b) { le::put16(b, 2, 45); }}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Built by hand because appendMacroAction refuses to go past the action limit. The zero fill also
// supplies a names flag and a name length of 0, so nothing follows the actions.
TEST(MacroBlock, MoreThan2000ActionsAreRejectedEvenWhenTheBlockHoldsThem) {
    // One entry claiming 2001 actions in a block that really has the bytes for them.
    const std::size_t length = 16 + 2 + 4 + 4 * 2001;
    std::vector<std::uint8_t> block(length, 0);
    le::put16(block, 0, 0x55AA);
    le::put16(block, 2, static_cast<std::uint16_t>(length));
    le::put16(block, 4, 1);
    le::put16(block, 16, 18);
    le::put16(block, 18, 2001);
    testsupport::FakeTexts texts;
    EXPECT_FALSE(parseMacroBlock(block, texts));
    // Same block with the count lowered by one: the 4 bytes of the last action are now unclaimed,
    // and that slack inside the length is accepted.
    le::put16(block, 18, 2000);
    const auto parsed = parseMacroBlock(block, texts);
    ASSERT_TRUE(parsed) << "2000 actions are the limit, not past it";
    EXPECT_EQ((*parsed)[0].actionCount, 2000);
}

// The length field still says 46 while the vector has 66 bytes. A length below the buffer size is
// fine; one above it is refused, as the case with 47 shows.
TEST(MacroBlock, TrailingBytesBehindTheLengthAreIgnored) {
    std::vector<std::uint8_t> block = goodTwoMacroBlock();
    block.resize(block.size() + 20, 0xEE);
    testsupport::FakeTexts texts;
    const auto parsed = parseMacroBlock(block, texts);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->size(), 2u);
}

} // namespace
} // namespace tavrix
