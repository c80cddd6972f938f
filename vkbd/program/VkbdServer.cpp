/*
 * Serves one virtual keyboard to several clients over a Unix socket, from a single poll loop.
 * Client messages are decoded and either passed to the keyboard as interface writes or run as text
 * commands; keyboard answers wait in a queue ordered by due time and are then broadcast, like
 * events and plug changes, to the attached clients. Memory changes reach the state file after a
 * quiet moment, or at once after a command that may change something. open() must succeed before
 * run() is called, since it loads the state and creates the listening socket.
 */
#include "vkbd/program/VkbdServer.h"

#include "base/HexText.h"
#include "vkbd/program/StateFile.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavrix::vkbd {

namespace {

using namespace vkbdwire;

// Set by the signal handler and by the "quit" command, and tested once per loop round. volatile
// sig_atomic_t is a type a handler may write.
volatile std::sig_atomic_t gStop = 0;
extern "C" void onStopSignal(int) {
    gStop = 1;
}

constexpr int kClientSendTimeoutMs = 1000;
constexpr auto kSpinWindow = std::chrono::microseconds(150);
// A packet that changes the keyboard's memory is saved to the state file once the keyboard
// has had no such packet for kSaveQuiet and no reply is waiting, and at the latest kSaveAtMost
// after the first unsaved one. Saving each packet flushed the file to the disk between a
// packet and its reply, which held every reply of a long write back by the disk's time.
constexpr auto kSaveQuiet = std::chrono::milliseconds(50);
// Bounds the wait when packets keep arriving less than kSaveQuiet apart.
constexpr auto kSaveAtMost = std::chrono::milliseconds(1000);

// "0x0401" (hex) or "1025" (decimal); a leading zero does not mean octal here.
std::optional<unsigned long> parseNumber(const std::string& text, unsigned long max) {
    if (text.empty()) return std::nullopt;
    int base = 10;
    std::size_t start = 0;
    // The length test leaves a bare "0x" to the decimal path, where the 'x' is rejected. "010"
    // gives 10 and "0x10" gives 16.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        start = 2;
    }
    unsigned long value = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * base + static_cast<unsigned long>(digit);
        // Testing after each digit keeps value at or below max before the next multiplication.
        // With the largest limit used here, 60000000, one more hex digit gives at most 960000015,
        // so it can't overflow.
        if (value > max) return std::nullopt;
    }
    return value;
}

// Adds the newline itself, whereas success() takes text that already ends as it should.
ControlResult failure(std::string text) {
    return ControlResult{1, std::move(text) + "\n"};
}
ControlResult success(std::string text) {
    return ControlResult{0, std::move(text)};
}

const char* kControlUsage =
    "commands: plug | unplug | event CODE | fault KIND [N] | latency MICROSECONDS | dump | "
    "log [--clear] | poke AREA OFFSET HEX | reset | quit\n"
    "fault kinds: no-reply, wrong-command, status-ff, status-fe, refuse, none\n";

} // namespace

VkbdServer::VkbdServer(ServerOptions options) : options_(std::move(options)) {
    // Consumer data is the interface byte followed by the code, low byte first: 0x0401 goes out as
    // 01 04.
    keyboard_.setEventSink([this](std::uint16_t code) {
        broadcast(MsgType::Data,
                  {static_cast<std::uint8_t>(Interface::Consumer),
                   static_cast<std::uint8_t>(code & 0xFF), static_cast<std::uint8_t>(code >> 8)});
    });
}

VkbdServer::~VkbdServer() {
    for (Client& client : clients_)
        ::close(client.fd);
    // open() puts listenFd_ back to -1 when bind or listen fails, so that case neither closes the
    // descriptor twice nor touches the path.
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        // Remove the socket only while it is still ours: a newer server may have taken the
        // path over after a stale-socket check.
        struct stat st {};
        if (::stat(options_.socketPath.c_str(), &st) == 0 && st.st_ino == socketInode_)
            ::unlink(options_.socketPath.c_str());
    }
}

