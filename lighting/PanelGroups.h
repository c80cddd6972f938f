// Which groups of the lighting panel a mode shows, and the pictures of each direction pair.
// The panel widgets map the groups to their controls; the rule itself is plain data here.
#pragma once

#include "lighting/LightingModes.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace tavrix::lighting {

enum class PanelGroup {
    ModeList,
    Brightness,
    Speed,
    Direction,
    Colour1,
    Colour2,
    FixedColours,
    UserMode,
};
inline constexpr std::size_t kPanelGroupCount = 8;

using PanelGroups = std::array<bool, kPanelGroupCount>;

constexpr bool shows(const PanelGroups& groups, PanelGroup group) {
    return groups[static_cast<std::size_t>(group)];
}

// The groups shown for `mode` while the panel is on: the mode list always, so a mode the tool
// does not know (listed by the keyboard or not) can still be left; every known mode also shows
// brightness and its own groups, an unknown one nothing more.
PanelGroups visibleGroups(int mode);

// The pictures of a direction pair: each control's plain and chosen picture.
struct DirectionPictures {
    std::string_view firstPlain;
    std::string_view firstChosen;
    std::string_view secondPlain;
    std::string_view secondChosen;
};
// Empty names for DirectionPair::None.
DirectionPictures directionPictures(DirectionPair pair);

// The plain and chosen pictures of the four fixed colours of mode 17 (red, yellow, green,
// blue), and of the multicolour toggles.
struct TwoPictures {
    std::string_view plain;
    std::string_view chosen;
};
TwoPictures fixedColourPictures(int index);
inline constexpr TwoPictures kMulticolourPictures{"sjsup.bmp", "sjsdown.bmp"};
inline constexpr TwoPictures kSwitchPictures{"dengup.bmp", "dengdown.bmp"};

// The slider pictures: brightness position p shows "p.bmp", speed position p "1p.bmp".
std::string sliderPicture(bool speed, int position);

} // namespace tavrix::lighting
