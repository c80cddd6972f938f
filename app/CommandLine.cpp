/*
 * Turns the words after the program name into a CommandLine and supplies the usage text. One pass
 * takes the words in order, and each matches at most one branch. Nothing is acted on here: the
 * result only records what was asked for.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>

namespace tavrix::app {

namespace {

bool equalsIgnoringCase(const std::string& a, const char* b) {
    const std::string other(b);
    // The sizes must match first, because std::equal reads as many characters from `other` as `a`
    // has. "/Killx" (6 against 5) stops here.
    return a.size() == other.size() &&
           std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values other than EOF, which a non-ASCII
               // byte can be as a plain char.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

bool CommandLine::has(Switch s) const {
    return std::find(switches.begin(), switches.end(), s) != switches.end();
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    for (const std::string& arg : args) {
        // Repeats and order survive for these two: "/start /KILL" gives Start, Kill. The other
        // options are flags, so repeating one changes nothing. The dashed words must match
        // exactly, so "--Version" is ignored.
        if (equalsIgnoringCase(arg, "/Kill"))
            line.switches.push_back(CommandLine::Switch::Kill);
        else if (equalsIgnoringCase(arg, "/Start"))
            line.switches.push_back(CommandLine::Switch::Start);
        else if (equalsIgnoringCase(arg, "/Update"))
            line.update = true;
        else if (arg == "--simulate")
            line.simulate = true;
        else if (arg == "--version")
            line.version = true;
        else if (arg == "--help" || arg == "-h")
            line.help = true;
    }
    return line;
}

std::string commandLineHelp() {
    // The exit numbers are plain text here, so a changed exit status must be edited in this list
    // too.
    return "usage: tavrix [/Start] [/Kill] [/Update] [--simulate] [--version] [--help]\n"
           "  /Start      run hidden in the notification area; the window opens from the tray\n"
           "  /Kill       end the running copy and exit\n"
           "  /Update     open the firmware update dialog (of the running copy, if there is one)\n"
           "  --simulate  use the virtual keyboard (tavrix-vkbd; started when none answers)\n"
           "  --version   print the version and exit\n"
           "  --help      print this text and exit\n"
           "exit status:\n"
           "  0  ended normally, or handed over to the running copy (/Kill, /Update, a second\n"
           "     start), or /Kill with no copy running\n"
           "  1  the virtual keyboard did not start\n"
           "  5  the device library is missing or unusable\n"
           "  6  a skin picture or layout file is missing\n"
           "  7  a copy is running but did not take the request (no answer in 5 s, or refused)\n"
           "  8  no single-instance lock: the runtime folder is not this user's private folder\n"
           "  9  no display to open the window on (tavrixctl works without one)\n";
}

} // namespace tavrix::app
