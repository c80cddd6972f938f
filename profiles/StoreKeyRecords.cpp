#include "profiles/StoreKeyRecords.h"

#include "base/Utf8.h"
#include "macros/MacroRecord.h"

#include <mutex>

namespace tavrix {

namespace {
constexpr int kOnBoardProfiles = 3;
}

bool StoreKeyRecords::withRecords(const std::function<void(AssignmentTable& records)>& use) {
    const int profile = shown_;
    if (profile < 0 || profile >= kOnBoardProfiles) return false;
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
