// Figures of the store's trips to the keyboard, through the device bridge and the in-process
// virtual keyboard, which waits LATENCY microseconds before answering every packet:
//
//  1. sendToKeyboard(all profiles) of a macro list that fills the keyboard's macro memory
//     with names (command 1, the macro block with command 10, three key maps with command 8,
//     command 2);
//  2. dumpKeyboardToFile of the same configuration (three key maps with command 7, the macro
//     block with command 9);
//  3. for reference, the same number of bare transactions (command 1, no payload), the cost of
//     the link itself with nothing of the store around it.
//
// For each: packets sent, wall time, and wall time / (packets x latency); for the send also
// without the 10 ms pause the protocol requires before command 2.
//
// Two latency models: "precise" (default) holds every packet back for exactly the latency
// before it reaches the keyboard (a sleep for most of it, then a spin to the deadline, so the
// scheduler's oversleep is not counted against the code measured); "sleep" uses the virtual
// keyboard's own latency setting, a plain sleep per reply, whose measured length is printed.
//
// Usage: bench_profile_transfer [RUNS] [LATENCY_US] [precise|sleep]   (defaults 5 1000 precise)
#include "device/DeviceBridge.h"
#include "keys/KeyMap.h"
#include "macros/MacroBlock.h"
#include "macros/MacroList.h"
#include "profiles/ProfileStore.h"
#include "profiles/ProfileTransfer.h"
#include "profiles/StoreMacroList.h"
#include "tests/support/FakeTexts.h"
#include "tests/support/InProcessDeviceLibrary.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Macros with names whose full block is exactly `capacity` bytes (or as close as whole
// actions allow).
std::vector<tavrix::MacroRecord> macrosFilling(std::size_t capacity) {
    std::vector<tavrix::MacroRecord> list;
    for (int i = 0; i < 10; ++i)
        list.push_back(tavrix::createMacro(u"macro " + std::u16string(1, u'0' + i), list));
    std::size_t turn = 0;
    for (;;) {
        tavrix::MacroRecord& macro = list[turn % list.size()];
        const std::uint16_t key = macro.actionCount % 2 ? 0x1E : 0x2A;
        tavrix::appendMacroAction(macro, {static_cast<std::uint32_t>(10 * (turn % 400)), key,
                                          static_cast<std::uint16_t>(macro.actionCount % 2)});
        if (tavrix::macroBlockSizes(list).full > capacity) {
            --macro.actionCount;
            macro.actions[macro.actionCount] = {};
            break;
        }
        ++turn;
    }
    return list;
}

// The write entry of the library table, wrapped to hold each packet back for the latency.
UsbRelayRequestWriteOneFn plainWriteOne = nullptr;
std::chrono::microseconds packetLatency{0};

