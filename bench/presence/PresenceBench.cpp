// Figures of the two long keyboard trips the application makes on its own, wired as the
// application wires them (presence worker, profile side, one active-profile cache), over the
// in-process virtual keyboard that holds every packet back for LATENCY microseconds:
//
//  1. attach: from plugging the keyboard in to the end of the PROF handling (factory key map
//     and information block on the presence worker, then the reload: information block, three
//     key maps, the macro block, the cache file compared with what was read and the store
//     loaded). The cache already holds what the keyboard gives here, as at every start and
//     replug of the same keyboard; "attach, cache rewritten" is the same trip with the cache
//     file removed before the plug, so it is written (and flushed to the disk) again;
//  2. Apply with a macro list that fills the keyboard's macro memory with names: command 1,
//     the macro block, the active profile's key map, command 2 (after its 10 ms pause), with
//     the cache file rewritten.
//
// For each: packets sent, wall time (median of RUNS), and wall / (packets x latency + the
// pauses the protocol requires: 10 ms before command 2 for Apply, none for the attach).
// For reference, the same number of bare transactions (command 1 alone) shows what the link
// itself costs on this machine at that moment, without presence, store or files around it, and
// one rewrite of the profile cache (written through a temporary file, flushed to the disk and
// renamed; Apply writes it once, beside its packets, and an attach when the keyboard holds
// something else than the cache) shows what the file costs.
//
// The latency is "precise": a sleep for most of it, then a spin to the deadline, so the
// scheduler's oversleep is not counted against the code measured.
//
// On a busy machine the sleep itself can overshoot the deadline, and whole runs can be slowed,
// so each ratio is given three ways: the median and the best (minimum) of the runs by wall
// time, and "kbd-clock": the time the virtual keyboard measured itself taking for each packet
// (its latency, any oversleep of it and its own handling) is replaced by the nominal latency,
// so what remains is the time the program spent between packets, where its own cost is.
//
// With "programs" as third argument the same trips run over the real pair instead: the tool's
// libUsbRelay.so with its virtual back-end and a tavrix-vkbd (started from beside this program
// on a private socket) that holds every reply back for LATENCY microseconds itself. The
// keyboard's clock is not available there; the plug and unplug go over tavrix-vkbd's control
// socket (the attach's time includes that one request) and the packets are counted from its
// frame log.
//
// Usage: bench_presence [RUNS] [LATENCY_US] [programs]   (defaults 5 1000, in-process)
#include "device/ApplyChanges.h"
#include "device/DeviceBridge.h"
#include "device/KeyboardPresence.h"
#include "lighting/InfoBlockAccess.h"
#include "lighting/InfoBlockProfileCache.h"
#include "macros/MacroBlock.h"
#include "macros/MacroList.h"
#include "platform/DeviceLibraryLoader.h"
#include "profiles/OnBoardProfiles.h"
#include "profiles/PendingChanges.h"
#include "profiles/ProfileStore.h"
#include "profiles/StoreMacroList.h"
#include "tests/support/FakeTexts.h"
#include "tests/support/InProcessDeviceLibrary.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/TempFolder.h"
#include "usbrelay/VkbdWire.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A window that does nothing but run the PROF handling and note when it ended.
class BenchWindow : public tavrix::device::PresenceHost, public tavrix::ProfileWindow {
public:
    std::function<void()> onProf;

    void keyboardDataAvailable() override {
        if (onProf) onProf();
        std::lock_guard lock(mutex);
        profDone = Clock::now();
        ++profCount;
        changed.notify_all();
    }
    void keyboardGone() override {
        std::lock_guard lock(mutex);
        ++goneCount;
        changed.notify_all();
    }
    void hideWindow() override {}
    void openWindow() override {}
    void showTrayIcon(int) override {}
    void bankChanged(int) override {}
    void lightingChanged() override {}
    void notice(std::string_view) override {}
    bool editorOpen() const override { return false; }
    bool managerHasUnappliedChanges() const override { return false; }
    void managerSwitched(int) override {}
    void refreshKeyButtons() override {}
    void profileMenuChanged(const tavrix::ProfileMenu&) override {}
    void profileButtonsChanged(int) override {}
    void lightingShowProfile(int) override {}
    void lightingReload() override {}
    void report(const std::string&) override {}

    // A keyboard that went away mid-trip (a tavrix-vkbd that died) ends the bench instead of
    // leaving it waiting for ever.
    template <class Pred> void waitUntil(Pred pred) {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(60), pred)) {
            std::fprintf(stderr, "no answer from the keyboard for 60 s; giving up\n");
            std::_Exit(2);
        }
    }

    std::mutex mutex;
    std::condition_variable changed;
    Clock::time_point profDone;
    int profCount = 0;
    int goneCount = 0;
};

