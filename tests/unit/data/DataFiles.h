// Readers the data tests use to look at the installed data files on their own terms.
//
// The INI reader here is deliberately stricter than the program's: a language file that only
// works thanks to a lenient reader (a duplicate key, a stray line, a key outside a section) is a
// broken file, so these readers report every such line instead of skipping it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::datatest {

std::optional<std::string> readFile(const std::string& path);

// Byte offset of the first byte that does not start or continue a well-formed UTF-8 sequence
// (overlong forms, surrogates and code points above U+10FFFF count as malformed).
std::optional<std::size_t> firstInvalidUtf8(std::string_view text);

// Code points of well-formed UTF-8 text.
std::u32string decodeUtf8(std::string_view text);

// Number of UTF-16 units the text needs: the unit in which the lookup buffer is measured.
std::size_t utf16Length(std::string_view text);

struct IniEntry {
    std::string key;
    std::string value;
    int line = 0;
};

struct IniSection {
    std::string name;
    std::vector<IniEntry> entries;
};

struct IniDocument {
    std::vector<IniSection> sections;
    std::vector<std::string> problems; // one line per malformed or duplicate line

    // Case-insensitive, as the program looks them up.
    const IniSection* section(std::string_view name) const;
    const IniEntry* entry(std::string_view section, std::string_view key) const;
};

// Lines are blank, comments (';' or '#' first), "[section]" or "key=value". The value is
// everything after the first '='. Nothing is trimmed, so the caller can see stray blanks.
IniDocument parseIni(std::string_view text);

enum class FormatKind { None, Integer, String };

struct RequiredKey {
    std::string section;
    std::string key;
    FormatKind format = FormatKind::None;
};

// Reads the list of required keys; problems with the list itself go to `problems`.
std::vector<RequiredKey> loadRequiredKeys(const std::string& path,
                                          std::vector<std::string>& problems);

// The printf conversions of a text, "%%" excluded, each as written ("%d", "%04X"). A '%' that
// does not start a complete conversion is returned as it stands, so a caller sees it as wrong.
std::vector<std::string> printfConversions(std::string_view text);

// Whether one conversion is what a text of that kind may carry: an integer conversion with at
// most a zero/minus flag and a width of up to two digits, or a bare "%s".
bool conversionFits(std::string_view conversion, FormatKind kind);

bool equalsIgnoringCase(std::string_view a, std::string_view b);

} // namespace tavrix::datatest
