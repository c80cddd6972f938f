// The INI files that are read, changed and written back (the user-mode files, wskb.ini) over
// everything that may be found at their path, and two processes changing one file at once.
#include "base/FileLock.h"
#include "tests/support/PlantedFiles.h"
#include "tests/support/TempFolder.h"
#include "ui/IniFile.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tavrix {
namespace {

using testsupport::Planted;
using testsupport::PlantedFile;

struct IniRow {
    Planted what;
    const char* read; // what readString gives, "fallback" when the file is not used
    bool written;
    const char* problemWords; // in problem() after the write; "" when it was written
};

void PrintTo(const IniRow& row, std::ostream* os) {
    *os << testsupport::plantedName(row.what);
}

const IniRow kRows[] = {
    {Planted::Regular, "old", true, ""},
    {Planted::Missing, "fallback", true, ""},
    {Planted::LinkToFile, "fallback", false, "a symbolic link"},
    {Planted::LinkToDevice, "fallback", false, "a symbolic link"},
    {Planted::Pipe, "fallback", false, "a named pipe"},
    {Planted::Folder, "fallback", false, "a folder"},
    {Planted::Empty, "fallback", true, ""},
    // Never rewritten: the rest of a file that could not be read would be lost.
    {Planted::OverLimit, "fallback", false, "size limit of 16 MiB"},
    {Planted::Unreadable, "fallback", false, "cannot read"},
};

class IniFileOverPlanted : public ::testing::TestWithParam<IniRow> {};

TEST_P(IniFileOverPlanted, ReadsAndWritesOnlyARegularFile) {
    const IniRow& row = GetParam();
    testsupport::TempFolder folder;
    const PlantedFile planted(folder.path(), "UserDengColor_0.userd", row.what, "[S]\nk=old\n",
                              kIniMaxFileSize);
    if (!planted.skipReason().empty()) GTEST_SKIP() << planted.skipReason();

    // A named pipe used to block the reader, and the writer inside the process-wide lock.
    CIniFile file(planted.path());
    EXPECT_EQ(file.readString("S", "k", "fallback"), row.read);
    EXPECT_EQ(file.writeString("S", "k", "new"), row.written);
    EXPECT_EQ(planted.afterwards(), "");
    if (row.written) {
        EXPECT_EQ(CIniFile(planted.path()).readString("S", "k", ""), "new");
    } else {
        const std::string problem = file.problem();
        EXPECT_NE(problem.find(planted.path().string()), std::string::npos) << problem;
        EXPECT_NE(problem.find(row.problemWords), std::string::npos) << problem;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, IniFileOverPlanted, ::testing::ValuesIn(kRows),
                         [](const auto& info) {
                             std::string name(testsupport::plantedName(info.param.what));
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(IniFileWrite, FailsWithAMessageWhileAnotherWriterHoldsTheFolder) {
    testsupport::TempFolder folder;
    const auto path = folder.write("wskb.ini", "[S]\nk=old\n");
    std::string problem;
    const FileLock other = FileLock::acquire(path, problem);
    ASSERT_TRUE(other.locked()) << problem;
    // The forked child stands for another program; it gives up after its bounded wait.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CIniFile file(path);
        const bool wrote = file.writeString("S", "k", "new");
        const bool named = file.problem().find("another program") != std::string::npos;
        ::_exit(!wrote && named ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write went ahead, or said nothing of the lock";
    EXPECT_EQ(CIniFile(path).readString("S", "k", ""), "old");
}

// Each writer sets its own keys in a seeded order, one read-modify-write of the whole file per
// key, the way tavrixctl colours set and the window write a user-mode file. Without a lock
// between them, one writer's rename drops the key the other has just added.
void writeKeys(const std::filesystem::path& path, int writer, int count, unsigned seed) {
    std::vector<int> order(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        order[static_cast<std::size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    CIniFile file(path);
    for (const int i : order)
        if (!file.writeString("Mode0", "w" + std::to_string(writer) + "_" + std::to_string(i),
                              std::to_string(i * 7 + writer)))
            ::_exit(2);
}

TEST(IniFileWrite, TwoProcessesChangingOneFileLoseNoUpdate) {
    testsupport::TempFolder folder;
    const auto path = folder.write("UserDengColor_1.userd", "[PRESENTMODE]\nmode=0\n");
    constexpr int kWriters = 2;
    constexpr int kKeysEach = 120;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            writeKeys(path, w, kKeysEach, 1234u + static_cast<unsigned>(w));
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "a write failed";
    }
    const CIniFile file(path);
    int missing = 0;
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kKeysEach; ++i)
            if (file.readString("Mode0", "w" + std::to_string(w) + "_" + std::to_string(i), "") !=
                std::to_string(i * 7 + w))
                ++missing;
    EXPECT_EQ(missing, 0) << "updates lost out of " << kWriters * kKeysEach;
    EXPECT_EQ(file.readString("PRESENTMODE", "mode", ""), "0");
}

} // namespace
} // namespace tavrix
