// The on-screen keys of the main window as data: which key each button stands for, the
// macro-key buttons in slot order, and the buttons that carry no assignment of their own.
#pragma once

#include "keys/KeyCode.h"

#include <optional>
#include <span>

namespace tavrix {

struct KeyButton {
    int id;
    KeyCode code;
};

// The 105 key buttons, in picker order.
std::span<const KeyButton> keyButtons();

// G1..G9 in slot order.
inline constexpr int kMacroKeyButtonIds[kMacroKeySlotsPerBank] = {1000, 1001, 1002, 1003, 1004,
                                                                  1140, 1141, 1142, 1143};
// The ninth macro key takes macros only.
inline constexpr int kMacroOnlyButtonId = 1143;
// D1..D6, used in place of F1..F4 when the top row is flipped.
inline constexpr int kTopRowAltButtonIds[6] = {1016, 1017, 1018, 1019, 1020, 1021};
inline constexpr int kFnButtonId = 1174;
inline constexpr int kBankIndicatorId = 1128;
// Turns the switch mode (clicks mark keys) on and off.
inline constexpr int kSwitchButtonId = 1144;
inline constexpr int kEnterButtonId = 1070;
// The Enter key's second, normally hidden part: a click on it is a click on Enter.
inline constexpr int kEnterSecondPartId = 1057;

// The button a click on `id` stands for: Enter for its second part, `id` otherwise.
constexpr int canonicalKeyButton(int id) {
    return id == kEnterSecondPartId ? kEnterButtonId : id;
}

// The key of a key button (the Enter key's second part included); nothing for other ids.
std::optional<KeyCode> keyButtonCode(int id);

// Slot 0..8 of a macro-key button; nothing for other ids.
std::optional<int> macroKeyButtonSlot(int id);

// D1..D6 and Fn: keys that can be painted but carry no assignment.
bool isPaintOnlyButton(int id);

// Record row of macro-key slot 0..8 in bank 0 (A) or 1 (B): 256 + slot or 265 + slot.
constexpr KeyRow macroKeySlotRow(int slot, int bank) {
    return static_cast<KeyRow>(kMacroKeySlotFirstRow + (bank == 0 ? 0 : kMacroKeySlotsPerBank) +
                               slot);
}

} // namespace tavrix
