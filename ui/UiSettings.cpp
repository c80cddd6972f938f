/*
 * Keeps small user choices as decimal text, in the settings store or, for the lighting switch, in
 * an ini file. The readers parse through an integer step with a fallback and reduce flags to two
 * states, and the writers normalise a flag or cut a long list before storing it. No state is held
 * here, so each call goes to the object the caller passes.
 */
#include "ui/UiSettings.h"

#include "base/SettingsStore.h"
#include "ui/IniFile.h"

#include <algorithm>
#include <cstdio>

namespace tavrix {

int readSettingInt(const SettingsStore& store, std::string_view section, std::string_view name,
                   int fallback) {
    return parseLeadingInt(store.value(section, name, "")).value_or(fallback);
}

int readFlip(const SettingsStore& store) {
    return readSettingInt(store, kProfilesSection, kFlipValue, 0) == 1 ? 1 : 0;
}

int writeFlip(SettingsStore& store, int value) {
    const int stored = value == 1 ? 1 : 0;
    store.setValue(kProfilesSection, kFlipValue, std::to_string(stored));
    return stored;
}

int readRecordDelays(const SettingsStore& store, std::string_view valueName) {
    return readSettingInt(store, kProfilesSection, valueName, 0) == 1 ? 1 : 0;
}

int writeRecordDelays(SettingsStore& store, std::string_view valueName, int value) {
    // Out of range values become 0 and are not clamped to the nearest limit: 2 is stored as 0, not
    // 1.
    const int stored = (value == 0 || value == 1) ? value : 0;
    store.setValue(kProfilesSection, valueName, std::to_string(stored));
    return stored;
}

std::string profileValueName(int n) {
    char name[24];
    // Two digits are a minimum, not a limit: 7 gives PROFILE07 and 120 gives PROFILE120. The
    // buffer has room for the prefix and any 32-bit int.
    std::snprintf(name, sizeof name, "PROFILE%02d", n);
    return name;
}

std::vector<std::string> readProfileList(const SettingsStore& store) {
    // The count comes from a file a person can edit: bound it before looping over it.
    const int count = std::clamp(readSettingInt(store, kProfilesSection, profileValueName(0), 0), 0,
                                 kMaxProfileListEntries);
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(count));
    for (int n = 1; n <= count; ++n)
        paths.push_back(store.value(kProfilesSection, profileValueName(n), ""));
    return paths;
}

void writeProfileList(SettingsStore& store, const std::vector<std::string>& paths) {
    const int count = static_cast<int>(std::min<std::size_t>(paths.size(), kMaxProfileListEntries));
    for (int n = 1; n <= count; ++n)
        store.setValue(kProfilesSection, profileValueName(n),
                       paths[static_cast<std::size_t>(n - 1)]);
    // The count bounds what readProfileList reads. When a list of 5 shrinks to 3, PROFILE04 and
    // PROFILE05 are not overwritten here, but reading stops at 3.
    store.setValue(kProfilesSection, profileValueName(0), std::to_string(count));
}

bool readDengCheck(const CIniFile& dataSettings) {
    return dataSettings.readInt(kKeyColorSection, kDengCheckValue, 0) == 1;
}

bool writeDengCheck(CIniFile& dataSettings, bool on) {
    return dataSettings.writeString(kKeyColorSection, kDengCheckValue, on ? "1" : "0");
}

} // namespace tavrix
