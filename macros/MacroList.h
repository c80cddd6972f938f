// Operations on the store's macro list for the editors and the key-map encoder.
//
// The editor works on its own copy (loadMacroListForEdit) and hands it back with
// commitMacroList; everything else reads the store's list under the store lock.
#pragma once

#include "macros/MacroRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

class Prompts;
class SettingsStore;
class TextLookup;
struct ProfileStore;

// A copy of the stored list, in order, with isNew cleared.
std::vector<MacroRecord> loadMacroListForEdit(const ProfileStore& store);

// A new macro for the editor's list: the name (cut to 249 units), cycles 1, isNew 1, no
// actions, and the smallest id in 1..100 that no macro of `list` uses (0 if all are taken;
// callers keep the list at 100 macros or fewer, see canAddMacro).
MacroRecord createMacro(std::u16string_view name, const std::vector<MacroRecord>& list);

// True when the editor may add one more macro to a list of `count`; otherwise shows
// MACRO_ERR_MAX formatted with 100.
bool canAddMacro(std::size_t count, Prompts& prompts, const TextLookup& texts);

// Appends an action; ignored (false) when the macro already holds 2000. A release value above
// 1 is stored as 0.
bool appendMacroAction(MacroRecord& macro, MacroAction action);

// The delay the person typed: read as a signed decimal number and taken as unsigned, so a
// negative or too large number (or text that is no number) shows MACRO_ACTION_ERR_DELAY_MAX
// formatted with 40000 and gives 40000.
std::uint32_t typedMacroDelay(std::string_view text, Prompts& prompts, const TextLookup& texts);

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

// Whether the editor records the delays between keystrokes: 0 or 1, kept in section
// "PROFILES" under the name the language gives MACRO_ACTION_RECORD_DELAY.
int recordDelaysPreference(const SettingsStore& settings, const TextLookup& texts);
// Stores value < 2 ? value : 0 and returns what it stored.
int setRecordDelaysPreference(SettingsStore& settings, const TextLookup& texts, int value);

} // namespace tavrix
