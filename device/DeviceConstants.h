// Numbers of the device link: interfaces, request tags, command numbers, result codes and the
// pacing of transactions. Each value is defined here once.
#pragma once

#include <chrono>
#include <cstdint>

namespace tavrix::device {

// The keyboard as USB device.
inline constexpr std::uint16_t kVendorId = 0x0C45;
inline constexpr std::uint16_t kProductId = 0x5004;
inline constexpr std::uint32_t kDescriptorFlags = 0x0F;

// HID usage page and usage of the three interfaces the tool talks to.
inline constexpr std::uint16_t kControlUsagePage = 0xFF1C;
inline constexpr std::uint16_t kControlUsage = 0x92;
inline constexpr std::uint16_t kConsumerUsagePage = 0x0C;
inline constexpr std::uint16_t kConsumerUsage = 0x01;
inline constexpr std::uint16_t kLedUsagePage = 0x08;
inline constexpr std::uint16_t kLedUsage = 0x89;

// Tags of the registered requests, four characters read most significant byte first.
inline constexpr std::uint32_t kConsumerReadTag = 0x434F4E53; // CONS
inline constexpr std::uint32_t kControlReadTag = 0x4354524C;  // CTRL
inline constexpr std::uint32_t kLedStatusTag = 0x004C4544;    // \0LED

// Bank status report on the LED interface: byte 0 fixed, bit 0 of byte 1 the bank (0 = A).
inline constexpr std::uint8_t kBankStatusReport = 0x05;
inline constexpr std::uint8_t kBankStatusBase = 0x02;

// Command packet numbers.
enum Command : std::uint8_t {
    kCmdBeginAccess = 1,
    kCmdEndAccess = 2,
    kCmdReadInfoBlock = 3,
    kCmdWriteInfoBlock = 4,
    kCmdReadLightingMemory = 5,
    kCmdWriteLightingMemory = 6,
    kCmdReadKeyMap = 7,
    kCmdWriteKeyMap = 8,
    kCmdReadMacroMemory = 9,
    kCmdWriteMacroMemory = 10,
    kCmdReadDefaultMatrix = 15,
    kCmdWriteKeyColours = 17,
    kCmdEnterBootMode = 0xEE,
};

// Reply status bytes that mark a failed command.
inline constexpr std::uint8_t kStatusFailedFF = 0xFF;
inline constexpr std::uint8_t kStatusFailedFE = 0xFE;

// Results of a transaction and of every builder.
inline constexpr int kResultSuccess = 1;
inline constexpr int kResultNoKeyboard = 0; // also: the wait for the reply failed
inline constexpr int kResultSendRefused = -1;
inline constexpr int kResultNoReply = -2;
inline constexpr int kResultStatusFF = -102;
inline constexpr int kResultStatusFE = -103;
inline constexpr int kResultBadProfile = -201;
// A builder was asked for a length or an offset that one packet cannot carry; nothing sent.
inline constexpr int kResultBadLength = -202;

// Sizes of the areas the builders move.
inline constexpr std::size_t kFrameSize = 64;
inline constexpr std::size_t kPayloadSize = 56;
inline constexpr std::size_t kInfoBlockSize = 44;
inline constexpr std::size_t kKeyMapSize = 378;
inline constexpr std::size_t kKeyColourProfileStride = 512;
inline constexpr int kProfileCount = 3;
inline constexpr int kTriesPerTransaction = 3;

// Pacing of a transaction. The tool uses these values; tests may shorten them.
struct TransactionTiming {
    std::chrono::milliseconds replyWait{1000};    // one wait for the reply
    std::chrono::milliseconds busyPause{1001};    // another transaction still waits
    std::chrono::milliseconds retryPause{10};     // between two tries
    std::chrono::milliseconds endAccessPause{10}; // before command 2
};

} // namespace tavrix::device
