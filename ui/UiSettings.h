// The small per-user settings of the windows: the Flip choice, the record-delays choice and the
// profile list in section "PROFILES" of the settings store, and the lighting panel switch in
// "wskb.ini" in the data folder. Values are decimal text read like "%d".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

class CIniFile;
class SettingsStore;

inline constexpr std::string_view kProfilesSection = "PROFILES";
inline constexpr std::string_view kFlipValue = "Flip";
inline constexpr std::string_view kDataFolderName = "ZM402LX";
inline constexpr std::string_view kDataSettingsFile = "wskb.ini";
inline constexpr std::string_view kKeyColorSection = "KEYCOLOR";
inline constexpr std::string_view kDengCheckValue = "DengCheck";
inline constexpr std::string_view kUserModePrefix = "UserDengColor_";

// The profile list has at most this many entries: its menu items are commands 9000..9200.
inline constexpr int kMaxProfileListEntries = 200;

// The number in a stored value, or `fallback` when the value is missing or not a number.
int readSettingInt(const SettingsStore& store, std::string_view section, std::string_view name,
                   int fallback);

// "Flip": 0 or 1; anything else reads as 0 and is written as 0.
int readFlip(const SettingsStore& store);
int writeFlip(SettingsStore& store, int value); // returns what it stored

// The record-delays choice, stored under a value named by the current language's text of
// "MACRO_ACTION_RECORD_DELAY" (the caller passes that name): 0 or 1, missing reads as 0.
int readRecordDelays(const SettingsStore& store, std::string_view valueName);
int writeRecordDelays(SettingsStore& store, std::string_view valueName, int value);

// "PROFILE%02d": PROFILE00 holds the count, PROFILE01.. the paths.
std::string profileValueName(int n);
// The stored paths, in order; entries the count names but that are missing read as empty.
std::vector<std::string> readProfileList(const SettingsStore& store);
void writeProfileList(SettingsStore& store, const std::vector<std::string>& paths);

// "DengCheck" of section "KEYCOLOR" in wskb.ini: true only for a stored 1.
bool readDengCheck(const CIniFile& dataSettings);
bool writeDengCheck(CIniFile& dataSettings, bool on);

} // namespace tavrix
