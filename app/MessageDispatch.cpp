#include "app/MessageDispatch.h"

namespace tavrix::app {

void MessageTable::addTagged(std::uint32_t message, std::uint32_t tag, Handler handler) {
    rows_[message] = Row{tag, std::move(handler)};
}

void MessageTable::addUntagged(std::uint32_t message, Handler handler) {
    rows_[message] = Row{std::nullopt, std::move(handler)};
}

bool MessageTable::replaceHandler(std::uint32_t message, Handler handler) {
    auto it = rows_.find(message);
    if (it == rows_.end()) return false;
    it->second.handler = std::move(handler);
    return true;
}

DispatchResult MessageTable::dispatch(std::uint32_t message, std::uint64_t wParam,
                                      std::int64_t lParam) const {
    auto it = rows_.find(message);
    if (it == rows_.end()) return DispatchResult::Unknown;
    const Row& row = it->second;
    // A tagged message must carry exactly its tag: a frame from an older or foreign program
    // with the same number but other upper bits is not ours.
    if (row.tag && wParam != *row.tag) return DispatchResult::WrongTag;
    if (row.handler) row.handler(wParam, lParam);
    return DispatchResult::Handled;
}

std::optional<std::uint32_t> MessageTable::tagOf(std::uint32_t message) const {
    auto it = rows_.find(message);
    if (it == rows_.end()) return std::nullopt;
    return it->second.tag;
}

void CommandTable::add(int id, Handler handler) {
    single_[id] = std::move(handler);
}

void CommandTable::addRange(int first, int last, Handler handler) {
    ranges_.push_back(Range{first, last, std::move(handler)});
}

const CommandTable::Handler* CommandTable::find(int id) const {
    if (auto it = single_.find(id); it != single_.end()) return &it->second;
    // The latest range wins, so a later part can take over ids an earlier one covered.
    for (auto it = ranges_.rbegin(); it != ranges_.rend(); ++it)
        if (id >= it->first && id <= it->last) return &it->handler;
    return nullptr;
}

DispatchResult CommandTable::dispatch(int id) const {
    const Handler* handler = find(id);
    if (!handler) return DispatchResult::Unknown;
    if (*handler) (*handler)(id);
    return DispatchResult::Handled;
}

bool CommandTable::contains(int id) const {
    return find(id) != nullptr;
}

} // namespace tavrix::app
