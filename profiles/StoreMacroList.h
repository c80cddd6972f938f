// The operations that walk the profile store for the macro list: the editor's copy and its
// commit with the clean-up of stale key references, the delete check, lookups by id and
// position, and the send snapshot's macro block.
//
// They live beside the store because they take its lock and read its key tables; the macro
// model itself (macros/) knows nothing of the store.
#pragma once

#include "macros/MacroBlock.h"
#include "macros/MacroRecord.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavrix {

class Prompts;
class TextLookup;
struct ProfileStore;
struct SendSnapshot;

// A copy of the stored list, in order, with isNew cleared.
std::vector<MacroRecord> loadMacroListForEdit(const ProfileStore& store);

// True when `macro` may be deleted: always for a macro not yet committed; otherwise when no
// PlayMacro record of any of the four key tables refers to its id, or when the person answers
// Yes to MACRO_DELETE_CONFIRM_OF_KEYS. The store lock is released before asking.
bool macroDeleteCheck(ProfileStore& store, const MacroRecord& macro, Prompts& prompts,
                      const TextLookup& texts);

struct MacroCommitResult {
    bool committed = false;
    // A record was changed: the main window's pending-changes state is to be set.
    bool pendingChanges = false;
    // Key records (index over all four tables) that lost their macro and fell back to Default;
    // the on-screen key buttons that show them are to be redrawn.
    std::vector<std::size_t> clearedRecords;
};

// Replaces the stored list with `edited` (isNew cleared). Before that, every PlayMacro record
// whose macro id is not in `edited`, or belongs to a macro still marked new there, becomes
// Default; a PlayMacro record with id 0 gets the first edited macro's id when there is one.
MacroCommitResult commitMacroList(ProfileStore& store, const std::vector<MacroRecord>& edited);

// 0-based position of the macro with `id`; 0 when there is none (the same as position 0).
int macroIndexOfId(const ProfileStore& store, std::uint32_t id);
// Id of the macro at `position`; 0 outside the list.
std::uint16_t macroIdAt(const ProfileStore& store, int position);

// The text shown for a macro reference (UTF-8): the stored macro's name when `id` is not 0,
// `lookUp` is set and a macro has that id; otherwise the language's MACRO_DEFAULT_NAME.
std::string macroDisplayName(const ProfileStore& store, std::uint32_t id, bool lookUp,
                             const TextLookup& texts);

// The sizes and bytes of the snapshot's macro block, taken under the snapshot lock.
MacroBlockSizes macroBlockSizes(const SendSnapshot& snapshot);
bool buildMacroBlock(const SendSnapshot& snapshot, std::span<std::uint8_t> buffer, bool withNames);

} // namespace tavrix
