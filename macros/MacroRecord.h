// One macro as the program keeps it: in memory, in the profile store, in the send snapshot and,
// byte for byte, in every profile file. The record has a fixed size so a file can hold the
// macro list as an array; `storeMacroRecord` and `loadMacroRecord` move it to and from that
// byte form (in one copy where the host's byte order is the file's, field by field elsewhere).
#pragma once

#include "base/Utf8.h"
#include "keys/KeyCode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavrix {

// One step of a macro: a key or mouse button going down or up after a delay.
struct MacroAction {
    std::uint32_t delayMs = 0; // time since the previous action
    KeyCode key = 0;           // the key, media key or mouse function
    std::uint16_t release = 0; // 0 down, 1 up
};

inline constexpr std::size_t kMacroActionSize = 8;
inline constexpr std::size_t kMacroNameUnits = 250; // 249 characters and the terminator
inline constexpr std::size_t kMacroNameMaxLength = 249;
inline constexpr std::size_t kMacroMaxActions = 2000;
inline constexpr std::size_t kMacroMaxCount = 100;
inline constexpr std::uint16_t kMacroMaxId = 100;
inline constexpr std::uint32_t kMacroMaxTypedDelayMs = 40000;

struct MacroRecord {
    std::array<char16_t, kMacroNameUnits> name{}; // NUL-terminated
    std::uint8_t cycles = 0;
    std::uint8_t reserved0 = 0;
    std::uint16_t isNew = 0; // created in the editor and not yet committed
    std::uint16_t reserved1 = 0;
    std::uint16_t id = 0; // 1..100, unique in the list
    std::uint16_t actionCount = 0;
    std::uint16_t reserved2 = 0;
    std::array<MacroAction, kMacroMaxActions> actions{};
};

inline constexpr std::size_t kMacroRecordSize = 16512;

// Offsets of the byte form (the struct above mirrors them, but the byte form is what files hold).
namespace macro_record {
inline constexpr std::size_t kName = 0;
inline constexpr std::size_t kCycles = 500;
inline constexpr std::size_t kReserved0 = 501;
inline constexpr std::size_t kIsNew = 502;
inline constexpr std::size_t kReserved1 = 504;
inline constexpr std::size_t kId = 506;
inline constexpr std::size_t kActionCount = 508;
inline constexpr std::size_t kReserved2 = 510;
inline constexpr std::size_t kActions = 512;
namespace action {
inline constexpr std::size_t kDelay = 0;
inline constexpr std::size_t kKey = 4;
inline constexpr std::size_t kRelease = 6;
} // namespace action
} // namespace macro_record

static_assert(sizeof(MacroAction) == kMacroActionSize);
static_assert(offsetof(MacroAction, delayMs) == macro_record::action::kDelay);
static_assert(offsetof(MacroAction, key) == macro_record::action::kKey);
static_assert(offsetof(MacroAction, release) == macro_record::action::kRelease);
static_assert(sizeof(MacroRecord) == kMacroRecordSize);
static_assert(offsetof(MacroRecord, name) == macro_record::kName);
static_assert(offsetof(MacroRecord, cycles) == macro_record::kCycles);
static_assert(offsetof(MacroRecord, reserved0) == macro_record::kReserved0);
static_assert(offsetof(MacroRecord, reserved1) == macro_record::kReserved1);
static_assert(offsetof(MacroRecord, reserved2) == macro_record::kReserved2);
static_assert(offsetof(MacroRecord, isNew) == macro_record::kIsNew);
static_assert(offsetof(MacroRecord, id) == macro_record::kId);
static_assert(offsetof(MacroRecord, actionCount) == macro_record::kActionCount);
static_assert(offsetof(MacroRecord, actions) == macro_record::kActions);
static_assert(macro_record::kActions + kMacroMaxActions * kMacroActionSize == kMacroRecordSize);

void storeMacroRecord(const MacroRecord& record, std::span<std::uint8_t, kMacroRecordSize> out);
MacroRecord loadMacroRecord(std::span<const std::uint8_t, kMacroRecordSize> bytes);

// Length of the name in UTF-16 units up to its terminator, never more than 249.
std::size_t macroNameLength(const MacroRecord& record);
std::u16string macroName(const MacroRecord& record);
// Copies `name` into the record, cut to 249 units, and terminates it.
void setMacroName(MacroRecord& record, std::u16string_view name);

} // namespace tavrix
