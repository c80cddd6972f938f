// The hidapi back-end: the real keyboard through the kernel's hidraw nodes.
//
// Interfaces are found by vendor id, product id, usage page and usage (hidapi reports one
// entry per top-level collection). Each watched interface gets a reader thread while the
// keyboard is there; it sleeps on its node's descriptor and the back-end's stop descriptor, so
// it wakes only for a report, the keyboard's removal or the end. One presence thread keeps the
// keyboard's nodes per interface: it sleeps on a udev monitor and a wake-up pipe and changes the
// nodes one hidraw add or remove at a time, so a plug is noticed at once, a burst of plugs gives
// one presence change each, in order, and nothing wakes while nothing changes. Without udev it
// enumerates every 500 ms instead. Writes use a handle per interface that is opened on first use
// and dropped when a write fails (the keyboard was pulled), so the next write after a re-plug opens
// the new node.
#include "usbrelay/Backend.h"
#include "usbrelay/HidLayer.h"
#include "usbrelay/HotplugMonitor.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <set>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tavrix::usbrelay {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kMaxReport = 64;

class HidapiBackend final : public Backend {
public:
    HidapiBackend(bool debug, std::unique_ptr<HidLayer> hid,
                  std::unique_ptr<HotplugMonitor> monitor, std::chrono::milliseconds pollPeriod)
        : debug_(debug), hid_(std::move(hid)), monitor_(std::move(monitor)),
          pollPeriod_(pollPeriod) {}
    ~HidapiBackend() override {
        stop();
        for (int fd : wakePipe_)
            if (fd >= 0) ::close(fd);
        if (stopEvent_ >= 0) ::close(stopEvent_);
    }

