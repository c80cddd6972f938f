/*
 * Reads and writes single key records of one profile, and hands macro work to the functions shared
 * with the rest of the store. Each record call asks for the profile again, so edits follow a
 * profile switch.
 */
#include "profiles/StoreCompositeAccess.h"

#include "profiles/ProfileStore.h"
#include "profiles/StoreMacroList.h"

#include <mutex>

namespace tavrix {

StoreCompositeAccess::StoreCompositeAccess(ProfileStore& store, std::function<int()> activeProfile,
                                           Prompts& prompts, const TextLookup& texts)
    : store_(store), activeProfile_(std::move(activeProfile)), prompts_(prompts), texts_(texts) {}

// An unset callback also gives 0, so the result can index the tables directly.
int StoreCompositeAccess::profile() const {
    const int active = activeProfile_ ? activeProfile_() : 0;
    return (active >= 0 && active <= 2) ? active : 0;
}

KeyAssignment StoreCompositeAccess::readRecord(KeyRow row) const {
    if (row >= kAssignmentRows) return {};
    std::lock_guard lock(store_.lock);
    return store_.content.header.tables[static_cast<std::size_t>(profile())][row];
}

void StoreCompositeAccess::writeRecord(KeyRow row, AssignmentKind kind, std::uint16_t tag,
                                       std::uint32_t value) {
    if (row >= kAssignmentRows) return;
    // Asked once, so the record and its text slot belong to the same profile.
    const std::size_t p = static_cast<std::size_t>(profile());
    std::lock_guard lock(store_.lock);
    // Text slots run on across the tables: row 5 of profile 1 has slot kAssignmentRows + 5.
    KeyAssignment& record = store_.content.header.tables[p][row];
    // A launch or text-block record keeps its text while it keeps its kind; dropping it then
    // would leave the record pointing at nothing in the next saved file.
    if (!(kindHasText(kind) && kind == record.kind))
        store_.content.clearText(p * kAssignmentRows + row);
    // Must follow the text check, which compares with the old kind.
    record.kind = kind;
    record.tag = tag;
    record.value = value;
}

bool StoreCompositeAccess::keyboardHolds(KeyRow row) const {
    return !holds_ || holds_(row);
}

std::vector<MacroRecord> StoreCompositeAccess::loadMacros() const {
    return loadMacroListForEdit(store_);
}

bool StoreCompositeAccess::macroDeleteCheck(const MacroRecord& macro) {
    // Without the qualifier the name would find this member, not the free function.
    return tavrix::macroDeleteCheck(store_, macro, prompts_, texts_);
}

// Tells whether key records changed, not whether the list was stored.
bool StoreCompositeAccess::commitMacroList(const std::vector<MacroRecord>& edited) {
    return tavrix::commitMacroList(store_, edited).pendingChanges;
}

} // namespace tavrix
