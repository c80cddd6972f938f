// The macro record's byte form (it is part of every profile file) and the name helpers.
#include "macros/MacroRecord.h"

#include "base/LittleEndian.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace tavrix {
namespace {

// Gives each field a value of its own, stores the record and checks the bytes by offset, then
// loads them again. The layout pinned here is 500 bytes of name, cycles at 500, id at 506,
// actionCount at 508 and eight-byte actions from 512. Moving one of these offsets would make
// stored profiles unreadable.
TEST(MacroRecord, ByteFormPutsEveryFieldAtItsOffset) {
    auto record = std::make_unique<MacroRecord>();
    setMacroName(*record, u"Zz");
    record->cycles = 0xC7;
    record->isNew = 1;
    record->id = 0x0063;
    record->actionCount = 2;
    record->actions[0] = {0x01020304, 0x0171, 0};
    record->actions[1] = {25, 0x001E, 1};
    record->actions[1999] = {7, 8, 9}; // past actionCount, still stored as it is

    // Filling with 0xEE makes a skipped byte visible: the zeros expected at 501, 504 and 510 must
    // really have been written by the store.
    std::vector<std::uint8_t> bytes(kMacroRecordSize, 0xEE);
    storeMacroRecord(*record,
                     std::span<std::uint8_t, kMacroRecordSize>(bytes.data(), kMacroRecordSize));
    EXPECT_EQ(le::get16(bytes, 0), u'Z');
    EXPECT_EQ(le::get16(bytes, 2), u'z');
    EXPECT_EQ(le::get16(bytes, 4), 0) << "terminator";
    EXPECT_EQ(le::get16(bytes, 498), 0) << "the rest of the name field is zero";
    EXPECT_EQ(bytes[500], 0xC7);
    EXPECT_EQ(bytes[501], 0);
    EXPECT_EQ(le::get16(bytes, 502), 1);
    EXPECT_EQ(le::get16(bytes, 504), 0);
    EXPECT_EQ(le::get16(bytes, 506), 0x63);
    EXPECT_EQ(le::get16(bytes, 508), 2);
    EXPECT_EQ(le::get16(bytes, 510), 0);
    // An action is a four-byte delay and two two-byte fields, low byte first, so 0x01020304 comes
    // out as 04 03 02 01 and the second action starts at 520.
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 512, bytes.begin() + 528)),
              (std::vector<std::uint8_t>{0x04, 0x03, 0x02, 0x01, 0x71, 0x01, 0, 0, 25, 0, 0, 0,
                                         0x1E, 0, 1, 0}));
    // Action 1999 starts at 512 + 15992 = 16504, and its release field is six bytes further on, at
    // 16510.
    EXPECT_EQ(le::get32(bytes, 512 + 8 * 1999), 7u);
    EXPECT_EQ(le::get16(bytes, 512 + 8 * 1999 + 6), 9);

    const auto back = std::make_unique<MacroRecord>(loadMacroRecord(
        std::span<const std::uint8_t, kMacroRecordSize>(bytes.data(), kMacroRecordSize)));
    EXPECT_EQ(back->name, record->name);
    EXPECT_EQ(back->id, record->id);
    EXPECT_EQ(back->cycles, record->cycles);
    EXPECT_EQ(back->actions[0].delayMs, 0x01020304u);
    EXPECT_EQ(back->actions[1999].release, 9);
}

// The name field has 250 units and the last is kept for the terminator, so 400 units are cut to
// 249.
TEST(MacroRecord, NameIsCutTo249UnitsAndAlwaysTerminated) {
    MacroRecord record;
    setMacroName(record, std::u16string(400, u'q'));
    EXPECT_EQ(macroNameLength(record), 249u);
    EXPECT_EQ(record.name[249], u'\0');
    // A record read from a file may have no terminator at all; the length still stops at 249.
    record.name.fill(u'x');
    EXPECT_EQ(macroNameLength(record), 249u);
    setMacroName(record, u"short");
    EXPECT_EQ(macroName(record), u"short");
    // "short" ends at index 5. Index 6 would still hold an x if only a terminator had been
    // written.
    EXPECT_EQ(record.name[6], u'\0') << "the old longer name is cleared";
}

struct Utf8Case {
    const char* utf8;
    std::u16string utf16;
    const char* back; // what the UTF-16 gives when converted back
};

class TextConversionTest : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(TextConversionTest, ConvertsBothWays) {
    EXPECT_EQ(utf16FromUtf8(GetParam().utf8), GetParam().utf16);
    EXPECT_EQ(utf8FromUtf16(GetParam().utf16), GetParam().back);
}

// A byte that cannot be decoded becomes one U+FFFD, so the truncated E4 B8 gives two and the
// encoded surrogate ED A0 80 gives three. Such input does not survive the round trip, which is why
// the expected way back is a separate field.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextConversionTest,
    ::testing::Values(Utf8Case{"Macro 1", u"Macro 1", "Macro 1"},
                      Utf8Case{"\xC3\xA9\xE4\xB8\xAD", u"\u00e9\u4e2d", "\xC3\xA9\xE4\xB8\xAD"},
                      Utf8Case{"\xF0\x9F\x98\x80", u"\U0001F600", "\xF0\x9F\x98\x80"},
                      Utf8Case{"a\xFFz", u"a\uFFFDz", "a\xEF\xBF\xBDz"},
                      Utf8Case{"cut \xE4\xB8", u"cut \uFFFD\uFFFD", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
                      Utf8Case{"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD",
                               "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}));

TEST(TextConversion, LoneSurrogateBecomesReplacement) {
    const std::u16string lone = {u'a', static_cast<char16_t>(0xD800), u'b'};
    // The literal is split because a hex escape takes every hex digit that follows, and b is one.
    EXPECT_EQ(utf8FromUtf16(lone), "a\xEF\xBF\xBD"
                                   "b");
}

} // namespace
} // namespace tavrix
