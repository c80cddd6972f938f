/*
 * Converts a list of macros to the keyboard's packed block and back, and fetches such a block from
 * the device. On the way out, the sizes computed for a list decide whether names fit, and the
 * builder then fills a buffer of the chosen length. On the way in, the header is read first to
 * learn the length, and the parser checks each offset and count before it uses them. Both
 * directions share the modifier and mouse tables, so a change to a row affects encoding and
 * decoding alike.
 */
#include "macros/MacroBlock.h"

#include "base/LittleEndian.h"
#include "base/TextLookup.h"
#include "device/DeviceBridge.h"
#include "keys/KeyTable.h"

#include <algorithm>
#include <limits>
#include <string>

namespace tavrix {

namespace {

using namespace macro_block;

struct Modifier {
    KeyCode code;
    std::uint8_t bit;
};
// The eight modifier keys in the order of their bits in the keyboard's modifier byte.
constexpr std::array<Modifier, 8> kModifiers = {{{0x1D, 0x01},
                                                 {0x2A, 0x02},
                                                 {0x38, 0x04},
                                                 {0x15B, 0x08},
                                                 {0x11D, 0x10},
                                                 {0x36, 0x20},
                                                 {0x138, 0x40},
                                                 {0x15C, 0x80}}};

struct MouseForm {
    KeyCode code;
    std::uint8_t usage; // mouse usage byte of the key table
    std::uint8_t d0;
    std::uint8_t d1;
};
// The encoder searches by usage and the decoder by the d0 and d1 pair, so both must stay unique
// across the rows.
constexpr std::array<MouseForm, 5> kMouseForms = {{{0x171, 0xF1, 1, 0x01},
                                                   {0x172, 0xF2, 1, 0x02},
                                                   {0x173, 0xF3, 1, 0x04},
                                                   {0x161, 0xF4, 5, 0x01},
                                                   {0x162, 0xF5, 5, 0xFF}}};

constexpr std::uint16_t kPageKeyboard = 7;
constexpr std::uint16_t kPageConsumer = 12;
constexpr std::uint16_t kPageSystem = 1;
constexpr std::uint16_t kPageMouse = 2;
constexpr std::uint8_t kKeyboardUsageForm = 2;
constexpr std::uint8_t kMacroKeyForm = 0xA2;
constexpr KeyCode kMacroKeyCodeBase = 511; // slot n (1..18) is code 0x1FF + n

// Sizing and building both take the count from here, so the computed size matches what is written
// and no loop runs past the record's action array, even when actionCount is too large.
std::size_t entryActions(const MacroRecord& macro) {
    return std::min<std::size_t>(macro.actionCount, kMacroMaxActions);
}

} // namespace

DeviceAction encodeMacroAction(const MacroAction& action) {
    DeviceAction out;
    // Division drops anything under 10 ms, so 125 ms is stored as 12 and comes back as 120. The
    // mask keeps 12 bits, which makes 40950 ms the longest delay that survives.
    std::uint16_t word = static_cast<std::uint16_t>((action.delayMs / 10) & kDelayMask);
    std::uint8_t type = kTypeNone;
    const UsagePair usage = usageFromKeyCode(action.key);
    switch (usage.page) {
    case kPageKeyboard: {
        type = kTypeKeyboard;
        const auto modifier = std::find_if(kModifiers.begin(), kModifiers.end(),
                                           [&](const Modifier& m) { return m.code == action.key; });
        // Modifiers are matched by key code and sent as one bit with d0 = 1, so code 0x2A gives d1
        // = 0x02. Other keyboard keys send their usage with d0 = 2.
        if (modifier != kModifiers.end()) {
            out.d0 = 1;
            out.d1 = modifier->bit;
        } else {
            out.d0 = kKeyboardUsageForm;
            out.d1 = static_cast<std::uint8_t>(usage.usage & 0xFF);
        }
        break;
    }
    case kPageConsumer:
    case kPageSystem:
        type = usage.page == kPageConsumer ? kTypeConsumer : kTypeSystem;
        // The 16-bit usage is split low byte first: 0x0192 becomes d0 = 0x92 and d1 = 0x01. The
        // decoder joins them again in the same order.
        out.d0 = static_cast<std::uint8_t>(usage.usage & 0xFF);
        out.d1 = static_cast<std::uint8_t>(usage.usage >> 8);
        break;
    case kPageMouse: {
        type = kTypeMouse;
        const auto form = std::find_if(kMouseForms.begin(), kMouseForms.end(),
                                       [&](const MouseForm& m) { return m.usage == usage.usage; });
        if (form != kMouseForms.end()) {
            out.d0 = form->d0;
            out.d1 = form->d1;
        }
        break;
    }
    // A key on another page keeps type none and zero data bytes, but its delay and key-down bit
    // are still sent. It decodes to key 0.
    default:
        break;
    }
    word = static_cast<std::uint16_t>(word | (type << kTypeShift));
    // Only a release value of 1 leaves the bit clear. A keyboard key pressed with a 50 ms delay
    // gives 5 | 0x2000 | 0x8000 = 0xA005.
    if (action.release != 1) word |= kKeyDownBit;
    out.word = word;
    return out;
}

MacroAction decodeMacroAction(const DeviceAction& action) {
    MacroAction out;
    out.delayMs = static_cast<std::uint32_t>(action.word & kDelayMask) * 10;
    out.release = (action.word & kKeyDownBit) ? 0 : 1;
    const unsigned type = (action.word >> kTypeShift) & 0x7;
    const std::uint16_t wide = static_cast<std::uint16_t>(action.d0 | (action.d1 << 8));
    switch (type) {
    case kTypeMouse: {
        const auto form =
            std::find_if(kMouseForms.begin(), kMouseForms.end(), [&](const MouseForm& m) {
                return m.d0 == action.d0 && m.d1 == action.d1;
            });
        out.key = form != kMouseForms.end() ? form->code : 0;
        break;
    }
    case kTypeKeyboard:
        if (action.d0 == kKeyboardUsageForm) {
            out.key = keyCodeFromUsage(kPageKeyboard, action.d1);
        } else {
            out.key = 0;
            // The first table row whose bit is set wins, because an action holds one key: d1 =
            // 0x06 yields code 0x2A. With no bit set the key stays 0.
            for (const Modifier& m : kModifiers)
                if (action.d1 & m.bit) {
                    out.key = m.code;
                    break;
                }
        }
        break;
    case kTypeConsumer:
        out.key = keyCodeFromUsage(kPageConsumer, wide);
        break;
    case kTypeSystem:
        out.key = keyCodeFromUsage(kPageSystem, wide);
        break;
    case kTypeMacroKey:
        out.key =
            action.d0 == kMacroKeyForm ? static_cast<KeyCode>(action.d1 + kMacroKeyCodeBase) : 0;
        break;
    default:
        out.key = 0;
        break;
    }
    return out;
}

// One macro with 3 actions and a 4-unit name takes 16 + 2 + 4 + 12 = 34 bytes bare and 8 more, 42,
// with its name.
MacroBlockSizes macroBlockSizes(std::span<const MacroRecord> macros) {
    MacroBlockSizes sizes;
    sizes.bare = kHeaderSize + 2 * macros.size();
    std::size_t names = 0;
    for (const MacroRecord& macro : macros) {
        sizes.bare += entry::kActions + kDeviceActionSize * entryActions(macro);
        names += 2 * macroNameLength(macro);
    }
    sizes.full = sizes.bare + names;
    return sizes;
}

bool buildMacroBlock(std::span<const MacroRecord> macros, std::span<std::uint8_t> buffer,
                     bool withNames) {
    const MacroBlockSizes sizes = macroBlockSizes(macros);
    const std::size_t needed = withNames ? sizes.full : sizes.bare;
    // These tests come before the first write. The 16-bit limit on the buffer also covers the
    // entry offsets, since each lies inside the buffer.
    if (buffer.size() < needed || buffer.size() > std::numeric_limits<std::uint16_t>::max() ||
        macros.size() > kMacroMaxCount)
        return false;
    // Zeroing clears the reserved header bytes and any tail left when the buffer is longer than
    // the block needs.
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
    le::put16(buffer, kMagic, kMagicValue);
    le::put16(buffer, kLength, static_cast<std::uint16_t>(buffer.size()));
    le::put16(buffer, kCount, static_cast<std::uint16_t>(macros.size()));
    le::put16(buffer, kHasNames, withNames ? 1 : 0);
    std::size_t at = kOffsets + 2 * macros.size();
    for (std::size_t i = 0; i < macros.size(); ++i) {
        const MacroRecord& macro = macros[i];
        const std::size_t actions = entryActions(macro);
        // A zero length here makes the parser give the macro a generated name; it goes by this
        // byte in each entry and does not consult the header's names flag.
        const std::size_t nameLength = withNames ? macroNameLength(macro) : 0;
        // The offset must be stored before `at` moves on. After the name loop `at` stands at the
        // start of the next entry.
        le::put16(buffer, kOffsets + 2 * i, static_cast<std::uint16_t>(at));
        le::put16(buffer, at + entry::kActionCount, static_cast<std::uint16_t>(actions));
        buffer[at + entry::kCycles] = macro.cycles;
        buffer[at + entry::kNameLength] = static_cast<std::uint8_t>(nameLength);
        at += entry::kActions;
        for (std::size_t a = 0; a < actions; ++a) {
            const DeviceAction device = encodeMacroAction(macro.actions[a]);
            le::put16(buffer, at, device.word);
            buffer[at + 2] = device.d0;
            buffer[at + 3] = device.d1;
            at += kDeviceActionSize;
        }
        for (std::size_t k = 0; k < nameLength; ++k, at += 2)
            le::put16(buffer, at, static_cast<std::uint16_t>(macro.name[k]));
    }
    return true;
}

// Names are kept for all macros or for none. With sizes 34 and 42, a capacity of 33 bytes gives
// nothing, 40 gives 34 without names, and 42 gives the full block.
std::optional<MacroBlockPlan> planMacroBlock(const MacroBlockSizes& sizes, std::size_t capacity) {
    if (capacity < sizes.bare) return std::nullopt;
    if (capacity >= sizes.full) return MacroBlockPlan{sizes.full, true};
    return MacroBlockPlan{sizes.bare, false};
}

std::optional<std::vector<MacroRecord>> parseMacroBlock(std::span<const std::uint8_t> block,
                                                        const TextLookup& texts) {
    if (block.size() < kHeaderSize) return std::nullopt;
    std::vector<MacroRecord> macros;
    if (le::get16(block, kMagic) != kMagicValue) return macros;
    const std::size_t length = le::get16(block, kLength);
    const std::size_t count = le::get16(block, kCount);
    const std::size_t firstEntry = kOffsets + 2 * count;
    // Passing this test means the whole offset table lies within `length`, so the loop can read
    // every offset.
    if (count > kMacroMaxCount || length > block.size() || length < firstEntry) return std::nullopt;
    const auto body = block.first(length);
    const std::u16string prefix = utf16FromUtf8(texts.text("MACRO_NEW_PREFIX"));
    macros.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = le::get16(body, kOffsets + 2 * i);
        // The entry's four leading bytes must be inside the block before its counts are read.
        // Entries are found only through their offsets, so they may stand in any order.
        if (at < firstEntry || at + entry::kActions > length) return std::nullopt;
        const std::size_t actions = le::get16(body, at + entry::kActionCount);
        const std::size_t nameLength = body[at + entry::kNameLength];
        // The two limits keep the copies below inside the record's fixed arrays; the sum keeps the
        // reads inside the declared length.
        if (actions > kMacroMaxActions || nameLength > kMacroNameMaxLength ||
            at + entry::kActions + kDeviceActionSize * actions + 2 * nameLength > length)
            return std::nullopt;
        MacroRecord& macro = macros.emplace_back();
        macro.cycles = body[at + entry::kCycles];
        macro.isNew = 0;
        macro.reserved1 = 0;
        macro.id = static_cast<std::uint16_t>(i + 1);
        macro.actionCount = static_cast<std::uint16_t>(actions);
        std::size_t p = at + entry::kActions;
        for (std::size_t a = 0; a < actions; ++a, p += kDeviceActionSize)
            macro.actions[a] = decodeMacroAction({le::get16(body, p), body[p + 2], body[p + 3]});
        if (nameLength != 0) {
            for (std::size_t k = 0; k < nameLength; ++k, p += 2)
                macro.name[k] = static_cast<char16_t>(le::get16(body, p));
        } else {
            const std::u16string number = utf16FromUtf8(std::to_string(i + 1));
            setMacroName(macro, prefix + number);
        }
    }
    return macros;
}

