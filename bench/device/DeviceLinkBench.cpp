// Figures of the device link over the virtual keyboard, all through the real programs:
//
//  1. Transaction overhead: N request-reply exchanges (runTransaction of command 1, so each
//     includes its keyboard-count probe) through libUsbRelay.so's virtual back-end to a
//     tavrix-vkbd that waits L microseconds before every reply. Reported as measured time /
//     (N x L); 1.00 would be a link that costs nothing beyond the keyboard's own latency.
//     Also at L = 0, as the plain cost of one exchange.
//  2. Cold start of `tavrixctl --simulate info` with the virtual keyboard running: wall time
//     and peak resident memory of the process (getrusage of the child).
//
// Usage: bench_device_link [N] [LATENCY_US] [STARTS]   (defaults 2000, 1000, 20)
// It starts its own tavrix-vkbd (from beside itself) on a private socket and stops it again.
#include "device/DeviceBridge.h"
#include "platform/DeviceLibraryLoader.h"
#include "tests/support/TempFolder.h"
#include "usbrelay/VkbdWire.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string selfFolder() {
    return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

pid_t spawn(const std::vector<std::string>& args, bool quiet) {
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool control(const std::string& socket, const std::vector<std::string>& args) {
    auto result = tavrix::vkbdwire::runControl(socket, args, 5000);
    return result && result->status == 0;
}

double exchanges(tavrix::device::DeviceBridge& bridge, int n) {
    std::array<std::uint8_t, 64> request{0x04, 0x01, 0x00, 0x01};
    std::array<std::uint8_t, 64> reply{};
    std::size_t delivered = 0;
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        if (bridge.runTransaction(request, reply, delivered) != 1) {
            std::fprintf(stderr, "transaction %d failed\n", i);
            std::exit(1);
        }
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int latencyUs = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int starts = argc > 3 ? std::atoi(argv[3]) : 20;
    const std::string bin = selfFolder();
    const tavrix::testsupport::TempFolder folder;
    const std::filesystem::path& work = folder.path();
    const std::string socket = (work / "vkbd.sock").string();
    ::setenv("TAVRIX_VKBD_SOCKET", socket.c_str(), 1);
    ::setenv("XDG_DATA_HOME", work.c_str(), 1);
    ::setenv("TAVRIX_DEVICE", "virtual", 1);

    const pid_t server = spawn({bin + "/tavrix-vkbd", "serve", "--socket", socket, "--state",
                                (work / "vkbd.state").string()},
                               true);
    for (int i = 0; i < 200 && !control(socket, {"log", "--clear"}); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    auto loaded = tavrix::platform::loadDeviceLibrary(bin + "/libUsbRelay.so");
    if (!loaded) {
        std::fprintf(stderr, "%s\n", loaded.message.c_str());
        return 1;
    }
    {
        tavrix::device::DeviceBridge bridge(*loaded.library);
        if (bridge.bringUp() != 1) {
            std::fprintf(stderr, "no virtual keyboard\n");
            return 1;
        }
        exchanges(bridge, 50); // warm-up: connection, caches, first allocations

        control(socket, {"latency", "0"});
        const double ideal = n * latencyUs / 1e6;
        const double bare = exchanges(bridge, n);
        control(socket, {"latency", std::to_string(latencyUs)});
        const double timed = exchanges(bridge, n);
        // What the machine itself costs: a thread that sleeps the latency and wakes, N times.
        // No link can do better than this on the same machine.
        const auto sleepStart = Clock::now();
        for (int i = 0; i < n; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(latencyUs));
        const double sleeps = std::chrono::duration<double>(Clock::now() - sleepStart).count();
        std::printf("transaction overhead: N=%d latency=%d us\n", n, latencyUs);
        std::printf("  machine baseline: one %d us sleep takes %.1f us (ratio %.3f)\n", latencyUs,
                    sleeps / n * 1e6, sleeps / ideal);
        std::printf("  latency 0:        %.3f s, %.1f us per exchange\n", bare, bare / n * 1e6);
        std::printf("  latency %d us:  %.3f s, %.1f us per exchange, ratio %.3f (target <= 1.05)\n",
                    latencyUs, timed, timed / n * 1e6, timed / ideal);
        control(socket, {"latency", "0"});
    }
    loaded.library->End();

    std::vector<double> walls;
    long peakKb = 0;
    for (int i = 0; i < starts; ++i) {
        const auto start = Clock::now();
        const pid_t pid = spawn({bin + "/tavrixctl", "--simulate", "info"}, true);
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        walls.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        peakKb = std::max(peakKb, usage.ru_maxrss);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "tavrixctl failed (status %d)\n", status);
            return 1;
        }
    }
    std::sort(walls.begin(), walls.end());
    std::printf("cold start of tavrixctl --simulate info (%d runs, vkbd running):\n", starts);
    std::printf("  wall: median %.1f ms, min %.1f ms, max %.1f ms; peak RSS %ld KiB\n",
                walls[walls.size() / 2], walls.front(), walls.back(), peakKb);

    control(socket, {"quit"});
    int status = 0;
    ::waitpid(server, &status, 0);
    return 0;
}
