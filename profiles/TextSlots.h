// The texts of program-launch and text-block records, by record index (0..2047).
//
// Few records carry a text, and a profile is decoded into fresh content every time a file is
// loaded or checked, so only the slots that hold a text are kept, in index order: a content
// without texts costs nothing to make, copy or compare, instead of 2048 empty slots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tavrix {

// One slot as read: its text (possibly empty) or none, used like an optional text.
class TextSlot {
public:
    explicit TextSlot(const std::u16string* text = nullptr) : text_(text) {}
    bool has_value() const { return text_ != nullptr; }
    explicit operator bool() const { return text_ != nullptr; }
    const std::u16string& operator*() const { return *text_; }
    const std::u16string* operator->() const { return text_; }
    std::u16string value_or(std::u16string fallback) const {
        return text_ ? *text_ : std::move(fallback);
    }

private:
    const std::u16string* text_;
};

class TextSlots {
public:
    using Held = std::pair<std::size_t, std::u16string>;

    // The slot's text; valid until the slots change.
    TextSlot operator[](std::size_t slot) const;

    void set(std::size_t slot, std::u16string text);
    void reset(std::size_t slot);
    void clear() { held_.clear(); }

    // The slots that hold a text, in index order.
    const std::vector<Held>& held() const { return held_; }

    bool operator==(const TextSlots& other) const = default;

private:
    std::vector<Held> held_;
};

// A slot's size in the text area: its text and the terminator, two bytes each; 0 for no text.
inline std::uint32_t textSlotSize(const TextSlot& slot) {
    return slot ? static_cast<std::uint32_t>(2 * (slot->size() + 1)) : 0;
}

} // namespace tavrix
