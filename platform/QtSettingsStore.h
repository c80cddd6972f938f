// The per-user settings kept by the desktop's settings store (an INI file under
// $XDG_CONFIG_HOME on Linux, the registry on Windows).
//
// - The program's string settings: organisation "Tavrix_Corvane", application "Tavrix",
//   section "PROFILES" (and any other section a caller names).
// - The language choice: "dwLanguageId" under "ZM402LX".
// Each call opens its own QSettings, so the stores may be used from any thread. The language
// choice, looked up for every text the program shows, is read again only when its file has
// changed since (see QtLanguageSettings).
//
// Before QSettings may open its file, the file is checked against the file policy
// (base/FilePolicy.h): a symbolic link, a folder, a named pipe, a socket or a device node at the
// path, or a file over the INI limit (kIniMaxFileSize), is neither read nor replaced: lookups
// give their fallback, writes are dropped, and one warning on stderr names the file.
#pragma once

#include "base/SettingsStore.h"
#include "ui/LanguageTexts.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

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

    // The settings file (empty where the store is not a file).
    QString fileName() const;

private:
    QString file_;
};

class QtLanguageSettings : public LanguageSettings {
public:
    static constexpr std::chrono::seconds kRecentChange{2};

    // `fileOverride` as above; `systemLanguage` replaces the locale's language id (tests);
    // `recentChange`: see storedLanguageId.
    explicit QtLanguageSettings(QString fileOverride = {},
                                std::function<std::uint32_t()> systemLanguage = {},
                                std::chrono::nanoseconds recentChange = kRecentChange);

    // The stored id as last read while the file's size, times and inode stay the same. A
    // file changed less than a clock tick or two ago may keep its times across a change, so a
    // copy read within `recentChange` of the file's last change is not trusted.
    std::optional<std::uint32_t> storedLanguageId() const override;
    void storeLanguageId(std::uint32_t id) override;
    std::uint32_t systemLanguageId() const override;

    // The settings file (empty where the store is not a file).
    QString fileName() const;

private:
    // What the file looked like when it was read; `present` false when there was none.
    struct FileStamp {
        bool present = false;
        std::int64_t size = 0, inode = 0, modifiedNs = 0, changedNs = 0;
        bool operator==(const FileStamp&) const = default;
    };
    FileStamp stampNow() const;
    std::optional<std::uint32_t> readStoredLanguageId() const;

    QString file_;
    std::function<std::uint32_t()> systemLanguage_;
    std::chrono::nanoseconds recentChange_;
    mutable std::mutex cacheMutex_;
    mutable QString path_; // the store's file, found on first use
    mutable std::optional<FileStamp> cachedStamp_;
    mutable std::optional<std::uint32_t> cachedId_;
};

} // namespace tavrix::platform
