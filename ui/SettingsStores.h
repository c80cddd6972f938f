// Settings stores that need no platform: one in memory (tests) and one over an INI file (the
// command line and anything that runs without the desktop settings).
#pragma once

#include "ui/IniFile.h"
#include "base/SettingsStore.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace tavrix {

class MemorySettingsStore : public SettingsStore {
public:
    std::string value(std::string_view section, std::string_view key,
                      std::string_view fallback) const override;
    void setValue(std::string_view section, std::string_view key, std::string_view value) override;

private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> values_;
};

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
