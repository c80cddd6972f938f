/*
 * Turns key codes and media indexes into English names and back, and suggests near names for a
 * word that matches nothing. A key's name is found by going from code to row, to the row's
 * language key, to its text in one fixed table; the reverse lookup walks the rows and compares
 * texts. Macro-key slots get computed names instead, and keys without text fall back to
 * hexadecimal. The suggestion lists are built from these same name functions.
 */
#include "keys/EnglishKeyNames.h"

#include "keys/KeyMap.h"
#include "keys/KeyTable.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

namespace tavrix {

namespace {

// The English wording of every key name. The English language file uses exactly these texts;
// names are unique (ignoring case) so each one finds a single key from the command line.
constexpr EnglishText kEnglishTexts[] = {
    {"IDS_KEYBOARD_A", "A"},
    {"IDS_KEYBOARD_B", "B"},
    {"IDS_KEYBOARD_C", "C"},
    {"IDS_KEYBOARD_D", "D"},
    {"IDS_KEYBOARD_E", "E"},
    {"IDS_KEYBOARD_F", "F"},
    {"IDS_KEYBOARD_G", "G"},
    {"IDS_KEYBOARD_H", "H"},
    {"IDS_KEYBOARD_I", "I"},
    {"IDS_KEYBOARD_J", "J"},
    {"IDS_KEYBOARD_K", "K"},
    {"IDS_KEYBOARD_L", "L"},
    {"IDS_KEYBOARD_M", "M"},
    {"IDS_KEYBOARD_N", "N"},
    {"IDS_KEYBOARD_O", "O"},
    {"IDS_KEYBOARD_P", "P"},
    {"IDS_KEYBOARD_Q", "Q"},
    {"IDS_KEYBOARD_R", "R"},
    {"IDS_KEYBOARD_S", "S"},
    {"IDS_KEYBOARD_T", "T"},
    {"IDS_KEYBOARD_U", "U"},
    {"IDS_KEYBOARD_V", "V"},
    {"IDS_KEYBOARD_W", "W"},
    {"IDS_KEYBOARD_X", "X"},
    {"IDS_KEYBOARD_Y", "Y"},
    {"IDS_KEYBOARD_Z", "Z"},
    {"IDS_KEYBOARD_1", "1"},
    {"IDS_KEYBOARD_2", "2"},
    {"IDS_KEYBOARD_3", "3"},
    {"IDS_KEYBOARD_4", "4"},
    {"IDS_KEYBOARD_5", "5"},
    {"IDS_KEYBOARD_6", "6"},
    {"IDS_KEYBOARD_7", "7"},
    {"IDS_KEYBOARD_8", "8"},
    {"IDS_KEYBOARD_9", "9"},
    {"IDS_KEYBOARD_0", "0"},
    {"IDS_KEYBOARD_ENTER", "Enter"},
    {"IDS_KEYBOARD_ESC", "Esc"},
    {"IDS_KEYBOARD_BS", "Backspace"},
    {"IDS_KEYBOARD_TAB", "Tab"},
    {"IDS_KEYBOARD_SPACE", "Space"},
    {"IDS_KEYBOARD_MINUS", "Minus"},
    {"IDS_KEYBOARD_EQU", "Equals"},
    {"IDS_KEYBOARD_SB1", "Left Bracket"},
    {"IDS_KEYBOARD_SB2", "Right Bracket"},
    {"IDS_KEYBOARD_AV", "Backslash"},
    {"IDS_KEYBOARD_SEM", "Semicolon"},
    {"IDS_KEYBOARD_QUOT", "Quote"},
    {"IDS_KEYBOARD_AID1", "Grave Accent"},
    {"IDS_KEYBOARD_COMMA", "Comma"},
    {"IDS_KEYBOARD_PER", "Period"},
    {"IDS_KEYBOARD_VIR", "Slash"},
    {"IDS_KEYBOARD_F1", "F1"},
    {"IDS_KEYBOARD_F2", "F2"},
    {"IDS_KEYBOARD_F3", "F3"},
    {"IDS_KEYBOARD_F4", "F4"},
    {"IDS_KEYBOARD_F5", "F5"},
    {"IDS_KEYBOARD_F6", "F6"},
    {"IDS_KEYBOARD_F7", "F7"},
    {"IDS_KEYBOARD_F8", "F8"},
    {"IDS_KEYBOARD_F9", "F9"},
    {"IDS_KEYBOARD_F10", "F10"},
    {"IDS_KEYBOARD_F11", "F11"},
    {"IDS_KEYBOARD_F12", "F12"},
    {"IDS_KEYBOARD_PRINT", "Print Screen"},
    {"IDS_KEYBOARD_PAUSE", "Pause"},
    {"IDS_KEYBOARD_BREAK", "Break"},
    {"IDS_KEYBOARD_INSERT", "Insert"},
    {"IDS_KEYBOARD_DELETE", "Delete"},
    {"IDS_KEYBOARD_HOME", "Home"},
    {"IDS_KEYBOARD_END", "End"},
    {"IDS_KEYBOARD_PAGE_UP", "Page Up"},
    {"IDS_KEYBOARD_PAGE_DOWN", "Page Down"},
    {"IDS_KEYBOARD_UP", "Up"},
    {"IDS_KEYBOARD_DOWN", "Down"},
    {"IDS_KEYBOARD_LEFT", "Left"},
    {"IDS_KEYBOARD_RIGHT", "Right"},
    {"IDS_KEYBOARD_SCROLL", "Scroll Lock"},
    {"IDS_KEYBOARD_CAPS", "Caps Lock"},
    {"IDS_KEYBOARD_NUM", "Num Lock"},
    {"IDS_KEYBOARD_S_VIR", "Num /"},
    {"IDS_KEYBOARD_S_AST", "Num *"},
    {"IDS_KEYBOARD_S_MINUS", "Num -"},
    {"IDS_KEYBOARD_S_PLUS", "Num +"},
    {"IDS_KEYBOARD_S_ENTER", "Num Enter"},
    {"IDS_KEYBOARD_S_1", "Num 1"},
    {"IDS_KEYBOARD_S_2", "Num 2"},
    {"IDS_KEYBOARD_S_3", "Num 3"},
    {"IDS_KEYBOARD_S_4", "Num 4"},
    {"IDS_KEYBOARD_S_5", "Num 5"},
    {"IDS_KEYBOARD_S_6", "Num 6"},
    {"IDS_KEYBOARD_S_7", "Num 7"},
    {"IDS_KEYBOARD_S_8", "Num 8"},
    {"IDS_KEYBOARD_S_9", "Num 9"},
    {"IDS_KEYBOARD_S_0", "Num 0"},
    {"IDS_KEYBOARD_S_DEL", "Num ."},
    {"IDS_KEYBOARD_K45", "K45"},
    {"IDS_KEYBOARD_APP", "App"},
    {"IDS_KEYBOARD_LCTRL", "Left Ctrl"},
    {"IDS_KEYBOARD_LSHIFT", "Left Shift"},
    {"IDS_KEYBOARD_LALT", "Left Alt"},
    {"IDS_KEYBOARD_LWIN", "Left Win"},
    {"IDS_KEYBOARD_RCTRL", "Right Ctrl"},
    {"IDS_KEYBOARD_RSHIFT", "Right Shift"},
    {"IDS_KEYBOARD_RALT", "Right Alt"},
    {"IDS_KEYBOARD_RWIN", "Right Win"},
    {"IDS_KEYBOARD_MOU_LEFT", "Left Button"},
    {"IDS_KEYBOARD_MOU_RIGHT", "Right Button"},
    {"IDS_KEYBOARD_MOU_MIDDLE", "Middle Button"},
    {"IDS_KEYBOARD_ROLL_UP", "Roll Up"},
    {"IDS_KEYBOARD_ROLL_DOWN", "Roll Down"},
    {"IDS_KEYBOARD_POWER", "Power"},
    {"IDS_KEYBOARD_SLEEP", "Sleep"},
    {"IDS_KEYBOARD_WAKE", "Wake"},
    {"IDS_KEYBOARD_MOU_DBCLICK", "Double Click"},
    {"IDS_KEYBOARD_MOU_PANLEFT", "Pan Left"},
    {"IDS_KEYBOARD_MOU_PANRIGHT", "Pan Right"},
    {"IDS_KEYBOARD_FUNC_ZOOMOUT", "Zoom-"},
    {"IDS_KEYBOARD_FUNC_ZOOMIN", "Zoom+"},
    {"IDS_KEYBOARD_FUNC_COPY", "Copy"},
    {"IDS_KEYBOARD_FUNC_CUT", "Cut"},
    {"IDS_KEYBOARD_FUNC_PASTE", "Paste"},
    {"IDS_KEYBOARD_FUNC_MINI", "Minimize"},
    {"IDS_KEYBOARD_FUNC_MAXI", "Maximize"},
    {"IDS_KEYBOARD_FUNC_WORD", "Word"},
    {"IDS_KEYBOARD_FUNC_EXCEL", "Excel"},
    {"IDS_KEYBOARD_FUNC_POWERPOINT", "PowerPoint"},
    {"IDS_KEYBOARD_FUNC_CALENDAR", "Calendar"},
    {"IDS_KEYBOARD_SYSREQ", "Sys Req"},
    {"IDS_KEYBOARD_K14", "K14"},
    {"IDS_KEYBOARD_K56", "K56"},
    {"IDS_KEYBOARD_K107", "K107"},
    {"IDS_KEYBOARD_N_CHG", "N-CHG"},
    {"IDS_KEYBOARD_CHG", "CHG"},
    {"IDS_KEYBOARD_ROMA", "ROMA"},
    {"IDS_KEYBOARD_KL", "KL"},
    {"IDS_KEYBOARD_KR", "KR"},
    {"MEDIA_PALYER_1", "Media Player"},
    {"MEDIA_PALY_PAUSE_2", "Play/Pause"},
    {"MEDIA_STOP_PALY_3", "Stop Play"},
    {"MEDIA_PREV_TRACK_4", "Prev Track"},
    {"MEDIA_Next_TRACK_5", "Next Track"},
    {"MEDIA_V_LOW_6", "V-"},
    {"MEDIA_V_ADD_7", "V+"},
    {"MEDIA_MUTE_8", "Mute"},
    {"MEDIA_WWW_HOME_9", "WWW Home"},
    {"MEDIA_WWW_REFRESH_10", "WWW Refresh"},
    {"MEDIA_WWW_STOP_11", "WWW Stop"},
    {"MEDIA_WWW_BACK_12", "WWW Back"},
    {"MEDIA_WWW_FORWARD_13", "WWW Forward"},
    {"MEDIA_WWW_FAVORITE_14", "WWW Favorite"},
    {"MEDIA_WWW_SEARCH_15", "WWW Search"},
    {"MEDIA_MY_PC_16", "My PC"},
    {"MEDIA_CALC_17", "Calc"},
    {"MEDIA_MAIL_18", "Mail"},
    {"UNKNOWN_KEY", "Unknown key 0x%03X"},
};

// The cast through unsigned char is needed because std::tolower is undefined for negative values
// other than EOF, which a plain char can hold for bytes above 0x7F.
char lowerAscii(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Compares sizes first, since this form of std::equal reads as many characters from b as a has and
// would run past a shorter b.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = lowerAscii(c);
    return out;
}

// Counts the fewest single-character insertions, deletions and substitutions that turn a into b.
// Before pass i, previous[j] is the distance from the first i - 1 characters of a to the first j
// of b. From "entr" to "enter" the result is 1. Case counts here, so closeMatches passes both
// strings lowered.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> previous(b.size() + 1);
    std::vector<std::size_t> current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    // The swap left the last finished row in previous; with an empty a the loop never ran and this
    // is b.size().
    return previous[b.size()];
}

std::string hexName(KeyCode code) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "0x%03X", static_cast<unsigned>(code));
    return buffer;
}

