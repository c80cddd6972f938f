// The on-screen keys of the main window as data: which key each button stands for, the
// macro-key buttons in slot order, and the buttons that carry no assignment of their own.
#pragma once

#include "keys/KeyCode.h"

#include <array>
#include <optional>
#include <span>

namespace tavrix {

struct KeyButton {
    int id;
    KeyCode code;
};

// The 105 key buttons, in picker order. In the header so that tables built at compile time
// from it (the per-key colour slots of lighting/) stay one list.
// clang-format off
inline constexpr std::array<KeyButton, 105> kKeyButtons = {{
    {1058, 0x01E}, {1075, 0x030}, {1073, 0x02E}, {1060, 0x020}, {1046, 0x012}, {1061, 0x021},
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
    {1107, 0x04A}, {1111, 0x04E}, {1199, 0x056},
}};
// clang-format on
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
