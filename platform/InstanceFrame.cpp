/*
 * Turns a three-field message into a fixed byte layout and back, then decides what a received one
 * asks for. A receiver parses first and classifies the result, since parsing checks only size and
 * the reserved word, not whether the message is known. Both directions go through one pair of
 * little-endian helpers, so the layout does not depend on the host's byte order.
 */
#include "platform/InstanceFrame.h"

namespace tavrix::platform {

namespace {

void putLe(std::uint8_t* out, std::uint64_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t getLe(std::span<const std::uint8_t> in, std::size_t offset, std::size_t bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        value |= std::uint64_t(in[offset + i]) << (8 * i);
    return value;
}

} // namespace

std::array<std::uint8_t, kInstanceFrameSize> encodeInstanceFrame(const InstanceFrame& frame) {
    // Zero-filled because bytes 4 to 7 are never written below, and the parser rejects a frame
    // where they are not 0.
    std::array<std::uint8_t, kInstanceFrameSize> out{};
    putLe(out.data() + 0, frame.message, 4);
    putLe(out.data() + 8, frame.wParam, 8);
    putLe(out.data() + 16, static_cast<std::uint64_t>(frame.lParam), 8);
    return out;
}

std::optional<InstanceFrame> parseInstanceFrame(std::span<const std::uint8_t> bytes) {
    // Must come first: getLe does no bounds check of its own.
    if (bytes.size() != kInstanceFrameSize) return std::nullopt;
    if (getLe(bytes, 4, 4) != 0) return std::nullopt;
    InstanceFrame frame;
    frame.message = static_cast<std::uint32_t>(getLe(bytes, 0, 4));
    frame.wParam = getLe(bytes, 8, 8);
    frame.lParam = static_cast<std::int64_t>(getLe(bytes, 16, 8));
    return frame;
}

InstanceRequest classifyInstanceFrame(const InstanceFrame& frame) {
    switch (frame.message) {
    case kOpenMessage:
        return frame.wParam == kOpenTag ? InstanceRequest::Open : InstanceRequest::Ignored;
    case kKillMessage:
        return frame.wParam == kKillTag ? InstanceRequest::Kill : InstanceRequest::Ignored;
    case kCommandMessage:
        switch (frame.wParam) {
        case kProfileMenuCommand:
        case kShutDownCommand:
        case kUpdateDialogCommand:
        case kLanguageResetCommand:
            return InstanceRequest::Command;
        default:
            return InstanceRequest::Ignored;
        }
    case kTimeChangeMessage:
        // Accepted whatever wParam holds.
        return InstanceRequest::TimeChange;
    default:
        return InstanceRequest::Ignored;
    }
}

} // namespace tavrix::platform
