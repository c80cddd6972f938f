// tavrixctl profile, lighting and rate in-process: the exact frames each one sends, what they
// print, and how they fail.
#include "cli/CliApp.h"
#include "tests/support/InProcessDeviceLibrary.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using tavrix::VirtualKeyboard;
using namespace tavrix::cli;
using Bytes = std::vector<std::uint8_t>;
using Fault = VirtualKeyboard::FaultKind;

// Stands between runCli and the in-process library: open lends the library's table, and the class
// owns nothing. The library is held by reference, so it has to outlive this object.
class TestDeviceAccess final : public DeviceAccess {
public:
    explicit TestDeviceAccess(tavrix::testsupport::InProcessDeviceLibrary& library)
        : library_(library) {}
    // The error text and exit code arguments stay untouched because this open has no failing path.
    // A non-zero exit in these tests therefore comes from the command itself.
    const tavrix::device::DeviceLibrary* open(const GlobalOptions&, std::string&, int&) override {
        return &library_.table();
    }
    // Generous reply waits, so a loaded machine never turns a reply into a timeout (the fault
    // tests count packets); the faults used here are answered at once, so nothing waits long.
    tavrix::device::TransactionTiming timing() const override {
        return {5000ms, 1001ms, 0ms, 0ms};
    }

private:
    tavrix::testsupport::InProcessDeviceLibrary& library_;
};

struct CliRun {
    int code;
    std::string out;
    std::string err;
};

