/*
 * Builds the key tables at compile time from one list of key descriptions and converts between key
 * codes and virtual keys, KeyIds, usage bytes and names. buildKeyTable spreads the list over rows
 * indexed by keyRowFromCode, and buildVkTable inverts the primary virtual-key column of the
 * result. The conversions from a code go through keyTableRow, while the reverse ones search the
 * rows in ascending order, so the lowest row wins where keys share a value. Failed lookups are
 * reported as code 0, kNoKeyId, a null row or an empty name key, and keyName then falls back to a
 * text holding the code.
 */
#include "keys/KeyTable.h"

#include "base/TextFormat.h"
#include "base/TextLookup.h"

#include <algorithm>

namespace tavrix {

namespace {

// One described key: its code and the columns of its row.
struct KeySpec {
    // The list below fills these fields by position. Several neighbours have the same type, so
    // swapping two columns in a row would still compile.
    KeyCode code;
    std::uint8_t primaryVk;
    std::uint8_t secondaryVk;
    KeyId keyId;
    std::uint8_t usageByte;
    // A view of a string literal, so copies of it in the tables stay valid for the whole run.
    std::string_view nameKey;
};

// Every key the program knows, in picker order (KeyId 0..110), then the second Right Shift row,
// then the special keys in KeyId order 0x8001..0x802D. Virtual-key codes of punctuation are the
// US-layout VK_OEM_* codes; usage bytes are HID Keyboard/Keypad usages, 0x81..0x83 Generic
// Desktop system controls, 0xC0 + i consumer-table slots and 0xF1..0xF5 mouse functions.
constexpr KeySpec kKeySpecs[] = {
    {0x01E, 0x41, 0x41, 0x0000, 0x04, "IDS_KEYBOARD_A"},
    {0x030, 0x42, 0x42, 0x0001, 0x05, "IDS_KEYBOARD_B"},
    {0x02E, 0x43, 0x43, 0x0002, 0x06, "IDS_KEYBOARD_C"},
    {0x020, 0x44, 0x44, 0x0003, 0x07, "IDS_KEYBOARD_D"},
    {0x012, 0x45, 0x45, 0x0004, 0x08, "IDS_KEYBOARD_E"},
    {0x021, 0x46, 0x46, 0x0005, 0x09, "IDS_KEYBOARD_F"},
    {0x022, 0x47, 0x47, 0x0006, 0x0A, "IDS_KEYBOARD_G"},
    {0x023, 0x48, 0x48, 0x0007, 0x0B, "IDS_KEYBOARD_H"},
    {0x017, 0x49, 0x49, 0x0008, 0x0C, "IDS_KEYBOARD_I"},
    {0x024, 0x4A, 0x4A, 0x0009, 0x0D, "IDS_KEYBOARD_J"},
    {0x025, 0x4B, 0x4B, 0x000A, 0x0E, "IDS_KEYBOARD_K"},
    {0x026, 0x4C, 0x4C, 0x000B, 0x0F, "IDS_KEYBOARD_L"},
    {0x032, 0x4D, 0x4D, 0x000C, 0x10, "IDS_KEYBOARD_M"},
    {0x031, 0x4E, 0x4E, 0x000D, 0x11, "IDS_KEYBOARD_N"},
    {0x018, 0x4F, 0x4F, 0x000E, 0x12, "IDS_KEYBOARD_O"},
    {0x019, 0x50, 0x50, 0x000F, 0x13, "IDS_KEYBOARD_P"},
    {0x010, 0x51, 0x51, 0x0010, 0x14, "IDS_KEYBOARD_Q"},
    {0x013, 0x52, 0x52, 0x0011, 0x15, "IDS_KEYBOARD_R"},
    {0x01F, 0x53, 0x53, 0x0012, 0x16, "IDS_KEYBOARD_S"},
    {0x014, 0x54, 0x54, 0x0013, 0x17, "IDS_KEYBOARD_T"},
    {0x016, 0x55, 0x55, 0x0014, 0x18, "IDS_KEYBOARD_U"},
    {0x02F, 0x56, 0x56, 0x0015, 0x19, "IDS_KEYBOARD_V"},
    {0x011, 0x57, 0x57, 0x0016, 0x1A, "IDS_KEYBOARD_W"},
    {0x02D, 0x58, 0x58, 0x0017, 0x1B, "IDS_KEYBOARD_X"},
    {0x015, 0x59, 0x59, 0x0018, 0x1C, "IDS_KEYBOARD_Y"},
    {0x02C, 0x5A, 0x5A, 0x0019, 0x1D, "IDS_KEYBOARD_Z"},
    {0x002, 0x31, 0x31, 0x001A, 0x1E, "IDS_KEYBOARD_1"},
    {0x003, 0x32, 0x32, 0x001B, 0x1F, "IDS_KEYBOARD_2"},
    {0x004, 0x33, 0x33, 0x001C, 0x20, "IDS_KEYBOARD_3"},
    {0x005, 0x34, 0x34, 0x001D, 0x21, "IDS_KEYBOARD_4"},
    {0x006, 0x35, 0x35, 0x001E, 0x22, "IDS_KEYBOARD_5"},
    {0x007, 0x36, 0x36, 0x001F, 0x23, "IDS_KEYBOARD_6"},
    {0x008, 0x37, 0x37, 0x0020, 0x24, "IDS_KEYBOARD_7"},
    {0x009, 0x38, 0x38, 0x0021, 0x25, "IDS_KEYBOARD_8"},
    {0x00A, 0x39, 0x39, 0x0022, 0x26, "IDS_KEYBOARD_9"},
    {0x00B, 0x30, 0x30, 0x0023, 0x27, "IDS_KEYBOARD_0"},
    {0x01C, 0x0D, 0x0D, 0x0024, 0x28, "IDS_KEYBOARD_ENTER"},
    {0x001, 0x1B, 0x1B, 0x0025, 0x29, "IDS_KEYBOARD_ESC"},
    {0x00E, 0x08, 0x08, 0x0026, 0x2A, "IDS_KEYBOARD_BS"},
    {0x00F, 0x09, 0x09, 0x0027, 0x2B, "IDS_KEYBOARD_TAB"},
    {0x039, 0x20, 0x20, 0x0028, 0x2C, "IDS_KEYBOARD_SPACE"},
    {0x00C, 0xBD, 0xBD, 0x0029, 0x2D, "IDS_KEYBOARD_MINUS"},
    {0x00D, 0xBB, 0xBB, 0x002A, 0x2E, "IDS_KEYBOARD_EQU"},
    {0x01A, 0xDB, 0xDB, 0x002B, 0x2F, "IDS_KEYBOARD_SB1"},
    {0x01B, 0xDD, 0xDD, 0x002C, 0x30, "IDS_KEYBOARD_SB2"},
    {0x02B, 0xDC, 0xDC, 0x002D, 0x31, "IDS_KEYBOARD_AV"},
    {0x027, 0xBA, 0xBA, 0x002E, 0x33, "IDS_KEYBOARD_SEM"},
    {0x028, 0xDE, 0xDE, 0x002F, 0x34, "IDS_KEYBOARD_QUOT"},
    {0x029, 0xC0, 0xC0, 0x0030, 0x35, "IDS_KEYBOARD_AID1"},
    {0x033, 0xBC, 0xBC, 0x0031, 0x36, "IDS_KEYBOARD_COMMA"},
    {0x034, 0xBE, 0xBE, 0x0032, 0x37, "IDS_KEYBOARD_PER"},
    {0x035, 0xBF, 0xBF, 0x0033, 0x38, "IDS_KEYBOARD_VIR"},
    {0x03B, 0x70, 0x70, 0x0034, 0x3A, "IDS_KEYBOARD_F1"},
    {0x03C, 0x71, 0x71, 0x0035, 0x3B, "IDS_KEYBOARD_F2"},
    {0x03D, 0x72, 0x72, 0x0036, 0x3C, "IDS_KEYBOARD_F3"},
    {0x03E, 0x73, 0x73, 0x0037, 0x3D, "IDS_KEYBOARD_F4"},
    {0x03F, 0x74, 0x74, 0x0038, 0x3E, "IDS_KEYBOARD_F5"},
    {0x040, 0x75, 0x75, 0x0039, 0x3F, "IDS_KEYBOARD_F6"},
    {0x041, 0x76, 0x76, 0x003A, 0x40, "IDS_KEYBOARD_F7"},
    {0x042, 0x77, 0x77, 0x003B, 0x41, "IDS_KEYBOARD_F8"},
    {0x043, 0x78, 0x78, 0x003C, 0x42, "IDS_KEYBOARD_F9"},
    {0x044, 0x79, 0x79, 0x003D, 0x43, "IDS_KEYBOARD_F10"},
    {0x057, 0x7A, 0x7A, 0x003E, 0x44, "IDS_KEYBOARD_F11"},
    {0x058, 0x7B, 0x7B, 0x003F, 0x45, "IDS_KEYBOARD_F12"},
    {0x137, 0x2C, 0x2C, 0x0040, 0x46, "IDS_KEYBOARD_PRINT"},
    {0x045, 0x13, 0x13, 0x0041, 0x48, "IDS_KEYBOARD_PAUSE"},
    {0x146, 0x03, 0x03, 0x0042, 0x48, "IDS_KEYBOARD_BREAK"},
    {0x152, 0x2D, 0x2D, 0x0043, 0x49, "IDS_KEYBOARD_INSERT"},
    {0x153, 0x2E, 0x2E, 0x0044, 0x4C, "IDS_KEYBOARD_DELETE"},
    {0x147, 0x24, 0x24, 0x0045, 0x4A, "IDS_KEYBOARD_HOME"},
    {0x14F, 0x23, 0x23, 0x0046, 0x4D, "IDS_KEYBOARD_END"},
    {0x149, 0x21, 0x21, 0x0047, 0x4B, "IDS_KEYBOARD_PAGE_UP"},
    {0x151, 0x22, 0x22, 0x0048, 0x4E, "IDS_KEYBOARD_PAGE_DOWN"},
    {0x148, 0x26, 0x26, 0x0049, 0x52, "IDS_KEYBOARD_UP"},
    {0x150, 0x28, 0x28, 0x004A, 0x51, "IDS_KEYBOARD_DOWN"},
    {0x14B, 0x25, 0x25, 0x004B, 0x50, "IDS_KEYBOARD_LEFT"},
    {0x14D, 0x27, 0x27, 0x004C, 0x4F, "IDS_KEYBOARD_RIGHT"},
    {0x046, 0x91, 0x91, 0x004D, 0x47, "IDS_KEYBOARD_SCROLL"},
    {0x03A, 0x14, 0x14, 0x004E, 0x39, "IDS_KEYBOARD_CAPS"},
    {0x145, 0x90, 0x90, 0x004F, 0x53, "IDS_KEYBOARD_NUM"},
    {0x135, 0x6F, 0x6F, 0x0050, 0x54, "IDS_KEYBOARD_S_VIR"},
    {0x037, 0x6A, 0x6A, 0x0051, 0x55, "IDS_KEYBOARD_S_AST"},
    {0x04A, 0x6D, 0x6D, 0x0052, 0x56, "IDS_KEYBOARD_S_MINUS"},
    {0x04E, 0x6B, 0x6B, 0x0053, 0x57, "IDS_KEYBOARD_S_PLUS"},
    {0x11C, 0x0D, 0x0D, 0x0054, 0x58, "IDS_KEYBOARD_S_ENTER"},
    {0x04F, 0x61, 0x23, 0x0055, 0x59, "IDS_KEYBOARD_S_1"},
    {0x050, 0x62, 0x28, 0x0056, 0x5A, "IDS_KEYBOARD_S_2"},
    {0x051, 0x63, 0x22, 0x0057, 0x5B, "IDS_KEYBOARD_S_3"},
    {0x04B, 0x64, 0x25, 0x0058, 0x5C, "IDS_KEYBOARD_S_4"},
    {0x04C, 0x65, 0x0C, 0x0059, 0x5D, "IDS_KEYBOARD_S_5"},
    {0x04D, 0x66, 0x27, 0x005A, 0x5E, "IDS_KEYBOARD_S_6"},
    {0x047, 0x67, 0x24, 0x005B, 0x5F, "IDS_KEYBOARD_S_7"},
    {0x048, 0x68, 0x26, 0x005C, 0x60, "IDS_KEYBOARD_S_8"},
    {0x049, 0x69, 0x21, 0x005D, 0x61, "IDS_KEYBOARD_S_9"},
    {0x052, 0x60, 0x2D, 0x005E, 0x62, "IDS_KEYBOARD_S_0"},
    {0x053, 0x6E, 0x2E, 0x005F, 0x63, "IDS_KEYBOARD_S_DEL"},
    {0x056, 0xE2, 0xE2, 0x0060, 0x64, "IDS_KEYBOARD_K45"},
    {0x15D, 0x5D, 0x5D, 0x0061, 0x65, "IDS_KEYBOARD_APP"},
    {0x01D, 0xA2, 0xA2, 0x0062, 0xE0, "IDS_KEYBOARD_LCTRL"},
    {0x02A, 0xA0, 0xA0, 0x0063, 0xE1, "IDS_KEYBOARD_LSHIFT"},
    {0x038, 0xA4, 0xA4, 0x0064, 0xE2, "IDS_KEYBOARD_LALT"},
    {0x15B, 0x5B, 0x5B, 0x0065, 0xE3, "IDS_KEYBOARD_LWIN"},
    {0x11D, 0xA3, 0xA3, 0x0066, 0xE4, "IDS_KEYBOARD_RCTRL"},
    {0x036, 0xA1, 0xA1, 0x0067, 0xE5, "IDS_KEYBOARD_RSHIFT"},
    {0x138, 0xA5, 0xA5, 0x0068, 0xE6, "IDS_KEYBOARD_RALT"},
    {0x15C, 0x5C, 0x5C, 0x0069, 0xE7, "IDS_KEYBOARD_RWIN"},
    {0x171, 0x01, 0x01, 0x006A, 0xF1, "IDS_KEYBOARD_MOU_LEFT"},
    {0x172, 0x02, 0x02, 0x006B, 0xF2, "IDS_KEYBOARD_MOU_RIGHT"},
    {0x173, 0x04, 0x04, 0x006C, 0xF3, "IDS_KEYBOARD_MOU_MIDDLE"},
    {0x161, 0xD1, 0xD1, 0x006D, 0xF4, "IDS_KEYBOARD_ROLL_UP"},
    {0x162, 0xD2, 0xD2, 0x006E, 0xF5, "IDS_KEYBOARD_ROLL_DOWN"},
    {0x136, 0xA1, 0xA1, 0x0067, 0xE5, "IDS_KEYBOARD_RSHIFT"},
    {0x15E, 0xFF, 0xFF, 0x8001, 0x81, "IDS_KEYBOARD_POWER"},
    {0x15F, 0x5F, 0x5F, 0x8002, 0x82, "IDS_KEYBOARD_SLEEP"},
    {0x163, 0xFF, 0xFF, 0x8003, 0x83, "IDS_KEYBOARD_WAKE"},
    {0x170, 0x8A, 0x8A, 0x8004, 0x00, "IDS_KEYBOARD_MOU_DBCLICK"},
    {0x16E, 0x88, 0x88, 0x8005, 0x00, "IDS_KEYBOARD_MOU_PANLEFT"},
    {0x16F, 0x89, 0x89, 0x8006, 0x00, "IDS_KEYBOARD_MOU_PANRIGHT"},
    {0x174, 0x8B, 0x8B, 0x8007, 0xD2, "IDS_KEYBOARD_FUNC_ZOOMOUT"},
    {0x175, 0x8C, 0x8C, 0x8008, 0xD3, "IDS_KEYBOARD_FUNC_ZOOMIN"},
    {0x176, 0x97, 0x97, 0x8009, 0x00, "IDS_KEYBOARD_FUNC_COPY"},
    {0x177, 0x98, 0x98, 0x800A, 0x00, "IDS_KEYBOARD_FUNC_CUT"},
    {0x178, 0x99, 0x99, 0x800B, 0x00, "IDS_KEYBOARD_FUNC_PASTE"},
    {0x179, 0x9A, 0x9A, 0x800C, 0x00, "IDS_KEYBOARD_FUNC_MINI"},
    {0x17A, 0x9B, 0x9B, 0x800D, 0x00, "IDS_KEYBOARD_FUNC_MAXI"},
    {0x17B, 0x9C, 0x9C, 0x800E, 0xD4, "IDS_KEYBOARD_FUNC_WORD"},
    {0x17C, 0x9D, 0x9D, 0x800F, 0xD5, "IDS_KEYBOARD_FUNC_EXCEL"},
    {0x17D, 0x9E, 0x9E, 0x8010, 0x00, "IDS_KEYBOARD_FUNC_POWERPOINT"},
    {0x17E, 0x9F, 0x9F, 0x8011, 0x00, "IDS_KEYBOARD_FUNC_CALENDAR"},
    {0x054, 0x2C, 0x2C, 0x8012, 0x00, "IDS_KEYBOARD_SYSREQ"},
    {0x07D, 0xFF, 0xFF, 0x8013, 0x89, "IDS_KEYBOARD_K14"},
    {0x073, 0xC1, 0xC1, 0x8014, 0x87, "IDS_KEYBOARD_K56"},
    {0x07E, 0xC2, 0xC2, 0x8015, 0x85, "IDS_KEYBOARD_K107"},
    {0x07B, 0xEB, 0xEB, 0x8016, 0x8B, "IDS_KEYBOARD_N_CHG"},
    {0x079, 0xFF, 0xFF, 0x8017, 0x8A, "IDS_KEYBOARD_CHG"},
    {0x070, 0xFF, 0xFF, 0x8018, 0x88, "IDS_KEYBOARD_ROMA"},
    {0x071, 0xE9, 0xE9, 0x8019, 0x91, "IDS_KEYBOARD_KL"},
    {0x072, 0xFF, 0xFF, 0x801A, 0x90, "IDS_KEYBOARD_KR"},
    {0x16B, 0xB6, 0xB6, 0x801B, 0xC5, "MEDIA_MY_PC_16"},
    {0x121, 0xB7, 0xB7, 0x801C, 0xC4, "MEDIA_CALC_17"},
    {0x16C, 0xB4, 0xB4, 0x801D, 0xC3, "MEDIA_MAIL_18"},
    {0x16D, 0xB5, 0xB5, 0x801E, 0xC2, "MEDIA_PALYER_1"},
    {0x122, 0xB3, 0xB3, 0x801F, 0xCE, "MEDIA_PALY_PAUSE_2"},
    {0x124, 0xB2, 0xB2, 0x8020, 0xCF, "MEDIA_STOP_PALY_3"},
    {0x110, 0xB1, 0xB1, 0x8021, 0xD0, "MEDIA_PREV_TRACK_4"},
    {0x119, 0xB0, 0xB0, 0x8022, 0xD1, "MEDIA_Next_TRACK_5"},
    {0x130, 0xAF, 0xAF, 0x8023, 0xC0, "MEDIA_V_ADD_7"},
    {0x12E, 0xAE, 0xAE, 0x8024, 0xC1, "MEDIA_V_LOW_6"},
    {0x120, 0xAD, 0xAD, 0x8025, 0xCD, "MEDIA_MUTE_8"},
    {0x132, 0xAC, 0xAC, 0x8026, 0xC7, "MEDIA_WWW_HOME_9"},
    {0x167, 0xA8, 0xA8, 0x8027, 0xCB, "MEDIA_WWW_REFRESH_10"},
    {0x168, 0xA9, 0xA9, 0x8028, 0xCA, "MEDIA_WWW_STOP_11"},
    {0x16A, 0xA6, 0xA6, 0x8029, 0xC8, "MEDIA_WWW_BACK_12"},
    {0x169, 0xA7, 0xA7, 0x802A, 0xC9, "MEDIA_WWW_FORWARD_13"},
    {0x166, 0xAB, 0xAB, 0x802B, 0xCC, "MEDIA_WWW_FAVORITE_14"},
    {0x165, 0xAA, 0xAA, 0x802C, 0xC6, "MEDIA_WWW_SEARCH_15"},
    {0x064, 0x7C, 0x7C, 0x802D, 0x00, ""},
};

// Rows are placed by code, not by list position, so the order of kKeySpecs does not affect the
// result. Rows that no key claims keep their defaults, and their kNoKeyId is what empty() tests. A
// second entry for the same row would silently overwrite the first; keySpecsAreConsistent rules
// that out.
constexpr std::array<KeyTableRow, kKeyTableRows> buildKeyTable() {
    std::array<KeyTableRow, kKeyTableRows> table{};
    for (const KeySpec& spec : kKeySpecs) {
        KeyTableRow& row = table[keyRowFromCode(spec.code)];
        row.primaryVk = spec.primaryVk;
        row.secondaryVk = spec.secondaryVk;
        row.keyId = spec.keyId;
        row.usageByte = spec.usageByte;
        row.nameKey = spec.nameKey;
    }
    return table;
}

// The constant-expression copy of the table. buildVkTable reads this one because the exported
// KeyTable is only declared const in the header and cannot be used in constant evaluation.
constexpr std::array<KeyTableRow, kKeyTableRows> kKeyTable = buildKeyTable();

// Comparing codes is enough to keep rows apart. Each code must come back unchanged from its row,
// and a row gives back just one code, so two different codes that pass the first test cannot share
// a row.
constexpr bool keySpecsAreConsistent() {
    for (std::size_t i = 0; i < std::size(kKeySpecs); ++i) {
        const KeyCode code = kKeySpecs[i].code;
        // Every code must have a row of its own in the key table ...
        if (code == 0 || code >= 0x180 || codeFromKeyRow(keyRowFromCode(code)) != code)
            return false;
        // ... and no two keys may claim the same row.
        for (std::size_t j = 0; j < i; ++j)
            if (kKeySpecs[j].code == code) return false;
    }
    return true;
}
// An inconsistent entry in kKeySpecs stops the build here rather than misplacing a key at run
// time.
static_assert(keySpecsAreConsistent());
// 111 picker keys, the second Right Shift row and 45 special keys (0x8001..0x802D) make 157
// entries. Adding a key means changing this sum as well.
static_assert(std::size(kKeySpecs) == kPickerKeyCount + 1 + 45);

// The virtual-key codes the hook never delivers for a key: mouse buttons, VK_CLEAR, the "no
// virtual key" value and the pseudo codes of the keyboard's own functions.
constexpr bool vkHasNoKey(unsigned vk) {
    return vk == 0x01 || vk == 0x02 || vk == 0x04 || vk == 0x0C || vk == 0xFF ||
           (vk >= 0x88 && vk <= 0x8C) || (vk >= 0x97 && vk <= 0x9F);
}

// Inverts the primary virtual-key column only. Secondary codes are left out, so 0x23 stands for
// End and not for keypad 1, which keyCodeFromKeystroke recognises by its scan code. Row numbers
// end at 255 and therefore fit the byte entries.
constexpr std::array<std::uint8_t, 256> buildVkTable() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned vk = 0; vk < 256; ++vk) {
        if (vkHasNoKey(vk)) continue;
        for (unsigned row = 0; row < kKeyTableRows; ++row) {
            if (!kKeyTable[row].empty() && kKeyTable[row].primaryVk == vk) {
                table[vk] = static_cast<std::uint8_t>(row);
                // Stopping at the first match gives a shared code to the lowest row. Enter and Num
                // Enter both list 0x0D, so only one of them can be reached through this table.
                break;
            }
        }
    }
    // The generic modifier codes stand for the left-hand keys, and the Print Screen code for
    // Print Screen rather than Sys Req, which comes first in row order.
    table[0x10] = static_cast<std::uint8_t>(keyRowFromCode(keycode::kLeftShift));
    table[0x11] = static_cast<std::uint8_t>(keyRowFromCode(keycode::kLeftCtrl));
    table[0x12] = static_cast<std::uint8_t>(keyRowFromCode(keycode::kLeftAlt));
    table[0x2C] = static_cast<std::uint8_t>(keyRowFromCode(keycode::kPrintScreen));
    return table;
}

