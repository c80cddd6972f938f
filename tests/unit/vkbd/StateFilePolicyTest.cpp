// The virtual keyboard's state file over everything that may be found at its path.
#include "tests/support/PlantedFiles.h"
#include "tests/support/TempFolder.h"
#include "vkbd/program/StateFile.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using tavrix::testsupport::Planted;
using tavrix::testsupport::PlantedFile;

struct StateRow {
    Planted what;
    bool read;      // the bytes come back
    bool readError; // an error names the path (otherwise: missing, no error)
    // The write goes through. OverLimit and Unreadable fail the read yet allow the write, since
    // replacing a file does not need its old bytes. Links, the pipe and the folder refuse both.
    bool written;
};

// GoogleTest finds this by argument-dependent lookup, so a failing row is reported by name instead
// of as raw bytes.
void PrintTo(const StateRow& row, std::ostream* os) {
    *os << tavrix::testsupport::plantedName(row.what);
}

const StateRow kRows[] = {
    {Planted::Regular, true, false, true},     {Planted::Missing, false, false, true},
    {Planted::LinkToFile, false, true, false}, {Planted::LinkToDevice, false, true, false},
    {Planted::Pipe, false, true, false},       {Planted::Folder, false, true, false},
    {Planted::Empty, true, false, true},       {Planted::OverLimit, false, true, true},
    {Planted::Unreadable, false, true, true},
};

class StateFileOverPlanted : public ::testing::TestWithParam<StateRow> {};

TEST_P(StateFileOverPlanted, IsReadAndReplacedOnlyAsARegularFile) {
    const StateRow& row = GetParam();
    tavrix::testsupport::TempFolder folder;
    // The size limit is passed in so that the planted file can be made relative to what the reader
    // accepts.
    const PlantedFile planted(folder.path(), "vkbd.state", row.what, "state",
                              tavrix::vkbd::kMaxStateFileSize);
    // GTEST_SKIP returns from the test body, so neither the read nor the write runs when the thing
    // could not be planted.
    if (!planted.skipReason().empty()) GTEST_SKIP() << planted.skipReason();
    std::string error;
    const auto bytes = tavrix::vkbd::readStateFile(planted.path().string(), error);
    EXPECT_EQ(bytes.has_value(), row.read);
    if (row.readError) {
        EXPECT_NE(error.find(planted.path().string()), std::string::npos) << error;
    } else {
        EXPECT_EQ(error, "");
    }
    // The read may have left a message here; without clearing it, the check after the write could
    // match the wrong text.
    error.clear();
    EXPECT_EQ(tavrix::vkbd::writeStateFileAtomically(planted.path().string(), {1, 2, 3}, error),
              row.written);
    if (!row.written) {
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }
    // Asked for every row, so a refused write must also leave what was planted, and whatever a
    // link leads to, in the state the helper expects.
    EXPECT_EQ(planted.afterwards(), "");
}

INSTANTIATE_TEST_SUITE_P(EveryKind, StateFileOverPlanted, ::testing::ValuesIn(kRows),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so any other character becomes an underscore.
                             std::string name(tavrix::testsupport::plantedName(info.param.what));
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

} // namespace
