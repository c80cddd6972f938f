// The information block's fields: the active profile, the macro capacity and the mode list
// with its empty slots.
#include "lighting/DeviceInfoBlock.h"

#include "lighting/ModeList.h"

#include <gtest/gtest.h>

namespace tavrix::lighting {
namespace {

// Builds on a fresh block, whose unnamed slots read as empty. Slots count from kInfoModeListStart,
// not from the start of the block, and at() throws for a slot that falls beyond the bytes.
DeviceInfoBlock blockWithModes(std::initializer_list<std::pair<std::size_t, std::uint8_t>> slots) {
    DeviceInfoBlock block;
    for (auto [slot, mode] : slots)
        block.bytes.at(kInfoModeListStart + slot) = mode;
    return block;
}

TEST(DeviceInfoBlockTest, ActiveProfileIsByte10AndOnlyZeroToTwoCounts) {
    struct Case {
        std::uint8_t byte;
        int expected;
    };
    // 3 is the first value past the valid range. It gives -1 and is not clamped to profile 2.
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, -1}, Case{0xFF, -1}}) {
        DeviceInfoBlock block;
        block.bytes[10] = c.byte;
        EXPECT_EQ(block.activeProfile(), c.expected) << int(c.byte);
    }
}

TEST(DeviceInfoBlockTest, MacroCapacityCountsIn128ByteUnits) {
    DeviceInfoBlock block;
    block.bytes[11] = 32;
    EXPECT_EQ(block.macroCapacity(), 4096u);
    // The largest byte gives 32640, so the product needs a type wider than the byte it comes from,
    // and 0xFF has no special meaning.
    block.bytes[11] = 0xFF;
    EXPECT_EQ(block.macroCapacity(), 255u * 128u);
}

TEST(DeviceInfoBlockTest, ModeListSkipsEmptySlotsWithoutEndingAndReachesTheLastByte) {
    // Slots 1, 3 and 4 are gaps that must not end the scan; slot 31 is the last of the 32.
    const DeviceInfoBlock block = blockWithModes({{0, 1}, {2, 3}, {5, 20}, {31, 7}});
    EXPECT_EQ(block.modes(), (std::vector<int>{1, 3, 20, 7}));
    EXPECT_TRUE(DeviceInfoBlock{}.modes().empty());
}

TEST(DeviceInfoBlockTest, SupportsModeLooksAtAllThirtyTwoSlotsOnly) {
    DeviceInfoBlock block = blockWithModes({{0, 1}, {2, 3}, {31, 20}});
    // Bytes before the list hold numbers too; they are not modes.
    block.bytes[10] = 2;
    block.bytes[11] = 32;
    block.bytes[0] = 9;
    struct Case {
        int mode;
        bool supported;
    };
    // 0 marks an empty slot, so it is unsupported although many slots hold it. 257 cut down to a
    // byte would be 1, which is listed, so the comparison must not narrow the mode.
    for (Case c : {Case{1, true}, Case{3, true}, Case{20, true}, Case{2, false}, Case{9, false},
                   Case{32, false}, Case{0, false}, Case{-1, false}, Case{256 + 1, false}})
        EXPECT_EQ(block.supportsMode(c.mode), c.supported) << c.mode;
}

TEST(ModeListTest, PositionsAreDenseOverAModeListWithGaps) {
    ModeList list;
    list.fill(blockWithModes({{0, 1}, {2, 3}, {4, 19}, {31, 20}}));
    EXPECT_EQ(list.modes(), (std::vector<int>{1, 3, 19, 20}));
    struct Case {
        int mode;
        int position;
    };
    for (Case c : {Case{1, 0}, Case{3, 1}, Case{19, 2}, Case{20, 3}, Case{2, -1}, Case{0, -1}}) {
        EXPECT_EQ(list.listPosition(c.mode), c.position) << c.mode;
        if (c.position >= 0) {
            EXPECT_EQ(list.modeAt(c.position), c.mode);
        }
    }
    // Positions index the packed list, not the slots: four modes give positions 0 to 3, so 4 is
    // already outside.
    for (int outside : {-1, 4, 32})
        EXPECT_EQ(list.modeAt(outside), -1) << outside;
}

TEST(ModeListTest, ARepeatedModeIsFoundAtItsFirstPositionAndClearEmpties) {
    ModeList list;
    // The packed list is 5, 6, 5. Position 2 holds mode 5, yet looking mode 5 up gives 0, so the
    // two lookups are not exact inverses when a mode repeats.
    list.fill(blockWithModes({{1, 5}, {3, 6}, {7, 5}}));
    EXPECT_EQ(list.listPosition(5), 0);
    EXPECT_EQ(list.modeAt(2), 5);
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.listPosition(5), -1);
}

} // namespace
} // namespace tavrix::lighting
