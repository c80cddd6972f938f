// tavrix-vkbd's server run in a thread of the test: what a device connection sees, the control
// commands' parsing, and the state file across a restart.
#include "vkbd/program/VkbdServer.h"

#include "tests/support/TempFolder.h"
#include "usbrelay/VkbdWire.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace tavrix::vkbdwire;
using tavrix::vkbd::VkbdServer;

// Runs a server for the length of a scope. Leaving the scope stops it and waits for its thread, so
// what it does on its way out, such as removing the socket, is finished by the next statement.
class RunningServer {
public:
    RunningServer(const std::string& socket, const std::string& state)
        : socket_(socket), server_({socket, state}) {
        // Opened here rather than in the thread, so the socket exists once the constructor returns
        // and a test can connect at once. If it cannot be opened, no thread is started.
        opened_ = server_.open();
        if (opened_) thread_ = std::thread([this] { server_.run(); });
    }
    // Stops the server from outside with a quit command, then joins. A server that failed to open
    // has no thread and sends nothing; otherwise its quit would reach whichever server does own
    // that socket.
    ~RunningServer() {
        if (thread_.joinable()) {
            runControl(socket_, {"quit"}, 2000);
            thread_.join();
        }
    }
    bool opened() const { return opened_; }

private:
    std::string socket_;
    VkbdServer server_;
    bool opened_ = false;
    // Started in the constructor body, when all the members it uses through this already exist.
    std::thread thread_;
};

// A device connection as the library opens it.
class DeviceConnection {
public:
    explicit DeviceConnection(const std::string& socket) : fd_(connectTo(socket, 2000)) {}
    ~DeviceConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Sends a message with a new sequence number in front and waits for the Result carrying the
    // same number. Anything else that arrives meanwhile, such as a Data or Presence message, is
    // kept for nextPushed(). Returns the Result's value, or -1000 if no message comes.
    int request(MsgType type, std::vector<std::uint8_t> payload) {
        std::vector<std::uint8_t> body;
        putU32(body, ++seq_);
        body.insert(body.end(), payload.begin(), payload.end());
        EXPECT_TRUE(sendMessage(fd_, type, body));
        for (;;) {
            auto message = next();
            if (!message) return -1000;
            // A Result body holds the sequence number in bytes 0 to 3 and the value from byte 4.
            // The cast to int lets a negative value through.
            if (message->type == MsgType::Result && getU32(message->body, 0) == seq_)
                return static_cast<int>(getU32(message->body, 4));
            pushed_.push_back(*message);
        }
    }
    std::optional<Message> next() { return receiveMessage(fd_, buffer_, 3000); }
    // Messages set aside by request() come first, in the order they arrived; only then is the
    // socket read. Calling next() directly would skip over them.
    std::optional<Message> nextPushed() {
        if (!pushed_.empty()) {
            Message m = pushed_.front();
            pushed_.erase(pushed_.begin());
            return m;
        }
        return next();
    }

private:
    int fd_;
    std::uint32_t seq_ = 0;
    MessageBuffer buffer_;
    std::vector<Message> pushed_;
};

// A command frame at offset 0 in the layout the keyboard expects, with the checksum over bytes 3
// to 63 stored low byte first in bytes 1 and 2. The payload may have at most 56 bytes.
std::vector<std::uint8_t> frame(std::uint8_t command, std::uint8_t length,
                                std::vector<std::uint8_t> payload = {}) {
    std::vector<std::uint8_t> f(64, 0);
    f[0] = 0x04;
    f[3] = command;
    f[4] = length;
    std::copy(payload.begin(), payload.end(), f.begin() + 8);
    unsigned sum = 0;
    for (int i = 3; i < 64; ++i)
        sum += f[i];
    f[1] = static_cast<std::uint8_t>(sum);
    f[2] = static_cast<std::uint8_t>(sum >> 8);
    return f;
}

// A Write body is the interface number followed by the frame, 65 bytes in all; the Result still
// counts only the 64 of the frame.
std::vector<std::uint8_t> onInterface(std::uint8_t iface, std::vector<std::uint8_t> bytes) {
    bytes.insert(bytes.begin(), iface);
    return bytes;
}

class VkbdServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        socket_ = folder_.file("vkbd.sock").string();
        // The data folder is deliberately not created here, so the server has to make it before it
        // can save.
        state_ = (folder_.path() / "data" / "vkbd.state").string();
    }

    // Gives an empty string when the server does not answer, so that a search in the result fails
    // instead of the test crashing.
    std::string dump() {
        auto result = runControl(socket_, {"dump"}, 2000);
        return result ? result->text : std::string();
    }

    tavrix::testsupport::TempFolder folder_;
    std::string socket_;
    std::string state_;
};

