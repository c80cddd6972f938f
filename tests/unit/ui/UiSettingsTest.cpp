/*
 * Checks that user interface settings are normalised when read and written, and that they survive
 * in an INI file. Most tests run against an in-memory store and look at the raw stored text as
 * well as the value read back, so a matching mistake in reader and writer would still show. The
 * last two use real files in a temporary folder to check the bytes on disk and a second store
 * opened on the same file.
 */
#include "ui/UiSettings.h"

#include "tests/support/MemorySettings.h"
#include "tests/support/TempFolder.h"
#include "ui/IniFile.h"
#include "ui/SettingsStores.h"

#include <gtest/gtest.h>

namespace tavrix {
namespace {

using testsupport::TempFolder;

TEST(FlipSetting, OnlyOneTurnsItOnAndOtherNumbersAreStoredAsZero) {
    testsupport::MemorySettings store;
    EXPECT_EQ(readFlip(store), 0); // default
    store.setValue("PROFILES", "Flip", "1");
    EXPECT_EQ(readFlip(store), 1);
    store.setValue("PROFILES", "Flip", "7");
    EXPECT_EQ(readFlip(store), 0);
    // The writer returns the value it stored, not the one it was given: 5 comes back as 0.
    EXPECT_EQ(writeFlip(store, 5), 0);
    // The "?" default would show up here if nothing had been stored, so a stored "0" cannot be
    // confused with a missing value.
    EXPECT_EQ(store.value("PROFILES", "Flip", "?"), "0");
    EXPECT_EQ(writeFlip(store, 1), 1);
    EXPECT_EQ(store.value("PROFILES", "Flip", "?"), "1");
}

TEST(RecordDelaysSetting, StoredUnderTheLanguagesValueName) {
    testsupport::MemorySettings store;
    const std::string name = "Record delays";
    EXPECT_EQ(readRecordDelays(store, name), 0);
    EXPECT_EQ(writeRecordDelays(store, name, 1), 1);
    EXPECT_EQ(store.value("PROFILES", name, "?"), "1");
    EXPECT_EQ(readRecordDelays(store, name), 1);
    // The name is part of the lookup, so a value saved under one language's name is not found
    // under another's and reads as the default 0.
    EXPECT_EQ(readRecordDelays(store, "Enregistrer les délais"), 0); // another language's name
    EXPECT_EQ(writeRecordDelays(store, name, 2), 0);
    EXPECT_EQ(writeRecordDelays(store, name, -1), 0);
    EXPECT_EQ(store.value("PROFILES", name, "?"), "0");
}

TEST(ProfileListSetting, WritesCountAndPathsAndReadsThemBack) {
    testsupport::MemorySettings store;
    EXPECT_TRUE(readProfileList(store).empty());
    const std::vector<std::string> paths = {"/home/u/.local/share/ZM402LX/$Profile0.fwc",
                                            "/tmp/b.fwc", "/tmp/c.fwc"};
    writeProfileList(store, paths);
    // Entry 00 holds the count and the paths start at 01, so three paths end at PROFILE03.
    EXPECT_EQ(store.value("PROFILES", "PROFILE00", ""), "3");
    EXPECT_EQ(store.value("PROFILES", "PROFILE03", ""), "/tmp/c.fwc");
    EXPECT_EQ(readProfileList(store), paths);

    // Three paths were stored just before, yet a count of 0 must read back as an empty list.
    writeProfileList(store, {});
    EXPECT_EQ(store.value("PROFILES", "PROFILE00", ""), "0");
    EXPECT_TRUE(readProfileList(store).empty());
}

TEST(ProfileListSetting, AHostileCountIsBounded) {
    testsupport::MemorySettings store;
    store.setValue("PROFILES", "PROFILE00", "2000000000");
    store.setValue("PROFILES", "PROFILE01", "/a.fwc");
    const auto list = readProfileList(store);
    // The list is as long as the limit, not the stored count, and entries with no stored path come
    // back as empty strings.
    EXPECT_EQ(list.size(), static_cast<std::size_t>(kMaxProfileListEntries));
    EXPECT_EQ(list.front(), "/a.fwc");
    EXPECT_EQ(list.back(), "");
    store.setValue("PROFILES", "PROFILE00", "-4");
    EXPECT_TRUE(readProfileList(store).empty());
}

TEST(DengCheckSetting, LivesInKeyColorOfTheDataSettingsFile) {
    TempFolder dir;
    CIniFile wskb(dir.file("wskb.ini"));
    EXPECT_FALSE(readDengCheck(wskb));
    ASSERT_TRUE(writeDengCheck(wskb, true));
    EXPECT_EQ(TempFolder::read(dir.file("wskb.ini")), "[KEYCOLOR]\nDengCheck=1\n");
    EXPECT_TRUE(readDengCheck(wskb));
    // The file changes behind the same wskb object, which read 1 a moment ago. A value kept in
    // memory would make the next check fail; 2 read from the file counts as off.
    dir.write("wskb.ini", "[keycolor]\ndengcheck=2\n");
    EXPECT_FALSE(readDengCheck(wskb));
}

TEST(IniSettingsStore, KeepsValuesInTheFileAcrossInstances) {
    TempFolder dir;
    const std::string longPath(400, 'p'); // paths are not cut like visible texts
    {
        // The inner scope ends the first store before the second one opens, so the values below
        // must come from the file.
        IniSettingsStore store(dir.file("settings.ini"));
        store.setValue("PROFILES", "PROFILE01", longPath);
        writeFlip(store, 1);
    }
    IniSettingsStore again(dir.file("settings.ini"));
    // Section and key were written in upper case and are found in lower case.
    EXPECT_EQ(again.value("profiles", "profile01", ""), longPath);
    EXPECT_EQ(readFlip(again), 1);
    EXPECT_EQ(again.value("PROFILES", "missing", "fallback"), "fallback");
}

} // namespace
} // namespace tavrix
