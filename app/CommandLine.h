// The program's command line. Two switches come from the installation's other programs and are
// compared without regard to letter case: "/Kill" (end the running copy) and "/Start" (run
// hidden; the autostart entry passes it); "/Update" (any letter case too) asks for the firmware
// update dialog. "--simulate", "--version" and "--help" are ours.
// Anything else is ignored, so an old shortcut with extra words still starts the program.
#pragma once

#include <string>
#include <vector>

namespace tavrix::app {

struct CommandLine {
    // "/Kill" and "/Start" in the order given: a "/Kill" that cannot find the running copy's
    // process list goes on with the next switch, so the order matters.
    enum class Switch { Kill, Start };
    std::vector<Switch> switches;
    // "/Update": the running copy opens its firmware update dialog (this copy starts and
    // opens it itself, once its keyboard is there, when none runs).
    bool update = false;
    bool simulate = false;
    bool version = false;
    bool help = false;

    bool has(Switch s) const;
};

// `args` are the words after the program name.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// The text --help prints.
std::string commandLineHelp();

} // namespace tavrix::app