// The position is the meaning: slot i belongs to usage byte 0xC0 + i, so moving an entry would
// attach its usage to another key. The first 18 slots are filled and the other 14 are 0.
constexpr std::array<std::uint16_t, 32> kConsumerUsages = {
    0x0E9, 0x0EA, 0x183, 0x18A, 0x192, 0x194, 0x221, 0x223, 0x224,
    0x225, 0x226, 0x227, 0x22A, 0x0E2, 0x0CD, 0x0B7, 0x0B6, 0x0B5,
};

// The first row whose usage byte is `byte`; row 0 is empty, so byte 0 yields row 0.
KeyRow firstRowWithUsageByte(std::uint16_t byte) {
    for (KeyRow row = 0; row < kKeyTableRows; ++row)
        if (KeyTable[row].usageByte == byte) return row;
    return 0;
}

// Length of the UTF-8 sequence led by `lead` (1 for stray continuation bytes).
std::size_t utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0 && lead < 0xF0) return 3;
    if (lead >= 0xC0 && lead < 0xE0) return 2;
    return 1;
}

// Keeps at most `capacity - 1` characters, cutting only between UTF-8 sequences.
void cutToCapacity(std::string& text, std::size_t capacity) {
    // Without this case, capacity - 1 would wrap to the largest size and nothing would be cut.
    if (capacity == 0) {
        text.clear();
        return;
    }
    std::size_t characters = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (characters == capacity - 1) {
            text.resize(pos);
            return;
        }
        const std::size_t length = utf8SequenceLength(static_cast<unsigned char>(text[pos]));
        // A sequence broken off at the end of the text may claim more bytes than are left; the
        // minimum keeps pos within the string.
        pos = std::min(text.size(), pos + length);
        ++characters;
    }
}

} // namespace

