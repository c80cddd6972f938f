// The macro editor's own operations on its copy of the list: new macros and their ids, the
// limits of a list and of a macro, the typed delay and the record-delays preference.
//
// Taking the copy from the profile store and committing it back are the store's operations
// (profiles/StoreMacroList.h).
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

// The delay the person typed, read as a signed decimal number: blanks and a sign may lead,
// reading stops at the first character that is no digit, and text without digits is 0. A
// negative or too large number shows MACRO_ACTION_ERR_DELAY_MAX formatted with 40000 and
// gives 40000.
std::uint32_t typedMacroDelay(std::string_view text, Prompts& prompts, const TextLookup& texts);

// Whether the editor records the delays between keystrokes: 0 or 1, kept in section
// "PROFILES" under the name the language gives MACRO_ACTION_RECORD_DELAY.
int recordDelaysPreference(const SettingsStore& settings, const TextLookup& texts);
// Stores value < 2 ? value : 0 and returns what it stored.
int setRecordDelaysPreference(SettingsStore& settings, const TextLookup& texts, int value);

} // namespace tavrix