// "G1".."G9" for bank A, "G1B".."G9B" for bank B.
std::string macroKeySlotName(unsigned slot) {
    // Slots count on through both banks, nine to a bank: slot 0 gives G1, slot 9 gives 9 % 9 + 1 =
    // 1 and so G1B, slot 17 gives G9B.
    std::string name = "G" + std::to_string(slot % kMacroKeySlotsPerBank + 1);
    if (slot >= kMacroKeySlotsPerBank) name += 'B';
    return name;
}

// A key code is one the program can name when its row is a key table row with a key, or a
// macro-key slot.
bool isKnownKeyCode(KeyCode code) {
    if (code == 0) return false;
    const KeyRow row = keyRowFromCode(code);
    // Only the code that the row itself converts back to is accepted, so two different codes that
    // lead to one row cannot both count as known.
    if (codeFromKeyRow(row) != code) return false;
    if (isMacroKeySlotRow(row)) return true;
    return row < kKeyTableRows && !KeyTable[row].empty();
}

// Reads "0x" and one to four hexadecimal digits in either case, and returns the code only if the
// program knows it. "0x64" and "0x064" both come to 6 * 16 + 4 = 100. The length limit of six
// keeps the value within 0xFFFF.
std::optional<KeyCode> parseHexCode(std::string_view name) {
    if (name.size() < 3 || name.size() > 6 || name[0] != '0' || lowerAscii(name[1]) != 'x')
        return std::nullopt;
    unsigned value = 0;
    for (char c : name.substr(2)) {
        const char l = lowerAscii(c);
        unsigned digit;
        if (l >= '0' && l <= '9')
            digit = static_cast<unsigned>(l - '0');
        else if (l >= 'a' && l <= 'f')
            digit = static_cast<unsigned>(l - 'a' + 10);
        else
            return std::nullopt;
        value = value * 16 + digit;
    }
    if (value > 0xFFFF || !isKnownKeyCode(static_cast<KeyCode>(value))) return std::nullopt;
    return static_cast<KeyCode>(value);
}

