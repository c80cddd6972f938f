#include "macros/MacroList.h"

#include "base/Prompts.h"
#include "base/SettingsStore.h"
#include "base/TextFormat.h"
#include "base/TextLookup.h"

#include <algorithm>

namespace tavrix {

namespace {

constexpr std::string_view kSettingsSection = "PROFILES";

} // namespace

MacroRecord createMacro(std::u16string_view name, const std::vector<MacroRecord>& list) {
    MacroRecord macro;
    setMacroName(macro, name);
    macro.cycles = 1;
    macro.isNew = 1;
    for (std::uint16_t id = 1; id <= kMacroMaxId; ++id) {
        const bool used = std::any_of(list.begin(), list.end(),
                                      [&](const MacroRecord& other) { return other.id == id; });
        if (!used) {
            macro.id = id;
            break;
        }
    }
    return macro;
}

bool canAddMacro(std::size_t count, Prompts& prompts, const TextLookup& texts) {
    if (count < kMacroMaxCount) return true;
    prompts.message(formatWithInteger(texts.text("MACRO_ERR_MAX"), kMacroMaxCount));
    return false;
}

bool appendMacroAction(MacroRecord& macro, MacroAction action) {
    if (macro.actionCount >= kMacroMaxActions) return false;
    if (action.release > 1) action.release = 0;
    macro.actions[macro.actionCount++] = action;
    return true;
}

std::uint32_t typedMacroDelay(std::string_view text, Prompts& prompts, const TextLookup& texts) {
    // Read the way people type numbers into a field: blanks before it, a sign, then the digits
    // up to the first character that is not one; nothing typed is 0. Refusing " 50" or "12ms"
    // as a whole would turn a plain delay into the 40000 ms of the error case.
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    std::uint64_t magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[at] - '0');
        // Anything past the limit is refused alike; stop before the sum can overflow.
        if (magnitude > kMacroMaxTypedDelayMs) break;
    }
    if (!negative || magnitude == 0) {
        if (magnitude <= kMacroMaxTypedDelayMs) return static_cast<std::uint32_t>(magnitude);
    }
    prompts.message(
        formatWithInteger(texts.text("MACRO_ACTION_ERR_DELAY_MAX"), kMacroMaxTypedDelayMs));
    return kMacroMaxTypedDelayMs;
}

int recordDelaysPreference(const SettingsStore& settings, const TextLookup& texts) {
    const std::string value =
        settings.value(kSettingsSection, texts.text("MACRO_ACTION_RECORD_DELAY"), "0");
    return value == "1" ? 1 : 0;
}

int setRecordDelaysPreference(SettingsStore& settings, const TextLookup& texts, int value) {
    const int stored = (value >= 0 && value < 2) ? value : 0;
    settings.setValue(kSettingsSection, texts.text("MACRO_ACTION_RECORD_DELAY"),
                      std::to_string(stored));
    return stored;
}

} // namespace tavrix
