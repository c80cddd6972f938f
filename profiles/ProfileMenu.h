// The profile menu and the three profile buttons as data: the window builds its popup and
// draws its buttons from what these functions return.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

class TextLookup;

// Main-window controls and menu commands of the profile side.
inline constexpr int kControlProfileManager = 1005; // caption = the checked menu item
inline constexpr int kControlProfileMenu = 1009;    // opens the profile menu
inline constexpr int kControlBackupMenu = 1139;     // opens menu 144
inline constexpr int kBackupMenuId = 144;
inline constexpr std::array<int, 3> kProfileButtonIds = {1135, 1136, 1137};
inline constexpr int kMenuDefaultProfile = 9000;
inline constexpr int kMenuFirstProfile = 9001; // 9001..9003 for profiles 0..2
inline constexpr int kMenuRestore = 32776;
inline constexpr int kMenuBackup = 32777;

struct ProfileMenuItem {
    int id = 0; // 0 for the separator
    std::string text;
    bool checked = false;
    bool separator() const { return id == 0; }
};

struct ProfileMenu {
    // Default item, separator, then one item per on-board profile.
    std::vector<ProfileMenuItem> items;
    // The checked item's text: the caption of control 1005.
    std::string caption;
    // PROFILE_TIP followed directly by the caption: the tooltip of control 1005.
    std::string tooltip;
};

// The menu for `activeProfile` (-1 = unknown): item 9000 "DEFAULT_PROFILE_NAME", a separator,
// items 9001..9003 named `displayName`; the check mark on position activeProfile + 2, or on
// the default item when the profile is not 0..2.
ProfileMenu rebuildProfileMenu(int activeProfile, std::string_view displayName,
                               const TextLookup& texts);

// The profile a menu command switches to: -1 for the default item (which switches nothing),
// 0..2 for the profile items, nothing for other commands.
std::optional<int> profileOfMenuCommand(int command);

// Which of the three profile buttons is drawn pressed: the one of `activeProfile`; none when
// the profile is not 0..2.
std::array<bool, 3> profileButtonsPressed(int activeProfile);

// The display name of the on-board profiles: the file name part of the cache path.
std::string profileDisplayName(std::string_view cachePath);

} // namespace tavrix