// constinit guarantees that the three tables are filled before any dynamic initialisation runs, so
// start-up code in other source files can already use them.
constinit const std::array<KeyTableRow, kKeyTableRows> KeyTable = kKeyTable;
constinit const std::array<std::uint16_t, 32> ConsumerUsageTable = kConsumerUsages;
constinit const std::array<std::uint8_t, 256> VkTable = buildVkTable();

// The pointer refers to the static table and never expires. A code inside the table that belongs
// to no key still gives a non-null pointer, to an empty row, so callers that need a real key must
// also test empty().
const KeyTableRow* keyTableRow(KeyCode code) {
    const KeyRow row = keyRowFromCode(code);
    return row < kKeyTableRows ? &KeyTable[row] : nullptr;
}

// The result is kNoKeyId both for a row beyond the table and for an empty row.
KeyId keyIdFromCode(KeyCode code) {
    const KeyTableRow* row = keyTableRow(code);
    return row ? row->keyId : kNoKeyId;
}

KeyCode keyCodeFromKeyId(KeyId id) {
    // Empty rows carry kNoKeyId themselves, so searching for it would match one of them.
    if (id == kNoKeyId) return 0;
    for (KeyRow row = 0; row < kKeyTableRows; ++row)
        if (KeyTable[row].keyId == id) return codeFromKeyRow(row);
    return 0;
}

