/*
 * Checks how text from a skin INI file becomes button rectangles, picture offsets and key names.
 * One suite hands strings straight to parseSkinRect. The other writes a small INI file into a
 * fresh folder and runs the layout functions over it, so the expected numbers can be traced back
 * to that text. The tests only read the file, and gtest builds a new fixture for each, so they can
 * run in any order.
 */
#include "ui/SkinLayout.h"

#include "tests/support/TempFolder.h"
#include "ui/IniFile.h"

#include <gtest/gtest.h>

namespace tavrix {
namespace {

using testsupport::TempFolder;

struct RectCase {
    const char* text;
    SkinRect expected;
};

class SkinRectParse : public ::testing::TestWithParam<RectCase> {};

TEST_P(SkinRectParse, ReadsLikeTheFourNumberPattern) {
    EXPECT_EQ(parseSkinRect(GetParam().text), GetParam().expected) << GetParam().text;
}

// Reading goes left to right and stops at the first thing that does not fit, leaving the later
// fields at 0. In "12a,3,4,5" the 12 is taken, then an 'a' stands where the comma must be, so 3, 4
// and 5 are not reached. Numbers too large for an int end at its limits. The lowest int is spelled
// as a subtraction because 2147483648 on its own does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Values, SkinRectParse,
    ::testing::Values(RectCase{"10,20,50,14", {10, 20, 50, 14}},
                      RectCase{"1,1,1,1,x", {1, 1, 1, 1}},            // the default
                      RectCase{"10,20,50,14,junk", {10, 20, 50, 14}}, // tail ignored
                      RectCase{" 10, 20, 50, 14", {10, 20, 50, 14}},  // blanks before numbers
                      RectCase{"10 ,20,50,14", {10, 0, 0, 0}},        // ',' must follow at once
                      RectCase{"-5,+6,7,8", {-5, 6, 7, 8}}, RectCase{"10,20", {10, 20, 0, 0}},
                      RectCase{"10,20,", {10, 20, 0, 0}}, RectCase{"x,1,1,1", {0, 0, 0, 0}},
                      RectCase{"", {0, 0, 0, 0}}, RectCase{"12a,3,4,5", {12, 0, 0, 0}},
                      RectCase{"99999999999,-99999999999,0,0",
                               {2147483647, -2147483647 - 1, 0, 0}}));

class SkinLayoutFile : public ::testing::Test {
protected:
    // Must stay above file: members are initialised in declaration order, and the initialiser of
    // file already writes into this folder.
    TempFolder dir;
    CIniFile file{dir.write("Main.ini", "[BUTTONINFO]\n"
                                        "CONTROL_OK=10,20,50,14\n"
                                        "QUENDA_VER=1,1,80,20\n"
                                        "FUNC_G3=5,300,40,40\n"
                                        "KEY_01E=120,200,30,30\n"
                                        "KEY_09C=600,260,30,60\n"
                                        "LEFT_ARROW=400,100,20,20\n"
                                        "BROKEN=abc\n"
                                        "[BUTTONINFO2]\n"
                                        "UP_ARROW_LEFT1=0,40\n"
                                        "DOWN_ARROW_LEFT2=20,40\n"
                                        "[SCREEN]\n"
                                        "Main=main_normal.jpg\n")};
};

TEST_F(SkinLayoutFile, ImageButtonIsPlacedEnabledAndCutFromItsOwnPosition) {
    const auto layout = layoutImageButton(file, kSkinButtonSection, "CONTROL_OK");
    EXPECT_EQ(layout.rect, (SkinRect{10, 20, 50, 14}));
    // CONTROL_OK holds only four numbers, so the picture offset repeats the button's x and y.
    EXPECT_EQ(layout.sourceX, 10);
    EXPECT_EQ(layout.sourceY, 20);
    EXPECT_TRUE(layout.enabled);
}

TEST_F(SkinLayoutFile, ImageButtonAtOneOneIsDisabledEvenWhenTheKeyExists) {
    const auto layout = layoutImageButton(file, kSkinButtonSection, "QUENDA_VER");
    // The size is still read from the key; only the position (1, 1) switches the button off.
    EXPECT_EQ(layout.rect, (SkinRect{1, 1, 80, 20}));
    EXPECT_FALSE(layout.enabled);
}

TEST_F(SkinLayoutFile, MissingKeyOrFileGivesTheOnePixelDefault) {
    const auto missingKey = layoutImageButton(file, kSkinButtonSection, "FUNC_G9");
    // The default rectangle sits at (1, 1), so a button without a key comes out disabled by the
    // same position rule.
    EXPECT_EQ(missingKey.rect, (SkinRect{1, 1, 1, 1}));
    EXPECT_FALSE(missingKey.enabled);

    // file() only builds the path and nothing is written there, so this INI file does not exist.
    CIniFile absent(dir.file("Nope.ini"));
    EXPECT_EQ(layoutRect(absent, kSkinButtonSection, "PROGRAM_LIST"), (SkinRect{1, 1, 1, 1}));
    EXPECT_EQ(layoutPosition(absent, kSkinButtonSection, "CONTROL_BLFXStatic2"),
              (PositionLayout{1, 1}));
}

TEST_F(SkinLayoutFile, MalformedValueLeavesMissingFieldsAtZero) {
    const auto layout = layoutImageButton(file, kSkinButtonSection, "BROKEN");
    // A key that exists with unreadable text gives zeros, not the ones of a missing key, because
    // "abc" fails at the first number.
    EXPECT_EQ(layout.rect, (SkinRect{0, 0, 0, 0}));
    EXPECT_TRUE(layout.enabled); // (0, 0) is not the switched-off position
}

TEST_F(SkinLayoutFile, NumberedKeysNameTheRightButtons) {
    EXPECT_EQ(gKeySkinKey(3), "FUNC_G3");
    EXPECT_EQ(layoutImageButton(file, kSkinButtonSection, gKeySkinKey(3)).rect,
              (SkinRect{5, 300, 40, 40}));
    // The code is written as three upper-case hex digits padded with zeros: 0x1E becomes 01E.
    EXPECT_EQ(keyButtonSkinKey(0x1E), "KEY_01E"); // the A key
    EXPECT_EQ(layoutImageButton(file, kSkinButtonSection, keyButtonSkinKey(0x1E)).rect,
              (SkinRect{120, 200, 30, 30}));
    // 0x11C is 284, and 284 - 256 + 128 = 156 = 0x9C, so an extended code lands in the upper half
    // of a byte.
    EXPECT_EQ(keyButtonSkinKey(0x11C - 256 + 128), "KEY_09C"); // keypad Enter
    EXPECT_EQ(layoutImageButton(file, kSkinButtonSection, "KEY_09C").rect,
              (SkinRect{600, 260, 30, 60}));
    EXPECT_EQ(keyButtonSkinKey(0xDD), "KEY_0DD");
}

TEST_F(SkinLayoutFile, SplitButtonTakesItsPicturePositionFromTheSecondKey) {
    // The first flag picks RIGHT over LEFT, the second UP over DOWN, and the number is appended as
    // it is.
    EXPECT_EQ(arrowPictureKey(false, true, 1), "UP_ARROW_LEFT1");
    EXPECT_EQ(arrowPictureKey(true, false, 2), "DOWN_ARROW_RIGHT2");
    // The rectangle comes from LEFT_ARROW in the first section. Both flags false with number 2
    // give DOWN_ARROW_LEFT2, whose 20,40 in the second section becomes the picture offset.
    const auto layout = layoutSplitButton(file, kSkinButtonSection, "LEFT_ARROW",
                                          kSkinButtonSection2, arrowPictureKey(false, false, 2));
    EXPECT_EQ(layout.rect, (SkinRect{400, 100, 20, 20}));
    EXPECT_EQ(layout.sourceX, 20);
    EXPECT_EQ(layout.sourceY, 40);
}

TEST_F(SkinLayoutFile, PositionKeepsOnlyXAndY) {
    EXPECT_EQ(layoutPosition(file, kSkinButtonSection, "CONTROL_OK"), (PositionLayout{10, 20}));
}

TEST_F(SkinLayoutFile, ScreenMaskDefaultsToTheMainPictureAndLinkToTheBuiltInAddress) {
    const auto screen = readScreenPictures(file, "https://example.com/");
    EXPECT_EQ(screen.main, "main_normal.jpg");
    // The [SCREEN] section has only a Main key, so the mask and the link both show their
    // fallbacks.
    EXPECT_EQ(screen.mask, "main_normal.jpg");
    EXPECT_EQ(screen.link, "https://example.com/");
}

} // namespace
} // namespace tavrix
