/*
 * Writes each byte as two hexadecimal digits, high half first, so 0x3A becomes "3a" or "3A"; empty
 * input gives an empty string.
 */
#include "base/HexText.h"

namespace tavrix {

std::string hexText(std::span<const std::uint8_t> bytes, HexDigits digits) {
    const char* table = digits == HexDigits::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        out.push_back(table[byte >> 4]);
        out.push_back(table[byte & 0x0F]);
    }
    return out;
}

} // namespace tavrix
