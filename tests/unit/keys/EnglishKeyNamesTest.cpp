/*
 * Checks the built-in English names of keys and media functions in both directions, from code or
 * index to name and back. The first tests hold the text table against the key and media tables,
 * since a missing or doubled text would break the lookups built on it. Later ones cover lookup by
 * name, the hexadecimal form for keys without a name, and the suggestions offered for a mistyped
 * name.
 */
#include "keys/EnglishKeyNames.h"

#include "keys/KeyMap.h"
#include "keys/KeyTable.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <set>

namespace tavrix {
namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char matters because tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

TEST(EnglishKeyNameData, EveryNameKeyOfTheTablesHasAText) {
    for (const KeyTableRow& row : KeyTable)
        if (!row.nameKey.empty()) {
            EXPECT_FALSE(englishTextOf(row.nameKey).empty()) << row.nameKey;
        }
    for (const MediaFunction& media : MediaTable)
        EXPECT_FALSE(englishTextOf(media.nameKey).empty()) << media.nameKey;
    EXPECT_FALSE(englishTextOf("UNKNOWN_KEY").empty());
}

TEST(EnglishKeyNameData, TextsAreUniqueIgnoringCaseAndEveryKeyIsUsed) {
    std::set<std::string> texts;
    std::set<std::string_view> keys;
    for (const EnglishText& entry : englishKeyNameTexts()) {
        // Uniqueness is tested on lowered texts because names are looked up ignoring case; two
        // texts differing only in case would make one key unreachable by name.
        EXPECT_TRUE(texts.insert(lower(entry.text)).second) << entry.text;
        EXPECT_TRUE(keys.insert(entry.key).second) << entry.key;
        // This text is the format for keys without a name, so no table row refers to it. Media
        // texts get no such exemption and must also appear as name keys in the key table.
        if (entry.key == "UNKNOWN_KEY") continue;
        const bool inKeyTable =
            std::any_of(KeyTable.begin(), KeyTable.end(),
                        [&](const KeyTableRow& r) { return r.nameKey == entry.key; });
        EXPECT_TRUE(inKeyTable) << entry.key;
    }
}

TEST(EnglishKeyNameData, TheTellingNamesUseTheReferenceWording) {
    EXPECT_EQ(englishTextOf("IDS_KEYBOARD_LCTRL"), "Left Ctrl");
    EXPECT_EQ(englishTextOf("IDS_KEYBOARD_SYSREQ"), "Sys Req");
    EXPECT_EQ(englishTextOf("IDS_KEYBOARD_N_CHG"), "N-CHG");
    EXPECT_EQ(englishTextOf("IDS_KEYBOARD_MOU_DBCLICK"), "Double Click");
    EXPECT_EQ(englishTextOf("MEDIA_PALY_PAUSE_2"), "Play/Pause");
    EXPECT_EQ(englishTextOf("MEDIA_V_ADD_7"), "V+");
    // A key that is not in the table gives an empty text here, while the lookup class tested at
    // the end answers "#Error".
    EXPECT_EQ(englishTextOf("IDS_KEYBOARD_NOPE"), "");
}

struct NameCase {
    std::string_view name;
    std::optional<KeyCode> code;
};

class KeyByEnglishName : public ::testing::TestWithParam<NameCase> {};

TEST_P(KeyByEnglishName, FindsTheKeyIgnoringCase) {
    EXPECT_EQ(keyCodeFromEnglishName(GetParam().name), GetParam().code) << GetParam().name;
}

// G1 to G9 are 0x200 to 0x208 and G1B to G9B follow as 0x209 to 0x211, so 0x212 is one past the
// end. A hexadecimal code must also belong to a key, which is why 0x064 is accepted and 0x080 is
// not. Names must match in full: a trailing blank or a bare "Ctrl" finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyByEnglishName,
    ::testing::Values(NameCase{"A", 0x1E}, NameCase{"a", 0x1E}, NameCase{"left ctrl", 0x1D},
                      NameCase{"RIGHT SHIFT", 0x36}, // the first of its two rows
                      NameCase{"Num 7", 0x47}, NameCase{"num lock", 0x145}, NameCase{"Pause", 0x45},
                      NameCase{"Break", 0x146}, NameCase{"Mute", 0x120},
                      NameCase{"Left Button", 0x171}, NameCase{"roll down", 0x162},
                      NameCase{"Zoom-", 0x174}, NameCase{"G1", 0x200}, NameCase{"g9", 0x208},
                      NameCase{"G1B", 0x209}, NameCase{"G9b", 0x211}, NameCase{"0x064", 0x64},
                      NameCase{"0X1d", 0x1D}, NameCase{"0x200", 0x200},
                      NameCase{"0x080", std::nullopt}, NameCase{"0x212", std::nullopt},
                      NameCase{"0x", std::nullopt}, NameCase{"0x12345", std::nullopt},
                      NameCase{"G10", std::nullopt}, NameCase{"", std::nullopt},
                      NameCase{"Left Ctrl ", std::nullopt}, NameCase{"Ctrl", std::nullopt}));

