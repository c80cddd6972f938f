// Feeds arbitrary bytes through the socket framing in chunks of varying size and checks that
// every message cut out of them lies inside what was fed, and that a broken length stops the
// stream instead of being skipped over.
#include "usbrelay/VkbdWire.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

using namespace tavrix::vkbdwire;

namespace {

// One socket pair serves every input: opening and closing a pair per input cost more than the
// framing under test. Each chunk sent is read whole before the next is sent, so the pair is
// empty between inputs; after a failed send or read it is replaced.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SocketPair pair;
    if (!pair.open()) return 0;
    const int* fds = pair.fds;
    MessageBuffer buffer;
    std::size_t fed = 0;
    std::size_t taken = 0;
    bool broken = false;
    bool failed = false;
    // The first byte picks the chunk size, so split messages are exercised too.
    const std::size_t chunk = size > 0 ? 1 + data[0] % 97 : 1;
    for (std::size_t at = 0; at < size && !broken; at += chunk) {
        const std::size_t n = at + chunk <= size ? chunk : size - at;
        failed =
            ::send(fds[0], data + at, n, 0) != static_cast<ssize_t>(n) || !buffer.readFrom(fds[1]);
        if (failed) break;
        fed += n;
        while (auto message = buffer.next(broken)) {
            taken += 5 + message->body.size();
            if (taken > fed) std::abort(); // a message made of bytes never received
            if (message->body.size() + 1 > kMaxMessageSize) std::abort();
            // Bodies are read the way the server and library read them.
            if (message->body.size() >= 4) (void)getU32(message->body, 0);
        }
    }
    if (failed) pair.close();
    return 0;
}
