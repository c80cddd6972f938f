// The user-mode file's reading rules and defaults, and the copies of the template.
#include "lighting/UserModeFile.h"

#include "lighting/UserModeFiles.h"
#include "tests/support/FailingWriteSeam.h"
#include "tests/support/FakeTexts.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace tavrix::lighting {
namespace {

using testsupport::TempFolder;

// Exercises the reading and writing of a single user-mode file, then the copying of the template
// into the profile folder. The UserModeFile tests either plant raw text and read it through the
// accessors, or write through one object and read back through another. The UserModeFilesTest
// fixture keeps data and skins folders under one temporary folder and records the prompts, so a
// test can check both what is on disk and what the user was told. A write seam, passed only where
// a copy has to fail, stands between the code and the disk.
TEST(UserModeFileTest, AMissingFileGivesAFreshUserMode) {
    TempFolder folder;
    const UserModeFile file(folder.path() / "UserDengColor_0.userd");
    EXPECT_EQ(file.presentMode(), 0);
    EXPECT_EQ(file.name(4), "0");
    EXPECT_EQ(file.settings(4), (UserModeSettings{0, 0, 0}));
    // An entry that is absent reads as red with the flag set, unlike an entry that is present but
    // empty, which reads as colour 0 with the flag clear.
    EXPECT_EQ(file.keyEntry(4, 110), (KeyEntry{kRed, true}));
    // Reading alone must not create the file.
    EXPECT_FALSE(std::filesystem::exists(file.path()));
}

TEST(UserModeFileTest, KeyEntriesReadWithTheFileRules) {
    struct Case {
        const char* text;
        KeyEntry expected;
    };
    // Each field is read on its own: spaces are ignored, text that is no number gives 0, numbers
    // are held to 0..255, and missing fields count as 0. Any non-zero flag counts as set, so 7
    // reads as true.
    for (Case c : {Case{"12,34,56,0", {colourFromRgb(12, 34, 56), false}},
                   Case{"12,34,56,1", {colourFromRgb(12, 34, 56), true}},
                   Case{"1,2,3,7", {colourFromRgb(1, 2, 3), true}},
                   Case{" 1, 2 ,3,0", {colourFromRgb(1, 2, 3), false}},
                   Case{"x,2,3,1", {colourFromRgb(0, 2, 3), true}},
                   Case{"300,-5,20,0", {colourFromRgb(255, 0, 20), false}},
                   Case{"9", {colourFromRgb(9, 0, 0), false}}, Case{"", {0, false}}}) {
        TempFolder folder;
        const auto path = folder.write("f.userd", std::string("[Mode2]\n33=") + c.text + "\n");
        EXPECT_EQ(UserModeFile(path).keyEntry(2, 33), c.expected) << c.text;
    }
}

TEST(UserModeFileTest, PresentModeOutsideTheListReadsAsTheFirst) {
    struct Case {
        const char* text;
        int expected;
    };
    for (Case c :
         {Case{"7", 7}, Case{"9", 9}, Case{"0", 0}, Case{"10", 0}, Case{"-1", 0}, Case{"abc", 0}}) {
        TempFolder folder;
        // The text ends without a newline, so the reader must also accept an unterminated last
        // line.
        const auto path = folder.write("f.userd", std::string("[PRESENTMODE]\nmode=") + c.text);
        EXPECT_EQ(UserModeFile(path).presentMode(), c.expected) << c.text;
    }
}

TEST(UserModeFileTest, WritesReadBackAndKeepNamesInUtf8) {
    TempFolder folder;
    const auto path = folder.path() / "f.userd";
    UserModeFile file(path);
    const std::string name = "Nuit \xC3\xA9t\xC3\xA9 \xE5\xA4\x9C";
    ASSERT_TRUE(file.setName(3, name));
    ASSERT_TRUE(file.setPresentMode(3));
    ASSERT_TRUE(file.writeSettings(3, {1, colourFromRgb(1, 2, 3), colourFromRgb(250, 128, 0)}));
    ASSERT_TRUE(file.writeKeyEntry(3, 110, {colourFromRgb(9, 8, 7), false}));
    // The batch leaves out key 110, which was written just before, so the later check on 110 also
    // proves that a batch keeps entries it does not name.
    const std::pair<int, KeyEntry> many[] = {{0, {colourFromRgb(1, 1, 1), true}},
                                             {125, {colourFromRgb(2, 2, 2), true}}};
    ASSERT_TRUE(file.writeKeyEntries(3, many));

    // A second object reads the file, so the values must have reached the disk and not just the
    // first object's memory.
    const UserModeFile again(path);
    EXPECT_EQ(again.name(3), name);
    EXPECT_EQ(again.presentMode(), 3);
    EXPECT_EQ(again.settings(3),
              (UserModeSettings{1, colourFromRgb(1, 2, 3), colourFromRgb(250, 128, 0)}));
    EXPECT_EQ(again.keyEntry(3, 110), (KeyEntry{colourFromRgb(9, 8, 7), false}));
    EXPECT_EQ(again.keyEntry(3, 0), (KeyEntry{colourFromRgb(1, 1, 1), true}));
    EXPECT_EQ(again.keyEntry(3, 125), (KeyEntry{colourFromRgb(2, 2, 2), true}));
    const std::string text = TempFolder::read(path);
    EXPECT_NE(text.find(name), std::string::npos);
    EXPECT_NE(text.find("jcolor=1,2,3"), std::string::npos);
    // The text "jcolor=" also contains "color=", so the two colours have to differ for this search
    // to prove that the second one was written.
    EXPECT_NE(text.find("color=250,128,0"), std::string::npos);
    EXPECT_NE(text.find("110=9,8,7,0"), std::string::npos);
}

class UserModeFilesTest : public ::testing::Test {
protected:
    UserModeFilesTest() { texts.texts["EXTRA_USERMODE_TEMPLATE_MISSING"] = "cannot copy [%s]"; }
    UserModeFiles files(FileWriteSeam* seam = nullptr) {
        return UserModeFiles(data, skins, prompts, texts, seam);
    }
    // Creates only the skins folder. The data folder stays absent, because its absence is what
    // makes initUserModeFiles() copy.
    void writeTemplate() {
        std::filesystem::create_directories(skins);
        folder.write("Skins/UserDengColor_3.userd", kTemplate);
    }