// A frame as the keyboard received it: command, length, offset and the bytes it carried.
struct Sent {
    // Offsets are absolute within the area that the command addresses, so byte 17 of profile 1's
    // lighting record appears as 42 + 17 = 59.
    int command;
    int length;
    int offset;
    Bytes payload;
    // Member-wise comparison lets a single EXPECT_EQ on a vector of Sent check number, order,
    // addresses and bytes of the frames together.
    bool operator==(const Sent&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Sent. Without it a mismatch would be printed as raw object bytes.
void PrintTo(const Sent& s, std::ostream* os) {
    *os << "cmd " << s.command << " len " << s.length << " at " << s.offset << " "
        << ::testing::PrintToString(s.payload);
}

// Builds a request by hand, so that a test can prepare the keyboard without using the code under
// test. Byte 7 and the bytes after the payload stay zero. The length is not derived from the
// payload: the caller must keep the two in agreement.
VirtualKeyboard::Frame frame(std::uint8_t command, std::uint8_t length, std::uint16_t offset,
                             const Bytes& payload) {
    VirtualKeyboard::Frame f{};
    f[0] = 0x04;
    f[3] = command;
    f[4] = length;
    f[5] = static_cast<std::uint8_t>(offset);
    f[6] = static_cast<std::uint8_t>(offset >> 8);
    // There is no bounds check here; the payload has to fit in the frame behind its 8 header
    // bytes.
    std::copy(payload.begin(), payload.end(), f.begin() + 8);
    // The checksum covers byte 3 to the end, so it is computed after the other fields are in
    // place. For command 6, length 3, offset 57 and payload 1, 0, 2 the sum is 6 + 3 + 57 + 3 =
    // 69, stored low byte first as 0x45, 0x00.
    unsigned sum = 0;
    for (std::size_t i = 3; i < f.size(); ++i)
        sum += f[i];
    f[1] = static_cast<std::uint8_t>(sum);
    f[2] = static_cast<std::uint8_t>(sum >> 8);
    return f;
}

// GoogleTest builds a new fixture for each test, so keyboard contents, injected faults and the
// frame log do not carry over from one test to the next.
class CliLightingTest : public ::testing::Test {
protected:
    // An information block with gaps in the mode list: 1, -, 3, -, -, 20, 19 and the last slot 8.
    void SetUp() override {
        Bytes block(44, 0);
        // Ten different non-zero values make it visible if a profile switch loses or reorders the
        // leading bytes when it writes the block back.
        for (std::size_t i = 0; i < 10; ++i)
            block[i] = static_cast<std::uint8_t>(0x30 + i);
        // Byte 10 is the active profile. The mode slots run from byte 12 to byte 43, which is 32
        // slots, and a slot left at zero is a gap.
        block[10] = 0;
        block[11] = 32;
        block[12] = 1;
        block[14] = 3;
        block[17] = 20;
        block[18] = 19;
        block[43] = 8;
        put(4, 44, 0, block);
    }

    // Changes keyboard memory through its own frame handler and then empties the log, so
    // preparation never counts as traffic of the command under test. A failed ASSERT ends only
    // this helper, not the calling test.
    void put(std::uint8_t command, std::uint8_t length, std::uint16_t offset, const Bytes& bytes) {
        const auto reply = keyboard().handleFrame(frame(command, length, offset, bytes));
        ASSERT_TRUE(reply.has_value());
        ASSERT_EQ((*reply)[7], 0);
        keyboard().clearFrameLog();
    }

    // Runs one complete command and returns once it has finished. The arguments start at the
    // command or a global option, without a program name, and the two output streams are kept
    // apart so that tests can check that a failure prints nothing to out.
    CliRun run(std::vector<std::string> args) {
        std::ostringstream out, err;
        const int code = runCli(args, out, err, access_);
        return {code, out.str(), err.str()};
    }

    // Reading the log also empties it, including frames that the filter skipped, so a second call
    // sees only newer traffic. The default 0 lets all commands through.
    std::vector<Sent> sent(int onlyCommand = 0) {
        std::vector<Sent> list;
        for (const auto& f : keyboard().frameLog()) {
            if (onlyCommand && f[3] != onlyCommand) continue;
            // Commands 4 and 6 are the ones recorded with their data here. For the others the
            // payload stays empty, so expected frames need only command, length and offset.
            const bool carries = f[3] == 4 || f[3] == 6;
            list.push_back({f[3], f[4], f[5] | (f[6] << 8),
                            carries ? Bytes(f.begin() + 8, f.begin() + 8 + f[4]) : Bytes{}});
        }
        keyboard().clearFrameLog();
        return list;
    }

    // Unlike sent, this leaves the log in place; a test that goes on to count frames has to clear
    // it first.
    std::vector<int> commands() {
        std::vector<int> list;
        for (const auto& f : keyboard().frameLog())
            list.push_back(f[3]);
        return list;
    }

    VirtualKeyboard& keyboard() { return library_.keyboard(); }

    // Must be declared before access_, which binds to it: members are built in this order and
    // destroyed in reverse.
    tavrix::testsupport::InProcessDeviceLibrary library_;
    TestDeviceAccess access_{library_};
};

TEST_F(CliLightingTest, ProfileShowsAndSwitchesWithOnlyByte10Changed) {
    CliRun shown = run({"profile"});
    EXPECT_EQ(shown.code, 0);
    EXPECT_EQ(shown.out, "Active profile: 0\n");
    // Showing the profile costs one read of the information block and nothing else.
    EXPECT_EQ(commands(), (std::vector<int>{3}));
    keyboard().clearFrameLog();

    // Taken before the switch, as the expected block is this copy with one byte replaced.
    const Bytes before = keyboard().area("info");
    CliRun switched = run({"profile", "2", "--json"});
    EXPECT_EQ(switched.code, 0) << switched.err;
    EXPECT_EQ(switched.out, "{\"activeProfile\":2}\n");
    const auto frames = sent();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].command, 3);
    Bytes expected = before;
    expected[10] = 2;
    // The switch writes back all 44 bytes it has just read, not a single byte, so the other 43
    // must pass through unchanged.
    EXPECT_EQ(frames[1], (Sent{4, 44, 0, expected}));
    EXPECT_EQ(keyboard().area("info"), expected);
}

TEST_F(CliLightingTest, ProfileUsageAndFailures) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string inErr;
        std::size_t frames;
    };
    const Case cases[] = {
        {{"profile", "3"}, 2, "N is 0, 1 or 2", 0},
        {{"profile", "-1"}, 2, "N is 0, 1 or 2", 0},
        {{"profile", "1", "2"}, 2, "at most one N", 0},
    };
    for (const Case& c : cases) {
        CliRun r = run(c.args);
        EXPECT_EQ(r.code, c.code) << ::testing::PrintToString(c.args);
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
        // The log is not emptied between the cases, so a frame sent by one of them would also fail
        // those after it.
        EXPECT_EQ(keyboard().frameLog().size(), c.frames);
    }
    // The write is rejected on every try: exit 4 with its result, byte 10 unchanged.
    keyboard().injectFault(Fault::StatusFE, 3, 1);
    // The fault lets one frame pass, the read of the information block, and then rejects three,
    // which uses up the tries of the write.
    CliRun r = run({"profile", "1"});
    EXPECT_EQ(r.code, kExitTransaction);
    EXPECT_NE(r.err.find("switching to profile 1 failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(result -103)"), std::string::npos) << r.err;
    EXPECT_EQ(keyboard().area("info")[10], 0);
}

