// What the person has assigned to one key of one profile, and the 512 records of a profile.
//
// The keyboard's own key map is rebuilt from these records at every apply; the records are what
// the profile files keep. Each record is 16 bytes little-endian in files and in the store's
// header block; in memory it is a plain struct, converted through readKeyAssignment /
// writeKeyAssignment so no code depends on the host's byte order or on pointer casts (whole
// tables are copied in one piece where the host's order is the file's).
#pragma once

#include "keys/KeyCode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tavrix {

enum class AssignmentKind : std::uint16_t {
    Default = 0,   // the key keeps its factory function
    Disabled = 1,  // no function
    SingleKey = 2, // another key or a mouse function; value = target KeyCode
    LaunchProgram = 3,
    PlayMacro = 4,  // value = macro id, tag = play count
    StopMacro = 5,  // stop the macro being played
    TextBlock = 6,  // carried in profile files only; the keyboard gets no function
    Media = 7,      // value = index into the media table
    FunctionKey = 8 // value = the keyboard's function number 0..10
};

inline constexpr std::uint16_t kAssignmentKindCount = 9;

// Kinds read from a file may hold any 16-bit value; only these nine mean something.
constexpr bool isKnownAssignmentKind(AssignmentKind kind) {
    return static_cast<std::uint16_t>(kind) < kAssignmentKindCount;
}

inline constexpr std::uint16_t kMaxPlayCount = 255;
inline constexpr std::uint32_t kFunctionKeyCount = 11;

struct KeyAssignment {
    AssignmentKind kind = AssignmentKind::Default;
    // PlayMacro: play count; macro-key slot rows of other kinds: their macroKeyTag; otherwise 0.
    std::uint16_t tag = 0;
    // SingleKey: target KeyCode; PlayMacro: macro id; Media: media index; FunctionKey: function
    // number; LaunchProgram/TextBlock inside a profile file: offset of the record's text.
    std::uint32_t value = 0;
    // The per-key mark of the main window's switch mode; never sent to the keyboard.
    std::uint32_t mark = 0;
    std::uint32_t reserved = 0;

    friend bool operator==(const KeyAssignment&, const KeyAssignment&) = default;
};

static_assert(sizeof(KeyAssignment) == 16);
static_assert(offsetof(KeyAssignment, kind) == 0);
static_assert(offsetof(KeyAssignment, tag) == 2);
static_assert(offsetof(KeyAssignment, value) == 4);
static_assert(offsetof(KeyAssignment, mark) == 8);
static_assert(offsetof(KeyAssignment, reserved) == 12);

inline constexpr std::size_t kKeyAssignmentBytes = 16;

// Indexed by KeyRow: 0..255 key table rows, 256..273 the macro-key slots, the rest unused.
using AssignmentTable = std::array<KeyAssignment, kAssignmentRows>;

inline constexpr std::size_t kAssignmentTableBytes = kAssignmentRows * kKeyAssignmentBytes;
static_assert(kAssignmentTableBytes == 8192);

// The fixed tag of a macro-key slot row: 0x301..0x309 for G1..G9 of bank A (rows 256..264),
// 0x1301..0x1309 for bank B (rows 265..273); 0 for every other row.
constexpr std::uint16_t macroKeyTag(KeyRow row) {
    if (!isMacroKeySlotRow(row)) return 0;
    const unsigned slot = row - kMacroKeySlotFirstRow;
    return slot < kMacroKeySlotsPerBank
               ? static_cast<std::uint16_t>(0x301 + slot)
               : static_cast<std::uint16_t>(0x1301 + (slot - kMacroKeySlotsPerBank));
}

// Every record becomes Default with zero fields, then the macro-key slot rows get their tags.
void resetAssignmentTable(AssignmentTable& table);

// Little-endian byte form of one record and of a whole table.
KeyAssignment readKeyAssignment(std::span<const std::uint8_t, kKeyAssignmentBytes> bytes);
void writeKeyAssignment(const KeyAssignment& record,
                        std::span<std::uint8_t, kKeyAssignmentBytes> bytes);
void readAssignmentTable(AssignmentTable& table,
                         std::span<const std::uint8_t, kAssignmentTableBytes> bytes);
void writeAssignmentTable(const AssignmentTable& table,
                          std::span<std::uint8_t, kAssignmentTableBytes> bytes);

} // namespace tavrix
