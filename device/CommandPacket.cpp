/*
 * Builds zero-filled command frames and computes the checksum that completes them.
 */
#include "device/CommandPacket.h"

#include "base/LittleEndian.h"

namespace tavrix::device {

CommandPacket CommandPacket::request(std::uint8_t command, std::uint8_t length,
                                     std::uint16_t offset) {
    CommandPacket p;
    p.bytes[0] = kReportId;
    p.bytes[kCommandByte] = command;
    p.bytes[kLengthByte] = length;
    le::put16(p.bytes, kOffsetByte, offset);
    return p;
}

std::uint16_t CommandPacket::offset() const {
    return le::get16(bytes, kOffsetByte);
}

void packetChecksum(std::span<std::uint8_t, kFrameSize> frame) {
    // The report id and the checksum's own bytes stay out of the sum. 61 bytes of at most 255 give
    // 15555, so 16 bits hold it.
    unsigned sum = 0;
    for (std::size_t i = CommandPacket::kCommandByte; i < kFrameSize; ++i)
        sum += frame[i];
    le::put16(frame, CommandPacket::kChecksumByte, static_cast<std::uint16_t>(sum));
}

} // namespace tavrix::device