    bool start(BackendEvents& events) override {
        events_ = &events;
        if (!hid_->init()) return false;
        if (::pipe2(wakePipe_.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
            hid_->exit();
            return false;
        }
        stopEvent_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (stopEvent_ < 0) {
            hid_->exit();
            return false;
        }
        if (debug_)
            std::fprintf(stderr, "usbrelay[hidapi]: %s\n",
                         monitor_ ? "udev monitor" : "no udev, polling every period");
        poller_ = std::thread([this] { presenceLoop(); });
        return true;
    }

    void stop() override {
        {
            std::lock_guard lock(stateMutex_);
            if (stopping_ || !poller_.joinable()) return;
            stopping_ = true;
        }
        wake();
        poller_.join();
        // Never read back: it stays readable, so every reader sees it, however late it looks.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(stopEvent_, &one, sizeof one);
        for (Reader& reader : readers_) {
            if (reader.thread.joinable()) reader.thread.join();
        }
        std::lock_guard lock(hidMutex_);
        for (HidLayer::Handle& handle : writeHandles_) {
            if (handle) hid_->close(handle);
            handle = nullptr;
        }
        hid_->exit();
    }

    int count(Interface iface) override { return static_cast<int>(paths(iface).size()); }

    int write(Interface iface, const std::uint8_t* data, std::size_t size) override {
        std::lock_guard lock(hidMutex_);
        HidLayer::Handle& handle = writeHandles_[static_cast<int>(iface)];
        if (!handle) handle = openLocked(iface);
        if (!handle) return 0;
        const int written = hid_->write(handle, data, size);
        if (written <= 0) {
            if (debug_) std::fprintf(stderr, "usbrelay[hidapi]: write failed\n");
            hid_->close(handle);
            handle = nullptr;
            return 0;
        }
        return written;
    }

    void watch(std::array<bool, kInterfaceCount> interfaces) override {
        {
            std::lock_guard lock(stateMutex_);
            for (int i = 0; i < kInterfaceCount; ++i) {
                // A newly watched interface starts from the present count: only later changes
                // are events, the caller asks for the count itself.
                if (interfaces[i] && !watched_[i]) lastCount_[i] = -1;
                watched_[i] = interfaces[i];
            }
        }
        wake();
    }

private:
    struct Reader {
        std::thread thread;
        std::atomic<bool> running{false};
    };

    std::vector<std::string> paths(Interface iface) {
        std::lock_guard lock(hidMutex_);
        return pathsLocked(iface);
    }

    std::vector<std::string> pathsLocked(Interface iface) {
        const InterfaceUsage want = kInterfaceUsages[static_cast<int>(iface)];
        std::vector<std::string> found;
        for (const HidInterfaceInfo& info : hid_->enumerate(kVendorId, kProductId)) {
            if (info.usagePage == want.usagePage && info.usage == want.usage &&
                std::find(found.begin(), found.end(), info.path) == found.end())
                found.push_back(info.path);
        }
        return found;
    }

    HidLayer::Handle openLocked(Interface iface) {
        for (const std::string& path : pathsLocked(iface)) {
            if (HidLayer::Handle handle = hid_->open(path)) return handle;
            explainOpenFailure(path);
        }
        return nullptr;
    }

    // A keyboard that is there but cannot be opened is almost always the missing udev rule;
    // say so once instead of behaving as if there were no keyboard.
    void explainOpenFailure(const std::string& path) {
        if (hid_->accessible(path) || warned_.exchange(true)) return;
        std::fprintf(stderr,
                     "tavrix: the keyboard is connected, but this user has no access to %s. "
                     "Install the tavrix package (or copy the udev rule 70-tavrix.rules to "
                     "/usr/lib/udev/rules.d/70-tavrix.rules or /etc/udev/rules.d/70-tavrix.rules "
                     "and run 'sudo udevadm control --reload'), then unplug the keyboard and plug "
                     "it in again.\n",
                     path.c_str());
    }

    using NodeSets = std::array<std::set<std::string>, kInterfaceCount>;

    NodeSets enumerateNodes() {
        NodeSets nodes;
        for (int i = 0; i < kInterfaceCount; ++i) {
            for (std::string& path : paths(static_cast<Interface>(i)))
                nodes[i].insert(std::move(path));
        }
        return nodes;
    }

    bool isOurs(const HotplugEvent& event) const {
        return event.vendor == kVendorId && event.product == kProductId && !event.node.empty();
    }

    // One hidraw node came or went. An added node is told apart by enumerating (the event does
    // not carry the usage); one that is gone again by then is left out, as its removal will be.
    void apply(const HotplugEvent& event) {
        if (event.action == HotplugEvent::Action::Remove) {
            for (auto& set : nodes_)
                set.erase(event.node);
            return;
        }
        std::lock_guard lock(hidMutex_);
        for (const HidInterfaceInfo& info : hid_->enumerate(kVendorId, kProductId)) {
            if (info.path != event.node) continue;
            for (int i = 0; i < kInterfaceCount; ++i) {
                const InterfaceUsage want = kInterfaceUsages[i];
                if (info.usagePage == want.usagePage && info.usage == want.usage)
                    nodes_[i].insert(info.path);
            }
        }
    }

    // Reports every watched interface whose count differs from the last one told, and keeps a
    // reader on each that is there.
    void settle() {
        std::array<bool, kInterfaceCount> watched;
        {
            std::lock_guard lock(stateMutex_);
            watched = watched_;
        }
        for (int i = 0; i < kInterfaceCount; ++i) {
            if (!watched[i]) continue;
            const auto iface = static_cast<Interface>(i);
            const int present = static_cast<int>(nodes_[i].size());
            int previous;
            {
                std::lock_guard lock(stateMutex_);
                previous = lastCount_[i];
                lastCount_[i] = present;
            }
            if (previous >= 0 && previous != present)
                events_->presenceChanged(iface, static_cast<std::uint32_t>(present));
            if (present > 0) ensureReader(iface);
        }
    }

    // Sleeps until the monitor or the wake-up pipe has something, or (without a monitor) until
    // the next poll. True when the monitor is readable.
    bool waitForWork() {
        pollfd fds[2] = {{wakePipe_[0], POLLIN, 0},
                         {monitor_ ? monitor_->descriptor() : -1, POLLIN, 0}};
        const int timeout = monitor_ ? -1 : static_cast<int>(pollPeriod_.count());
        if (::poll(fds, monitor_ ? 2 : 1, timeout) <= 0) return false;
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(wakePipe_[0], drain, sizeof drain) > 0) {
            }
        }
        return monitor_ && (fds[1].revents & POLLIN);
    }

    void presenceLoop() {
        nodes_ = enumerateNodes();
        for (;;) {
            settle();
            const bool monitorReady = waitForWork();
            {
                std::lock_guard lock(stateMutex_);
                if (stopping_) return;
            }
            if (!monitor_) {
                nodes_ = enumerateNodes();
                continue;
            }
            if (!monitorReady) continue;
            for (const HotplugEvent& event : monitor_->receive()) {
                if (!isOurs(event) || event.action == HotplugEvent::Action::Other) continue;
                apply(event);
                settle();
            }
        }
    }

    void wake() {
        if (wakePipe_[1] < 0) return;
        const char byte = 1;
        // A full pipe already means "wake up"; nothing is lost when this write fails.
        [[maybe_unused]] const ssize_t n = ::write(wakePipe_[1], &byte, 1);
    }

    void ensureReader(Interface iface) {
        Reader& reader = readers_[static_cast<int>(iface)];
        if (reader.running) return;
        if (reader.thread.joinable()) reader.thread.join();
        HidLayer::Handle handle = nullptr;
        {
            std::lock_guard lock(hidMutex_);
            handle = openLocked(iface);
        }
        if (!handle) return;
        reader.running = true;
        reader.thread = std::thread([this, iface, handle, &reader] {
            readReports(iface, handle);
            {
                std::lock_guard lock(hidMutex_);
                hid_->close(handle);
            }
            reader.running = false;
            // A re-plug may have been seen while this reader was still on its way out.
            wake();
        });
    }

    // Until the keyboard goes away (the presence thread starts a new reader when it comes
    // back) or the back-end stops.
    void readReports(Interface iface, HidLayer::Handle handle) {
        std::uint8_t buffer[kMaxReport];
        for (;;) {
            pollfd fds[2] = {{hid_->descriptor(handle), POLLIN, 0}, {stopEvent_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents) return;
            if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return;
            if (!(fds[0].revents & POLLIN)) continue;
            const int n = hid_->read(handle, buffer, sizeof buffer, 0);
            if (n < 0) return;
            if (n > 0) events_->reportArrived(iface, std::vector<std::uint8_t>(buffer, buffer + n));
        }
    }

    const bool debug_;
    const std::unique_ptr<HidLayer> hid_;
    const std::unique_ptr<HotplugMonitor> monitor_;
    const std::chrono::milliseconds pollPeriod_;
    BackendEvents* events_ = nullptr;
    std::thread poller_;
    std::array<Reader, kInterfaceCount> readers_;
    std::atomic<bool> warned_{false};

    std::mutex hidMutex_; // enumeration, open and close, and the write handles
    std::array<HidLayer::Handle, kInterfaceCount> writeHandles_{};

    std::array<int, 2> wakePipe_{-1, -1};
    int stopEvent_ = -1; // written once by stop(): every reader ends
    NodeSets nodes_;     // the presence thread's own

    std::mutex stateMutex_;
    bool stopping_ = false;
    std::array<bool, kInterfaceCount> watched_{};
    std::array<int, kInterfaceCount> lastCount_{-1, -1, -1};
};

} // namespace

std::unique_ptr<Backend> makeHidapiBackend(bool debug, std::unique_ptr<HidLayer> layer,
                                           std::chrono::milliseconds pollPeriod) {
    return std::make_unique<HidapiBackend>(debug, std::move(layer), nullptr, pollPeriod);
}

std::unique_ptr<Backend> makeHidapiBackend(bool debug, std::unique_ptr<HidLayer> layer,
                                           std::unique_ptr<HotplugMonitor> monitor,
                                           std::chrono::milliseconds fallbackPollPeriod) {
    return std::make_unique<HidapiBackend>(debug, std::move(layer), std::move(monitor),
                                           fallbackPollPeriod);
}

std::unique_ptr<Backend> makeHidapiBackend(bool debug) {
    return makeHidapiBackend(debug, makeHidapiLayer(), makeUdevMonitor(), 500ms);
}

} // namespace tavrix::usbrelay
