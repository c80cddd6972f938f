/*
 * Holds the colours as one flat byte array and the base-colour flags as one vector per profile.
 * Both are reached only through range checks, so a bad profile, slot or key index reads as black,
 * false or an empty span, and a write with one is dropped.
 */
#include "lighting/KeyColourTable.h"

namespace tavrix::lighting {

namespace {

bool validProfile(int profile) {
    return profile >= 0 && profile < kOnBoardProfiles;
}

// Profile 1, slot 20 gives 378 + 60 = 438; the last slot, profile 2 slot 125, starts at 1131 and
// ends on the array's final byte, 1133.
std::size_t offsetOf(int profile, int slot) {
    return static_cast<std::size_t>(profile) * kKeyColourBytes + static_cast<std::size_t>(slot) * 3;
}

} // namespace

// Sizes the flags to the key list up front, because setFollowsBase drops an index beyond the
// vector instead of growing it.
KeyColourTable::KeyColourTable() {
    for (auto& flags : follows_)
        flags.assign(onScreenKeys().size(), false);
}

bool KeyColourTable::validSlot(int profile, int slot) {
    return validProfile(profile) && slot >= 0 && slot < kColourSlots;
}

Colour KeyColourTable::colour(int profile, int slot) const {
    return validSlot(profile, slot) ? colourAt(bytes_, offsetOf(profile, slot)) : 0;
}

void KeyColourTable::setColour(int profile, int slot, Colour colour) {
    if (!validSlot(profile, slot)) return;
    const auto rgb = colourBytes(colour);
    std::copy(rgb.begin(), rgb.end(),
              bytes_.begin() + static_cast<std::ptrdiff_t>(offsetOf(profile, slot)));
}

// The span views the table's own array, so later setColour calls show through it and it must not
// outlive the table.
std::span<const std::uint8_t> KeyColourTable::profileBytes(int profile) const {
    if (!validProfile(profile)) return {};
    return std::span<const std::uint8_t>(bytes_).subspan(offsetOf(profile, 0), kKeyColourBytes);
}

bool KeyColourTable::followsBase(int profile, std::size_t keyIndex) const {
    return validProfile(profile) && keyIndex < follows_[static_cast<std::size_t>(profile)].size() &&
           follows_[static_cast<std::size_t>(profile)][keyIndex];
}

void KeyColourTable::setFollowsBase(int profile, std::size_t keyIndex, bool follows) {
    if (!validProfile(profile)) return;
    auto& flags = follows_[static_cast<std::size_t>(profile)];
    if (keyIndex < flags.size()) flags[keyIndex] = follows;
}

} // namespace tavrix::lighting
