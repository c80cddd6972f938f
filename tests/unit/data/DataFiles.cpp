/*
 * Turns data files into something a test can judge: checked UTF-8, a strict INI model, a list of
 * required keys and printf conversions. Text from readFile goes to parseIni, which keeps sections
 * and entries in file order beside the problems it met and carries on after a bad line. One
 * decoder serves both firstInvalidUtf8 and decodeUtf8, so they agree on what is malformed, and
 * utf16Length counts on top of the latter. Duplicate checks during parsing and later lookups share
 * equalsIgnoringCase, so they agree on which names are the same.
 */
#include "DataFiles.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tavrix::datatest {

// Binary mode keeps carriage returns on every platform, so parseIni can report them. An empty file
// gives an empty string; only a failed open gives nullopt.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

// Decodes one sequence at `pos`; returns its length and the code point, or 0 when malformed.
std::size_t decodeOne(std::string_view text, std::size_t pos, char32_t& out) {
    // Needs pos < text.size(). The cast keeps bytes from 0x80 up positive where char is signed, or
    // the range checks below would miss them.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        out = lead;
        return 1;
    }
    // 0xC0 and 0xC1 could only begin overlong forms, so two-byte leads start at 0xC2. Likewise
    // 0xF5 and above could only exceed U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is malformed; checking here keeps the loop from
    // reading past the view.
    if (pos + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char c = byte(pos + i);
        if ((c & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    // The lead byte alone can't rule these out: E0 80 80 gives 0, below its minimum of 0x800, and
    // ED A0 80 gives the surrogate 0xD800.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    out = cp;
    return length;
}

std::string upper(std::string_view s) {
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return r;
}

} // namespace

// The offset is where the malformed sequence starts, even when a later byte breaks it: 'a', E2,
// '(' gives 1, not 2.
std::optional<std::size_t> firstInvalidUtf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        const std::size_t n = decodeOne(text, pos, cp);
        if (n == 0) {
            return pos;
        }
        pos += n;
    }
    return std::nullopt;
}

std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        const std::size_t n = decodeOne(text, pos, cp);
        if (n == 0) {
            // Skipping a single byte lets decoding resume at the next valid lead. A truncated E2
            // 82 therefore yields two replacement characters, one per byte.
            out.push_back(U'\uFFFD');
            ++pos;
            continue;
        }
        out.push_back(cp);
        pos += n;
    }
    return out;
}

std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (char32_t cp : decodeUtf8(text)) {
        // Code points above 0xFFFF take a surrogate pair, so 'a' followed by U+1F600 counts 1 + 2
        // = 3.
        units += cp > 0xFFFF ? 2 : 1;
    }
    return units;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && upper(a) == upper(b);
}

// The first match wins when a name occurs twice. The pointer refers into sections and is void once
// that vector grows or the document is gone.
const IniSection* IniDocument::section(std::string_view name) const {
    for (const auto& s : sections) {
        if (equalsIgnoringCase(s.name, name)) {
            return &s;
        }
    }
    return nullptr;
}

// Searches only the first section of that name; keys under a repeated header are not found here.
const IniEntry* IniDocument::entry(std::string_view sectionName, std::string_view key) const {
    const IniSection* s = section(sectionName);
    if (s == nullptr) {
        return nullptr;
    }
    for (const auto& e : s->entries) {
        if (equalsIgnoringCase(e.key, key)) {
            return &e;
        }
    }
    return nullptr;
}

