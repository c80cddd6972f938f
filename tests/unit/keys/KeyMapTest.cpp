/*
 * Checks the translation between assignment records, which are indexed by key row, and the
 * keyboard's map, which holds a three-byte entry for each of its positions. The factory map links
 * the two: its entry at a position tells which key sits there, and that key's row selects the
 * record. Encoding goes from records to a map, decoding goes back, and the round trips at the end
 * combine them. Positions whose factory entry names no key keep that entry when encoding and are
 * skipped when decoding. Many cases place one record or entry at the A key and compare everything
 * else with its untouched state.
 */
#include "keys/KeyMap.h"

#include "keys/KeyTable.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace tavrix {
namespace {

// All three bytes zero: the entry of a position without a function. A disabled key is written this
// way as well.
constexpr KeyMapEntry kNone{0, 0, 0};

std::string hex(const KeyMapEntry& e) {
    // Three two-digit numbers, two spaces and the terminator take 9 bytes, so 16 are enough.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02X %02X %02X", e.category, e.subKind, e.value);
    return buffer;
}

// --- The built-in factory map ---------------------------------------------------------------

struct MatrixCase {
    std::size_t position;
    KeyMapEntry entry;
    // 0 when the entry names no key, as with the keyboard's own category 5 entries.
    KeyCode key;
};

class BuiltInDefaultMatrix : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(BuiltInDefaultMatrix, PositionHoldsItsEntryAndKey) {
    const MatrixCase c = GetParam();
    const KeyMapEntry& e = builtInDefaultMatrix()[c.position];
    EXPECT_EQ(e, c.entry) << "position " << c.position << ": " << hex(e);
    EXPECT_EQ(entryKeyCode(e), c.key) << "position " << c.position;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BuiltInDefaultMatrix,
    ::testing::Values(MatrixCase{0, {5, 0, 0}, 0}, MatrixCase{5, {5, 0, 0}, 0},
                      MatrixCase{6, kNone, 0}, MatrixCase{8, {2, 2, 0x29}, 0x01},
                      MatrixCase{9, {2, 2, 0x35}, 0x29}, MatrixCase{11, {2, 2, 0x39}, 0x3A},
                      MatrixCase{12, {2, 1, 0x02}, 0x2A}, MatrixCase{13, {2, 1, 0x01}, 0x1D},
                      MatrixCase{20, {2, 2, 0x1D}, 0x2C}, MatrixCase{21, {2, 1, 0x08}, 0x15B},
                      MatrixCase{37, {2, 2, 0x2C}, 0x39}, MatrixCase{38, {2, 2, 0x46}, 0x137},
                      MatrixCase{45, {2, 1, 0x40}, 0x138}, MatrixCase{46, {2, 2, 0x47}, 0x46},
                      MatrixCase{53, {5, 2, 2}, 0}, MatrixCase{54, {2, 2, 0x2E}, 0x0D},
                      MatrixCase{61, {2, 2, 0x65}, 0x15D}, MatrixCase{62, {2, 2, 0x48}, 0x45},
                      MatrixCase{63, kNone, 0}, MatrixCase{125, kNone, 0}));

TEST(BuiltInDefaultMatrixData, CountsOfEachForm) {
    int none = 0, keyboardOwn = 0, keys = 0;
    for (const KeyMapEntry& e : builtInDefaultMatrix()) {
        // The order matters: neither kNone nor category 5 entries name a key, so they must be
        // sorted out before the last branch. An entry of no expected form is left out of all three
        // counts, and the sums below would then miss one: 7 + 45 + 74 covers all 126 positions.
        if (e == kNone)
            ++none;
        else if (e.category == 5)
            ++keyboardOwn;
        else if (entryKeyCode(e) != 0)
            ++keys;
    }
    EXPECT_EQ(keyboardOwn, 7); // positions 0..5 and 53
    EXPECT_EQ(keys, 45);       // the rest of 0..62 but 11 unused positions
    EXPECT_EQ(none, 11 + 63);  // 6, 7, 14, 15, 22, 23, 30, 31, 39, 47, 55 and 63..125
}

// --- Entries to keys ------------------------------------------------------------------------

struct EntryCase {
    KeyMapEntry entry;
    KeyCode key;
};

class EntryKeyCode : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryKeyCode, NamesTheKeyOfTheEntry) {
    EXPECT_EQ(entryKeyCode(GetParam().entry), GetParam().key) << hex(GetParam().entry);
}

