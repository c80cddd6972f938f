/*
 * Turns a text key into visible text by picking one of the per-language INI files. A language id
 * becomes an index into the supported table, and files_ is filled in that same order, so the index
 * also selects the file. Calls without an index work out the language through the settings each
 * time, which may store a choice on the way.
 */
#include "ui/LanguageTexts.h"

#include "base/TextFormat.h"

#include <cstdio>

namespace tavrix {

std::uint32_t supportedLanguageFor(std::uint32_t systemLanguageId) {
    std::uint32_t id = systemLanguageId;
    // An id the map lacks passes through unchanged: 2060 becomes 1036, while 1036 itself matches
    // nothing here and is found in the table below.
    for (const auto& entry : kSystemLanguageMap) {
        if (entry.system == id) {
            id = entry.supported;
            break;
        }
    }
    for (const auto supported : kSupportedLanguages)
        if (supported == id) return id;
    return kLanguageEnglish;
}

int supportedLanguageIndex(std::uint32_t id) {
    for (std::size_t i = 0; i < kSupportedLanguages.size(); ++i)
        if (kSupportedLanguages[i] == id) return static_cast<int>(i);
    // Zero is also the position of 1033, so an unsupported stored id reads the English file.
    return 0;
}

std::string languageFileName(std::uint32_t id) {
    char name[32];
    // Pads to at least four hex digits: 1033 gives Lang0409.ini.
    std::snprintf(name, sizeof name, "Lang%04X.ini", static_cast<unsigned>(id));
    return name;
}

std::uint32_t languageId(LanguageSettings& settings) {
    const auto stored = settings.storedLanguageId();
    // A missing id is stored as 0 first, then counts as not chosen, so this path stores twice.
    if (!stored) settings.storeLanguageId(0);
    const std::uint32_t value = stored.value_or(0);
    // Whatever was chosen stays, supported or not: the lookups fall back to English by index.
    if (value != 0) return value;
    const std::uint32_t chosen = supportedLanguageFor(settings.systemLanguageId());
    settings.storeLanguageId(chosen);
    return chosen;
}

int languageIndex(LanguageSettings& settings) {
    return supportedLanguageIndex(languageId(settings));
}

// The settings are held by reference and must outlive this object.
LanguageTexts::LanguageTexts(std::filesystem::path programFolder, LanguageSettings& settings)
    : folder_(std::move(programFolder)), settings_(settings) {
    for (std::size_t i = 0; i < files_.size(); ++i)
        files_[i] = std::make_unique<CIniFile>(folder_ / languageFileName(kSupportedLanguages[i]));
}

std::uint32_t LanguageTexts::languageId() const {
    return tavrix::languageId(settings_);
}

int LanguageTexts::languageIndex() const {
    return tavrix::languageIndex(settings_);
}

std::filesystem::path LanguageTexts::languageFile(int index) const {
    if (index < 0 || index >= static_cast<int>(files_.size())) index = 0;
    return files_[static_cast<std::size_t>(index)]->path();
}

std::string LanguageTexts::lookup(std::string_view section, std::string_view key, int index) const {
    if (index < 0 || index >= static_cast<int>(files_.size())) index = 0;
    return files_[static_cast<std::size_t>(index)]->readString(section, key, kMissingText,
                                                               kIniValueCapacity);
}

std::string LanguageTexts::textOf(std::string_view key, int index) const {
    return lookup(kTextSection, key, index);
}

std::string LanguageTexts::lightTextOf(std::string_view key, int index) const {
    return lookup(kLightSection, key, index);
}

std::string LanguageTexts::modeTextOf(int mode, int index) const {
    return lookup(kModeSection, std::to_string(mode), index);
}

std::string LanguageTexts::formatTextOf(std::string_view key, long long number) const {
    // For a missing key the formatter receives "#Error" as its pattern, not an empty text.
    return formatWithInteger(textOf(key), number);
}

std::string LanguageTexts::formatTextOf(std::string_view key, std::string_view path) const {
    return formatWithString(textOf(key), path);
}

} // namespace tavrix
