/*
 * Turns a command line into the run of one verb. The whole line is first sorted into global
 * options and remaining words, so nothing is printed or looked up before the last word is read.
 * Then --version, help and an unknown verb are dealt with in that order, and what is left goes to
 * the verb through a VerbContext that borrows the streams, the options and the device access.
 */
#include "cli/CliApp.h"

#include "cli/CliPrompts.h"

#include <ostream>

#ifndef TAVRIX_VERSION
#define TAVRIX_VERSION "unknown"
#endif

namespace tavrix::cli {

namespace {

void printHelp(std::ostream& out) {
    out << "usage: tavrixctl [--simulate] [--yes] [--json] VERB [ARGS]\n"
           "       tavrixctl VERB --help | --help | --version\n\n"
           "  --simulate  use the virtual keyboard (tavrix-vkbd; started when none runs)\n"
           "  --yes       answer every question with yes\n"
           "  --json      print results as JSON\n\n"
           "verbs:\n";
    for (const VerbInfo& verb : registeredVerbs()) {
        out << "  " << verb.name;
        for (std::size_t i = verb.name.size(); i < 10; ++i)
            out << ' ';
        out << verb.summary << "\n";
    }
    out << "\nexit codes: 0 done, 1 failed, 2 wrong command line, 3 no keyboard, 4 keyboard\n"
           "transaction failed, 5 device library cannot be loaded, 6 keyboard present but\n"
           "this user may not open it\n";
}

} // namespace

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           DeviceAccess& device) {
    GlobalOptions options;
    bool help = false;
    bool version = false;
    std::vector<std::string> words;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        if (optionsEnded) {
            words.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--simulate") {
            options.simulate = true;
        } else if (arg == "--yes" || arg == "-y") {
            options.yes = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else {
            // An unrecognised option lands here too: "info --foo" hands "--foo" to the verb, while
            // --foo standing first is reported as an unknown verb.
            words.push_back(arg);
        }
    }

    if (version) {
        out << "tavrixctl " << TAVRIX_VERSION << "\n";
        return kExitOk;
    }
    if (words.empty()) {
        // Help that was asked for goes to out with exit code 0; a command line without a verb gets
        // the same text on err with exit code 2.
        printHelp(help ? out : err);
        return help ? kExitOk : kExitUsage;
    }
    const VerbInfo* verb = findVerb(words.front());
    if (!verb) {
        err << "tavrixctl: unknown verb '" << words.front() << "' (tavrixctl --help lists them)\n";
        return kExitUsage;
    }
    if (help) {
        out << "usage: " << verb->usage << "\n" << verb->summary << "\n";
        return kExitOk;
    }

    // The context keeps references to prompts and options, so both are declared before it and
    // outlive it; its destructor, run after the verb has ended, closes the device if a bridge was
    // made.
    CliPrompts prompts(err, options.yes);
    VerbContext context(out, err, prompts, options, device);
    const std::vector<std::string> verbArgs(words.begin() + 1, words.end());
    return verb->make()->run(context, verbArgs);
}

} // namespace tavrix::cli