// The meaning of the last two bytes depends on the category. A consumer usage is stored low byte
// first, so {3, 0x83, 0x01} is usage 0x183. A macro key slot counts from 1, so slots 1 and 18 give
// codes 0x200 and 0x211, the ends of the range.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryKeyCode,
    ::testing::Values(
        EntryCase{{1, 1, 0x01}, 0x171}, EntryCase{{1, 1, 0x02}, 0x172},
        EntryCase{{1, 1, 0x04}, 0x173}, EntryCase{{1, 1, 0x03}, 0}, EntryCase{{1, 5, 0x01}, 0x161},
        EntryCase{{1, 5, 0xFF}, 0x162}, EntryCase{{1, 5, 0x02}, 0}, EntryCase{{2, 2, 0x04}, 0x1E},
        EntryCase{{2, 2, 0x48}, 0x45}, EntryCase{{2, 2, 0xE5}, 0x36}, EntryCase{{2, 2, 0x00}, 0},
        EntryCase{{2, 1, 0x02}, 0x2A}, EntryCase{{2, 1, 0x06}, 0x2A}, // the first set bit decides
        EntryCase{{2, 1, 0x00}, 0}, EntryCase{{2, 3, 0x80}, 0x15C},
        EntryCase{{3, 0xE2, 0x00}, 0x120}, EntryCase{{3, 0x83, 0x01}, 0x16D},
        EntryCase{{3, 0x00, 0x00}, 0}, // no usage is no key
        EntryCase{{4, 0x81, 0x00}, 0x15E}, EntryCase{{4, 0x84, 0x00}, 0}, EntryCase{{5, 1, 3}, 0},
        EntryCase{{5, 0, 0}, 0}, EntryCase{{6, 0xA2, 1}, 0x200}, EntryCase{{6, 0xA2, 18}, 0x211},
        // slot numbers that do not exist name no record
        EntryCase{{6, 0xA2, 0}, 0}, EntryCase{{6, 0xA2, 19}, 0}, EntryCase{{6, 0xA2, 0xFF}, 0},
        EntryCase{{6, 0xA1, 1}, 0}, EntryCase{{7, 2, 4}, 0}, EntryCase{kNone, 0}));

TEST(ModifierKeys, BitsAndKeysCorrespond) {
    const std::vector<std::pair<std::uint8_t, KeyCode>> modifiers = {
        {0x01, 0x1D},  {0x02, 0x2A}, {0x04, 0x38},  {0x08, 0x15B},
        {0x10, 0x11D}, {0x20, 0x36}, {0x40, 0x138}, {0x80, 0x15C}};
    for (const auto& [bit, key] : modifiers) {
        EXPECT_EQ(modifierKeyCode(bit), key);
        EXPECT_EQ(modifierBit(key), bit);
    }
    EXPECT_EQ(modifierKeyCode(0), 0);
    // With several bits set the lowest one wins: 0xF0 contains 0x10, 0x20, 0x40 and 0x80, and 0x10
    // is Right Ctrl.
    EXPECT_EQ(modifierKeyCode(0xF0), 0x11D);
    EXPECT_EQ(modifierBit(0x136), 0); // Right Shift's second row is no modifier code
    EXPECT_EQ(modifierBit(0x1E), 0);
}

TEST(MediaTableData, EveryFunctionsKeySendsItsUsageAsAConsumerSlot) {
    for (std::size_t i = 0; i < MediaTable.size(); ++i) {
        const MediaFunction& media = MediaTable[i];
        EXPECT_EQ(keyNameKey(media.keyCode), media.nameKey) << i;
        // Usage to key code and usage to table index must agree, because encoding a media record
        // writes the usage and decoding has to find the same index from it.
        EXPECT_EQ(keyCodeFromUsage(usagepage::kConsumer, media.consumerUsage), media.keyCode) << i;
        EXPECT_EQ(mediaIndexFromUsage(media.consumerUsage), i);
    }
    EXPECT_FALSE(mediaIndexFromUsage(0).has_value());
    EXPECT_FALSE(mediaIndexFromUsage(0x0B0).has_value());
}

// --- Records to the keyboard's map ----------------------------------------------------------

// Macro id 5 sits at position 2 of the list, id 6 at 300 (more than an entry can hold).
std::size_t fakeMacroIndex(std::uint32_t id) {
    // Unknown ids give 0, which is also a valid position, so an entry for a deleted macro looks
    // the same as one for the first macro. 300 does not fit the entry's single byte.
    return id == 5 ? 2 : id == 6 ? 300 : 0;
}

