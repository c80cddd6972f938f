#include "profiles/StoreMacroList.h"

#include "base/Prompts.h"
#include "base/TextLookup.h"
#include "profiles/ProfileStore.h"

#include <algorithm>
#include <mutex>
#include <new>

namespace tavrix {

namespace {

std::uint16_t lowId(std::uint32_t value) {
    return static_cast<std::uint16_t>(value & 0xFFFF);
}

} // namespace

std::vector<MacroRecord> loadMacroListForEdit(const ProfileStore& store) {
    std::lock_guard lock(store.lock);
    std::vector<MacroRecord> list = store.content.macros;
    for (MacroRecord& macro : list)
        macro.isNew = 0;
    return list;
}

bool macroDeleteCheck(ProfileStore& store, const MacroRecord& macro, Prompts& prompts,
                      const TextLookup& texts) {
    if (macro.isNew == 1) return true;
    bool referenced = false;
    {
        // Every table, the macro-key slots included: a key of any profile that plays the macro
        // loses its function when the list is committed, so the person is asked about all.
        std::lock_guard lock(store.lock);
        for (std::size_t i = 0; i < kKeyRecordCount && !referenced; ++i) {
            const KeyAssignment& record = store.content.header.record(i);
            referenced =
                record.kind == AssignmentKind::PlayMacro && lowId(record.value) == macro.id;
        }
    }
    if (!referenced) return true;
    return prompts.ask(texts.text("MACRO_DELETE_CONFIRM_OF_KEYS"));
}

MacroCommitResult commitMacroList(ProfileStore& store, const std::vector<MacroRecord>& edited) {
    MacroCommitResult result;
    std::vector<MacroRecord> fresh;
    try {
        fresh.reserve(edited.size());
    } catch (const std::bad_alloc&) {
        return result;
    }
    {
        std::lock_guard lock(store.lock);
        for (std::size_t i = 0; i < kKeyRecordCount; ++i) {
            KeyAssignment& record = store.content.header.record(i);
            if (record.kind != AssignmentKind::PlayMacro) continue;
            const std::uint16_t id = lowId(record.value);
            if (id != 0) {
                // Checked before isNew is cleared: a key that played a deleted macro whose id
                // went to a macro added in the same edit must not start playing the new one.
                const auto match = std::find_if(edited.begin(), edited.end(),
                                                [&](const MacroRecord& m) { return m.id == id; });
                if (match == edited.end() || match->isNew == 1) {
                    record.kind = AssignmentKind::Default;
                    result.clearedRecords.push_back(i);
                    result.pendingChanges = true;
                }
            } else if (!edited.empty()) {
                record.value = edited.front().id;
                result.pendingChanges = true;
            }
        }
    }
    for (const MacroRecord& macro : edited) {
        fresh.push_back(macro);
        fresh.back().isNew = 0;
    }
    {
        std::lock_guard lock(store.lock);
        store.content.macros.swap(fresh);
    }
    result.committed = true;
    return result;
}

int macroIndexOfId(const ProfileStore& store, std::uint32_t id) {
    std::lock_guard lock(store.lock);
    const auto& macros = store.content.macros;
    // Like the commit and the delete check, only the low 16 bits of a record's value name the
    // macro, so a key the commit kept is also sent with its macro.
    for (std::size_t i = 0; i < macros.size(); ++i)
        if (macros[i].id == lowId(id)) return static_cast<int>(i);
    return 0;
}

std::uint16_t macroIdAt(const ProfileStore& store, int position) {
    std::lock_guard lock(store.lock);
    const auto& macros = store.content.macros;
    if (position < 0 || static_cast<std::size_t>(position) >= macros.size()) return 0;
    return macros[static_cast<std::size_t>(position)].id;
}

std::string macroDisplayName(const ProfileStore& store, std::uint32_t id, bool lookUp,
                             const TextLookup& texts) {
    if (id != 0 && lookUp) {
        std::lock_guard lock(store.lock);
        for (const MacroRecord& macro : store.content.macros)
            if (macro.id == id) return utf8FromUtf16(macroName(macro));
    }
    return texts.text("MACRO_DEFAULT_NAME");
}

MacroBlockSizes macroBlockSizes(const SendSnapshot& snapshot) {
    std::lock_guard lock(snapshot.lock);
    return macroBlockSizes(snapshot.macros);
}

bool buildMacroBlock(const SendSnapshot& snapshot, std::span<std::uint8_t> buffer, bool withNames) {
    std::lock_guard lock(snapshot.lock);
    return buildMacroBlock(snapshot.macros, buffer, withNames);
}

} // namespace tavrix
