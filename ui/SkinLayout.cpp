/*
 * Reads where a skin places its controls, and which pictures it uses, from an INI file. Each
 * layout call fetches the value as text, parses up to four comma-separated integers from it and
 * copies the fields its control needs. Nothing is kept between calls, and malformed text never
 * fails: the fields not reached stay 0.
 */
#include "ui/SkinLayout.h"

#include "ui/IniFile.h"

#include <array>
#include <climits>
#include <cstdio>

namespace tavrix {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// One "%d" conversion at `pos`: blanks, optional sign, digits (clamped to int).
bool scanInt(std::string_view text, std::size_t& pos, int& out) {
    // Works on a copy, so a failed conversion leaves both pos and out untouched.
    std::size_t p = pos;
    while (p < text.size() && isSpace(text[p]))
        ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    // A sign must be followed directly by a digit: "- 5" is no number.
    if (p >= text.size() || text[p] < '0' || text[p] > '9') return false;
    long long value = 0;
    // Past INT_MAX the digits are still consumed but no longer added, so value cannot overflow and
    // pos ends after the whole number. 99999999999 stops growing at 9999999999 and is clamped to
    // 2147483647 below.
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p)
        if (value <= INT_MAX) value = value * 10 + (text[p] - '0');
    if (negative) value = -value;
    out = static_cast<int>(value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : value);
    pos = p;
    return true;
}

// The default stands in only for a missing key; a key with an empty value gives empty text, which
// parses to four zeros.
std::string readRectText(const CIniFile& file, std::string_view section, std::string_view key) {
    return file.readString(section, key, kDefaultSkinRect, kIniValueCapacity);
}

} // namespace

SkinRect parseSkinRect(std::string_view text) {
    std::array<int, 4> fields{};
    std::size_t pos = 0;
    // Stops at the first field that does not fit: "10, 20,x" gives 10, 20, 0, 0, the blank after
    // the comma being skipped by scanInt.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            // A literal in the pattern matches only itself: "10 ,20" stops after the 10.
            if (pos >= text.size() || text[pos] != ',') break;
            ++pos;
        }
        if (!scanInt(text, pos, fields[i])) break;
    }
    return SkinRect{fields[0], fields[1], fields[2], fields[3]};
}

SkinRect readSkinRect(const CIniFile& file, std::string_view section, std::string_view key) {
    return parseSkinRect(readRectText(file, section, key));
}

ImageButtonLayout layoutImageButton(const CIniFile& file, std::string_view section,
                                    std::string_view key) {
    // One pair of coordinates serves twice, as the button's place and as the source position in
    // the picture.
    const SkinRect rect = readSkinRect(file, section, key);
    ImageButtonLayout layout;
    layout.rect = rect;
    layout.sourceX = rect.x;
    layout.sourceY = rect.y;
    // (1, 1) is where the default puts a control: a skin switches a button off by placing it
    // there, and a key the skin does not have leaves it off too.
    layout.enabled = !(rect.x == 1 && rect.y == 1);
    return layout;
}

SkinRect layoutRect(const CIniFile& file, std::string_view section, std::string_view key) {
    return readSkinRect(file, section, key);
}

PositionLayout layoutPosition(const CIniFile& file, std::string_view section,
                              std::string_view key) {
    const SkinRect rect = readSkinRect(file, section, key);
    return PositionLayout{rect.x, rect.y};
}

// Unlike an image button, the source position comes from a second key, so place and picture can
// differ.
SplitButtonLayout layoutSplitButton(const CIniFile& file, std::string_view section,
                                    std::string_view key, std::string_view pictureSection,
                                    std::string_view pictureKey) {
    SplitButtonLayout layout;
    layout.rect = readSkinRect(file, section, key);
    const SkinRect picture = readSkinRect(file, pictureSection, pictureKey);
    layout.sourceX = picture.x;
    layout.sourceY = picture.y;
    return layout;
}

std::string gKeySkinKey(int n) {
    return "FUNC_G" + std::to_string(n);
}

std::string keyButtonSkinKey(int index) {
    char buffer[16];
    // The mask keeps at most four hex digits, so the name fits the buffer even for a negative
    // index: 27 gives KEY_01B, -1 gives KEY_FFFF.
    std::snprintf(buffer, sizeof buffer, "KEY_%03X", static_cast<unsigned>(index) & 0xFFFFu);
    return buffer;
}

std::string arrowPictureKey(bool right, bool up, int n) {
    // Right, down and 2 give "DOWN_ARROW_RIGHT2".
    std::string key = up ? "UP_ARROW_" : "DOWN_ARROW_";
    key += right ? "RIGHT" : "LEFT";
    return key + std::to_string(n);
}

ScreenPictures readScreenPictures(const CIniFile& file, std::string_view defaultLink) {
    ScreenPictures pictures;
    // Main must be read before Mask, which falls back to it when its key is missing; an empty Mask
    // stays empty.
    pictures.main = file.readString(kSkinScreenSection, "Main", "");
    pictures.mask = file.readString(kSkinScreenSection, "Mask", pictures.main);
    pictures.link = file.readString(kSkinScreenSection, "Link", defaultLink);
    return pictures;
}

} // namespace tavrix
