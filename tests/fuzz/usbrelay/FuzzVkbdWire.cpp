// Feeds arbitrary bytes through the socket framing in chunks of varying size and checks that
// every message cut out of them lies inside what was fed, and that a broken length stops the
// stream instead of being skipped over. The chunks are appended from memory; one input in
// kSocketShare also goes through a real socket pair, read the way the server and the library
// read, and must give the same messages.
#include "usbrelay/VkbdWire.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace tavrix::vkbdwire;

namespace {

// One input in this many also takes the socket; the first one always does, so running a single
// input again (a crash's reproducer) takes every check. A send and a read per chunk cost far
// more than the framing under test.
constexpr unsigned kSocketShare = 64;

// One socket pair serves every input that takes it: opening and closing a pair per input cost
// more than the framing under test. Each chunk sent is read whole before the next is sent, so
// the pair is empty between inputs; after a failed send or read it is replaced.
struct SocketPair {
    int fds[2] = {-1, -1};
    bool open() {
        if (fds[0] >= 0) return true;
        return ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0;
    }
    void close() {
        ::close(fds[0]);
        ::close(fds[1]);
        fds[0] = fds[1] = -1;
    }
};

struct Cut {
    std::vector<std::pair<MsgType, std::vector<std::uint8_t>>> messages;
    bool broken = false;
};

// Feeds `data` in chunks through `feed` (false: the transport failed) and takes every message
// out after each chunk. Nothing when the transport failed.
template <typename Feed>
bool cutMessages(std::span<const std::uint8_t> data, MessageBuffer& buffer, Feed feed, Cut& cut) {
    std::size_t fed = 0;
    std::size_t taken = 0;
    // The first byte picks the chunk size, so split messages are exercised too.
    const std::size_t chunk = data.empty() ? 1 : 1 + data[0] % 97;
    for (std::size_t at = 0; at < data.size() && !cut.broken; at += chunk) {
        const auto piece = data.subspan(at, std::min(chunk, data.size() - at));
        if (!feed(piece)) return false;
        fed += piece.size();
        while (auto message = buffer.next(cut.broken)) {
            taken += 5 + message->body.size();
            if (taken > fed) std::abort(); // a message made of bytes never received
            if (message->body.size() + 1 > kMaxMessageSize) std::abort();
            // Bodies are read the way the server and library read them.
            if (message->body.size() >= 4) (void)getU32(message->body, 0);
            cut.messages.emplace_back(message->type, std::move(message->body));
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    static unsigned inputs = 0;
    const bool viaSocket = inputs++ % kSocketShare == 0;

    MessageBuffer memory;
    Cut fromMemory;
    cutMessages(bytes, memory, [&](std::span<const std::uint8_t> piece) {
        memory.append(piece);
        return true;
    }, fromMemory);
    if (!viaSocket) return 0;

    static SocketPair pair;
    if (!pair.open()) return 0;
    const int* fds = pair.fds;
    MessageBuffer socket;
    Cut fromSocket;
    const bool delivered = cutMessages(bytes, socket, [&](std::span<const std::uint8_t> piece) {
        return ::send(fds[0], piece.data(), piece.size(), 0) == static_cast<ssize_t>(piece.size()) &&
               socket.readFrom(fds[1]);
    }, fromSocket);
    if (!delivered) {
        pair.close();
        return 0;
    }
    if (fromSocket.broken != fromMemory.broken || fromSocket.messages != fromMemory.messages)
        std::abort();
    return 0;
}
