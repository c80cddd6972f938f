/*
 * Translates between the text of a user-mode INI file and typed settings and key entries. Reads
 * pass a default text to the INI layer and parse whatever comes back, so missing and stored values
 * take the same route through numbers() and component(). Writes build the text first and hand it
 * over in one call per method. Damage is reported by state() alone: the readers do not check for
 * it, so a caller has to ask state() before it relies on what they return.
 */
#include "lighting/UserModeFile.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace tavrix::lighting {

namespace {

constexpr std::string_view kPresentSection = "PRESENTMODE";
constexpr std::string_view kPresentKey = "mode";
constexpr std::string_view kNameSection = "MODENAME";
constexpr std::string_view kToolKey = "tool";
constexpr std::string_view kBaseColourKey = "jcolor";
constexpr std::string_view kPaintColourKey = "color";
constexpr std::string_view kDefaultName = "0";
constexpr std::string_view kDefaultColour = "0,0,0";
// Parsed like a stored entry: red, with the flag set to follow the base colour.
constexpr std::string_view kDefaultKeyEntry = "255,0,0,1";

// Mode 3 gives "Mode3". The number is not checked against the list here.
std::string modeSection(int mode) {
    return "Mode" + std::to_string(mode);
}

// The comma-separated numbers of `text`, `count` of them; a part that does not start with a
// number reads as 0, and missing parts read as 0.
template <std::size_t count> std::array<int, count> numbers(std::string_view text) {
    std::array<int, count> out{};
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t comma = text.find(',');
        const std::string_view part = text.substr(0, comma);
        out[i] = parseLeadingInt(part).value_or(0);
        // Needed for short lists: npos + 1 is 0, so without the break nothing would be removed and
        // the last part would be read again, turning "5" into 5, 5, 5 instead of 5, 0, 0.
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return out;
}

std::string keyEntryText(const KeyEntry& entry) {
    return colourListText(entry.colour) + (entry.followsBase ? ",1" : ",0");
}

// Clamped before the cast, which alone would turn 256 into 0. The list "300,-5,7" thus becomes
// 255, 0, 7.
std::uint8_t component(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

} // namespace

UserModeFileState UserModeFile::state() const {
    std::error_code error;
    const auto status = std::filesystem::status(path(), error);
    // Tested before the error code, because a missing path may set that code as well and would
    // then count as damaged.
    if (status.type() == std::filesystem::file_type::not_found) return UserModeFileState::Missing;
    if (error || status.type() != std::filesystem::file_type::regular)
        return UserModeFileState::Damaged;
    // Unreadable and too large both leave no document.
    const auto document = file_.document();
    if (!document) return UserModeFileState::Damaged;
    if (document->hasSection(kPresentSection) || document->hasSection(kNameSection))
        return UserModeFileState::Sound;
    // One mode section is enough, so a file holding only [Mode7] is sound and its other modes read
    // as the defaults.
    for (int mode = 0; mode < kUserModeCount; ++mode)
        if (document->hasSection(modeSection(mode))) return UserModeFileState::Sound;
    return UserModeFileState::Damaged;
}

std::string colourListText(Colour colour) {
    return std::to_string(redOf(colour)) + "," + std::to_string(greenOf(colour)) + "," +
           std::to_string(blueOf(colour));
}

Colour parseColourList(std::string_view text) {
    const auto rgb = numbers<3>(text);
    return colourFromRgb(component(rgb[0]), component(rgb[1]), component(rgb[2]));
}

UserModeFile::UserModeFile(std::filesystem::path path) : file_(std::move(path)) {}

// The range check applies to reading only; setPresentMode() stores the number it is given, so its
// caller checks the range.
int UserModeFile::presentMode() const {
    const int mode = file_.readInt(kPresentSection, kPresentKey, 0);
    return mode >= 0 && mode < kUserModeCount ? mode : 0;
}

bool UserModeFile::setPresentMode(int mode) {
    return file_.writeString(kPresentSection, kPresentKey, std::to_string(mode));
}

std::string UserModeFile::name(int mode) const {
    return file_.readString(kNameSection, std::to_string(mode), kDefaultName);
}

bool UserModeFile::setName(int mode, std::string_view name) {
    return file_.writeString(kNameSection, std::to_string(mode), name);
}

UserModeSettings UserModeFile::settings(int mode) const {
    const std::string section = modeSection(mode);
    UserModeSettings s;
    // Kept as stored even when it names no tool, so saving the settings again does not change it.
    s.tool = file_.readInt(section, kToolKey, 0);
    s.baseColour = parseColourList(file_.readString(section, kBaseColourKey, kDefaultColour));
    s.paintColour = parseColourList(file_.readString(section, kPaintColourKey, kDefaultColour));
    return s;
}

// The three values go in one write, so the file is not replaced once for each of them.
bool UserModeFile::writeSettings(int mode, const UserModeSettings& settings) {
    const std::pair<std::string, std::string> values[] = {
        {std::string(kToolKey), std::to_string(settings.tool)},
        {std::string(kBaseColourKey), colourListText(settings.baseColour)},
        {std::string(kPaintColourKey), colourListText(settings.paintColour)}};
    return file_.writeStrings(modeSection(mode), values);
}

// The default replaces an absent entry as a whole, not its missing parts: a stored "10,20,30" has
// no fourth number, so its flag reads as 0 and the key does not follow the base colour.
KeyEntry UserModeFile::keyEntry(int mode, int slot) const {
    const auto values =
        numbers<4>(file_.readString(modeSection(mode), std::to_string(slot), kDefaultKeyEntry));
    return {colourFromRgb(component(values[0]), component(values[1]), component(values[2])),
            values[3] != 0};
}

bool UserModeFile::writeKeyEntry(int mode, int slot, const KeyEntry& entry) {
    return file_.writeString(modeSection(mode), std::to_string(slot), keyEntryText(entry));
}

// Uses the same text form as writeKeyEntry(), so entries written either way read back alike.
bool UserModeFile::writeKeyEntries(int mode, std::span<const std::pair<int, KeyEntry>> entries) {
    std::vector<std::pair<std::string, std::string>> values;
    values.reserve(entries.size());
    for (const auto& [slot, entry] : entries)
        values.emplace_back(std::to_string(slot), keyEntryText(entry));
    return file_.writeStrings(modeSection(mode), values);
}

} // namespace tavrix::lighting
