// A language lookup for tests: a fixed table of texts, "#Error" for everything else, and a
// record of what was asked for.
#pragma once

#include "base/Prompts.h"
#include "base/TextLookup.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::test {

class FakeTexts : public TextLookup {
public:
    std::map<std::string, std::string, std::less<>> texts;

    std::string text(std::string_view key) const override {
        const auto it = texts.find(key);
        return it == texts.end() ? std::string("#Error") : it->second;
    }
};

class RecordingPrompts : public Prompts {
public:
    std::vector<std::string> messages;

    void message(std::string_view text) override { messages.emplace_back(text); }
    bool ask(std::string_view text) override {
        messages.emplace_back(text);
        return false;
    }
    std::optional<std::string> chooseFile(bool, std::string_view) override { return std::nullopt; }
};

} // namespace tavrix::test
