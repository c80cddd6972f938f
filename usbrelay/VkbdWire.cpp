/*
 * Frames length-prefixed messages on a Unix stream socket, and picks and checks the path where
 * that socket lives. For one control exchange, runControl calls connectTo, sendMessage and
 * receiveMessage in turn and closes the descriptor itself. Incoming bytes pass through a
 * MessageBuffer that has to stay with its connection, since it may hold the start of the next
 * message between calls. The folder checks are separate steps that connectTo and runControl do not
 * perform.
 */
#include "usbrelay/VkbdWire.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavrix::vkbdwire {

namespace {

// An unset variable and one set to nothing both come back empty, so defaultSocketPath moves on to
// its next choice in either case.
std::string envOr(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string fallbackFolder() {
    return "/tmp/tavrix-vkbd-" + std::to_string(::getuid());
}

// A stream send may accept just part of the data, so the loop advances until nothing is left.
// After a false return, part of a message may already be on the wire, and the connection can't
// carry another one.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a vanished peer into an EPIPE error; without it SIGPIPE would by
        // default end the process.
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::string defaultSocketPath() {
    std::string path = envOr("TAVRIX_VKBD_SOCKET");
    if (!path.empty()) return path;
    std::string runtime = envOr("XDG_RUNTIME_DIR");
    if (!runtime.empty()) return runtime + "/tavrix-vkbd.sock";
    return fallbackFolder() + "/vkbd.sock";
}

bool ensureSocketFolder(const std::string& socketPath, std::string& error) {
    const std::string folder = fallbackFolder();
    // The slash is part of the prefix so that a sibling such as /tmp/tavrix-vkbd-10001 does not
    // match the folder of uid 1000.
    if (socketPath.rfind(folder + "/", 0) != 0)
        return true; // a folder the user chose or the runtime folder: already private
    // EEXIST is accepted here because the check below decides whether the existing entry is
    // usable.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot create " + folder + ": " + std::strerror(errno);
        return false;
    }
    return folderIsPrivate(folder, false, error);
}

bool folderIsPrivate(const std::string& folder, bool missingIsFine, std::string& error) {
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link fails the directory test below even when
    // it points to a suitable folder.
    if (::lstat(folder.c_str(), &st) != 0) {
        if (errno == ENOENT && missingIsFine) return true;
        error = "cannot examine " + folder + ": " + std::strerror(errno);
        return false;
    }
    // Mask 0077 covers the group and other bits: mode 0750 leaves 0050 and is refused, 0700 leaves
    // 0 and passes.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 0077) != 0) {
        error = folder + " is not private to this user (owner and mode 0700 expected)";
        return false;
    }
    return true;
}

bool socketFolderTrusted(const std::string& socketPath, std::string& error) {
    const std::string folder = fallbackFolder();
    if (socketPath.rfind(folder + "/", 0) != 0) return true;
    return folderIsPrivate(folder, true, error);
}

int connectTo(const std::string& path, int timeoutMs) {
    sockaddr_un addr{};
    // The path must leave room in sun_path for its terminating NUL, which the memcpy below copies
    // too.
    if (path.empty() || path.size() >= sizeof(addr.sun_path)) return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    timeval tv{};
    // 2500 ms becomes 2 s and 500000 us. A value of 0 in both fields means no limit to these
    // socket options.
    tv.tv_sec = timeoutMs / 1000;
    tv.tv_usec = (timeoutMs % 1000) * 1000;
    // The send timeout also bounds connect() on a Unix socket whose listener stopped taking
    // connections.
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    while (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno == EINTR) continue;
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendMessage(int fd, MsgType type, const std::vector<std::uint8_t>& body) {
    // The length on the wire counts the type byte as well, so an empty body is sent with length 1
    // and a body of 8 bytes with length 9, 13 bytes in total.
    if (body.size() + 1 > kMaxMessageSize) return false;
    std::vector<std::uint8_t> out;
    out.reserve(body.size() + 5);
    putU32(out, static_cast<std::uint32_t>(body.size() + 1));
    out.push_back(static_cast<std::uint8_t>(type));
    out.insert(out.end(), body.begin(), body.end());
    return writeAll(fd, out.data(), out.size());
}

bool MessageBuffer::readFrom(int fd) {
    std::uint8_t chunk[4096];
    for (;;) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            append(std::span<const std::uint8_t>(chunk, static_cast<std::size_t>(n)));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

void MessageBuffer::append(std::span<const std::uint8_t> bytes) {
    // Messages returned by next are copies, so dropping their bytes here leaves them intact.
    // taken_ has to go back to 0 in the same step because it indexes the front of bytes_.
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(taken_));
    taken_ = 0;
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

std::optional<Message> MessageBuffer::next(bool& broken) {
    broken = false;
    const std::size_t waiting = bytes_.size() - taken_;
    if (waiting < 4) return std::nullopt;
    const std::uint32_t length = getU32(bytes_, taken_);
    // The type byte makes 1 the smallest valid length. Nothing is consumed on a bad one, so later
    // calls report broken again.
    if (length == 0 || length > kMaxMessageSize) {
        broken = true;
        return std::nullopt;
    }
    if (waiting < 4 + static_cast<std::size_t>(length)) return std::nullopt;
    const auto start = bytes_.begin() + static_cast<std::ptrdiff_t>(taken_);
    Message message;
    message.type = static_cast<MsgType>(start[4]);
    message.body.assign(start + 5, start + 4 + length);
    // With length 9 the body is the 8 bytes from start + 5 to start + 13, and taken_ grows by 13.
    taken_ += 4 + static_cast<std::size_t>(length);
    return message;
}

std::optional<Message> receiveMessage(int fd, MessageBuffer& buffer, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole message, so a peer that trickles bytes cannot extend the wait
    // with each piece.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        bool broken = false;
        // Asked before polling, because an earlier read may have brought in a whole message while
        // the socket itself is now silent.
        if (auto message = buffer.next(broken)) return message;
        if (broken) return std::nullopt;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return std::nullopt;
        pollfd pfd{fd, POLLIN, 0};
        int ready = ::poll(&pfd, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || !buffer.readFrom(fd)) return std::nullopt;
    }
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t getU32(const std::vector<std::uint8_t>& in, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(in.at(offset + i)) << (8 * i);
    return value;
}

std::optional<ControlResult> runControl(const std::string& path,
                                        const std::vector<std::string>& args, int timeoutMs) {
    int fd = connectTo(path, timeoutMs);
    if (fd < 0) return std::nullopt;
    std::vector<std::uint8_t> body;
    // The connection carries a single request, so the sequence number is fixed at 1.
    putU32(body, 1);
    for (const std::string& arg : args) {
        body.insert(body.end(), arg.begin(), arg.end());
        body.push_back(0);
    }
    std::optional<ControlResult> result;
    MessageBuffer buffer;
    if (sendMessage(fd, MsgType::Control, body)) {
        auto reply = receiveMessage(fd, buffer, timeoutMs);
        // Eight bytes are the sequence number and the status; the text after them may be empty. A
        // status sent as 0xFFFFFFFF becomes -1.
        if (reply && reply->type == MsgType::ControlReply && reply->body.size() >= 8) {
            result = ControlResult{static_cast<int>(getU32(reply->body, 4)),
                                   std::string(reply->body.begin() + 8, reply->body.end())};
        }
    }
    ::close(fd);
    return result;
}

} // namespace tavrix::vkbdwire
