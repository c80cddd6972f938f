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

// The result code of a transaction and of every builder: the protocol's own numbers, which the
// command line prints as they are ("(result -103)"). A plain number under its own name, so a
// signature says when an int is one of these; codes not listed here pass through unchanged.
using DeviceResult = int;

inline constexpr DeviceResult kResultSuccess = 1;
inline constexpr DeviceResult kResultNoKeyboard = 0; // also: the wait for the reply failed
inline constexpr DeviceResult kResultSendRefused = -1;
inline constexpr DeviceResult kResultNoReply = -2;
inline constexpr DeviceResult kResultStatusFF = -102;
inline constexpr DeviceResult kResultStatusFE = -103;
inline constexpr DeviceResult kResultBadProfile = -201;
// A builder was asked for a length or an offset that one packet cannot carry; nothing sent.
inline constexpr DeviceResult kResultBadLength = -202;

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
