// The rows of the profile manager and what its Apply makes of them, as plain data.
//
// A row names a profile file by its name (the file name without folder and extension) and its
// folder (drive included on platforms that have one, always ending with a separator). At most
// one row is ticked. The list opens with one row per on-board profile, each naming the profile
// cache file, and the row of the keyboard's active profile ticked.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

class SettingsStore;

// The keyboard keeps this many on-board profiles; a ticked row beyond them has no profile to
// switch to.
inline constexpr int kOnBoardProfileCount = 3;
inline constexpr std::string_view kProfileFileExtension = ".fwc";

struct ProfileListRow {
    std::string name;   // no folder, no extension
    std::string folder; // ends with '/'
    friend bool operator==(const ProfileListRow&, const ProfileListRow&) = default;
};

// The row showing `path`: its file name without the extension, and its folder with a trailing
// '/'. A bare name gets an empty folder.
ProfileListRow profileRowFromPath(std::string_view path);
// The path Apply stores for a row: folder + name + ".fwc".
std::string profileRowPath(const ProfileListRow& row);

class ProfileManagerList {
public:
    // Three rows naming `cachePath`, with `activeProfile` ticked when it is 0..2.
    void fillOnBoard(std::string_view cachePath, int activeProfile);

    const std::vector<ProfileListRow>& rows() const { return rows_; }
    // The ticked row, -1 when none.
    int ticked() const { return ticked_; }

    void append(ProfileListRow row);
    // Removes `row` (the file stays); the tick follows its row, and goes when its row goes.
    // False when there is no such row.
    bool remove(int row);
    // Ticks `row` and clears every other tick (single tick); -1 clears the tick. False when
    // there is no such row.
    bool tick(int row);

private:
    std::vector<ProfileListRow> rows_;
    int ticked_ = -1;
};

// What Apply does with the ticked row.
enum class ProfileChoice {
    None,      // nothing ticked: no switch
    OnBoard,   // switch the keyboard to the ticked row
    NotOnBoard // the ticked row is not one of the keyboard's profiles: no switch, say so
};
ProfileChoice classifyProfileChoice(int tickedRow);

// Apply's first two steps: every row's path under "PROFILE01".. in section "PROFILES" and the
// row count under "PROFILE00".
void storeProfileList(SettingsStore& settings, const std::vector<ProfileListRow>& rows);

} // namespace tavrix
