// The text slots of a profile: whatever order texts are set, replaced and removed in, each slot
// gives back its own last text, an empty text stays apart from no text, and the held slots come
// out in index order.
#include "profiles/TextSlots.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tavrix {
namespace {

struct Step {
    std::size_t slot;
    std::optional<std::u16string> text; // nothing: remove the slot's text
};

struct SlotsCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<TextSlots::Held> held; // what is left, in index order
};

void PrintTo(const SlotsCase& c, std::ostream* os) { *os << c.name; }

class TextSlotsTest : public ::testing::TestWithParam<SlotsCase> {};

TEST_P(TextSlotsTest, EachSlotKeepsItsLastText) {
    const SlotsCase& c = GetParam();
    TextSlots slots;
    for (const Step& step : c.steps) {
        if (step.text)
            slots.set(step.slot, *step.text);
        else
            slots.reset(step.slot);
    }
    EXPECT_EQ(slots.held(), c.held);
    for (const auto& [slot, text] : c.held) {
        ASSERT_TRUE(slots[slot].has_value()) << slot;
        EXPECT_EQ(*slots[slot], text) << slot;
    }
    // Every slot not left holding a text gives none.
    for (std::size_t slot = 0; slot < 2048; ++slot) {
        bool heldHere = false;
        for (const auto& h : c.held) heldHere = heldHere || h.first == slot;
        if (!heldHere) {
            EXPECT_FALSE(slots[slot].has_value()) << slot;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextSlotsTest,
    ::testing::Values(
        SlotsCase{"none", {}, {}},
        SlotsCase{"in index order", {{3, u"a"}, {9, u"b"}, {2047, u"c"}},
                  {{3, u"a"}, {9, u"b"}, {2047, u"c"}}},
        SlotsCase{"out of order", {{9, u"b"}, {0, u"z"}, {3, u"a"}},
                  {{0, u"z"}, {3, u"a"}, {9, u"b"}}},
        SlotsCase{"replaced in the middle", {{1, u"x"}, {5, u"old"}, {8, u"y"}, {5, u"new"}},
                  {{1, u"x"}, {5, u"new"}, {8, u"y"}}},
        SlotsCase{"an empty text is a text", {{7, u""}}, {{7, u""}}},
        SlotsCase{"removed, and removing none", {{1, u"x"}, {4, u"y"}, {1, std::nullopt},
                                                 {2, std::nullopt}},
                  {{4, u"y"}}},
        SlotsCase{"set again after removal", {{4, u"y"}, {4, std::nullopt}, {4, u"z"}},
                  {{4, u"z"}}}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(TextSlotsCompare, EqualWhenTheSameSlotsHoldTheSameTexts) {
    TextSlots a;
    TextSlots b;
    a.set(2, u"x");
    a.set(1, u"");
    b.set(1, u"");
    b.set(2, u"x");
    EXPECT_EQ(a, b) << "the order they were set in does not matter";
    b.set(2, u"y");
    EXPECT_NE(a, b);
    b.set(2, u"x");
    b.reset(1);
    EXPECT_NE(a, b) << "an empty text differs from none";
    EXPECT_EQ(textSlotSize(a[1]), 2u);
    EXPECT_EQ(textSlotSize(a[2]), 4u);
    EXPECT_EQ(textSlotSize(b[1]), 0u);
    EXPECT_EQ(a[2].value_or(u"none"), u"x");
    EXPECT_EQ(b[1].value_or(u"none"), u"none");
}

} // namespace
} // namespace tavrix
