#include "device/CommandPacket.h"

namespace tavrix::device {

CommandPacket CommandPacket::request(std::uint8_t command, std::uint8_t length,
                                     std::uint16_t offset) {
    CommandPacket p;
    p.bytes[0] = kReportId;
    p.bytes[kCommandByte] = command;
    p.bytes[kLengthByte] = length;
    p.bytes[kOffsetByte] = static_cast<std::uint8_t>(offset);
    p.bytes[kOffsetByte + 1] = static_cast<std::uint8_t>(offset >> 8);
    return p;
}

std::uint16_t CommandPacket::offset() const {
    return static_cast<std::uint16_t>(bytes[kOffsetByte] | (bytes[kOffsetByte + 1] << 8));
}

void packetChecksum(std::span<std::uint8_t, kFrameSize> frame) {
    unsigned sum = 0;
    for (std::size_t i = CommandPacket::kCommandByte; i < kFrameSize; ++i)
        sum += frame[i];
    frame[CommandPacket::kChecksumByte] = static_cast<std::uint8_t>(sum);
    frame[CommandPacket::kChecksumByte + 1] = static_cast<std::uint8_t>(sum >> 8);
}

} // namespace tavrix::device