// A virtual key without a key holds row 0 in VkTable, the same row that stands for "no key"
// elsewhere.
KeyCode keyCodeFromVk(std::uint32_t vk) {
    return vk < VkTable.size() ? codeFromKeyRow(VkTable[vk]) : 0;
}

// Two candidates compete: the key the virtual code stands for and the one the scan code names. The
// scan code is more exact but is trusted only where a table supports it; otherwise the virtual
// key's answer is returned.
KeyCode keyCodeFromKeystroke(std::uint32_t vk, std::uint32_t flags) {
    const KeyCode fromVk = keyCodeFromVk(vk);
    // Keeps the scan byte and puts the extended flag directly above it as bit 8, which is the form
    // of a KeyCode. A word of 0x011C0001 gives 0x11C, Num Enter; the bits above the flag are
    // masked off.
    const auto scan = static_cast<KeyCode>((flags >> 16) & 0x1FF);
    // Right Shift reports scan 0x36 with or without the extended flag; its first row wins.
    if (scan == keycode::kRightShift) return keycode::kRightShift;
    // 0xFF is the value of keys without a virtual key, so the scan code is the only information
    // left. It is returned without checking that the table has a row for it.
    if (vk == 0xFF) return scan;
    // With no scan byte in the word, only the virtual key can name the key.
    if ((scan & 0xFF) == 0) return fromVk;
    // The scan code decides whenever it agrees with the virtual key: that tells apart keys
    // sharing a virtual key (Enter and Num Enter, left and right modifiers, the keypad with Num
    // Lock off through its secondary code).
    // Empty rows (including the one every non-key scan code lands on) carry virtual key 0 and
    // must not vouch for a scan code.
    if (const KeyTableRow* row = keyTableRow(scan); row && !row->empty()) {
        // Virtual key 0x23 with scan 0x04F matches the secondary code of keypad 1 and gives 0x04F,
        // whereas fromVk would say End. Virtual key 0x0D with scan 0x11C matches the primary code
        // and gives Num Enter.
        if (row->primaryVk == vk || row->secondaryVk == vk) return scan;
    }
    // Covers virtual keys that no row lists, such as the generic modifiers set by hand in
    // buildVkTable. The comparison leaves out the extended bit, but the scan code is returned with
    // it.
    if (vk < VkTable.size() && VkTable[vk] == (scan & 0xFF)) return scan;
    return fromVk;
}