UsbRelayRequestWriteOneFn plainWriteOne = nullptr;
std::chrono::microseconds packetLatency{0};
// Time spent inside the virtual keyboard's packets, as it measured them itself.
std::atomic<std::int64_t> keyboardNs{0};

int delayedWriteOne(const std::uint8_t descriptor[16], UsbRelayCallback callback, std::uint32_t tag,
                    const std::uint8_t* data, int length, std::uint32_t key, int reserved) {
    const auto start = Clock::now();
    const auto deadline = start + packetLatency;
    const auto coarse = packetLatency - std::chrono::microseconds(300);
    if (coarse.count() > 0) std::this_thread::sleep_for(coarse);
    while (Clock::now() < deadline) {
    }
    const int result = plainWriteOne(descriptor, callback, tag, data, length, key, reserved);
    keyboardNs +=
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
    return result;
}

double minOf(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Macros that fill `capacity` bytes of macro memory. Their delays differ from one run to the
// next, so each Apply brings the keyboard something new, as a real one does.
std::vector<tavrix::MacroRecord> macrosFilling(std::size_t capacity, int run) {
    std::vector<tavrix::MacroRecord> list;
    for (int i = 0; i < 10; ++i)
        list.push_back(tavrix::createMacro(u"macro " + std::u16string(1, u'0' + i), list));
    std::size_t turn = 0;
    for (;;) {
        tavrix::MacroRecord& macro = list[turn % list.size()];
        const std::uint16_t key = macro.actionCount % 2 ? 0x1E : 0x2A;
        tavrix::appendMacroAction(macro, {static_cast<std::uint32_t>(10 * (turn % 400) + run % 7),
                                          key, static_cast<std::uint16_t>(macro.actionCount % 2)});
        if (tavrix::macroBlockSizes(list).full > capacity) {
            --macro.actionCount;
            macro.actions[macro.actionCount] = {};
            break;
        }
        ++turn;
    }
    return list;
}

// The keyboard the trips run against.
struct KeyboardLink {
    tavrix::device::DeviceLibrary table;
    std::function<void()> plug;
    std::function<void()> unplug;
    // Packets sent since the last call of startCounting.
    std::function<void()> startCounting;
    std::function<int()> packets;
    // Whether keyboardNs holds the keyboard's own time per packet.
    bool keyboardClock = false;
};

// tavrix-vkbd behind the tool's own device library, each in its real form.
class ProgramPair {
public:
    ProgramPair(const std::filesystem::path& work, int latencyUs) {
        const std::string bin = std::filesystem::canonical("/proc/self/exe").parent_path().string();
        socket_ = (work / "vkbd.sock").string();
        ::setenv("TAVRIX_VKBD_SOCKET", socket_.c_str(), 1);
        ::setenv("TAVRIX_DEVICE", "virtual", 1);
        const std::vector<std::string> args = {
            bin + "/tavrix-vkbd",          "serve", "--socket", socket_, "--state",
            (work / "vkbd.state").string()};
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&server_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            server_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        for (int i = 0; i < 200 && server_ > 0 && !control({"log", "--clear"}); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!control({"latency", std::to_string(latencyUs)})) return;
        auto loaded = tavrix::platform::loadDeviceLibrary(bin + "/libUsbRelay.so");
        if (!loaded) {
            std::fprintf(stderr, "%s\n", loaded.message.c_str());
            return;
        }
        table_ = *loaded.library;
        ready_ = true;
    }
    ~ProgramPair() {
        if (server_ <= 0) return;
        control({"quit"});
        int status = 0;
        ::waitpid(server_, &status, 0);
    }
    bool ready() const { return ready_; }

    KeyboardLink link() {
        KeyboardLink link;
        link.table = table_;
        link.plug = [this] { control({"plug"}); };
        link.unplug = [this] { control({"unplug"}); };
        link.startCounting = [this] { control({"log", "--clear"}); };
        link.packets = [this] {
            const auto log = tavrix::vkbdwire::runControl(socket_, {"log"}, 5000);
            return log ? static_cast<int>(std::count(log->text.begin(), log->text.end(), '\n')) : 0;
        };
        return link;
    }

private:
    bool control(const std::vector<std::string>& args) {
        const auto result = tavrix::vkbdwire::runControl(socket_, args, 5000);
        return result && result->status == 0;
    }

    std::string socket_;
    pid_t server_ = -1;
    tavrix::device::DeviceLibrary table_{};
    bool ready_ = false;
};

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int latencyUs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    const double latencyMs = latencyUs / 1000.0;
    namespace fs = std::filesystem;
    // The profile folder, not there yet: the profile side makes it.
    const tavrix::testsupport::TempFolder scratch;
    const fs::path folder = scratch.file("profiles");

    const bool programs = argc > 3 && std::string(argv[3]) == "programs";
    std::optional<tavrix::testsupport::InProcessDeviceLibrary> library;
    std::optional<ProgramPair> pair;
    KeyboardLink link;
    int countedFrom = 0;
    if (programs) {
        ::setenv("XDG_DATA_HOME", scratch.path().c_str(), 1);
        pair.emplace(scratch.path(), latencyUs);
        if (!pair->ready()) {
            std::fprintf(stderr, "tavrix-vkbd or libUsbRelay.so did not come up\n");
            return 1;
        }
        link = pair->link();
    } else {
        library.emplace();
        link.table = library->table();
        plainWriteOne = link.table.RequestWriteOne;
        link.table.RequestWriteOne = delayedWriteOne;
        link.plug = [&] { library->plug(); };
        link.unplug = [&] { library->unplug(); };
        link.startCounting = [&] { countedFrom = library->writeCalls(); };
        link.packets = [&] { return library->writeCalls() - countedFrom; };
        link.keyboardClock = true;
    }
    const tavrix::device::DeviceLibrary& table = link.table;

    BenchWindow window;
    tavrix::testsupport::RecordingPrompts prompts;
    const tavrix::testsupport::FakeTexts texts;
    auto store = std::make_unique<tavrix::ProfileStore>();
    tavrix::initStore(*store);
    tavrix::PendingChanges pending;

    link.unplug(); // every attach below is a plug-in
    auto presence = std::make_unique<tavrix::device::KeyboardPresence>(window);
    auto bridge = std::make_unique<tavrix::device::DeviceBridge>(table, presence.get());
    tavrix::lighting::InfoBlockAccess infoBlock(*bridge);
    tavrix::lighting::InfoBlockProfileCache active(infoBlock);
    presence->attach(*bridge, &active);
    tavrix::OnBoardProfiles profiles(
        *store, pending,
        tavrix::ProfileDevice{*bridge, active, [&] { return presence->reference(); }}, window,
        prompts, texts, folder.string());
    window.onProf = [&] { profiles.handleProf(); };
    // Over the program pair the unplug reaches the library through tavrix-vkbd's push; the
    // first plug below must find it unplugged.
    for (int i = 0; i < 500 && bridge->countKeyboards() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    bridge->bringUp();
    presence->setInitDone();
    packetLatency = std::chrono::microseconds(latencyUs);
    std::printf("latency %d us per packet, precise; %d runs; keyboard: %s\n\n", latencyUs, runs,
                programs ? "tavrix-vkbd through libUsbRelay.so" : "in-process");

    std::vector<double> attachMs, applyMs, bareMs, cacheMs, rewriteAttachMs;
    // The same runs with the keyboard's own packet time taken out (see the top of the file).
    // Ratios per run, each against that run's own packet count.
    std::vector<double> attachRatio, applyRatio, attachKbdRatio, applyKbdRatio;
    std::vector<double> attachBetweenMs, applyBetweenMs;
    auto keyboardMsSince = [](std::int64_t before) { return (keyboardNs - before) / 1e6; };
    int attachPackets = 0, applyPackets = 0;
    bool failed = false;
    for (int run = 0; run < runs && !failed; ++run) {
        // Attach.
        const int profsBefore = window.profCount;
        link.startCounting();
        std::int64_t keyboardBefore = keyboardNs;
        const auto start = Clock::now();
        link.plug();
        window.waitUntil([&] { return window.profCount > profsBefore; });
        attachMs.push_back(
            std::chrono::duration<double, std::milli>(window.profDone - start).count());
        attachBetweenMs.push_back(attachMs.back() - keyboardMsSince(keyboardBefore));
        presence->waitIdle();
        attachPackets = link.packets();
        attachRatio.push_back(attachMs.back() / (attachPackets * latencyMs));
        attachKbdRatio.push_back(1.0 + attachBetweenMs.back() / (attachPackets * latencyMs));

        // Apply of a full macro block (the list is put in after the attach's reload).
        {
            auto list = macrosFilling(presence->reference().macroCapacity, run);
            tavrix::commitMacroList(*store, list);
            pending.set();
        }
        link.startCounting();
        keyboardBefore = keyboardNs;
        const auto applyStart = Clock::now();
        const auto result = profiles.applyChanges();
        applyMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - applyStart).count());
        applyBetweenMs.push_back(applyMs.back() - keyboardMsSince(keyboardBefore));
        applyPackets = link.packets();
        {
            const double ideal =
                applyPackets * latencyMs +
                std::chrono::duration<double, std::milli>(bridge->timing().endAccessPause).count();
            applyRatio.push_back(applyMs.back() / ideal);
            // The required pause falls between packets: it is in the time between them.
            applyKbdRatio.push_back((applyPackets * latencyMs + applyBetweenMs.back()) / ideal);
        }
        if (result != tavrix::device::ApplyResult::Applied || !prompts.messages.empty()) {
            std::fprintf(stderr, "run %d: Apply did not finish (messages %zu%s%s)\n", run,
                         prompts.messages.size(), prompts.messages.empty() ? "" : ": ",
                         prompts.messages.empty() ? "" : prompts.messages.front().c_str());
            failed = true;
        }

        const auto bareStart = Clock::now();
        for (int i = 0; i < attachPackets; ++i)
            bridge->beginAccess();
        bareMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - bareStart).count());

        // A file that already holds the store's bytes is left alone, so the cache is made to
        // differ first: this is the cost of a cache that does change.
        {
            std::ofstream stale(profiles.profileCachePath(), std::ios::binary | std::ios::trunc);
            stale << 'x';
        }
        const auto cacheStart = Clock::now();
        profiles.saveProfileCache(true);
        cacheMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - cacheStart).count());

        auto unplug = [&] {
            const int goneBefore = window.goneCount;
            link.unplug();
            window.waitUntil([&] { return window.goneCount > goneBefore; });
            presence->waitIdle();
        };
        unplug();

        // The attach once more, with no cache file to compare with.
        fs::remove(profiles.profileCachePath());
        {
            const int before = window.profCount;
            const auto plugged = Clock::now();
            link.plug();
            window.waitUntil([&] { return window.profCount > before; });
            rewriteAttachMs.push_back(
                std::chrono::duration<double, std::milli>(window.profDone - plugged).count());
            presence->waitIdle();
        }
        unplug();
    }
    const double pauseMs =
        std::chrono::duration<double, std::milli>(bridge->timing().endAccessPause).count();
    bridge.reset();
    presence.reset();
    if (failed) return 1;

    const double attach = medianOf(attachMs);
    const double apply = medianOf(applyMs);
    const double bare = medianOf(bareMs);
    const double cache = medianOf(cacheMs);
    std::printf("%-34s %8s %10s %24s\n", "operation", "packets", "wall ms",
                "wall/(n*lat + pauses)");
    std::printf("%-34s %8d %10.2f %24.3f\n", "attach (plug -> PROF handled)", attachPackets, attach,
                attach / (attachPackets * latencyMs));
    std::printf("%-34s %8d %10.2f %24.3f\n", "Apply (full macro block)", applyPackets, apply,
                apply / (applyPackets * latencyMs + pauseMs));
    // The same ratios per run (each run against its own packet count): the best run, and by
    // the keyboard's clock (median and best).
    std::printf("%-34s %8s %10s %9s %11s %11s\n", "  ratio, other readings", "", "", "best run",
                "kbd median", "kbd best");
    if (link.keyboardClock) {
        std::printf("%-34s %8s %10s %9.3f %11.3f %11.3f\n", "  attach", "", "", minOf(attachRatio),
                    medianOf(attachKbdRatio), minOf(attachKbdRatio));
        std::printf("%-34s %8s %10s %9.3f %11.3f %11.3f\n", "  Apply", "", "", minOf(applyRatio),
                    medianOf(applyKbdRatio), minOf(applyKbdRatio));
    } else {
        std::printf("%-34s %8s %10s %9.3f %11s %11s\n", "  attach", "", "", minOf(attachRatio), "-",
                    "-");
        std::printf("%-34s %8s %10s %9.3f %11s %11s\n", "  Apply", "", "", minOf(applyRatio), "-",
                    "-");
    }
    const double rewriteAttach = medianOf(rewriteAttachMs);
    std::printf("%-34s %8d %10.2f %24.3f\n", "attach, cache rewritten (reference)", attachPackets,
                rewriteAttach, rewriteAttach / (attachPackets * latencyMs));
    std::printf("%-34s %8d %10.2f %24.3f\n", "bare transactions (reference)", attachPackets, bare,
                bare / (attachPackets * latencyMs));
    std::printf("%-34s %8s %10.2f\n", "profile cache rewrite (reference)", "-", cache);
    return 0;
}
