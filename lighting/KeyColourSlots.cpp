#include "lighting/KeyColourSlots.h"

#include "keys/KeyButtons.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace tavrix::lighting {

namespace {

using K = OnScreenKeyKind;

constexpr int slot(int row, int column) {
    return row * kColourColumns + column;
}

// The control id lit by each slot of the matrix, row by row; 0 = no key button.
// clang-format off
constexpr std::array<int, kColourSlots> kMatrix = {
    // row 0: Esc, F1..F12, -, Print, Scroll, Pause
    1022, 1010, 1011, 1012, 1013, 1014, 1015, 1023, 1024, 1025, 1026, 1027, 1028, 0, 1091, 1092,
    1093, 0, 0, 0, 0,
    // row 1: `~, 1..0, -_, =+, Backspace, Insert, Home, Page Up, Num Lock, /, *, -
    1029, 1030, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038, 1039, 1040, 1041, 1043, 1094, 1095,
    1096, 1104, 1105, 1106, 1107,
    // row 2: Tab, Q..P, [{, ]}, \|, Delete, End, Page Down, keypad 7 8 9 +
    1056, 1044, 1045, 1046, 1047, 1048, 1049, 1050, 1051, 1052, 1053, 1054, 1055, 1042, 1097, 1098,
    1099, 1108, 1109, 1110, 1111,
    // row 3: Caps Lock, A..L, ;:, quote, -, Enter, -, -, -, keypad 4 5 6, -
    1069, 1058, 1059, 1060, 1061, 1062, 1063, 1064, 1065, 1066, 1067, 1068, 0, 1070, 0, 0, 0, 1112,
    1113, 1114, 0,
    // row 4: left Shift, K45, Z..M, ,<, .>, /?, -, right Shift, -, Up, -, keypad 1 2 3 Enter
    1082, 1199, 1071, 1072, 1073, 1074, 1075, 1076, 1077, 1078, 1079, 1080, 0, 1081, 0, 1103, 0,
    1115, 1116, 1117, 1118,
    // row 5: left Ctrl, left Win, left Alt, Space, right Alt, (Fn), App, -, right Ctrl, -, -,
    // Win, -, -, Left, Down, Right, -, keypad 0 ., (macro keys)
    1083, 1084, 1085, 1090, 1086, 0, 1088, 0, 1089, 0, 0, 1087, 0, 0, 1100, 1101, 1102, 0, 1120,
    1119, 0};
// clang-format on

// D1..D6 (keys/KeyButtons.h) have no slot of their own in the matrix; these are theirs.
constexpr std::array<int, 6> kExtraKeySlots = {slot(0, 13), slot(0, 17), slot(0, 18),
                                               slot(0, 19), slot(0, 20), slot(3, 12)};
static_assert(std::size(kTopRowAltButtonIds) == kExtraKeySlots.size());

constexpr std::size_t kKeyCount =
    kKeyButtons.size() + std::size(kTopRowAltButtonIds) + std::size(kMacroKeyButtonIds) + 1;

constexpr int matrixSlotOf(int id) {
    for (std::size_t s = 0; s < kMatrix.size(); ++s)
        if (kMatrix[s] == id) return static_cast<int>(s);
    return -1;
}

constexpr std::array<OnScreenKey, kKeyCount> buildKeys() {
    std::array<OnScreenKey, kKeyCount> keys{};
    std::size_t n = 0;
    for (const KeyButton& button : kKeyButtons)
        keys[n++] = {button.id, matrixSlotOf(button.id), K::Ordinary, button.code};
    for (std::size_t i = 0; i < kExtraKeySlots.size(); ++i)
        keys[n++] = {kTopRowAltButtonIds[i], kExtraKeySlots[i], K::Extra, 0};
    for (int id : kMacroKeyButtonIds)
        keys[n++] = {id, kMacroKeySlot, K::MacroKey, 0};
    keys[n++] = {kFnButtonId, kFnSlot, K::Fn, 0};
    return keys;
}

constexpr std::array<OnScreenKey, kKeyCount> kKeys = buildKeys();

constexpr bool everyKeyHasASlot() {
    for (const OnScreenKey& key : kKeys)
        if (key.slot < 0 || key.slot >= kColourSlots) return false;
    return true;
}
static_assert(everyKeyHasASlot(), "a key button is missing from the matrix");
static_assert(kMatrix[kFnSlot] == 0 && kMatrix[kMacroKeySlot] == 0);

constexpr bool extraSlotsAreFree() {
    for (int s : kExtraKeySlots)
        if (kMatrix[static_cast<std::size_t>(s)] != 0 || s == kFnSlot || s == kMacroKeySlot)
            return false;
    return true;
}
static_assert(extraSlotsAreFree(), "D1..D6 must not share a slot with another key");

} // namespace

std::span<const OnScreenKey> onScreenKeys() {
    return kKeys;
}

int onScreenKeyIndex(int id) {
    const auto it =
        std::find_if(kKeys.begin(), kKeys.end(), [id](const OnScreenKey& k) { return k.id == id; });
    return it == kKeys.end() ? -1 : static_cast<int>(it - kKeys.begin());
}

} // namespace tavrix::lighting