// Gathers the candidates for key-name suggestions in row order, then the slots. Keys without text
// come in under their hexadecimal form. A name shared by two keys is listed once, or it would be
// suggested twice.
std::vector<std::string> allKeyNames() {
    std::vector<std::string> names;
    for (KeyRow row = 1; row < kKeyTableRows; ++row) {
        const std::string name = englishKeyName(codeFromKeyRow(row));
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    for (unsigned slot = 0; slot < kMacroKeySlotCount; ++slot)
        names.push_back(macroKeySlotName(slot));
    return names;
}

std::vector<std::string> allMediaNames() {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < kMediaFunctionCount; ++i)
        names.emplace_back(englishMediaName(i));
    return names;
}

} // namespace

std::span<const EnglishText> englishKeyNameTexts() {
    return kEnglishTexts;
}

std::string_view englishTextOf(std::string_view languageKey) {
    for (const EnglishText& entry : kEnglishTexts)
        if (entry.key == languageKey) return entry.text;
    return {};
}

std::string englishKeyName(KeyCode code) {
    if (!isKnownKeyCode(code)) return {};
    const KeyRow row = keyRowFromCode(code);
    // The slot number is the row's distance from the first slot row: row 265 is 265 - 256 = 9,
    // named G1B. This must come before KeyTable[row], which has no such row.
    if (isMacroKeySlotRow(row)) return macroKeySlotName(row - kMacroKeySlotFirstRow);
    const std::string_view text = englishTextOf(KeyTable[row].nameKey);
    // A known key whose language key has no English text still gets a name that
    // keyCodeFromEnglishName can read back.
    return text.empty() ? hexName(code) : std::string(text);
}

