// The one atomic writer and the whole-file readers every layer uses.
#include "base/AtomicFile.h"
#include "tests/support/FailingWriteSeam.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

using namespace tavrix;
namespace fs = std::filesystem;

std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicFile, WritesReplaceTheFileAndKeepItsPermissions) {
    testsupport::TempFolder folder;
    const fs::path file = folder.write("a.ini", "old");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(writeFileAtomically(file, "new text"));
    EXPECT_EQ(testsupport::TempFolder::read(file), "new text");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(AtomicFile, AFailedWriteOrRenameLeavesTheOldFileAndNoTemporary) {
    testsupport::TempFolder folder;
    const fs::path file = folder.write("a.fwc", "old");
    for (const bool renameFails : {false, true}) {
        testsupport::FailingWriteSeam seam;
        if (renameFails)
            seam.failRename = true;
        else
            seam.allowBytes = 4; // half of "new bytes"
        EXPECT_FALSE(writeFileAtomically(file, "new bytes", &seam));
        EXPECT_EQ(testsupport::TempFolder::read(file), "old");
        EXPECT_EQ(entriesIn(folder.path()), 1u);
    }
    EXPECT_FALSE(writeFileAtomically(folder.file("missing/x.ini"), "x"));
}

TEST(AtomicFile, ReadersKeepTheirSizeLimits) {
    testsupport::TempFolder folder;
    const fs::path file = folder.write("four", "1234");
    // readWholeFile takes a file of exactly the limit; readFileBytes wants it below the limit.
    EXPECT_EQ(readWholeFile(file, 4), std::optional<std::string>("1234"));
    EXPECT_EQ(readWholeFile(file, 3), std::nullopt);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(readFileBytes(file, bytes, 5), ReadResult::Ok);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'1', '2', '3', '4'}));
    EXPECT_EQ(readFileBytes(file, bytes, 4), ReadResult::TooLarge);
    EXPECT_EQ(readFileBytes(folder.file("none"), bytes, 5), ReadResult::Missing);
    EXPECT_EQ(readFileBytes(folder.path(), bytes, 5), ReadResult::CannotOpen);
    EXPECT_EQ(readWholeFile(folder.file("none"), 5), std::nullopt);
}

} // namespace
