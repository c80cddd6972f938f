// The four language files are data a person edits, installed beside the program. These tests
// hold them to what the program relies on: every key it asks for is there, in its section,
// with a text; formats carry exactly the one conversion the program supplies an argument for;
// the files are clean UTF-8 that any reader takes the same way; and each file really is in its
// language.
#include "DataFiles.h"
#include "keys/EnglishKeyNames.h"
#include "ui/LanguageTexts.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace tavrix::datatest {
namespace {

const std::string kSourceDir = TAVRIX_SOURCE_DIR;
const std::string kDataDir = kSourceDir + "/data/";
const std::string kKeyList = kSourceDir + "/tests/unit/data/LanguageKeys.txt";

struct LanguageFile {
    const char* file;
    const char* language;
};

void PrintTo(const LanguageFile& f, std::ostream* os) {
    *os << f.file;
}

const LanguageFile kLanguages[] = {
    {"Lang0409.ini", "English"},
    {"Lang0804.ini", "SimplifiedChinese"},
    {"Lang0404.ini", "TraditionalChinese"},
    {"Lang040C.ini", "French"},
};

struct Loaded {
    std::string bytes;
    IniDocument doc;
};

Loaded load(const std::string& file) {
    Loaded l;
    auto bytes = readFile(kDataDir + file);
    if (!bytes) {
        ADD_FAILURE() << "cannot read data/" << file;
        return l;
    }
    l.bytes = std::move(*bytes);
    l.doc = parseIni(l.bytes);
    return l;
}

std::vector<RequiredKey> requiredKeys() {
    std::vector<std::string> problems;
    auto keys = loadRequiredKeys(kKeyList, problems);
    for (const auto& p : problems) {
        ADD_FAILURE() << p;
    }
    return keys;
}

bool isKeyName(const std::string& key) {
    return key.rfind("IDS_KEYBOARD_", 0) == 0 ||
           (key.rfind("MEDIA_", 0) == 0 && key != "MEDIA_EDIT_TISHI");
}

// The program's own wording: everything in section TEXT except key and media names and the
// stored setting name that is deliberately the same in every language.
bool isProgramText(const RequiredKey& k) {
    return k.section == "TEXT" && !isKeyName(k.key) && k.key != "MACRO_ACTION_RECORD_DELAY";
}

bool isCjk(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool containsCjk(const std::string& text) {
    const auto cps = decodeUtf8(text);
    return std::any_of(cps.begin(), cps.end(), isCjk);
}

class LanguageFileTest : public ::testing::TestWithParam<LanguageFile> {};

TEST(RequiredKeyList, IsWellFormedAndCoversTheKeyTable) {
    const auto keys = requiredKeys();
    std::set<std::string> seen;
    std::map<std::string, int> perSection;
    int keyNames = 0;
    for (const auto& k : keys) {
        EXPECT_TRUE(k.section == "TEXT" || k.section == "LIGHT" || k.section == "MODE")
            << k.section;
        EXPECT_TRUE(seen.insert(k.section + "/" + k.key).second) << "listed twice: " << k.key;
        ++perSection[k.section];
        keyNames += isKeyName(k.key) ? 1 : 0;
    }
    // 137 key names (the table's 136 plus the apostrophe key) and 18 media functions.
    EXPECT_EQ(keyNames, 137 + 18);
    EXPECT_EQ(perSection["LIGHT"], 9);
    EXPECT_EQ(perSection["MODE"], 19);
}

TEST_P(LanguageFileTest, IsStrictUtf8WithoutByteOrderMark) {
    const Loaded l = load(GetParam().file);
    ASSERT_FALSE(l.bytes.empty());
    const auto bad = firstInvalidUtf8(l.bytes);
    EXPECT_FALSE(bad.has_value()) << "malformed UTF-8 at byte " << *bad;
    // A byte-order mark would glue itself to the first section name for a plain reader.
    EXPECT_NE(l.bytes.rfind("\xEF\xBB\xBF", 0), 0u);
}

TEST_P(LanguageFileTest, ParsesWithoutStrayOrRepeatedLines) {
    const Loaded l = load(GetParam().file);
    for (const auto& p : l.doc.problems) {
        ADD_FAILURE() << GetParam().file << " " << p;
    }
    EXPECT_NE(l.doc.section("TEXT"), nullptr);
    EXPECT_NE(l.doc.section("LIGHT"), nullptr);
    EXPECT_NE(l.doc.section("MODE"), nullptr);
}

TEST_P(LanguageFileTest, DefinesEveryRequiredKeyWithAText) {
    const Loaded l = load(GetParam().file);
    for (const auto& k : requiredKeys()) {
        const IniEntry* e = l.doc.entry(k.section, k.key);
        if (e == nullptr) {
            ADD_FAILURE() << GetParam().file << ": [" << k.section << "] " << k.key
                          << " is missing";
            continue;
        }
        EXPECT_FALSE(e->value.empty()) << GetParam().file << ": " << k.key << " is empty";
    }
}

TEST_P(LanguageFileTest, DefinesNothingTheProgramDoesNotAskFor) {
    // A misspelt key would sit unused while the program shows "#Error" for the real one.
    const Loaded l = load(GetParam().file);
    const auto keys = requiredKeys();
    for (const auto& s : l.doc.sections) {
        for (const auto& e : s.entries) {
            const bool known = std::any_of(keys.begin(), keys.end(), [&](const RequiredKey& k) {
                return equalsIgnoringCase(k.section, s.name) && equalsIgnoringCase(k.key, e.key);
            });
            EXPECT_TRUE(known) << GetParam().file << " line " << e.line << ": [" << s.name << "] "
                               << e.key << " is not a key the program uses";
        }
    }
}

TEST_P(LanguageFileTest, FormatsCarryExactlyTheirOneConversion) {
    const Loaded l = load(GetParam().file);
    for (const auto& k : requiredKeys()) {
        const IniEntry* e = l.doc.entry(k.section, k.key);
        if (e == nullptr) {
            continue; // reported by DefinesEveryRequiredKeyWithAText
        }
        const auto conversions = printfConversions(e->value);
        if (k.format == FormatKind::None) {
            EXPECT_TRUE(conversions.empty())
                << GetParam().file << ": " << k.key
                << " is shown as it stands but looks like a format: " << e->value;
            continue;
        }
        ASSERT_EQ(conversions.size(), 1u) << GetParam().file << ": " << k.key << " = " << e->value;
        EXPECT_TRUE(conversionFits(conversions.front(), k.format))
            << GetParam().file << ": " << k.key << " has " << conversions.front();
    }
}

TEST_P(LanguageFileTest, TextsSurviveTheLookupUnchanged) {
    // The lookup keeps 259 UTF-16 units and, like every private-profile reader, drops blanks
    // around a value; a text must not depend on either. Texts that are glued to the next text
    // use a no-break space instead.
    const Loaded l = load(GetParam().file);
    for (const auto& s : l.doc.sections) {
        for (const auto& e : s.entries) {
            EXPECT_LE(utf16Length(e.value), 259u) << GetParam().file << ": " << e.key;
            if (e.value.empty()) {
                continue;
            }
            const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
            EXPECT_FALSE(isBlank(e.value.front()) || isBlank(e.value.back()))
                << GetParam().file << ": " << e.key << " starts or ends with a blank";
            const auto cps = decodeUtf8(e.value);
            EXPECT_TRUE(std::none_of(cps.begin(), cps.end(),
                                     [](char32_t c) { return c < 0x20 || c == 0x7F; }))
                << GetParam().file << ": " << e.key << " holds a control character";
            // Quotes around a whole value are taken away by private-profile readers.
            const bool quoted = e.value.size() >= 2 &&
                                (e.value.front() == '"' || e.value.front() == '\'') &&
                                e.value.back() == e.value.front();
            EXPECT_FALSE(quoted) << GetParam().file << ": " << e.key;
        }
    }
}

TEST_P(LanguageFileTest, KeyNamesAreDistinct) {
    // Two keys with one name could not be told apart in a tooltip, a picker list or by name
    // on the command line.
    const Loaded l = load(GetParam().file);
    std::map<std::string, std::string> byName;
    for (const auto& k : requiredKeys()) {
        const IniEntry* e = l.doc.entry(k.section, k.key);
        if (e == nullptr || !isKeyName(k.key)) {
            continue;
        }
        std::string folded = e->value;
        std::transform(folded.begin(), folded.end(), folded.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const auto [it, fresh] = byName.emplace(folded, k.key);
        EXPECT_TRUE(fresh) << GetParam().file << ": " << k.key << " and " << it->second
                           << " are both named " << e->value;
    }
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, LanguageFileTest, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<LanguageFile>& info) {
                             return info.param.language;
                         });

TEST(EnglishFile, NamesKeysAsTheCommandLineDoes) {
    // tavrixctl takes and prints key names from its own English table; a person who reads a
    // name in a tooltip must be able to type it on the command line.
    const Loaded english = load("Lang0409.ini");
    int compared = 0;
    for (const EnglishText& t : englishKeyNameTexts()) {
        const IniEntry* e = english.doc.entry("TEXT", t.key);
        ASSERT_NE(e, nullptr) << t.key;
        EXPECT_EQ(e->value, t.text) << t.key;
        ++compared;
    }
    EXPECT_EQ(compared, 137 + 18 + 1); // key names, media names, UNKNOWN_KEY
}

// ---- through the program's own reader ----

class FixedLanguage : public LanguageSettings {
public:
    std::optional<std::uint32_t> storedLanguageId() const override { return 1033; }
    void storeLanguageId(std::uint32_t) override {}
    std::uint32_t systemLanguageId() const override { return 1033; }
};

TEST_P(LanguageFileTest, ProgramReadsEveryTextAsWritten) {
    // The strict reader above and the program's private-profile reader must agree on every
    // text, and the formats must pass the program's own safety check and take their argument.
    FixedLanguage settings;
    const LanguageTexts texts(kDataDir, settings);
    int index = -1;
    for (int i = 0; i < 4; ++i) {
        if (texts.languageFile(i).filename() == GetParam().file) {
            index = i;
        }
    }
    ASSERT_GE(index, 0) << "the program does not know " << GetParam().file;
    const Loaded l = load(GetParam().file);
    for (const auto& k : requiredKeys()) {
        const IniEntry* e = l.doc.entry(k.section, k.key);
        if (e == nullptr) {
            continue;
        }
        std::string read;
        if (k.section == "TEXT") {
            read = texts.textOf(k.key, index);
        } else if (k.section == "LIGHT") {
            read = texts.lightTextOf(k.key, index);
        } else {
            read = texts.modeTextOf(std::stoi(k.key), index);
        }
        EXPECT_EQ(read, e->value) << GetParam().file << ": " << k.key;

        if (k.format == FormatKind::Integer) {
            const std::string filled = texts.formatTextOf(k.key, 100);
            EXPECT_NE(filled, e->value) << k.key << " was not accepted as a format";
            EXPECT_TRUE(filled.find("100") != std::string::npos ||
                        filled.find("64") != std::string::npos)
                << filled;
        } else if (k.format == FormatKind::String) {
            const std::string filled =
                texts.formatTextOf(k.key, std::string_view("/home/u/keys.fwc"));
            EXPECT_NE(filled.find("/home/u/keys.fwc"), std::string::npos) << filled;
        }
    }
}

// ---- each file in its own language ----

struct Translated {
    const char* file;
    bool cjk;
};

void PrintTo(const Translated& t, std::ostream* os) {
    *os << t.file;
}

class TranslationTest : public ::testing::TestWithParam<Translated> {};

TEST_P(TranslationTest, ProgramTextsAreTranslated) {
    const Loaded english = load("Lang0409.ini");
    const Loaded other = load(GetParam().file);
    int programTexts = 0;
    int same = 0;
    int withCjk = 0;
    for (const auto& k : requiredKeys()) {
        if (!isProgramText(k) && k.section == "TEXT") {
            continue;
        }
        const IniEntry* en = english.doc.entry(k.section, k.key);
        const IniEntry* tr = other.doc.entry(k.section, k.key);
        if (en == nullptr || tr == nullptr) {
            continue;
        }
        ++programTexts;
        same += en->value == tr->value ? 1 : 0;
        withCjk += containsCjk(tr->value) ? 1 : 0;
    }
    ASSERT_GT(programTexts, 100);
    // A few words are the same in both languages ("OK", "Macros", "Direction"); a copied
    // English file is not.
    EXPECT_LT(same * 10, programTexts)
        << same << " of " << programTexts << " texts are the English ones";
    if (GetParam().cjk) {
        EXPECT_GT(withCjk * 10, programTexts * 9)
            << "only " << withCjk << " of " << programTexts << " texts hold Chinese characters";
    } else {
        EXPECT_EQ(withCjk, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslationTest,
                         ::testing::Values(Translated{"Lang0804.ini", true},
                                           Translated{"Lang0404.ini", true},
                                           Translated{"Lang040C.ini", false}),
                         [](const ::testing::TestParamInfo<Translated>& info) {
                             return std::string(info.param.file).substr(4, 4);
                         });

TEST(ChineseScripts, SimplifiedAndTraditionalFilesDoNotMix) {
    // Pairs of the same character in its simplified and traditional form, among the ones these
    // files use most; the simplified file must not hold the traditional form and vice versa.
    const std::u32string simplified =
        U"键设灯颜认删录据档钮择开关单选项实时计贴复盘区标权驱动载图为这个误";
    const std::u32string traditional =
        U"鍵設燈顏認刪錄據檔鈕擇開關單選項實時計貼複盤區標權驅動載圖為這個誤";
    ASSERT_EQ(simplified.size(), traditional.size());
    const auto hans = decodeUtf8(load("Lang0804.ini").bytes);
    const auto hant = decodeUtf8(load("Lang0404.ini").bytes);
    for (std::size_t i = 0; i < simplified.size(); ++i) {
        if (simplified[i] == traditional[i]) {
            continue; // same in both scripts
        }
        EXPECT_EQ(hans.find(traditional[i]), std::u32string::npos)
            << "traditional U+" << std::hex << static_cast<unsigned>(traditional[i])
            << " in the simplified file";
        EXPECT_EQ(hant.find(simplified[i]), std::u32string::npos)
            << "simplified U+" << std::hex << static_cast<unsigned>(simplified[i])
            << " in the traditional file";
    }
}

// ---- the readers above must be able to fail ----

TEST(DataReaders, FindMalformedUtf8) {
    struct Case {
        std::string bytes;
        std::optional<std::size_t> bad;
    };
    const Case cases[] = {
        {"plain", std::nullopt}, {"\xE9\x94\xAE", std::nullopt}, // a CJK character
        {"ab\xC3", 2},                                           // cut short
        {"\xC0\xAF", 0},                                         // overlong slash
        {"x\xED\xA0\x80", 1},                                    // surrogate
        {"\xF4\x90\x80\x80", 0},                                 // above U+10FFFF
        {"caf\xE9", 3},                                          // Latin-1, not UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(firstInvalidUtf8(c.bytes), c.bad) << c.bytes;
    }
}

TEST(DataReaders, SeeEveryConversion) {
    struct Case {
        const char* text;
        FormatKind kind;
        std::size_t count;
        bool fits;
    };
    const Case cases[] = {
        {"at most %d macros", FormatKind::Integer, 1, true},
        {"key 0x%04X", FormatKind::Integer, 1, true},
        {"100%% sure, %d", FormatKind::Integer, 1, true},
        {"%s%s%n", FormatKind::String, 3, true}, // the count gives it away
        {"%999999d", FormatKind::Integer, 1, false},
        {"%s", FormatKind::Integer, 1, false},
        {"%d", FormatKind::String, 1, false},
        {"trailing %", FormatKind::Integer, 1, false},
        {"%ls", FormatKind::String, 1, false},
        {"%.3d", FormatKind::Integer, 1, false},
    };
    for (const auto& c : cases) {
        const auto conversions = printfConversions(c.text);
        EXPECT_EQ(conversions.size(), c.count) << c.text;
        if (!conversions.empty()) {
            EXPECT_EQ(conversionFits(conversions.front(), c.kind), c.fits) << c.text;
        }
    }
}

TEST(DataReaders, ReportRepeatedAndStrayLines) {
    const IniDocument doc = parseIni("orphan=1\n[TEXT]\nA=x\na=y\nno equals sign\n[text]\n");
    EXPECT_EQ(doc.problems.size(), 4u);
    ASSERT_NE(doc.entry("text", "A"), nullptr);
    EXPECT_EQ(doc.entry("text", "A")->value, "x"); // first match wins, as in the program
}

} // namespace
} // namespace tavrix::datatest
