/*
 * Checks INI handling at two levels: IniDocument parses, searches and edits bytes in memory, and
 * CIniFile does lookups and read-modify-write on a path. The lookup rules run as a table of small
 * inputs, while the edit tests compare whole serialized texts, so a change to an unrelated line
 * shows up as well. The file tests often keep one CIniFile alive while the file beneath it is
 * edited, replaced or removed, because a lookup or write must start from what is on disk now. Each
 * of them declares its TempFolder before the CIniFile, so the folder outlives the object that uses
 * it.
 */
#include "ui/IniFile.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace tavrix {
namespace {

using testsupport::TempFolder;

// An empty string and nothing are different expectations here: "k=" must be found with an empty
// value, while an absent key must not be found at all.
struct LookupCase {
    const char* name;
    const char* content;
    const char* section;
    const char* key;
    std::optional<std::string> expected; // nothing = missing, the caller's default applies
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in place of
// a dump of the struct's bytes, so it has to stay in the namespace of LookupCase.
void PrintTo(const LookupCase& c, std::ostream* os) {
    *os << c.name;
}

class IniLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(IniLookup, FindsWhatThePrivateProfileRulesFind) {
    const auto& c = GetParam();
    const auto doc = IniDocument::parse(c.content);
    const auto found = doc.find(c.section, c.key);
    if (c.expected) {
        // Fatal on purpose: the next line dereferences the optional, which is undefined when it is
        // empty.
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(std::string(*found), *c.expected);
    } else {
        // The message is evaluated only when the expectation fails, that is when found holds a
        // value, so the dereference is valid there.
        EXPECT_FALSE(found.has_value()) << "found: " << std::string(*found);
    }
}

// In firstSectionCounts, [a] repeats [A] because names compare without case, and the search ends
// with the first of the two, so k=late is not found. The hashComment case asks for the key "# k",
// the name the line would have if it were taken as an entry. Each case name becomes part of a test
// name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Semantics, IniLookup,
    ::testing::Values(
        LookupCase{"plain", "[A]\nk=v\n", "A", "k", "v"},
        LookupCase{"sectionCase", "[Screen]\nMain=a.jpg\n", "SCREEN", "Main", "a.jpg"},
        LookupCase{"keyCase", "[A]\nMain=a.jpg\n", "a", "MAIN", "a.jpg"},
        LookupCase{"firstKeyWins", "[A]\nk=first\nK=second\n", "A", "k", "first"},
        LookupCase{"firstSectionCounts", "[A]\nx=1\n[B]\n[a]\nk=late\n", "A", "k", std::nullopt},
        LookupCase{"repeatedSectionKeepsFirstValues", "[A]\nk=1\n[A]\nk=2\n", "A", "k", "1"},
        LookupCase{"blanksAroundNamesAndValue", "  [ A ]  \n\t k \t=\t v w \t\n", "A", "k", "v w"},
        LookupCase{"emptyValueIsEmpty", "[A]\nk=\n", "A", "k", ""},
        LookupCase{"blankValueIsEmpty", "[A]\nk=   \n", "A", "k", ""},
        LookupCase{"missingKey", "[A]\nk=v\n", "A", "other", std::nullopt},
        LookupCase{"missingSection", "[A]\nk=v\n", "B", "k", std::nullopt},
        LookupCase{"keyInOtherSection", "[A]\n[B]\nk=v\n", "A", "k", std::nullopt},
        LookupCase{"keyBeforeAnySection", "k=v\n[A]\n", "A", "k", std::nullopt},
        LookupCase{"doubleQuotesDropped", "[A]\nk=\" padded \"\n", "A", "k", " padded "},
        LookupCase{"singleQuotesDropped", "[A]\nk='x'\n", "A", "k", "x"},
        LookupCase{"unmatchedQuoteKept", "[A]\nk=\"x\n", "A", "k", "\"x"},
        LookupCase{"equalsInValue", "[A]\nLink=https://a.b/?q=1\n", "A", "Link",
                   "https://a.b/?q=1"},
        LookupCase{"semicolonComment", "[A]\n;k=hidden\n", "A", "k", std::nullopt},
        LookupCase{"hashComment", "[A]\n# k=hidden\n", "A", "# k", std::nullopt},
        LookupCase{"lineWithoutEquals", "[A]\nk\n", "A", "k", std::nullopt},
        LookupCase{"crlfLines", "[A]\r\nk=v\r\nj=w\r\n", "A", "j", "w"},
        LookupCase{"crOnlyLines", "[A]\rk=v\r", "A", "k", "v"},
        LookupCase{"noFinalLineBreak", "[A]\nk=v", "A", "k", "v"},
        LookupCase{"headerWithoutClose", "[A\nk=v\n", "A", "k", "v"},
        LookupCase{"textAfterHeader", "[A] ; note\nk=v\n", "A", "k", "v"},
        LookupCase{"utf8Value", "[TEXT]\nMAIN_CAPTION=键盘设置\n", "TEXT", "MAIN_CAPTION",
                   "键盘设置"},
        LookupCase{"utf8Bom", "\xEF\xBB\xBF[A]\nk=v\n", "A", "k", "v"}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds the bytes of a UTF-16 file, byte order mark first. "[" is 0x005B, so little endian gives
// FF FE 5B 00 and big endian FE FF 00 5B. The loop goes over code units, so a character outside
// the basic plane comes through as its two surrogates.
std::string utf16(std::u16string_view text, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : text) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
    return out;
}

TEST(IniEncoding, Utf16FilesWithAByteOrderMarkAreRead) {
    for (const bool bigEndian : {false, true}) {
        // U+1F600 takes two UTF-16 units, D83D DE00, which the parser has to join into one
        // four-byte UTF-8 character; converting unit by unit would break it.
        const auto doc = IniDocument::parse(
            utf16(u"[TEXT]\r\nPROFILE_1=Profil \u00e9t\u00e9 \U0001F600\r\n", bigEndian));
        const auto found = doc.find("text", "profile_1");
        ASSERT_TRUE(found.has_value()) << bigEndian;
        EXPECT_EQ(std::string(*found), "Profil \u00e9t\u00e9 \U0001F600");
        EXPECT_EQ(doc.encoding(), bigEndian ? IniEncoding::Utf16Be : IniEncoding::Utf16Le);
    }
}

TEST(IniEncoding, BrokenUtf16DoesNotEndTheRead) {
    // A lone high surrogate and an odd last byte.
    std::string bytes = utf16(u"[A]\nk=x", false);
    // The length is given because the first byte is zero; without it the string would end at once
    // and nothing would be added. In little endian the two bytes are U+D800.
    bytes += std::string("\x00\xD8", 2);
    // Each call to utf16 starts with a byte order mark; substr(2) removes the second one, which
    // would otherwise land inside the value.
    bytes += utf16(u"y\n", false).substr(2);
    bytes += "\x41";
    const auto doc = IniDocument::parse(bytes);
    ASSERT_TRUE(doc.find("A", "k").has_value());
    // The lone surrogate becomes one U+FFFD and the y after it survives. The odd byte comes after
    // the line break, so it cannot touch this value.
    EXPECT_EQ(std::string(*doc.find("A", "k")), "x\uFFFDy");
}

TEST(IniDocumentEdit, NewKeyGoesAtTheEndOfItsSectionAndKeepsEverythingElse) {
    auto doc = IniDocument::parse("; header comment\r\n[A]\r\nk=1\r\n\r\n[B]\r\nj=2\r\n");
    ASSERT_TRUE(doc.set("a", "new", "3"));
    // The new line follows the last entry of [A], before the blank line that separates the
    // sections, and takes the CRLF ending used by the rest of the file.
    EXPECT_EQ(doc.serialize(), "; header comment\r\n[A]\r\nk=1\r\nnew=3\r\n\r\n[B]\r\nj=2\r\n");
}

TEST(IniDocumentEdit, ExistingKeyIsRewrittenInPlaceWithItsSpelling) {
    auto doc = IniDocument::parse("[A]\nDengCheck = 0 ; old\nx=1\n");
    ASSERT_TRUE(doc.set("a", "dengcheck", "1"));
    // The whole line is rebuilt as key=value: the file's spelling DengCheck wins over the caller's
    // dengcheck, but the blanks around the equals sign and the "; old" tail are gone.
    EXPECT_EQ(doc.serialize(), "[A]\nDengCheck=1\nx=1\n");
}

TEST(IniDocumentEdit, NewSectionIsAppendedAndLineBreaksInValuesCannotAddLines) {
    // The last line has no line break, so set must add one before the new header; otherwise [B]
    // would become part of k's value.
    auto doc = IniDocument::parse("[A]\nk=1");
    // Each line break character turns into one blank, so "[C]" stays inside the value of j and
    // cannot open a section.
    ASSERT_TRUE(doc.set("B", "j", "two\nlines\r[C]"));
    EXPECT_EQ(doc.serialize(), "[A]\nk=1\n[B]\nj=two lines [C]\n");
    EXPECT_FALSE(doc.hasSection("C"));
}

// A refused name must leave the document untouched, hence the single comparison at the end.
// Written out, the key "a=b" would give the line "a=b=v", which reads back as the key a with the
// value "b=v".
TEST(IniDocumentEdit, NamesThatCannotBeWrittenAreRefused) {
    auto doc = IniDocument::parse("[A]\nk=1\n");
    EXPECT_FALSE(doc.set("A", "a=b", "v"));
    EXPECT_FALSE(doc.set("A]", "k", "v"));
    EXPECT_FALSE(doc.set("A", "", "v"));
    EXPECT_FALSE(doc.set("A", "x\ny", "v"));
    EXPECT_FALSE(doc.set("A", "\xFF\xFEkey", "v")); // could not survive a UTF-16 file
    EXPECT_EQ(doc.serialize(), "[A]\nk=1\n");
}

TEST(IniDocumentEdit, Utf16FileIsWrittenBackInUtf16) {
    auto doc = IniDocument::parse(utf16(u"[A]\r\nk=1\r\n", false));
    ASSERT_TRUE(doc.set("A", "k", "\u00e9"));
    EXPECT_EQ(doc.serialize(), utf16(u"[A]\r\nk=\u00e9\r\n", false));
}

TEST(IniDocumentEdit, RemoveDropsOnlyThatKey) {
    auto doc = IniDocument::parse("[A]\nk=1\nj=2\n");
    EXPECT_TRUE(doc.remove("A", "K"));
    // The second call returns false because the key is already gone; the result tells whether
    // anything was removed.
    EXPECT_FALSE(doc.remove("A", "K"));
    EXPECT_EQ(doc.serialize(), "[A]\nj=2\n");
}

// Listings follow the lookup rules: the duplicate 2 is named once, and the later [mode] counts as
// a repeat of [MODE], so neither its name nor its key 9 appears.
TEST(IniDocumentListing, KeysAndSectionsInFileOrder) {
    const auto doc = IniDocument::parse("[MODE]\n2=b\n1=a\n2=dup\n[LIGHT]\n[mode]\n9=z\n");
    EXPECT_EQ(doc.keys("Mode"), (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(doc.sections(), (std::vector<std::string>{"MODE", "LIGHT"}));
}

TEST(IniFileRead, MissingFileGivesTheDefault) {
    TempFolder dir;
    CIniFile file(dir.file("absent.ini"));
    EXPECT_EQ(file.readString("A", "k", "1,1,1,1,x"), "1,1,1,1,x");
    EXPECT_EQ(file.readInt("A", "k", 7), 7);
    // With no file there is no document, so a caller has to test the pointer before using it.
    EXPECT_EQ(file.document(), nullptr);
}

// The size counts one place for a terminator, as a C buffer would: 5 gives four characters, and
// the default size gives 259. The caller's default is cut the same way, "default" with size 4 to
// "def", and size 0 gives an empty string.
TEST(IniFileRead, ValuesAreCutToTheCallersBufferInCharacters) {
    TempFolder dir;
    const std::string longAscii(400, 'a');
    std::string longCjk;
    for (int i = 0; i < 300; ++i)
        longCjk += "键";
    CIniFile file(dir.write("t.ini", "[A]\nascii=" + longAscii + "\ncjk=" + longCjk + "\n"));
    EXPECT_EQ(file.readString("A", "ascii", ""), std::string(259, 'a'));
    EXPECT_EQ(file.readString("A", "ascii", "", 5), "aaaa");
    const auto cjk = file.readString("A", "cjk", "");
    EXPECT_EQ(cjk.size(), 259u * 3u); // 259 whole characters, none split
    EXPECT_EQ(file.readString("A", "missing", "default", 4), "def");
    EXPECT_EQ(file.readString("A", "ascii", "", 0), "");
}

// Reading skips leading blanks and stops at the first character that is no digit, so " -3x" gives
// -3. Text without a number gives the caller's default, and a number too large for int is held at
// its maximum.
TEST(IniFileRead, NumbersAreReadLikePercentD) {
    TempFolder dir;
    CIniFile file(dir.write("t.ini", "[P]\nplain=12\nblank= -3x\nword=abc\nempty=\n"
                                     "huge=99999999999\n"));
    EXPECT_EQ(file.readInt("P", "plain", 0), 12);
    EXPECT_EQ(file.readInt("P", "blank", 0), -3);
    EXPECT_EQ(file.readInt("P", "word", 5), 5);
    EXPECT_EQ(file.readInt("P", "empty", 5), 5);
    EXPECT_EQ(file.readInt("P", "huge", 0), 2147483647);
}

TEST(IniFileRead, AnEditedFileIsSeenAtTheNextLookup) {
    TempFolder dir;
    const auto path = dir.write("t.ini", "[A]\nk=old\n");
    CIniFile file(path);
    EXPECT_EQ(file.readString("A", "k", ""), "old");
    dir.write("t.ini", "[A]\nk=newer\n");
    EXPECT_EQ(file.readString("A", "k", ""), "newer");
    std::filesystem::remove(path);
    EXPECT_EQ(file.readString("A", "k", "gone"), "gone");
}

TEST(IniFileRead, ASameSizeEditRightAfterAReadIsSeen) {
    // Two writes within one tick of the file system clock: size and time alike stay the same
    // (the time is put back explicitly, as a coarse clock would leave it); only the content
    // tells them apart.
    TempFolder dir;
    const auto path = dir.write("t.ini", "[A]\nk=old\n");
    const auto tick = std::filesystem::last_write_time(path);
    CIniFile file(path);
    EXPECT_EQ(file.readString("A", "k", ""), "old");
    dir.write("t.ini", "[A]\nk=new\n");
    std::filesystem::last_write_time(path, tick);
    EXPECT_EQ(file.readString("A", "k", ""), "new");
    // The second round does the same after a refresh, so noticing only the first such edit is not
    // enough.
    dir.write("t.ini", "[A]\nk=NEW\n");
    std::filesystem::last_write_time(path, tick);
    EXPECT_EQ(file.readString("A", "k", ""), "NEW");
}

TEST(IniFileWrite, CreatesTheFileAndKeepsOtherContentOnLaterWrites) {
    TempFolder dir;
    const auto path = dir.file("wskb.ini");
    CIniFile file(path);
    ASSERT_TRUE(file.writeString("KEYCOLOR", "DengCheck", "1"));
    EXPECT_EQ(TempFolder::read(path), "[KEYCOLOR]\nDengCheck=1\n");

    // The file is replaced behind the CIniFile that last wrote it. The next write must start from
    // this content; using what it remembered would drop the comment and [Other].
    dir.write("wskb.ini", "; kept\n[Other]\nx=1\n[KEYCOLOR]\nDengCheck=1\n");
    ASSERT_TRUE(file.writeString("keycolor", "dengcheck", "0"));
    EXPECT_EQ(TempFolder::read(path), "; kept\n[Other]\nx=1\n[KEYCOLOR]\nDengCheck=0\n");
    EXPECT_EQ(file.readString("KEYCOLOR", "DengCheck", ""), "0");
}

// A write puts a new file in place by rename, so the old mode has to be carried over or a private
// file could become readable to others.
TEST(IniFileWrite, KeepsTheFilesPermissions) {
    TempFolder dir;
    const auto path = dir.write("private.ini", "[S]\nk=1\n");
    namespace fs = std::filesystem;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    CIniFile file(path);
    ASSERT_TRUE(file.writeString("S", "k", "2"));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(IniFileWrite, LeavesNoTemporaryFilesBehind) {
    TempFolder dir;
    CIniFile file(dir.file("a.ini"));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(file.writeString("S", "k" + std::to_string(i), "v"));
    int entries = 0;
    // The iterator gives every entry, whatever its name, so a leftover of any kind raises the
    // count.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(file.readString("S", "k4", ""), "v");
}

TEST(IniFileWrite, AFailedWriteLeavesTheOldFileWhole) {
    TempFolder dir;
    // The folder of the file does not exist, so the temporary file cannot be made.
    CIniFile nowhere(dir.file("missing-folder") / "a.ini");
    EXPECT_FALSE(nowhere.writeString("S", "k", "v"));

    // The target is a folder that holds a file: the rename over it must fail, and the folder
    // and its content stay.
    const auto blocked = dir.file("blocked.ini");
    std::filesystem::create_directories(blocked / "inside");
    CIniFile file(blocked);
    EXPECT_FALSE(file.writeString("S", "k", "v"));
    EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    // The one entry is blocked.ini itself, so this also shows that the first failed write did not
    // create missing-folder.
    EXPECT_EQ(entries, 1); // no temporary file left
}

TEST(IniFileWrite, RemoveKeyRewritesTheFile) {
    TempFolder dir;
    const auto path = dir.write("a.ini", "[S]\nk=1\nj=2\n");
    CIniFile file(path);
    EXPECT_TRUE(file.removeKey("S", "k"));
    EXPECT_EQ(TempFolder::read(path), "[S]\nj=2\n");
    // Nothing is left to remove, and that is reported as false rather than as success.
    EXPECT_FALSE(file.removeKey("S", "k"));
}

} // namespace
} // namespace tavrix
