// The request key that accompanies every call into the device service library.
//
// The key is a running 32-bit sum of table entries, one per byte of the call's components
// (descriptor, callback reference, tag, data). The service library holds the same table and
// refuses a call whose key does not match, so a call whose bytes were altered on the way is
// never acted on. The table is a permutation, so changing one byte always changes the key;
// the sum does not see the order of the bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tavrix {

extern const std::array<std::uint8_t, 256> RequestKeyTable;

// Adds the table entry of every byte to `previous`.
std::uint32_t requestKey(std::uint32_t previous, const std::uint8_t* bytes, std::size_t count);

// The key of one library call, chained in the order the library checks it: the 16 descriptor
// bytes, the callback reference's low 32 bits and the tag (both least significant byte first),
// then the data bytes (empty for calls that carry none).
std::uint32_t requestKeyOfCall(std::span<const std::uint8_t, 16> descriptor, std::uint32_t callback,
                               std::uint32_t tag, std::span<const std::uint8_t> data = {});

} // namespace tavrix
