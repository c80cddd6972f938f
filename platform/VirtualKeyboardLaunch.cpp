/*
 * Makes sure a server answers on a socket: it probes by connecting, spawns the program when the
 * probe fails, and polls until a probe succeeds, the child ends or time runs out. The
 * VirtualKeyboardLaunch value carries the outcome from the launching half to the waiting half, so
 * both need the same program and socket path.
 */
#include "platform/VirtualKeyboardLaunch.h"

#include "usbrelay/VkbdWire.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tavrix::platform {

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(5);
constexpr auto kStartPoll = std::chrono::milliseconds(10);

bool answers(const std::string& socketPath) {
    const int fd = vkbdwire::connectTo(socketPath, 1000);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

} // namespace

VirtualKeyboardLaunch launchVirtualKeyboard(const std::string& program,
                                            const std::string& socketPath) {
    VirtualKeyboardLaunch launch;
    if (!vkbdwire::socketFolderTrusted(socketPath, launch.error)) return launch;
    if (answers(socketPath)) {
        launch.answered = true;
        return launch;
    }
    if (::access(program.c_str(), X_OK) != 0) {
        launch.error = "cannot start the virtual keyboard: " + program + " not found";
        return launch;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without this the child would inherit the caller's terminal or pipes, and a reader waiting
    // for the end of such a pipe could wait as long as the child lives.
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own session: it outlives this command and a Ctrl-C in the terminal does not stop it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    // Named strings, because argv needs writable characters that stay alive until posix_spawn
    // returns.
    std::string serve = "serve", socketOption = "--socket", socket = socketPath;
    char* argv[] = {const_cast<char*>(program.c_str()), serve.data(), socketOption.data(),
                    socket.data(), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (spawned != 0) {
        launch.error = "cannot start " + program + ": " + std::strerror(spawned);
        return launch;
    }
    launch.pid = pid;
    return launch;
}

bool awaitVirtualKeyboard(const VirtualKeyboardLaunch& launch, const std::string& program,
                          const std::string& socketPath, std::string& error) {
    if (launch.answered) return true;
    // Must come before the loop: waitpid takes a pid of -1 as any child of this process.
    if (launch.pid < 0) {
        error = launch.error;
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (answers(socketPath)) return true;
        int status = 0;
        // WNOHANG gives 0 while the child runs, so only an ended child, which this call also
        // reaps, cuts the wait short.
        if (::waitpid(launch.pid, &status, WNOHANG) == launch.pid) {
            error = "the virtual keyboard stopped at once (run '" + program + " serve --socket " +
                    socketPath + "' to see why)";
            return false;
        }
        std::this_thread::sleep_for(kStartPoll);
    }
    // The child is left running, so a later call may still find it answering.
    error = "the virtual keyboard started but does not answer on " + socketPath;
    return false;
}

bool ensureVirtualKeyboard(const std::string& program, const std::string& socketPath,
                           std::string& error) {
    return awaitVirtualKeyboard(launchVirtualKeyboard(program, socketPath), program, socketPath,
                                error);
}

} // namespace tavrix::platform
