// The shared temporary folder: every test's files go with it, whatever the test left inside.
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace tavrix::testsupport {
namespace {

namespace fs = std::filesystem;

TEST(TempFolder, GoesWithEverythingInItWhenTheTestEnds) {
    fs::path kept;
    {
        TempFolder folder;
        kept = folder.path();
        ASSERT_TRUE(fs::is_directory(kept));
        // A name taken from a parameterised test ("Cases/Name/0") makes a nest of folders.
        fs::create_directories(folder.file("Cases/Name/0"));
        folder.write("Cases/Name/0/file.txt", "bytes");
        EXPECT_EQ(TempFolder::read(folder.file("Cases/Name/0/file.txt")), "bytes");
        EXPECT_EQ(folder.entryCount(), 1u);
        // A test may take away the write permission to make writes fail.
        fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_exec);
    }
    EXPECT_FALSE(fs::exists(kept));
}

TEST(TempFolder, EveryFolderIsFreshAndItsOwn) {
    TempFolder a;
    TempFolder b;
    EXPECT_NE(a.path(), b.path());
    EXPECT_EQ(a.path().parent_path(), fs::temp_directory_path());
    EXPECT_EQ(a.entryCount(), 0u);
}

} // namespace
} // namespace tavrix::testsupport