TEST_F(CliLightingTest, ShowPrintsTheRecordAndTheModeNamesFromTheLanguageFile) {
    // Profile 1: mode 3, brightness 2, stored speed 1 (slider 4), first direction, colour.
    put(6, 8, 42, {3, 2, 1, 0xFF, 0, 0x10, 0x20, 0x30});
    // Records lie 42 bytes apart, so this fills bytes 15 to 17 of profile 1: report rate 1, a
    // zero, and fixed colour 2, which is printed as green.
    put(6, 3, 42 + 15, {1, 0, 2});
    CliRun r = run({"lighting", "--profile", "1", "show"});
    EXPECT_EQ(r.code, 0) << r.err;
    // Speed is stored in reverse, so the stored 1 prints as 5 - 1 = 4. The mode list skips gaps
    // but keeps slot order, which is why 19 comes after 20, and a mode without a usable name still
    // gets its line.
    EXPECT_EQ(r.out, "Profile: 1\n"
                     "Mode: 3 Snake\n"
                     "Brightness: 2\n"
                     "Speed: 4\n"
                     "Direction: first\n"
                     "Multicolour: off\n"
                     "Colour: #102030\n"
                     "Fixed colour: green\n"
                     "Report rate: 1\n"
                     "Modes:\n"
                     "  1 Wave\n"
                     "  3 Snake\n"
                     "  20 Custom\n"
                     "  19 #Error\n"
                     "  8 Ripple\n");
    // One read of the information block, then commands 1 and 2 around three reads that together
    // fetch the record. Because --profile is given, there is no extra read to find the active
    // profile.
    const std::vector<int> expected = {3, 1, 5, 5, 5, 2};
    EXPECT_EQ(commands(), expected);
}

