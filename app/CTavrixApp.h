// The application object: takes the program from process start to the running, hidden main
// window and back. The start-up order (docs/app.md) is the order of run().
#pragma once

#include <string>
#include <vector>

namespace tavrix::app {

// Exit codes of the program. A copy that the running one answered, or a /Kill with no copy
// running, ends with 0; a copy that cannot run, or whose request the running copy did not
// take, says why on stderr and ends with one of the others.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;       // virtual keyboard, settings folder
inline constexpr int kExitSkin = 6;          // a skin picture or layout is missing
inline constexpr int kExitDeviceLibrary = 5; // the device library, its exports or Init
inline constexpr int kExitNoAnswer = 7;      // the running copy did not answer, or refused
inline constexpr int kExitRuntimeFolder = 8; // no private runtime folder or lock file
inline constexpr int kExitNoDisplay = 9;     // the window needs a display and there is none

class CTavrixApp {
public:
    int run(int argc, char** argv);
};

} // namespace tavrix::app
