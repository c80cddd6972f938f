/*
 * Checks that the table of keys is consistent and that lookups through it agree in both
 * directions. A key code picks a row, and the row supplies the virtual key, the key id, the usage
 * byte and the name key. The reverse lookups start from a key id, a virtual key, a whole keystroke
 * or a usage and must return one agreed code where several rows match. Lookups that find nothing
 * answer with 0, kNoKeyId, a null row or an empty usage pair, so the tests cover those edges along
 * with the regular keys. The name tests then follow a row's name key through the language texts to
 * the string shown to the user.
 */
#include "keys/KeyTable.h"

#include "tests/support/FakeTexts.h"

#include <gtest/gtest.h>
#include <set>

namespace tavrix {
namespace {

// --- The table data itself ------------------------------------------------------------------

TEST(KeyTableData, EveryPickerPositionBelongsToExactlyOneKey) {
    // Going from id to code and back must give the same id, which rules out gaps and two positions
    // sharing one code. The id just past the end has to answer 0.
    for (KeyId id = 0; id < kPickerKeyCount; ++id) {
        const KeyCode code = keyCodeFromKeyId(id);
        ASSERT_NE(code, 0) << "KeyId " << id;
        EXPECT_EQ(keyIdFromCode(code), id);
        EXPECT_FALSE(keyNameKey(code).empty()) << "KeyId " << id;
    }
    EXPECT_EQ(keyCodeFromKeyId(kPickerKeyCount), 0);
}

TEST(KeyTableData, SpecialKeyIdsAreContiguousAndOnlyF13IsNameless) {
    // The range 0x8001 to 0x802D holds 45 ids, the special keys counted in RowCountsAndEmptyRows.
    // The ids on either side, 0x8000 and 0x802E, must belong to no key.
    for (KeyId id = 0x8001; id <= 0x802D; ++id) {
        const KeyCode code = keyCodeFromKeyId(id);
        ASSERT_NE(code, 0) << std::hex << id;
        EXPECT_EQ(keyNameKey(code).empty(), code == keycode::kF13) << std::hex << code;
    }
    EXPECT_EQ(keyCodeFromKeyId(0x802E), 0);
    EXPECT_EQ(keyCodeFromKeyId(0x8000), 0);
}

TEST(KeyTableData, RowCountsAndEmptyRows) {
    int used = 0;
    std::set<std::string_view> nameKeys;
    for (const KeyTableRow& row : KeyTable) {
        // An empty row must be blank in these fields too. A leftover usage or virtual key could
        // otherwise be matched by a reverse lookup and yield a code that is no key.
        if (row.empty()) {
            EXPECT_EQ(row.usageByte, 0);
            EXPECT_EQ(row.primaryVk, 0);
            EXPECT_TRUE(row.nameKey.empty());
            continue;
        }
        ++used;
        if (!row.nameKey.empty()) nameKeys.insert(row.nameKey);
    }
    // 111 picker keys, the second Right Shift row and 45 special keys; F13 has no name and
    // Right Shift's two rows share one.
    EXPECT_EQ(used, 157);
    // 157 used rows, less the nameless F13 and less one for the name both Right Shift rows share,
    // leaves 155 distinct names. A name key used twice by mistake would lower the count.
    EXPECT_EQ(nameKeys.size(), 155u);
}

TEST(KeyTableData, SecondaryCodeDiffersOnlyOnTheKeypadDigitsAndPoint) {
    // The virtual keys the keypad sends with Num Lock off, by key code. For example, 0x47 is Num 7
    // and then sends 0x24, the virtual key of Home.
    const std::map<KeyCode, std::uint8_t> numLockOff = {
        {0x47, 0x24}, {0x48, 0x26}, {0x49, 0x21}, {0x4B, 0x25}, {0x4C, 0x0C}, {0x4D, 0x27},
        {0x4F, 0x23}, {0x50, 0x28}, {0x51, 0x22}, {0x52, 0x2D}, {0x53, 0x2E}};
    // Walks all rows, including empty ones, where both virtual keys must simply be equal.
    // codeFromKeyRow undoes the folding of extended keys, so the map can be searched by key code.
    for (KeyRow row = 0; row < kKeyTableRows; ++row) {
        const KeyCode code = codeFromKeyRow(row);
        const auto it = numLockOff.find(code);
        if (it == numLockOff.end()) {
            EXPECT_EQ(KeyTable[row].secondaryVk, KeyTable[row].primaryVk) << std::hex << code;
        } else {
            EXPECT_EQ(KeyTable[row].secondaryVk, it->second) << std::hex << code;
        }
    }
}

TEST(KeyTableData, ConsumerSlotsMatchTheMediaRows) {
    // Slot i stands for usage byte 0xC0 + i; the media key with that byte must send the slot's
    // usage, or a media key given as a plain key would play something else.
    EXPECT_EQ(ConsumerUsageTable[0], 0x0E9);
    EXPECT_EQ(ConsumerUsageTable[13], 0x0E2);
    EXPECT_EQ(ConsumerUsageTable[17], 0x0B5);
    // Slots 0 to 17 are in use and the rest are zero. A zero slot is no usage and must not be
    // found by a lookup; KeysOfUsages tests that with page 12, usage 0.
    for (std::size_t slot = 18; slot < ConsumerUsageTable.size(); ++slot)
        EXPECT_EQ(ConsumerUsageTable[slot], 0);
    // Follows each slot out and back. Slot 13 holds 0x0E2, which leads to key 0x120, and that key
    // reports page 7 with 0xC0 + 13 = 0xCD.
    for (std::size_t slot = 0; slot < 18; ++slot) {
        const KeyCode code = keyCodeFromUsage(usagepage::kConsumer, ConsumerUsageTable[slot]);
        ASSERT_NE(code, 0) << slot;
        EXPECT_EQ(usageFromKeyCode(code), (UsagePair{7, static_cast<std::uint16_t>(0xC0 + slot)}));
    }
}

// Expected contents of one row, found by its key code. An empty nameKey is a valid expectation and
// stands for a key without a name.
struct RowCase {
    KeyCode code;
    std::uint8_t vk;
    KeyId keyId;
    std::uint8_t usage;
    std::string_view nameKey;
};

class KeyTableRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(KeyTableRows, RowHoldsTheKeysCodes) {
    const RowCase c = GetParam();
    const KeyTableRow* row = keyTableRow(c.code);
    // Has to be an assertion, because the checks below dereference the row.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->primaryVk, c.vk);
    EXPECT_EQ(row->keyId, c.keyId);
    EXPECT_EQ(row->usageByte, c.usage);
    EXPECT_EQ(row->nameKey, c.nameKey);
}

// Beside ordinary keys, the list holds rows that are easy to confuse. Pause and Num Lock share
// scan code 0x45 and differ only in the extended bit, as 0x45 and 0x145. Pause and Break share
// usage 0x48. Right Shift has two rows that differ in nothing but their code.
INSTANTIATE_TEST_SUITE_P(
    StandardAndTellingRows, KeyTableRows,
    ::testing::Values(RowCase{0x1E, 0x41, 0x00, 0x04, "IDS_KEYBOARD_A"},
                      RowCase{0x2C, 0x5A, 0x19, 0x1D, "IDS_KEYBOARD_Z"},
                      RowCase{0x02, 0x31, 0x1A, 0x1E, "IDS_KEYBOARD_1"},
                      RowCase{0x0B, 0x30, 0x23, 0x27, "IDS_KEYBOARD_0"},
                      RowCase{0x01, 0x1B, 0x25, 0x29, "IDS_KEYBOARD_ESC"},
                      RowCase{0x29, 0xC0, 0x30, 0x35, "IDS_KEYBOARD_AID1"},
                      RowCase{0x35, 0xBF, 0x33, 0x38, "IDS_KEYBOARD_VIR"},
                      RowCase{0x3B, 0x70, 0x34, 0x3A, "IDS_KEYBOARD_F1"},
                      RowCase{0x58, 0x7B, 0x3F, 0x45, "IDS_KEYBOARD_F12"},
                      RowCase{0x152, 0x2D, 0x43, 0x49, "IDS_KEYBOARD_INSERT"},
                      RowCase{0x14D, 0x27, 0x4C, 0x4F, "IDS_KEYBOARD_RIGHT"},
                      RowCase{0x53, 0x6E, 0x5F, 0x63, "IDS_KEYBOARD_S_DEL"},
                      RowCase{0x45, 0x13, 0x41, 0x48, "IDS_KEYBOARD_PAUSE"},
                      RowCase{0x145, 0x90, 0x4F, 0x53, "IDS_KEYBOARD_NUM"},
                      RowCase{0x146, 0x03, 0x42, 0x48, "IDS_KEYBOARD_BREAK"},
                      RowCase{0x36, 0xA1, 0x67, 0xE5, "IDS_KEYBOARD_RSHIFT"},
                      RowCase{0x136, 0xA1, 0x67, 0xE5, "IDS_KEYBOARD_RSHIFT"},
                      RowCase{0x54, 0x2C, 0x8012, 0x00, "IDS_KEYBOARD_SYSREQ"},
                      RowCase{0x64, 0x7C, 0x802D, 0x00, ""},
                      RowCase{0x70, 0xFF, 0x8018, 0x88, "IDS_KEYBOARD_ROMA"},
                      RowCase{0x110, 0xB1, 0x8021, 0xD0, "MEDIA_PREV_TRACK_4"},
                      RowCase{0x119, 0xB0, 0x8022, 0xD1, "MEDIA_Next_TRACK_5"},
                      RowCase{0x15E, 0xFF, 0x8001, 0x81, "IDS_KEYBOARD_POWER"},
                      RowCase{0x171, 0x01, 0x6A, 0xF1, "IDS_KEYBOARD_MOU_LEFT"},
                      RowCase{0x17E, 0x9F, 0x8011, 0x00, "IDS_KEYBOARD_FUNC_CALENDAR"}));

// These codes are valid elsewhere as macro key slots, but they have no place in the key table.
// Looking them up must end in "no row" and must not read past the table.
TEST(KeyTableRows, MacroKeySlotsAndNonKeysHaveNoRow) {
    EXPECT_EQ(keyTableRow(0x200), nullptr);
    EXPECT_EQ(keyIdFromCode(0x200), kNoKeyId);
    EXPECT_EQ(keyIdFromCode(0x211), kNoKeyId);
    EXPECT_EQ(keyIdFromCode(0x080), kNoKeyId); // an empty row
    // A plain search for a matching keyId would stop at the first empty row, so kNoKeyId must be
    // turned away as a search value.
    EXPECT_EQ(keyCodeFromKeyId(kNoKeyId), 0);  // empty rows carry 0xFFFF too
}

// The round trip is not an identity here: 0x136 gives id 0x0067, and that id gives 0x036 back.
// Code that compares keys after such a trip has to allow for it.
TEST(KeyIdLookup, RightShiftFindsItsFirstRow) {
    EXPECT_EQ(keyCodeFromKeyId(0x0067), 0x036);
    EXPECT_EQ(keyIdFromCode(0x136), 0x0067);
}

// --- Virtual keys and keystrokes ------------------------------------------------------------

struct VkCase {
    // Wider than the one byte a virtual key needs, so that 0x100 and 0xFFFFFFFF can be passed in.
    // Cutting the latter to a byte would turn it into 0xFF.
    std::uint32_t vk;
    KeyCode code;
};

class VirtualKeys : public ::testing::TestWithParam<VkCase> {};

// A virtual key alone cannot always tell two keys apart, so the lookup needs a fixed preference.
// ResolveToTheirKey covers the case where the scan code is known as well.
TEST_P(VirtualKeys, MapToTheirKey) {
    EXPECT_EQ(keyCodeFromVk(GetParam().vk), GetParam().code) << std::hex << GetParam().vk;
}

// The generic Shift, Ctrl and Alt codes 0x10 to 0x12 go to the left keys, and 0x24 goes to Home,
// not to Num 7 with Num Lock off. 0xFF stands in several rows, among them 0x70 and 0x15E, so it
// cannot identify a key and must give 0. The mouse row 0x171 holds 0x01, yet no keystroke carries
// that code.
INSTANTIATE_TEST_SUITE_P(
    Table, VirtualKeys,
    ::testing::Values(VkCase{0x41, 0x1E}, VkCase{0x0D, 0x1C}, // Enter, never Num Enter
                      VkCase{0x10, 0x2A}, VkCase{0x11, 0x1D}, VkCase{0x12, 0x38},
                      VkCase{0x2C, 0x137}, // Print Screen, not Sys Req
                      VkCase{0xA1, 0x36}, VkCase{0xA3, 0x11D}, VkCase{0x13, 0x45},
                      VkCase{0x90, 0x145}, VkCase{0x03, 0x146}, VkCase{0x24, 0x147},
                      VkCase{0x67, 0x47}, VkCase{0xAD, 0x120}, VkCase{0xD1, 0x161},
                      VkCase{0x7C, 0x64},
                      // codes no keystroke carries
                      VkCase{0x01, 0}, VkCase{0x02, 0}, VkCase{0x04, 0}, VkCase{0x0C, 0},
                      VkCase{0xFF, 0}, VkCase{0x88, 0}, VkCase{0x8C, 0}, VkCase{0x97, 0},
                      VkCase{0x9F, 0}, VkCase{0x00, 0},
                      // beyond the table
                      VkCase{0x100, 0}, VkCase{0xFFFFFFFF, 0}));

// Packs the flags as in the lParam of a Windows key message: the scan code from bit 16, the
// extended flag in bit 24 and a repeat count of 1 in the low word. Num Enter, scan 0x1C and
// extended, becomes 0x011C0001 and resolves to key 0x11C.
constexpr std::uint32_t keystroke(std::uint32_t scan, bool extended = false) {
    return (scan << 16) | (extended ? 1u << 24 : 0u) | 1u;
}

struct KeystrokeCase {
    const char* what;
    std::uint32_t vk;
    std::uint32_t flags;
    KeyCode code;
};

class Keystrokes : public ::testing::TestWithParam<KeystrokeCase> {};

// Scan code and virtual key are weighed against each other, since neither is enough alone. The
// scan code separates keys that share a virtual key, and the virtual key decides when the scan
// code is absent or points to a different key.
TEST_P(Keystrokes, ResolveToTheirKey) {
    const KeystrokeCase c = GetParam();
    EXPECT_EQ(keyCodeFromKeystroke(c.vk, c.flags), c.code) << c.what;
}

// Virtual key 0x24 shows the use of the secondary code: scan 0x47 without the extended flag is Num
// 7 with Num Lock off, and with the flag it is Home. In the "other layout" case, scan 0x10 is the
// place of Q on a US keyboard, but the virtual key says A, so the result is A's code 0x1E.
INSTANTIATE_TEST_SUITE_P(
    Table, Keystrokes,
    ::testing::Values(KeystrokeCase{"Enter", 0x0D, keystroke(0x1C), 0x1C},
                      KeystrokeCase{"Num Enter", 0x0D, keystroke(0x1C, true), 0x11C},
                      KeystrokeCase{"Left Ctrl", 0xA2, keystroke(0x1D), 0x1D},
                      KeystrokeCase{"Right Ctrl", 0xA3, keystroke(0x1D, true), 0x11D},
                      KeystrokeCase{"generic Ctrl, right key", 0x11, keystroke(0x1D, true), 0x11D},
                      KeystrokeCase{"Right Alt", 0xA5, keystroke(0x38, true), 0x138},
                      KeystrokeCase{"Num 7, Num Lock on", 0x67, keystroke(0x47), 0x47},
                      KeystrokeCase{"Num 7, Num Lock off", 0x24, keystroke(0x47), 0x47},
                      KeystrokeCase{"Num 5, Num Lock off", 0x0C, keystroke(0x4C), 0x4C},
                      KeystrokeCase{"Home", 0x24, keystroke(0x47, true), 0x147},
                      KeystrokeCase{"Right Shift", 0xA1, keystroke(0x36), 0x36},
                      KeystrokeCase{"Pause", 0x13, keystroke(0x45), 0x45},
                      KeystrokeCase{"Num Lock", 0x90, keystroke(0x45, true), 0x145},
                      KeystrokeCase{"Print Screen", 0x2C, keystroke(0x37, true), 0x137},
                      KeystrokeCase{"Sys Req", 0x2C, keystroke(0x54), 0x54},
                      KeystrokeCase{"no virtual key: scan decides", 0xFF, keystroke(0x70), 0x70},
                      KeystrokeCase{"no scan code: virtual key decides", 0x41, keystroke(0), 0x1E},
                      KeystrokeCase{"other layout: virtual key decides", 0x41, keystroke(0x10),
                                    0x1E},
                      KeystrokeCase{"scan code of no key", 0x00, keystroke(0x80, true), 0},
                      KeystrokeCase{"scan code of an empty row", 0x00, keystroke(0x59), 0}));

// --- Usages ---------------------------------------------------------------------------------

struct UsageCase {
    KeyCode code;
    UsagePair usage;
};

class UsagesOfKeys : public ::testing::TestWithParam<UsageCase> {};

// The page depends on the kind of key, not just on the usage byte: the mouse keys report page 2
// and the power key page 1.
TEST_P(UsagesOfKeys, ReportThePageAndUsage) {
    EXPECT_EQ(usageFromKeyCode(GetParam().code), GetParam().usage) << std::hex << GetParam().code;
}

// The pair {0, 0} means that there is no usage to send. It covers rows whose usage byte is 0, such
// as 0x54, and codes without a row, such as 0x200. The code 0xFFFF lies far beyond the table and
// must be rejected before it is used as an index.
INSTANTIATE_TEST_SUITE_P(
    Table, UsagesOfKeys,
    ::testing::Values(UsageCase{0x1E, {7, 0x04}}, UsageCase{0x1D, {7, 0xE0}},
                      UsageCase{0x120, {7, 0xCD}}, // Mute: consumer slot byte on page 7
                      UsageCase{0x176, {0, 0}},    // Copy: the keyboard has no code
                      UsageCase{0x171, {2, 0xF1}}, UsageCase{0x172, {2, 0xF2}},
                      UsageCase{0x173, {2, 0xF3}}, UsageCase{0x161, {2, 0xF4}},
                      UsageCase{0x162, {2, 0xF5}}, UsageCase{0x15E, {1, 0x81}},
                      UsageCase{0x163, {1, 0x83}}, UsageCase{0x54, {0, 0}}, UsageCase{0x64, {0, 0}},
                      UsageCase{0x70, {7, 0x88}}, UsageCase{0x200, {0, 0}},
                      UsageCase{0xFFFF, {0, 0}}));

struct FromUsageCase {
    // Page and usage are both 16 bits wide, so a usage above 0xFF reaches the lookup whole and can
    // be rejected there.
    std::uint16_t page;
    std::uint16_t usage;
    KeyCode code;
};

class KeysOfUsages : public ::testing::TestWithParam<FromUsageCase> {};

// Not every usage that usageFromKeyCode reports can be looked up again. Key 0x171 reports page 2
// with 0xF1, but that pair finds no key here.
TEST_P(KeysOfUsages, FindTheFirstKey) {
    const FromUsageCase c = GetParam();
    EXPECT_EQ(keyCodeFromUsage(c.page, c.usage), c.code)
        << "page " << c.page << " usage " << std::hex << c.usage;
    // The overload that takes a pair must agree with the one that takes two numbers.
    EXPECT_EQ(keyCodeFromUsage(UsagePair{c.page, c.usage}), c.code);
}

// One key can be reached through two pages: 0xC0 on page 7 and 0x0E9 on page 12 both give 0x130.
// Usage 0 on page 7 must give 0, because rows without a usage, such as Sys Req, carry a 0 byte and
// would match otherwise.
INSTANTIATE_TEST_SUITE_P(
    Table, KeysOfUsages,
    ::testing::Values(FromUsageCase{7, 0x48, 0x45}, // Pause over Break
                      FromUsageCase{7, 0xE5, 0x36}, // Right Shift's first row
                      FromUsageCase{7, 0x04, 0x1E}, FromUsageCase{7, 0x58, 0x11C},
                      FromUsageCase{7, 0xC0, 0x130}, FromUsageCase{7, 0x00, 0},
                      FromUsageCase{7, 0x32, 0},  // non-US # has no row
                      FromUsageCase{7, 0x148, 0}, // not truncated onto 0x48
                      FromUsageCase{12, 0x0E9, 0x130}, FromUsageCase{12, 0x0E2, 0x120},
                      FromUsageCase{12, 0x18A, 0x16C}, FromUsageCase{12, 0x0B0, 0},
                      // the empty consumer slots are no usage, not Zoom-/Zoom+/Word/Excel
                      FromUsageCase{12, 0x000, 0}, FromUsageCase{1, 0x81, 0x15E},
                      FromUsageCase{1, 0x83, 0x163}, FromUsageCase{1, 0x84, 0},
                      FromUsageCase{1, 0x80, 0}, FromUsageCase{2, 0xF1, 0},
                      FromUsageCase{9, 0x04, 0}));

// --- Names ----------------------------------------------------------------------------------

class KeyNames : public ::testing::Test {
protected:
    testsupport::FakeTexts texts;
    void SetUp() override {
        texts.texts = {{"IDS_KEYBOARD_A", "A"},
                       {"IDS_KEYBOARD_RSHIFT", "Right Shift"},
                       {"IDS_KEYBOARD_ESC", ""},
                       {"MEDIA_MUTE_8", "Stummschalten"},
                       {"IDS_KEYBOARD_SPACE", "Leertaste \xC3\xBC\xC3\xBC"},
                       {"UNKNOWN_KEY", "Key %d"}};
        texts.missing = "#Error"; // what the language layer shows for a missing text
    }
};

TEST_F(KeyNames, NamedKeysUseTheirLanguageText) {
    EXPECT_EQ(keyName(0x1E, texts), "A");
    EXPECT_EQ(keyName(0x136, texts), "Right Shift");
    EXPECT_EQ(keyName(0x120, texts), "Stummschalten");
}

// The fallback shows the key code in decimal, so 0x064 reads "Key 100" and 0x205, which has no row
// at all, reads "Key 517".
TEST_F(KeyNames, NamelessOrEmptyNamesFallBackToTheUnknownKeyFormat) {
    EXPECT_EQ(keyName(0x064, texts), "Key 100"); // F13 has no name key
    EXPECT_EQ(keyName(0x001, texts), "Key 1");   // Esc's text is empty
    EXPECT_EQ(keyName(0x080, texts), "Key 128"); // empty row
    EXPECT_EQ(keyName(0x205, texts), "Key 517"); // macro-key slot
}

// Key 0x30 has a name key without a text. The marker is not empty, so it counts as a name and the
// unknown-key format is not used.
TEST_F(KeyNames, AMissingTextShowsTheLanguageLayersMarker) {
    EXPECT_EQ(keyName(0x30, texts), "#Error");
}

// The capacity includes room for a terminator: 6 leaves five characters, "Right", and both 1 and 0
// leave none. At 0 the subtraction must not wrap round to a huge length.
TEST_F(KeyNames, NamesAreCutToTheCallersCapacityOnCharacterBoundaries) {
    EXPECT_EQ(keyName(0x136, texts, 6), "Right");
    EXPECT_EQ(keyName(0x136, texts, 1), "");
    EXPECT_EQ(keyName(0x136, texts, 0), "");
    // "Leertaste üü": the cut must not split the two-byte ü.
    EXPECT_EQ(keyName(0x39, texts, 12), "Leertaste \xC3\xBC");
    // The capacity counts characters, not bytes. This text has 12 characters in 14 bytes, so 13 is
    // enough for all of it, and 12 drops exactly one ü.
    EXPECT_EQ(keyName(0x39, texts, 13), "Leertaste \xC3\xBC\xC3\xBC");
}

// keyIdName returns an empty string where keyName would build "Key 100" or the like. Callers can
// therefore use the empty result to recognise an id without a name.
TEST_F(KeyNames, KeyIdNamesHaveNoUnknownFallback) {
    EXPECT_EQ(keyIdName(0x0067, texts), "Right Shift");
    EXPECT_EQ(keyIdName(0x0000, texts), "A");
    EXPECT_EQ(keyIdName(0x802D, texts), ""); // F13
    EXPECT_EQ(keyIdName(0x0200, texts), "");
    EXPECT_EQ(keyIdName(kNoKeyId, texts), "");
}

struct FormatCase {
    std::string_view format;
    KeyCode code;
    std::string_view expected;
};

class UnknownKeyFormat : public ::testing::TestWithParam<FormatCase> {};

// The cases use F13 and a macro key slot, neither of which has a name, so that keyName reaches the
// format text.
TEST_P(UnknownKeyFormat, FillsOneIntegerOrShowsTheTextAsItStands) {
    const FormatCase c = GetParam();
    testsupport::FakeTexts texts;
    texts.texts = {{"UNKNOWN_KEY", std::string(c.format)}};
    texts.missing = "#Error";
    EXPECT_EQ(keyName(c.code, texts), c.expected) << c.format;
}

// Flags and width are accepted along with the conversion: %03X turns 0x064 into "064". A text with
// no integer conversion, with two of them or with a lone % at the end is shown unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, UnknownKeyFormat,
    ::testing::Values(FormatCase{"Key %d", 0x064, "Key 100"},
                      FormatCase{"Unknown key 0x%03X", 0x064, "Unknown key 0x064"},
                      FormatCase{"%u", 0x205, "517"},
                      // a translation that is no format of one integer must not reach printf
                      FormatCase{"%s key", 0x064, "%s key"}, FormatCase{"%n", 0x064, "%n"},
                      FormatCase{"%d %d", 0x064, "%d %d"}, FormatCase{"ends %", 0x064, "ends %"}));

} // namespace
} // namespace tavrix
