// The HID layer over libhidapi-hidraw: hidapi finds the keyboard's interfaces and tells them
// apart by usage page and usage (it parses the report descriptors); the nodes themselves are
// opened here. hidapi's reads on hidraw are a poll() and a read() on a descriptor it does not
// hand out, so a reader using them could only notice that it should stop by waking on a
// timeout. With a descriptor of our own the reader sleeps until a report comes, the keyboard
// goes, or the back-end wakes it. A write is one write() of the report, as hidapi's is.
#include "usbrelay/HidLayer.h"

#include <cerrno>
#include <fcntl.h>
#include <hidapi/hidapi.h>
#include <poll.h>
#include <unistd.h>

namespace tavrix::usbrelay {

namespace {

struct Node {
    int fd;
};

int fdOf(HidLayer::Handle handle) {
    return static_cast<Node*>(handle)->fd;
}

class HidapiLayer final : public HidLayer {
public:
    bool init() override { return hid_init() == 0; }
    void exit() override { hid_exit(); }

    std::vector<HidInterfaceInfo> enumerate(std::uint16_t vendor, std::uint16_t product) override {
        std::vector<HidInterfaceInfo> found;
        hid_device_info* list = hid_enumerate(vendor, product);
        for (hid_device_info* info = list; info; info = info->next) {
            if (info->path) found.push_back({info->path, info->usage_page, info->usage});
        }
        hid_free_enumeration(list);
        return found;
    }

    // Non-blocking, so a read after a wake-up that found nothing returns at once; hidraw's
    // writes do not look at the flag.
    Handle open(const std::string& path) override {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
        return fd < 0 ? nullptr : new Node{fd};
    }

    bool accessible(const std::string& path) override {
        return ::access(path.c_str(), R_OK | W_OK) == 0;
    }

    int write(Handle handle, const std::uint8_t* data, std::size_t size) override {
        const ssize_t n = ::write(fdOf(handle), data, size);
        return n < 0 ? -1 : static_cast<int>(n);
    }

    int read(Handle handle, std::uint8_t* data, std::size_t size, int timeoutMs) override {
        pollfd fd{fdOf(handle), POLLIN, 0};
        const int ready = ::poll(&fd, 1, timeoutMs);
        if (ready < 0) return errno == EINTR ? 0 : -1;
        if (ready == 0) return 0;
        // hidraw reports a removed device as an error or hang-up on the descriptor.
        if (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) return -1;
        const ssize_t n = ::read(fd.fd, data, size);
        if (n < 0) return errno == EAGAIN || errno == EINTR ? 0 : -1;
        return static_cast<int>(n);
    }

    int descriptor(Handle handle) override { return fdOf(handle); }

    void close(Handle handle) override {
        ::close(fdOf(handle));
        delete static_cast<Node*>(handle);
    }
};

} // namespace

std::unique_ptr<HidLayer> makeHidapiLayer() {
    return std::make_unique<HidapiLayer>();
}

} // namespace tavrix::usbrelay