IniDocument parseIni(std::string_view text) {
    IniDocument doc;
    int lineNo = 0;
    std::size_t start = 0;
    // With <=, a text ending in a line feed gets one last empty line, which counts as blank.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        ++lineNo;
        const auto where = [&](const std::string& what) {
            doc.problems.push_back("line " + std::to_string(lineNo) + ": " + what);
        };
        if (!line.empty() && line.back() == '\r') {
            where("carriage return (the files use plain line feeds)");
            // Once reported, the carriage return is dropped so that a header still ends in ']' and
            // values stay free of it.
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            // blank or comment
        } else if (line.front() == '[') {
            // The size check rejects "[]". A rejected header adds no section, so the keys after it
            // join the section before it, if there is one.
            if (line.back() != ']' || line.size() < 3) {
                where("malformed section header");
            } else {
                std::string name(line.substr(1, line.size() - 2));
                // Must run before the push, or the new section would find itself. A repeated
                // section is still stored.
                if (doc.section(name) != nullptr) {
                    where("section [" + name + "] appears twice");
                }
                doc.sections.push_back({name, {}});
            }
        } else {
            // Splitting at the first '=' makes "A=b=c" key "A" with value "b=c"; "A=" is valid and
            // has an empty value.
            const std::size_t eq = line.find('=');
            if (eq == std::string_view::npos || eq == 0) {
                where("neither a comment, a section nor key=value");
            } else if (doc.sections.empty()) {
                where("key outside any section");
            } else {
                std::string key(line.substr(0, eq));
                if (key.find_first_of(" \t") != std::string::npos) {
                    where("blank inside or around the key '" + key + "'");
                }
                IniSection& current = doc.sections.back();
                // Reports once per earlier match, so a third copy gives two problems. The entry is
                // stored anyway.
                for (const auto& e : current.entries) {
                    if (equalsIgnoringCase(e.key, key)) {
                        where("key " + key + " repeats line " + std::to_string(e.line) +
                              " (only the first would count)");
                    }
                }
                current.entries.push_back({key, std::string(line.substr(eq + 1)), lineNo});
            }
        }
        if (end == text.size()) {
            break;
        }
        start = end + 1;
    }
    return doc;
}

std::vector<RequiredKey> loadRequiredKeys(const std::string& path,
                                          std::vector<std::string>& problems) {
    std::vector<RequiredKey> keys;
    const auto text = readFile(path);
    if (!text) {
        problems.push_back("cannot read " + path);
        return keys;
    }
    std::istringstream in(*text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::istringstream fields(line);
        RequiredKey k;
        std::string format;
        std::string extra;
        // Extraction stops at the first missing word and leaves the later strings empty. Two words
        // are a key without a format; a fourth word makes the line malformed.
        fields >> k.section >> k.key >> format >> extra;
        if (k.key.empty() || !extra.empty()) {
            problems.push_back("key list line " + std::to_string(lineNo) + " is malformed");
            continue;
        }
        if (format == "int") {
            k.format = FormatKind::Integer;
        } else if (format == "string") {
            k.format = FormatKind::String;
        } else if (!format.empty()) {
            // An unknown format is reported, but the key stays in the list with FormatKind::None.
            problems.push_back("key list line " + std::to_string(lineNo) + ": unknown format " +
                               format);
        }
        keys.push_back(std::move(k));
    }
    return keys;
}

// Scans flags, then width and precision, then length, then one letter. "%04X" takes '0' as a flag,
// '4' as width and 'X' as the letter, while a '%' ending the text comes back alone.
std::vector<std::string> printfConversions(std::string_view text) {
    std::vector<std::string> found;
    std::size_t pos = 0;
    while ((pos = text.find('%', pos)) != std::string_view::npos) {
        if (pos + 1 < text.size() && text[pos + 1] == '%') {
            pos += 2;
            continue;
        }
        std::size_t end = pos + 1;
        while (end < text.size() &&
               std::string_view("-+ #0").find(text[end]) != std::string_view::npos) {
            ++end;
        }
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) ||
                                     text[end] == '.' || text[end] == '*')) {
            ++end;
        }
        while (end < text.size() &&
               std::string_view("hljztL").find(text[end]) != std::string_view::npos) {
            ++end;
        }
        // The conversion letter, when there is one.
        if (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) {
            ++end;
        }
        found.emplace_back(text.substr(pos, end - pos));
        // end is at least pos + 1, so the search always moves forward.
        pos = end;
    }
    return found;
}

bool conversionFits(std::string_view conversion, FormatKind kind) {
    if (kind == FormatKind::String) {
        return conversion == "%s";
    }
    if (kind != FormatKind::Integer || conversion.size() < 2 || conversion.front() != '%') {
        return false;
    }
    const char letter = conversion.back();
    if (std::string_view("diuxX").find(letter) == std::string_view::npos) {
        return false;
    }
    std::string_view middle = conversion.substr(1, conversion.size() - 2);
    // Just one flag is removed: "%-10d" leaves "10" and fits, "%100d" leaves three digits and
    // "%ld" leaves a letter, so both fail. Plain "%d" leaves nothing, which all_of accepts.
    if (!middle.empty() && (middle.front() == '0' || middle.front() == '-')) {
        middle.remove_prefix(1);
    }
    return middle.size() <= 2 && std::all_of(middle.begin(), middle.end(), [](char c) {
               return std::isdigit(static_cast<unsigned char>(c));
           });
}

} // namespace tavrix::datatest
