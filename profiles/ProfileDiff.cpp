/*
 * Compares two profile contents and lists the key records, macros and texts that differ.
 * compareProfileContents walks the rows of the on-board tables, judging each pair of records by
 * its effect and, where asked, the pair of texts behind them, and then compares the macro lists as
 * a whole. Macro ids are looked up only in the list of their own side, so each record has to
 * travel together with the macros it came with.
 */
#include "profiles/ProfileDiff.h"

#include <algorithm>

namespace tavrix {

namespace {

// Gives a pointer into the caller's vector, so it holds only while that vector is unchanged; the
// first match wins.
const MacroRecord* macroWithId(const std::vector<MacroRecord>& macros, std::uint32_t id) {
    auto it = std::find_if(macros.begin(), macros.end(),
                           [&](const MacroRecord& m) { return m.id == id; });
    return it == macros.end() ? nullptr : &*it;
}

// When several macros share a name, each of them is matched against the first one of that name on
// the other side.
const MacroRecord* macroNamed(const std::vector<MacroRecord>& macros, const std::u16string& name) {
    auto it = std::find_if(macros.begin(), macros.end(),
                           [&](const MacroRecord& m) { return macroName(m) == name; });
    return it == macros.end() ? nullptr : &*it;
}

// A macro key means "play the macro called N, C times"; an id that names no macro can only be
// compared as the number it is.
bool sameMacroKey(const KeyAssignment& a, const std::vector<MacroRecord>& aMacros,
                  const KeyAssignment& b, const std::vector<MacroRecord>& bMacros) {
    const MacroRecord* aMacro = macroWithId(aMacros, a.value);
    const MacroRecord* bMacro = macroWithId(bMacros, b.value);
    if (!aMacro || !bMacro) return !aMacro && !bMacro && a.value == b.value && a.tag == b.tag;
    // A key with id 3 on the left and one with id 7 on the right are the same when both ids lead
    // to the same name and both play it, say, 2 times.
    return macroName(*aMacro) == macroName(*bMacro) &&
           effectivePlayCount(a, aMacros) == effectivePlayCount(b, bMacros);
}

bool sameAssignment(const KeyAssignment& a, const std::vector<MacroRecord>& aMacros,
                    const KeyAssignment& b, const std::vector<MacroRecord>& bMacros) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case AssignmentKind::Default:
    case AssignmentKind::Disabled:
    case AssignmentKind::StopMacro:
    case AssignmentKind::LaunchProgram: // the texts are compared on their own
    case AssignmentKind::TextBlock:
        // Value and tag are ignored for these kinds, so two launch records with different programs
        // show up only in the text list, and not at all when texts are left out.
        return true;
    case AssignmentKind::SingleKey:
    case AssignmentKind::Media:
    case AssignmentKind::FunctionKey:
        return a.value == b.value;
    case AssignmentKind::PlayMacro:
        return sameMacroKey(a, aMacros, b, bMacros);
    }
    // A kind no version of the program writes: only the same bytes are the same.
    return a.tag == b.tag && a.value == b.value;
}

// A text left in a slot whose record is now of another kind counts as none. An empty text is still
// a text and differs from none.
std::optional<std::u16string> textOf(const ProfileContent& content, std::size_t slot) {
    const TextSlot text = content.texts[slot];
    if (!text || !kindHasText(content.header.record(slot).kind)) return std::nullopt;
    return *text;
}

bool sameAction(const MacroAction& a, const MacroAction& b) {
    return a.delayMs == b.delayMs && a.key == b.key && a.release == b.release;
}

std::optional<std::size_t> firstDifferentAction(const MacroRecord& a, const MacroRecord& b) {
    const std::size_t common = std::min<std::size_t>(a.actionCount, b.actionCount);
    for (std::size_t i = 0; i < common; ++i)
        if (!sameAction(a.actions[i], b.actions[i])) return i;
    // One list is the start of the other, so the first extra action is the difference: 3 actions
    // against 5, the first three equal, gives 3.
    if (a.actionCount != b.actionCount) return common;
    return std::nullopt;
}

void compareMacros(const std::vector<MacroRecord>& left, const std::vector<MacroRecord>& right,
                   std::vector<MacroDifference>& out) {
    for (const MacroRecord& l : left) {
        const std::u16string name = macroName(l);
        const MacroRecord* r = macroNamed(right, name);
        if (!r) {
            out.push_back(
                {MacroChange::Removed, name, l.actionCount, 0, std::nullopt, l.cycles, 0});
            continue;
        }
        const auto action = firstDifferentAction(l, *r);
        if (action || l.cycles != r->cycles)
            out.push_back({MacroChange::Changed, name, l.actionCount, r->actionCount, action,
                           l.cycles, r->cycles});
    }
    // The first loop has dealt with the names found on both sides, so only those missing on the
    // left remain.
    for (const MacroRecord& r : right) {
        const std::u16string name = macroName(r);
        if (!macroNamed(left, name))
            out.push_back({MacroChange::Added, name, 0, r.actionCount, std::nullopt, 0, r.cycles});
    }
}

} // namespace

ComparedRows allRows() {
    return ComparedRows().set();
}

unsigned effectivePlayCount(const KeyAssignment& record, const std::vector<MacroRecord>& macros) {
    if (record.kind != AssignmentKind::PlayMacro) return 0;
    // A macro key's slot row keeps its slot tag (0x301..) where other rows keep the count.
    if (record.tag >= 1 && record.tag <= kMaxPlayCount) return record.tag;
    // The tag is no usable count here, so the macro's own count applies; an id without a macro
    // gives 0.
    const MacroRecord* macro = macroWithId(macros, record.value);
    return macro ? macro->cycles : 0;
}

ProfileDifferences compareProfileContents(const ProfileContent& left, const ProfileContent& right,
                                          const CompareOptions& options) {
    ProfileDifferences result;
    // The spare fourth table is left out.
    for (int profile = 0; profile < kComparedProfiles; ++profile) {
        const auto& l = left.header.tables[static_cast<std::size_t>(profile)];
        const auto& r = right.header.tables[static_cast<std::size_t>(profile)];
        for (KeyRow row = 0; row < kAssignmentRows; ++row) {
            if (!options.rows.test(row)) continue;
            if (!sameAssignment(l[row], left.macros, r[row], right.macros))
                result.keys.push_back({profile, row, l[row], r[row]});
            if (!options.compareTexts) continue;
            // Text slots are numbered across the tables: profile 1, row 5 is slot 517.
            const std::size_t slot = static_cast<std::size_t>(profile) * kAssignmentRows + row;
            auto lt = textOf(left, slot);
            auto rt = textOf(right, slot);
            // Independent of the key test above, so a row that changes from a text block to a
            // single key can appear in both lists.
            if (lt != rt) result.texts.push_back({profile, row, std::move(lt), std::move(rt)});
        }
    }
    // The row selection does not narrow this: the whole macro lists are compared.
    compareMacros(left.macros, right.macros, result.macros);
    return result;
}

} // namespace tavrix
