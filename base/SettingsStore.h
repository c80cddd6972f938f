// The program's per-user string settings (section "PROFILES" of the settings store).
//
// The windows keep them in the platform's settings store; tests and the command line use an
// in-memory or file-backed store.
#pragma once

#include <string>
#include <string_view>

namespace tavrix {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The value of `key` in `section`, or `fallback` when it was never written.
    virtual std::string value(std::string_view section, std::string_view key,
                              std::string_view fallback) const = 0;
    virtual void setValue(std::string_view section, std::string_view key,
                          std::string_view value) = 0;
};

} // namespace tavrix
