// The 64-byte command packet, the same layout for a request and its reply:
//   0 report id 0x04 | 1-2 checksum | 3 command | 4 length | 5-6 offset | 7 status | 8.. payload
#pragma once

#include "device/DeviceConstants.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tavrix::device {

struct CommandPacket {
    static constexpr std::uint8_t kReportId = 0x04;
    static constexpr std::size_t kChecksumByte = 1;
    static constexpr std::size_t kCommandByte = 3;
    static constexpr std::size_t kLengthByte = 4;
    static constexpr std::size_t kOffsetByte = 5;
    static constexpr std::size_t kStatusByte = 7;
    static constexpr std::size_t kPayloadByte = 8;

    std::array<std::uint8_t, kFrameSize> bytes{};

    // A zeroed request: report id set, status 0, no checksum yet.
    static CommandPacket request(std::uint8_t command, std::uint8_t length, std::uint16_t offset);

    std::uint8_t command() const { return bytes[kCommandByte]; }
    std::uint8_t length() const { return bytes[kLengthByte]; }
    std::uint16_t offset() const;
    std::uint8_t status() const { return bytes[kStatusByte]; }
    std::span<std::uint8_t, kPayloadSize> payload() {
        return std::span<std::uint8_t, kFrameSize>(bytes).subspan<kPayloadByte, kPayloadSize>();
    }
    std::span<const std::uint8_t, kPayloadSize> payload() const {
        return std::span<const std::uint8_t, kFrameSize>(bytes)
            .subspan<kPayloadByte, kPayloadSize>();
    }
};
static_assert(sizeof(CommandPacket) == kFrameSize);

// Stores the 16-bit sum of bytes 3..63 in bytes 1 (low) and 2; call it last, once command,
// length, offset, status and payload are in place.
void packetChecksum(std::span<std::uint8_t, kFrameSize> frame);
inline void packetChecksum(CommandPacket& packet) {
    packetChecksum(packet.bytes);
}

} // namespace tavrix::device
