// One on-board profile's user-mode file: ten named per-key colourings of the user mode, with
// the index of the current one.
//
// An INI text file in UTF-8, read and written with the private-profile rules of CIniFile; every
// write replaces the file whole and creates it (not its folder) when missing. Whatever is
// missing reads as the defaults below, so a fresh user mode has every key red, following a
// black base colour, and is named "0".
//
//   [PRESENTMODE] mode=<0..9>
//   [MODENAME]    0=<name> ... 9=<name>
//   [Mode<n>]     tool=<0|1>  jcolor=R,G,B (base colour)  color=R,G,B (paint colour)
//                 <slot>=R,G,B,flag (flag 1 = the key follows the base colour)
#pragma once

#include "lighting/Colour.h"
#include "ui/IniFile.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tavrix::lighting {

inline constexpr int kUserModeCount = 10;

enum class UserModeTool {
    Paint = 0, // a click paints with the paint colour and the key stops following the base
    Base = 1,  // a click paints with the base colour and the key follows it from then on
};

struct UserModeSettings {
    int tool = 0; // as stored; only 0 and 1 name a tool, any other value paints nothing
    Colour baseColour = 0;
    Colour paintColour = 0;
    bool operator==(const UserModeSettings&) const = default;
};

// What is found at a user-mode file's path. Only a missing file reads as the defaults: a file
// that is there but cannot be read as one (empty, of other bytes, too large, a folder, not
// readable) is damaged, and its defaults must never stand in for what it held.
enum class UserModeFileState { Missing, Sound, Damaged };

struct KeyEntry {
    Colour colour = kRed;
    bool followsBase = true;
    bool operator==(const KeyEntry&) const = default;
};

class UserModeFile {
public:
    explicit UserModeFile(std::filesystem::path path);

    const std::filesystem::path& path() const { return file_.path(); }
    // Why the last failed read or write of the file failed, naming it (see CIniFile).
    std::string problem() const { return file_.problem(); }

    // Sound: a readable file holding at least one section of the format above.
    UserModeFileState state() const;

    // The current user mode. A stored number outside 0..9 (a hand-edited file) reads as 0,
    // so the windows never select a list position that does not exist.
    int presentMode() const;
    bool setPresentMode(int mode);

    // Mode 0..9; "0" when missing.
    std::string name(int mode) const;
    bool setName(int mode, std::string_view name);

    UserModeSettings settings(int mode) const;
    bool writeSettings(int mode, const UserModeSettings& settings);

    // A colour number that does not parse reads as 0, one outside 0..255 as the nearest end of
    // that range; any non-zero flag reads as 1.
    KeyEntry keyEntry(int mode, int slot) const;
    bool writeKeyEntry(int mode, int slot, const KeyEntry& entry);
    // Many entries of one mode in one write of the file.
    bool writeKeyEntries(int mode, std::span<const std::pair<int, KeyEntry>> entries);

private:
    CIniFile file_;
};

// "%d,%d,%d" and back, with the reading rules of keyEntry.
std::string colourListText(Colour colour);
Colour parseColourList(std::string_view text);

} // namespace tavrix::lighting
