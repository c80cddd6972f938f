// The keyboard's factory key map: what every matrix position does out of the box.
//
// Positions run column by column, eight per column. The first eight columns (0..62) hold the
// left half of the board and the right-hand modifiers of the bottom row; the remaining
// positions hold the right half, the navigation block, the number pad and the extra ISO key,
// and the last three macro keys. The six positions that the tool's built-in map leaves as
// 05 00 00 (no key it can name) carry the first six macro keys: that keeps every key, Fn and
// empty position of the first eight columns where the tool expects them before it has read this
// map, and still gives all nine macro keys a place. Entry forms: 02 02 u a keyboard usage,
// 02 01 bits a modifier, 06 A2 n macro-key slot n, 05 02 02 the Fn key.
#include "vkbd/VirtualKeyboard.h"

#include <iterator>

namespace tavrix {

namespace {

struct Entry {
    std::uint8_t category, sub, value;
};

constexpr Entry none{0x00, 0x00, 0x00};
constexpr Entry fn{0x05, 0x02, 0x02};
constexpr Entry key(std::uint8_t usage) {
    return {0x02, 0x02, usage};
}
constexpr Entry modifier(std::uint8_t bit) {
    return {0x02, 0x01, bit};
}
constexpr Entry macroSlot(std::uint8_t n) {
    return {0x06, 0xA2, n};
}

constexpr Entry kPositions[] = {
    // 0..7: macro keys G1..G6
    macroSlot(1), macroSlot(2), macroSlot(3), macroSlot(4), macroSlot(5), macroSlot(6), none, none,
    // 8..15: Esc, grave, Tab, Caps Lock, left Shift, left Ctrl
    key(0x29), key(0x35), key(0x2B), key(0x39), modifier(0x02), modifier(0x01), none, none,
    // 16..23: F1, 1, Q, A, Z, left Win
    key(0x3A), key(0x1E), key(0x14), key(0x04), key(0x1D), modifier(0x08), none, none,
    // 24..31: F2, 2, W, S, X, left Alt
    key(0x3B), key(0x1F), key(0x1A), key(0x16), key(0x1B), modifier(0x04), none, none,
    // 32..39: F3, 3, E, D, C, Space, Print Screen
    key(0x3C), key(0x20), key(0x08), key(0x07), key(0x06), key(0x2C), key(0x46), none,
    // 40..47: F4, 4, R, F, V, right Alt, Scroll Lock
    key(0x3D), key(0x21), key(0x15), key(0x09), key(0x19), modifier(0x40), key(0x47), none,
    // 48..55: F5, 5, T, G, B, Fn, equals
    key(0x3E), key(0x22), key(0x17), key(0x0A), key(0x05), fn, key(0x2E), none,
    // 56..63: F6, 6, Y, H, N, App, Pause, F7
    key(0x3F), key(0x23), key(0x1C), key(0x0B), key(0x11), key(0x65), key(0x48), key(0x40),
    // 64..69: 7, U, J, M, right Win, Insert
    key(0x24), key(0x18), key(0x0D), key(0x10), modifier(0x80), key(0x49),
    // 70..76: F8, 8, I, K, comma, right Ctrl, Home
    key(0x41), key(0x25), key(0x0C), key(0x0E), key(0x36), modifier(0x10), key(0x4A),
    // 77..83: F9, 9, O, L, full stop, Delete, End
    key(0x42), key(0x26), key(0x12), key(0x0F), key(0x37), key(0x4C), key(0x4D),
    // 84..90: F10, 0, P, semicolon, slash, Page Up, Page Down
    key(0x43), key(0x27), key(0x13), key(0x33), key(0x38), key(0x4B), key(0x4E),
    // 91..97: F11, minus, left bracket, quote, right Shift, Up, Left
    key(0x44), key(0x2D), key(0x2F), key(0x34), modifier(0x20), key(0x52), key(0x50),
    // 98..104: F12, Backspace, right bracket, backslash, Enter, Down, Right
    key(0x45), key(0x2A), key(0x30), key(0x31), key(0x28), key(0x51), key(0x4F),
    // 105..108: Num Lock, pad /, pad *, pad -
    key(0x53), key(0x54), key(0x55), key(0x56),
    // 109..112: pad 7, pad 8, pad 9, pad +
    key(0x5F), key(0x60), key(0x61), key(0x57),
    // 113..115: pad 4, pad 5, pad 6
    key(0x5C), key(0x5D), key(0x5E),
    // 116..119: pad 1, pad 2, pad 3, pad Enter
    key(0x59), key(0x5A), key(0x5B), key(0x58),
    // 120..122: pad 0, pad full stop, the ISO key next to left Shift
    key(0x62), key(0x63), key(0x64),
    // 123..125: macro keys G7..G9
    macroSlot(7), macroSlot(8), macroSlot(9)};
static_assert(std::size(kPositions) * 3 == VirtualKeyboard::kKeyMapSize);

std::array<std::uint8_t, VirtualKeyboard::kKeyMapSize> buildFactoryKeyMap() {
    std::array<std::uint8_t, VirtualKeyboard::kKeyMapSize> bytes{};
    for (std::size_t i = 0; i < std::size(kPositions); ++i) {
        bytes[i * 3] = kPositions[i].category;
        bytes[i * 3 + 1] = kPositions[i].sub;
        bytes[i * 3 + 2] = kPositions[i].value;
    }
    return bytes;
}

} // namespace

const std::array<std::uint8_t, VirtualKeyboard::kKeyMapSize>& VirtualKeyboard::factoryKeyMap() {
    static const auto map = buildFactoryKeyMap();
    return map;
}

} // namespace tavrix
