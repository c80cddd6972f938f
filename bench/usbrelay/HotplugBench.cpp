// How fast the hidapi back-end tells of a plug, and how often it wakes when nothing changes.
//
//  1. Latency: the keyboard's four hidraw nodes are removed and added again N times through a
//     scripted udev monitor; the time from the event becoming readable to presenceChanged on
//     the sink, as median, 99th percentile and maximum.
//  2. Idle: with the keyboard plugged and watched and nothing happening for S seconds, how
//     often the back-end enumerated (its presence thread woke), how often a reader read (a
//     reader thread woke), and the voluntary context switches of the whole process (every
//     thread's sleep that ended), with the udev monitor and with the fallback poll.
//
// Usage: bench_hotplug [N] [S]   (defaults 500, 3)
#include "usbrelay/Backend.h"
#include "usbrelay/HidLayer.h"
#include "usbrelay/HotplugMonitor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace tavrix::usbrelay;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::vector<HidInterfaceInfo> kNodes{{"/dev/hidraw0", 0x01, 0x06},
                                           {"/dev/hidraw1", 0x08, 0x89},
                                           {"/dev/hidraw2", 0x0C, 0x01},
                                           {"/dev/hidraw3", 0xFF1C, 0x92}};

// An open node: an eventfd that becomes readable when the keyboard is pulled.
struct Node {
    int event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~Node() { ::close(event); }
};

// A keyboard that never sends a report.
struct Keyboard {
    std::mutex mutex;
    std::condition_variable changed;
    bool plugged = true;
    std::set<Node*> nodes;
    std::atomic<long> enumerations{0};
    std::atomic<long> reads{0};
};

class QuietLayer final : public HidLayer {
public:
    explicit QuietLayer(Keyboard& kb) : kb_(kb) {}
    bool init() override { return true; }
    void exit() override {}
    std::vector<HidInterfaceInfo> enumerate(std::uint16_t, std::uint16_t) override {
        ++kb_.enumerations;
        std::lock_guard lock(kb_.mutex);
        return kb_.plugged ? kNodes : std::vector<HidInterfaceInfo>{};
    }
    Handle open(const std::string&) override {
        std::lock_guard lock(kb_.mutex);
        if (!kb_.plugged) return nullptr;
        auto* node = new Node;
        kb_.nodes.insert(node);
        return node;
    }
    bool accessible(const std::string&) override { return true; }
    int write(Handle, const std::uint8_t*, std::size_t size) override {
        return static_cast<int>(size);
    }
    int read(Handle, std::uint8_t*, std::size_t, int timeoutMs) override {
        ++kb_.reads;
        std::unique_lock lock(kb_.mutex);
        if (kb_.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return !kb_.plugged; }))
            return -1;
        return 0;
    }
    int descriptor(Handle handle) override { return static_cast<Node*>(handle)->event; }
    void close(Handle handle) override {
        {
            std::lock_guard lock(kb_.mutex);
            kb_.nodes.erase(static_cast<Node*>(handle));
        }
        delete static_cast<Node*>(handle);
    }

private:
    Keyboard& kb_;
};

struct Udev {
    std::mutex mutex;
    std::vector<HotplugEvent> queued;
    int pipe[2] = {-1, -1};
    Udev() {
        if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
    }
    ~Udev() {
        ::close(pipe[0]);
        ::close(pipe[1]);
    }
    void send(HotplugEvent::Action action) {
        {
            std::lock_guard lock(mutex);
            for (const auto& node : kNodes)
                queued.push_back({action, node.path, 0x0C45, 0x5004});
        }
        const char byte = 1;
        if (::write(pipe[1], &byte, 1) != 1) std::abort();
    }
};

class ScriptedMonitor final : public HotplugMonitor {
public:
    explicit ScriptedMonitor(Udev& udev) : udev_(udev) {}
    int descriptor() const override { return udev_.pipe[0]; }
    std::vector<HotplugEvent> receive() override {
        char drain[16];
        while (::read(udev_.pipe[0], drain, sizeof drain) > 0) {
        }
        std::lock_guard lock(udev_.mutex);
        return std::exchange(udev_.queued, {});
    }

private:
    Udev& udev_;
};

