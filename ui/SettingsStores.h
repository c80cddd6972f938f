// A settings store that needs no platform: one over an INI file, for the command line and
// anything that runs without the desktop settings.
#pragma once

#include "base/SettingsStore.h"
#include "ui/IniFile.h"

#include <filesystem>
#include <string>
#include <utility>

namespace tavrix {

class IniSettingsStore : public SettingsStore {
public:
    explicit IniSettingsStore(std::filesystem::path path) : file_(std::move(path)) {}
    std::string value(std::string_view section, std::string_view key,
                      std::string_view fallback) const override;
    void setValue(std::string_view section, std::string_view key, std::string_view value) override;

private:
    CIniFile file_;
};

} // namespace tavrix