    static constexpr const char* kTemplate = "[PRESENTMODE]\nmode=1\n[MODENAME]\n1=Ocean\n";
    // Must stay ahead of data and skins, whose initialisers call folder.path().
    TempFolder folder;
    std::filesystem::path data = folder.path() / "ZM402LX";
    std::filesystem::path skins = folder.path() / "Skins";
    testsupport::RecordingPrompts prompts;
    testsupport::FakeTexts texts;
};

TEST_F(UserModeFilesTest, FirstStartCopiesTheTemplateToEveryProfile) {
    writeTemplate();
    EXPECT_TRUE(files().initUserModeFiles());
    for (const char* name :
         {"UserDengColor_0.userd", "UserDengColor_1.userd", "UserDengColor_2.userd"})
        EXPECT_EQ(TempFolder::read(data / name), kTemplate) << name;
    EXPECT_TRUE(prompts.messages.empty());
}

// The folder decides, not the files in it: once it exists, nothing is copied and the call still
// succeeds.
TEST_F(UserModeFilesTest, APresentFolderGetsNoCopiesEvenWithoutFiles) {
    writeTemplate();
    std::filesystem::create_directories(data);
    EXPECT_TRUE(files().initUserModeFiles());
    EXPECT_TRUE(std::filesystem::is_empty(data));
}

TEST_F(UserModeFilesTest, AMissingTemplateLeavesNoEmptyFileAndSaysSo) {
    EXPECT_FALSE(files().initUserModeFiles());
    EXPECT_TRUE(std::filesystem::is_directory(data));
    EXPECT_TRUE(std::filesystem::is_empty(data));
    // Three profiles go without a copy, yet there is one message, and it names the template.
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0],
              "cannot copy [" + (skins / "UserDengColor_3.userd").string() + "]");
}

TEST_F(UserModeFilesTest, AFailedCopyKeepsTheOldFile) {
    writeTemplate();
    std::filesystem::create_directories(data);
    const auto path = folder.write("ZM402LX/UserDengColor_2.userd", "[MODENAME]\n0=Mine\n");
    struct Case {
        const char* what;
        std::size_t allowBytes;
        bool failRename;
    };
    // The first case stops the write after 5 bytes; the second lets every byte through and refuses
    // the rename. In both the old file must survive whole, so the new content may not be written
    // straight over it.
    for (Case c : {Case{"disk full", 5, false}, Case{"rename refused", SIZE_MAX, true}}) {
        testsupport::FailingWriteSeam seam;
        seam.allowBytes = c.allowBytes;
        seam.failRename = c.failRename;
        // The recorder keeps adding up, so it is emptied for the count of one to hold in each
        // case.
        prompts.messages.clear();
        EXPECT_FALSE(files(&seam).copyTemplate(2)) << c.what;
        EXPECT_EQ(TempFolder::read(path), "[MODENAME]\n0=Mine\n") << c.what;
        ASSERT_EQ(prompts.messages.size(), 1u) << c.what;
        EXPECT_NE(prompts.messages[0].find(path.string()), std::string::npos) << c.what;
    }
    EXPECT_TRUE(files().copyTemplate(2));
    EXPECT_EQ(TempFolder::read(path), kTemplate);
}

} // namespace
} // namespace tavrix::lighting