class Sink final : public BackendEvents {
public:
    void presenceChanged(Interface, std::uint32_t) override {
        std::lock_guard lock(mutex);
        at = Clock::now();
        ++changes;
        changed.notify_all();
    }
    void reportArrived(Interface, std::vector<std::uint8_t>) override {}

    std::mutex mutex;
    std::condition_variable changed;
    Clock::time_point at;
    long changes = 0;
};

void setPlugged(Keyboard& kb, bool plugged) {
    {
        std::lock_guard lock(kb.mutex);
        kb.plugged = plugged;
        const std::uint64_t one = 1;
        if (!plugged)
            for (Node* node : kb.nodes)
                if (::write(node->event, &one, sizeof one) != sizeof one) std::abort();
    }
    kb.changed.notify_all();
}

// The voluntary context switches of every thread of this process so far: each is a sleep
// that ended, whatever woke it.
long voluntarySwitches() {
    long total = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return -1;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream status(std::string("/proc/self/task/") + entry->d_name + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                total += std::atol(line.c_str() + line.find(':') + 1);
    }
    ::closedir(tasks);
    return total;
}

void latency(int rounds) {
    Keyboard kb;
    Udev udev;
    Sink sink;
    auto backend = makeHidapiBackend(false, std::make_unique<QuietLayer>(kb),
                                     std::make_unique<ScriptedMonitor>(udev), 500ms);
    backend->start(sink);
    backend->watch({true, false, false});
    std::this_thread::sleep_for(50ms); // let the first look at the keyboard pass
    std::vector<double> micros;
    for (int i = 0; i < rounds; ++i) {
        const bool plug = i % 2 == 1;
        setPlugged(kb, plug);
        std::unique_lock lock(sink.mutex);
        const long before = sink.changes;
        lock.unlock();
        const Clock::time_point sent = Clock::now();
        udev.send(plug ? HotplugEvent::Action::Add : HotplugEvent::Action::Remove);
        lock.lock();
        if (!sink.changed.wait_for(lock, 5s, [&] { return sink.changes > before; })) {
            std::printf("round %d: no presence change within 5 s\n", i);
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(sink.at - sent).count());
    }
    backend->stop();
    if (micros.empty()) return;
    std::sort(micros.begin(), micros.end());
    std::printf("plug/unplug -> presence change over %zu events: median %.0f us, p99 %.0f us, "
                "max %.0f us (target 50000 us)\n",
                micros.size(), micros[micros.size() / 2], micros[micros.size() * 99 / 100],
                micros.back());
}

void idle(bool withMonitor, int seconds) {
    Keyboard kb;
    Udev udev;
    Sink sink;
    auto backend =
        makeHidapiBackend(false, std::make_unique<QuietLayer>(kb),
                          withMonitor ? std::make_unique<ScriptedMonitor>(udev) : nullptr, 500ms);
    backend->start(sink);
    backend->watch({true, true, true});
    std::this_thread::sleep_for(100ms);
    const long enumerations = kb.enumerations, reads = kb.reads;
    // This thread's own sleep below ends once: one switch of the count is its own.
    const long switches = voluntarySwitches();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long s = voluntarySwitches() - switches - 1;
    const long e = kb.enumerations - enumerations, r = kb.reads - reads;
    backend->stop();
    std::printf("idle %d s, %s: %ld enumerations (3 per presence wake-up), %ld reader reads "
                "(3 watched interfaces), %ld voluntary context switches of the back-end's "
                "threads\n",
                seconds, withMonitor ? "udev monitor" : "fallback poll 500 ms", e, r, s);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 500;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 3;
    latency(rounds);
    idle(true, seconds);
    idle(false, seconds);
    return 0;
}
