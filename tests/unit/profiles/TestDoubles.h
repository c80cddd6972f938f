// Recording stand-ins for the interfaces through which the model reaches the person, the
// language texts and the settings, shared by the macro and profile tests.
#pragma once

#include "base/Prompts.h"
#include "base/SettingsStore.h"
#include "base/TextLookup.h"

#include <map>
#include <string>
#include <vector>

namespace tavrix::testing {

// Every message and question in order; questions are answered with `answer`.
class RecordingPrompts : public Prompts {
public:
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    bool answer = false;

    void message(std::string_view text) override { messages.emplace_back(text); }
    bool ask(std::string_view text) override {
        questions.emplace_back(text);
        return answer;
    }
    std::optional<std::string> chooseFile(bool, std::string_view) override { return std::nullopt; }
};

// Texts that show their own key, so a test can see which text was used; a few carry formats.
class KeyEchoTexts : public TextLookup {
public:
    std::map<std::string, std::string, std::less<>> overrides = {
        {"PROFILE_FORMAT_ERROR", "PROFILE_FORMAT_ERROR [%s]"},
        {"MACRO_ERR_MAX", "MACRO_ERR_MAX [%d]"},
        {"MACRO_ACTION_ERR_DELAY_MAX", "MACRO_ACTION_ERR_DELAY_MAX [%d]"},
        {"MACRO_NEW_PREFIX", "Macro "},
        {"MACRO_DEFAULT_NAME", "(macro)"},
        {"MACRO_ACTION_RECORD_DELAY", "Record delays"},
    };
    std::string text(std::string_view key) const override {
        const auto found = overrides.find(key);
        return found != overrides.end() ? found->second : std::string(key);
    }
};

class MemorySettings : public SettingsStore {
public:
    std::map<std::pair<std::string, std::string>, std::string> values;
    std::string value(std::string_view section, std::string_view key,
                      std::string_view fallback) const override {
        const auto found = values.find({std::string(section), std::string(key)});
        return found != values.end() ? found->second : std::string(fallback);
    }
    void setValue(std::string_view section, std::string_view key, std::string_view value) override {
        values[{std::string(section), std::string(key)}] = std::string(value);
    }
};

} // namespace tavrix::testing
