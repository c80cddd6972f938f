// Starting the virtual keyboard for a program run with --simulate: a tavrix-vkbd that answers
// on the per-user socket, started in the background when none does. Both programs (the window
// and tavrixctl) start it the same way.
#pragma once

#include <string>

namespace tavrix::platform {

// The two halves of ensureVirtualKeyboard, for a program with other start-up work to do while
// the virtual keyboard comes up: launchVirtualKeyboard starts one when none answers and does
// not wait; awaitVirtualKeyboard then waits until it answers.
struct VirtualKeyboardLaunch {
    bool answered = false; // one answered already; nothing was started
    int pid = -1;          // the one started, when it was
    std::string error;     // why none could be started
};
VirtualKeyboardLaunch launchVirtualKeyboard(const std::string& program,
                                            const std::string& socketPath);
bool awaitVirtualKeyboard(const VirtualKeyboardLaunch& launch, const std::string& program,
                          const std::string& socketPath, std::string& error);

// True when a virtual keyboard answers on `socketPath`; when none does, starts
// `program serve --socket socketPath` in the background (its own session, output discarded)
// and waits until it answers, at most a few seconds. `error` says what went wrong.
bool ensureVirtualKeyboard(const std::string& program, const std::string& socketPath,
                           std::string& error);

} // namespace tavrix::platform
