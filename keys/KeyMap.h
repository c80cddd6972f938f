// The keyboard's own key map: three bytes per matrix position telling what the key there does,
// and the translation between that map and the per-key assignment records.
//
// The program never edits the keyboard's bytes directly. It keeps one KeyAssignment per key and
// rebuilds the map from the records at every apply, starting from the factory map (the
// DefaultMatrix) so positions the person did not touch keep exactly what the keyboard had.
#pragma once

#include "keys/KeyAssignment.h"
#include "keys/KeyCode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace tavrix {

struct KeyMapEntry {
    std::uint8_t category = 0;
    std::uint8_t subKind = 0;
    std::uint8_t value = 0;
    friend bool operator==(const KeyMapEntry&, const KeyMapEntry&) = default;
};
static_assert(sizeof(KeyMapEntry) == 3);

// Category and sub-kind bytes of the entry forms.
namespace entry {
inline constexpr std::uint8_t kNone = 0x00;
inline constexpr std::uint8_t kMouse = 0x01;
inline constexpr std::uint8_t kMouseButton = 0x01; // value: 0x01 left, 0x02 right, 0x04 middle
inline constexpr std::uint8_t kMouseWheel = 0x05;  // value: 0x01 up, 0xFF down
inline constexpr std::uint8_t kKey = 0x02;
inline constexpr std::uint8_t kModifier = 0x01; // value: modifier bits
inline constexpr std::uint8_t kKeyUsage = 0x02; // value: keyboard-page usage
inline constexpr std::uint8_t kConsumer = 0x03; // then usage low byte, high byte
inline constexpr std::uint8_t kSystem = 0x04;   // then usage low byte, high byte
inline constexpr std::uint8_t kMacro = 0x05;
inline constexpr std::uint8_t kPlayMacro = 0x01; // value: 0-based macro position
inline constexpr std::uint8_t kStopMacro = 0x02;
inline constexpr std::uint8_t kFunction = 0x05; // value: function number
inline constexpr std::uint8_t kMacroKey = 0x06;
inline constexpr std::uint8_t kMacroKeySlot = 0xA2; // value: slot 1..18
} // namespace entry

inline constexpr std::size_t kKeyMapPositions = 126;
inline constexpr std::size_t kKeyMapEntryBytes = 3;
inline constexpr std::size_t kKeyMapBlockBytes = kKeyMapPositions * kKeyMapEntryBytes;
inline constexpr int kOnBoardProfiles = 3;

// One profile's key map, indexed by matrix position 0..125.
using KeyMapBlock = std::array<KeyMapEntry, kKeyMapPositions>;
static_assert(sizeof(KeyMapBlock) == kKeyMapBlockBytes);

// The keyboard's factory key map: which key sits at each position, and what a position does
// while its key is left at its default.
using DefaultMatrix = KeyMapBlock;

// The map used until a keyboard has been read.
const DefaultMatrix& builtInDefaultMatrix();

KeyMapBlock readKeyMapBlock(std::span<const std::uint8_t, kKeyMapBlockBytes> bytes);
void writeKeyMapBlock(const KeyMapBlock& block, std::span<std::uint8_t, kKeyMapBlockBytes> bytes);

// The key a map entry stands for; 0 for entries that name no key (macro entries, no function,
// unknown forms), which makes their position unassignable.
KeyCode entryKeyCode(const KeyMapEntry& entry);
// The key of the first set modifier bit, from Left Ctrl (0x01) to Right Win (0x80); 0 for none.
KeyCode modifierKeyCode(std::uint8_t bits);
// The modifier bit of one of the eight modifier keys; 0 for every other code.
std::uint8_t modifierBit(KeyCode code);

struct MediaFunction {
    KeyCode keyCode;          // the key whose name the function shows
    std::string_view nameKey; // language key of that name
    std::uint16_t consumerUsage;
};

inline constexpr std::size_t kMediaFunctionCount = 18;
extern const std::array<MediaFunction, kMediaFunctionCount> MediaTable;

// Index of the media function sending `usage`; nothing when none does.
std::optional<std::size_t> mediaIndexFromUsage(std::uint16_t usage);

// Position of a macro in the macro list from its id; 0 when no macro has the id.
using MacroIndexOfId = std::function<std::size_t(std::uint32_t macroId)>;

// The entry one record asks for at a position whose factory entry is `defaultEntry`.
KeyMapEntry encodeAssignment(const KeyAssignment& record, const KeyMapEntry& defaultEntry,
                             const MacroIndexOfId& macroIndexOfId);

// Whether a record of `row` reaches the keyboard: some position of `defaults` carries its key.
// The record of a row without one is never written (the G keys of bank B on a keyboard whose
// factory map has positions only for bank A).
bool matrixHoldsRow(const DefaultMatrix& defaults, KeyRow row);

// One profile's key map from its records: a copy of the factory map in which every assignable
// position carries what its key's record asks for.
KeyMapBlock buildKeyMapBlock(const AssignmentTable& table, const DefaultMatrix& defaults,
                             const MacroIndexOfId& macroIndexOfId);

// Fills one profile's records from a key map read from the keyboard. Positions whose entry
// equals the factory entry leave their record at Default.
void decodeKeyMap(AssignmentTable& table, const KeyMapBlock& block, const DefaultMatrix& defaults);

} // namespace tavrix
