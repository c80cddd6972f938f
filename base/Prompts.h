// How the model speaks to the person: messages, yes/no questions and file choices.
//
// The windows show message boxes (No is the default answer of every yes/no question), the
// command line prints to stderr and answers No unless told otherwise, and tests record what was
// asked.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

// The answers of a question that can also be called off.
enum class Choice { Yes, No, Cancel };

class Prompts {
public:
    virtual ~Prompts() = default;
    // An error or a limit, shown with an OK button.
    virtual void message(std::string_view text) = 0;
    // A question; true for Yes.
    virtual bool ask(std::string_view text) = 0;
    // A question with Yes, No and Cancel; `preferred` is the answer Enter gives (the caller
    // passes the one that loses nothing). Whoever cannot ask answers Cancel.
    virtual Choice askWithCancel(std::string_view text, Choice preferred) = 0;
    // A file to open (save = false) or to write (save = true), filtered by `pattern`
    // (for example "*.fwc"); nothing when the person cancelled.
    virtual std::optional<std::string> chooseFile(bool save, std::string_view pattern) = 0;
};

} // namespace tavrix
