#include "platform/NativeKeyTranslator.h"

#include <algorithm>
#include <array>

namespace tavrix::platform {

namespace {

// evdev code, set-1 scan code (E0 keys + 0x100), VK, VK with Num Lock off.
// Modifier VKs are the left/right specific codes; the Japanese and Brazilian keys carry the
// codes the key tables give them.
constexpr EvdevKeyRow kRows[] = {
    {1, 0x01, 0x1B, 0x1B}, // Esc
    {2, 0x02, 0x31, 0x31}, // 1
    {3, 0x03, 0x32, 0x32},    {4, 0x04, 0x33, 0x33},  {5, 0x05, 0x34, 0x34},
    {6, 0x06, 0x35, 0x35},    {7, 0x07, 0x36, 0x36},  {8, 0x08, 0x37, 0x37},
    {9, 0x09, 0x38, 0x38},    {10, 0x0A, 0x39, 0x39}, // 9
    {11, 0x0B, 0x30, 0x30},                           // 0
    {12, 0x0C, 0xBD, 0xBD},                           // -
    {13, 0x0D, 0xBB, 0xBB},                           // =
    {14, 0x0E, 0x08, 0x08},                           // Backspace
    {15, 0x0F, 0x09, 0x09},                           // Tab
    {16, 0x10, 0x51, 0x51},                           // Q
    {17, 0x11, 0x57, 0x57},                           // W
    {18, 0x12, 0x45, 0x45},                           // E
    {19, 0x13, 0x52, 0x52},                           // R
    {20, 0x14, 0x54, 0x54},                           // T
    {21, 0x15, 0x59, 0x59},                           // Y
    {22, 0x16, 0x55, 0x55},                           // U
    {23, 0x17, 0x49, 0x49},                           // I
    {24, 0x18, 0x4F, 0x4F},                           // O
    {25, 0x19, 0x50, 0x50},                           // P
    {26, 0x1A, 0xDB, 0xDB},                           // [
    {27, 0x1B, 0xDD, 0xDD},                           // ]
    {28, 0x1C, 0x0D, 0x0D},                           // Enter
    {29, 0x1D, 0xA2, 0xA2},                           // Left Ctrl
    {30, 0x1E, 0x41, 0x41},                           // A
    {31, 0x1F, 0x53, 0x53},                           // S
    {32, 0x20, 0x44, 0x44},                           // D
    {33, 0x21, 0x46, 0x46},                           // F
    {34, 0x22, 0x47, 0x47},                           // G
    {35, 0x23, 0x48, 0x48},                           // H
    {36, 0x24, 0x4A, 0x4A},                           // J
    {37, 0x25, 0x4B, 0x4B},                           // K
    {38, 0x26, 0x4C, 0x4C},                           // L
    {39, 0x27, 0xBA, 0xBA},                           // ;
    {40, 0x28, 0xDE, 0xDE},                           // '
    {41, 0x29, 0xC0, 0xC0},                           // `
    {42, 0x2A, 0xA0, 0xA0},                           // Left Shift
    {43, 0x2B, 0xDC, 0xDC},                           // backslash
    {44, 0x2C, 0x5A, 0x5A},                           // Z
    {45, 0x2D, 0x58, 0x58},                           // X
    {46, 0x2E, 0x43, 0x43},                           // C
    {47, 0x2F, 0x56, 0x56},                           // V
    {48, 0x30, 0x42, 0x42},                           // B
    {49, 0x31, 0x4E, 0x4E},                           // N
    {50, 0x32, 0x4D, 0x4D},                           // M
    {51, 0x33, 0xBC, 0xBC},                           // ,
    {52, 0x34, 0xBE, 0xBE},                           // .
    {53, 0x35, 0xBF, 0xBF},                           // /
    {54, 0x36, 0xA1, 0xA1},                           // Right Shift (not an E0 key)
    {55, 0x37, 0x6A, 0x6A},                           // Num *
    {56, 0x38, 0xA4, 0xA4},                           // Left Alt
    {57, 0x39, 0x20, 0x20},                           // Space
    {58, 0x3A, 0x14, 0x14},                           // Caps Lock
    {59, 0x3B, 0x70, 0x70},                           // F1
    {60, 0x3C, 0x71, 0x71},   {61, 0x3D, 0x72, 0x72}, {62, 0x3E, 0x73, 0x73},
    {63, 0x3F, 0x74, 0x74},   {64, 0x40, 0x75, 0x75}, {65, 0x41, 0x76, 0x76},
    {66, 0x42, 0x77, 0x77},   {67, 0x43, 0x78, 0x78}, {68, 0x44, 0x79, 0x79}, // F10
    {69, 0x145, 0x90, 0x90},  // Num Lock: make code 0x45 reported as an extended key
    {70, 0x46, 0x91, 0x91},   // Scroll Lock
    {71, 0x47, 0x67, 0x24},   // Num 7 / Home
    {72, 0x48, 0x68, 0x26},   // Num 8 / Up
    {73, 0x49, 0x69, 0x21},   // Num 9 / Page Up
    {74, 0x4A, 0x6D, 0x6D},   // Num -
    {75, 0x4B, 0x64, 0x25},   // Num 4 / Left
    {76, 0x4C, 0x65, 0x0C},   // Num 5 / Clear
    {77, 0x4D, 0x66, 0x27},   // Num 6 / Right
    {78, 0x4E, 0x6B, 0x6B},   // Num +
    {79, 0x4F, 0x61, 0x23},   // Num 1 / End
    {80, 0x50, 0x62, 0x28},   // Num 2 / Down
    {81, 0x51, 0x63, 0x22},   // Num 3 / Page Down
    {82, 0x52, 0x60, 0x2D},   // Num 0 / Insert
    {83, 0x53, 0x6E, 0x2E},   // Num . / Delete
    {86, 0x56, 0xE2, 0xE2},   // ISO key left of Z (K45)
    {87, 0x57, 0x7A, 0x7A},   // F11
    {88, 0x58, 0x7B, 0x7B},   // F12
    {89, 0x73, 0xC1, 0xC1},   // Ro (K56)
    {92, 0x79, 0xFF, 0xFF},   // Henkan (CHG)
    {93, 0x70, 0xFF, 0xFF},   // Katakana/Hiragana (ROMA)
    {94, 0x7B, 0xEB, 0xEB},   // Muhenkan (N-CHG)
    {96, 0x11C, 0x0D, 0x0D},  // Num Enter
    {97, 0x11D, 0xA3, 0xA3},  // Right Ctrl
    {98, 0x135, 0x6F, 0x6F},  // Num /
    {99, 0x137, 0x2C, 0x2C},  // Print Screen
    {100, 0x138, 0xA5, 0xA5}, // Right Alt
    {102, 0x147, 0x24, 0x24}, // Home
    {103, 0x148, 0x26, 0x26}, // Up
    {104, 0x149, 0x21, 0x21}, // Page Up
    {105, 0x14B, 0x25, 0x25}, // Left
    {106, 0x14D, 0x27, 0x27}, // Right
    {107, 0x14F, 0x23, 0x23}, // End
    {108, 0x150, 0x28, 0x28}, // Down
    {109, 0x151, 0x22, 0x22}, // Page Down
    {110, 0x152, 0x2D, 0x2D}, // Insert
    {111, 0x153, 0x2E, 0x2E}, // Delete
    {113, 0x120, 0xAD, 0xAD}, // Mute
    {114, 0x12E, 0xAE, 0xAE}, // Volume down
    {115, 0x130, 0xAF, 0xAF}, // Volume up
    {116, 0x15E, 0xFF, 0xFF}, // Power
    {119, 0x045, 0x13, 0x13}, // Pause (E1 1D 45)
    {121, 0x7E, 0xC2, 0xC2},  // Brazilian keypad point (K107)
    {124, 0x7D, 0xFF, 0xFF},  // Yen (K14)
    {125, 0x15B, 0x5B, 0x5B}, // Left Win
    {126, 0x15C, 0x5C, 0x5C}, // Right Win
    {127, 0x15D, 0x5D, 0x5D}, // Menu (App)
    {128, 0x168, 0xA9, 0xA9}, // WWW Stop
    {140, 0x121, 0xB7, 0xB7}, // Calculator
    {142, 0x15F, 0x5F, 0x5F}, // Sleep
    {143, 0x163, 0xFF, 0xFF}, // Wake
    {155, 0x16C, 0xB4, 0xB4}, // Mail
    {156, 0x166, 0xAB, 0xAB}, // WWW Favorites
    {157, 0x16B, 0xB6, 0xB6}, // My Computer
    {158, 0x16A, 0xA6, 0xA6}, // WWW Back
    {159, 0x169, 0xA7, 0xA7}, // WWW Forward
    {163, 0x119, 0xB0, 0xB0}, // Next Track
    {164, 0x122, 0xB3, 0xB3}, // Play/Pause
    {165, 0x110, 0xB1, 0xB1}, // Previous Track
    {166, 0x124, 0xB2, 0xB2}, // Stop
    {171, 0x16D, 0xB5, 0xB5}, // Media Player (consumer control configuration)
    {172, 0x132, 0xAC, 0xAC}, // WWW Home
    {173, 0x167, 0xA8, 0xA8}, // WWW Refresh
    {183, 0x64, 0x7C, 0x7C},  // F13
    {217, 0x165, 0xAA, 0xAA}, // WWW Search
};

constexpr bool sortedByEvdev() {
    for (std::size_t i = 1; i < std::size(kRows); ++i)
        if (kRows[i - 1].evdev >= kRows[i].evdev) return false;
    return true;
}
static_assert(sortedByEvdev(), "the key table is searched by evdev code");

constexpr std::uint32_t kX11Offset = 8;

} // namespace

std::span<const EvdevKeyRow> evdevKeyTable() {
    return kRows;
}

std::optional<EvdevKeyRow> evdevKeyRow(std::uint32_t evdevCode) {
    const auto it = std::lower_bound(
        std::begin(kRows), std::end(kRows), evdevCode,
        [](const EvdevKeyRow& row, std::uint32_t code) { return row.evdev < code; });
    if (it == std::end(kRows) || it->evdev != evdevCode) return std::nullopt;
    return *it;
}

std::optional<TranslatedKey> translateNativeKey(std::uint32_t nativeCode, KeyCodeSource source,
                                                KeyEventState state) {
    std::uint32_t evdev = nativeCode;
    if (source == KeyCodeSource::X11) {
        if (nativeCode < kX11Offset) return std::nullopt;
        evdev = nativeCode - kX11Offset;
    }
    const auto row = evdevKeyRow(evdev);
    if (!row) return std::nullopt;
    TranslatedKey key;
    key.vk = state.numLockOn ? row->vk : row->vkNumLockOff;
    key.flags = 1u | (std::uint32_t(row->scanCode & 0xFF) << 16);
    if (row->scanCode & 0x100) key.flags |= kKeystrokeExtended;
    if (state.release || state.autoRepeat) key.flags |= kKeystrokeWasDown;
    if (state.release) key.flags |= kKeystrokeRelease;
    return key;
}

} // namespace tavrix::platform
