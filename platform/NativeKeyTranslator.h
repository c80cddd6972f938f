// Native key events translated into what a keyboard hook delivers: a virtual-key code and the
// 32-bit keystroke word (bits 0..15 repeat count 1, 16..23 set-1 scan code, 24 extended key,
// 30 key was already down, 31 key is being released), so the key tables resolve a captured key
// exactly as they resolve a hooked one.
//
// Key codes arrive as evdev codes (the Linux input layer and the Wayland protocol) or as X key
// codes, which are evdev + 8. Qt hands both its X11 and its Wayland key events over with the
// X key code in nativeScanCode(). The table is the physical key, so the result does not depend
// on the keyboard layout; the virtual-key codes are the US-layout ones the key tables use.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tavrix::platform {

struct EvdevKeyRow {
    std::uint16_t evdev;       // Linux input event code (KEY_*)
    std::uint16_t scanCode;    // set-1 make code, + 0x100 for keys sent with the E0 prefix
    std::uint8_t vk;           // virtual-key code (0xFF for keys that have none)
    std::uint8_t vkNumLockOff; // keypad digits and point with Num Lock off, else equal to vk
};

// The whole table, ordered by evdev code.
std::span<const EvdevKeyRow> evdevKeyTable();
std::optional<EvdevKeyRow> evdevKeyRow(std::uint32_t evdevCode);

enum class KeyCodeSource {
    Evdev, // Linux input / Wayland protocol codes
    X11,   // X key codes, evdev + 8 (also what Qt reports on Wayland)
};

struct TranslatedKey {
    std::uint8_t vk = 0;
    std::uint32_t flags = 0;
    friend bool operator==(const TranslatedKey&, const TranslatedKey&) = default;
};

struct KeyEventState {
    bool release = false;    // key up
    bool autoRepeat = false; // a repeated key down
    bool numLockOn = true;
};

// The keystroke of a native key code, or nothing for a key the table does not know.
std::optional<TranslatedKey> translateNativeKey(std::uint32_t nativeCode, KeyCodeSource source,
                                                KeyEventState state = {});

// Bits of the keystroke word.
inline constexpr std::uint32_t kKeystrokeExtended = 1u << 24;
inline constexpr std::uint32_t kKeystrokeWasDown = 1u << 30;
inline constexpr std::uint32_t kKeystrokeRelease = 1u << 31;

} // namespace tavrix::platform
