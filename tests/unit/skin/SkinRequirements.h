// What the program requires of its Skins folder: every layout key it reads, grouped by
// layout file and by how it reads the key, and every picture file it loads. Written out by
// hand from the program's behaviour (not taken from the skin generator), so the data test
// checks the generated skin against an independent list. Plain C++: other tests may include
// it too.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace skinreq {

struct LayoutRequirements {
    std::string file;                      // layout file in the Skins folder
    std::vector<std::string> imageButtons; // section BUTTONINFO, placed and cut from pictures
    std::vector<std::string> rects;        // section BUTTONINFO, placed only
    std::vector<std::string> positions;    // section BUTTONINFO, only x, y used
    std::vector<std::string> splitButtons; // section BUTTONINFO, picture from BUTTONINFO2
    std::vector<std::string> pictureKeys;  // section BUTTONINFO2, picture source positions
    std::vector<std::string> screenKeys;   // section SCREEN
};

// The 105 key buttons: KEY_%03X of the key's row (set-1 code, E0 keys at code - 256 + 128).
inline std::vector<std::string> keyButtonNames() {
    std::vector<std::string> names;
    char buf[16];
    for (int i = 0x001; i <= 0x053; ++i) {
        std::snprintf(buf, sizeof buf, "KEY_%03X", i);
        names.emplace_back(buf);
    }
    for (const char* k :
         {"KEY_056", "KEY_057", "KEY_058", "KEY_09C", "KEY_09D", "KEY_0B5", "KEY_0B7", "KEY_0B8",
          "KEY_0C5", "KEY_0C7", "KEY_0C8", "KEY_0C9", "KEY_0CB", "KEY_0CD", "KEY_0CF", "KEY_0D0",
          "KEY_0D1", "KEY_0D2", "KEY_0D3", "KEY_0DB", "KEY_0DC", "KEY_0DD"})
        names.emplace_back(k);
    return names;
}

inline LayoutRequirements mainLayout() {
    LayoutRequirements r;
    r.file = "Main.ini";
    r.screenKeys = {"Main", "Mask", "Link"};
    r.imageButtons = {"QUENDA_LINK",    "FUNC_PROFILES",  "FUNC_MACRO",    "CONTROL_OK",
                      "CONTROL_CANCEL", "CONTROL_HELP",   "CONTROL_CLOSE", "CONTROL_MINIMIZE",
                      "CONTROL_MENU",   "CONTROL2_APPLY", "LOCK_CAPS",     "LOCK_NUM",
                      "LOCK_SCROLL",    "LOCK_AB",        "FLIP_0",        "FLIP_1",
                      "FLIP_2",         "QUENDA_VER",     "FUNC_PROFILE1", "FUNC_PROFILE2",
                      "FUNC_PROFILE3",  "FUNC_DEFAULT",   "FUNC_SWITCH",   "FUNC_REPORT1",
                      "FUNC_REPORT2",   "FUNC_REPORT3",   "FUNC_REPORT4",  "KEY_FN"};
    for (int g = 1; g <= 9; ++g)
        r.imageButtons.push_back("FUNC_G" + std::to_string(g));
    // D1..D6, the alternative top-row keys.
    for (int d = 1; d <= 6; ++d)
        r.imageButtons.push_back("FUNC_D" + std::to_string(d));
    for (const std::string& k : keyButtonNames())
        r.imageButtons.push_back(k);
    r.rects = {"CONTROL_UsbStatic",
               "CONTROL_RGBStatic",
               "CONTROL_DengStatic",
               "CONTROL_DengStaPic",
               "CONTROL_XGcombox",
               "CONTROL_JDTStatic",
               "CONTROL_LightStatic",
               "CONTROL_LightSlider",
               "CONTROL_SpeedStatic",
               "CONTROL_SpeedSlider",
               "CONTROL_BLFXStatic",
               "CONTROL_BLFXLStaPic",
               "CONTROL_BLFXRStaPic",
               "CONTROL_FYYSStatic",
               "CONTROL_FYYSButton",
               "CONTROL_FYSJSStaPic",
               "CONTROL_FYSJSStatic",
               "CONTROL_FYCFStatic",
               "CONTROL_FYdjcfStatic",
               "CONTROL_FYggcfStatc",
               "CONTROL_FYdjcfStaPic",
               "CONTROL_FYggcfStaPic",
               "CONTROL_HONGPIC",
               "CONTROL_HUANGPIC",
               "CONTROL_LVPIC",
               "CONTROL_LANPIC",
               "CONTROL_HXysStatic",
               "CONTROL_HXysButton",
               "CONTROL_HXsjsStatic",
               "CONTROL_HXsjsStaPic",
               "CONTROL_JTysStatic",
               "CONTROL_JTysButton",
               "CONTROL_USERysStatic",
               "CONTROL_USERysButton",
               "CONTROL_USERjsStatic",
               "CONTROL_USERjsButton",
               "CONTROL_USERgjStatic",
               "CONTROL_USERgjStaPic1",
               "CONTROL_USERgjStaPic2",
               "CONTROL_Network",
               "CONTROL_Facebook",
               "CONTROL_twitter",
               "CONTROL_TSysStatic",
               "CONTROL_TSysButton",
               "CONTROL_TSsjsStatic",
               "CONTROL_TSsjsStaPic",
               "CONTROL_CDysStatic",
               "CONTROL_CDysButton",
               "CONTROL_CDsjsStatic",
               "CONTROL_CDsjsStaPic",
               "CONTROL_umCombo",
               "COLOR_R",
               "COLOR_G",
               "COLOR_B"};
    for (int i = 1; i <= 8; ++i)
        r.rects.push_back("CONTROL_Color" + std::to_string(i));
    r.positions = {"CONTROL_BLFXStatic",  "CONTROL_BLFXLStaPic",  "CONTROL_BLFXRStaPic",
                   "CONTROL_BLFXStatic2", "CONTROL_BLFXLStaPic2", "CONTROL_BLFXRStaPic2",
                   "CONTROL_BLFXStatic3", "CONTROL_BLFXLStaPic3", "CONTROL_BLFXRStaPic3"};
    r.splitButtons = {"LEFT_ARROW", "RIGHT_ARROW"};
    r.pictureKeys = {"UP_ARROW_LEFT1",    "UP_ARROW_LEFT2",   "DOWN_ARROW_LEFT1",
                     "DOWN_ARROW_LEFT2",  "UP_ARROW_RIGHT1",  "UP_ARROW_RIGHT2",
                     "DOWN_ARROW_RIGHT1", "DOWN_ARROW_RIGHT2"};
    return r;
}

