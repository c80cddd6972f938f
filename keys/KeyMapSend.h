// Sending the key maps (with the macro block they refer to) to the keyboard.
//
// This file knows the order of the writes and the macro-space rule, nothing about packets or
// the store: the device layer supplies the writes through KeyMapDevice, and the profile store
// supplies its snapshot's records, the macro block builder and the macro positions through
// KeyMapSendInput. That keeps keys/ free of the store's and the device's headers, and lets the
// tests drive the whole send with a recording device.
#pragma once

#include "keys/KeyAssignment.h"
#include "keys/KeyMap.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace tavrix {

class Prompts;
class TextLookup;

// The keyboard writes of a send; each returns the device result code (1 for success).
class KeyMapDevice {
public:
    virtual ~KeyMapDevice() = default;
    virtual int beginAccess() = 0;
    virtual int writeMacroMemory(std::span<const std::uint8_t> block) = 0;
    virtual int writeKeyMap(int profile, std::span<const std::uint8_t, kKeyMapBlockBytes> map) = 0;
    virtual int endAccess() = 0;
};

// Byte sizes of the macro block with and without the macro names, and the keyboard's macro
// memory (the information block's capacity byte times 128).
struct MacroSpace {
    std::size_t withNames = 0;
    std::size_t withoutNames = 0;
    std::size_t capacity = 0;
};

struct KeyMapSendInput {
    // The snapshot's assignment tables, indexed by on-board profile (at least 0..2 when all
    // profiles are sent).
    std::span<const AssignmentTable> tables;
    // The factory map read at attach, or the built-in one.
    const DefaultMatrix* defaults = nullptr;
    // The profile the keyboard reports as active; anything outside 0..2 means it is not known.
    int activeProfile = -1;
    MacroSpace macroSpace;
    // Builds the macro block from the snapshot, with or without names; nothing when the memory
    // for it could not be had.
    std::function<std::optional<std::vector<std::uint8_t>>(bool withNames)> buildMacroBlock;
    MacroIndexOfId macroIndexOfId;
};

// Writes the macro block and the key map of the active profile (allProfiles false) or of
// profiles 0, 1 and 2 (true), bracketed by beginAccess/endAccess. Shows "EXTRA_MACRO_TOO_LONG"
// and writes nothing when the macros do not fit even without names; shows
// "EXTRA_PROFILE_SPACE_TIGHT" after the writes when the names had to be left out.
//
// Returns true only when the macro block and every key map were written: a send in which the
// keyboard refused the macros must not be taken for a finished apply, since the maps it did
// accept may play macros it does not hold.
bool encodeKeyMaps(bool allProfiles, const KeyMapSendInput& input, KeyMapDevice& device,
                   Prompts& prompts, const TextLookup& texts);

} // namespace tavrix
