/*
 * Answers the panel's display questions from constant tables and the mode traits: which groups a
 * mode shows and which picture files its controls use. Nothing here keeps state.
 */
#include "lighting/PanelGroups.h"

#include "lighting/LightingLayout.h"

#include <algorithm>
#include <string>

namespace tavrix::lighting {

namespace {

struct DirectionPictureRow {
    DirectionPair pair;
    DirectionPictures pictures;
};

// The views point at string literals, so the copies handed out stay valid for the whole run.
constexpr DirectionPictureRow kDirectionPictures[] = {
    {DirectionPair::LeftRight, {"leftup.bmp", "leftdown.bmp", "rightup.bmp", "rightdown.bmp"}},
    {DirectionPair::UpDown, {"upup.bmp", "updown.bmp", "downup.bmp", "downdown.bmp"}},
    {DirectionPair::SpreadGather, {"kuosan.bmp", "kuosandown.bmp", "julong.bmp", "julongdown.bmp"}},
};

constexpr TwoPictures kFixedColourPictures[] = {
    {"hong.bmp", "hongok.bmp"},
    {"huang.bmp", "huangok.bmp"},
    {"lv.bmp", "lvok.bmp"},
    {"lan.bmp", "lanok.bmp"},
};

} // namespace

PanelGroups visibleGroups(int mode) {
    PanelGroups groups{};
    // The enum value is the array index, so kPanelGroupCount must grow with PanelGroup.
    auto set = [&groups](PanelGroup g, bool on) { groups[static_cast<std::size_t>(g)] = on; };
    // The mode list stays whatever the mode: it is the only way to another mode.
    set(PanelGroup::ModeList, true);
    const ModeTraits* traits = findMode(mode);
    if (!traits) return groups;
    set(PanelGroup::Brightness, true);
    set(PanelGroup::Speed, traits->speed);
    set(PanelGroup::Direction, traits->direction != DirectionPair::None);
    set(PanelGroup::Colour1, traits->colour == ColourParameters::Group1);
    set(PanelGroup::Colour2, traits->colour == ColourParameters::Group2);
    set(PanelGroup::FixedColours, traits->colour == ColourParameters::FixedColour);
    set(PanelGroup::UserMode, traits->colour == ColourParameters::UserMode);
    return groups;
}

DirectionPictures directionPictures(DirectionPair pair) {
    for (const DirectionPictureRow& row : kDirectionPictures)
        if (row.pair == pair) return row.pictures;
    return {};
}

TwoPictures fixedColourPictures(int index) {
    // An index outside the range takes the nearest end: -1 gives the first pair. The table needs
    // kMaxFixedColour + 1 rows.
    return kFixedColourPictures[std::clamp(index, 0, kMaxFixedColour)];
}

std::string sliderPicture(bool speed, int position) {
    const int p = std::clamp(position, 0, speed ? kMaxSpeed : kMaxBrightness);
    // Speed position 2 becomes 10 + 2, so "12.bmp", while brightness 2 stays "2.bmp". The two sets
    // of names stay apart only while brightness positions are below 10.
    return std::to_string(speed ? 10 + p : p) + ".bmp";
}

} // namespace tavrix::lighting
