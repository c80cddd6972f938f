// The constant key tables and every conversion between a KeyCode and the other codes the
// program meets: virtual-key codes and keystroke words from the keyboard hook, the usage bytes
// the keyboard stores, positions in the key picker, and display names.
//
// Everything here is a pure function of its arguments over read-only tables; the hook path calls
// several of them per keystroke, so none allocates (except the name functions, which build text).
#pragma once

#include "keys/KeyCode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrix {

class TextLookup;

struct KeyTableRow {
    // Windows virtual-key code the key produces; 0xFF where it has none, 0 on empty rows.
    std::uint8_t primaryVk = 0;
    // The code produced with Num Lock off; differs from primaryVk only on the keypad digits and
    // point.
    std::uint8_t secondaryVk = 0;
    KeyId keyId = kNoKeyId;
    // What the keyboard stores for the key (see usageFromKeyCode); 0 when it has no code.
    std::uint8_t usageByte = 0;
    // Language key of the display name; empty on empty rows and on F13.
    std::string_view nameKey;

    constexpr bool empty() const { return keyId == kNoKeyId; }
};

// Indexed by KeyRow 0..255.
extern const std::array<KeyTableRow, kKeyTableRows> KeyTable;

// HID Consumer-page usages; usage byte 0xC0 + i of the key table stands for slot i.
extern const std::array<std::uint16_t, 32> ConsumerUsageTable;

// Indexed by virtual-key code: the key row that code stands for (0 = no key).
extern const std::array<std::uint8_t, 256> VkTable;

inline constexpr std::uint8_t kConsumerUsageByteFirst = 0xC0;

// The pages a usage pair can carry. Page 2 is not a HID page: it marks the keyboard's own mouse
// function bytes 0xF1..0xF8.
namespace usagepage {
inline constexpr std::uint16_t kNone = 0;
inline constexpr std::uint16_t kGenericDesktop = 1;
inline constexpr std::uint16_t kMouseFunction = 2;
inline constexpr std::uint16_t kKeyboard = 7;
inline constexpr std::uint16_t kConsumer = 12;
} // namespace usagepage

struct UsagePair {
    std::uint16_t page = 0;
    std::uint16_t usage = 0;
    friend bool operator==(const UsagePair&, const UsagePair&) = default;
};

// The number of keys in the key picker: KeyIds 0..110.
inline constexpr KeyId kPickerKeyCount = 111;

// The key table row of a code, or nullptr for rows beyond the key table (macro-key slots).
const KeyTableRow* keyTableRow(KeyCode code);

KeyId keyIdFromCode(KeyCode code);
// First row in row order with that KeyId; 0 when none.
KeyCode keyCodeFromKeyId(KeyId id);
// Virtual-key codes outside 0..255 give 0.
KeyCode keyCodeFromVk(std::uint32_t vk);
// For the keyboard hook: `flags` is the keystroke word (bits 16..23 scan code, bit 24 extended).
KeyCode keyCodeFromKeystroke(std::uint32_t vk, std::uint32_t flags);

UsagePair usageFromKeyCode(KeyCode code);
KeyCode keyCodeFromUsage(std::uint16_t page, std::uint16_t usage);
inline KeyCode keyCodeFromUsage(UsagePair pair) {
    return keyCodeFromUsage(pair.page, pair.usage);
}

// Language key of the code's name; empty when the code has none.
std::string_view keyNameKey(KeyCode code);

inline constexpr std::size_t kKeyNameCapacity = 260;

// Display name in the current language, or the "UNKNOWN_KEY" text formatted with the code when
// the key has no name (through the program's safe formatter: a translated text that is not a
// format of one integer is shown as it stands). `capacity` counts characters including a
// terminator, as the callers' buffers do: the result holds at most capacity - 1 characters and is
// never cut inside a UTF-8 sequence.
std::string keyName(KeyCode code, const TextLookup& texts, std::size_t capacity = kKeyNameCapacity);
// Name of the first row with that KeyId; empty when none or the row has no name key.
std::string keyIdName(KeyId id, const TextLookup& texts);

} // namespace tavrix
