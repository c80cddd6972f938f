// Prompts for the command line: messages go to stderr, questions are answered No (Cancel where
// that is offered, so nothing is thrown away) unless the person said --yes, and files are never
// chosen interactively (verbs take paths as arguments).
#pragma once

#include "base/Prompts.h"

#include <iosfwd>

namespace tavrix::cli {

class CliPrompts final : public Prompts {
public:
    CliPrompts(std::ostream& err, bool yes) : err_(err), yes_(yes) {}

    void message(std::string_view text) override;
    bool ask(std::string_view text) override;
    Choice askWithCancel(std::string_view text, Choice preferred) override;
    std::optional<std::string> chooseFile(bool save, std::string_view pattern) override;

private:
    std::ostream& err_;
    bool yes_;
};

} // namespace tavrix::cli