// Keys of the skin's own conventions (not read by name by the layout readers, but by the
// widgets that swap an indicator's picture): the bank indicator's picture for bank A and B,
// and the Flip indicator's picture for Flip 0 and 1, all inside the sprite sheet Arrow.jpg.
inline std::vector<std::string> mainConventionPictureKeys() {
    return {"LOCK_AB0", "LOCK_AB1", "FLIP_00", "FLIP_01"};
}

inline LayoutRequirements compositeLayout() {
    LayoutRequirements r;
    r.file = "Composite.ini";
    r.screenKeys = {"Main", "Mask"};
    r.imageButtons = {
        "CONTROL_MASK",       "CONTROL_TITLE",    "CONTROL_OSK",       "CONTROL_CLEAR",
        "CONTROL_MEDIA",      "CONTROL_MACRO",    "CONTROL_KEY",       "CONTROL_FUNCTION",
        "CONTROL_OK",         "CONTROL_CANCEL",   "FUNC_MACRO_DELETE", "FUNC_MACRO_ADD",
        "FUNC_MACRO_UP_TOP",  "FUNC_MACRO_UP",    "FUNC_MACRO_DOWN",   "FUNC_MACRO_DOWN_BOTTOM",
        "FUNC_MACRO_DELETE2", "FUNC_MACRO_CLEAR", "FUNC_MACRO_RECORD", "CONTROL2_APPLY"};
    r.rects = {"FUNC_MACRO_RECORD_DELAY",
               "FUNC_MACRO_LIST2",
               "FUNC_MACRO_CYCLES",
               "FUNC_MACRO_CYCLES_PROMPT",
               "TISHI_SINGLE_STATIC",
               "MARCO_NAME_SETTING",
               "KEY_SETTING",
               "MEDIA_SETTING_TISHI",
               "FUNCTION_KEY_SETTING_TISHI",
               "FUNC_MACRO_RECORD_DELAY2",
               "FUNC_KEY_INPUT",
               "FUNC_MEDIA_SELECT",
               "FUNC_MACRO_LIST",
               "FUNC_FUNCTION_SELECT",
               "FUNC_KEY_RADIO_KB",
               "FUNC_KEY_RADIO_KB_STATIC",
               "FUNC_KEY_RADIO_MOU",
               "FUNC_KEY_RADIO_MOU_STATIC"};
    return r;
}

