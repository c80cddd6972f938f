// Which colour slot of the keyboard's lighting matrix each on-screen key lights, and the order
// in which the tool walks the on-screen keys.
//
// The matrix has 6 rows of 21 columns; a key's slot is row x 21 + column. Keys are named by the
// main window's control ids. Fn has slot 110 and the nine macro keys share slot 125. The six
// extra keys D1..D6 (shown in place of F1..F4 by the Flip setting) have no place of their own
// in the keyboard's matrix as the other keys do; each gets one of the first six slots no other
// key holds (13, 17, 18, 19, 20 and 75), so painting one never repaints another key.
#pragma once

#include "keys/KeyCode.h"

#include <cstddef>
#include <span>

namespace tavrix::lighting {

inline constexpr int kColourRows = 6;
inline constexpr int kColourColumns = 21;
inline constexpr int kColourSlots = kColourRows * kColourColumns; // 126
inline constexpr int kFnSlot = 110;
inline constexpr int kMacroKeySlot = 125;
// One profile's colours: R, G, B per slot.
inline constexpr std::size_t kKeyColourBytes = static_cast<std::size_t>(kColourSlots) * 3;

enum class OnScreenKeyKind {
    Ordinary, // the 105 key buttons
    Extra,    // D1..D6
    MacroKey, // G1..G9: their clicks keep their usual meaning, so they are never painted
    Fn,
};

struct OnScreenKey {
    int id;   // control id of the button
    int slot; // 0..125
    OnScreenKeyKind kind;
    KeyCode code; // the key a key button stands for; 0 for the other kinds
};

// Every on-screen key once, in the order the tool walks them: the 105 key buttons in the order
// of the main window's key-button list, D1..D6, G1..G9, Fn.
std::span<const OnScreenKey> onScreenKeys();

// The position of the key with control id `id` in onScreenKeys(), or -1 for any other id.
int onScreenKeyIndex(int id);

// True for the keys a click paints (every kind but the macro keys).
constexpr bool isPaintable(OnScreenKeyKind kind) {
    return kind != OnScreenKeyKind::MacroKey;
}

} // namespace tavrix::lighting