std::string_view englishMediaName(std::size_t index) {
    return index < MediaTable.size() ? englishTextOf(MediaTable[index].nameKey)
                                     : std::string_view{};
}

// Tries the hexadecimal form, then the key table, then the slot names, and returns the first hit.
// No text in the table starts with "0x", so the first step cannot hide a real name, and "1" means
// the key labelled 1, not code 1.
std::optional<KeyCode> keyCodeFromEnglishName(std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (const auto code = parseHexCode(name)) return code;
    for (KeyRow row = 1; row < kKeyTableRows; ++row) {
        const std::string_view text = englishTextOf(KeyTable[row].nameKey);
        if (!text.empty() && equalsIgnoringCase(text, name)) return codeFromKeyRow(row);
    }
    for (unsigned slot = 0; slot < kMacroKeySlotCount; ++slot)
        if (equalsIgnoringCase(macroKeySlotName(slot), name)) return macroKeySlotCode(slot);
    return std::nullopt;
}

std::optional<std::size_t> mediaIndexFromEnglishName(std::string_view name) {
    for (std::size_t i = 0; i < MediaTable.size(); ++i)
        if (equalsIgnoringCase(englishMediaName(i), name)) return i;
    return std::nullopt;
}

// Scores the candidates, sorts them and only then cuts to maxResults, so the nearest survive. A
// candidate containing the name scores 0; others score their edit distance, at least 1 because
// equal names are skipped. "ctrl" gives "Left Ctrl" a 0, while "entr" reaches "Enter" at distance
// 1, just within the tolerance max(1, 4 / 3) = 1.
std::vector<std::string> closeMatches(std::string_view name,
                                      std::span<const std::string> candidates,
                                      std::size_t maxResults) {
    const std::string wanted = lowered(name);
    if (wanted.empty()) return {};
    // A typo of one character in three still counts as close; short names allow one.
    const std::size_t tolerance = std::max<std::size_t>(1, wanted.size() / 3);
    struct Scored {
        std::size_t score;
        std::string name;
    };
    std::vector<Scored> scored;
    for (const std::string& candidate : candidates) {
        const std::string lower = lowered(candidate);
        if (lower == wanted) continue;
        // A single letter occurs inside too many names for containment to mean closeness, so it is
        // judged by distance alone.
        if (wanted.size() >= 2 && lower.find(wanted) != std::string::npos) {
            scored.push_back({0, candidate});
            continue;
        }
        const std::size_t distance = editDistance(wanted, lower);
        if (distance <= tolerance) scored.push_back({distance, candidate});
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const Scored& a, const Scored& b) { return a.score < b.score; });
    std::vector<std::string> result;
    for (const Scored& s : scored) {
        if (result.size() == maxResults) break;
        result.push_back(s.name);
    }
    return result;
}

