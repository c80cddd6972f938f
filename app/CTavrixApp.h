// The application object: takes the program from process start to the running, hidden main
// window and back. The start-up order (docs/app.md) is the order of run().
#pragma once

#include <string>
#include <vector>

namespace tavrix::app {

// Exit codes of the program. A copy that hands over to the running one, or a /Kill, ends
// with 0; a copy that cannot run says why on stderr and ends with one of the others.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;       // virtual keyboard, settings folder
inline constexpr int kExitSkin = 6;          // a skin picture or layout is missing
inline constexpr int kExitDeviceLibrary = 5; // the device library, its exports or Init
inline constexpr int kExitNoDisplay = 7;      // the window needs a display and there is none

class CTavrixApp {
public:
    int run(int argc, char** argv);
};

} // namespace tavrix::app
