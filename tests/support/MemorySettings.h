// A settings store in memory, for tests of code that keeps its choices in the settings. The
// values are open so a test can set up or inspect them directly; section and key names compare
// without letter case, as in the stores over files.
#pragma once

#include "base/SettingsStore.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace tavrix::testsupport {

class MemorySettings : public SettingsStore {
public:
    struct CaseBlindLess {
        static char lower(char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        static bool less(const std::string& a, const std::string& b) {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                [](char x, char y) { return lower(x) < lower(y); });
        }
        bool operator()(const std::pair<std::string, std::string>& a,
                        const std::pair<std::string, std::string>& b) const {
            if (less(a.first, b.first)) return true;
            if (less(b.first, a.first)) return false;
            return less(a.second, b.second);
        }
    };
    // (section, key) -> value
    std::map<std::pair<std::string, std::string>, std::string, CaseBlindLess> values;

    std::string value(std::string_view section, std::string_view key,
                      std::string_view fallback) const override {
        const auto found = values.find({std::string(section), std::string(key)});
        return found != values.end() ? found->second : std::string(fallback);
    }
    void setValue(std::string_view section, std::string_view key, std::string_view value) override {
        values[{std::string(section), std::string(key)}] = std::string(value);
    }
};

} // namespace tavrix::testsupport
