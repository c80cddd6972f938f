// tavrixctl colours and usermode in-process: the frames they send, what they print and what
// they leave in the user-mode files of a per-user folder of the test's own.
#include "cli/CliApp.h"
#include "tests/support/InProcessDeviceLibrary.h"
#include "tests/support/TempFolder.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <sys/resource.h>

namespace {

using namespace std::chrono_literals;
using tavrix::VirtualKeyboard;
using tavrix::testsupport::TempFolder;
using namespace tavrix::cli;
using Bytes = std::vector<std::uint8_t>;

// Gives runCli the table of a library that the fixture owns; the reference must stay valid for as
// long as commands run.
class TestDeviceAccess final : public DeviceAccess {
public:
    explicit TestDeviceAccess(tavrix::testsupport::InProcessDeviceLibrary& library)
        : library_(library) {}
    const tavrix::device::DeviceLibrary* open(const GlobalOptions&, std::string&, int&) override {
        return &library_.table();
    }
    // The long waits keep a slow machine from running into a timeout, whose repeated frames would
    // break the exact frame lists below.
    tavrix::device::TransactionTiming timing() const override { return {5000ms, 1001ms, 0ms, 0ms}; }

private:
    tavrix::testsupport::InProcessDeviceLibrary& library_;
};

struct CliRun {
    int code;
    std::string out;
    std::string err;
};

// Holds no payload: these tests check the bytes by reading the keyboard's colour area after the
// command.
struct Sent {
    int command;
    int length;
    int offset;
    bool operator==(const Sent&) const = default;
};

void PrintTo(const Sent& s, std::ostream* os) {
    *os << "cmd " << s.command << " len " << s.length << " at " << s.offset;
}

class CliUserColourTest : public ::testing::Test {
protected:
    // The user-mode files live in a per-user folder of the test's own; it exists, so the
    // template is never copied.
    void SetUp() override {
        // The environment belongs to the whole process, so the old value is kept for TearDown. The
        // optional tells a variable that was unset from one that was set but empty.
        if (const char* old = std::getenv("XDG_DATA_HOME")) oldDataHome_ = old;
        ::setenv("XDG_DATA_HOME", home_.path().c_str(), 1);
        std::filesystem::create_directories(data());
        keyboard().clearFrameLog();
    }
    void TearDown() override {
        // Runs after a failed test too, so later tests in the same process do not inherit a path
        // into this test's folder.
        if (oldDataHome_)
            ::setenv("XDG_DATA_HOME", oldDataHome_->c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
    }

    // Has to name the folder the tool itself uses below XDG_DATA_HOME. If the two differ, the
    // tests prepare files that the commands never read.
    std::filesystem::path data() const { return home_.path() / "ZM402LX"; }
    std::filesystem::path userFile(int p) const {
        return data() / ("UserDengColor_" + std::to_string(p) + ".userd");
    }
    // Takes a path relative to home_, so folder and file name are spelled out again here and must
    // stay in step with userFile.
    void writeUserFile(int p, std::string_view text) {
        home_.write("ZM402LX/UserDengColor_" + std::to_string(p) + ".userd", text);
    }

    CliRun run(std::vector<std::string> args) {
        std::ostringstream out, err;
        const int code = runCli(args, out, err, access_);
        return {code, out.str(), err.str()};
    }

    // Empties the log as it reads it, so each call covers the commands run since the last one. The
    // offset arrives low byte first: 0x4A and 0x05 give 0x054A, which is 1354.
    std::vector<Sent> sent() {
        std::vector<Sent> list;
        for (const auto& f : keyboard().frameLog())
            list.push_back({f[3], f[4], f[5] | (f[6] << 8)});
        keyboard().clearFrameLog();
        return list;
    }
    // Profiles lie 512 bytes apart with three bytes per key slot, so slot 110 of profile 2 is at
    // 1024 + 330 = 1354. The range is not checked and must lie inside the area.
    Bytes keyColours(std::size_t from, std::size_t count) {
        const auto area = keyboard().area("keyColours");
        return Bytes(area.begin() + static_cast<std::ptrdiff_t>(from),
                     area.begin() + static_cast<std::ptrdiff_t>(from + count));
    }

    VirtualKeyboard& keyboard() { return library_.keyboard(); }

    TempFolder home_;
    std::optional<std::string> oldDataHome_;
    tavrix::testsupport::InProcessDeviceLibrary library_;
    // Declared after library_ because it keeps a reference to it.
    TestDeviceAccess access_{library_};
};

TEST_F(CliUserColourTest, SetPaintsOneKeyWithOneWriteAndKeepsItInTheFile) {
    // The file makes user mode 4 the current one, and the command names no mode, so the new colour
    // has to land there.
    writeUserFile(2, "[PRESENTMODE]\nmode=4\n[Mode4]\ntool=1\ncolor=1,2,3\n");
    CliRun r = run({"colours", "--profile", "2", "set", "fn", "#FF8000"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Fn: #FF8000 written (profile 2, user mode 4)\n");
    // One key costs a single three-byte write between commands 1 and 2; the other keys are not
    // sent again.
    EXPECT_EQ(sent(), (std::vector<Sent>{{1, 0, 0}, {17, 3, 1354}, {2, 0, 0}}));
    EXPECT_EQ(keyColours(1354, 3), (Bytes{0xFF, 0x80, 0x00}));
    const std::string text = TempFolder::read(userFile(2));
    // #FF8000 is 255, 128, 0 in decimal. The last number is 0 for a key with a colour of its own
    // and 1 for a key that follows the base colour.
    EXPECT_NE(text.find("110=255,128,0,0"), std::string::npos) << text;
    // The kept tool and paint colour are the window's, not the command line's.
    EXPECT_NE(text.find("tool=1"), std::string::npos) << text;
    EXPECT_NE(text.find("color=1,2,3"), std::string::npos) << text;
}

TEST_F(CliUserColourTest, SetNamesKeysByTheirEnglishNames) {
    struct Case {
        const char* key;
        int offset; // profile 0: slot x 3
    };
    // Dividing an offset by 3 gives the slot, so 315 is slot 105 and 39 is slot 13. The lower-case
    // entries show that case does not matter. No file is prepared, so the first key is also
    // painted without one.
    for (Case c : {Case{"Esc", 0}, Case{"left ctrl", 315}, Case{"D1", 39}, Case{"d6", 225},
                   Case{"K45", 255}}) {
        CliRun r = run({"colours", "--profile", "0", "set", c.key, "#010203"});
        EXPECT_EQ(r.code, 0) << c.key << ": " << r.err;
        EXPECT_EQ(sent(), (std::vector<Sent>{{1, 0, 0}, {17, 3, c.offset}, {2, 0, 0}})) << c.key;
    }
}

TEST_F(CliUserColourTest, WrongArgumentsSendNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string inErr;
    };
    // G3 is recognised but cannot be painted by itself, so its message differs from the one for an
    // unknown name.
    const Case cases[] = {
        {{"colours", "set", "G3", "#FFFFFF"}, "follow the base colour"},
        {{"colours", "set", "Nokey", "#FFFFFF"}, "unknown key name"},
        {{"colours", "set", "Esc", "FFFFFF"}, "#RRGGBB"},
        {{"colours", "set", "Esc", "#FFFFF"}, "#RRGGBB"},
        {{"colours", "set", "Esc"}, "KEY and #RRGGBB"},
        {{"colours", "upload", "10"}, "0..9"},
        {{"colours", "paint"}, "unknown action"},
        {{"colours", "--profile", "3", "show"}, "0, 1 or 2"},
        {{"usermode", "select", "x"}, "0..9"},
        {{"usermode", "rename", "2"}, "a name"},
        {{"usermode", "delete", "2"}, "unknown action"},
    };
    for (const Case& c : cases) {
        CliRun r = run(c.args);
        EXPECT_EQ(r.code, kExitUsage) << ::testing::PrintToString(c.args);
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
        // Most of these cases give no --profile, and asking the keyboard for the active one would
        // already send a frame. An empty log thus proves that the arguments are checked before
        // that.
        EXPECT_TRUE(sent().empty()) << ::testing::PrintToString(c.args);
    }
    // A refused set must not create a file either.
    EXPECT_FALSE(std::filesystem::exists(userFile(0)));
}

TEST_F(CliUserColourTest, UploadSendsAUserModeWithoutChoosingIt) {
    // User mode 0 is current while 6 is uploaded, so the file can show whether the upload changed
    // the choice.
    writeUserFile(1, "[PRESENTMODE]\nmode=0\n[MODENAME]\n6=Sunset\n[Mode6]\n110=9,8,7,0\n");
    CliRun r = run({"colours", "--profile", "1", "upload", "6"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "User mode 6 \"Sunset\" sent to profile 1\n");
    std::vector<Sent> expected{{1, 0, 0}};
    // The colours go out in seven frames of 54 bytes, 18 keys each: 7 x 54 = 378 = 126 slots x 3.
    // Profile 1 starts at 512, so the last frame is at 512 + 324 = 836.
    for (int k = 0; k < 7; ++k)
        expected.push_back({17, 54, 512 + 54 * k});
    expected.push_back({2, 0, 0});
    EXPECT_EQ(sent(), expected);
    // Slot 110 has an entry in the file and lies at 110 x 3 = 330 within the profile.
    EXPECT_EQ(keyColours(512 + 330, 3), (Bytes{9, 8, 7}));
    EXPECT_EQ(keyColours(512, 3), (Bytes{255, 0, 0})); // no entry: red
    EXPECT_NE(TempFolder::read(userFile(1)).find("mode=0"), std::string::npos);
}

TEST_F(CliUserColourTest, UploadReportsAFailedTransaction) {
    // Command 1 passes and the first colour frame is then rejected three times, which ends the
    // upload.
    keyboard().injectFault(VirtualKeyboard::FaultKind::StatusFF, 3, 1);
    CliRun r = run({"colours", "--profile", "0", "upload", "0"});
    EXPECT_EQ(r.code, kExitTransaction);
    EXPECT_NE(r.err.find("sending the key colours failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(result -102)"), std::string::npos) << r.err;
}

TEST_F(CliUserColourTest, ShowPrintsTheCurrentUserModeFromTheFileWithoutTheKeyboard) {
    // In the file jcolor is the base colour and color the paint colour. Slot 0 has its own colour,
    // slots 110 and 125 are marked as following the base, and the remaining slots have no entry.
    writeUserFile(0, "[PRESENTMODE]\nmode=7\n[MODENAME]\n7=Mode7\n"
                     "[Mode7]\ntool=1\njcolor=10,20,30\ncolor=40,50,60\n0=1,2,3,0\n"
                     "110=10,20,30,1\n125=10,20,30,1\n");
    CliRun r = run({"colours", "--profile", "0", "show", "--json"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(sent().empty());
    EXPECT_NE(r.out.find("{\"baseColour\":\"#0A141E\",\"keys\":["), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("{\"colour\":\"#010203\",\"followsBase\":false,\"key\":\"Esc\","
                         "\"slot\":0}"),
              std::string::npos)
        << r.out;
    // Slot 125 stands for G1 to G9 together, so they appear as one key.
    EXPECT_NE(r.out.find("{\"colour\":\"#0A141E\",\"followsBase\":true,\"key\":\"G1-G9\","
                         "\"slot\":125}"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"name\":\"Mode7\",\"paintColour\":\"#28323C\",\"profile\":0,"
                         "\"tool\":\"base\",\"userMode\":7}"),
              std::string::npos)
        << r.out;

    CliRun text = run({"colours", "--profile", "0"});
    EXPECT_EQ(text.code, 0) << text.err;
    // Cuts out the first line with its line break. If there were none, npos + 1 would wrap to 0
    // and the comparison would fail on an empty string.
    EXPECT_EQ(text.out.substr(0, text.out.find('\n') + 1),
              "Profile 0, user mode 7 \"Mode7\": tool base, base colour #0A141E, paint colour "
              "#28323C\n");
    EXPECT_NE(text.out.find("\n  Fn #0A141E (base)\n"), std::string::npos) << text.out;
    // A key without an entry counts as following the base but shows the default red, not the base
    // colour #0A141E from the file.
    EXPECT_NE(text.out.find("\n  A #FF0000 (base)\n"), std::string::npos) << text.out;
}

TEST_F(CliUserColourTest, ListSelectAndRename) {
    writeUserFile(0, "[PRESENTMODE]\nmode=1\n[MODENAME]\n0=Aurora\n1=Arctic\n"
                     "[Mode2]\n110=5,5,5,0\n");
    CliRun listed = run({"usermode", "--profile", "0", "list"});
    EXPECT_EQ(listed.code, 0) << listed.err;
    // The star marks the current mode, and a mode with no stored name is listed as 0.
    EXPECT_EQ(listed.out, "Profile 0 user modes:\n  0 Aurora\n* 1 Arctic\n  2 0\n  3 0\n  4 0\n"
                          "  5 0\n  6 0\n  7 0\n  8 0\n  9 0\n");
    EXPECT_TRUE(sent().empty());

    // The new name equals a section heading of the file, so it must be stored and read back as a
    // plain value.
    CliRun renamed = run({"usermode", "--profile", "0", "rename", "2", "MODENAME"});
    EXPECT_EQ(renamed.code, 0) << renamed.err;
    EXPECT_EQ(renamed.out, "User mode 2 of profile 0 renamed \"MODENAME\"\n");
    EXPECT_NE(TempFolder::read(userFile(0)).find("2=MODENAME"), std::string::npos);
    EXPECT_TRUE(sent().empty());

    CliRun selected = run({"usermode", "--profile", "0", "select", "2"});
    EXPECT_EQ(selected.code, 0) << selected.err;
    EXPECT_EQ(selected.out, "User mode 2 \"MODENAME\" selected on profile 0\n");
    // Command 1, seven colour frames and command 2: selecting sends the whole user mode, where
    // renaming sent nothing.
    EXPECT_EQ(sent().size(), 9u);
    EXPECT_EQ(keyColours(330, 3), (Bytes{5, 5, 5}));

    // Each run reads the file again, so this output proves that both the rename and the selection
    // were kept on disk.
    CliRun json = run({"usermode", "--profile", "0", "--json"});
    EXPECT_EQ(json.out, "{\"current\":2,\"names\":[\"Aurora\",\"Arctic\",\"MODENAME\",\"0\",\"0\","
                        "\"0\",\"0\",\"0\",\"0\",\"0\"],\"profile\":0}\n");
}

TEST_F(CliUserColourTest, WithoutAProfileTheKeyboardsActiveOneIsUsed) {
    // Sets the active profile directly in keyboard memory, without a frame.
    const Bytes two{2};
    ASSERT_TRUE(keyboard().poke("info", 10, two));
    writeUserFile(2, "[MODENAME]\n0=Two\n");
    CliRun r = run({"usermode", "list"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The inner find locates the first line break and the outer one the second, so just the
    // heading and the first mode are compared.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n', r.out.find('\n') + 1) + 1),
              "Profile 2 user modes:\n* 0 Two\n");
}

TEST_F(CliUserColourTest, ADamagedFileIsNeverSentAndEveryVerbSaysSo) {
    // Fills all 126 slots of profile 0 with one pattern, so that any colour written by mistake
    // shows up.
    const Bytes held(126 * 3, 0x5A);
    ASSERT_TRUE(keyboard().poke("keyColours", 0, held));
    const std::vector<std::vector<std::string>> verbs = {
        {"colours", "--profile", "0", "upload", "0"},
        {"colours", "--profile", "0", "set", "Esc", "#ABCDEF"},
        {"colours", "--profile", "0", "show"},
        {"usermode", "--profile", "0", "select", "2"},
    };
    // One file is empty and the other binary. The length 11 takes in the literal's closing null
    // after its 10 characters, so the second text also contains a zero byte.
    for (const std::string& damaged : {std::string(), std::string("\x01\x02garbage\xff", 11)}) {
        writeUserFile(0, damaged);
        for (const auto& args : verbs) {
            CliRun r = run(args);
            EXPECT_EQ(r.code, kExitFailure) << ::testing::PrintToString(args);
            EXPECT_NE(r.err.find(userFile(0).string()), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("cannot be read as a user-mode file"), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_TRUE(sent().empty()) << ::testing::PrintToString(args);
        }
        EXPECT_EQ(keyColours(0, held.size()), held);
        // The damaged file has to stay byte for byte as it was; no command may repair or replace
        // it.
        EXPECT_EQ(TempFolder::read(userFile(0)), damaged);
    }
}

// Writes beyond a few bytes fail, even for root: the file stays readable but cannot be
// replaced.
class FileSizeLimit {
public:
    // The limit applies to the whole process, so an object of this class should live just around
    // the command that is meant to fail.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // By default SIGXFSZ ends the process. With the signal ignored, a write past the limit
        // fails with an error that the command can report.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        // Copying the old limits keeps the hard limit as it was. Only the soft one is lowered, so
        // the destructor can raise it again without privileges.
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // The limit goes back before the handler, so there is no moment when the low limit is active
    // and the signal could end the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(CliUserColourTest, AWriteThatDidNotHappenEndsNonZero) {
    const std::string text = "[PRESENTMODE]\nmode=0\n";
    writeUserFile(0, text);
    // Declared outside the blocks so the results outlive the limit. A CliRun made this way has no
    // defined code until run assigns it.
    CliRun set, select;
    {
        // Eight bytes is less than the 21 already in the file, so a replacement cannot be
        // completed. The block ends before the checks, which then run without the limit.
        FileSizeLimit limit(8);
        set = run({"colours", "--profile", "0", "set", "Esc", "#ABCDEF"});
    }
    EXPECT_EQ(set.code, kExitFailure);
    EXPECT_EQ(set.out, "") << "nothing claims to be written";
    EXPECT_NE(set.err.find("cannot write " + userFile(0).string()), std::string::npos) << set.err;
    // The key itself went to the keyboard; the message says that the next attach undoes it.
    EXPECT_EQ(keyColours(0, 3), (Bytes{0xAB, 0xCD, 0xEF}));
    // Drops the frames of the set command, so the later check sees only what select sent.
    sent();
    {
        FileSizeLimit limit(8);
        select = run({"usermode", "--profile", "0", "select", "2"});
    }

    EXPECT_EQ(select.code, kExitFailure);
    EXPECT_EQ(select.out, "");
    EXPECT_NE(select.err.find("cannot write " + userFile(0).string()), std::string::npos)
        << select.err;
    // The two commands work in opposite order: select stores its choice before sending, while set
    // has already sent the key when the file write fails.
    EXPECT_TRUE(sent().empty()) << "a choice that cannot be kept is not sent";
    // After two failed writes the file still has its first contents, neither cut short nor half
    // replaced.
    EXPECT_EQ(TempFolder::read(userFile(0)), text);
}

} // namespace
