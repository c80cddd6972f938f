// Where the model finds the visible texts of the current language.
//
// Key names, media names and messages are looked up by their language key; the language files
// supply them at run time, tests supply a small table.
#pragma once

#include <string>
#include <string_view>

namespace tavrix {

class TextLookup {
public:
    virtual ~TextLookup() = default;
    // The text of `key` in section "TEXT"; "#Error" when the key is missing.
    virtual std::string text(std::string_view key) const = 0;
};

} // namespace tavrix
