/*
 * Checks how the interface language is chosen and how its texts are found. A stored language id
 * decides; when there is none, one is derived from the system language and stored. The id leads to
 * an index, the index to a language file, and the file to the text. A fake settings object takes
 * the place of the platform's store, and since LanguageTexts keeps consulting it, a test can
 * change its fields midway to act as a user who switches language. Language files are likewise
 * rewritten between lookups to show that edits take effect.
 */
#include "ui/LanguageTexts.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <optional>

namespace tavrix {
namespace {

using testsupport::TempFolder;

// The per-user store and the system language, as the platform would give them.
class FakeLanguageSettings : public LanguageSettings {
public:
    // Nothing here means that no language was ever stored, the state of a first start.
    std::optional<std::uint32_t> stored;
    std::uint32_t system = 1033;
    // Counts the store calls, so a test can tell a value left alone from one written again
    // unchanged.
    int writes = 0;

    std::optional<std::uint32_t> storedLanguageId() const override { return stored; }
    void storeLanguageId(std::uint32_t id) override {
        stored = id;
        ++writes;
    }
    std::uint32_t systemLanguageId() const override { return system; }
};

// The stored id may differ from the system's: Belgian French 2060 is stored as 1036. The file name
// is the stored id in four hexadecimal digits, so 1036 = 0x040C gives Lang040C.ini.
struct FirstStartCase {
    const char* name;
    std::uint32_t system;
    std::uint32_t expectedStored;
    const char* expectedFile;
};

class FirstStart : public ::testing::TestWithParam<FirstStartCase> {};

TEST_P(FirstStart, ChoosesAndStoresFromTheSystemLanguage) {
    const auto& c = GetParam();
    TempFolder dir;
    dir.write("Lang0409.ini", "[TEXT]\nMAIN_CAPTION=Keyboard settings\n");
    dir.write("Lang040C.ini", "[TEXT]\nMAIN_CAPTION=Réglages du clavier\n");
    dir.write("Lang0804.ini", "[TEXT]\nMAIN_CAPTION=键盘设置\n");
    dir.write("Lang0404.ini", "[TEXT]\nMAIN_CAPTION=鍵盤設定\n");
    FakeLanguageSettings settings;
    settings.system = c.system;
    LanguageTexts texts(dir.path(), settings);

    // Nothing is stored at the start, so asking for the id is what makes the choice; the check of
    // settings.stored has to come after it.
    EXPECT_EQ(texts.languageId(), c.expectedStored);
    EXPECT_EQ(settings.stored, c.expectedStored);
    EXPECT_EQ(texts.languageFile(texts.languageIndex()).filename(), c.expectedFile);

    // Once stored, the system language no longer matters.
    settings.system = 2052;
    EXPECT_EQ(texts.languageId(), c.expectedStored);
}

// A system language with no supported relative, such as German 1031 or the id 0, ends at English
// 1033.
INSTANTIATE_TEST_SUITE_P(
    Systems, FirstStart,
    ::testing::Values(FirstStartCase{"French", 1036, 1036, "Lang040C.ini"},
                      FirstStartCase{"BelgianFrench", 2060, 1036, "Lang040C.ini"},
                      FirstStartCase{"CanadianFrench", 3084, 1036, "Lang040C.ini"},
                      FirstStartCase{"German", 1031, 1033, "Lang0409.ini"},
                      FirstStartCase{"BritishEnglish", 2057, 1033, "Lang0409.ini"},
                      FirstStartCase{"HongKongChinese", 3076, 2052, "Lang0804.ini"},
                      FirstStartCase{"SingaporeChinese", 4100, 1028, "Lang0404.ini"},
                      FirstStartCase{"Taiwan", 1028, 1028, "Lang0404.ini"},
                      FirstStartCase{"Unknown", 0, 1033, "Lang0409.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

// The stored 1031 wins over the French system language although it has no texts of its own. Only
// the index falls back to 0, English; the id is reported as stored and is not overwritten, which
// the zero writes confirm.
TEST(LanguageChoice, AStoredUnsupportedIdStaysButTextsComeFromEnglish) {
    TempFolder dir;
    dir.write("Lang0409.ini", "[TEXT]\nMAIN_CAPTION=Keyboard settings\n");
    FakeLanguageSettings settings;
    settings.stored = 1031;
    settings.system = 1036;
    LanguageTexts texts(dir.path(), settings);
    EXPECT_EQ(texts.languageId(), 1031u);
    EXPECT_EQ(texts.languageIndex(), 0);
    EXPECT_EQ(texts.textOf("MAIN_CAPTION"), "Keyboard settings");
    EXPECT_EQ(settings.stored, 1031u);
    EXPECT_EQ(settings.writes, 0);
}

TEST(LanguageChoice, AMissingValueIsWrittenAsZeroThenChosen) {
    FakeLanguageSettings settings;
    settings.system = 1036;
    EXPECT_EQ(languageId(settings), 1036u);
    EXPECT_EQ(settings.writes, 2); // 0 first, then the choice
    // By now 1036 is stored, so the index comes from the stored id; 3 is the place of French.
    EXPECT_EQ(languageIndex(settings), 3);
}

// The loop would also catch a system id listed twice with different targets, because the search
// would answer with the first entry for both. Of the 27 pairs, 10 lead to English and 15 to
// French, which leaves 2 for other languages.
TEST(LanguageChoice, TheMapIsSearchedInOrderAndCoversEveryPair) {
    EXPECT_EQ(kSystemLanguageMap.size(), 27u);
    int toEnglish = 0, toFrench = 0;
    for (const auto& e : kSystemLanguageMap) {
        toEnglish += e.supported == 1033;
        toFrench += e.supported == 1036;
        EXPECT_EQ(supportedLanguageFor(e.system), e.supported) << e.system;
    }
    EXPECT_EQ(toEnglish, 10);
    EXPECT_EQ(toFrench, 15);
    EXPECT_EQ(languageFileName(1036), "Lang040C.ini");
    EXPECT_EQ(languageFileName(2052), "Lang0804.ini");
}

// The order of the members matters: texts is built from dir and settings, so both must be declared
// before it. It is built before SetUp writes the files, which works because lookups read them on
// demand.
class LanguageLookup : public ::testing::Test {
protected:
    TempFolder dir;
    FakeLanguageSettings settings;
    LanguageTexts texts{dir.path(), settings};

    void SetUp() override {
        settings.stored = 1033;
        dir.write("Lang0409.ini", "[TEXT]\n"
                                  "MAIN_CAPTION=Keyboard settings\n"
                                  "PROFILE_TIP=\n"
                                  "UNKNOWN_KEY=Key 0x%04X\n"
                                  "MACRO_ERR_MAX=At most %d macros.\n"
                                  "PROFILE_FORMAT_ERROR=%s is not a profile file.\n"
                                  "[LIGHT]\nSpeed=Speed\n"
                                  "[MODE]\n20=User mode\n");
        // This file has no UNKNOWN_KEY, and the conversions in its MACRO_ERR_MAX do not fit the
        // single int that callers pass; the format test relies on both.
        dir.write("Lang040C.ini", "[TEXT]\nMAIN_CAPTION=Réglages du clavier\n"
                                  "MACRO_ERR_MAX=%s%s%n\n");
    }
};

// An empty text is a valid answer and differs from a missing one. A supported language whose file
// is absent gives "#Error" too, even though the English file has the key: there is no fallback to
// English text by text.
TEST_F(LanguageLookup, EmptyValueIsEmptyAndMissingKeyIsError) {
    EXPECT_EQ(texts.textOf("PROFILE_TIP", 0), "");
    EXPECT_EQ(texts.textOf("NO_SUCH_KEY", 0), "#Error");
    EXPECT_EQ(texts.textOf("MAIN_CAPTION", 1), "#Error"); // no Chinese file in this folder
}

TEST_F(LanguageLookup, SectionsAreKeptApart) {
    EXPECT_EQ(texts.lightTextOf("Speed", 0), "Speed");
    // Mode texts are keyed by number, so 20 is looked up as the key "20" in [MODE].
    EXPECT_EQ(texts.modeTextOf(20, 0), "User mode");
    EXPECT_EQ(texts.modeTextOf(19, 0), "#Error");
    EXPECT_EQ(texts.textOf("Speed", 0), "#Error");
}

TEST_F(LanguageLookup, IndexOutsideTheTableCountsAsEnglish) {
    // French is at 3, so 4 is the first index past the table; it and -1 are both treated as 0.
    EXPECT_EQ(texts.textOf("MAIN_CAPTION", 4), "Keyboard settings");
    EXPECT_EQ(texts.textOf("MAIN_CAPTION", -1), "Keyboard settings");
}

// text() asks for the stored language on each call, whereas textOf() with an index names the
// language itself.
TEST_F(LanguageLookup, AChangeOfTheStoredLanguageTakesEffectAtTheNextLookup) {
    EXPECT_EQ(texts.text("MAIN_CAPTION"), "Keyboard settings");
    settings.stored = 1036;
    EXPECT_EQ(texts.text("MAIN_CAPTION"), "Réglages du clavier");
}

TEST_F(LanguageLookup, AnEditedFileTakesEffectAtTheNextLookup) {
    EXPECT_EQ(texts.textOf("MAIN_CAPTION", 0), "Keyboard settings");
    dir.write("Lang0409.ini", "[TEXT]\nMAIN_CAPTION=Settings\n");
    EXPECT_EQ(texts.textOf("MAIN_CAPTION", 0), "Settings");
}

TEST_F(LanguageLookup, LongTextsAreCutTo259Characters) {
    std::string longText;
    for (int i = 0; i < 300; ++i)
        longText += "é";
    dir.write("Lang0409.ini", "[TEXT]\nMAIN_HELP_PROMPT=" + longText + "\n");
    const auto text = texts.textOf("MAIN_HELP_PROMPT", 0);
    // Each é is two bytes in UTF-8, so 259 whole characters make 518 bytes; a cut counted in bytes
    // would fail here.
    EXPECT_EQ(text.size(), 259u * 2u);
}

// The text comes from an editable file, so its conversions are compared with the arguments before
// it is used as a format. 100 is 0x64, which %04X prints as 0064. Filling "%s%s%n" with one int
// would read arguments that were not passed, and %n would write to memory, so the text is returned
// unfilled.
TEST_F(LanguageLookup, FormatTextsAreFilledOnlyWhenSafe) {
    EXPECT_EQ(texts.formatTextOf("UNKNOWN_KEY", 100), "Key 0x0064");
    EXPECT_EQ(texts.formatTextOf("MACRO_ERR_MAX", 50), "At most 50 macros.");
    EXPECT_EQ(texts.formatTextOf("PROFILE_FORMAT_ERROR", std::string_view("/tmp/a.fwc")),
              "/tmp/a.fwc is not a profile file.");
    settings.stored = 1036;
    EXPECT_EQ(texts.formatTextOf("MACRO_ERR_MAX", 50), "%s%s%n"); // shown as it stands
    EXPECT_EQ(texts.formatTextOf("UNKNOWN_KEY", 100), "#Error");
}

TEST(LanguageMessage, TagSpellsLang) {
    EXPECT_EQ(kLangMessage, 0x5041u);
    // The tag holds one letter per byte, the first in the highest: shifting by 24 leaves 'L', and
    // each cast keeps only the low eight bits. The final 0 ends the string for EXPECT_STREQ.
    const char letters[] = {static_cast<char>(kLangTag >> 24), static_cast<char>(kLangTag >> 16),
                            static_cast<char>(kLangTag >> 8), static_cast<char>(kLangTag), 0};
    EXPECT_STREQ(letters, "LANG");
}

} // namespace
} // namespace tavrix
