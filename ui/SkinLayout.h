// Where a skinned window's controls go, read from the window's layout file.
//
// Every value is a skin rectangle "x,y,w,h" (read like "%d,%d,%d,%d": anything after the fourth
// number is ignored, a field the text does not supply is 0). A missing file or key reads as
// "1,1,1,1,x". The readers return plain structures; the widgets apply them to their controls.
#pragma once

#include <string>
#include <string_view>

namespace tavrix {

class CIniFile;

inline constexpr std::string_view kDefaultSkinRect = "1,1,1,1,x";

// Sections of the layout files.
inline constexpr std::string_view kSkinButtonSection = "BUTTONINFO";
inline constexpr std::string_view kSkinButtonSection2 = "BUTTONINFO2";
inline constexpr std::string_view kSkinScreenSection = "SCREEN";

// Layout file names in the skin folder, and the folder itself.
inline constexpr std::string_view kSkinFolderName = "Skins";
inline constexpr std::string_view kMainSkinFile = "Main.ini";
inline constexpr std::string_view kCompositeSkinFile = "Composite.ini";
inline constexpr std::string_view kProfileSkinFile = "Profile.ini";
inline constexpr std::string_view kUpdateSkinFile = "UpdateDlg.ini";

struct SkinRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    friend bool operator==(const SkinRect&, const SkinRect&) = default;
};

// The rectangle in `text` with the "%d,%d,%d,%d" rules above.
SkinRect parseSkinRect(std::string_view text);
// The rectangle of `key` in `section`, the default when missing.
SkinRect readSkinRect(const CIniFile& file, std::string_view section, std::string_view key);

// An image button: placed on `rect` (no repaint); its state pictures are the parts of the
// window's full state pictures at (sourceX, sourceY); disabled when the key places it at (1, 1),
// which is also what a missing key does.
struct ImageButtonLayout {
    SkinRect rect;
    int sourceX = 0;
    int sourceY = 0;
    bool enabled = false;
    friend bool operator==(const ImageButtonLayout&, const ImageButtonLayout&) = default;
};
ImageButtonLayout layoutImageButton(const CIniFile& file, std::string_view section,
                                    std::string_view key);

// A plain control: moved to the rectangle (no repaint), nothing else.
SkinRect layoutRect(const CIniFile& file, std::string_view section, std::string_view key);

// A control that keeps its size and moves to (x, y), repainting.
struct PositionLayout {
    int x = 0;
    int y = 0;
    friend bool operator==(const PositionLayout&, const PositionLayout&) = default;
};
PositionLayout layoutPosition(const CIniFile& file, std::string_view section, std::string_view key);

// A button placed by one key whose single picture (the same for every state) is cut at the
// position given by a second key.
struct SplitButtonLayout {
    SkinRect rect;
    int sourceX = 0;
    int sourceY = 0;
    friend bool operator==(const SplitButtonLayout&, const SplitButtonLayout&) = default;
};
SplitButtonLayout layoutSplitButton(const CIniFile& file, std::string_view section,
                                    std::string_view key, std::string_view pictureSection,
                                    std::string_view pictureKey);

// Key names formed from numbers.
std::string gKeySkinKey(int n);          // "FUNC_G%d": FUNC_G1 .. FUNC_G9
std::string keyButtonSkinKey(int index); // "KEY_%03X" of the key's table index
// "UP_ARROW_LEFT1" etc.: the picture key of the left or right arrow of the lighting panel.
std::string arrowPictureKey(bool right, bool up, int n);

// Section "SCREEN": the window picture, its mask (default: the picture) and, in the main
// layout file, the brand web address.
struct ScreenPictures {
    std::string main;
    std::string mask;
    std::string link;
};
ScreenPictures readScreenPictures(const CIniFile& file, std::string_view defaultLink);

} // namespace tavrix