// The two constants belong together: the factory entry at position 19 names key code 0x1E, which
// is also its row. Changing one without the other would make the tests look in the wrong place.
constexpr std::size_t kPositionOfA = 19; // factory entry 02 02 04
constexpr KeyRow kRowOfA = 0x1E;

struct EncodeCase {
    const char* what;
    KeyAssignment record;
    KeyMapEntry expected;
};

class EncodeRecord : public ::testing::TestWithParam<EncodeCase> {};

// Starts from a reset table, in which every record is Default, so the block should match the
// factory map everywhere except at A.
TEST_P(EncodeRecord, PutsTheRecordsEntryAtTheKeysPosition) {
    const EncodeCase c = GetParam();
    AssignmentTable table;
    resetAssignmentTable(table);
    table[kRowOfA] = c.record;
    const KeyMapBlock block = buildKeyMapBlock(table, builtInDefaultMatrix(), fakeMacroIndex);
    EXPECT_EQ(block[kPositionOfA], c.expected) << c.what << ": " << hex(block[kPositionOfA]);
    // No other position may change.
    for (std::size_t pos = 0; pos < kKeyMapPositions; ++pos)
        if (pos != kPositionOfA) {
            EXPECT_EQ(block[pos], builtInDefaultMatrix()[pos]) << c.what << " position " << pos;
        }
}

// Takes the value before the tag, the reverse of their order in KeyAssignment, because most cases
// need no tag.
KeyAssignment rec(AssignmentKind kind, std::uint32_t value = 0, std::uint16_t tag = 0) {
    return {kind, tag, value, 0, 0};
}
// Makes records whose kind has no enumerator, such as 9, the first number after the known kinds.
KeyAssignment rawKind(std::uint16_t kind) {
    return {static_cast<AssignmentKind>(kind), 0, 0, 0, 0};
}

using K = AssignmentKind;

// Three outcomes recur. Kinds and indexes the keyboard cannot express keep the factory entry, {2,
// 2, 4}; disabled and text block become all zeros; a target key without a keyboard usage becomes
// usage 0. The oversized values guard against truncation: 0x1001E cut to 16 bits would be A
// itself, and 0x105 cut to a byte would be function 5.
INSTANTIATE_TEST_SUITE_P(
    EveryForm, EncodeRecord,
    ::testing::Values(
        EncodeCase{"default", rec(K::Default), {2, 2, 0x04}},
        EncodeCase{
            "launch program keeps the factory entry", rec(K::LaunchProgram, 40), {2, 2, 0x04}},
        EncodeCase{"disabled", rec(K::Disabled), kNone},
        EncodeCase{"text block", rec(K::TextBlock, 12), kNone},
        EncodeCase{"left ctrl", rec(K::SingleKey, 0x1D), {2, 1, 0x01}},
        EncodeCase{"left shift", rec(K::SingleKey, 0x2A), {2, 1, 0x02}},
        EncodeCase{"left alt", rec(K::SingleKey, 0x38), {2, 1, 0x04}},
        EncodeCase{"left win", rec(K::SingleKey, 0x15B), {2, 1, 0x08}},
        EncodeCase{"right ctrl", rec(K::SingleKey, 0x11D), {2, 1, 0x10}},
        EncodeCase{"right shift", rec(K::SingleKey, 0x36), {2, 1, 0x20}},
        EncodeCase{"right alt", rec(K::SingleKey, 0x138), {2, 1, 0x40}},
        EncodeCase{"right win", rec(K::SingleKey, 0x15C), {2, 1, 0x80}},
        EncodeCase{"right shift second row", rec(K::SingleKey, 0x136), {2, 2, 0xE5}},
        EncodeCase{"mouse left", rec(K::SingleKey, 0x171), {1, 1, 0x01}},
        EncodeCase{"mouse right", rec(K::SingleKey, 0x172), {1, 1, 0x02}},
        EncodeCase{"mouse middle", rec(K::SingleKey, 0x173), {1, 1, 0x04}},
        EncodeCase{"wheel up", rec(K::SingleKey, 0x161), {1, 5, 0x01}},
        EncodeCase{"wheel down", rec(K::SingleKey, 0x162), {1, 5, 0xFF}},
        EncodeCase{"B", rec(K::SingleKey, 0x30), {2, 2, 0x05}},
        EncodeCase{"itself", rec(K::SingleKey, 0x1E), {2, 2, 0x04}},
        EncodeCase{"mute as a key", rec(K::SingleKey, 0x120), {2, 2, 0xCD}},
        EncodeCase{"copy has no usage", rec(K::SingleKey, 0x176), {2, 2, 0x00}},
        EncodeCase{"power is not on the keyboard page", rec(K::SingleKey, 0x15E), {2, 2, 0x00}},
        EncodeCase{"a macro key as target", rec(K::SingleKey, 0x200), {2, 2, 0x00}},
        EncodeCase{
            "target beyond 16 bits is not truncated", rec(K::SingleKey, 0x1001E), {2, 2, 0x00}},
        EncodeCase{"play macro", rec(K::PlayMacro, 5, 3), {5, 1, 2}},
        EncodeCase{"play a deleted macro", rec(K::PlayMacro, 99, 1), {5, 1, 0}},
        EncodeCase{"macro position beyond a byte", rec(K::PlayMacro, 6, 1), {5, 1, 0}},
        EncodeCase{"stop macro", rec(K::StopMacro, 77), {5, 2, 0}},
        EncodeCase{"media player", rec(K::Media, 0), {3, 0x83, 0x01}},
        EncodeCase{"mute", rec(K::Media, 7), {3, 0xE2, 0x00}},
        EncodeCase{"mail", rec(K::Media, 17), {3, 0x8A, 0x01}},
        EncodeCase{"media index past the table", rec(K::Media, 18), {2, 2, 0x04}},
        EncodeCase{"function 0", rec(K::FunctionKey, 0), {5, 5, 0}},
        EncodeCase{"function 10", rec(K::FunctionKey, 10), {5, 5, 10}},
        EncodeCase{"function 11 does not exist", rec(K::FunctionKey, 11), {2, 2, 0x04}},
        EncodeCase{"function 0x105 is not function 5", rec(K::FunctionKey, 0x105), {2, 2, 0x04}},
        EncodeCase{"unknown kind 9", rawKind(9), {2, 2, 0x04}},
        EncodeCase{"unknown kind 0xFFFF", rawKind(0xFFFF), {2, 2, 0x04}}));

