#include "cli/CliPrompts.h"

#include <ostream>

namespace tavrix::cli {

void CliPrompts::message(std::string_view text) {
    err_ << text << "\n";
}

bool CliPrompts::ask(std::string_view text) {
    // Said aloud, so a log shows which way a script's run went.
    err_ << text << (yes_ ? " -> yes (--yes)" : " -> no (give --yes to answer yes)") << "\n";
    return yes_;
}

Choice CliPrompts::askWithCancel(std::string_view text, Choice) {
    // Without --yes a script is never taken to mean "throw it away": Cancel changes nothing.
    err_ << text << (yes_ ? " -> yes (--yes)" : " -> cancel (give --yes to answer yes)") << "\n";
    return yes_ ? Choice::Yes : Choice::Cancel;
}

std::optional<std::string> CliPrompts::chooseFile(bool, std::string_view) {
    return std::nullopt;
}

} // namespace tavrix::cli
