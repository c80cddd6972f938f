// tavrix-vkbd's server: the virtual keyboard behind the per-user socket.
//
// One thread, one ppoll loop: device connections of the service library, short control
// connections, and the replies that wait out the keyboard's latency. The model never sleeps;
// a reply is queued with its due time and sent when that time comes, so a long latency does
// not hold up control commands or other clients. Packets that change the memory are saved to
// the state file once the keyboard is quiet (and at a stop); control commands save at once.
#pragma once

#include "usbrelay/VkbdWire.h"
#include "vkbd/VirtualKeyboard.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace tavrix::vkbd {

struct ServerOptions {
    std::string socketPath;
    std::string statePath;
};

class VkbdServer {
public:
    explicit VkbdServer(ServerOptions options);
    ~VkbdServer();

    // Loads the state file and opens the socket; false with a message on stderr when the
    // socket cannot be had (another tavrix-vkbd answers there, or the folder is not private).
    bool open();
    // Serves until SIGINT or SIGTERM; returns the exit code.
    int run();

    // The answer to one control command (also used by tests without a socket).
    vkbdwire::ControlResult control(const std::vector<std::string>& args);

private:
    using Clock = std::chrono::steady_clock;
    struct Client {
        int fd = -1;
        vkbdwire::MessageBuffer buffer;
        bool attached = false;
        bool closing = false;
    };
    struct PendingReply {
        Clock::time_point due;
        VirtualKeyboard::Frame frame;
    };

    void acceptClient();
    void serveClient(Client& client);
    void handle(Client& client, const vkbdwire::Message& message);
    int write(vkbdwire::Interface iface, const std::vector<std::uint8_t>& bytes,
              std::size_t offset);
    void sendDue();
    void broadcast(vkbdwire::MsgType type, const std::vector<std::uint8_t>& body);
    void presenceChanged();
    // A packet changed the memory: save it once the keyboard is quiet (see kSaveQuiet).
    void saveSoon();
    void saveWhenQuiet();
    void saveIfChanged();
    int pollTimeoutNs() const;

    ServerOptions options_;
    VirtualKeyboard keyboard_;
    int listenFd_ = -1;
    std::uint64_t socketInode_ = 0;
    std::vector<Client> clients_;
    std::deque<PendingReply> replies_;
    std::vector<std::uint8_t> savedState_;
    bool saveFailed_ = false;
    bool saveWaiting_ = false;
    Clock::time_point saveAt_;
    Clock::time_point saveLatest_;
    bool lastPlugged_ = true;
};

} // namespace tavrix::vkbd