std::optional<MacroBlockRead> readMacroBlock(device::DeviceBridge& bridge,
                                             MacroBlockReadFailure* failure) {
    MacroBlockReadFailure ignored;
    MacroBlockReadFailure& why = failure ? *failure : ignored;
    // Resetting first clears what an earlier call left. A bad length keeps the successful result,
    // which is how callers tell it from a failed read.
    why = MacroBlockReadFailure{device::kResultSuccess, 0};
    MacroBlockRead read;
    read.block.assign(kHeaderSize, 0);
    why.result = bridge.readMacroMemory(read.block);
    if (why.result != device::kResultSuccess) return std::nullopt;
    if (le::get16(read.block, kMagic) != kMagicValue) return read;
    const std::size_t length = le::get16(read.block, kLength);
    if (length < kHeaderSize) {
        why.length = length;
        return std::nullopt;
    }
    // The second read starts again at the header, so the buffer is sized for the whole block and
    // not just the remainder.
    read.block.assign(length, 0);
    why.result = bridge.readMacroMemory(read.block);
    if (why.result != device::kResultSuccess) return std::nullopt;
    // The count comes from the second read and is not limited here; parseMacroBlock checks magic,
    // length and count itself.
    read.count = le::get16(read.block, kCount);
    return read;
}

} // namespace tavrix
