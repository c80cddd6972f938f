/*
 * Feeds argument lists to parseCommandLine and compares the returned CommandLine field by field,
 * then searches the text of commandLineHelp for the words and exit codes it must hold. Two
 * parameterized suites hold the parsing tables, one for the general switches and one for the
 * update flag. The tests share no state, so a new row or test can stand anywhere.
 */
#include "app/CommandLine.h"
#include "app/CTavrixApp.h"

#include <gtest/gtest.h>

using tavrix::app::CommandLine;
using tavrix::app::parseCommandLine;
using S = CommandLine::Switch;

namespace {

// The switches are compared as a vector, so their order counts as well as their content. The name
// becomes part of the gtest name, so it must be unique here and hold only letters, digits or
// underscores.
struct LineCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<S> switches;
    bool simulate;
    bool version;
    bool help;
};

class CommandLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTest, ReadsTheSwitches) {
    const LineCase& c = GetParam();
    const CommandLine line = parseCommandLine(c.args);
    EXPECT_EQ(line.switches, c.switches);
    EXPECT_EQ(line.simulate, c.simulate);
    EXPECT_EQ(line.version, c.version);
    EXPECT_EQ(line.help, c.help);
}

// Slash words match in any letter case but only whole and with the slash, so "/Killer", "-kill"
// and "Kill" leave switches empty. Double-dash options match exactly: "--SIMULATE" leaves simulate
// false.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    ::testing::Values(
        LineCase{"empty", {}, {}, false, false, false},
        LineCase{"killAsWritten", {"/Kill"}, {S::Kill}, false, false, false},
        LineCase{"killAnyCase", {"/KILL"}, {S::Kill}, false, false, false},
        LineCase{"killLower", {"/kill"}, {S::Kill}, false, false, false},
        LineCase{"startMixedCase", {"/sTaRt"}, {S::Start}, false, false, false},
        LineCase{"orderKept", {"/start", "/kill"}, {S::Start, S::Kill}, false, false, false},
        LineCase{"othersIgnored", {"foo", "/Killer", "-kill", "/Start2", "Kill"}, {}, false,
                 false, false},
        LineCase{"simulateWithStart", {"--simulate", "/Start"}, {S::Start}, true, false, false},
        LineCase{"ourOptionsExact", {"--SIMULATE", "--Version"}, {}, false, false, false},
        LineCase{"version", {"--version"}, {}, false, true, false},
        LineCase{"help", {"--help"}, {}, false, false, true},
        LineCase{"shortHelp", {"-h"}, {}, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct UpdateCase {
    std::vector<std::string> args;
    bool update;
};

class UpdateSwitchTest : public ::testing::TestWithParam<UpdateCase> {};

// "/Update" asks for the firmware update dialog, in any letter case, beside the other switches.
TEST_P(UpdateSwitchTest, ReadsUpdateInAnyLetterCase) {
    const CommandLine line = parseCommandLine(GetParam().args);
    EXPECT_EQ(line.update, GetParam().update);
}

INSTANTIATE_TEST_SUITE_P(Lines, UpdateSwitchTest,
                         ::testing::Values(UpdateCase{{"/Update"}, true},
                                           UpdateCase{{"/UPDATE"}, true},
                                           UpdateCase{{"/uPdAtE", "--simulate"}, true},
                                           UpdateCase{{}, false},
                                           UpdateCase{{"/Updater", "Update", "-update"}, false}));

TEST(UpdateSwitchTest, KeepsTheOtherSwitches) {
    const CommandLine line = parseCommandLine({"/start", "/update", "--simulate"});
    EXPECT_TRUE(line.update);
    // "/update" sets a flag of its own and adds nothing to switches, so Start is the only entry
    // left.
    EXPECT_EQ(line.switches, std::vector<S>{S::Start});
    EXPECT_TRUE(line.simulate);
}

TEST(CommandLineHelpTest, NamesEverySwitch) {
    const std::string help = tavrix::app::commandLineHelp();
    for (const char* word : {"/Start", "/Kill", "/Update", "--simulate", "--version", "--help"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

TEST(CommandLineHelpTest, ListsEveryExitCode) {
    // Scripts and service managers read the code; --help is where they find what it means.
    const std::string help = tavrix::app::commandLineHelp();
    // The line break and the spaces around the number keep a code from being found inside a longer
    // number or in running text.
    for (int code : {tavrix::app::kExitOk, tavrix::app::kExitFailure, tavrix::app::kExitDeviceLibrary,
                     tavrix::app::kExitSkin, tavrix::app::kExitNoAnswer,
                     tavrix::app::kExitRuntimeFolder, tavrix::app::kExitNoDisplay})
        EXPECT_NE(help.find("\n  " + std::to_string(code) + "  "), std::string::npos) << code;
    EXPECT_NE(help.find("tavrixctl"), std::string::npos) << "the way without a display";
}

} // namespace