// The byte's range selects the page: A (0x04) gives page 7 with usage 0x04, Power (0x81) gives
// page 1, and the left mouse button (0xF1) gives page 2. A code without a row or without a byte
// gives the pair 0, 0.
UsagePair usageFromKeyCode(KeyCode code) {
    const KeyTableRow* row = keyTableRow(code);
    const std::uint8_t byte = row ? row->usageByte : 0;
    if (byte == 0 || byte == 0xFF) return {usagepage::kNone, 0};
    if (byte >= 0x81 && byte <= 0x83) return {usagepage::kGenericDesktop, byte};
    if (byte >= 0xF1 && byte <= 0xF8) return {usagepage::kMouseFunction, byte};
    // Consumer slot bytes travel on the keyboard page too: that is how the keyboard stores a
    // media key given as a plain key.
    return {usagepage::kKeyboard, byte};
}

// Each page first reduces the usage to a table byte, and one search then finds the key. Byte 0
// means "no key" throughout, so unhandled pages, including the mouse function page, end in the
// check below and return 0.
KeyCode keyCodeFromUsage(std::uint16_t page, std::uint16_t usage) {
    std::uint16_t byte = 0;
    switch (page) {
    case usagepage::kKeyboard:
        // Taken over unchanged, so media bytes are found on this page as well: usage 0xC2 here
        // leads to the same key as consumer usage 0x183.
        byte = usage;
        break;
    case usagepage::kGenericDesktop:
        byte = (usage >= 0x81 && usage <= 0x83) ? usage : 0;
        break;
    case usagepage::kConsumer:
        // The unused slots hold 0; they stand for no usage, so usage 0 must not find them (it
        // would otherwise name the keys whose bytes follow the used slots, Zoom- first).
        if (usage == 0) break;
        for (std::size_t slot = 0; slot < ConsumerUsageTable.size(); ++slot) {
            if (ConsumerUsageTable[slot] == usage) {
                // Usage 0x183 sits in slot 2, which makes byte 0xC2 and finds the row of code
                // 0x16D.
                byte = static_cast<std::uint16_t>(kConsumerUsageByteFirst + slot);
                break;
            }
        }
        break;
    default:
        break;
    }
    // A keyboard-page usage above 0xFF matches no row rather than a truncated one.
    if (byte == 0 || byte > 0xFF) return 0;
    return codeFromKeyRow(firstRowWithUsageByte(byte));
}