TEST_F(CliLightingTest, ShowWithoutAProfileUsesTheActiveOneAndPrintsJson) {
    // Only byte 10 of the current block changes, so the mode list from SetUp survives. Profile 2
    // differs from the initial 0, so a command that ignored the active profile would be caught.
    put(4, 44, 0, [&] {
        Bytes b = keyboard().area("info");
        b[10] = 2;
        return b;
    }());
    CliRun r = run({"--json", "lighting"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"profile\":2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"mode\":20,\"modeName\":\"Custom\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("{\"mode\":19,\"name\":\"#Error\"}"), std::string::npos) << r.out;
}

// One run of the lighting command with everything it may write. args leaves out the leading word
// lighting, which the test adds, and an empty writes list demands that no command-6 frame is sent.
struct SetCase {
    // Becomes part of the test's name, so it must be unique in the table and consist of letters
    // and digits.
    const char* name;
    std::vector<std::string> args;
    std::vector<Sent> writes; // the command-6 frames, in order
    std::string out;
};

void PrintTo(const SetCase& c, std::ostream* os) {
    *os << c.name;
}

// The factory record of profile 0: mode 1, brightness 4, speed 2, direction 0, multicolour
// 0xFF, white. Profile 1 starts the same with mode 2.
const SetCase kSetCases[] = {
    {"modeWithMulticolour",
     {"set", "mode=8"},
     {{6, 1, 0, {8}}, {6, 1, 4, {1}}},
     "mode=8: written\n"},
    {"modeAlone", {"set", "mode=20"}, {{6, 1, 0, {20}}}, "mode=20: written\n"},
    {"brightness", {"set", "brightness=5"}, {{6, 1, 1, {5}}}, "brightness=5: written\n"},
    {"brightnessSame", {"set", "brightness=4"}, {}, "brightness=4: unchanged, nothing sent\n"},
    {"speedTop", {"set", "speed=5"}, {{6, 1, 2, {0}}}, "speed=5: written\n"},
    {"speedBottom", {"set", "speed=0"}, {{6, 1, 2, {5}}}, "speed=0: written\n"},
    {"directionFirst",
     {"set", "direction=first"},
     {{6, 1, 3, {0xFF}}},
     "direction=first: written\n"},
    {"directionSecond",
     {"set", "direction=second"},
     {{6, 1, 3, {0x00}}},
     "direction=second: written\n"},
    {"colour",
     {"set", "colour=#A1B2C3"},
     {{6, 4, 4, {0, 0xA1, 0xB2, 0xC3}}},
     "colour=#A1B2C3: written\n"},
    {"multicolourOff", {"set", "multicolour=off"}, {{6, 1, 4, {0}}}, "multicolour=off: written\n"},
    {"fixed", {"set", "fixed=yellow"}, {{6, 1, 17, {1}}}, "fixed=yellow: written\n"},
    // A colour turns multicolour off, so a mode chosen after it sends 0.
    {"colourThenMode",
     {"set", "colour=#000001", "mode=8"},
     {{6, 4, 4, {0, 0, 0, 1}}, {6, 1, 0, {8}}, {6, 1, 4, {0}}},
     "colour=#000001: written\nmode=8: written\n"},
    {"profileOne",
     {"--profile", "1", "set", "fixed=blue"},
     {{6, 1, 42 + 17, {3}}},
     "fixed=blue: written\n"},
    {"defaultsProfileTwo",
     {"--profile", "2", "defaults"},
     {{6, 35, 84,
       [] {
           // Eight set bytes and 27 zeros make up the 35 bytes written at 84, the start of profile
           // 2. The zeros reach bytes 15 and 17, so report rate and fixed colour go to 0 as well.
           Bytes b = {1, 4, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF};
           b.resize(35, 0);
           return b;
       }()}},
     "Profile 2: lighting defaults written\n"},
};

class CliLightingSetTest : public CliLightingTest, public ::testing::WithParamInterface<SetCase> {};

// Checks each case from two sides: the frames that were sent, and the lighting area they leave
// behind.
TEST_P(CliLightingSetTest, EachChangeWritesExactlyItsBytesInItsOwnBracket) {
    const SetCase& c = GetParam();
    std::vector<std::string> args = {"lighting"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto before = keyboard().area("lighting");
    CliRun r = run(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    const auto all = sent();
    std::vector<Sent> writes;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].command != 6) continue;
        writes.push_back(all[i]);
        // Every write sits inside a bracket of its own change.
        ASSERT_GT(i, 0u);
        // The index is valid only because of the assertion above. A preceding command 6 is allowed
        // since one change may need two writes: mode=8 sends the mode and then the multicolour
        // byte inside the same bracket.
        EXPECT_TRUE(all[i - 1].command == 1 || all[i - 1].command == 6);
    }
    EXPECT_EQ(writes, c.writes);
    auto expected = before;
    // Replays the expected writes in order on the old contents. Comparing the whole area then also
    // shows a byte changed outside them, in this profile or another.
    for (const Sent& w : c.writes)
        std::copy(w.payload.begin(), w.payload.end(), expected.begin() + w.offset);
    EXPECT_EQ(keyboard().area("lighting"), expected);
}

