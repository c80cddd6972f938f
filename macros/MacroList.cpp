#include "macros/MacroList.h"

#include "base/Prompts.h"
#include "base/SettingsStore.h"
#include "base/TextFormat.h"
#include "base/TextLookup.h"

#include <algorithm>
#include <charconv>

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
    long long value = -1;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool number = result.ec == std::errc() && result.ptr == text.data() + text.size();
    if (number && value >= 0 && value <= kMacroMaxTypedDelayMs)
        return static_cast<std::uint32_t>(value);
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
