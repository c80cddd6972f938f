// The English names of the keys and media functions, independent of any language file.
//
// The command line names keys in English whatever language the windows use, and the English
// language file carries the same wording for the same language keys. Lookups ignore case;
// a name that matches nothing can be answered with the names closest to it.
#pragma once

#include "base/TextLookup.h"
#include "keys/KeyCode.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

struct EnglishText {
    std::string_view key;  // language key, e.g. "IDS_KEYBOARD_LCTRL" or "MEDIA_MUTE_8"
    std::string_view text; // its English text, e.g. "Left Ctrl"
};

// Every key-name language key of the key table and the media table with its English text, plus
// "UNKNOWN_KEY".
std::span<const EnglishText> englishKeyNameTexts();

// The English text of a language key; empty when the table has none.
std::string_view englishTextOf(std::string_view languageKey);

// English name of a key: its table name, "G1".."G9" for the macro-key slots of bank A and
// "G1B".."G9B" for bank B, or "0x" and three hexadecimal digits for a key without a name
// (F13 is "0x064"). Empty for codes that are no key.
std::string englishKeyName(KeyCode code);
// English name of media function `index` (0..17); empty outside the table.
std::string_view englishMediaName(std::size_t index);

// The key named `name` (any case): every name englishKeyName gives, and "0x..." for any key
// code the key table or the macro-key slots know. Where two keys share a name (Right Shift) the
// first row wins. Nothing for unknown names.
std::optional<KeyCode> keyCodeFromEnglishName(std::string_view name);
// The media function named `name` (any case).
std::optional<std::size_t> mediaIndexFromEnglishName(std::string_view name);

// Up to `maxResults` candidates close to `name`: those containing it, then those within a small
// edit distance, nearest first. Case is ignored.
std::vector<std::string> closeMatches(std::string_view name,
                                      std::span<const std::string> candidates,
                                      std::size_t maxResults = 5);
std::vector<std::string> closeKeyNameMatches(std::string_view name, std::size_t maxResults = 5);
std::vector<std::string> closeMediaNameMatches(std::string_view name, std::size_t maxResults = 5);

// A key's English name that reads back to exactly `code` ("Left Ctrl", or "0x064" for a key
// without a name); empty when no name does (codes that are no key).
std::string portableKeyName(KeyCode code);

// "unknown key name 'Foo'; close matches: ..." (or "... no close match").
std::string unknownKeyNameMessage(std::string_view name);
std::string unknownMediaNameMessage(std::string_view name);

// A text lookup answering the key names and "UNKNOWN_KEY" in English, "#Error" otherwise: what
// the command line names keys with, and the reference the English language file agrees with.
class EnglishKeyNameLookup : public TextLookup {
public:
    std::string text(std::string_view key) const override;
};

} // namespace tavrix