std::vector<std::string> closeKeyNameMatches(std::string_view name, std::size_t maxResults) {
    // Built on the first call and kept, since making the list scans the text table for the rows of
    // the key table. Initialisation of a local static is thread-safe in C++, and the list is not
    // changed afterwards.
    static const std::vector<std::string> names = allKeyNames();
    return closeMatches(name, names, maxResults);
}

std::vector<std::string> closeMediaNameMatches(std::string_view name, std::size_t maxResults) {
    static const std::vector<std::string> names = allMediaNames();
    return closeMatches(name, names, maxResults);
}

std::string EnglishKeyNameLookup::text(std::string_view key) const {
    const std::string_view found = englishTextOf(key);
    return found.empty() ? std::string("#Error") : std::string(found);
}

// Offers the English name first and the hexadecimal form second, and accepts either only when
// keyCodeFromEnglishName turns it back into the same code. The check matters for keys that share a
// name: the second key called "Right Shift" would read back as the first, so it gets its
// hexadecimal code.
std::string portableKeyName(KeyCode code) {
    if (code == kNoKey) return {};
    const std::string name = englishKeyName(code);
    if (!name.empty()) {
        const auto back = keyCodeFromEnglishName(name);
        if (back && *back == code) return name;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%03X", static_cast<unsigned>(code));
    const auto back = keyCodeFromEnglishName(hex);
    if (back && *back == code) return hex;
    return {};
}

namespace {
// Builds the shared wording; the name appears as it was typed, not lowered. For "Entr" the key
// message is: unknown key name 'Entr'; close matches: Enter.
std::string unknownNameMessage(std::string_view what, std::string_view name,
                               const std::vector<std::string>& matches) {
    std::string out = "unknown " + std::string(what) + " '" + std::string(name) + "'";
    if (matches.empty()) return out + "; no close match";
    out += "; close matches: ";
    for (std::size_t i = 0; i < matches.size(); ++i)
        out += (i ? ", " : "") + matches[i];
    return out;
}
} // namespace

// Expects a name that keyCodeFromEnglishName has already refused. It is not looked up again here,
// and a name that does match would be missing from its own suggestions, as closeMatches skips
// equal ones.
std::string unknownKeyNameMessage(std::string_view name) {
    return unknownNameMessage("key name", name, closeKeyNameMatches(name));
}

std::string unknownMediaNameMessage(std::string_view name) {
    return unknownNameMessage("media name", name, closeMediaNameMatches(name));
}

} // namespace tavrix