// Gives an empty view both for a code beyond the table and for a row without a name key; keyName
// treats the two alike.
std::string_view keyNameKey(KeyCode code) {
    const KeyTableRow* row = keyTableRow(code);
    return row ? row->nameKey : std::string_view{};
}

std::string keyName(KeyCode code, const TextLookup& texts, std::size_t capacity) {
    std::string name;
    const std::string_view nameKey = keyNameKey(code);
    if (!nameKey.empty()) name = texts.text(nameKey);
    // Reached when the key has no name key and also when the lookup returned an empty text, so a
    // gap in a translation still shows the code.
    if (name.empty()) name = formatWithInteger(texts.text("UNKNOWN_KEY"), code);
    // The cut comes last so that the fallback text obeys the capacity too.
    cutToCapacity(name, capacity);
    return name;
}

std::string keyIdName(KeyId id, const TextLookup& texts) {
    // Without this check the loop would stop at the first empty row, since those rows carry the
    // same id.
    if (id == kNoKeyId) return {};
    for (const KeyTableRow& row : KeyTable) {
        // The search ends at the first row with the id, whether or not that row has a name. Unlike
        // keyName, this function has no fallback text, so the caller must expect an empty result.
        if (row.keyId == id) return row.nameKey.empty() ? std::string{} : texts.text(row.nameKey);
    }
    return {};
}

} // namespace tavrix
