/*
 * Moves colours between the packed value, R, G, B bytes in a memory image and #RRGGBB text, going
 * through the header's helpers so that channel order is settled there.
 */
#include "lighting/Colour.h"

#include <cassert>
#include <charconv>

namespace tavrix::lighting {

Colour colourAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    assert(offset + 3 <= bytes.size());
    return colourFromRgb(bytes[offset], bytes[offset + 1], bytes[offset + 2]);
}

std::string colourText(Colour colour) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = "#";
    // High digit first and always two per byte, so 0x0A becomes 0A and the result parses back.
    for (std::uint8_t byte : colourBytes(colour)) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
    }
    return text;
}

std::optional<Colour> parseColourText(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    std::array<std::uint8_t, 3> rgb{};
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        // Pair i starts at character 2 * i: FF8000 gives 255, 128, 0, packed as 0x0080FF.
        const char* first = text.data() + 2 * i;
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(first, first + 2, value, 16);
        // from_chars accepts neither a sign nor "0x" in base 16, but a lone digit would pass.
        if (ec != std::errc() || end != first + 2) return std::nullopt;
        rgb[i] = static_cast<std::uint8_t>(value);
    }
    return colourFromRgb(rgb[0], rgb[1], rgb[2]);
}

} // namespace tavrix::lighting