// The first server lives in an inner scope, so it has stopped before the folder is examined and
// the second one starts on the same paths.
TEST_F(VkbdServerTest, AWriteIsAnsweredAfterItsResultAndSurvivesARestart) {
    std::string before;
    {
        RunningServer server(socket_, state_);
        ASSERT_TRUE(server.opened());
        before = dump();
        DeviceConnection device(socket_);
        ASSERT_EQ(device.request(MsgType::Attach, {}), 1);
        ASSERT_EQ(device.request(MsgType::Count, {0}), 1);
        // Read the info block, change the active profile, write it back.
        ASSERT_EQ(device.request(MsgType::Write, onInterface(0, frame(3, 44))), 64);
        auto reply = device.nextPushed();
        ASSERT_TRUE(reply && reply->type == MsgType::Data);
        // One interface byte and the 64-byte frame; hence the 1 + in the indexes below.
        ASSERT_EQ(reply->body.size(), 65u);
        EXPECT_EQ(reply->body[0], 0); // control interface
        EXPECT_EQ(reply->body[1 + 3], 3);
        // The payload starts at frame byte 8, and 52 - 8 = 44 bytes are the whole info block.
        std::vector<std::uint8_t> info(reply->body.begin() + 1 + 8, reply->body.begin() + 1 + 52);
        // Byte 10 is the active profile; the other 43 bytes go back as they were read.
        info[10] = 2;
        ASSERT_EQ(device.request(MsgType::Write, onInterface(0, frame(4, 44, info))), 64);
        reply = device.nextPushed();
        ASSERT_TRUE(reply && reply->type == MsgType::Data);
        EXPECT_EQ(reply->body[1 + 7], 0) << "status";
        // Saved while the server runs, once the keyboard has been quiet for a moment.
        for (int i = 0; i < 500 && !fs::exists(state_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(fs::exists(state_));
    }
    // Nothing but the state file is left in its folder (no temporary files).
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.file("data")), fs::directory_iterator()),
              1);
    EXPECT_FALSE(fs::exists(socket_)) << "the server removes its socket";

    // This server gets only the paths, so the profile it reports can have come from nowhere but
    // the state file.
    RunningServer again(socket_, state_);
    ASSERT_TRUE(again.opened());
    const std::string after = dump();
    EXPECT_NE(after, before);
    // "info":"<20 hex digits of bytes 0..9>02..."
    const auto at = after.find("\"info\":\"");
    ASSERT_NE(at, std::string::npos);
    // 8 characters for the key with its punctuation, then 20 digits for bytes 0 to 9, lead to the
    // two digits of byte 10.
    EXPECT_EQ(after.substr(at + 8 + 20, 2), "02");
}

TEST_F(VkbdServerTest, AnUnreadableStateFileIsMovedAsideNotOverwritten) {
    fs::create_directories(folder_.file("data"));
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the server opens.
    std::ofstream(state_) << "not a state";
    RunningServer server(socket_, state_);
    ASSERT_TRUE(server.opened());
    EXPECT_TRUE(fs::exists(state_ + ".bad"));
    std::ifstream bad(state_ + ".bad");
    std::string text;
    std::getline(bad, text);
    EXPECT_EQ(text, "not a state");
    // The server goes on with a working, plugged keyboard in spite of the bad file.
    EXPECT_NE(dump().find("\"plugged\":true"), std::string::npos);
}

// The device connection stays open across unplug and plug. While the keyboard is away, Count and
// Write give 0 instead of 1 and 64, and the connection learns of both changes from pushed Presence
// messages.
TEST_F(VkbdServerTest, UnplugIsPushedAndRefusesWritesUntilPlugged) {
    RunningServer server(socket_, state_);
    ASSERT_TRUE(server.opened());
    DeviceConnection device(socket_);
    ASSERT_EQ(device.request(MsgType::Attach, {}), 1);
    // The control command uses a connection of its own, beside the attached device.
    ASSERT_EQ(runControl(socket_, {"unplug"}, 2000)->status, 0);
    auto presence = device.nextPushed();
    ASSERT_TRUE(presence && presence->type == MsgType::Presence);
    // The Presence body is a 32-bit number: 0 for gone, 1 for present.
    EXPECT_EQ(getU32(presence->body, 0), 0u);
    EXPECT_EQ(device.request(MsgType::Count, {0}), 0);
    EXPECT_EQ(device.request(MsgType::Write, onInterface(0, frame(1, 0))), 0);
    EXPECT_EQ(runControl(socket_, {"log"}, 2000)->text, "") << "an unplugged keyboard sees nothing";

    ASSERT_EQ(runControl(socket_, {"plug"}, 2000)->status, 0);
    presence = device.nextPushed();
    ASSERT_TRUE(presence && presence->type == MsgType::Presence);
    EXPECT_EQ(getU32(presence->body, 0), 1u);
    EXPECT_EQ(device.request(MsgType::Write, onInterface(0, frame(1, 0))), 64);
    // One line of 128 digits: 04, the checksum 01 00, the command 01, and 60 zero bytes. The write
    // refused while unplugged is not in it. The --clear option returns the log before emptying it,
    // as the next line shows.
    EXPECT_EQ(runControl(socket_, {"log", "--clear"}, 2000)->text,
              "04010001" + std::string(120, '0') + "\n");
    EXPECT_EQ(runControl(socket_, {"log"}, 2000)->text, "");
}

