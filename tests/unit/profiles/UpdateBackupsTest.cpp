// The backups before a firmware hand-off: their names sort by time and only the newest are kept.
#include "profiles/UpdateBackups.h"

#include "tests/support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace tavrix;
namespace fs = std::filesystem;

// Converts calendar numbers to the offsets std::tm uses: years count from 1900 and months from 0,
// so 2026 and 12 are stored as 126 and 11. Nothing normalises the result, so callers must pass a
// real date.
std::tm at(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(UpdateBackups, NamesCarryTheLocalTimeAndAreRecognised) {
    EXPECT_EQ(updateBackupFileName(at(2026, 12, 18, 9, 5, 7)), "before-update-20261218-090507.fwc");
    // Each rejected name breaks one part of the pattern. The third moves a digit from the date to
    // the time, 7 and 7 instead of 8 and 6, so the total length is still right and only the
    // position of the dash is wrong.
    const struct {
        const char* name;
        bool ours;
    } cases[] = {
        {"before-update-20261218-090507.fwc", true},
        {"before-update-20261218-090507.fwc.tmp", false},
        {"before-update-2026121-0905070.fwc", false},
        {"before-update-20261218_090507.fwc", false},
        {"before-update-2026121x-090507.fwc", false},
        {"my.fwc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isUpdateBackupFileName(c.name), c.ours) << c.name;
}

TEST(UpdateBackups, KeepsTheNewestTenAndLeavesOtherFilesAlone) {
    testsupport::TempFolder dir;
    const fs::path folder = dir.file("backups");
    fs::create_directories(folder);
    // Writes backups for 1 to 12 January. Each stream is a temporary, so its file is closed before
    // the next step reads the folder.
    for (int i = 0; i < 12; ++i)
        std::ofstream(folder / updateBackupFileName(at(2026, 1, 1 + i, 12, 0, 0))) << i;
    std::ofstream(folder / "mine.fwc") << "keep";
    // A folder with a backup's name is not a backup, and is neither listed nor removed.
    fs::create_directory(folder / updateBackupFileName(at(2027, 1, 1, 0, 0, 0)));

    // Twelve files reduced to ten must lose 1 and 2 January. If the 2027 folder counted as the
    // newest entry, 3 January would go too.
    pruneUpdateBackups(folder.string());

    const auto left = listUpdateBackups(folder.string());
    ASSERT_EQ(left.size(), 10u);
    // The list runs from newest to oldest, so the front is 12 January and the back 3 January.
    EXPECT_EQ(fs::path(left.front()).filename(), "before-update-20260112-120000.fwc");
    EXPECT_EQ(fs::path(left.back()).filename(), "before-update-20260103-120000.fwc");
    EXPECT_FALSE(fs::exists(folder / "before-update-20260101-120000.fwc"));
    EXPECT_TRUE(fs::exists(folder / "mine.fwc"));
    EXPECT_TRUE(fs::is_directory(folder / updateBackupFileName(at(2027, 1, 1, 0, 0, 0))));
}

TEST(UpdateBackups, AMissingFolderHasNone) {
    testsupport::TempFolder dir;
    EXPECT_TRUE(listUpdateBackups(dir.file("none").string()).empty());
    pruneUpdateBackups(dir.file("none").string()); // nothing to do, nothing thrown
}

} // namespace
