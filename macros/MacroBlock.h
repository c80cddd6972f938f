// The keyboard's packed copy of the macro list, written with command 10 and read with
// command 9. Layout, little-endian:
//
//   0   u16  magic 0x55AA (anything else: the keyboard holds no macros)
//   2   u16  total block length, header included
//   4   u16  number of macros n
//   6   u16  1 when every entry carries its name
//   8   8    reserved, 0
//   16  2n   offset of each entry from the block start
//   ..       entries: u16 action count a, u8 cycles, u8 name length L,
//            a device actions of 4 bytes, L UTF-16 name units (no terminator)
//
// A device action is a 16-bit word (bits 0-11 delay in 10 ms, 12-14 type, 15 key down) and
// two data bytes whose meaning depends on the type.
#pragma once

#include "device/DeviceConstants.h"
#include "macros/MacroRecord.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tavrix {

class TextLookup;
namespace device {
class DeviceBridge;
}

namespace macro_block {
inline constexpr std::size_t kMagic = 0;
inline constexpr std::size_t kLength = 2;
inline constexpr std::size_t kCount = 4;
inline constexpr std::size_t kHasNames = 6;
inline constexpr std::size_t kReserved = 8;
inline constexpr std::size_t kOffsets = 16;
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::uint16_t kMagicValue = 0x55AA;

namespace entry {
inline constexpr std::size_t kActionCount = 0;
inline constexpr std::size_t kCycles = 2;
inline constexpr std::size_t kNameLength = 3;
inline constexpr std::size_t kActions = 4;
} // namespace entry

inline constexpr std::size_t kDeviceActionSize = 4;
inline constexpr std::uint16_t kDelayMask = 0x0FFF;
inline constexpr unsigned kTypeShift = 12;
inline constexpr std::uint16_t kKeyDownBit = 0x8000;

enum ActionType : std::uint8_t {
    kTypeNone = 0,
    kTypeMouse = 1,
    kTypeKeyboard = 2,
    kTypeConsumer = 3,
    kTypeSystem = 4,
    kTypeMacroKey = 6, // only ever read
};
} // namespace macro_block

// Capacity of the keyboard's macro memory is counted in units of this many bytes.
inline constexpr std::size_t kMacroCapacityUnit = 128;

struct MacroBlockSizes {
    std::size_t full = 0; // names included
    std::size_t bare = 0; // names left out
};

// One action in the keyboard's 4-byte form and back.
struct DeviceAction {
    std::uint16_t word = 0;
    std::uint8_t d0 = 0;
    std::uint8_t d1 = 0;
};
DeviceAction encodeMacroAction(const MacroAction& action);
MacroAction decodeMacroAction(const DeviceAction& action);

MacroBlockSizes macroBlockSizes(std::span<const MacroRecord> macros);

// Fills `buffer` (whose size is the block length written into the header) from `macros`.
// False, and nothing promised about `buffer`, when the buffer cannot hold the block or its
// length does not fit the 16-bit length field.
bool buildMacroBlock(std::span<const MacroRecord> macros, std::span<std::uint8_t> buffer,
                     bool withNames);

// What fits the keyboard's memory: nothing when even the bare block does not fit, else the
// block length and whether names are included.
struct MacroBlockPlan {
    std::size_t length = 0;
    bool withNames = true;
};
std::optional<MacroBlockPlan> planMacroBlock(const MacroBlockSizes& sizes, std::size_t capacity);

// Decodes every entry of `block` into a fresh list: ids are positions + 1, isNew 0, names
// from the block or the language's MACRO_NEW_PREFIX with the 1-based position. A block
// without the magic holds no macros. Nothing when the block is malformed: shorter than its
// header, a length field beyond the block or too short for the offset table, more than 100
// macros, an entry outside the length, more than 2000 actions or a name longer than 249 units.
// Never reads outside `block`.
std::optional<std::vector<MacroRecord>> parseMacroBlock(std::span<const std::uint8_t> block,
                                                        const TextLookup& texts);

// The block as the keyboard holds it: the 16-byte header read with command 9, then, when it
// carries the magic, the whole `length` bytes (header included). A block without the magic is
// returned as its 16 header bytes and holds no macros. Nothing when a read fails or when the
// length field is too short to hold the header; `failure`, when given, then tells which: the
// device result of the read that failed, or a successful result and the bad length.
struct MacroBlockRead {
    std::vector<std::uint8_t> block;
    std::uint16_t count = 0;
};
struct MacroBlockReadFailure {
    device::DeviceResult result = device::kResultSuccess;
    std::size_t length = 0;
};
std::optional<MacroBlockRead> readMacroBlock(device::DeviceBridge& bridge,
                                             MacroBlockReadFailure* failure = nullptr);

} // namespace tavrix
