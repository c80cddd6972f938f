// The file policy: the whole-file readers and the atomic writer, which the profile cache,
// profile files, backups, the autostart entry and the virtual keyboard's state go through,
// over everything that may be found at a path; the lock between writers; the clean-up of
// temporaries a killed writer left.
#include "base/FilePolicy.h"

#include "base/AtomicFile.h"
#include "base/FileLock.h"
#include "tests/support/PlantedFiles.h"
#include "tests/support/TempFolder.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace tavrix;
using testsupport::Planted;
using testsupport::PlantedFile;
namespace fs = std::filesystem;

// These 10 bytes stay well under kLimit, so the size limit plays no part in the Regular row.
constexpr std::string_view kOld = "old bytes\n";
constexpr std::uintmax_t kLimit = 64;

// One kind of thing found at a path, with the outcome that both readers, the writer and
// ownFileProblem must give for it.
struct Expected {
    Planted what;
    ReadResult read;                  // readFileBytes
    std::optional<std::string> whole; // readWholeFile
    bool written;                     // writeFileAtomically
    std::string_view problemWords;    // in ownFileProblem; empty: no problem
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Expected.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Expected& row, std::ostream* os) {
    *os << testsupport::plantedName(row.what);
}

// Links, pipes and folders are refused by readers and writer alike. Files that are over the limit
// or unreadable fail only the reading: they may still be replaced, and ownFileProblem reports
// nothing for them. An empty file reads as an empty string, which is distinct from the nullopt of
// a missing one.
const Expected kTable[] = {
    {Planted::Regular, ReadResult::Ok, std::string(kOld), true, ""},
    {Planted::Missing, ReadResult::Missing, std::nullopt, true, ""},
    {Planted::LinkToFile, ReadResult::CannotOpen, std::nullopt, false, "a symbolic link"},
    {Planted::LinkToDevice, ReadResult::CannotOpen, std::nullopt, false, "a symbolic link"},
    {Planted::Pipe, ReadResult::CannotOpen, std::nullopt, false, "a named pipe"},
    {Planted::Folder, ReadResult::CannotOpen, std::nullopt, false, "a folder"},
    {Planted::Empty, ReadResult::Ok, std::string(), true, ""},
    {Planted::OverLimit, ReadResult::TooLarge, std::nullopt, true, ""},
    {Planted::Unreadable, ReadResult::CannotOpen, std::nullopt, true, ""},
};

class FilePolicyRow : public ::testing::TestWithParam<Expected> {};

