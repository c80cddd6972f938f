/*
 * Sparse slot storage: a vector of index and text pairs kept strictly ascending by index, which
 * lets reads, inserts and removals find a slot by binary search.
 */
#include "profiles/TextSlots.h"

#include <algorithm>

namespace tavrix {

namespace {

// The first held entry whose index is not below `slot`; it may be the end or a higher slot, so
// callers compare the index before using it.
auto lowerBound(auto& held, std::size_t slot) {
    return std::lower_bound(held.begin(), held.end(), slot,
                            [](const TextSlots::Held& h, std::size_t s) { return h.first < s; });
}

} // namespace

TextSlot TextSlots::operator[](std::size_t slot) const {
    const auto at = lowerBound(held_, slot);
    return TextSlot(at != held_.end() && at->first == slot ? &at->second : nullptr);
}

void TextSlots::set(std::size_t slot, std::u16string text) {
    // Decoding sets the slots in index order, so the new one almost always goes at the end.
    if (held_.empty() || held_.back().first < slot) {
        held_.emplace_back(slot, std::move(text));
        return;
    }
    const auto at = lowerBound(held_, slot);
    if (at != held_.end() && at->first == slot)
        at->second = std::move(text);
    else
        held_.emplace(at, slot, std::move(text));
}

// Resetting a slot that holds no text does nothing.
void TextSlots::reset(std::size_t slot) {
    const auto at = lowerBound(held_, slot);
    if (at != held_.end() && at->first == slot) held_.erase(at);
}

} // namespace tavrix
