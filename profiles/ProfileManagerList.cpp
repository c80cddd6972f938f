/*
 * Splits profile paths into name-and-folder rows, joins them again for storage, and keeps a single
 * tick on its row as the list changes. Filling replaces the whole list, so further rows have to be
 * appended afterwards. A row's index, not its path, decides whether it counts as on-board.
 */
#include "profiles/ProfileManagerList.h"

#include "ui/UiSettings.h"

namespace tavrix {

ProfileListRow profileRowFromPath(std::string_view path) {
    ProfileListRow row;
    const std::size_t slash = path.find_last_of('/');
    std::string_view file = path;
    if (slash != std::string_view::npos) {
        row.folder = std::string(path.substr(0, slash + 1));
        file = path.substr(slash + 1);
    }
    // Only the last extension goes: "my.profile.fwc" is named "my.profile". A leading dot is
    // part of the name, as in "$Profile0" or ".hidden".
    const std::size_t dot = file.find_last_of('.');
    row.name = std::string(dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot));
    return row;
}

std::string profileRowPath(const ProfileListRow& row) {
    // The extension is added whatever the path had before, so a row made from "/a/b.txt" comes
    // back as "/a/b.fwc".
    return row.folder + row.name + std::string(kProfileFileExtension);
}

void ProfileManagerList::fillOnBoard(std::string_view cachePath, int activeProfile) {
    rows_.assign(kOnBoardProfileCount, profileRowFromPath(cachePath));
    ticked_ = activeProfile >= 0 && activeProfile < kOnBoardProfileCount ? activeProfile : -1;
}

void ProfileManagerList::append(ProfileListRow row) {
    rows_.push_back(std::move(row));
}

bool ProfileManagerList::remove(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return false;
    rows_.erase(rows_.begin() + row);
    // Rows after the erased one move up by one: with row 4 ticked, removing row 2 leaves the tick
    // at 3, while removing row 5 leaves it at 4.
    if (ticked_ == row)
        ticked_ = -1;
    else if (ticked_ > row)
        --ticked_;
    return true;
}

bool ProfileManagerList::tick(int row) {
    // A refused row leaves the earlier tick in place.
    if (row < -1 || row >= static_cast<int>(rows_.size())) return false;
    ticked_ = row;
    return true;
}

ProfileChoice classifyProfileChoice(int tickedRow) {
    if (tickedRow < 0) return ProfileChoice::None;
    return tickedRow < kOnBoardProfileCount ? ProfileChoice::OnBoard : ProfileChoice::NotOnBoard;
}

void storeProfileList(SettingsStore& settings, const std::vector<ProfileListRow>& rows) {
    std::vector<std::string> paths;
    paths.reserve(rows.size());
    for (const ProfileListRow& row : rows)
        paths.push_back(profileRowPath(row));
    writeProfileList(settings, paths);
}

} // namespace tavrix
