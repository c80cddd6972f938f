// Little-endian reads and writes of the keyboard's and the files' byte layouts.
//
// Every multi-byte field of a record, a block or a file goes through these few functions, so
// the layouts never depend on the host's byte order or on how a compiler packs a struct.
// Callers check that the span covers offset + width before they call; the functions only
// assert it in debug builds.
//
// Always inlined: a decoder reads every field of thousands of records through them, and in
// sanitizer builds their checks made them look too large to inline, so each byte read cost
// a call.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tavrix::le {

[[gnu::always_inline]] inline std::uint16_t get16(std::span<const std::uint8_t> bytes,
                                                  std::size_t offset) {
    assert(offset + 2 <= bytes.size());
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

[[gnu::always_inline]] inline std::uint32_t get32(std::span<const std::uint8_t> bytes,
                                                  std::size_t offset) {
    assert(offset + 4 <= bytes.size());
    return static_cast<std::uint32_t>(bytes[offset]) |
           (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

[[gnu::always_inline]] inline void put16(std::span<std::uint8_t> bytes, std::size_t offset,
                                         std::uint16_t value) {
    assert(offset + 2 <= bytes.size());
    bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

[[gnu::always_inline]] inline void put32(std::span<std::uint8_t> bytes, std::size_t offset,
                                         std::uint32_t value) {
    assert(offset + 4 <= bytes.size());
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

} // namespace tavrix::le
