// The 16-byte descriptor that names one HID interface of the keyboard in every library call.
#pragma once

#include <array>
#include <cstdint>

namespace tavrix::device {

using RequestDescriptor = std::array<std::uint8_t, 16>;

// flags (32 bits), vendor id, product id, usage page, usage (16 bits each, little-endian),
// four zero bytes.
RequestDescriptor makeRequestDescriptor(std::uint16_t usagePage, std::uint16_t usage);

// The vendor control interface: command packets, their replies, keyboard presence.
const RequestDescriptor& controlDescriptor();
// The consumer-control interface: the keyboard's own event codes.
const RequestDescriptor& consumerDescriptor();
// The LED interface: the bank status report.
const RequestDescriptor& ledDescriptor();

} // namespace tavrix::device