TEST(EncodeKeyMap, PositionsWithoutAKeyKeepTheirFactoryEntryWhateverTheRecordsHold) {
    for (const KeyAssignment& fill :
         {rec(K::Disabled), rec(K::SingleKey, 0x30), rec(K::PlayMacro, 5), rec(K::Media, 3)}) {
        AssignmentTable table;
        // Row 0 gets the record too. An entry that names no key has code 0, which converts to row
        // 0, so an encoder that did not stop at code 0 would put this record at all those
        // positions.
        table.fill(fill);
        const KeyMapBlock block = buildKeyMapBlock(table, builtInDefaultMatrix(), fakeMacroIndex);
        for (std::size_t pos = 0; pos < kKeyMapPositions; ++pos) {
            const KeyMapEntry& factory = builtInDefaultMatrix()[pos];
            // 05 00 00, 05 02 02 and no function name no key: they stay as made.
            if (entryKeyCode(factory) == 0) {
                EXPECT_EQ(block[pos], factory) << "position " << pos;
            } else {
                // Keys must get what encodeAssignment yields for their own factory entry, which
                // matters for kinds that fall back to it.
                EXPECT_EQ(block[pos], encodeAssignment(fill, factory, fakeMacroIndex))
                    << "position " << pos;
            }
        }
    }
}

TEST(EncodeKeyMap, MacroKeySlotsUseTheirOwnRecords) {
    // A copy, since builtInDefaultMatrix has no macro keys. Its positions from 63 on are empty and
    // can stand in for the extra keys of another keyboard.
    DefaultMatrix defaults = builtInDefaultMatrix();
    defaults[70] = {6, 0xA2, 1};  // G1, bank A: row 256
    defaults[71] = {6, 0xA2, 18}; // G9, bank B: row 273
    defaults[72] = {6, 0xA2, 40}; // no such slot
    AssignmentTable table;
    resetAssignmentTable(table);
    table[256] = rec(K::PlayMacro, 5, 1);
    // The target is A although the record belongs to G9 of bank B. The tag marks the row and must
    // have no effect on the entry, which is A's plain {2, 2, 4}.
    table[273] = rec(K::SingleKey, 0x1E, macroKeyTag(273));
    table[296] = rec(K::Disabled); // the row slot 40 would reach without the range check
    const KeyMapBlock block = buildKeyMapBlock(table, defaults, fakeMacroIndex);
    EXPECT_EQ(block[70], (KeyMapEntry{5, 1, 2}));
    EXPECT_EQ(block[71], (KeyMapEntry{2, 2, 0x04}));
    EXPECT_EQ(block[72], (KeyMapEntry{6, 0xA2, 40}));
}

