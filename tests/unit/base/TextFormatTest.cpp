/*
 * Checks formatting with format strings that may be wrong: a format is filled in only when it
 * holds exactly one conversion of the expected kind, and otherwise comes back unchanged. The table
 * suites cover integer and string arguments, and further tests cover the length bound and
 * isSafeFormat. The closing tests cover the UTF-8 helpers for validity, counting and truncation by
 * character.
 */
#include "base/TextFormat.h"

#include <gtest/gtest.h>
#include <string>

namespace tavrix {
namespace {

struct IntegerCase {
    const char* format;
    long long value;
    const char* expected;
};

class IntegerFormat : public ::testing::TestWithParam<IntegerCase> {};

// A refused format is expected back as it stands, so in those rows expected simply repeats format.
TEST_P(IntegerFormat, FillsOnlyASingleIntegerConversion) {
    const auto& c = GetParam();
    EXPECT_EQ(formatWithInteger(c.format, c.value), c.expected) << c.format;
}

// "%%" may stand beside the one conversion and becomes a single percent sign: "100%% sure: %-5d|"
// with 7 gives the digit and four spaces before the bar. "%260d" is refused, while a test below
// accepts a width of 259.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerFormat,
    ::testing::Values(
        IntegerCase{"At most %d macros.", 50, "At most 50 macros."},
        IntegerCase{"Key 0x%04X", 0x64, "Key 0x0064"}, IntegerCase{"Key %u", 100, "Key 100"},
        IntegerCase{"%i%%", 40, "40%"}, IntegerCase{"100%% sure: %-5d|", 7, "100% sure: 7    |"},
        IntegerCase{"%+ld ms", 65535, "+65535 ms"},
        IntegerCase{"%hx", 0x1FFFF, "1ffff"}, // the length modifier cannot narrow the argument
        IntegerCase{"%.3o", 8, "010"},
        // Hostile or mistaken formats are shown as they stand.
        IntegerCase{"%s%s%n", 1, "%s%s%n"}, IntegerCase{"%n", 1, "%n"},
        IntegerCase{"%999999d", 1, "%999999d"}, IntegerCase{"%.999999d", 1, "%.999999d"},
        IntegerCase{"%260d", 1, "%260d"}, IntegerCase{"%*d", 1, "%*d"},
        IntegerCase{"%1$d", 1, "%1$d"}, IntegerCase{"no conversion", 1, "no conversion"},
        IntegerCase{"%d and %d", 1, "%d and %d"}, IntegerCase{"%s", 1, "%s"},
        IntegerCase{"%f", 1, "%f"}, IntegerCase{"%lld%", 1, "%lld%"},
        IntegerCase{"trailing %", 1, "trailing %"}, IntegerCase{"%lllld", 1, "%lllld"},
        IntegerCase{"", 1, ""}));

struct StringCase {
    const char* format;
    const char* value;
    const char* expected;
};

class StringFormat : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringFormat, FillsOnlyASingleStringConversion) {
    const auto& c = GetParam();
    EXPECT_EQ(formatWithString(c.format, c.value), c.expected) << c.format;
}

// The dash flag, a width and a precision are accepted for strings, while the plus flag and the "l"
// modifier make the format come back unfilled.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringFormat,
    ::testing::Values(StringCase{"%s is not a profile file.", "/tmp/a.fwc",
                                 "/tmp/a.fwc is not a profile file."},
                      StringCase{"[%-6s]", "ab", "[ab    ]"},
                      StringCase{"[%4s]", "é", "[   é]"},  // width counts characters
                      StringCase{"[%.2s]", "éèà", "[éè]"}, // never cuts inside one
                      StringCase{"%s", "100%d", "100%d"},  // the path is data, not format
                      StringCase{"%s%s%n", "x", "%s%s%n"}, StringCase{"%d", "x", "%d"},
                      StringCase{"%+s", "x", "%+s"}, StringCase{"%ls", "x", "%ls"},
                      StringCase{"%999999s", "x", "%999999s"}, StringCase{"none", "x", "none"}));

TEST(TextFormat, ResultsAreCutTo259CharactersAtACharacterBoundary) {
    std::string format;
    for (int i = 0; i < 200; ++i)
        format += "é";
    format += " %s";
    std::string path(200, 'p');
    const auto out = formatWithString(format, path);
    // The 200 accented letters take two bytes each and the space takes one, which leaves 259 - 200
    // - 1 = 58 characters of the path.
    EXPECT_EQ(out.size(), 200u * 2u + 1u + 58u); // 259 characters, the é's whole

    // The largest width that fits the bound: 258 spaces and then the digit.
    const auto wide = formatWithInteger("%259d", 5);
    EXPECT_EQ(wide.size(), 259u);
    EXPECT_EQ(wide.back(), '5');
}

TEST(TextFormat, ALargerBoundKeepsALongPathWholeButStillChecksTheFormat) {
    const std::string path = "/home/" + std::string(400, 'p') + "/backup.fwc";
    // Passing npos lifts the default bound of 259 characters, which this path of more than 400
    // would exceed.
    EXPECT_EQ(formatWithString("The file %s is bad.", path, std::string::npos),
              "The file " + path + " is bad.");
    EXPECT_EQ(formatWithString("[%.3s]", path, std::string::npos), "[/ho]");
    // The bound has no say in whether a format is accepted: two conversions are refused here too.
    EXPECT_EQ(formatWithString("%s%s", path, std::string::npos), "%s%s");
    EXPECT_EQ(formatWithString("%s", path, 10), path.substr(0, 10));
}

TEST(TextFormat, SafetyCheckMatchesTheKindOfArgument) {
    EXPECT_TRUE(isSafeFormat("%d", FormatArgument::Integer));
    EXPECT_FALSE(isSafeFormat("%d", FormatArgument::String));
    EXPECT_TRUE(isSafeFormat("%s", FormatArgument::String));
    EXPECT_FALSE(isSafeFormat("%s", FormatArgument::Integer));
    // A format without a conversion is not accepted either, even though "%%" reads no argument.
    EXPECT_FALSE(isSafeFormat("%%", FormatArgument::Integer));
}

} // namespace
} // namespace tavrix

#include "base/Utf8.h"

namespace tavrix {
namespace {

TEST(Utf8, BrokenSequencesCountOneByteEachAndAreNeverSplit) {
    EXPECT_TRUE(utf8IsValid("plain é 键 😀"));
    // The samples are a byte that can't occur in UTF-8, two sequences cut short, two overlong
    // forms, a surrogate and a value above U+10FFFF.
    for (const char* bad : {"\xFF", "\xC3", "\xE9\x94", "\xC0\xAF", "\xED\xA0\x80",
                            "\xF4\x90\x80\x80", "\xE0\x80\x80"})
        EXPECT_FALSE(utf8IsValid(bad)) << bad;
    // The letter, the broken byte and the two-byte character count as one each.
    EXPECT_EQ(utf8CharCount("a\xFF\xC3\xA9"), 3u);
    // The limit counts characters, so 1 keeps all three bytes of the first one.
    EXPECT_EQ(utf8Truncate("\xE9\x94\xAE\xE9\x94\xAE", 1), "\xE9\x94\xAE");
    EXPECT_EQ(utf8Truncate("\xE9\x94", 1), "\xE9"); // a broken byte is a character of its own
}

} // namespace
} // namespace tavrix
