// tavrix-vkbd: a virtual keyboard for tests, demos and anyone without the hardware.
//
//   tavrix-vkbd serve [--state FILE] [--socket PATH]   run it in the foreground
//   tavrix-vkbd [--socket PATH] COMMAND [ARGS]          tell the running one what to do
#include "usbrelay/VkbdWire.h"
#include "vkbd/program/StateFile.h"
#include "vkbd/program/VkbdServer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The default paths described here are chosen by defaultSocketPath() and defaultStatePath(), so a
// change there has to be repeated in this text.
const char* kUsage =
    "usage: tavrix-vkbd serve [--state FILE] [--socket PATH]\n"
    "       tavrix-vkbd [--socket PATH] COMMAND [ARGS]\n"
    "       tavrix-vkbd --version | --help\n"
    "\n"
    "commands to the running virtual keyboard:\n"
    "  plug | unplug               connect or pull the keyboard\n"
    "  event CODE                  report an event code (0x0401 or decimal)\n"
    "  fault KIND [N]              the next N packets (default 1) suffer KIND:\n"
    "                              no-reply, wrong-command, status-ff, status-fe, refuse, none\n"
    "  latency MICROSECONDS        delay before each reply\n"
    "  dump                        the keyboard's memory as JSON\n"
    "  log [--clear]               the frames received since the last clear (and clear)\n"
    "  poke AREA OFFSET HEX        put bytes into a memory area (as named by dump)\n"
    "  reset                       factory memory\n"
    "  quit                        stop the running virtual keyboard\n"
    "\n"
    "The socket is --socket PATH, else $TAVRIX_VKBD_SOCKET, else\n"
    "$XDG_RUNTIME_DIR/tavrix-vkbd.sock, else /tmp/tavrix-vkbd-<uid>/vkbd.sock.\n"
    "The state file defaults to $XDG_DATA_HOME/ZM402LX/vkbd.state.\n";

constexpr int kControlTimeoutMs = 5000;

} // namespace

// Parses all words before acting, so "serve --help" prints the usage and starts nothing. Exit code
// 2 means a bad command line and 1 that the server could not open or no keyboard answered;
// otherwise run() or the command's own status decides.
int main(int argc, char** argv) {
    std::vector<std::string> args;
    std::string socketPath;
    std::string statePath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options count at any position, and a repeated one overwrites the earlier value. The next
        // word is taken as the value whatever it looks like: "--socket --state" sets the socket
        // path to "--state".
        if ((arg == "--socket" || arg == "--state") && i + 1 < argc) {
            (arg == "--socket" ? socketPath : statePath) = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            // Answered here, never sent to a running keyboard as a command.
            std::printf("tavrix-vkbd %s\n", TAVRIX_VERSION);
            return 0;
        } else if (arg == "--socket" || arg == "--state") {
            // Reached only when the option is the last word, since the first branch takes it in
            // any other place.
            std::fprintf(stderr, "tavrix-vkbd: %s needs a value\n%s", arg.c_str(), kUsage);
            return 2;
        } else {
            // Unknown options are kept too, which is how "log --clear" reaches the keyboard as two
            // arguments.
            args.push_back(arg);
        }
    }
    if (args.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // An empty --socket value counts as none given.
    if (socketPath.empty()) socketPath = tavrix::vkbdwire::defaultSocketPath();

    if (args[0] == "serve") {
        if (args.size() != 1) {
            std::fputs(kUsage, stderr);
            return 2;
        }
        tavrix::vkbd::VkbdServer server(
            {socketPath, statePath.empty() ? tavrix::vkbd::defaultStatePath() : statePath});
        // open() has already printed the reason when it fails.
        if (!server.open()) return 1;
        return server.run();
    }
    // The parser accepts --state before it knows the command, so the check has to wait until serve
    // is ruled out.
    if (!statePath.empty()) {
        std::fputs("tavrix-vkbd: --state belongs to serve\n", stderr);
        return 2;
    }

    auto result = tavrix::vkbdwire::runControl(socketPath, args, kControlTimeoutMs);
    if (!result) {
        std::fprintf(stderr,
                     "tavrix-vkbd: no virtual keyboard answers on %s (start one with "
                     "'tavrix-vkbd serve')\n",
                     socketPath.c_str());
        return 1;
    }
    // Failure text goes to stderr, so redirected output of "dump" holds no error message.
    std::fputs(result->text.c_str(), result->status == 0 ? stdout : stderr);
    return result->status;
}
