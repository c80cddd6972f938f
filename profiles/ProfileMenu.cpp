/*
 * Builds the profile menu, maps a chosen command back to its profile, and works out which profile
 * button is pressed. A negative or too large profile number checks the default entry and presses
 * no button.
 */
#include "profiles/ProfileMenu.h"

#include "base/TextLookup.h"

namespace tavrix {

ProfileMenu rebuildProfileMenu(int activeProfile, std::string_view displayName,
                               const TextLookup& texts) {
    ProfileMenu menu;
    menu.items.push_back({kMenuDefaultProfile, texts.text("DEFAULT_PROFILE_NAME"), false});
    menu.items.push_back({0, {}, false});
    for (int p = 0; p < static_cast<int>(kProfileButtonIds.size()); ++p)
        menu.items.push_back({kMenuFirstProfile + p, std::string(displayName), false});

    const bool known =
        activeProfile >= 0 && activeProfile < static_cast<int>(kProfileButtonIds.size());
    // Two entries precede the profiles, so profile 1 is at index 3. The reference is taken after
    // the last push_back, as growth could leave it dangling.
    ProfileMenuItem& checked = menu.items[known ? static_cast<std::size_t>(activeProfile) + 2 : 0];
    checked.checked = true;
    menu.caption = checked.text;
    menu.tooltip = texts.text("PROFILE_TIP") + checked.text;
    return menu;
}

std::optional<int> profileOfMenuCommand(int command) {
    // Here -1 means the default entry, while an empty result means the command belongs to no
    // profile.
    if (command == kMenuDefaultProfile) return -1;
    const int profile = command - kMenuFirstProfile;
    if (profile >= 0 && profile < static_cast<int>(kProfileButtonIds.size())) return profile;
    return std::nullopt;
}

std::array<bool, 3> profileButtonsPressed(int activeProfile) {
    std::array<bool, 3> pressed{};
    if (activeProfile >= 0 && activeProfile < static_cast<int>(pressed.size()))
        pressed[static_cast<std::size_t>(activeProfile)] = true;
    return pressed;
}

std::string profileDisplayName(std::string_view cachePath) {
    const auto slash = cachePath.find_last_of('/');
    return std::string(slash == std::string_view::npos ? cachePath : cachePath.substr(slash + 1));
}

} // namespace tavrix
