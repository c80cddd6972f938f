// The one atomic writer and the whole-file readers every layer uses.
#include "tests/unit/ui/TempFolder.h"
#include "base/AtomicFile.h"

#include <gtest/gtest.h>

namespace {

using namespace tavrix;
namespace fs = std::filesystem;

std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class FailingSeam : public FileWriteSeam {
public:
    bool failWrite = false;
    bool failRename = false;
    bool writeBytes(std::ostream& out, std::span<const std::uint8_t> bytes) override {
        if (failWrite) {
            FileWriteSeam::writeBytes(out, bytes.first(bytes.size() / 2));
            return false;
        }
        return FileWriteSeam::writeBytes(out, bytes);
    }
    bool replace(const fs::path& from, const fs::path& to) override {
        return !failRename && FileWriteSeam::replace(from, to);
    }
};

TEST(AtomicFile, WritesReplaceTheFileAndKeepItsPermissions) {
    test::TempFolder folder;
    const fs::path file = folder.write("a.ini", "old");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(writeFileAtomically(file, "new text"));
    EXPECT_EQ(test::TempFolder::read(file), "new text");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(entriesIn(folder.path()), 1u);
}

TEST(AtomicFile, AFailedWriteOrRenameLeavesTheOldFileAndNoTemporary) {
    test::TempFolder folder;
    const fs::path file = folder.write("a.fwc", "old");
    for (const bool renameFails : {false, true}) {
        FailingSeam seam;
        seam.failWrite = !renameFails;
        seam.failRename = renameFails;
        EXPECT_FALSE(writeFileAtomically(file, "new bytes", &seam));
        EXPECT_EQ(test::TempFolder::read(file), "old");
        EXPECT_EQ(entriesIn(folder.path()), 1u);
    }
    EXPECT_FALSE(writeFileAtomically(folder.file("missing/x.ini"), "x"));
}

TEST(AtomicFile, ReadersKeepTheirSizeLimits) {
    test::TempFolder folder;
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
