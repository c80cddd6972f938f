// Byte layouts of the keyboard's lighting memory and information block: sizes and the offsets
// of the fields the tool reads or writes. Each value is defined here once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavrix::lighting {

// --- information block (commands 3 and 4)
inline constexpr std::size_t kInfoBlockBytes = 44;
inline constexpr std::size_t kInfoActiveProfile = 10;
inline constexpr std::size_t kInfoMacroCapacity = 11;
inline constexpr std::size_t kInfoModeListStart = 12;
inline constexpr std::size_t kModeListSlots = kInfoBlockBytes - kInfoModeListStart; // 32
// The macro capacity byte counts in these units.
inline constexpr std::size_t kMacroCapacityUnit = 128;

// --- lighting records (commands 5 and 6): one per on-board profile, back to back
inline constexpr int kOnBoardProfiles = 3;
inline constexpr std::size_t kLightingRecordBytes = 42;
// Each record is read with this length: a read reply always carries a whole payload.
inline constexpr std::uint8_t kLightingReadLength = 56;

// Field offsets inside one record.
inline constexpr std::size_t kFieldMode = 0;
inline constexpr std::size_t kFieldBrightness = 1;
inline constexpr std::size_t kFieldSpeed = 2;
inline constexpr std::size_t kFieldDirection = 3;
inline constexpr std::size_t kFieldMulticolour = 4;
inline constexpr std::size_t kFieldColour = 5; // R, G, B
inline constexpr std::size_t kFieldBaseColour = 9;
inline constexpr std::size_t kFieldReportRate = 15;
inline constexpr std::size_t kFieldFixedColour = 17;
inline constexpr std::size_t kFieldModeSevenFlag = 18;
inline constexpr std::size_t kFieldTrigger = 19;
inline constexpr std::size_t kFieldStoneColour = 25;
inline constexpr std::size_t kFieldStoneMulticolour = 28;
inline constexpr std::size_t kFieldRibbonColour = 30;
inline constexpr std::size_t kFieldRibbonMulticolour = 33;

// Restoring defaults writes this many bytes from the start of a record; the rest stay.
inline constexpr std::size_t kDefaultsBytes = 35;

// Value ranges.
inline constexpr int kMaxBrightness = 5;
inline constexpr int kMaxSpeed = 5;
inline constexpr int kMaxReportRate = 3;
inline constexpr int kMaxFixedColour = 3;
inline constexpr std::uint8_t kDirectionFirst = 0xFF;
inline constexpr std::uint8_t kDirectionSecond = 0x00;

// The user mode, painted key by key.
inline constexpr int kUserMode = 20;

} // namespace tavrix::lighting
