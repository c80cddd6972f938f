// The preview's fixed numbers: the colour wheel, the intensity curves, scaling, the phase step,
// the fade rules, and where the keys sit on the grid and the path.
#include "lighting/PreviewTables.h"

#include "lighting/PreviewLayout.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace tavrix::lighting::preview {
namespace {

// Pins the preview's arithmetic and key geometry to literal numbers. The colour, curve, step and
// fade tests run small case tables through one function each, and a failing case prints its index
// or input where the number alone would not tell. The layout tests take the grid as their
// reference: gridKeys() gathers the slots that gridSlot() returns, and the path, the buttons and
// the script are each held against that set. The tests share no state, so each can fail alone.
struct WheelCase {
    int index;
    std::uint8_t r, g, b;
};

TEST(PreviewWheel, SegmentsAreBuiltFromTheRamps) {
    // The cases sit at the joints of the 32-step segments. A rising ramp starts at 1 (index 0) and
    // ends at 255 (index 31); a falling one starts at 248 and ends at 0. Index 192 must equal
    // index 0, and a negative index must be accepted too.
    const WheelCase cases[] = {
        {0, 255, 1, 0},   {31, 255, 255, 0}, {32, 248, 255, 0}, {63, 0, 255, 0},
        {64, 0, 255, 1},  {96, 0, 248, 255}, {128, 1, 0, 255},  {160, 255, 0, 248},
        {191, 255, 0, 0}, {192, 255, 1, 0},  {-2, 255, 0, 2},   {76, 0, 255, 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wheel(c.index), colourFromRgb(c.r, c.g, c.b)) << "index " << c.index;
}

struct CurveCase {
    Curve curve;
    int index;
    int value;
};

TEST(PreviewCurves, RiseAndFallAsListed) {
    EXPECT_EQ(curveLength(Curve::I96), 96u);
    EXPECT_EQ(curveLength(Curve::I128), 129u);
    EXPECT_EQ(curveLength(Curve::B128), 128u);
    // I128 has 129 entries, so index 128 is still inside it, while index 96 is one past the end of
    // I96 and must still give 22, the value at both of its ends.
    const CurveCase cases[] = {
        {Curve::I96, 0, 22},    {Curve::I96, 47, 255},  {Curve::I96, 48, 255},
        {Curve::I96, 89, 39},   {Curve::I96, 95, 22},   {Curve::I96, 96, 22},
        {Curve::I128, 16, 255}, {Curve::I128, 17, 248}, {Curve::I128, 77, 2},
        {Curve::I128, 78, 2},   {Curve::I128, 79, 1},   {Curve::I128, 80, 0},
        {Curve::I128, 128, 0},  {Curve::B128, 0, 3},    {Curve::B128, 63, 255},
        {Curve::B128, 64, 255}, {Curve::B128, 126, 3},  {Curve::B128, 127, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(intensity(c.curve, c.index), c.value) << "index " << c.index;
}

TEST(PreviewScaling, EachChannelTimesLevelOver255) {
    EXPECT_EQ(scaled(colourFromRgb(255, 0, 0), 158), colourFromRgb(158, 0, 0));
    // 200 * 128 / 255 is about 100.4 and must come out as 100; the other two channels lose their
    // fractions in the same way.
    EXPECT_EQ(scaled(colourFromRgb(200, 100, 50), 128), colourFromRgb(100, 50, 25));
    EXPECT_EQ(scaled(kWhite, 0), 0u);
    EXPECT_EQ(scaled(kWhite, 255), kWhite);
}

// The first argument picks the direction. Forwards, 95 + 7 = 102 becomes 6 in a period of 96;
// backwards, 3 - 7 = -4 becomes 92. Landing exactly on the period gives 0, and landing on 0 stays
// 0.
TEST(PreviewStep, WrapsOnceByThePeriodEitherWay) {
    EXPECT_EQ(step(true, 0, 9, 192), 9);
    EXPECT_EQ(step(true, 190, 2, 192), 0);
    EXPECT_EQ(step(true, 95, 7, 96), 6);
    EXPECT_EQ(step(false, 0, 2, 192), 190);
    EXPECT_EQ(step(false, 3, 7, 96), 92);
    EXPECT_EQ(step(false, 7, 7, 96), 0);
}

TEST(PreviewFade, BandsOfBothRules) {
    // The amount taken off depends on the band: 20 from 128 up, 16 from 64, 10 from 32, 5 from 17,
    // 1 below that, and 0 stays 0. The result is not monotonic across a joint: 128 falls to 108
    // but 127 only to 111.
    const std::pair<int, int> ruleA[] = {{255, 235}, {128, 108}, {127, 111}, {64, 48},
                                         {63, 53},   {32, 22},   {31, 26},   {17, 12},
                                         {16, 15},   {1, 0},     {0, 0}};
    for (auto [from, to] : ruleA)
        EXPECT_EQ(faded(Fade::A, from), to) << "A from " << from;
    // Rule B takes 30 and 20 in the two upper bands; the listed values from 63 down match rule A.
    const std::pair<int, int> ruleB[] = {{255, 225}, {128, 98}, {127, 107}, {64, 44},
                                         {63, 53},   {17, 12},  {16, 15},   {0, 0}};
    for (auto [from, to] : ruleB)
        EXPECT_EQ(faded(Fade::B, from), to) << "B from " << from;
}

// A set is needed because one key can cover several cells: slot 34 is found at columns 14 and 15
// of row 1 but must count once.
std::set<int> gridKeys() {
    std::set<int> keys;
    for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < kGridColumns; ++c)
            if (gridSlot(c, r) != kNoKey) keys.insert(gridSlot(c, r));
    return keys;
}

TEST(PreviewLayout, PathVisitsEveryGridKeyOnce) {
    const auto path = snakeOrder();
    ASSERT_EQ(path.size(), 105u);
    // Equal sizes of list and set rule out a repeated key, and equality with the grid set rules
    // out a missing or foreign one.
    const std::set<int> visited(path.begin(), path.end());
    EXPECT_EQ(visited.size(), 105u);
    EXPECT_EQ(visited, gridKeys());
    EXPECT_EQ(path.front(), 16); // Pause
    EXPECT_EQ(path[16], 21);     // `~ after Esc
    EXPECT_EQ(path.back(), 85);  // K45
}

TEST(PreviewLayout, EveryPreviewKeyHasOneButton) {
    std::set<int> ids, slots;
    for (const PreviewButton& b : previewButtons()) {
        ids.insert(b.controlId);
        slots.insert(b.slot);
    }
    EXPECT_EQ(ids.size(), 105u);
    EXPECT_EQ(slots, gridKeys());
    EXPECT_FALSE(ids.count(1087)); // right Win has no place on the preview grid
    const std::pair<int, int> spots[] = {{1022, 0},   {1028, 12},  {1043, 34},  {1042, 55},
                                         {1070, 76},  {1199, 85},  {1174, 110}, {1089, 113},
                                         {1102, 121}, {1119, 124}, {1111, 62}};
    for (auto [id, slot] : spots) {
        // Begin and end come from separate calls, so previewButtons() must hand out the same
        // lasting range each time.
        const auto it = std::find_if(previewButtons().begin(), previewButtons().end(),
                                     [id](const PreviewButton& b) { return b.controlId == id; });
        // Stops the test before the end iterator would be dereferenced.
        ASSERT_NE(it, previewButtons().end()) << id;
        EXPECT_EQ(it->slot, slot) << id;
    }
}

TEST(PreviewLayout, CellsHoldTheirKeys) {
    const struct {
        int column, row, slot;
    } cases[] = {
        {2, 0, 0},      {18, 0, 16},     {14, 1, 34},    {15, 1, 34},     {13, 3, 76},
        {22, 3, 62},    {0, 4, 85},      {1, 4, 84},     {9, 5, 109},     {10, 5, 109},
        {11, 5, 110},   {19, 5, 123},    {0, 0, kNoKey}, {22, 2, kNoKey}, {23, 0, kNoKey},
        {5, 6, kNoKey}, {-1, 3, kNoKey},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gridSlot(c.column, c.row), c.slot) << c.column << "," << c.row;
}

TEST(PreviewLayout, OrdersAndScriptNameOnlyPreviewKeys) {
    const auto keys = gridKeys();
    // The twinkle order holds positions below kPreviewKeyCount, whereas the script groups and
    // pairs hold slot numbers, so the two are checked against different ranges.
    for (int position : twinkleOrder()) {
        EXPECT_GE(position, 0);
        EXPECT_LT(position, kPreviewKeyCount);
    }
    ASSERT_EQ(scriptGroups().size(), 20u);
    ASSERT_EQ(scriptPairs().size(), 16u);
    for (auto group : scriptGroups())
        for (int slot : group)
            EXPECT_TRUE(keys.count(slot)) << slot;
    for (auto [a, b] : scriptPairs()) {
        EXPECT_TRUE(keys.count(a)) << a;
        EXPECT_TRUE(keys.count(b)) << b;
    }
    EXPECT_TRUE(keys.count(kSlotLeftCtrl));
    EXPECT_EQ(gridSlot(kCellP.first, kCellP.second), 52);
    EXPECT_EQ(gridSlot(kCellO.first, kCellO.second), 51);
}

TEST(PreviewLayout, FirstRingAroundOIsItsSixNeighbours) {
    std::set<int> ring0, ring1;
    int outermost = 0;
    for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < kGridColumns; ++c) {
            const int slot = gridSlot(c, r);
            if (slot == kNoKey) continue;
            const int ring = ringAroundO(c, r);
            if (ring == 0) ring0.insert(slot);
            if (ring == 1) ring1.insert(slot);
            outermost = std::max(outermost, ring);
        }
    EXPECT_EQ(ring0, std::set<int>{51});                       // O
    EXPECT_EQ(ring1, (std::set<int>{30, 31, 50, 52, 71, 72})); // 9, 0, I, P, K, L
    // Equality works both ways: no key may lie beyond kLastRing, and at least one key must lie on
    // it.
    EXPECT_EQ(outermost, kLastRing);
}

} // namespace
} // namespace tavrix::lighting::preview
