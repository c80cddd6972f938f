// The numbers the assignment dialog's controls are known by; each value appears here once.
#pragma once

namespace tavrix::composite {

// Integer ids that tie the dialog's control table, its id-to-widget map and its command switch
// together. A row of the table carries an id, make() files the new widget under it, and
// runCommand() switches on it when the button is clicked. Two controls sharing a value would
// replace each other in that map.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdApply = 1015;
inline constexpr int kIdMacroAdd = 1017;
inline constexpr int kIdMacroDelete = 1018;
inline constexpr int kIdActionList = 1019;
// refresh() enables kIdRecord to kIdMoveBottom with a counting loop, 1020 to 1026, so these seven
// values must stay consecutive. A gap would hand that loop an id with no widget behind it.
inline constexpr int kIdRecord = 1020;
inline constexpr int kIdActionDelete = 1021;
inline constexpr int kIdActionClear = 1022;
inline constexpr int kIdMoveTop = 1023;
inline constexpr int kIdMoveUp = 1024;
inline constexpr int kIdMoveDown = 1025;
inline constexpr int kIdMoveBottom = 1026;
inline constexpr int kIdRecordDelay = 1027;
inline constexpr int kIdPageKey = 1028;
inline constexpr int kIdPageMacro = 1029;
inline constexpr int kIdPageMedia = 1030;
inline constexpr int kIdPageFunction = 1031;
inline constexpr int kIdClear = 1032;
inline constexpr int kIdPagePicture = 1033;
inline constexpr int kIdPlayCount = 1125;
inline constexpr int kIdMacroList = 1126;
inline constexpr int kIdCapturedKey = 1127;
inline constexpr int kIdMediaList = 1128;
inline constexpr int kIdFunctionList = 1129;
inline constexpr int kIdPlayCountLabel = 1130;
inline constexpr int kIdTitle = 1131;
inline constexpr int kIdOnScreenKeyboard = 1132;
inline constexpr int kIdRecordDelayLabel = 1133;
inline constexpr int kIdKeyboardRadioLabel = 1134;
inline constexpr int kIdMouseRadioLabel = 1135;
inline constexpr int kIdKeyboardRadio = 1185;
inline constexpr int kIdMouseRadio = 1186;
inline constexpr int kIdMouseList = 1187;
inline constexpr int kIdHeading = 1199;
inline constexpr int kIdMacroNameLabel = 1200;
inline constexpr int kIdSingleKeyHint = 1201;
inline constexpr int kIdMediaLabel = 1202;
inline constexpr int kIdFunctionLabel = 1203;

// The main window's ninth G key opens the dialog for macros only.
inline constexpr int kIdNinthGKey = 1143;

} // namespace tavrix::composite
