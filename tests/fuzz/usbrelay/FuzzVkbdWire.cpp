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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
    MessageBuffer buffer;
    std::size_t fed = 0;
    std::size_t taken = 0;
    bool broken = false;
    // The first byte picks the chunk size, so split messages are exercised too.
    const std::size_t chunk = size > 0 ? 1 + data[0] % 97 : 1;
    for (std::size_t at = 0; at < size && !broken; at += chunk) {
        const std::size_t n = at + chunk <= size ? chunk : size - at;
        if (::send(fds[0], data + at, n, 0) != static_cast<ssize_t>(n)) break;
        if (!buffer.readFrom(fds[1])) break;
        fed += n;
        while (auto message = buffer.next(broken)) {
            taken += 5 + message->body.size();
            if (taken > fed) std::abort(); // a message made of bytes never received
            if (message->body.size() + 1 > kMaxMessageSize) std::abort();
            // Bodies are read the way the server and library read them.
            if (message->body.size() >= 4) (void)getU32(message->body, 0);
        }
    }
    ::close(fds[0]);
    ::close(fds[1]);
    return 0;
}
