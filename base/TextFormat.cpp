#include "base/TextFormat.h"

#include "base/Utf8.h"

#include <cstdio>
#include <optional>

namespace tavrix {

namespace {

constexpr int kMaxWidth = static_cast<int>(kMaxTextChars);

struct Conversion {
    std::size_t begin = 0; // position of '%'
    std::size_t end = 0;   // one past the conversion letter
    std::string flags;
    int width = -1;
    int precision = -1;
    char letter = 0;
};

// Reads a decimal field of at most three digits and at most kMaxWidth; false when too large.
bool readField(std::string_view f, std::size_t& pos, int& out) {
    int value = 0;
    int digits = 0;
    while (pos < f.size() && f[pos] >= '0' && f[pos] <= '9') {
        if (++digits > 3) return false;
        value = value * 10 + (f[pos] - '0');
        ++pos;
    }
    if (value > kMaxWidth) return false;
    out = value;
    return true;
}

// The single conversion of `format` when it has exactly one of `kind`.
std::optional<Conversion> findSingleConversion(std::string_view format, FormatArgument kind) {
    std::optional<Conversion> found;
    for (std::size_t pos = 0; pos < format.size(); ++pos) {
        if (format[pos] != '%') continue;
        if (pos + 1 < format.size() && format[pos + 1] == '%') {
            ++pos;
            continue;
        }
        if (found) return std::nullopt; // a second conversion
        Conversion c;
        c.begin = pos;
        std::size_t p = pos + 1;
        const std::string_view allowedFlags = kind == FormatArgument::Integer ? "-+ #0" : "-";
        while (p < format.size() && allowedFlags.find(format[p]) != std::string_view::npos) {
            if (c.flags.find(format[p]) == std::string::npos) c.flags.push_back(format[p]);
            ++p;
        }
        if (p < format.size() && format[p] >= '0' && format[p] <= '9') {
            if (!readField(format, p, c.width)) return std::nullopt;
        }
        if (p < format.size() && format[p] == '.') {
            ++p;
            c.precision = 0;
            if (!readField(format, p, c.precision)) return std::nullopt;
        }
        if (kind == FormatArgument::Integer) {
            // Length modifiers are accepted and ignored: the value is always formatted from a
            // long long here, so they cannot make printf read the wrong argument size.
            if (p < format.size() && (format[p] == 'h' || format[p] == 'l')) {
                const char m = format[p++];
                if (p < format.size() && format[p] == m) ++p;
            }
            if (p >= format.size()) return std::nullopt;
            const char letter = format[p];
            if (std::string_view("diuxXo").find(letter) == std::string_view::npos)
                return std::nullopt;
            c.letter = letter;
        } else {
            if (p >= format.size() || format[p] != 's') return std::nullopt;
            c.letter = 's';
        }
        c.end = p + 1;
        found = c;
        pos = p;
    }
    return found;
}

// Copies `text` with "%%" turned into '%'.
void appendLiteral(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') ++i;
    }
}

std::string asItStands(std::string_view format, std::size_t maxChars = kMaxTextChars) {
    return utf8Truncate(format, maxChars);
}

} // namespace

bool isSafeFormat(std::string_view format, FormatArgument kind) {
    return findSingleConversion(format, kind).has_value();
}

std::string formatWithInteger(std::string_view format, long long value) {
    const auto c = findSingleConversion(format, FormatArgument::Integer);
    if (!c) return asItStands(format);

    // A format of our own making: checked flags, bounded width and precision, and the
    // argument type always matching the length modifier we write.
    std::string ownFormat = "%" + c->flags;
    if (c->width >= 0) ownFormat += std::to_string(c->width);
    if (c->precision >= 0) ownFormat += "." + std::to_string(c->precision);
    ownFormat += "ll";
    ownFormat.push_back(c->letter);

    char buffer[2 * kMaxTextChars + 64];
    int written;
    if (c->letter == 'd' || c->letter == 'i')
        written = std::snprintf(buffer, sizeof buffer, ownFormat.c_str(), value);
    else
        written = std::snprintf(buffer, sizeof buffer, ownFormat.c_str(),
                                static_cast<unsigned long long>(value));
    if (written < 0) return asItStands(format);

    std::string out;
    appendLiteral(out, format.substr(0, c->begin));
    out += buffer;
    appendLiteral(out, format.substr(c->end));
    return utf8Truncate(out, kMaxTextChars);
}

std::string formatWithString(std::string_view format, std::string_view value,
                             std::size_t maxChars) {
    const auto c = findSingleConversion(format, FormatArgument::String);
    if (!c) return asItStands(format, maxChars);

    // Width and precision count characters, so a path is never cut inside a character.
    std::string field = c->precision >= 0
                            ? utf8Truncate(value, static_cast<std::size_t>(c->precision))
                            : utf8Truncate(value, maxChars);
    const std::size_t chars = utf8CharCount(field);
    if (c->width > 0 && chars < static_cast<std::size_t>(c->width)) {
        const std::string pad(static_cast<std::size_t>(c->width) - chars, ' ');
        field = c->flags.find('-') != std::string::npos ? field + pad : pad + field;
    }

    std::string out;
    appendLiteral(out, format.substr(0, c->begin));
    out += field;
    appendLiteral(out, format.substr(c->end));
    return utf8Truncate(out, maxChars);
}

} // namespace tavrix
