// The one atomic writer and the whole-file readers every layer uses.
#include "base/AtomicFile.h"
#include "tests/support/FailingWriteSeam.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

using namespace tavrix;
namespace fs = std::filesystem;

// A result of 1 after a write means that only the target is there, with no temporary left beside
// it. The default-constructed iterator marks the end.
std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicFile, WritesReplaceTheFileAndKeepItsPermissions) {
    testsupport::TempFolder folder;
    const fs::path file = folder.write("a.ini", "old");
    // A write that puts a new file in place of the old one would otherwise give it fresh
    // permissions. Setting owner-only access first makes a lost mode visible below.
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
        // Each round gets a new seam so that only one failure is active: the writing stops after 4
        // of 9 bytes, or the rename fails.
        testsupport::FailingWriteSeam seam;
        if (renameFails)
            seam.failRename = true;
        else
            seam.allowBytes = 4; // half of "new bytes"
        EXPECT_FALSE(writeFileAtomically(file, "new bytes", &seam));
        EXPECT_EQ(testsupport::TempFolder::read(file), "old");
        EXPECT_EQ(entriesIn(folder.path()), 1u);
    }
    // The parent folder does not exist, and the writer reports failure instead of creating it.
    EXPECT_FALSE(writeFileAtomically(folder.file("missing/x.ini"), "x"));
}

TEST(AtomicFile, AFileThatAlreadyHoldsTheBytesIsLeftAsItIs) {
    // The replaced file gets a new inode; one left alone keeps its own.
    const std::string big(10000, 'k');
    struct Case {
        const char* what;
        std::string old, wanted;
        bool rewritten;
    };
    // The two long rows hold 10000 bytes and differ at most in the last one, at index 9999, so a
    // comparison that stopped early would take them for equal.
    const Case cases[] = {
        {"the same bytes", "same text", "same text", false},
        {"both empty", "", "", false},
        {"the same size, other bytes", "same text", "sane text", true},
        {"longer", "same", "same text", true},
        {"shorter", "same text", "same", true},
        {"past the first chunk, last byte differs", big, big.substr(0, 9999) + "x", true},
        {"past the first chunk, the same", big, big, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempFolder folder;
        const fs::path file = folder.write("a.fwc", c.old);
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        // A seam whose rename fails: any attempt to replace the file would report failure.
        testsupport::FailingWriteSeam seam;
        seam.failRename = true;
        // With a rename that can't succeed, true means that no replacement was tried. Equal bytes
        // therefore give true, and different bytes give false.
        EXPECT_EQ(writeFileAtomically(file, c.wanted, &seam), !c.rewritten);
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        // The inode stays the same in both kinds of row, because the file was either left alone or
        // its replacement failed.
        EXPECT_EQ(after.st_ino, before.st_ino);
        if (!c.rewritten) continue;
        // Repeating the write without the seam shows that the failure above came from the rename
        // and not from the contents.
        ASSERT_TRUE(writeFileAtomically(file, c.wanted));
        EXPECT_EQ(testsupport::TempFolder::read(file), c.wanted);
        EXPECT_EQ(entriesIn(folder.path()), 1u);
    }
}

TEST(AtomicFile, ReadersKeepTheirSizeLimits) {
    testsupport::TempFolder folder;
    const fs::path file = folder.write("four", "1234");
    // readWholeFile takes a file of exactly the limit; readFileBytes wants it below the limit.
    EXPECT_EQ(readWholeFile(file, 4), std::optional<std::string>("1234"));
    // readWholeFile answers nullopt both for a file over the limit and for a missing one. A caller
    // that must tell them apart needs readFileBytes.
    EXPECT_EQ(readWholeFile(file, 3), std::nullopt);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(readFileBytes(file, bytes, 5), ReadResult::Ok);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'1', '2', '3', '4'}));
    EXPECT_EQ(readFileBytes(file, bytes, 4), ReadResult::TooLarge);
    EXPECT_EQ(readFileBytes(folder.file("none"), bytes, 5), ReadResult::Missing);
    // A folder exists but is no readable file, so the result is CannotOpen and not Missing.
    EXPECT_EQ(readFileBytes(folder.path(), bytes, 5), ReadResult::CannotOpen);
    EXPECT_EQ(readWholeFile(folder.file("none"), 5), std::nullopt);
}

} // namespace