TEST(EnglishKeyNames, EveryKeyNameFindsItsKeyAgain) {
    for (KeyRow row = 1; row < kAssignmentRows; ++row) {
        const KeyCode code = codeFromKeyRow(row);
        const std::string name = englishKeyName(code);
        if (name.empty()) continue;
        // Two rows share the right shift name, and a lookup by name gives the first, so the second
        // code cannot come back as itself.
        const KeyCode expected = code == keycode::kRightShiftSecond ? keycode::kRightShift : code;
        EXPECT_EQ(keyCodeFromEnglishName(name), expected) << name;
    }
    EXPECT_EQ(englishKeyName(0x64), "0x064");
    // 0x20A is one past G1B at 0x209, hence G2B.
    EXPECT_EQ(englishKeyName(0x20A), "G2B");
    EXPECT_EQ(englishKeyName(0x212), "");
    EXPECT_EQ(englishKeyName(0x080), "");
    EXPECT_EQ(englishKeyName(0), "");
}

TEST(EnglishMediaNames, IndexesAndNames) {
    EXPECT_EQ(englishMediaName(0), "Media Player");
    EXPECT_EQ(englishMediaName(7), "Mute");
    EXPECT_EQ(englishMediaName(17), "Mail");
    EXPECT_EQ(englishMediaName(18), "");
    // Lowering each name first makes the round trip prove that case is ignored as well.
    for (std::size_t i = 0; i < kMediaFunctionCount; ++i)
        EXPECT_EQ(mediaIndexFromEnglishName(lower(englishMediaName(i))), i);
    EXPECT_EQ(mediaIndexFromEnglishName("www back"), 11u);
    // "A" names a key but no media function, so the two kinds of name are looked up apart.
    EXPECT_FALSE(mediaIndexFromEnglishName("A").has_value());
    EXPECT_FALSE(mediaIndexFromEnglishName("").has_value());
}

TEST(CloseMatches, TyposAndFragmentsFindTheIntendedNames) {
    const auto leftCtl = closeKeyNameMatches("left ctl");
    ASSERT_FALSE(leftCtl.empty());
    EXPECT_EQ(leftCtl.front(), "Left Ctrl");

    const auto ctrl = closeKeyNameMatches("ctrl");
    // Both Ctrl keys contain the fragment, and the test leaves their order open by searching the
    // list instead of reading its front.
    EXPECT_NE(std::find(ctrl.begin(), ctrl.end(), "Left Ctrl"), ctrl.end());
    EXPECT_NE(std::find(ctrl.begin(), ctrl.end(), "Right Ctrl"), ctrl.end());

    const auto mute = closeMediaNameMatches("mutte");
    ASSERT_EQ(mute.size(), 1u);
    EXPECT_EQ(mute.front(), "Mute");

    EXPECT_TRUE(closeKeyNameMatches("qwertyuiop").empty());
    EXPECT_TRUE(closeKeyNameMatches("").empty());
    EXPECT_LE(closeKeyNameMatches("Num", 3).size(), 3u);
}

TEST(CloseMatches, NearestComeFirstAndExactNamesAreNotSuggested) {
    const std::vector<std::string> names = {"Alphaxyz", "Alphabyz", "Alphabet", "Beta"};
    // Alphabet is one changed letter away (x to e) and Alphabyz two (x to y, t to z), so the
    // result reverses their order in the list. Alphaxyz needs three edits and is left out.
    EXPECT_EQ(closeMatches("alphabxt", names), (std::vector<std::string>{"Alphabet", "Alphabyz"}));
    EXPECT_EQ(closeMatches("Beta", names), std::vector<std::string>{});
}

TEST(EnglishKeyNameLookup, AnswersNamesAndTheUnknownFormat) {
    const EnglishKeyNameLookup english;
    EXPECT_EQ(keyName(0x1D, english), "Left Ctrl");
    // Code 0x64 has no name of its own, so keyName fills the UNKNOWN_KEY text with the code, where
    // englishKeyName gives the bare "0x064".
    EXPECT_EQ(keyName(0x64, english), "Unknown key 0x064");
    EXPECT_EQ(english.text("MAIN_CAPTION"), "#Error");
}

} // namespace
} // namespace tavrix