TEST(MatrixHoldsRow, OnlyRowsWhoseKeyHasAPosition) {
    DefaultMatrix defaults = builtInDefaultMatrix();
    // Slots 1 to 9 go to positions 63 to 71 and stand for rows 256 to 264.
    for (unsigned slot = 1; slot <= 9; ++slot) // bank A only, as many keyboards have
        defaults[62 + slot] = {6, 0xA2, static_cast<std::uint8_t>(slot)};
    defaults[72] = {6, 0xA2, 40}; // no such slot: holds nothing
    struct Case {
        const char* what;
        KeyRow row;
        bool held;
    };
    for (Case c : {Case{"A", 0x1E, true}, Case{"Esc", 0x01, true}, Case{"G1 bank A", 256, true},
                   Case{"G9 bank A", 264, true}, Case{"G1 bank B", 265, false},
                   Case{"G9 bank B", 273, false}, Case{"row of slot 40", 296, false},
                   Case{"row 0", 0, false}})
        EXPECT_EQ(matrixHoldsRow(defaults, c.row), c.held) << c.what;
    // Slot 10 is the first of bank B, code 0x209 and row 265. Adding it must make that row held
    // without affecting its neighbour 266.
    defaults[73] = {6, 0xA2, 10}; // a keyboard with a place for G1 of bank B
    EXPECT_TRUE(matrixHoldsRow(defaults, 265));
    EXPECT_FALSE(matrixHoldsRow(defaults, 266));
}

TEST(EncodeKeyMap, WithoutAMacroLookupEveryMacroPlaysPositionZero) {
    // The lookup is empty here, so it has to be tested before it is called. The result is the same
    // entry that an unknown id gets.
    EXPECT_EQ(encodeAssignment(rec(K::PlayMacro, 5), {2, 2, 4}, MacroIndexOfId{}),
              (KeyMapEntry{5, 1, 0}));
}

// --- The keyboard's map to records ----------------------------------------------------------

struct DecodeCase {
    const char* what;
    KeyMapEntry device;
    AssignmentKind kind;
    std::uint32_t value;
};

class DecodeEntry : public ::testing::TestWithParam<DecodeCase> {};

// Compares whole tables rather than one record, so a decoder that also touches another row fails.
TEST_P(DecodeEntry, GivesTheRecordOfTheKeyAtThatPosition) {
    const DecodeCase c = GetParam();
    KeyMapBlock block = builtInDefaultMatrix();
    block[kPositionOfA] = c.device;
    AssignmentTable table;
    // Rows that the map does not mention would keep this macro record if decodeKeyMap did not
    // reset the table first.
    table.fill(rec(K::PlayMacro, 1234, 9)); // decoding starts from a reset table
    decodeKeyMap(table, block, builtInDefaultMatrix());

    AssignmentTable expected;
    resetAssignmentTable(expected);
    expected[kRowOfA] = rec(c.kind, c.value);
    EXPECT_EQ(table, expected) << c.what << ": got kind " << static_cast<int>(table[kRowOfA].kind)
                               << " value " << table[kRowOfA].value;
}

