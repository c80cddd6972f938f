/*
 * Drives MessageTable and CommandTable with small lambdas that log each call, then compares both
 * the dispatch result and the log. The log shows what the result alone can't: which handler ran,
 * with what arguments and in which order. The last tests read the tables behind mainControls and
 * keyButtons and check that ids and skin keys do not clash. Each test builds its own table, so
 * registrations do not carry over.
 */
#include "app/MainControls.h"
#include "app/MainWindowIds.h"
#include "app/MessageDispatch.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace tavrix::app;

namespace {

struct TagCase {
    const char* name;
    std::uint32_t message;
    std::uint32_t tag;
};

class TaggedMessageTest : public ::testing::TestWithParam<TagCase> {};

// Each tagged message of the window runs its handler with its own tag only.
TEST_P(TaggedMessageTest, RunsOnlyWithItsTag) {
    const TagCase& c = GetParam();
    MessageTable table;
    std::vector<std::int64_t> seen;
    // Only the second parameter is logged. Each dispatch below passes a different one, so the log
    // tells which call got through.
    table.addTagged(c.message, c.tag, [&](std::uint64_t, std::int64_t l) { seen.push_back(l); });

    EXPECT_EQ(table.dispatch(c.message, c.tag, 7), DispatchResult::Handled);
    EXPECT_EQ(table.dispatch(c.message, 0, 8), DispatchResult::WrongTag);
    // Flipping the lowest bit gives a tag as close as possible to the right one, which shows that
    // the whole tag is compared.
    EXPECT_EQ(table.dispatch(c.message, c.tag ^ 1u, 9), DispatchResult::WrongTag);
    // Upper bits set: not the tag, although the low 32 bits match.
    EXPECT_EQ(table.dispatch(c.message, (std::uint64_t{1} << 32) | c.tag, 10),
              DispatchResult::WrongTag);
    // The table holds a single row, so the next message number is Unknown even with a matching
    // tag.
    EXPECT_EQ(table.dispatch(c.message + 1, c.tag, 11), DispatchResult::Unknown);
    // Of the five dispatches only the first, which passed 7, may reach the handler.
    EXPECT_EQ(seen, std::vector<std::int64_t>{7});
}

INSTANTIATE_TEST_SUITE_P(
    WindowMessages, TaggedMessageTest,
    ::testing::Values(TagCase{"init", kMsgInit, kTagInit}, TagCase{"open", kMsgOpen, kTagOpen},
                      TagCase{"kill", kMsgKill, kTagKill},
                      TagCase{"profiles", kMsgProfiles, kTagProfiles},
                      TagCase{"bank", kMsgBank, kTagBank},
                      TagCase{"language", kMsgLanguage, kTagLanguage}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageTableTest, TagsSpellTheirLetters) {
    // The tags are the letters of their names, packed as a window message parameter.
    auto pack = [](const char* s) {
        // The first letter lands in the highest byte, so "INIT" packs to 0x494E4954. Going through
        // uint8_t first keeps a negative char from spreading its sign bits over the other letters.
        return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
               (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
    };
    EXPECT_EQ(kTagInit, pack("INIT"));
    EXPECT_EQ(kTagOpen, pack("OPEN"));
    EXPECT_EQ(kTagProfiles, pack("PROF"));
    EXPECT_EQ(kTagLanguage, pack("LANG"));
    EXPECT_EQ(kMainWindowTag, pack("MAIN"));
    // pack reads four bytes by index and does not stop at a zero, so the leading "\0" counts and
    // the result is 0x004C4544.
    EXPECT_EQ(kTagBank, pack("\0LED"));
    // KILL is the letters in memory order of a little-endian word.
    EXPECT_EQ(kTagKill, pack("LLIK"));
}

TEST(MessageTableTest, UntaggedRowsTakeAnyParameterAndReplaceKeepsTheRule) {
    MessageTable table;
    std::vector<std::pair<std::uint64_t, std::int64_t>> seen;
    table.addUntagged(kMsgSlider, [&](std::uint64_t w, std::int64_t l) { seen.emplace_back(w, l); });
    EXPECT_EQ(table.dispatch(kMsgSlider, kIdBrightnessSlider, 3), DispatchResult::Handled);
    EXPECT_EQ(table.dispatch(kMsgSlider, kIdSpeedSlider, 1), DispatchResult::Handled);
    EXPECT_EQ(seen, (std::vector<std::pair<std::uint64_t, std::int64_t>>{
                        {kIdBrightnessSlider, 3}, {kIdSpeedSlider, 1}}));

    int replaced = 0;
    table.addTagged(kMsgBank, kTagBank, [](auto, auto) {});
    // Replacing swaps the function but keeps the tag of the row: the dispatch with 0 below is
    // still refused, and the new handler runs once.
    EXPECT_TRUE(table.replaceHandler(kMsgBank, [&](auto, auto) { ++replaced; }));
    EXPECT_EQ(table.dispatch(kMsgBank, 0, 0), DispatchResult::WrongTag);
    EXPECT_EQ(table.dispatch(kMsgBank, kTagBank, 0), DispatchResult::Handled);
    EXPECT_EQ(replaced, 1);
    // kMsgInit was not added to this table, and replaceHandler does not create a row for it.
    EXPECT_FALSE(table.replaceHandler(kMsgInit, [](auto, auto) {}));
    EXPECT_EQ(table.tagOf(kMsgBank), kTagBank);
    EXPECT_EQ(table.tagOf(kMsgSlider), std::nullopt);
}

TEST(CommandTableTest, SingleIdsWinOverRangesAndLaterRangesOverEarlierOnes) {
    CommandTable table;
    std::vector<std::pair<char, int>> seen;
    table.addRange(kCmdProfileMenuFirst, kCmdProfileMenuLast,
                   [&](int id) { seen.emplace_back('r', id); });
    // Registered between the two ranges, to show that a single id wins over a range that already
    // covers it.
    table.add(kCmdProfileMenuFirst + 3, [&](int id) { seen.emplace_back('s', id); });
    table.addRange(kCmdProfileMenuFirst + 100, kCmdProfileMenuFirst + 110,
                   [&](int id) { seen.emplace_back('l', id); });

    struct Row {
        int id;
        DispatchResult result;
    };
    // Both ends of a range belong to it: the first and last ids are handled, while one below and
    // one above are Unknown. First + 105 lies in both ranges and goes to the later one.
    const Row rows[] = {
        {kCmdProfileMenuFirst, DispatchResult::Handled},
        {kCmdProfileMenuFirst + 3, DispatchResult::Handled},
        {kCmdProfileMenuFirst + 105, DispatchResult::Handled},
        {kCmdProfileMenuLast, DispatchResult::Handled},
        {kCmdProfileMenuLast + 1, DispatchResult::Unknown},
        {kCmdProfileMenuFirst - 1, DispatchResult::Unknown},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(table.dispatch(r.id), r.result) << r.id;
        // contains must agree with dispatch without running a handler; otherwise the log below
        // would hold more than its four entries.
        EXPECT_EQ(table.contains(r.id), r.result == DispatchResult::Handled) << r.id;
    }
    EXPECT_EQ(seen, (std::vector<std::pair<char, int>>{{'r', kCmdProfileMenuFirst},
                                                       {'s', kCmdProfileMenuFirst + 3},
                                                       {'l', kCmdProfileMenuFirst + 105},
                                                       {'r', kCmdProfileMenuLast}}));
}

TEST(MainControlsTest, IdsAndSkinKeysAreUnique) {
    // Both sets are carried through all the loops below, so an id or skin key used by a main
    // control can't be used again by a key button, nor an id by a G key.
    std::set<int> ids;
    std::set<std::string> keys;
    for (const MainControl& c : mainControls()) {
        // An id of 0 may occur on several controls, so it is left out of the uniqueness check.
        if (c.id != 0) {
            EXPECT_TRUE(ids.insert(c.id).second) << c.id;
        }
        EXPECT_TRUE(keys.insert(c.skinKey).second) << c.skinKey;
    }
    for (const KeyButton& k : keyButtons()) {
        EXPECT_TRUE(ids.insert(k.id).second) << k.id;
        EXPECT_TRUE(keys.insert(keyButtonSkinKey(k)).second) << keyButtonSkinKey(k);
    }
    for (int g : kIdGKeys)
        EXPECT_TRUE(ids.insert(g).second) << g;
    EXPECT_EQ(keyButtons().size(), 105u);
}

TEST(MainControlsTest, KeySkinKeysFollowTheKeyRow) {
    struct Row {
        int id;
        const char* key;
    };
    // The suffix can't be worked out from the order of the ids: 1104 gives KEY_0C5, but the higher
    // 1199 gives KEY_056.
    const Row rows[] = {{1058, "KEY_01E"}, {1091, "KEY_0B7"}, {1104, "KEY_0C5"},
                        {1199, "KEY_056"}, {1118, "KEY_09C"}, {1022, "KEY_001"}};
    for (const Row& r : rows) {
        // Without this flag an id absent from keyButtons would pass unnoticed, because the
        // comparison inside the loop would not run.
        bool found = false;
        for (const KeyButton& k : keyButtons())
            if (k.id == r.id) {
                EXPECT_EQ(keyButtonSkinKey(k), r.key) << r.id;
                found = true;
            }
        EXPECT_TRUE(found) << r.id;
    }
}

} // namespace