bool VkbdServer::open() {
    std::string error;
    // Three outcomes: a loaded file, a missing one (error stays empty and the factory state is
    // used), or one that can't be read. The last stops the start, so that later saves don't
    // replace a file whose content was never seen.
    if (auto bytes = readStateFile(options_.statePath, error)) {
        if (!keyboard_.loadState(*bytes)) {
            // Keep the unreadable file for a person to look at instead of overwriting it with
            // the factory state at the first change.
            const std::string aside = options_.statePath + ".bad";
            ::rename(options_.statePath.c_str(), aside.c_str());
            std::fprintf(stderr,
                         "tavrix-vkbd: %s is not a valid state file; moved it to %s and started "
                         "from the factory state\n",
                         options_.statePath.c_str(), aside.c_str());
        }
    } else if (!error.empty()) {
        std::fprintf(stderr, "tavrix-vkbd: %s\n", error.c_str());
        return false;
    }
    // The baseline for saveIfChanged(). It is taken after loading, so a start without changes
    // writes nothing.
    savedState_ = keyboard_.saveState();
    lastPlugged_ = keyboard_.plugged();

    const std::string& path = options_.socketPath;
    sockaddr_un addr{};
    // The path needs room for its terminating zero, which the memcpy below copies too. On Linux
    // sun_path holds 108 bytes, so 107 characters is the longest path.
    if (path.empty() || path.size() >= sizeof(addr.sun_path)) {
        std::fprintf(stderr, "tavrix-vkbd: socket path too long: %s\n", path.c_str());
        return false;
    }
    if (!ensureSocketFolder(path, error)) {
        std::fprintf(stderr, "tavrix-vkbd: %s\n", error.c_str());
        return false;
    }
    struct stat st {};
    // lstat looks at the path itself rather than at a link's target. A link on which nobody
    // answers therefore fails the socket test below and is refused, not removed.
    if (::lstat(path.c_str(), &st) == 0) {
        int probe = connectTo(path, 1000);
        if (probe >= 0) {
            ::close(probe);
            std::fprintf(stderr, "tavrix-vkbd: another tavrix-vkbd already serves %s\n",
                         path.c_str());
            return false;
        }
        if (!S_ISSOCK(st.st_mode)) {
            std::fprintf(stderr, "tavrix-vkbd: %s exists and is not a socket\n", path.c_str());
            return false;
        }
        ::unlink(path.c_str()); // stale: nobody answers there
    }
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // Created 0600 from the start, so there is no moment in which another user could connect.
    const mode_t previousMask = ::umask(0177);
    // The mask takes 0777 down to 0600. It applies to the whole process, so it is put back
    // straight after bind.
    const int bound = ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(previousMask);
    if (bound != 0 || ::listen(listenFd_, 16) != 0) {
        std::fprintf(stderr, "tavrix-vkbd: cannot listen on %s: %s\n", path.c_str(),
                     std::strerror(errno));
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    // Remembered so that the destructor can tell this socket from one a later server created at
    // the same path.
    if (::stat(path.c_str(), &st) == 0) socketInode_ = st.st_ino;
    return true;
}

int VkbdServer::run() {
    // Writing to a client that has gone would otherwise end the process; with the signal ignored
    // the send fails and the client is marked as closing.
    std::signal(SIGPIPE, SIG_IGN);
    // Timers of this thread fire when asked instead of within the default 50 us of slack.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    // The stop signals are let through only inside ppoll, so none is lost between a check of
    // the flag and the wait.
    ::sigprocmask(SIG_BLOCK, &blocked, &previous);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // Starts from the caller's mask but removes both stop signals, so they get through during the
    // wait even if the caller had blocked them.
    sigset_t waitMask = previous;
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);

    // A stop signal arriving since the block above is still pending and is delivered in ppoll, so
    // this reset can't discard it.
    gStop = 0;
    std::printf("tavrix-vkbd: serving %s (state %s)\n", options_.socketPath.c_str(),
                options_.statePath.c_str());
    // Output to a pipe or file is buffered in full; the flush lets whoever started the server see
    // the line now.
    std::fflush(stdout);

    while (!gStop) {
        // Rebuilt each round with the listener at index 0 and client i at index i + 1.
        std::vector<pollfd> fds;
        fds.push_back({listenFd_, POLLIN, 0});
        for (const Client& client : clients_)
            fds.push_back({client.fd, POLLIN, 0});
        timespec timeout{};
        // A null timeout waits without limit, which is right when no reply is queued and no save
        // is due. A queued reply takes precedence over the save time, as a save normally waits for
        // the queue to empty.
        timespec* timeoutPtr = nullptr;
        if (replies_.empty() && saveWaiting_) {
            // ppoll rejects a negative timeout, so a time already past becomes zero. The rest is
            // split into seconds and nanoseconds: 50 ms gives 0 and 50000000.
            const auto left = std::max(Clock::duration::zero(), saveAt_ - Clock::now());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
            timeout.tv_nsec = static_cast<long>(ns % 1000000000);
            timeoutPtr = &timeout;
        } else if (!replies_.empty()) {
            // The timer wakes late by up to ~150 us (slack and wake-up latency), which would
            // show as latency the keyboard was never asked for. So the wait ends early and
            // the last stretch is spent polling without blocking: the reply leaves within a
            // few microseconds of its due time, for at most kSpinWindow of CPU per packet.
            auto left = std::max(Clock::duration::zero(), replies_.front().due - Clock::now());
            // A reply due in 1000 us sleeps for 850 us; the following rounds then use a zero
            // timeout until it is due.
            left = left > kSpinWindow ? left - kSpinWindow : Clock::duration::zero();
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
            timeout.tv_nsec = static_cast<long>(ns % 1000000000);
            timeoutPtr = &timeout;
        }
        const int ready = ::ppoll(fds.data(), fds.size(), timeoutPtr, &waitMask);
        // EINTR is how a stop signal shows up. The round carries on without reading revents, and
        // the loop condition then sees gStop.
        if (ready < 0 && errno != EINTR) {
            std::perror("tavrix-vkbd: ppoll");
            return 1;
        }
        // Replies already due leave before client input is handled, so other traffic doesn't delay
        // them. The second call below sends those queued in this round, which with zero latency
        // are due at once.
        sendDue();
        if (ready > 0) {
            // Clients accepted below are not in `fds` yet; they are polled next round.
            const std::size_t known = clients_.size();
            // Index i matches in both lists because clients are erased only at the end of a round.
            for (std::size_t i = 0; i < known; ++i) {
                // Tests for any event, not just POLLIN, so that a hang-up or error also leads to a
                // read and can close the client.
                if (fds[i + 1].revents) serveClient(clients_[i]);
            }
            if (fds[0].revents & POLLIN) acceptClient();
        }
        sendDue();
        saveWhenQuiet();
        // The one place where the loop drops clients. Other code only sets closing, which keeps
        // references and iterations over clients_ valid while messages are handled and broadcast.
        for (auto it = clients_.begin(); it != clients_.end();) {
            if (it->closing) {
                ::close(it->fd);
                it = clients_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Whatever changed since the last save is not lost by a stop.
    saveIfChanged();
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    return 0;
}

void VkbdServer::acceptClient() {
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    // A client that stops reading must not stall the keyboard for everyone else.
    timeval tv{};
    // Splits the limit into whole seconds and microseconds: 1000 ms gives 1 and 0, while 1500 ms
    // would give 1 and 500000.
    tv.tv_sec = kClientSendTimeoutMs / 1000;
    tv.tv_usec = (kClientSendTimeoutMs % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    Client client;
    client.fd = fd;
    clients_.push_back(std::move(client));
}

void VkbdServer::serveClient(Client& client) {
    if (!client.buffer.readFrom(client.fd)) {
        client.closing = true;
        return;
    }
    bool broken = false;
    // One read can bring several messages, so the buffer is drained before returning to poll;
    // leftovers would otherwise wait for the client's next bytes. Complete messages ahead of a
    // broken one are still handled.
    while (auto message = client.buffer.next(broken))
        handle(client, *message);
    if (broken) client.closing = true;
}

void VkbdServer::handle(Client& client, const Message& message) {
    // Each request starts with a 4-byte sequence number, which is echoed so that the client can
    // match the answer to its request. Without it no answer can be formed, so the connection ends.
    if (message.body.size() < 4) {
        client.closing = true;
        return;
    }
    const std::uint32_t seq = getU32(message.body, 0);
    auto reply = [&](int value) {
        std::vector<std::uint8_t> body;
        putU32(body, seq);
        putU32(body, static_cast<std::uint32_t>(value));
        if (!sendMessage(client.fd, MsgType::Result, body)) client.closing = true;
    };
    // Checks both the length and the range before the cast, so the switch in write() gets a known
    // interface.
    const auto ifaceAt = [&](std::size_t at) -> std::optional<Interface> {
        if (message.body.size() <= at || message.body[at] >= kInterfaceCount) return std::nullopt;
        return static_cast<Interface>(message.body[at]);
    };

    switch (message.type) {
    case MsgType::Attach:
        // Only attached clients receive broadcasts; one that just sends control commands gets its
        // own replies and nothing else.
        client.attached = true;
        reply(keyboard_.plugged() ? 1 : 0);
        break;
    case MsgType::Count:
        reply(ifaceAt(4) && keyboard_.plugged() ? 1 : 0);
        break;
    case MsgType::Write: {
        auto iface = ifaceAt(4);
        // The packet starts at byte 5, after the sequence number and the interface. A valid
        // interface at byte 4 means the body has at least 5 bytes, so the subtraction in write()
        // can't wrap.
        reply(iface ? write(*iface, message.body, 5) : 0);
        // Also runs for packets that only read memory; saveIfChanged() finds the state equal and
        // leaves the disk alone.
        saveSoon();
        break;
    }
    case MsgType::Control: {
        std::vector<std::string> args;
        std::string current;
        // Arguments are ended by a zero byte, not separated by one: "fault\0refuse\0" gives two,
        // and text without a closing zero isn't passed on.
        for (std::size_t i = 4; i < message.body.size(); ++i) {
            if (message.body[i] == 0) {
                args.push_back(current);
                current.clear();
            } else {
                current.push_back(static_cast<char>(message.body[i]));
            }
        }
        ControlResult result = control(args);
        std::vector<std::uint8_t> body;
        putU32(body, seq);
        putU32(body, static_cast<std::uint32_t>(result.status));
        body.insert(body.end(), result.text.begin(), result.text.end());
        if (!sendMessage(client.fd, MsgType::ControlReply, body)) client.closing = true;
        break;
    }
    default:
        client.closing = true;
        break;
    }
}

// Returns the number of bytes taken, or 0 when the send fails. offset must not exceed the size of
// bytes.
int VkbdServer::write(Interface iface, const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    const std::size_t size = bytes.size() - offset;
    if (!keyboard_.plugged() || size == 0) return 0;
    switch (iface) {
    case Interface::Control: {
        // Asked before the frame is delivered because a refused packet must not reach the
        // keyboard's memory or log. An unplugged keyboard returned earlier, so it doesn't use up a
        // refusal.
        if (keyboard_.refuseNextSend()) return 0;
        VirtualKeyboard::Frame frame{};
        // A short packet is filled up with zeros and a long one is cut to 64 bytes: 10 bytes are
        // followed by 54 zeros. The result still reports the full size given.
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                    std::min(size, frame.size()), frame.begin());
        // Without an answer the send still counts as successful; the client just never receives
        // data for it.
        if (auto answer = keyboard_.handleFrame(frame)) {
            const auto due =
                Clock::now() + std::chrono::microseconds(keyboard_.latencyMicroseconds());
            // Latency may change between packets; keep the queue in due order.
            auto at = std::upper_bound(
                replies_.begin(), replies_.end(), due,
                [](Clock::time_point t, const PendingReply& r) { return t < r.due; });
            // upper_bound places a reply after those with the same due time, so equal times keep
            // arrival order. If latency drops from 5000 us to 0, the next reply overtakes the one
            // still waiting.
            replies_.insert(at, PendingReply{due, *answer});
        }
        return static_cast<int>(size);
    }
    case Interface::Led:
        keyboard_.setBankStatus(std::span<const std::uint8_t>(bytes.data() + offset, size));
        return static_cast<int>(size);
    case Interface::Consumer:
        return 0; // the consumer-control interface takes no output reports
    }
    return 0;
}

void VkbdServer::sendDue() {
    // Read once, so replies falling due while this loop sends are left for the next call.
    const auto now = Clock::now();
    while (!replies_.empty() && replies_.front().due <= now) {
        const VirtualKeyboard::Frame& frame = replies_.front().frame;
        std::vector<std::uint8_t> body(1 + frame.size());
        body[0] = static_cast<std::uint8_t>(Interface::Control);
        std::copy(frame.begin(), frame.end(), body.begin() + 1);
        // frame refers to the queue's first element, so the bytes must be copied into body before
        // this removes it.
        replies_.pop_front();
        broadcast(MsgType::Data, body);
    }
}

void VkbdServer::broadcast(MsgType type, const std::vector<std::uint8_t>& body) {
    for (Client& client : clients_) {
        // A failed or timed-out send costs only that client its connection; the others still get
        // the message.
        if (client.attached && !client.closing && !sendMessage(client.fd, type, body))
            client.closing = true;
    }
}

void VkbdServer::presenceChanged() {
    const bool plugged = keyboard_.plugged();
    // Comparing with the last announced state keeps a repeated "plug", or a command that doesn't
    // touch the plug, from sending anything.
    if (plugged == lastPlugged_) return;
    lastPlugged_ = plugged;
    if (!plugged) replies_.clear(); // a pulled keyboard answers nothing more
    std::vector<std::uint8_t> body;
    putU32(body, plugged ? 1 : 0);
    broadcast(MsgType::Presence, body);
}

void VkbdServer::saveSoon() {
    const auto now = Clock::now();
    if (!saveWaiting_) {
        saveWaiting_ = true;
        saveLatest_ = now + kSaveAtMost;
    }
    // Each packet pushes the save back, but not past the limit set by the first unsaved one. With
    // the first at 0 ms and another at 980 ms, the save is due at 1000 ms, not 1030 ms.
    saveAt_ = std::min(now + kSaveQuiet, saveLatest_);
}

void VkbdServer::saveWhenQuiet() {
    if (!saveWaiting_) return;
    const auto now = Clock::now();
    // A save flushes to disk and would hold up queued replies, so it waits for them, but only
    // until saveLatest_.
    if (now >= saveLatest_ || (replies_.empty() && now >= saveAt_)) saveIfChanged();
}

void VkbdServer::saveIfChanged() {
    // Cleared even if the write below fails. Were it left set with its time past, ppoll would
    // return at once in every idle round.
    saveWaiting_ = false;
    std::vector<std::uint8_t> state = keyboard_.saveState();
    if (state == savedState_) return;
    std::string error;
    if (writeStateFileAtomically(options_.statePath, state, error)) {
        // Updated only on success, so after a failure the next attempt still sees a difference and
        // writes again.
        savedState_ = std::move(state);
        saveFailed_ = false;
    } else if (!saveFailed_) {
        // Said once per run of failures; the next change tries again.
        std::fprintf(stderr, "tavrix-vkbd: %s\n", error.c_str());
        saveFailed_ = true;
    }
}

ControlResult VkbdServer::control(const std::vector<std::string>& args) {
    if (args.empty()) return failure(kControlUsage);
    const std::string& verb = args[0];
    const std::size_t extra = args.size() - 1;
    // Used by the commands that can change the keyboard. Clients hear of a plug change before the
    // disk write, and the state is saved before the command's reply is sent. dump, log and quit
    // bypass it.
    auto done = [&](ControlResult result) {
        presenceChanged();
        saveIfChanged();
        return result;
    };

    if ((verb == "plug" || verb == "unplug") && extra == 0) {
        verb == "plug" ? keyboard_.plug() : keyboard_.unplug();
        return done(success(verb == "plug" ? "plugged\n" : "unplugged\n"));
    }
    if (verb == "event" && extra == 1) {
        auto code = parseNumber(args[1], 0xFFFF);
        if (!code) return failure("event: CODE must be 0..0xFFFF (hex like 0x0401, or decimal)");
        // The sink set in the constructor does the broadcasting; the result only tells whether the
        // keyboard was plugged in to report the code.
        if (!keyboard_.emitEvent(static_cast<std::uint16_t>(*code)))
            return failure("event: the keyboard is unplugged");
        return done(success(""));
    }
    if (verb == "fault" && (extra == 1 || extra == 2)) {
        auto kind = faultKindFromName(args[1]);
        if (!kind)
            return failure("fault: unknown kind '" + args[1] +
                           "' (no-reply, wrong-command, status-ff, status-fe, refuse, none)");
        // Without N the fault hits one packet. The limit on N keeps the cast to int below in
        // range.
        unsigned long packets = 1;
        if (extra == 2) {
            auto n = parseNumber(args[2], 1000000);
            if (!n || *n == 0) return failure("fault: N must be a number of packets from 1");
            packets = *n;
        }
        keyboard_.injectFault(*kind, static_cast<int>(packets));
        return done(success(""));
    }
    if (verb == "latency" && extra == 1) {
        auto us = parseNumber(args[1], 60'000'000);
        if (!us) return failure("latency: MICROSECONDS must be 0..60000000");
        // Applies to packets answered from now on; replies already queued keep their due time.
        keyboard_.setLatencyMicroseconds(static_cast<std::uint32_t>(*us));
        return done(success(""));
    }
    if (verb == "dump" && extra == 0) return success(keyboard_.dumpJson() + "\n");
    if (verb == "log" && (extra == 0 || (extra == 1 && args[1] == "--clear"))) {
        std::string text;
        for (const VirtualKeyboard::Frame& frame : keyboard_.frameLog())
            text += hexText(frame, HexDigits::Upper) + "\n";
        // Printing and clearing in one step loses no frame that arrives in between.
        if (extra == 1) keyboard_.clearFrameLog();
        return success(text);
    }
    if (verb == "quit" && extra == 0) {
        // The loop ends after the current round, so this command's reply is still sent and the
        // final save in run() still happens.
        gStop = 1;
        return success("");
    }
    if (verb == "poke" && extra == 3) {
        auto offset = parseNumber(args[2], 0xFFFF);
        std::vector<std::uint8_t> bytes;
        const std::string& hex = args[3];
        if (hex.empty() || hex.size() % 2 != 0)
            return failure("poke: HEX must be pairs of hex digits");
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            // The prefix makes parseNumber read each pair as hex: "0AFF" becomes 0A and FF, and a
            // non-hex character fails the whole command before anything is written.
            auto byte = parseNumber("0x" + hex.substr(i, 2), 0xFF);
            if (!byte) return failure("poke: HEX must be pairs of hex digits");
            bytes.push_back(static_cast<std::uint8_t>(*byte));
        }
        // An unreadable offset is reported together with a refused poke. The offset test comes
        // first because the value may only be used when there is one.
        if (!offset || !keyboard_.poke(args[1], *offset, bytes))
            return failure("poke: '" + args[1] + "' at " + args[2] +
                           " is not inside an area (info, lighting, keyMaps, defaultMatrix, "
                           "macros, keyColours, bankStatus), or the keyboard could not hold it");
        return done(success(""));
    }
    if (verb == "reset" && extra == 0) {
        keyboard_.reset();
        // The save in done() is what carries the factory memory to the state file.
        return done(success(""));
    }
    // Also reached by a known verb with the wrong number of arguments, since each branch above
    // tests the count along with the name.
    return failure(std::string("unknown command or wrong arguments: ") + verb + "\n" +
                   kControlUsage);
}

} // namespace tavrix::vkbd
