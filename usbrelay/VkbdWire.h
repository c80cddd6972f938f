// The small message protocol between the service library's virtual back-end and tavrix-vkbd.
//
// One Unix stream socket per user. Every message is a 4-byte little-endian length (of what
// follows), one type byte, then the body. Requests carry a 32-bit sequence number so the
// library can wait for "its" result while events for the same connection keep arriving:
//
//   client -> server                         server -> client
//   Attach   seq                             Result       seq, i32 value
//   Count    seq, interface                  Data         interface, report bytes
//   Write    seq, interface, bytes           Presence     u32 keyboards present
//   Control  seq, argv (NUL separated)       ControlReply seq, i32 status, text
//
// Attach turns a connection into a device connection: from then on the server pushes Data
// (replies on the control interface, event codes on the consumer interface) and Presence
// (plug/unplug) to it; its Result is the number of keyboards present (0 or 1). A Write's
// Result is > 0 when the keyboard took the report, 0 when it refused it; a reply comes later
// as Data, after the keyboard's latency. Control connections (tavrix-vkbd plug, dump, ...) send
// one Control and read one ControlReply.
//
// Shared by libUsbRelay.so, tavrix-vkbd and tavrixctl; nothing here is exported from the
// library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tavrix::vkbdwire {

enum class MsgType : std::uint8_t {
    Attach = 0x01,
    Count = 0x02,
    Write = 0x03,
    Control = 0x04,
    Result = 0x81,
    Data = 0x82,
    Presence = 0x83,
    ControlReply = 0x84,
};

// The keyboard's three HID interfaces, as numbered on the wire.
enum class Interface : std::uint8_t { Control = 0, Consumer = 1, Led = 2 };
constexpr int kInterfaceCount = 3;

// A dump of the whole memory is the largest message; anything near this is a broken peer.
constexpr std::size_t kMaxMessageSize = 1u << 20;

struct Message {
    MsgType type{};
    std::vector<std::uint8_t> body;
};

// Where tavrix-vkbd listens: $TAVRIX_VKBD_SOCKET, else $XDG_RUNTIME_DIR/tavrix-vkbd.sock, else
// /tmp/tavrix-vkbd-<uid>/vkbd.sock (the folder is private to the user, see ensureSocketFolder).
std::string defaultSocketPath();

// Makes the folder of `socketPath` when it is the /tmp fallback folder of this user: created
// 0700, and refused (false, reason in `error`) when it exists but belongs to someone else or
// is open to others, because another user could then place a socket we would talk to.
bool ensureSocketFolder(const std::string& socketPath, std::string& error);

// For clients: false (reason in `error`) when `socketPath` lies in the /tmp fallback folder and
// that folder is not this user's own with mode 0700 - someone else could have put a socket
// there to pose as the keyboard. A missing folder is fine (there is nothing to connect to).
bool socketFolderTrusted(const std::string& socketPath, std::string& error);

// Whether `folder` is a folder owned by this user with no rights for others (a missing one
// counts as private when `missingIsFine`).
bool folderIsPrivate(const std::string& folder, bool missingIsFine, std::string& error);

// Connects to the socket; -1 when nothing listens there. Sends and receives on the returned
// descriptor time out after `timeoutMs`, so a stopped peer never blocks the caller forever.
int connectTo(const std::string& path, int timeoutMs);

// Writes one whole message; false when the peer is gone or the send timed out.
bool sendMessage(int fd, MsgType type, const std::vector<std::uint8_t>& body);

// Accumulates bytes read from a stream and cuts them into messages.
class MessageBuffer {
public:
    // Reads what is available now (one read call) and appends it. false on end of stream or
    // error.
    bool readFrom(int fd);
    // Bytes received some other way, in stream order.
    void append(std::span<const std::uint8_t> bytes);
    // The next complete message, if one is buffered. Sets `broken` when the stream carries a
    // length beyond kMaxMessageSize (the connection must then be dropped).
    std::optional<Message> next(bool& broken);

private:
    std::vector<std::uint8_t> bytes_;
    // Bytes at the front already handed out as messages; dropped on the next append, so a
    // chunk holding many small messages is not moved once per message.
    std::size_t taken_ = 0;
};

// Waits up to `timeoutMs` for one whole message on a blocking-style connection.
std::optional<Message> receiveMessage(int fd, MessageBuffer& buffer, int timeoutMs);

// Little helpers for building and reading bodies.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t value);
std::uint32_t getU32(const std::vector<std::uint8_t>& in, std::size_t offset);

// One control exchange: sends `args` to the server at `path` and returns (status, text);
// nullopt when nothing answers there.
struct ControlResult {
    int status = 0;
    std::string text;
};
std::optional<ControlResult> runControl(const std::string& path,
                                        const std::vector<std::string>& args, int timeoutMs);

} // namespace tavrix::vkbdwire
