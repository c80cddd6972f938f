// The 16-bit identity of a key and the row index derived from it.
//
// A key is named by its PC/AT set-1 make code; keys sent with the E0 prefix get 0x100 added.
// Mouse functions and the keyboard's own functions borrow E0 codes that no real key sends, and
// the macro keys (G keys) sit above 0x200. The row folds that sparse code space into dense
// indexes: rows 0..255 index the key table, rows 0..511 a profile's assignment records.
#pragma once

#include <cstdint>

namespace tavrix {

using KeyCode = std::uint16_t;
using KeyRow = std::uint16_t;
// A key's place in the key picker (0..110), a special key (0x8001..0x802D) or 0xFFFF.
using KeyId = std::uint16_t;

inline constexpr KeyCode kNoKey = 0;
inline constexpr KeyId kNoKeyId = 0xFFFF;

inline constexpr KeyRow kKeyTableRows = 256;
inline constexpr KeyRow kAssignmentRows = 512;

// The eighteen macro-key slots: G1..G9 of bank A, then G1..G9 of bank B.
inline constexpr KeyCode kMacroKeySlotFirstCode = 0x200;
inline constexpr KeyRow kMacroKeySlotFirstRow = 256;
inline constexpr KeyRow kMacroKeySlotCount = 18;
inline constexpr KeyRow kMacroKeySlotsPerBank = 9;

// Codes with a fixed meaning that other modules name directly.
namespace keycode {
inline constexpr KeyCode kEnter = 0x01C;
inline constexpr KeyCode kLeftCtrl = 0x01D;
inline constexpr KeyCode kLeftShift = 0x02A;
inline constexpr KeyCode kRightShift = 0x036;
inline constexpr KeyCode kRightShiftSecond = 0x136;
inline constexpr KeyCode kLeftAlt = 0x038;
inline constexpr KeyCode kPause = 0x045;
inline constexpr KeyCode kSysReq = 0x054;
inline constexpr KeyCode kF13 = 0x064;
inline constexpr KeyCode kNumEnter = 0x11C;
inline constexpr KeyCode kRightCtrl = 0x11D;
inline constexpr KeyCode kMute = 0x120;
inline constexpr KeyCode kPrintScreen = 0x137;
inline constexpr KeyCode kRightAlt = 0x138;
inline constexpr KeyCode kNumLock = 0x145;
inline constexpr KeyCode kBreak = 0x146;
inline constexpr KeyCode kLeftWin = 0x15B;
inline constexpr KeyCode kRightWin = 0x15C;
inline constexpr KeyCode kWheelUp = 0x161;
inline constexpr KeyCode kWheelDown = 0x162;
inline constexpr KeyCode kMouseLeft = 0x171;
inline constexpr KeyCode kMouseRight = 0x172;
inline constexpr KeyCode kMouseMiddle = 0x173;
inline constexpr KeyCode kCopy = 0x176;
} // namespace keycode

// Row of a code: set-1 codes are their own row, E0 codes 0x100..0x17F fold onto rows 128..255
// and macro-key codes 0x200..0x2FF onto rows 256..511.
//
// Codes 0x180..0x1FF and 0x300 upwards belong to no key. Plain arithmetic would alias the first
// group onto ordinary keys (0x19D would become Left Ctrl) and send the second past the end of
// every table, so both give row 0, the empty row that carries no assignment.
constexpr KeyRow keyRowFromCode(KeyCode code) {
    if (code < 0x100) return code;
    if (code < 0x180) return static_cast<KeyRow>((code - 0x80) & 0xFF);
    if (code < 0x200) return 0;
    if (code < 0x300) return static_cast<KeyRow>(code - 0x100);
    return 0;
}

// Inverse of keyRowFromCode for rows 0..511; rows beyond the assignment records give 0.
constexpr KeyCode codeFromKeyRow(KeyRow row) {
    if (row < 128) return row;
    if (row < kKeyTableRows) return static_cast<KeyCode>(row + 128);
    if (row < kAssignmentRows) return static_cast<KeyCode>(row + 0x100);
    return 0;
}

constexpr bool isMacroKeySlotRow(KeyRow row) {
    return row >= kMacroKeySlotFirstRow && row < kMacroKeySlotFirstRow + kMacroKeySlotCount;
}

// Code of macro-key slot `slot` (0..17); 0 outside that range.
constexpr KeyCode macroKeySlotCode(unsigned slot) {
    return slot < kMacroKeySlotCount ? static_cast<KeyCode>(kMacroKeySlotFirstCode + slot) : 0;
}

} // namespace tavrix
