#include "macros/MacroRecord.h"

#include "ui/LittleEndian.h"

#include <algorithm>

namespace tavrix {

void storeMacroRecord(const MacroRecord& record, std::span<std::uint8_t, kMacroRecordSize> out) {
    using namespace macro_record;
    for (std::size_t i = 0; i < kMacroNameUnits; ++i)
        le::put16(out, kName + 2 * i, static_cast<std::uint16_t>(record.name[i]));
    out[kCycles] = record.cycles;
    out[kReserved0] = record.reserved0;
    le::put16(out, kIsNew, record.isNew);
    le::put16(out, kReserved1, record.reserved1);
    le::put16(out, kId, record.id);
    le::put16(out, kActionCount, record.actionCount);
    le::put16(out, kReserved2, record.reserved2);
    for (std::size_t i = 0; i < kMacroMaxActions; ++i) {
        const std::size_t at = kActions + i * kMacroActionSize;
        le::put32(out, at + action::kDelay, record.actions[i].delayMs);
        le::put16(out, at + action::kKey, record.actions[i].key);
        le::put16(out, at + action::kRelease, record.actions[i].release);
    }
}

MacroRecord loadMacroRecord(std::span<const std::uint8_t, kMacroRecordSize> bytes) {
    using namespace macro_record;
    MacroRecord record;
    for (std::size_t i = 0; i < kMacroNameUnits; ++i)
        record.name[i] = static_cast<char16_t>(le::get16(bytes, kName + 2 * i));
    record.cycles = bytes[kCycles];
    record.reserved0 = bytes[kReserved0];
    record.isNew = le::get16(bytes, kIsNew);
    record.reserved1 = le::get16(bytes, kReserved1);
    record.id = le::get16(bytes, kId);
    record.actionCount = le::get16(bytes, kActionCount);
    record.reserved2 = le::get16(bytes, kReserved2);
    for (std::size_t i = 0; i < kMacroMaxActions; ++i) {
        const std::size_t at = kActions + i * kMacroActionSize;
        record.actions[i].delayMs = le::get32(bytes, at + action::kDelay);
        record.actions[i].key = le::get16(bytes, at + action::kKey);
        record.actions[i].release = le::get16(bytes, at + action::kRelease);
    }
    return record;
}

std::size_t macroNameLength(const MacroRecord& record) {
    const auto end = record.name.begin() + kMacroNameMaxLength;
    return static_cast<std::size_t>(std::find(record.name.begin(), end, u'\0') -
                                    record.name.begin());
}

std::u16string macroName(const MacroRecord& record) {
    return std::u16string(record.name.data(), macroNameLength(record));
}

void setMacroName(MacroRecord& record, std::u16string_view name) {
    const std::size_t length = std::min(name.size(), kMacroNameMaxLength);
    record.name.fill(u'\0');
    std::copy_n(name.begin(), length, record.name.begin());
}

std::u16string utf16FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        std::size_t extra = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F;
            extra = 1;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F;
            extra = 2;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07;
            extra = 3;
        } else {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        bool ok = i + extra < text.size();
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        i += extra + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

} // namespace tavrix
