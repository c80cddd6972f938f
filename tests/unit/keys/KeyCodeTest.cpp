#include "keys/KeyCode.h"

#include <gtest/gtest.h>

namespace tavrix {
namespace {

struct RowCase {
    KeyCode code;
    KeyRow row;
};

class KeyRowArithmetic : public ::testing::TestWithParam<RowCase> {};

TEST_P(KeyRowArithmetic, CodeAndRowConvertBothWays) {
    const RowCase c = GetParam();
    EXPECT_EQ(keyRowFromCode(c.code), c.row);
    EXPECT_EQ(codeFromKeyRow(c.row), c.code);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyRowArithmetic,
                         ::testing::Values(RowCase{0x000, 0}, RowCase{0x001, 1},
                                           RowCase{0x045, 69},  // Pause
                                           RowCase{0x07F, 127}, // last set-1 code
                                           RowCase{0x100, 128}, // first E0 code
                                           RowCase{0x11D, 157}, // Right Ctrl
                                           RowCase{0x145, 197}, // Num Lock, not Pause
                                           RowCase{0x146, 198}, // Break
                                           RowCase{0x17F, 255}, // last E0 code
                                           RowCase{0x200, 256}, // G1 of bank A
                                           RowCase{0x211, 273}, // G9 of bank B
                                           RowCase{0x2FF, 511}));

TEST(KeyRowArithmetic, CodesOfNoKeyGetTheEmptyRowInsteadOfAliasingOrOverflowing) {
    // Plain arithmetic would fold 0x19D onto Left Ctrl and put 0xFFFF 65K rows past the end.
    for (KeyCode code : {0x180, 0x19D, 0x1FF, 0x300, 0x1301, 0xFFFF})
        EXPECT_EQ(keyRowFromCode(code), 0) << std::hex << code;
}

TEST(KeyRowArithmetic, RowsBeyondTheAssignmentRecordsHaveNoCode) {
    EXPECT_EQ(codeFromKeyRow(512), 0);
    EXPECT_EQ(codeFromKeyRow(0xFFFF), 0);
}

TEST(KeyRowArithmetic, EveryRowRoundTripsThroughItsCode) {
    for (KeyRow row = 0; row < kAssignmentRows; ++row)
        EXPECT_EQ(keyRowFromCode(codeFromKeyRow(row)), row) << row;
}

TEST(MacroKeySlots, SlotCodesAndRows) {
    EXPECT_EQ(macroKeySlotCode(0), 0x200);
    EXPECT_EQ(macroKeySlotCode(17), 0x211);
    EXPECT_EQ(macroKeySlotCode(18), 0);
    EXPECT_TRUE(isMacroKeySlotRow(256));
    EXPECT_TRUE(isMacroKeySlotRow(273));
    EXPECT_FALSE(isMacroKeySlotRow(255));
    EXPECT_FALSE(isMacroKeySlotRow(274));
}

} // namespace
} // namespace tavrix
