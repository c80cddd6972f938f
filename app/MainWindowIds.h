// The numbers the main window is known by: its private messages and their tags, the commands
// of its controls and menus, its timers and its tray icons. Other processes and threads send
// these values, so each appears here once and everything else names it.
#pragma once

#include "keys/KeyButtons.h"
#include "platform/InstanceFrame.h"

#include <cstdint>

namespace tavrix::app {

// ---- private messages (message number, and the tag its wParam must carry)
inline constexpr std::uint32_t kMsgInit = 0x4D4E;
inline constexpr std::uint32_t kTagInit = 0x494E4954; // 'I','N','I','T'
inline constexpr std::uint32_t kMsgOpen = platform::kOpenMessage;
inline constexpr std::uint32_t kTagOpen = platform::kOpenTag;
inline constexpr std::uint32_t kMsgKill = platform::kKillMessage;
inline constexpr std::uint32_t kTagKill = platform::kKillTag;
inline constexpr std::uint32_t kMsgProfiles = 0x5452;
inline constexpr std::uint32_t kTagProfiles = 0x50524F46; // 'P','R','O','F'
inline constexpr std::uint32_t kMsgKeyboardGone = 0x4753; // carries no tag
inline constexpr std::uint32_t kMsgBank = 0x5045;
inline constexpr std::uint32_t kTagBank = 0x004C4544; // 'L','E','D'
inline constexpr std::uint32_t kMsgLanguage = 0x5041;
inline constexpr std::uint32_t kTagLanguage = 0x4C414E47; // 'L','A','N','G'
inline constexpr std::uint32_t kMsgSlider = 0x28D1;       // wParam: slider id, lParam: position
inline constexpr std::uint32_t kMsgTimeChange = platform::kTimeChangeMessage;
inline constexpr std::uint32_t kMsgCommand = platform::kCommandMessage;

// The value that marks the main window for other copies ('M','A','I','N').
inline constexpr std::uint32_t kMainWindowTag = 0x4D41494E;

// ---- commands: controls of the main window
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdProfiles = 1005;
inline constexpr int kIdApply = 1006;
inline constexpr int kIdMacro = 1007;
inline constexpr int kIdProfileMenu = 1009; // hidden button; reached from other processes
inline constexpr int kIdWebLink = 1121;
inline constexpr int kIdHelp = 1122;
inline constexpr int kIdMinimize = 1123;
inline constexpr int kIdClose = 1124;
inline constexpr int kIdLockCaps = 1125;
inline constexpr int kIdLockNum = 1126;
inline constexpr int kIdLockScroll = 1127;
inline constexpr int kIdBankIndicator = kBankIndicatorId;
inline constexpr int kIdFlip0 = 1129;
inline constexpr int kIdFlip1 = 1130;
inline constexpr int kIdFlip2 = 1131;
inline constexpr int kIdProfile1 = 1135;
inline constexpr int kIdProfile2 = 1136;
inline constexpr int kIdProfile3 = 1137;
inline constexpr int kIdRestoreDefaults = 1138;
inline constexpr int kIdMenu = 1139;
inline constexpr int kIdSwitch = kSwitchButtonId;
inline constexpr int kIdModeList = 1146;
inline constexpr int kIdFn = kFnButtonId;
inline constexpr int kIdBusyIndicator = 1177;
inline constexpr int kIdBrightnessSlider = 1178;
inline constexpr int kIdSpeedSlider = 1179;
inline constexpr int kIdBrandSite = 1219;
inline constexpr int kIdBrandFacebook = 1220;
inline constexpr int kIdBrandTwitter = 1221;
inline constexpr int kIdReportRate[4] = {1147, 1168, 1169, 1170};
inline constexpr const auto& kIdGKeys = kMacroKeyButtonIds;
inline constexpr const auto& kIdDKeys = kTopRowAltButtonIds; // in place of F1..F4
inline constexpr int kIdEnterPart2 = kEnterSecondPartId;

// ---- commands: menus (tray menu 140, the main menu 144) and system commands
inline constexpr int kCmdTrayOpen = 32771;
inline constexpr int kCmdTrayAbout = 32773;
inline constexpr int kCmdTrayExit = 32774;
inline constexpr int kCmdTrayAutostart = 32775; // "Start with the desktop", a check item
inline constexpr int kCmdRestore = 32776;
inline constexpr int kCmdBackup = 32777;
inline constexpr int kCmdShutDown = static_cast<int>(platform::kShutDownCommand);
inline constexpr int kCmdUpdateDialog = static_cast<int>(platform::kUpdateDialogCommand);
inline constexpr int kCmdLanguageReset = static_cast<int>(platform::kLanguageResetCommand);
inline constexpr int kCmdProfileMenuFirst = 9000;
inline constexpr int kCmdProfileMenuLast = 9200;
inline constexpr int kSysCmdAboutFirst = 16; // system menu "&About..."
inline constexpr int kSysCmdAboutLast = 31;

// ---- timers
inline constexpr int kTimerBusy = 1050;     // busy indicator picture step
inline constexpr int kTimerLighting = 1051; // lighting re-read, one shot
inline constexpr int kTimerPreview = 1052;  // lighting preview tick
inline constexpr int kBusyStepMs = 50;
// The busy indicator shows only for an Apply that lasts longer than this, and stays this long
// after the send ends, so it neither flickers on a quick Apply nor vanishes the moment it came.
inline constexpr int kBusyDelayMs = 100;
inline constexpr int kPreviewFirstMs = 100;
inline constexpr int kPreviewStepMs = 50;
inline constexpr int kBusyPictureCount = 10; // jdt1.bmp .. jdt10.bmp

// ---- tray icons
inline constexpr int kIconNoKeyboard = 128; // also the window icon
inline constexpr int kIconTray = 140;       // the tray entry's own id
inline constexpr int kIconKeyboard = 141;
inline constexpr int kIconPlaying = 142;
inline constexpr int kTrayIconIds[4] = {kIconNoKeyboard, kIconTray, kIconKeyboard, kIconPlaying};

// The 210 named events exist while the program runs.
inline constexpr int kNamedEventTotal = 210;

} // namespace tavrix::app
