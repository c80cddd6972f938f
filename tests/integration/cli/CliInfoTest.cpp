// tavrixctl in-process: global options, the info verb's exact output, and the exit code and
// message of every way a keyboard transaction can fail.
#include "cli/CliApp.h"
#include "cli/CliPrompts.h"
#include "device/CommandPacket.h"
#include "tests/support/InProcessDeviceLibrary.h"

#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using tavrix::VirtualKeyboard;
using namespace tavrix::cli;

// Runs the command line program inside the test process and compares its exit code, output and
// error text. runWith passes the arguments to runCli together with a TestDeviceAccess, which hands
// out the function table of an in-process device library, or fails to open when it was given none.
// Behind that table sits a virtual keyboard that logs each frame it receives, so tests can also
// tell what was sent and how often. CliInfoTest first loads a known information block into it. The
// tests under CliTest and CliPromptsTest work without a keyboard.
class TestDeviceAccess final : public DeviceAccess {
public:
    explicit TestDeviceAccess(tavrix::testsupport::InProcessDeviceLibrary* library)
        : library_(library) {}

    const tavrix::device::DeviceLibrary* open(const GlobalOptions& options, std::string& error,
                                              int& exitCode) override {
        // Counted before the library is looked at, so a failed attempt counts too and zero means
        // that open() was never called.
        ++opens;
        simulate = options.simulate;
        if (!library_) {
            error = "cannot load the device library libUsbRelay.so: not found";
            exitCode = kExitLibraryLoad;
            return nullptr;
        }
        return &library_->table();
    }
    void close() override { ++closes; }
    std::optional<std::string> unopenableKeyboardNode() override { return lockedNode; }
    tavrix::device::TransactionTiming timing() const override {
        // Three tries stay three tries; only the waiting is shortened, and kept long enough
        // that a loaded machine running sanitizer builds still answers within it.
        return {200ms, 0ms, 0ms, 0ms};
    }

    int opens = 0;
    int closes = 0;
    // While this is empty no keyboard node is reported as locked. A test sets it to simulate
    // missing access rights.
    std::optional<std::string> lockedNode;
    bool simulate = false;

private:
    // Not owned, and null stands for a library that cannot be loaded.
    tavrix::testsupport::InProcessDeviceLibrary* library_;
};

struct CliRun {
    int code;
    std::string out;
    std::string err;
};

// Each call has fresh streams, but the counters in access go on from one run to the next.
CliRun runWith(DeviceAccess& access, std::vector<std::string> args) {
    std::ostringstream out, err;
    const int code = runCli(args, out, err, access);
    return {code, out.str(), err.str()};
}

class CliInfoTest : public ::testing::Test {
protected:
    // Puts a known information block into the keyboard: profile 2 and modes with empty slots
    // between and after them. The capacity byte is the keyboard's own (it keeps it on a
    // write): 32 x 128 bytes.
    void SetUp() override {
        // The keyboard keeps its own capacity byte on a write, so the expected 4096 bytes hold
        // only if that byte is already 32.
        ASSERT_EQ(library_.keyboard().area("info").at(11), 32);
        std::array<std::uint8_t, 44> block{};
        block[10] = 2;
        block[11] = 32;
        block[12] = 5;
        // Slot 13 stays zero, as do 16 to 42, and the output skips them: 5 7 20 1. The value in
        // byte 43, the last of the block, shows that reading goes right to the end.
        block[14] = 7;
        block[15] = 20;
        block[43] = 1;
        VirtualKeyboard::Frame frame{};
        frame[0] = 0x04;
        frame[3] = 4;
        // The length of the block, which itself starts at byte 8 of the frame.
        frame[4] = 44;
        std::copy(block.begin(), block.end(), frame.begin() + 8);
        // The checksum adds up everything from byte 3 on and is stored low byte first in bytes 1
        // and 2. It has to be computed after the block is copied in. Here 4 + 44 + 67 = 115, so
        // byte 1 is 0x73 and byte 2 is 0.
        unsigned sum = 0;
        for (std::size_t i = 3; i < frame.size(); ++i)
            sum += frame[i];
        frame[1] = static_cast<std::uint8_t>(sum);
        frame[2] = static_cast<std::uint8_t>(sum >> 8);
        auto reply = library_.keyboard().handleFrame(frame);
        // The reply must be known to exist before it is read. Its byte 7 is the status, and 0
        // means the write was accepted.
        ASSERT_TRUE(reply.has_value());
        ASSERT_EQ((*reply)[7], 0);
        // The log is emptied so that the tests count only the frames sent by the program.
        library_.keyboard().clearFrameLog();
    }

