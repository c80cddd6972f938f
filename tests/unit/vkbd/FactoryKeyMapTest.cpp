// The virtual keyboard's factory key map checked against the published factory layout and
// against the keys the main window offers.
#include "vkbd/VirtualKeyboard.h"

#include <array>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <tuple>

namespace tavrix {
namespace {

using Entry = std::array<std::uint8_t, 3>;

// The map is flat, with three bytes per position, so position 53 is bytes 159 to 161. Nothing
// checks the range; callers stay within 0 to 125.
Entry at(std::size_t position) {
    const auto& map = VirtualKeyboard::factoryKeyMap();
    return {map[position * 3], map[position * 3 + 1], map[position * 3 + 2]};
}

constexpr Entry kNone{0, 0, 0};
// An ordinary key: the last byte is its usage on the keyboard page.
constexpr Entry key(std::uint8_t usage) {
    return {0x02, 0x02, usage};
}
// A modifier: the last byte is a mask with one bit set, from 0x01 for Left Ctrl to 0x80 for Right
// Win.
constexpr Entry mod(std::uint8_t bit) {
    return {0x02, 0x01, bit};
}

// Positions 0..62 of the tool's built-in default matrix, written out position by position.
const std::map<std::size_t, Entry> kBuiltInDefault = {
    {0, {5, 0, 0}},  {1, {5, 0, 0}},  {2, {5, 0, 0}},  {3, {5, 0, 0}},  {4, {5, 0, 0}},
    {5, {5, 0, 0}},  {6, kNone},      {7, kNone},      {8, key(0x29)},  {9, key(0x35)},
    {10, key(0x2B)}, {11, key(0x39)}, {12, mod(0x02)}, {13, mod(0x01)}, {14, kNone},
    {15, kNone},     {16, key(0x3A)}, {17, key(0x1E)}, {18, key(0x14)}, {19, key(0x04)},
    {20, key(0x1D)}, {21, mod(0x08)}, {22, kNone},     {23, kNone},     {24, key(0x3B)},
    {25, key(0x1F)}, {26, key(0x1A)}, {27, key(0x16)}, {28, key(0x1B)}, {29, mod(0x04)},
    {30, kNone},     {31, kNone},     {32, key(0x3C)}, {33, key(0x20)}, {34, key(0x08)},
    {35, key(0x07)}, {36, key(0x06)}, {37, key(0x2C)}, {38, key(0x46)}, {39, kNone},
    {40, key(0x3D)}, {41, key(0x21)}, {42, key(0x15)}, {43, key(0x09)}, {44, key(0x19)},
    {45, mod(0x40)}, {46, key(0x47)}, {47, kNone},     {48, key(0x3E)}, {49, key(0x22)},
    {50, key(0x17)}, {51, key(0x0A)}, {52, key(0x05)}, {53, {5, 2, 2}}, {54, key(0x2E)},
    {55, kNone},     {56, key(0x3F)}, {57, key(0x23)}, {58, key(0x1C)}, {59, key(0x0B)},
    {60, key(0x11)}, {61, key(0x65)}, {62, key(0x48)},
};

// Every key, Fn and empty position of the first 63 is where the built-in default puts it; the
// positions the default marks 05 00 00 name no key there and carry macro keys here.
TEST(FactoryKeyMapTest, FirstSixtyThreePositionsMatchTheBuiltInDefault) {
    // A map drops a repeated position silently, so a slip in the table shows up here as a smaller
    // size.
    ASSERT_EQ(kBuiltInDefault.size(), 63u);
    for (const auto& [position, entry] : kBuiltInDefault) {
        // Only 05 00 00 marks a macro key; the Fn entry 05 02 02 at position 53 is compared as it
        // stands. Macro slots count from 1, so position 0 must hold 06 A2 01 and position 5 must
        // hold 06 A2 06.
        if (entry == Entry{5, 0, 0})
            EXPECT_EQ(at(position), (Entry{0x06, 0xA2, static_cast<std::uint8_t>(position + 1)}))
                << "position " << position;
        else
            EXPECT_EQ(at(position), entry) << "position " << position;
    }
}

// The keys of the main window's 105 key buttons, as the keyboard codes them: the usage of the
// keyboard page, or the modifier bit for the eight modifiers.
const std::map<std::string, Entry> kKeyButtons = [] {
    // Built from three runs of consecutive usages plus a list: 26 letters, 10 digits, 12 function
    // keys and 57 others make 105.
    std::map<std::string, Entry> keys;
    const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // A is 0x04 and Z is 0x04 + 25, or 0x1D.
    for (int i = 0; i < 26; ++i)
        keys[std::string(1, letters[i])] = key(static_cast<std::uint8_t>(0x04 + i));
    // The digits start at 1, so 1 to 9 are 0x1E to 0x26 and 0 comes after them as 0x27.
    for (int i = 1; i <= 9; ++i)
        keys["digit " + std::to_string(i)] = key(static_cast<std::uint8_t>(0x1E + i - 1));
    keys["digit 0"] = key(0x27);
    for (int i = 1; i <= 12; ++i)
        keys["F" + std::to_string(i)] = key(static_cast<std::uint8_t>(0x3A + i - 1));
    const std::pair<const char*, Entry> rest[] = {
        {"Enter", key(0x28)},       {"Esc", key(0x29)},          {"Backspace", key(0x2A)},
        {"Tab", key(0x2B)},         {"Space", key(0x2C)},        {"minus", key(0x2D)},
        {"equals", key(0x2E)},      {"left bracket", key(0x2F)}, {"right bracket", key(0x30)},
        {"backslash", key(0x31)},   {"semicolon", key(0x33)},    {"quote", key(0x34)},
        {"grave", key(0x35)},       {"comma", key(0x36)},        {"full stop", key(0x37)},
        {"slash", key(0x38)},       {"Caps Lock", key(0x39)},    {"Print Screen", key(0x46)},
        {"Scroll Lock", key(0x47)}, {"Pause", key(0x48)},        {"Insert", key(0x49)},
        {"Home", key(0x4A)},        {"Page Up", key(0x4B)},      {"Delete", key(0x4C)},
        {"End", key(0x4D)},         {"Page Down", key(0x4E)},    {"Right", key(0x4F)},
        {"Left", key(0x50)},        {"Down", key(0x51)},         {"Up", key(0x52)},
        {"Num Lock", key(0x53)},    {"Num /", key(0x54)},        {"Num *", key(0x55)},
        {"Num -", key(0x56)},       {"Num +", key(0x57)},        {"Num Enter", key(0x58)},
        {"Num 1", key(0x59)},       {"Num 2", key(0x5A)},        {"Num 3", key(0x5B)},
        {"Num 4", key(0x5C)},       {"Num 5", key(0x5D)},        {"Num 6", key(0x5E)},
        {"Num 7", key(0x5F)},       {"Num 8", key(0x60)},        {"Num 9", key(0x61)},
        {"Num 0", key(0x62)},       {"Num .", key(0x63)},        {"K45", key(0x64)},
        {"App", key(0x65)},         {"Left Ctrl", mod(0x01)},    {"Left Shift", mod(0x02)},
        {"Left Alt", mod(0x04)},    {"Left Win", mod(0x08)},     {"Right Ctrl", mod(0x10)},
        {"Right Shift", mod(0x20)}, {"Right Alt", mod(0x40)},    {"Right Win", mod(0x80)},
    };
    // A repeated name would overwrite the earlier entry, and the size check in the next test would
    // then fail.
    for (const auto& [name, entry] : rest)
        keys[name] = entry;
    return keys;
}();

TEST(FactoryKeyMapTest, EveryKeyButtonSitsAtExactlyOnePosition) {
    ASSERT_EQ(kKeyButtons.size(), 105u);
    for (const auto& [name, entry] : kKeyButtons) {
        int found = 0;
        // Goes through all 126 positions instead of stopping at the first match, so a missing key
        // gives 0 and a doubled one gives 2.
        for (std::size_t p = 0; p < 126; ++p)
            found += at(p) == entry;
        EXPECT_EQ(found, 1) << name;
    }
}

TEST(FactoryKeyMapTest, HoldsFnAndMacroKeysAndNothingUnexpected) {
    int fn = 0;
    // A set, so that inserting a slot number a second time fails and is reported with that number.
    std::set<std::uint8_t> slots;
    std::set<Entry> keys;
    for (const auto& [name, entry] : kKeyButtons)
        keys.insert(entry);
    for (std::size_t p = 0; p < 126; ++p) {
        const Entry e = at(p);
        // Each position has to be Fn, a macro key, empty or one of the button entries; whatever
        // fits none of these is reported with its position.
        if (e == Entry{5, 2, 2}) {
            ++fn;
        } else if (e[0] == 0x06 && e[1] == 0xA2) {
            EXPECT_TRUE(slots.insert(e[2]).second) << "slot twice " << int(e[2]);
        } else if (e != kNone) {
            EXPECT_TRUE(keys.count(e)) << "position " << p << " holds an unknown entry";
        }
    }
    EXPECT_EQ(fn, 1);
    // Slots 1 to 6 sit at positions 0 to 5, so 7 to 9 must lie beyond position 62. With 105
    // buttons, one Fn and nine macro keys, 115 of the 126 positions are filled. The 11 empty ones
    // are all among the first 63, so none is left empty after them.
    EXPECT_EQ(slots, (std::set<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(FactoryKeyMapTest, IsTheDefaultMatrixAndEveryProfilesFactoryMap) {
    VirtualKeyboard kb;
    const auto& factory = VirtualKeyboard::factoryKeyMap();
    // Comparing with both end iterators checks the length too, so a matrix that is longer or
    // shorter than the factory map fails.
    const auto matrix = kb.area("defaultMatrix");
    EXPECT_TRUE(std::equal(factory.begin(), factory.end(), matrix.begin(), matrix.end()));
    const auto maps = kb.area("keyMaps");
    // The maps lie one after another, each 126 positions of three bytes, or 378 bytes. Profile 1
    // therefore starts at byte 378 and profile 2 at 756, and the area must hold at least 1134
    // bytes for these reads.
    for (std::size_t p = 0; p < 3; ++p)
        EXPECT_TRUE(std::equal(factory.begin(), factory.end(), maps.begin() + p * 378))
            << "profile " << p;
}

} // namespace
} // namespace tavrix