// An event arrives as the interface number 1 and the code, low byte first. Only a 0x prefix makes
// the argument hexadecimal; a leading zero does not make it octal, so 0401 is 401 = 0x0191 and
// arrives as 0x91, 0x01.
TEST_F(VkbdServerTest, EventCodesArePushedOnTheConsumerInterface) {
    RunningServer server(socket_, state_);
    ASSERT_TRUE(server.opened());
    DeviceConnection device(socket_);
    ASSERT_EQ(device.request(MsgType::Attach, {}), 1);
    ASSERT_EQ(runControl(socket_, {"event", "0x0401"}, 2000)->status, 0);
    ASSERT_EQ(runControl(socket_, {"event", "0401"}, 2000)->status, 0); // decimal 401
    auto first = device.nextPushed();
    auto second = device.nextPushed();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->body, (std::vector<std::uint8_t>{1, 0x01, 0x04}));
    EXPECT_EQ(second->body, (std::vector<std::uint8_t>{1, 0x91, 0x01}));
}

// Calls control() directly, without a socket or a thread. All rows use the same server, so a fault
// or latency set by one row is still there for the following ones.
TEST_F(VkbdServerTest, ControlCommandsRejectBadArguments) {
    VkbdServer server({socket_, state_}); // no socket needed for control()
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Codes are limited to 16 bits, a fault count may be left out but must not be 0, and a poke
    // needs whole pairs of hex digits. An empty poke is an error here, although
    // VirtualKeyboard::poke() accepts one. Offsets may be decimal or hexadecimal: 0x0A and 10 both
    // name the profile byte, where 02 is accepted and 03 is not.
    const Case cases[] = {
        {{"event", "0xFFFF"}, 0},
        {{"event", "0x10000"}, 1},
        {{"event", "65536"}, 1},
        {{"event", "x12"}, 1},
        {{"event"}, 1},
        {{"fault", "status-fe"}, 0},
        {{"fault", "status-fe", "3"}, 0},
        {{"fault", "none"}, 0},
        {{"fault", "melt"}, 1},
        {{"fault", "refuse", "0"}, 1},
        {{"fault", "refuse", "-2"}, 1},
        {{"latency", "1000"}, 0},
        {{"latency", "-1"}, 1},
        {{"latency", "1.5"}, 1},
        {{"log", "--all"}, 1},
        {{"plug", "now"}, 1},
        {{"frobnicate"}, 1},
        {{}, 1},
        {{"poke", "info", "12", "0100030000"}, 0},
        {{"poke", "info", "0x0A", "02"}, 0},
        {{"poke", "info", "10", "03"}, 1},
        {{"poke", "lighting", "126", "00"}, 1},
        {{"poke", "lighting", "0", "0"}, 1},
        {{"poke", "lighting", "0", "0G"}, 1},
        {{"poke", "lighting", "0", ""}, 1},
        {{"poke", "lighting", "-1", "00"}, 1},
        {{"poke", "keys", "0", "00"}, 1},
        {{"poke", "lighting", "0"}, 1},
        {{"reset"}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(server.control(c.args).status, c.status) << ::testing::PrintToString(c.args);
}

// What decides is whether something answers on the socket, not whether the file exists: a live
// server keeps its path, while a leftover file is replaced.
TEST_F(VkbdServerTest, ASecondServerOnALiveSocketRefusesAndAStaleOneIsReplaced) {
    {
        RunningServer first(socket_, state_);
        ASSERT_TRUE(first.opened());
        // Given a state path of its own, so the shared socket is the only thing that can make it
        // fail.
        VkbdServer second({socket_, state_ + "2"});
        EXPECT_FALSE(second.open());
        EXPECT_TRUE(runControl(socket_, {"dump"}, 2000).has_value()) << "the first still serves";
    }
    // A socket file nobody answers on (a server that was killed).
    {
        // Opening succeeds again because the first server has quit and removed its socket.
        VkbdServer dead({socket_, state_});
        ASSERT_TRUE(dead.open());
        // destroyed without run(): it removes its socket, so make a stale one by hand
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // snprintf limits the path to sun_path and ends it with a zero byte.
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket_.c_str());
    // bind() creates the socket file. It would fail if the previous server had left one at this
    // path.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd); // bound, never listened: the file stays, nothing answers
    ASSERT_TRUE(fs::exists(socket_));
    RunningServer replacement(socket_, state_);
    EXPECT_TRUE(replacement.opened());
    EXPECT_TRUE(runControl(socket_, {"dump"}, 2000).has_value());
}

} // namespace
