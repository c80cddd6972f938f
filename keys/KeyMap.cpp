/*
 * Translates between the keyboard's three-byte map entries and the per-key assignment records, in
 * both directions. The factory map links the two: its entry at a position names the key there, the
 * key's code gives the record's row, and the record or the changed entry says what the key does.
 * buildKeyMapBlock and decodeKeyMap both walk the positions this way, so a map should be decoded
 * against the same factory map it was built from. The round trip loses detail, because some kinds
 * of record share an entry form. The tables here are constant, and the functions keep no state
 * between calls.
 */
#include "keys/KeyMap.h"

#include "keys/KeyTable.h"

#include <algorithm>

namespace tavrix {

namespace {

// All three bytes are zero, and entryKeyCode gives 0 for it, so a position whose factory entry is
// this one never takes an assignment.
constexpr KeyMapEntry kNoFunction{};

constexpr KeyMapEntry key(std::uint8_t usage) {
    return {entry::kKey, entry::kKeyUsage, usage};
}
constexpr KeyMapEntry modifier(std::uint8_t bit) {
    return {entry::kKey, entry::kModifier, bit};
}

// The factory map of the keyboard as shipped, for use before a keyboard has been read. Positions
// 63..125 hold no function.
constexpr KeyMapBlock buildBuiltInDefaultMatrix() {
    KeyMapBlock block{};
    const KeyMapEntry firstPositions[] = {
        // 0..7: the keyboard's own entries, then two unused positions
        {0x05, 0x00, 0x00},
        {0x05, 0x00, 0x00},
        {0x05, 0x00, 0x00},
        {0x05, 0x00, 0x00},
        {0x05, 0x00, 0x00},
        {0x05, 0x00, 0x00},
        kNoFunction,
        kNoFunction,
        // 8..15: Esc, grave accent, Tab, Caps Lock, Left Shift, Left Ctrl
        key(0x29),
        key(0x35),
        key(0x2B),
        key(0x39),
        modifier(0x02),
        modifier(0x01),
        kNoFunction,
        kNoFunction,
        // 16..23: F1, 1, Q, A, Z, Left Win
        key(0x3A),
        key(0x1E),
        key(0x14),
        key(0x04),
        key(0x1D),
        modifier(0x08),
        kNoFunction,
        kNoFunction,
        // 24..31: F2, 2, W, S, X, Left Alt
        key(0x3B),
        key(0x1F),
        key(0x1A),
        key(0x16),
        key(0x1B),
        modifier(0x04),
        kNoFunction,
        kNoFunction,
        // 32..39: F3, 3, E, D, C, Space, Print Screen
        key(0x3C),
        key(0x20),
        key(0x08),
        key(0x07),
        key(0x06),
        key(0x2C),
        key(0x46),
        kNoFunction,
        // 40..47: F4, 4, R, F, V, Right Alt, Scroll Lock
        key(0x3D),
        key(0x21),
        key(0x15),
        key(0x09),
        key(0x19),
        modifier(0x40),
        key(0x47),
        kNoFunction,
        // 48..55: F5, 5, T, G, B, the keyboard's own 05 02 02, =
        key(0x3E),
        key(0x22),
        key(0x17),
        key(0x0A),
        key(0x05),
        {0x05, 0x02, 0x02},
        key(0x2E),
        kNoFunction,
        // 56..62: F6, 6, Y, H, N, App, Pause
        key(0x3F),
        key(0x23),
        key(0x1C),
        key(0x0B),
        key(0x11),
        key(0x65),
        key(0x48)};
    // Position is given by place in the list alone, so one entry left out would move every later
    // key to its neighbour's position. The count stops that at compile time.
    static_assert(std::size(firstPositions) == 63);
    for (std::size_t pos = 0; pos < std::size(firstPositions); ++pos)
        block[pos] = firstPositions[pos];
    return block;
}

// Built at compile time with static lifetime, so the reference builtInDefaultMatrix hands out
// stays valid and does not depend on initialization order.
constexpr KeyMapBlock kBuiltInDefaultMatrix = buildBuiltInDefaultMatrix();

// The index is the bit number, and both modifierKeyCode and modifierBit rely on it: Right Alt at
// index 6 is bit 0x40. Reordering the list would change which modifier is sent and read.
constexpr std::array<KeyCode, 8> kModifierKeys = {
    keycode::kLeftCtrl,  keycode::kLeftShift,  keycode::kLeftAlt,  keycode::kLeftWin,
    keycode::kRightCtrl, keycode::kRightShift, keycode::kRightAlt, keycode::kRightWin};

// One row serves both directions: encodeAssignment searches by code to get the two bytes, and
// mouseKeyCode searches by the bytes to get the code.
struct MouseForm {
    KeyCode code;
    std::uint8_t subKind;
    std::uint8_t value;
};

constexpr std::array<MouseForm, 5> kMouseForms = {{
    {keycode::kMouseLeft, entry::kMouseButton, 0x01},
    {keycode::kMouseRight, entry::kMouseButton, 0x02},
    {keycode::kMouseMiddle, entry::kMouseButton, 0x04},
    {keycode::kWheelUp, entry::kMouseWheel, 0x01},
    {keycode::kWheelDown, entry::kMouseWheel, 0xFF},
}};

// Both bytes must match exactly, so a button value with two bits set, such as 0x03, gives 0.
KeyCode mouseKeyCode(std::uint8_t subKind, std::uint8_t value) {
    for (const MouseForm& form : kMouseForms)
        if (form.subKind == subKind && form.value == value) return form.code;
    return 0;
}

// For consumer and system entries the last two bytes are one little-endian number: sub-kind 0x83
// with value 0x01 is usage 0x183.
std::uint16_t usageOfEntry(const KeyMapEntry& e) {
    return static_cast<std::uint16_t>(e.subKind | (e.value << 8));
}

} // namespace

// Media records store an index into this table, so moving or inserting a row changes what existing
// records mean: 7 stands for usage 0x0E2 only while that row stays eighth. Each usage occurs once,
// which keeps the reverse search unambiguous.
constinit const std::array<MediaFunction, kMediaFunctionCount> MediaTable = {{
    {0x16D, "MEDIA_PALYER_1", 0x183},
    {0x122, "MEDIA_PALY_PAUSE_2", 0x0CD},
    {0x124, "MEDIA_STOP_PALY_3", 0x0B7},
    {0x110, "MEDIA_PREV_TRACK_4", 0x0B6},
    {0x119, "MEDIA_Next_TRACK_5", 0x0B5},
    {0x12E, "MEDIA_V_LOW_6", 0x0EA},
    {0x130, "MEDIA_V_ADD_7", 0x0E9},
    {0x120, "MEDIA_MUTE_8", 0x0E2},
    {0x132, "MEDIA_WWW_HOME_9", 0x223},
    {0x167, "MEDIA_WWW_REFRESH_10", 0x227},
    {0x168, "MEDIA_WWW_STOP_11", 0x226},
    {0x16A, "MEDIA_WWW_BACK_12", 0x224},
    {0x169, "MEDIA_WWW_FORWARD_13", 0x225},
    {0x166, "MEDIA_WWW_FAVORITE_14", 0x22A},
    {0x165, "MEDIA_WWW_SEARCH_15", 0x221},
    {0x16B, "MEDIA_MY_PC_16", 0x194},
    {0x121, "MEDIA_CALC_17", 0x192},
    {0x16C, "MEDIA_MAIL_18", 0x18A},
}};

const DefaultMatrix& builtInDefaultMatrix() {
    return kBuiltInDefaultMatrix;
}

// The span's fixed length makes the size part of the type, so the loop needs no bounds check.
// Position 125 ends at byte 377, the last of 378.
KeyMapBlock readKeyMapBlock(std::span<const std::uint8_t, kKeyMapBlockBytes> bytes) {
    KeyMapBlock block;
    for (std::size_t pos = 0; pos < kKeyMapPositions; ++pos) {
        const std::uint8_t* p = bytes.data() + pos * kKeyMapEntryBytes;
        block[pos] = {p[0], p[1], p[2]};
    }
    return block;
}

// Sets all 378 bytes, so the caller need not clear the buffer first.
void writeKeyMapBlock(const KeyMapBlock& block, std::span<std::uint8_t, kKeyMapBlockBytes> bytes) {
    for (std::size_t pos = 0; pos < kKeyMapPositions; ++pos) {
        std::uint8_t* p = bytes.data() + pos * kKeyMapEntryBytes;
        p[0] = block[pos].category;
        p[1] = block[pos].subKind;
        p[2] = block[pos].value;
    }
}

// The lowest set bit wins: 0x06 gives Left Shift, and Left Alt is dropped.
KeyCode modifierKeyCode(std::uint8_t bits) {
    for (std::size_t i = 0; i < kModifierKeys.size(); ++i)
        if (bits & (1u << i)) return kModifierKeys[i];
    return 0;
}

std::uint8_t modifierBit(KeyCode code) {
    for (std::size_t i = 0; i < kModifierKeys.size(); ++i)
        if (kModifierKeys[i] == code) return static_cast<std::uint8_t>(1u << i);
    return 0;
}

// Macro entries fall through to 0. That is why the category 0x05 entries of the factory map,
// positions 0..5 and 53 in the built-in one, are never treated as assignable keys.
KeyCode entryKeyCode(const KeyMapEntry& e) {
    switch (e.category) {
    case entry::kMouse:
        return mouseKeyCode(e.subKind, e.value);
    case entry::kKey:
        return e.subKind == entry::kKeyUsage ? keyCodeFromUsage(usagepage::kKeyboard, e.value)
                                             : modifierKeyCode(e.value);
    case entry::kConsumer:
        return keyCodeFromUsage(usagepage::kConsumer, usageOfEntry(e));
    case entry::kSystem:
        return keyCodeFromUsage(usagepage::kGenericDesktop, usageOfEntry(e));
    // The keyboard counts slots from 1, the codes from 0: value 10 becomes slot 9, code 0x209,
    // which is G1 of bank B.
    case entry::kMacroKey:
        // Only slots 1..18 exist; any other number would land on a record no key owns.
        if (e.subKind == entry::kMacroKeySlot && e.value >= 1 && e.value <= kMacroKeySlotCount)
            return macroKeySlotCode(e.value - 1u);
        return 0;
    default:
        return 0;
    }
}

bool matrixHoldsRow(const DefaultMatrix& defaults, KeyRow row) {
    // Row 0 belongs to no key, whatever a code outside the tables would map to.
    if (row == 0) return false;
    // Takes the same way from entry to row as buildKeyMapBlock, so for rows inside the assignment
    // table the two agree on which records are used.
    return std::any_of(defaults.begin(), defaults.end(), [row](const KeyMapEntry& e) {
        const KeyCode code = entryKeyCode(e);
        return code != 0 && keyRowFromCode(code) == row;
    });
}

std::optional<std::size_t> mediaIndexFromUsage(std::uint16_t usage) {
    for (std::size_t i = 0; i < MediaTable.size(); ++i)
        if (MediaTable[i].consumerUsage == usage) return i;
    return std::nullopt;
}

KeyMapEntry encodeAssignment(const KeyAssignment& record, const KeyMapEntry& defaultEntry,
                             const MacroIndexOfId& macroIndexOfId) {
    switch (record.kind) {
    // A program launch is sent as the factory entry, so reading the map back yields Default and
    // the launch is known only to the record.
    case AssignmentKind::Default:
    case AssignmentKind::LaunchProgram:
        return defaultEntry;
    // A text block silences the key on the keyboard and is read back as Disabled.
    case AssignmentKind::Disabled:
    case AssignmentKind::TextBlock:
        return kNoFunction;
    case AssignmentKind::SingleKey: {
        // Checked before the cast, which would cut 0x1001C down to 0x01C and send Enter.
        if (record.value > 0xFFFF) return {entry::kKey, entry::kKeyUsage, 0};
        const auto target = static_cast<KeyCode>(record.value);
        // Modifiers and mouse functions have entry forms of their own, so they are tried before
        // the keyboard usage: Left Ctrl becomes 02 01 01.
        if (const std::uint8_t bit = modifierBit(target)) return modifier(bit);
        for (const MouseForm& form : kMouseForms)
            if (form.code == target) return {entry::kMouse, form.subKind, form.value};
        const UsagePair usage = usageFromKeyCode(target);
        // The entry has room for a keyboard-page usage only. The low byte of a usage from another
        // page would name an unrelated key, so 0 is sent instead.
        return key(usage.page == usagepage::kKeyboard ? static_cast<std::uint8_t>(usage.usage) : 0);
    }
    case AssignmentKind::PlayMacro: {
        // Calling an empty std::function throws, so without a lookup the first position is used.
        const std::size_t index = macroIndexOfId ? macroIndexOfId(record.value) : 0;
        // The entry holds one byte; a position it cannot express plays the first macro, the
        // same answer the keyboard gets for an id that no longer exists.
        return {entry::kMacro, entry::kPlayMacro,
                static_cast<std::uint8_t>(index <= 0xFF ? index : 0)};
    }
    case AssignmentKind::StopMacro:
        return {entry::kMacro, entry::kStopMacro, 0};
    case AssignmentKind::Media:
        // An index past the table (only a damaged file holds one) leaves the key as made.
        if (record.value >= MediaTable.size()) return defaultEntry;
        // The casts split the usage, low byte first: index 0, usage 0x183, becomes 03 83 01.
        return {entry::kConsumer, static_cast<std::uint8_t>(MediaTable[record.value].consumerUsage),
                static_cast<std::uint8_t>(MediaTable[record.value].consumerUsage >> 8)};
    case AssignmentKind::FunctionKey:
        // Sending the low byte of a larger number would start a function nobody chose.
        if (record.value >= kFunctionKeyCount) return defaultEntry;
        return {entry::kMacro, entry::kFunction, static_cast<std::uint8_t>(record.value)};
    }
    // Kinds no version of the program writes: keep the factory function.
    return defaultEntry;
}

KeyMapBlock buildKeyMapBlock(const AssignmentTable& table, const DefaultMatrix& defaults,
                             const MacroIndexOfId& macroIndexOfId) {
    // Starting from a copy means each position skipped below keeps its factory bytes.
    KeyMapBlock block = defaults;
    for (std::size_t pos = 0; pos < kKeyMapPositions; ++pos) {
        // The key comes from the factory entry, never from a record. In the built-in map position
        // 45 holds modifier 0x40, so its code is 0x138 and its record is row 184.
        const KeyCode code = entryKeyCode(defaults[pos]);
        if (code == 0) continue;
        const KeyRow row = keyRowFromCode(code);
        // Row 0 is what codes outside the key ranges fold to, so using it would give such
        // positions a record that belongs to no key.
        if (row == 0 || row >= table.size()) continue;
        block[pos] = encodeAssignment(table[row], defaults[pos], macroIndexOfId);
    }
    return block;
}

void decodeKeyMap(AssignmentTable& table, const KeyMapBlock& block, const DefaultMatrix& defaults) {
    // Only changed positions are written below, so without the reset, records of an earlier read
    // would survive for keys now at their factory function.
    resetAssignmentTable(table);
    for (std::size_t pos = 0; pos < kKeyMapPositions; ++pos) {
        const KeyMapEntry& e = block[pos];
        if (e == defaults[pos]) continue;
        // The factory entry says whose record to fill and the read entry what goes in it: where
        // the factory has Caps Lock and the map holds 02 01 01, the Caps Lock record becomes the
        // single key Left Ctrl.
        const KeyCode code = entryKeyCode(defaults[pos]);
        const KeyRow row = keyRowFromCode(code);
        if (code == 0 || row == 0 || row >= table.size()) continue;

        KeyAssignment& record = table[row];
        // Set first so that an entry no branch below recognises, and one with no function, leaves
        // the key Disabled rather than Default.
        record.kind = AssignmentKind::Disabled;
        switch (e.category) {
        case entry::kMacro:
            if (e.subKind == entry::kPlayMacro) {
                record.kind = AssignmentKind::PlayMacro;
                record.value = e.value + 1u; // macro ids are positions + 1 after a read
            } else if (e.subKind == entry::kStopMacro) {
                record.kind = AssignmentKind::StopMacro;
            } else if (e.subKind == entry::kFunction) {
                record.kind = AssignmentKind::FunctionKey;
                // Stored without a range check; encodeAssignment falls back to the factory entry
                // if the number is not below kFunctionKeyCount.
                record.value = e.value;
            }
            break;
        case entry::kConsumer:
            // A usage missing from MediaTable has no index to store, so the key stays Disabled.
            if (const auto index = mediaIndexFromUsage(usageOfEntry(e))) {
                record.kind = AssignmentKind::Media;
                record.value = static_cast<std::uint32_t>(*index);
            }
            break;
        case entry::kMouse:
            // A button or wheel value this program never writes has no key to show: no function.
            if (const KeyCode target = mouseKeyCode(e.subKind, e.value)) {
                record.kind = AssignmentKind::SingleKey;
                record.value = target;
            }
            break;
        case entry::kKey:
            if (e.subKind == entry::kKeyUsage) {
                if (const KeyCode target = keyCodeFromUsage(usagepage::kKeyboard, e.value)) {
                    record.kind = AssignmentKind::SingleKey;
                    record.value = target;
                }
            } else if (e.subKind == entry::kModifier) {
                record.kind = AssignmentKind::SingleKey;
                // A record holds one key, so a combination of modifier bits is reduced to its
                // lowest one, and the next apply sends only that.
                record.value = modifierKeyCode(e.value);
            }
            break;
        // System entries end here too: no assignment kind is set for them, so they stay Disabled.
        default:
            break;
        }
    }
}

} // namespace tavrix
