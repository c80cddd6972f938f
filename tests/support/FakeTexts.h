// Language texts for tests: a table of texts, and for a key without one either the key itself
// (so a test sees which text was asked for) or a fixed text such as the language layer's
// "#Error" marker or a hostile format.
//
// The table starts with the few texts that carry formats or whose wording the model builds on,
// in a form that still shows the key; a test may replace or clear it.
#pragma once

#include "base/TextLookup.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix::testsupport {

class FakeTexts : public TextLookup {
public:
    std::map<std::string, std::string, std::less<>> texts = {
        {"PROFILE_FORMAT_ERROR", "PROFILE_FORMAT_ERROR [%s]"},
        {"MACRO_ERR_MAX", "MACRO_ERR_MAX [%d]"},
        {"MACRO_ACTION_ERR_DELAY_MAX", "MACRO_ACTION_ERR_DELAY_MAX [%d]"},
        {"MACRO_NEW_PREFIX", "Macro "},
        {"MACRO_DEFAULT_NAME", "(macro)"},
        {"MACRO_ACTION_RECORD_DELAY", "Record delays"},
        {"MAIN_APPLY_NOT_SENT", "MAIN_APPLY_NOT_SENT [%s]"},
        {"MAIN_APPLY_CACHE_NOT_WRITTEN", "MAIN_APPLY_CACHE_NOT_WRITTEN [%s]"},
        {"MAIN_APPLY_CACHE_NOT_WRITTEN_TOO", "MAIN_APPLY_CACHE_NOT_WRITTEN_TOO [%s]"},
        {"MAIN_RESTORE_NOT_SENT", "MAIN_RESTORE_NOT_SENT [%s]"},
    };
    // What a key without an entry gives; the key itself when unset.
    std::optional<std::string> missing;

    std::string text(std::string_view key) const override {
        const auto found = texts.find(key);
        if (found != texts.end()) return found->second;
        return missing ? *missing : std::string(key);
    }
};

} // namespace tavrix::testsupport