    tavrix::testsupport::InProcessDeviceLibrary library_;
    // Declared after the library it points to, so it is destroyed first.
    TestDeviceAccess access_{&library_};
};

TEST_F(CliInfoTest, PrintsTheInformationBlock) {
    CliRun run = runWith(access_, {"info"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "Active profile: 2\nMacro capacity: 4096 bytes\nModes: 5 7 20 1\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(access_.closes, 1);
}

TEST_F(CliInfoTest, PrintsJsonWithTheOptionBeforeOrAfterTheVerb) {
    // Both orders must give the same line, because --json is accepted on either side of the verb.
    for (auto args :
         {std::vector<std::string>{"info", "--json"}, std::vector<std::string>{"--json", "info"}}) {
        CliRun run = runWith(access_, args);
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out, "{\"activeProfile\":2,\"macroCapacity\":4096,\"modes\":[5,7,20,1]}\n");
    }
}

TEST_F(CliInfoTest, SendsExactlyTheInfoReadFrame) {
    ASSERT_EQ(runWith(access_, {"info"}).code, 0);
    auto log = library_.keyboard().frameLog();
    ASSERT_EQ(log.size(), 1u);
    VirtualKeyboard::Frame expected{};
    // The checksum of the two bytes below: 0x03 + 0x2C = 0x2F. The sum fits in one byte, so byte 2
    // stays 0.
    expected[0] = 0x04;
    expected[1] = 0x2F;
    expected[3] = 0x03;
    expected[4] = 0x2C;
    EXPECT_EQ(log[0], expected);
}

TEST_F(CliInfoTest, SimulateIsHandedToTheDeviceAccess) {
    // The run still uses the in-process library. Only the option's arrival in open() is of
    // interest.
    ASSERT_EQ(runWith(access_, {"--simulate", "info"}).code, 0);
    EXPECT_TRUE(access_.simulate);
}

struct FaultCase {
    const char* name;
    VirtualKeyboard::FaultKind fault;
    int result;
    // How many frames reach the keyboard, which shows whether the program tried again.
    std::size_t framesSent;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name
// instead of its raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class CliInfoFaultTest : public CliInfoTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CliInfoFaultTest, AFailedTransactionGivesItsResultCodeAndExitCode4) {
    const FaultCase& c = GetParam();
    // The fault covers three answers, as many as there are tries, so no try can succeed.
    library_.keyboard().injectFault(c.fault, 3);
    CliRun run = runWith(access_, {"info", "--json"});
    EXPECT_EQ(run.code, kExitTransaction);
    // Even with --json nothing goes to standard output on failure, so a calling script never reads
    // a partial result.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("(result " + std::to_string(c.result) + ")"), std::string::npos)
        << run.err;
    EXPECT_EQ(library_.keyboard().frameLog().size(), c.framesSent);
}

// A missing reply and a reply to another command share the result -2, while each bad status has
// its own. The function at the end names the tests after their fault, and such names must be
// unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Faults, CliInfoFaultTest,
    ::testing::Values(FaultCase{"NoReply", VirtualKeyboard::FaultKind::NoReply, -2, 3},
                      FaultCase{"WrongCommand", VirtualKeyboard::FaultKind::WrongCommand, -2, 3},
                      FaultCase{"StatusFF", VirtualKeyboard::FaultKind::StatusFF, -102, 3},
                      FaultCase{"StatusFE", VirtualKeyboard::FaultKind::StatusFE, -103, 3},
                      // A refused send is not tried again, and never reaches the keyboard.
                      FaultCase{"Refuse", VirtualKeyboard::FaultKind::Refuse, -1, 0}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(CliInfoTest, AFaultOnTheFirstTryOnlyIsRecovered) {
    library_.keyboard().injectFault(VirtualKeyboard::FaultKind::StatusFE, 1);
    CliRun run = runWith(access_, {"info"});
    EXPECT_EQ(run.code, 0);
    // The failed try and the one that succeeded. There is no third once an answer is good.
    EXPECT_EQ(library_.keyboard().frameLog().size(), 2u);
}

TEST_F(CliInfoTest, NoKeyboardIsExitCode3AndSendsNothing) {
    library_.unplug();
    CliRun run = runWith(access_, {"info"});
    EXPECT_EQ(run.code, kExitNoKeyboard);
    EXPECT_NE(run.err.find("no keyboard"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    library_.plug();
    EXPECT_TRUE(library_.keyboard().frameLog().empty());
}

TEST_F(CliInfoTest, AKeyboardNodeThatMayNotBeOpenedIsExitCode6WithTheNodeAndTheFix) {
    // The virtual keyboard is still plugged in, so the exit code comes from the reported node and
    // not from a missing keyboard.
    access_.lockedNode = "/dev/hidraw7";
    CliRun run = runWith(access_, {"info"});
    EXPECT_EQ(run.code, kExitNoAccess);
    EXPECT_EQ(run.out, "");
    for (const char* part : {"/dev/hidraw7", "/usr/lib/udev/rules.d/70-tavrix.rules",
                             "install the tavrix package", "plug it in again"})
        EXPECT_NE(run.err.find(part), std::string::npos) << part << " in " << run.err;
    EXPECT_TRUE(library_.keyboard().frameLog().empty()) << "nothing is sent";
    EXPECT_EQ(access_.closes, 1) << "the loaded library is stopped again";
}

TEST(CliTest, TheManualPageAndTheCompletionNameEveryVerb) {
    std::string texts[2];
    const char* files[2] = {"/packaging/man/tavrixctl.1", "/packaging/tavrixctl.bash-completion"};
    for (int i = 0; i < 2; ++i) {
        std::ifstream in(std::string(TAVRIX_SOURCE_DIR) + files[i]);
        ASSERT_TRUE(in) << files[i];
        texts[i].assign(std::istreambuf_iterator<char>(in), {});
    }
    // The completion's word list, with a blank at each end so every verb stands between two.
    const std::string listStart = "local verbs=\"";
    const auto at = texts[1].find(listStart);
    ASSERT_NE(at, std::string::npos);
    const auto from = at + listStart.size();
    // Takes the text up to the closing quote. With the added blanks the first and last verbs can
    // be searched for like the others, and a verb is not found inside a longer word.
    const std::string completed = " " + texts[1].substr(from, texts[1].find('"', from) - from) + " ";
    for (const VerbInfo& verb : registeredVerbs()) {
        const std::string name(verb.name);
        // A verb may be set in bold alone, or in bold alternating with roman or italic, depending
        // on what follows it.
        const bool inManual = texts[0].find(".B " + name) != std::string::npos ||
                              texts[0].find(".BR " + name) != std::string::npos ||
                              texts[0].find(".BI " + name) != std::string::npos;
        EXPECT_TRUE(inManual) << "manual page lacks " << name;
        EXPECT_NE(completed.find(" " + name + " "), std::string::npos) << "completion lacks " << name;
    }
    // .TP takes exactly one line as the heading: a verb's synopsis that goes on in a second
    // font-macro line is split, the rest landing in the description.
    std::istringstream manual(texts[0]);
    std::vector<std::string> lines;
    for (std::string line; std::getline(manual, line);) lines.push_back(line);
    // Two further lines are read below. Adding to i instead of subtracting from the unsigned size
    // keeps the condition right for a file of fewer than two lines.
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        if (lines[i] != ".TP") continue;
        for (const VerbInfo& verb : registeredVerbs()) {
            const std::string name(verb.name);
            const std::string& heading = lines[i + 1];
            // rfind with position 0 can match only at the start of the line, so this is a test for
            // a prefix.
            const bool isVerbHeading = heading.rfind(".B " + name, 0) == 0 ||
                                       heading.rfind(".BR " + name, 0) == 0 ||
                                       heading.rfind(".BI " + name, 0) == 0;
            // Other .TP entries, such as those for options, are not checked.
            if (!isVerbHeading) continue;
            const std::string& next = lines[i + 2];
            // The two-letter prefixes also cover the alternating macros, such as .IR, .BR and .RI.
            EXPECT_FALSE(next.rfind(".I", 0) == 0 || next.rfind(".B", 0) == 0 ||
                         next.rfind(".R", 0) == 0)
                << "the heading of " << name << " goes on in a second line: " << next;
        }
    }
}

TEST(CliTest, ALibraryThatCannotBeLoadedIsExitCode5WithTheLoadersLine) {
    TestDeviceAccess missing(nullptr);
    CliRun run = runWith(missing, {"info"});
    EXPECT_EQ(run.code, kExitLibraryLoad);
    // The program puts its own name before the text that open() supplied and adds nothing else.
    EXPECT_EQ(run.err, "tavrixctl: cannot load the device library libUsbRelay.so: not found\n");
    // Nothing was opened, so there is nothing to close.
    EXPECT_EQ(missing.closes, 0);
}

TEST(CliTest, UsageErrorsHelpAndVersionNeverTouchTheDevice) {
    // With no library behind it, an unwanted open() would fail the run, and the counter checked at
    // the end would show it.
    TestDeviceAccess missing(nullptr);
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string inOut;
        std::string inErr;
    };
    const Case cases[] = {
        {{}, kExitUsage, "", "usage: tavrixctl"},
        {{"--help"}, 0, "info", ""},
        {{"--version"}, 0, "tavrixctl ", ""},
        {{"frobnicate"}, kExitUsage, "", "unknown verb 'frobnicate'"},
        {{"info", "extra"}, kExitUsage, "", "info takes no arguments"},
        {{"info", "--help"}, 0, "usage: tavrixctl [--simulate] info [--json]", ""},
    };
    for (const Case& c : cases) {
        CliRun run = runWith(missing, c.args);
        // The arguments are printed on failure because all the cases share this loop.
        EXPECT_EQ(run.code, c.code) << ::testing::PrintToString(c.args);
        EXPECT_NE(run.out.find(c.inOut), std::string::npos) << run.out;
        EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
    }
    EXPECT_EQ(missing.opens, 0);
}

TEST(CliPromptsTest, QuestionsAreNoUnlessYesWasGiven) {
    std::ostringstream err;
    CliPrompts no(err, false);
    EXPECT_FALSE(no.ask("Overwrite the keyboard?"));
    CliPrompts yes(err, true);
    EXPECT_TRUE(yes.ask("Overwrite the keyboard?"));
    no.message("Too many macros");
    // Both prompts write to the same stream, so the order is checked too. Each question is
    // recorded with the answer it was given, and a plain message appears as it is.
    EXPECT_EQ(err.str(), "Overwrite the keyboard? -> no (give --yes to answer yes)\n"
                         "Overwrite the keyboard? -> yes (--yes)\n"
                         "Too many macros\n");
    // Yes can answer a question but cannot name a file, so no file is chosen even with --yes.
    EXPECT_FALSE(yes.chooseFile(false, "*.fwc").has_value());
}

} // namespace