inline LayoutRequirements profileLayout() {
    LayoutRequirements r;
    r.file = "Profile.ini";
    r.screenKeys = {"Main", "Mask"};
    r.imageButtons = {"CONTROL_OK", "CONTROL_CANCEL", "FUNC_ADD",
                      "FUNC_LOAD",  "FUNC_DELETE",    "CONTROL2_APPLY"};
    r.rects = {"PROGRAM_LIST"};
    return r;
}

inline LayoutRequirements updateLayout() {
    LayoutRequirements r;
    r.file = "UpdateDlg.ini";
    r.screenKeys = {"Main", "Mask"};
    r.imageButtons = {"CONTROL_CUPButton", "CONTROL_UPButton", "CONTROL_OPENButton",
                      "CONTROL_BACKUPButton"};
    r.rects = {"CONTROL_UPStatic", "CONTROL_UPCombox"};
    return r;
}

// Picture sets the windows load; within a set every picture has the window's size.
struct PictureSet {
    std::string layoutFile;
    std::vector<std::string> pictures;
};

inline std::vector<PictureSet> windowPictureSets() {
    return {
        {"Main.ini",
         {"main_normal.jpg", "main_over.jpg", "main_down.jpg", "main_disable.jpg",
          "main_color0.jpg", "main_color1.jpg"}},
        {"Composite.ini",
         {"key_normal.jpg", "key_over.jpg", "key_down.jpg", "macro_normal.jpg", "macro_over.jpg",
          "macro_down.jpg", "macro_disable.jpg", "macro2_normal.jpg", "macro2_over.jpg",
          "macro2_down.jpg", "macro2_disable.jpg", "media_normal.jpg", "media_over.jpg",
          "media_down.jpg", "function_normal.jpg", "function_over.jpg", "function_down.jpg"}},
        {"Profile.ini", {"Profile_normal.jpg", "Profile_over.jpg", "Profile_down.jpg"}},
        {"UpdateDlg.ini", {"update_normal.jpg", "update_over.jpg"}},
    };
}

// Every picture file the program loads by name.
inline std::vector<std::string> namedPictures() {
    std::vector<std::string> files;
    for (const PictureSet& set : windowPictureSets())
        for (const std::string& f : set.pictures)
            files.push_back(f);
    files.push_back("Arrow.jpg");
    for (int i = 0; i <= 25; ++i)
        files.push_back(std::to_string(i) + ".bmp");
    for (int i = 1; i <= 8; ++i)
        files.push_back("Color" + std::to_string(i) + ".bmp");
    for (int i = 1; i <= 10; ++i)
        files.push_back("jdt" + std::to_string(i) + ".bmp");
    for (const char* f :
         {"dengup.bmp",     "dengdown.bmp", "kuosan.bmp",   "kuosandown.bmp", "julong.bmp",
          "julongdown.bmp", "leftup.bmp",   "leftdown.bmp", "rightup.bmp",    "rightdown.bmp",
          "upup.bmp",       "updown.bmp",   "downup.bmp",   "downdown.bmp",   "sjsup.bmp",
          "sjsdown.bmp",    "hong.bmp",     "hongok.bmp",   "huang.bmp",      "huangok.bmp",
          "lv.bmp",         "lvok.bmp",     "lan.bmp",      "lanok.bmp",      "user1up.bmp",
          "user1down.bmp",  "user2up.bmp",  "user2down.bmp"})
        files.emplace_back(f);
    return files;
}

// Colour slots (row x 21 + column) of the 105 key buttons in the lighting matrix, then D1..D6
// (the free slots 13, 17, 18, 19, 20 and 75), Fn (110) and the macro keys (125): the key
// entries a user-mode file carries.
inline std::vector<int> userModeSlots() {
    std::vector<int> slotList;
    auto add = [&](int row, std::initializer_list<int> cols) {
        for (int c : cols)
            slotList.push_back(row * 21 + c);
    };
    add(0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16});
    add(1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    add(2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    add(3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 17, 18, 19});
    add(4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 18, 19, 20});
    add(5, {0, 1, 2, 3, 4, 6, 8, 11, 14, 15, 16, 18, 19});
    add(0, {13, 17, 18, 19, 20});
    add(3, {12});
    slotList.push_back(110);
    slotList.push_back(125);
    return slotList;
}

} // namespace skinreq
