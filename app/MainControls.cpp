/*
 * Holds the main window's fixed layout data and hands it out read-only. Two compile-time arrays,
 * private to this file, carry the control rows and the caption rows, and two functions return
 * spans over them, so callers share one copy and own nothing. The tables are joined by id: each
 * caption row names a button that also has a row in the control table. Key buttons have no rows
 * here; their skin keys are formatted on request from the button's key code. Nothing here changes
 * at run time, so the functions may be called in any order.
 */
#include "app/MainControls.h"

#include "app/MainWindowIds.h"

#include <array>
#include <cstdio>

namespace tavrix::app {

namespace {

using K = ControlKind;

// Ids of controls the lighting panel keeps hidden are listed all the same: they are laid out
// and refreshed from the lighting record even though no path shows them.
constexpr MainControl kControls[] = {
    // title bar and window buttons
    {kIdWebLink, "QUENDA_LINK", K::ImageButton},
    {0, "QUENDA_VER", K::ImageButton},
    {kIdMenu, "CONTROL_MENU", K::ImageButton},
    {kIdHelp, "CONTROL_HELP", K::ImageButton},
    {kIdMinimize, "CONTROL_MINIMIZE", K::ImageButton},
    {kIdClose, "CONTROL_CLOSE", K::ImageButton},
    {kIdOk, "CONTROL_OK", K::ImageButton},
    {kIdCancel, "CONTROL_CANCEL", K::ImageButton},
    {kIdApply, "CONTROL2_APPLY", K::ImageButton},
    // profiles and key functions
    {kIdProfile1, "FUNC_PROFILE1", K::ImageButton},
    {kIdProfile2, "FUNC_PROFILE2", K::ImageButton},
    {kIdProfile3, "FUNC_PROFILE3", K::ImageButton},
    {kIdProfiles, "FUNC_PROFILES", K::ImageButton},
    {kIdMacro, "FUNC_MACRO", K::ImageButton},
    {kIdRestoreDefaults, "FUNC_DEFAULT", K::ImageButton},
    {kIdSwitch, "FUNC_SWITCH", K::ImageButton, nullptr, true},
    {kIdFn, "KEY_FN", K::ImageButton},
    {kIdDKeys[0], "FUNC_D1", K::ImageButton},
    {kIdDKeys[1], "FUNC_D2", K::ImageButton},
    {kIdDKeys[2], "FUNC_D3", K::ImageButton},
    {kIdDKeys[3], "FUNC_D4", K::ImageButton},
    {kIdDKeys[4], "FUNC_D5", K::ImageButton},
    {kIdDKeys[5], "FUNC_D6", K::ImageButton},
    {kIdEnterPart2, "KEY2_ENTER", K::ImageButton, nullptr, true},
    // indicators
    {kIdLockCaps, "LOCK_CAPS", K::ImageButton},
    {kIdLockNum, "LOCK_NUM", K::ImageButton},
    {kIdLockScroll, "LOCK_SCROLL", K::ImageButton},
    {kIdBankIndicator, "LOCK_AB", K::Indicator, "LOCK_AB0"},
    {kIdFlip0, "FLIP_0", K::Indicator, "FLIP_00"},
    {kIdFlip1, "FLIP_1", K::ImageButton},
    {kIdFlip2, "FLIP_2", K::ImageButton},
    {0, "LEFT_ARROW", K::ArrowButton, "DOWN_ARROW_LEFT1"},
    {0, "RIGHT_ARROW", K::ArrowButton, "DOWN_ARROW_RIGHT1"},
    // report rate
    {kIdReportRate[0], "FUNC_REPORT1", K::ImageButton},
    {kIdReportRate[1], "FUNC_REPORT2", K::ImageButton},
    {kIdReportRate[2], "FUNC_REPORT3", K::ImageButton},
    {kIdReportRate[3], "FUNC_REPORT4", K::ImageButton},
    {1204, "CONTROL_UsbStatic", K::Label},
    // brand links
    {kIdBrandSite, "CONTROL_Network", K::Picture},
    {kIdBrandFacebook, "CONTROL_Facebook", K::Picture},
    {kIdBrandTwitter, "CONTROL_twitter", K::Picture},
    // lighting panel: switch, mode, brightness, speed, direction
    {1171, "CONTROL_DengStatic", K::Label},
    {1167, "CONTROL_DengStaPic", K::Picture, "dengup.bmp"},
    {kIdModeList, "CONTROL_XGcombox", K::DropDown, nullptr, true},
    {1172, "CONTROL_LightStatic", K::Label, nullptr, true},
    {kIdBrightnessSlider, "CONTROL_LightSlider", K::Slider, "4.bmp", true},
    {1166, "CONTROL_SpeedStatic", K::Label, nullptr, true},
    {kIdSpeedSlider, "CONTROL_SpeedSlider", K::Slider, "12.bmp", true},
    {1148, "CONTROL_BLFXStatic", K::Label, nullptr, true},
    {1149, "CONTROL_BLFXLStaPic", K::Picture, "leftup.bmp", true},
    {1150, "CONTROL_BLFXRStaPic", K::Picture, "rightup.bmp", true},
    // colour groups
    {1154, "CONTROL_HXysStatic", K::Label, nullptr, true},
    {1155, "CONTROL_HXysButton", K::ColourButton, nullptr, true},
    {1173, "CONTROL_HXsjsStatic", K::Label, nullptr, true},
    {1156, "CONTROL_HXsjsStaPic", K::Picture, "sjsup.bmp", true},
    {1151, "CONTROL_FYYSStatic", K::Label, nullptr, true},
    {1152, "CONTROL_FYYSButton", K::ColourButton, nullptr, true},
    {1176, "CONTROL_FYSJSStatic", K::Label, nullptr, true},
    {1175, "CONTROL_FYSJSStaPic", K::Picture, "sjsup.bmp", true},
    {1194, "CONTROL_HONGPIC", K::Picture, "hong.bmp", true},
    {1195, "CONTROL_HUANGPIC", K::Picture, "huang.bmp", true},
    {1196, "CONTROL_LVPIC", K::Picture, "lv.bmp", true},
    {1197, "CONTROL_LANPIC", K::Picture, "lan.bmp", true},
    // user modes
    {1159, "CONTROL_USERysStatic", K::Label, nullptr, true},
    {1160, "CONTROL_USERysButton", K::ColourButton, nullptr, true},
    {1161, "CONTROL_USERjsStatic", K::Label, nullptr, true},
    {1162, "CONTROL_USERjsButton", K::ColourButton, nullptr, true},
    {1163, "CONTROL_USERgjStatic", K::Label, nullptr, true},
    {1164, "CONTROL_USERgjStaPic1", K::Picture, "user1up.bmp", true},
    {1165, "CONTROL_USERgjStaPic2", K::Picture, "user2up.bmp", true},
    {1198, "CONTROL_umCombo", K::DropDown, nullptr, true},
    // busy indicator of Apply
    {kIdBusyIndicator, "CONTROL_JDTStatic", K::Picture, "jdt1.bmp", true},
    // dormant controls: laid out, never shown
    {1207, "CONTROL_RGBStatic", K::Label, nullptr, true},
    {1157, "CONTROL_JTysStatic", K::Label, nullptr, true},
    {1158, "CONTROL_JTysButton", K::ColourButton, nullptr, true},
    {1180, "CONTROL_FYCFStatic", K::Label, nullptr, true},
    {1181, "CONTROL_FYdjcfStatic", K::Label, nullptr, true},
    {1182, "CONTROL_FYdjcfStaPic", K::Picture, "sjsup.bmp", true},
    {1183, "CONTROL_FYggcfStatc", K::Label, nullptr, true},
    {1184, "CONTROL_FYggcfStaPic", K::Picture, "sjsup.bmp", true},
    {1186, "CONTROL_TSysStatic", K::Label, nullptr, true},
    {1187, "CONTROL_TSysButton", K::ColourButton, nullptr, true},
    {1188, "CONTROL_TSsjsStatic", K::Label, nullptr, true},
    {1189, "CONTROL_TSsjsStaPic", K::Picture, "sjsup.bmp", true},
    {1190, "CONTROL_CDysStatic", K::Label, nullptr, true},
    {1191, "CONTROL_CDysButton", K::ColourButton, nullptr, true},
    {1192, "CONTROL_CDsjsStatic", K::Label, nullptr, true},
    {1193, "CONTROL_CDsjsStaPic", K::Picture, "sjsup.bmp", true},
    {1211, "CONTROL_Color1", K::Picture, "Color1.bmp", true},
    {1212, "CONTROL_Color2", K::Picture, "Color2.bmp", true},
    {1213, "CONTROL_Color3", K::Picture, "Color3.bmp", true},
    {1214, "CONTROL_Color4", K::Picture, "Color4.bmp", true},
    {1215, "CONTROL_Color5", K::Picture, "Color5.bmp", true},
    {1216, "CONTROL_Color6", K::Picture, "Color6.bmp", true},
    {1217, "CONTROL_Color7", K::Picture, "Color7.bmp", true},
    {1218, "CONTROL_Color8", K::Picture, "Color8.bmp", true},
    {1208, "COLOR_R", K::NumberBox, nullptr, true},
    {1209, "COLOR_G", K::NumberBox, nullptr, true},
    {1210, "COLOR_B", K::NumberBox, nullptr, true},
};

// Every id here also has an ImageButton row in kControls, which gives the button its place; a
// caption row alone creates no control. The second field is a lookup key and not the text to show,
// so changing its spelling, even in PROFILE_CANCLE, changes which language entry is asked for.
constexpr CaptionedButton kCaptions[] = {
    {kIdProfile1, "PROFILE_1"},
    {kIdProfile2, "PROFILE_2"},
    {kIdProfile3, "PROFILE_3"},
    {kIdMacro, "PROFILE_MACRO"},
    {kIdRestoreDefaults, "PROFILE_DEFAULT"},
    {kIdOk, "PROFILE_OK"},
    {kIdCancel, "PROFILE_CANCLE"},
    {kIdApply, "PROFILE_APPLY"},
};

} // namespace

// The span covers a constexpr array with static lifetime, so it stays valid for the whole run, and
// its length follows the array when a row is added. Three rows have id 0 (QUENDA_VER, LEFT_ARROW
// and RIGHT_ARROW), so a search by id cannot tell them apart; their skinKey does. Test pictureKey
// before using it as a string: it is null where a row leaves it out, even for some Picture rows
// such as the three brand links.
std::span<const MainControl> mainControls() {
    return kControls;
}

// The name comes from the key row that keyRowFromCode derives from the button's code, not from the
// button's id, so two buttons whose codes give the same row would share one skin entry.
std::string keyButtonSkinKey(const KeyButton& button) {
    char buf[16];
    // Pads with zeros to at least three upper-case hex digits: row 10 gives KEY_00A and row 0x123
    // gives KEY_123. A larger row is widened, not cut. The cast supplies the unsigned int that %X
    // expects from a variadic call. With a 32-bit unsigned the longest result is 4 + 8 characters
    // plus the terminator, 13 bytes, which fits the 16-byte buffer.
    std::snprintf(buf, sizeof buf, "KEY_%03X", static_cast<unsigned>(keyRowFromCode(button.code)));
    // Returning copies the characters into a std::string, so the result does not depend on the
    // local buffer.
    return buf;
}

// Lists only buttons with a caption key, in table order. Other image buttons, such as kIdProfiles
// and kIdSwitch, have no row, so a search by id must allow for finding nothing. The text pointers
// refer to string literals and need no freeing.
std::span<const CaptionedButton> captionedButtons() {
    return kCaptions;
}

} // namespace tavrix::app
