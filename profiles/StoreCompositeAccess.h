// The assignment dialog's way into the profile store: one record of the profile being edited,
// the macro list, the delete check and the commit, each under the store lock.
#pragma once

#include "macros/CompositeEdit.h"

#include <functional>

namespace tavrix {

class Prompts;
class TextLookup;
struct ProfileStore;

class StoreCompositeAccess final : public CompositeStore {
public:
    // `activeProfile` tells which on-board profile the window shows; any value outside 0..2
    // (no keyboard has told it yet) edits profile 0, whose keys the window then shows.
    StoreCompositeAccess(ProfileStore& store, std::function<int()> activeProfile, Prompts& prompts,
                         const TextLookup& texts);

    KeyAssignment readRecord(KeyRow row) const override;
    void writeRecord(KeyRow row, AssignmentKind kind, std::uint16_t tag,
                     std::uint32_t value) override;
    std::vector<MacroRecord> loadMacros() const override;
    bool macroDeleteCheck(const MacroRecord& macro) override;
    bool commitMacroList(const std::vector<MacroRecord>& edited) override;
    bool keyboardHolds(KeyRow row) const override;

    // Which rows the keyboard has a place for (its factory key map decides); unset, every row.
    void setHeldRows(std::function<bool(KeyRow)> holds) { holds_ = std::move(holds); }

    // The profile whose records are edited (0..2).
    int profile() const;

private:
    ProfileStore& store_;
    std::function<int()> activeProfile_;
    Prompts& prompts_;
    const TextLookup& texts_;
    std::function<bool(KeyRow)> holds_;
};

} // namespace tavrix
