// The hidapi back-end: the real keyboard through the kernel's hidraw nodes.
//
// Interfaces are found by vendor id, product id, usage page and usage (hidapi reports one
// entry per top-level collection). Each watched interface gets a reader thread while the
// keyboard is there; a poll every 500 ms notices keyboards coming and going. Writes use a
// handle per interface that is opened on first use and dropped when a write fails (the
// keyboard was pulled), so the next write after a re-plug opens the new node.
#include "usbrelay/Backend.h"
#include "usbrelay/HidLayer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavrix::usbrelay {

namespace {

using namespace std::chrono_literals;

constexpr int kReadTimeoutMs = 200;
constexpr std::size_t kMaxReport = 64;

class HidapiBackend final : public Backend {
public:
    HidapiBackend(bool debug, std::unique_ptr<HidLayer> hid, std::chrono::milliseconds pollPeriod)
        : debug_(debug), hid_(std::move(hid)), pollPeriod_(pollPeriod) {}
    ~HidapiBackend() override { stop(); }

    bool start(BackendEvents& events) override {
        events_ = &events;
        if (!hid_->init()) return false;
        poller_ = std::thread([this] { pollLoop(); });
        return true;
    }

    void stop() override {
        {
            std::lock_guard lock(stateMutex_);
            if (stopping_ || !poller_.joinable()) return;
            stopping_ = true;
        }
        cv_.notify_all();
        poller_.join();
        for (Reader& reader : readers_) {
            reader.stop = true;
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
        cv_.notify_all();
    }

private:
    struct Reader {
        std::thread thread;
        std::atomic<bool> stop{false};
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
                     "tavrix: the keyboard is connected but %s cannot be opened (permission "
                     "denied). Install the udev rule 70-tavrix.rules into /etc/udev/rules.d "
                     "(or /usr/lib/udev/rules.d), run 'sudo udevadm control --reload && sudo "
                     "udevadm trigger', then unplug and replug the keyboard.\n",
                     path.c_str());
    }

    void pollLoop() {
        std::unique_lock lock(stateMutex_);
        while (!stopping_) {
            std::array<bool, kInterfaceCount> watched = watched_;
            lock.unlock();
            for (int i = 0; i < kInterfaceCount; ++i) {
                if (!watched[i]) continue;
                const auto iface = static_cast<Interface>(i);
                const int present = count(iface);
                int previous;
                {
                    std::lock_guard state(stateMutex_);
                    previous = lastCount_[i];
                    lastCount_[i] = present;
                }
                if (previous >= 0 && previous != present)
                    events_->presenceChanged(iface, static_cast<std::uint32_t>(present));
                if (present > 0) ensureReader(iface);
            }
            lock.lock();
            cv_.wait_for(lock, pollPeriod_);
        }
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
        reader.stop = false;
        reader.running = true;
        reader.thread = std::thread([this, iface, handle, &reader] {
            std::uint8_t buffer[kMaxReport];
            while (!reader.stop) {
                const int n = hid_->read(handle, buffer, sizeof buffer, kReadTimeoutMs);
                if (n < 0) break; // the keyboard went away; the poll starts a new reader later
                if (n > 0)
                    events_->reportArrived(iface, std::vector<std::uint8_t>(buffer, buffer + n));
            }
            {
                std::lock_guard lock(hidMutex_);
                hid_->close(handle);
            }
            reader.running = false;
        });
    }

    const bool debug_;
    const std::unique_ptr<HidLayer> hid_;
    const std::chrono::milliseconds pollPeriod_;
    BackendEvents* events_ = nullptr;
    std::thread poller_;
    std::array<Reader, kInterfaceCount> readers_;
    std::atomic<bool> warned_{false};

    std::mutex hidMutex_; // enumeration, open and close, and the write handles
    std::array<HidLayer::Handle, kInterfaceCount> writeHandles_{};

    std::mutex stateMutex_;
    std::condition_variable cv_;
    bool stopping_ = false;
    std::array<bool, kInterfaceCount> watched_{};
    std::array<int, kInterfaceCount> lastCount_{-1, -1, -1};
};

} // namespace

std::unique_ptr<Backend> makeHidapiBackend(bool debug, std::unique_ptr<HidLayer> layer,
                                           std::chrono::milliseconds pollPeriod) {
    return std::make_unique<HidapiBackend>(debug, std::move(layer), pollPeriod);
}

std::unique_ptr<Backend> makeHidapiBackend(bool debug) {
    return makeHidapiBackend(debug, makeHidapiLayer(), 500ms);
}

} // namespace tavrix::usbrelay