// The generator replaces the numeric suffix with the case name, so one case can be picked by a
// readable filter.
INSTANTIATE_TEST_SUITE_P(Fields, CliLightingSetTest, ::testing::ValuesIn(kSetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliLightingTest, SetRejectsWordsAndModesBeforeSendingAnything) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string inErr;
    };
    // Mode 2 is a gap in the list from SetUp, while mode 19 is listed but cannot be chosen. Both
    // follow a valid brightness=1, to show that one bad change holds back the good one before it.
    const Case cases[] = {
        {{"lighting", "set"}, 2, "at least one FIELD=VALUE"},
        {{"lighting", "set", "brightness=6"}, 2, "brightness takes 0..5"},
        {{"lighting", "set", "speed=-1"}, 2, "speed takes 0..5"},
        {{"lighting", "set", "colour=123456"}, 2, "colour takes #RRGGBB"},
        {{"lighting", "set", "colour=#12345G"}, 2, "colour takes #RRGGBB"},
        {{"lighting", "set", "direction=left"}, 2, "direction takes first or second"},
        {{"lighting", "set", "multicolour=yes"}, 2, "multicolour takes on or off"},
        {{"lighting", "set", "fixed=purple"}, 2, "fixed takes red, yellow, green or blue"},
        {{"lighting", "set", "glow=1"}, 2, "unknown field 'glow'"},
        {{"lighting", "set", "mode"}, 2, "'mode' is not FIELD=VALUE"},
        {{"lighting", "--profile", "3"}, 2, "--profile takes 0, 1 or 2"},
        {{"lighting", "blink"}, 2, "unexpected argument 'blink'"},
        // Modes are checked against the keyboard's list after the read, before any write.
        {{"lighting", "set", "brightness=1", "mode=2"}, 1, "does not offer mode 2"},
        {{"lighting", "set", "brightness=1", "mode=19"}, 1, "not one this tool can choose"},
    };
    const auto before = keyboard().area("lighting");
    for (const Case& c : cases) {
        CliRun r = run(c.args);
        EXPECT_EQ(r.code, c.code) << ::testing::PrintToString(c.args);
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
        // Only writes are ruled out, because the two mode cases have to read the keyboard's list
        // first. The call also empties the log for the next case.
        EXPECT_TRUE(sent(6).empty()) << ::testing::PrintToString(c.args);
    }
    EXPECT_EQ(keyboard().area("lighting"), before);
}

TEST_F(CliLightingTest, AWriteTheKeyboardRejectsIsExitCode4) {
    // Information block, command 1, three record reads, command 2, then command 1 of the
    // change: the write after them is rejected on every try.
    keyboard().injectFault(Fault::StatusFF, 3, 7);
    CliRun r = run({"lighting", "set", "brightness=1", "speed=1"});
    EXPECT_EQ(r.code, kExitTransaction);
    EXPECT_NE(r.err.find("writing brightness=1 failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(result -102)"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // Byte 2 holds the speed and still has its factory value 2; speed=1 would have stored 5 - 1 =
    // 4.
    EXPECT_EQ(keyboard().area("lighting")[2], 2) << "the change after the failure is not sent";
}

TEST_F(CliLightingTest, AFailedLightingReadIsExitCode4) {
    // The active profile's read, the read-all's information read and command 1 pass; the
    // first record read is rejected on every try.
    keyboard().injectFault(Fault::StatusFE, 3, 3);
    CliRun r = run({"lighting", "show"});
    EXPECT_EQ(r.code, kExitTransaction);
    EXPECT_NE(r.err.find("reading the lighting failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(result -103)"), std::string::npos) << r.err;
    // The information block had already been read by then, yet no part of a half-read result is
    // printed.
    EXPECT_EQ(r.out, "");
}

TEST_F(CliLightingTest, RateShowsAndSetsByte15OfTheProfile) {
    CliRun r = run({"rate", "--profile", "2"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Profile 2: report rate 3\n");
    keyboard().clearFrameLog();

    r = run({"rate", "1", "--profile", "2"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Profile 2: report rate 1\n");
    // Profile 2 starts at 84, so its rate byte is at 99. One byte is written and the rest of the
    // record is left alone.
    EXPECT_EQ(sent(6), (std::vector<Sent>{{6, 1, 84 + 15, {1}}}));

    // Without --profile the rate goes to the active profile, which SetUp made 0, so the offset is
    // plain 15.
    r = run({"--json", "rate", "0"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "{\"profile\":0,\"rate\":0}\n");
    EXPECT_EQ(sent(6), (std::vector<Sent>{{6, 1, 15, {0}}}));

    // The value 01 is refused although it would parse as 1, so the argument is matched as written
    // and not just by its number.
    for (const char* bad : {"4", "-1", "01", "x"}) {
        r = run({"rate", bad});
        EXPECT_EQ(r.code, kExitUsage) << bad;
    }
    // One check after the loop covers all four values, since nothing empties the log inside it.
    EXPECT_TRUE(sent(6).empty());
}

} // namespace