// The reads and ownFileProblem come before the write, because a successful write replaces what was
// planted and the earlier checks would then look at an ordinary file.
TEST_P(FilePolicyRow, ReadersAndTheWriterKeepToTheirOutcome) {
    const Expected& row = GetParam();
    testsupport::TempFolder folder;
    const PlantedFile planted(folder.path(), "cache.fwc", row.what, kOld, kLimit);
    if (!planted.skipReason().empty()) GTEST_SKIP() << planted.skipReason();

    // A named pipe with no writer would block an ordinary open for ever: these return at once.
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(readFileBytes(planted.path(), bytes, kLimit), row.read);
    if (row.read == ReadResult::Ok && row.whole) {
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), *row.whole);
    }
    EXPECT_EQ(readWholeFile(planted.path(), kLimit), row.whole);

    const std::string problem = ownFileProblem(planted.path());
    // The empty case needs its own branch: searching for an empty string succeeds in any text, so
    // an unexpected problem would go unnoticed.
    if (row.problemWords.empty()) {
        EXPECT_EQ(problem, "");
    } else {
        EXPECT_NE(problem.find(planted.path().string()), std::string::npos) << problem;
        EXPECT_NE(problem.find(row.problemWords), std::string::npos) << problem;
    }

    EXPECT_EQ(writeFileAtomically(planted.path(), "new bytes"), row.written);
    // Checked for refused writes as well as for successful ones.
    EXPECT_EQ(planted.afterwards(), "");
    if (row.written) {
        std::error_code ignored;
        // The writer keeps the permissions of the file it replaces, so in the Unreadable row the
        // new file may lack read access too. It is added here only so that the test can read the
        // result back.
        fs::permissions(planted.path(), fs::perms::owner_read, fs::perm_options::add, ignored);
        EXPECT_EQ(PlantedFile::read(planted.path()), "new bytes");
    }
    // Nothing but the planted path, the person's file and (for one row) the device node.
    for (const auto& entry : fs::directory_iterator(folder.path()))
        EXPECT_FALSE(isStaleTemporaryName(entry.path().filename().string())) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(EveryKind, FilePolicyRow, ::testing::ValuesIn(kTable),
                         [](const auto& info) {
                             // gtest accepts only letters, digits and underscores in a test name,
                             // so every other character becomes an underscore. Two kinds whose
                             // names differ only in such characters would collide.
                             std::string name(testsupport::plantedName(info.param.what));
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(FilePolicy, InputFilesNamedByThePersonMayBeLinksToARegularFileOnly) {
    testsupport::TempFolder folder;
    const fs::path real = folder.write("real.json", "{}");
    fs::create_symlink(real, folder.file("link.json"));
    ::mkfifo(folder.file("pipe").c_str(), 0600);
    // Following a link is allowed only when it ends at a regular file, so this one is refused even
    // under FollowToRegularFile.
    fs::create_symlink(folder.file("pipe"), folder.file("link-to-pipe"));
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(readFileBytes(folder.file("link.json"), bytes, 10, LinkRule::FollowToRegularFile),
              ReadResult::Ok);
    EXPECT_EQ(bytes.size(), 2u);
    EXPECT_EQ(readFileBytes(folder.file("link-to-pipe"), bytes, 10, LinkRule::FollowToRegularFile),
              ReadResult::CannotOpen);
    EXPECT_EQ(targetKind(folder.file("link-to-pipe")), PathKind::NamedPipe);
    // The same link that was read above is refused when no rule is passed: following has to be
    // asked for.
    EXPECT_EQ(readFileBytes(folder.file("link.json"), bytes, 10), ReadResult::CannotOpen);
}

TEST(FilePolicy, StaleTemporariesOfTheWriterAreRemovedAndNothingElse) {
    testsupport::TempFolder folder;
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    // The time is set after the write, since writing would set it back to now. Two hours puts the
    // file before the start of this program.
    const auto makeOld = [&](const char* name) {
        const fs::path p = folder.write(name, "x");
        fs::last_write_time(p, old);
        return p;
    };
    const fs::path stale = makeOld("$Profile0.fwc.tmp-123456789-0");
    const fs::path staleToo = makeOld("UserDengColor_1.userd.tmp-1-42");
    const fs::path fresh = folder.write("cache.fwc.tmp-99-1", "being written right now");
    // All of these are old enough, so only their names protect them: one number only, a letter in
    // place of a number, nothing before ".tmp", a further suffix, and no temporary part at all.
    const fs::path notOurs[] = {makeOld("notes.tmp-1"), makeOld("notes.tmp-a-1"),
                                makeOld(".tmp-1-2"), makeOld("notes.tmp-1-2.bak"),
                                makeOld("notes.txt")};
    fs::create_directory(folder.file("folder.tmp-1-2"));
    fs::create_symlink(stale, folder.file("link.tmp-1-2"));

    // The first write into the folder clears it.
    ASSERT_TRUE(writeFileAtomically(folder.file("cache.fwc"), "bytes"));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(staleToo));
    EXPECT_TRUE(fs::exists(fresh)) << "a temporary younger than the program is another's write";
    for (const auto& p : notOurs)
        EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_TRUE(fs::is_directory(folder.file("folder.tmp-1-2")));
    // The link's target was removed above, so exists(), which follows links, would report false
    // here. is_symlink looks at the link itself.
    EXPECT_TRUE(fs::is_symlink(folder.file("link.tmp-1-2")));
}

TEST(FilePolicy, StaleTemporaryNames) {
    // A name matches when some text comes before ".tmp-" and two runs of digits joined by one dash
    // follow up to the end. An empty run, a third number or a missing base name rules it out.
    EXPECT_TRUE(isStaleTemporaryName("a.ini.tmp-1-0"));
    EXPECT_TRUE(isStaleTemporaryName("$Profile0.fwc.tmp-1099511627775-4294967295"));
    EXPECT_FALSE(isStaleTemporaryName("a.ini.tmp-1-"));
    EXPECT_FALSE(isStaleTemporaryName("a.ini.tmp--1"));
    EXPECT_FALSE(isStaleTemporaryName("a.ini.tmp-1-2-3"));
    EXPECT_FALSE(isStaleTemporaryName(".tmp-1-2"));
    EXPECT_FALSE(isStaleTemporaryName("a.ini"));
}

TEST(FileLock, IsExclusiveAcrossDescriptorsAndGivesUpWithAMessage) {
    testsupport::TempFolder folder;
    const fs::path file = folder.file("wskb.ini");
    std::string problem;
    FileLock first = FileLock::acquire(file, problem);
    ASSERT_TRUE(first.locked()) << problem;
    // The same folder through another descriptor, as another thread or process would take it.
    const FileLock second =
        FileLock::acquire(folder.file("other.userd"), problem, std::chrono::milliseconds(0));
    EXPECT_FALSE(second.locked());
    EXPECT_NE(problem.find(folder.file("other.userd").string()), std::string::npos) << problem;
    // Assigning an empty lock releases the one held, which lets the next acquire succeed.
    first = FileLock();
    problem.clear();
    // The lock is a temporary and is released at the end of this statement.
    EXPECT_TRUE(FileLock::acquire(file, problem, std::chrono::milliseconds(0)).locked()) << problem;
    EXPECT_FALSE(FileLock::acquire(folder.file("missing/x.ini"), problem).locked());
    EXPECT_NE(problem.find("missing"), std::string::npos) << problem;
}

} // namespace
