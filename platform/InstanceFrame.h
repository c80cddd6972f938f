// The frames another copy of the program sends to the running one: (message, wParam, lParam),
// 24 bytes, little-endian:
//   0  u32 message
//   4  u32 reserved, 0
//   8  u64 wParam
//   16 i64 lParam
// Plain C++ so the parser can be fuzzed without Qt.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tavrix::platform {

inline constexpr std::size_t kInstanceFrameSize = 24;

struct InstanceFrame {
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    friend bool operator==(const InstanceFrame&, const InstanceFrame&) = default;
};

// The messages and commands another process may send the main window.
inline constexpr std::uint32_t kOpenMessage = 0x5350;
inline constexpr std::uint32_t kOpenTag = 0x4F50454E; // 'O','P','E','N'
inline constexpr std::uint32_t kKillMessage = 0x4D4B;
inline constexpr std::uint32_t kKillTag = 0x4C4C494B;    // "KILL" in memory order
inline constexpr std::uint32_t kCommandMessage = 0x0111; // a control or menu command, id in wParam
inline constexpr std::uint32_t kTimeChangeMessage = 0x001E;
inline constexpr std::uint32_t kProfileMenuCommand = 1009;
inline constexpr std::uint32_t kShutDownCommand = 32779;
inline constexpr std::uint32_t kUpdateDialogCommand = 32780;
inline constexpr std::uint32_t kLanguageResetCommand = 32784;

std::array<std::uint8_t, kInstanceFrameSize> encodeInstanceFrame(const InstanceFrame& frame);
// The frame in `bytes`, or nothing when the size is not exactly 24 or the reserved word is set.
std::optional<InstanceFrame> parseInstanceFrame(std::span<const std::uint8_t> bytes);

// What a received frame asks for. Frames whose tag (or command id) is not the expected one are
// Ignored, as the main window ignores a message with a wrong tag.
enum class InstanceRequest { Ignored, Open, Kill, Command, TimeChange };
InstanceRequest classifyInstanceFrame(const InstanceFrame& frame);

} // namespace tavrix::platform
