// Colours as the tool keeps them and as the keyboard stores them.
//
// In program state a colour is one 32-bit value with red in bits 0..7, green in 8..15 and blue
// in 16..23 (bits 24..31 zero), the form the windows' colour pickers use. In the keyboard's
// memory the same colour is three bytes in the order R, G, B.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavrix::lighting {

using Colour = std::uint32_t;

inline constexpr Colour kWhite = 0xFFFFFF;
inline constexpr Colour kRed = 0x0000FF;

constexpr Colour colourFromRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return Colour{red} | (Colour{green} << 8) | (Colour{blue} << 16);
}
constexpr std::uint8_t redOf(Colour colour) {
    return static_cast<std::uint8_t>(colour);
}
constexpr std::uint8_t greenOf(Colour colour) {
    return static_cast<std::uint8_t>(colour >> 8);
}
constexpr std::uint8_t blueOf(Colour colour) {
    return static_cast<std::uint8_t>(colour >> 16);
}

// The three stored bytes R, G, B.
constexpr std::array<std::uint8_t, 3> colourBytes(Colour colour) {
    return {redOf(colour), greenOf(colour), blueOf(colour)};
}
// The colour stored at `offset` (R, G, B). The caller checks offset + 3 <= bytes.size().
Colour colourAt(std::span<const std::uint8_t> bytes, std::size_t offset);

// "#RRGGBB" (upper-case hex) and back; the text form takes either case, with or without '#',
// and nothing else.
std::string colourText(Colour colour);
std::optional<Colour> parseColourText(std::string_view text);

} // namespace tavrix::lighting
