#include "lighting/KeyColourSlots.h"

#include <algorithm>
#include <array>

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

// The main window's key-button list, in its order, with the key each button stands for.
struct KeyButton {
    int id;
    KeyCode code;
};
constexpr std::array<KeyButton, 105> kKeyButtons = {
    {{1058, 0x01E}, {1075, 0x030}, {1073, 0x02E}, {1060, 0x020}, {1046, 0x012}, {1061, 0x021},
     {1062, 0x022}, {1063, 0x023}, {1051, 0x017}, {1064, 0x024}, {1065, 0x025}, {1066, 0x026},
     {1077, 0x032}, {1076, 0x031}, {1052, 0x018}, {1053, 0x019}, {1044, 0x010}, {1047, 0x013},
     {1059, 0x01F}, {1048, 0x014}, {1050, 0x016}, {1074, 0x02F}, {1045, 0x011}, {1072, 0x02D},
     {1049, 0x015}, {1071, 0x02C}, {1030, 0x002}, {1031, 0x003}, {1032, 0x004}, {1033, 0x005},
     {1034, 0x006}, {1035, 0x007}, {1036, 0x008}, {1037, 0x009}, {1038, 0x00A}, {1039, 0x00B},
     {1070, 0x01C}, {1022, 0x001}, {1043, 0x00E}, {1056, 0x00F}, {1090, 0x039}, {1040, 0x00C},
     {1041, 0x00D}, {1054, 0x01A}, {1055, 0x01B}, {1042, 0x02B}, {1067, 0x027}, {1068, 0x028},
     {1029, 0x029}, {1078, 0x033}, {1079, 0x034}, {1080, 0x035}, {1010, 0x03B}, {1011, 0x03C},
     {1012, 0x03D}, {1013, 0x03E}, {1014, 0x03F}, {1015, 0x040}, {1023, 0x041}, {1024, 0x042},
     {1025, 0x043}, {1026, 0x044}, {1027, 0x057}, {1028, 0x058}, {1091, 0x137}, {1093, 0x045},
     {1094, 0x152}, {1097, 0x153}, {1095, 0x147}, {1098, 0x14F}, {1096, 0x149}, {1099, 0x151},
     {1103, 0x148}, {1101, 0x150}, {1100, 0x14B}, {1102, 0x14D}, {1092, 0x046}, {1069, 0x03A},
     {1088, 0x15D}, {1083, 0x01D}, {1089, 0x11D}, {1082, 0x02A}, {1081, 0x036}, {1085, 0x038},
     {1086, 0x138}, {1084, 0x15B}, {1087, 0x15C}, {1115, 0x04F}, {1116, 0x050}, {1117, 0x051},
     {1112, 0x04B}, {1113, 0x04C}, {1114, 0x04D}, {1108, 0x047}, {1109, 0x048}, {1110, 0x049},
     {1120, 0x052}, {1104, 0x145}, {1118, 0x11C}, {1119, 0x053}, {1105, 0x135}, {1106, 0x037},
     {1107, 0x04A}, {1111, 0x04E}, {1199, 0x056}}};

constexpr std::array<int, 6> kExtraKeyIds = {1016, 1017, 1018, 1019, 1020, 1021};
constexpr std::array<int, 6> kExtraKeySlots = {slot(0, 13), slot(0, 17), slot(0, 18),
                                               slot(0, 19), slot(0, 20), slot(3, 12)};
constexpr std::array<int, 9> kMacroKeyIds = {1000, 1001, 1002, 1003, 1004, 1140, 1141, 1142, 1143};
constexpr int kFnId = 1174;

constexpr std::size_t kKeyCount =
    kKeyButtons.size() + kExtraKeyIds.size() + kMacroKeyIds.size() + 1;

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
    for (std::size_t i = 0; i < kExtraKeyIds.size(); ++i)
        keys[n++] = {kExtraKeyIds[i], kExtraKeySlots[i], K::Extra, 0};
    for (int id : kMacroKeyIds)
        keys[n++] = {id, kMacroKeySlot, K::MacroKey, 0};
    keys[n++] = {kFnId, kFnSlot, K::Fn, 0};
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