// A macro position p turns into id p + 1, so position 3 gives id 4 and id 0 is not used. The byte
// of a stop entry is dropped: 7 becomes 0. Most forms without a matching record decode to
// Disabled, but a modifier entry without bits becomes SingleKey with value 0. The form {2, 3, 1}
// is Disabled here, although entryKeyCode does read subKind 3 as modifier bits.
INSTANTIATE_TEST_SUITE_P(
    EveryForm, DecodeEntry,
    ::testing::Values(
        DecodeCase{"same as the factory entry", {2, 2, 0x04}, K::Default, 0},
        DecodeCase{"no function", kNone, K::Disabled, 0},
        DecodeCase{"play macro 3", {5, 1, 3}, K::PlayMacro, 4},
        DecodeCase{"play macro 0", {5, 1, 0}, K::PlayMacro, 1},
        DecodeCase{"stop macro", {5, 2, 7}, K::StopMacro, 0},
        DecodeCase{"function 10", {5, 5, 10}, K::FunctionKey, 10},
        DecodeCase{"other keyboard form", {5, 7, 0}, K::Disabled, 0},
        DecodeCase{"mute", {3, 0xE2, 0x00}, K::Media, 7},
        DecodeCase{"media player", {3, 0x83, 0x01}, K::Media, 0},
        DecodeCase{"consumer usage outside the media table", {3, 0xB0, 0x00}, K::Disabled, 0},
        DecodeCase{"consumer usage 0", {3, 0, 0}, K::Disabled, 0},
        DecodeCase{"mouse left", {1, 1, 1}, K::SingleKey, 0x171},
        DecodeCase{"mouse right", {1, 1, 2}, K::SingleKey, 0x172},
        DecodeCase{"mouse middle", {1, 1, 4}, K::SingleKey, 0x173},
        DecodeCase{"wheel up", {1, 5, 1}, K::SingleKey, 0x161},
        DecodeCase{"wheel down", {1, 5, 0xFF}, K::SingleKey, 0x162},
        DecodeCase{"two buttons at once", {1, 1, 3}, K::Disabled, 0},
        DecodeCase{"wheel value 2", {1, 5, 2}, K::Disabled, 0},
        DecodeCase{"key B", {2, 2, 0x05}, K::SingleKey, 0x30},
        DecodeCase{"key usage 0", {2, 2, 0x00}, K::Disabled, 0},
        DecodeCase{"key usage without a row", {2, 2, 0x32}, K::Disabled, 0},
        DecodeCase{"mute given as a key", {2, 2, 0xCD}, K::SingleKey, 0x120},
        DecodeCase{"modifier without bits", {2, 1, 0x00}, K::SingleKey, 0},
        DecodeCase{"right shift", {2, 1, 0x20}, K::SingleKey, 0x36},
        DecodeCase{"two modifiers: the first bit", {2, 1, 0x03}, K::SingleKey, 0x1D},
        DecodeCase{"other key form", {2, 3, 0x01}, K::Disabled, 0},
        DecodeCase{"system control", {4, 0x81, 0}, K::Disabled, 0},
        DecodeCase{"macro key slot", {6, 0xA2, 1}, K::Disabled, 0},
        DecodeCase{"unknown category", {9, 9, 9}, K::Disabled, 0}));

TEST(DecodeKeyMap, PositionsWithoutAKeyAreSkippedEvenWhenTheyDiffer) {
    KeyMapBlock block;
    // As an entry for a key this would decode to function 3. The loop below puts the factory entry
    // back wherever there is a key, which leaves the difference solely at positions that must be
    // skipped.
    block.fill(KeyMapEntry{5, 5, 3});
    for (std::size_t pos = 0; pos < kKeyMapPositions; ++pos)
        if (entryKeyCode(builtInDefaultMatrix()[pos]) != 0)
            block[pos] = builtInDefaultMatrix()[pos];
    AssignmentTable table;
    decodeKeyMap(table, block, builtInDefaultMatrix());
    AssignmentTable reset;
    resetAssignmentTable(reset);
    EXPECT_EQ(table, reset);
}

TEST(DecodeKeyMap, MacroKeySlotRecordsKeepTheirTag) {
    DefaultMatrix defaults = builtInDefaultMatrix();
    defaults[70] = {6, 0xA2, 10}; // G1 of bank B: row 265
    KeyMapBlock block = defaults;
    // Differs from the factory entry, so the record is rewritten with a new kind and value. The
    // tag 0x1301 comes from the reset and has to survive that.
    block[70] = {5, 5, 2};
    AssignmentTable table;
    decodeKeyMap(table, block, defaults);
    EXPECT_EQ(table[265], (KeyAssignment{K::FunctionKey, 0x1301, 2, 0, 0}));
}

// --- Round trips ----------------------------------------------------------------------------

std::size_t macroPositionOfId(std::uint32_t id) {
    // The inverse of what decoding does with positions: id 1 is position 0 and id 7 is position 6.
    // The check for 0 keeps the unsigned subtraction from wrapping around.
    return id == 0 ? 0 : id - 1; // ids after a read are positions + 1
}

