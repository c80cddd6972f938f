// Small UTF-8 helpers shared by the INI reader and the language texts.
//
// Texts come from files people edit, so every helper here accepts any byte sequence: a broken
// sequence counts as one character per byte and is never split further.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrix {

// Length in bytes of the UTF-8 character starting at text[pos] (1 for a broken sequence).
std::size_t utf8CharLength(std::string_view text, std::size_t pos);

// True when `text` is well-formed UTF-8.
bool utf8IsValid(std::string_view text);

// Number of characters in `text` (broken bytes count one each).
std::size_t utf8CharCount(std::string_view text);

// `text` cut to at most `maxChars` characters, never inside a multi-byte character.
std::string utf8Truncate(std::string_view text, std::size_t maxChars);

// Appends code point `cp` as UTF-8 (U+FFFD for values that are not scalar values).
void appendUtf8(std::string& out, char32_t cp);

// Conversions between UTF-8 texts and UTF-16 (the macro records' names). Ill-formed input
// becomes U+FFFD rather than being dropped silently; an unpaired surrogate too.
std::u16string utf16FromUtf8(std::string_view text);
std::string utf8FromUtf16(std::u16string_view text);

} // namespace tavrix
