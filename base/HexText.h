// Bytes as hexadecimal text, two digits a byte and nothing between them: how the JSON form of a
// profile carries raw bytes and how the virtual keyboard's control socket dumps a frame.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tavrix {

enum class HexDigits { Lower, Upper };

std::string hexText(std::span<const std::uint8_t> bytes, HexDigits digits);

} // namespace tavrix
