// The per-user settings kept by the desktop's settings store (an INI file under
// $XDG_CONFIG_HOME on Linux, the registry on Windows).
//
// - The program's string settings: organisation "Tavrix_Corvane", application "Tavrix",
//   section "PROFILES" (and any other section a caller names).
// - The language choice: "dwLanguageId" under "ZM402LX".
// Each call opens its own QSettings, so the stores may be used from any thread.
#pragma once

#include "ui/LanguageTexts.h"
#include "base/SettingsStore.h"

#include <QString>
#include <functional>

namespace tavrix::platform {

inline constexpr const char* kSettingsOrganisation = "Tavrix_Corvane";
inline constexpr const char* kSettingsApplication = "Tavrix";
inline constexpr const char* kLanguageKeyName = "ZM402LX";

class QtSettingsStore : public SettingsStore {
public:
    // `fileOverride`: an INI file to use instead of the desktop store (tests, portable runs).
    explicit QtSettingsStore(QString fileOverride = {});

    std::string value(std::string_view section, std::string_view key,
                      std::string_view fallback) const override;
    void setValue(std::string_view section, std::string_view key, std::string_view value) override;

private:
    QString file_;
};

class QtLanguageSettings : public LanguageSettings {
public:
    // `fileOverride` as above; `systemLanguage` replaces the locale's language id (tests).
    explicit QtLanguageSettings(QString fileOverride = {},
                                std::function<std::uint32_t()> systemLanguage = {});

    std::optional<std::uint32_t> storedLanguageId() const override;
    void storeLanguageId(std::uint32_t id) override;
    std::uint32_t systemLanguageId() const override;

private:
    QString file_;
    std::function<std::uint32_t()> systemLanguage_;
};

} // namespace tavrix::platform
