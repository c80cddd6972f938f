#include "profiles/StoreKeyRecords.h"

#include "base/Utf8.h"
#include "macros/MacroRecord.h"

#include <mutex>

namespace tavrix {

namespace {
constexpr int kOnBoardProfiles = 3;
}

bool StoreKeyRecords::withRecords(const std::function<void(AssignmentTable& records)>& use) {
    // With no profile known the first one is shown, as the assignment dialog edits it: the
    // keys never show one table while the dialog writes another.
    int profile = shown_;
    if (profile < 0 || profile >= kOnBoardProfiles) profile = 0;
    std::scoped_lock lock(store_.lock);
    use(store_.content.header.tables[static_cast<std::size_t>(profile)]);
    return true;
}

std::string StoreKeyRecords::macroName(std::uint32_t id) {
    std::scoped_lock lock(store_.lock);
    for (const MacroRecord& m : store_.content.macros)
        if (m.id == id) return utf8FromUtf16(tavrix::macroName(m));
    return {};
}

} // namespace tavrix
