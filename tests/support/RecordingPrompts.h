// The person in front of the program, as the model's tests see them: every message and
// question in order, and a fixed answer to every question.
#pragma once

#include "base/Prompts.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::testsupport {

class RecordingPrompts : public Prompts {
public:
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    bool answer = false;
    // The answer to a question with Cancel; unset, `answer` gives Yes or No.
    std::optional<Choice> choice;
    // The answer each question with Cancel offered for Enter, in order.
    std::vector<Choice> preferred;

    void message(std::string_view text) override { messages.emplace_back(text); }
    bool ask(std::string_view text) override {
        questions.emplace_back(text);
        return answer;
    }
    Choice askWithCancel(std::string_view text, Choice offered) override {
        questions.emplace_back(text);
        preferred.push_back(offered);
        if (choice) return *choice;
        return answer ? Choice::Yes : Choice::No;
    }
    std::optional<std::string> chooseFile(bool, std::string_view) override { return std::nullopt; }
};

} // namespace tavrix::testsupport