TEST(KeyMapRoundTrip, RecordsOfEveryFormSurviveEncodeAndDecode) {
    // One form per key of the factory map; targets differ from the key itself, which would be
    // stored as Default.
    const std::vector<std::pair<KeyRow, KeyAssignment>> records = {
        {0x01, rec(K::Disabled)},         {0x29, rec(K::SingleKey, 0x1D)},
        {0x0F, rec(K::SingleKey, 0x15C)}, {0x3A, rec(K::SingleKey, 0x171)},
        {0x2A, rec(K::SingleKey, 0x172)}, {0x1D, rec(K::SingleKey, 0x173)},
        {0x3B, rec(K::SingleKey, 0x161)}, {0x02, rec(K::SingleKey, 0x162)},
        {0x10, rec(K::SingleKey, 0x11C)}, {0x1E, rec(K::SingleKey, 0x120)},
        {0x2C, rec(K::PlayMacro, 1)},     {0xDB, rec(K::PlayMacro, 7)},
        {0x3C, rec(K::StopMacro)},        {0x03, rec(K::Media, 0)},
        {0x11, rec(K::Media, 17)},        {0x1F, rec(K::FunctionKey, 0)},
        {0x2D, rec(K::FunctionKey, 10)},  {0xB8, rec(K::SingleKey, 0x45)},
        {0x46, rec(K::SingleKey, 0x36)}};
    // Rows not listed stay Default and must come back as such, as must the macro key rows with
    // their tags, for which the factory map has no position.
    AssignmentTable original;
    resetAssignmentTable(original);
    for (const auto& [row, record] : records)
        original[row] = record;

    const KeyMapBlock block = buildKeyMapBlock(original, builtInDefaultMatrix(), macroPositionOfId);
    AssignmentTable decoded;
    decodeKeyMap(decoded, block, builtInDefaultMatrix());
    // Holds because every record listed has a form of its own in the map. LaunchProgram or
    // TextBlock records would not return, since they are written as the factory entry and as an
    // empty one.
    EXPECT_EQ(decoded, original);
}

TEST(KeyMapRoundTrip, EveryWrittenFormSurvivesDecodeAndEncode) {
    // Limited to entries the encoder itself can produce. A stop entry with a nonzero last byte or
    // a modifier entry with two bits would come back changed, because decoding reduces both.
    const std::vector<KeyMapEntry> forms = {
        kNone,        {1, 1, 1},    {1, 1, 2},    {1, 1, 4},       {1, 5, 1},
        {1, 5, 0xFF}, {2, 1, 0x01}, {2, 1, 0x80}, {2, 2, 0x05},    {2, 2, 0xCD},
        {3, 0xE9, 0}, {3, 0x2A, 2}, {5, 1, 0},    {5, 1, 99},      {5, 2, 0},
        {5, 5, 0},    {5, 5, 10},   {2, 2, 0x58}, {3, 0x8A, 0x01}, {2, 1, 0x10}};
    KeyMapBlock block = builtInDefaultMatrix();
    std::size_t next = 0;
    // Fills the first positions that have a key. The test reads the factory entry at pos before
    // overwriting it, so earlier replacements do not influence the choice.
    for (std::size_t pos = 0; pos < kKeyMapPositions && next < forms.size(); ++pos)
        if (entryKeyCode(block[pos]) != 0) block[pos] = forms[next++];
    // Fails if the factory map had too few keys to take all the forms, in which case some of them
    // would go untested.
    ASSERT_EQ(next, forms.size());

    AssignmentTable table;
    decodeKeyMap(table, block, builtInDefaultMatrix());
    EXPECT_EQ(buildKeyMapBlock(table, builtInDefaultMatrix(), macroPositionOfId), block);
}

TEST(KeyMapBytes, EntriesAreThreeBytesInPositionOrder) {
    KeyMapBlock block = builtInDefaultMatrix();
    // Position 125 is the last one, so its bytes 375 to 377 end the block. Three different values
    // show a wrong order within the entry.
    block[125] = {0xAB, 0xCD, 0xEF};
    std::array<std::uint8_t, kKeyMapBlockBytes> bytes{};
    writeKeyMapBlock(block, bytes);
    EXPECT_EQ(bytes[8 * 3], 0x02);
    EXPECT_EQ(bytes[8 * 3 + 2], 0x29);
    EXPECT_EQ(bytes[375], 0xAB);
    EXPECT_EQ(bytes[377], 0xEF);
    EXPECT_EQ(readKeyMapBlock(bytes), block);
}

} // namespace
} // namespace tavrix
