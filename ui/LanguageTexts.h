// The visible texts of the program, looked up by key in the language file of the chosen language.
//
// Four languages are supported; the choice is stored per user as "dwLanguageId" (0 = not chosen
// yet) and made from the system language at the first start. Language files live beside the
// program as "Lang%04X.ini" with sections "TEXT", "LIGHT" and "MODE".
#pragma once

#include "base/TextLookup.h"
#include "ui/IniFile.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix {

// The message that makes a window re-read its texts: wParam carries the tag, lParam the index.
inline constexpr unsigned kLangMessage = 0x5041;
inline constexpr std::uint32_t kLangTag = 0x4C414E47; // 'L','A','N','G'

inline constexpr std::string_view kMissingText = "#Error";
inline constexpr std::string_view kTextSection = "TEXT";
inline constexpr std::string_view kLightSection = "LIGHT";
inline constexpr std::string_view kModeSection = "MODE";
inline constexpr std::string_view kLanguageIdValue = "dwLanguageId";

inline constexpr std::uint32_t kLanguageEnglish = 1033;
// The supported languages; a language index is a position in this table.
inline constexpr std::array<std::uint32_t, 4> kSupportedLanguages = {1033, 2052, 1028, 1036};

struct LanguageMapEntry {
    std::uint16_t system;
    std::uint16_t supported;
};
// System languages that read the file of another language; searched in order, first match wins.
inline constexpr std::array<LanguageMapEntry, 27> kSystemLanguageMap = {{
    {3076, 2052},  {4100, 1028}, // Hong Kong and Singapore Chinese
    {2057, 1033},  {3081, 1033},  {4105, 1033},  {5129, 1033},  {6153, 1033},
    {7177, 1033},  {8201, 1033},  {9225, 1033},  {10249, 1033}, {11273, 1033},
    {2060, 1036},  {11276, 1036}, {3084, 1036},  {9228, 1036},  {12300, 1036},
    {15372, 1036}, {5132, 1036},  {13324, 1036}, {6156, 1036},  {14348, 1036},
    {58380, 1036}, {8204, 1036},  {10252, 1036}, {4108, 1036},  {7180, 1036},
}};

// The supported language a system language reads: the map's target when it has one, then the
// language itself when supported, else English.
std::uint32_t supportedLanguageFor(std::uint32_t systemLanguageId);
// Position of `id` in the supported table, 0 when it is not there.
int supportedLanguageIndex(std::uint32_t id);
// "Lang%04X.ini" of the language.
std::string languageFileName(std::uint32_t id);

// Where the choice is kept and where the system's language comes from (the platform's settings
// and locale in the program; a small fake in tests).
class LanguageSettings {
public:
    virtual ~LanguageSettings() = default;
    // The stored id; nothing when it is missing or not a number.
    virtual std::optional<std::uint32_t> storedLanguageId() const = 0;
    virtual void storeLanguageId(std::uint32_t id) = 0;
    // The system's default language as a Windows language id.
    virtual std::uint32_t systemLanguageId() const = 0;
};

// The stored language id, choosing and storing one from the system language when none is.
std::uint32_t languageId(LanguageSettings& settings);
// Position of `languageId` in the supported table, 0 when it is not supported.
int languageIndex(LanguageSettings& settings);

// The language files of a program folder. Each file is parsed once and kept while its size and
// modification time stay the same, so a changed file takes effect at the next lookup.
class LanguageTexts : public TextLookup {
public:
    LanguageTexts(std::filesystem::path programFolder, LanguageSettings& settings);

    std::uint32_t languageId() const;
    int languageIndex() const;
    std::filesystem::path languageFile(int index) const;

    // Texts of sections "TEXT", "LIGHT" and "MODE" (the key being the mode number in decimal),
    // "#Error" when the file or key is missing, cut to 259 characters. An index outside 0..3
    // counts as 0; without an index the current language is looked up anew.
    std::string textOf(std::string_view key, int index) const;
    std::string textOf(std::string_view key) const { return textOf(key, languageIndex()); }
    std::string lightTextOf(std::string_view key, int index) const;
    std::string lightTextOf(std::string_view key) const {
        return lightTextOf(key, languageIndex());
    }
    std::string modeTextOf(int mode, int index) const;
    std::string modeTextOf(int mode) const { return modeTextOf(mode, languageIndex()); }

    // Texts that carry a number or a path (MACRO_ERR_MAX, MACRO_ACTION_ERR_DELAY_MAX,
    // UNKNOWN_KEY; PROFILE_FORMAT_ERROR), filled in with the checks of TextFormat.h.
    std::string formatTextOf(std::string_view key, long long number) const;
    std::string formatTextOf(std::string_view key, std::string_view path) const;

    // TextLookup: the "TEXT" section in the current language.
    std::string text(std::string_view key) const override { return textOf(key); }

private:
    std::string lookup(std::string_view section, std::string_view key, int index) const;

    std::filesystem::path folder_;
    LanguageSettings& settings_;
    std::array<std::unique_ptr<CIniFile>, kSupportedLanguages.size()> files_;
};

} // namespace tavrix