int delayedWriteOne(const std::uint8_t descriptor[16], UsbRelayCallback callback, std::uint32_t tag,
                    const std::uint8_t* data, int length, std::uint32_t key, int reserved) {
    const auto deadline = Clock::now() + packetLatency;
    const auto coarse = packetLatency - std::chrono::microseconds(300);
    if (coarse.count() > 0) std::this_thread::sleep_for(coarse);
    while (Clock::now() < deadline) {
    }
    return plainWriteOne(descriptor, callback, tag, data, length, key, reserved);
}

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double measuredSleepMs(std::chrono::microseconds latency) {
    constexpr int kSamples = 200;
    const auto start = Clock::now();
    for (int i = 0; i < kSamples; ++i)
        std::this_thread::sleep_for(latency);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kSamples;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int latencyUs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    const bool precise = argc <= 3 || std::string(argv[3]) != "sleep";
    const double latencyMs = latencyUs / 1000.0;

    tavrix::testsupport::InProcessDeviceLibrary library;
    tavrix::device::DeviceLibrary table = library.table();
    plainWriteOne = table.RequestWriteOne;
    table.RequestWriteOne = delayedWriteOne;
    tavrix::device::DeviceBridge bridge(table);
    if (bridge.bringUp() != 1) {
        std::fprintf(stderr, "no virtual keyboard\n");
        return 1;
    }
    std::array<std::uint8_t, tavrix::kKeyMapBlockBytes> bytes{};
    bridge.readDefaultMatrix(bytes);
    const tavrix::DefaultMatrix defaults = tavrix::readKeyMapBlock(bytes);
    const auto info = tavrix::readKeyboardInfo(bridge);
    if (!info) {
        std::fprintf(stderr, "the information block could not be read\n");
        return 1;
    }

    auto store = std::make_unique<tavrix::ProfileStore>();
    tavrix::initStore(*store);
    tavrix::commitMacroList(*store, macrosFilling(info->macroCapacity));
    // A few assignments in every profile, so the maps differ from the factory map.
    for (std::size_t p = 0; p < 3; ++p)
        for (tavrix::KeyRow row : {0x1E, 0x30, 0x10})
            store->content.header.tables[p][row] = {tavrix::AssignmentKind::PlayMacro, 1,
                                                    static_cast<std::uint32_t>(p + 1), 0, 0};
    const auto sizes = tavrix::macroBlockSizes(store->content.macros);
    std::printf("macro memory %zu bytes; block with names %zu bytes (%zu macros)\n",
                info->macroCapacity, sizes.full, store->content.macros.size());

    if (precise) {
        packetLatency = std::chrono::microseconds(latencyUs);
        std::printf("latency %d us per packet, precise; %d runs\n\n", latencyUs, runs);
    } else {
        library.keyboard().setLatencyMicroseconds(static_cast<std::uint32_t>(latencyUs));
        std::printf("latency %d us per packet, keyboard sleep (one sleep measures %.4f ms); "
                    "%d runs\n\n",
                    latencyUs, measuredSleepMs(std::chrono::microseconds(latencyUs)), runs);
    }
    const double pauseMs =
        std::chrono::duration<double, std::milli>(bridge.timing().endAccessPause).count();

    const tavrix::testsupport::TempFolder folder;
    const std::string path = folder.file("bench_profile_transfer.fwc").string();
    tavrix::testsupport::RecordingPrompts prompts;
    const tavrix::testsupport::FakeTexts texts;
    std::vector<double> sendMs, dumpMs, bareMs;
    int sendPackets = 0, dumpPackets = 0;
    for (int run = 0; run < runs; ++run) {
        int before = library.writeCalls();
        auto start = Clock::now();
        const int sent =
            tavrix::sendToKeyboard(*store, true, bridge, *info, defaults, prompts, texts);
        sendMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        sendPackets = library.writeCalls() - before;

        before = library.writeCalls();
        start = Clock::now();
        const int dumped =
            tavrix::dumpKeyboardToFile(bridge, info->activeProfile, defaults, path, texts);
        dumpMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        dumpPackets = library.writeCalls() - before;

        start = Clock::now();
        for (int i = 0; i < dumpPackets; ++i)
            bridge.beginAccess();
        bareMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (sent != 1 || dumped != 1 || !prompts.messages.empty()) {
            std::fprintf(stderr, "run %d failed: send %d, dump %d, messages %zu\n", run, sent,
                         dumped, prompts.messages.size());
            return 1;
        }
    }

    const double send = medianOf(sendMs);
    const double dump = medianOf(dumpMs);
    const double bare = medianOf(bareMs);
    std::printf("%-24s %8s %10s %14s %18s\n", "operation", "packets", "wall ms", "wall/(n*lat)",
                "less 10 ms pause");
    std::printf("%-24s %8d %10.2f %14.3f %18.3f\n", "sendToKeyboard(all)", sendPackets, send,
                send / (sendPackets * latencyMs), (send - pauseMs) / (sendPackets * latencyMs));
    std::printf("%-24s %8d %10.2f %14.3f %18s\n", "dumpKeyboardToFile", dumpPackets, dump,
                dump / (dumpPackets * latencyMs), "-");
    std::printf("%-24s %8d %10.2f %14.3f %18s\n", "bare transactions", dumpPackets, bare,
                bare / (dumpPackets * latencyMs), "-");
    return 0;
}
