/*
 * Turns a click on an on-screen key into one of four outcomes, and draws the keys from the stored
 * assignment records. A click passes through decideKeyClick, which touches no state, and
 * onKeyButtonClicked then carries out the result. Drawing runs the other way: refreshKeyButtons
 * copies the records and showButton turns each one into a tooltip and a mark. Both paths depend on
 * switchMode_ and bank_, so the setters store the new value before they redraw. Edits made here
 * happen inside withRecords, and the display is told only after it has returned.
 */
#include "keys/KeySelection.h"

#include "base/Prompts.h"
#include "base/TextLookup.h"
#include "keys/KeyButtons.h"
#include "keys/KeyMap.h"
#include "keys/KeyTable.h"

#include <string>

namespace tavrix {

// The checks run in a fixed order: paint, macro slot, key code. A button with neither slot nor
// code comes back as Nothing with row 0, though buttonId is already filled in.
KeyClickDecision decideKeyClick(int buttonId, int bank, bool lightingPanelOn, bool switchMode) {
    const int id = canonicalKeyButton(buttonId);
    const auto code = keyButtonCode(id);
    const auto slot = macroKeyButtonSlot(id);
    KeyClickDecision d;
    d.buttonId = id;
    // The macro keys keep their meaning with the panel on: only keys have a lighting slot.
    if (lightingPanelOn && (code || isPaintOnlyButton(id))) {
        d.action = KeyClickAction::Paint;
        return d;
    }
    if (slot)
        d.row = macroKeySlotRow(*slot, bank);
    else if (code)
        d.row = keyRowFromCode(*code);
    else
        return d;
    d.action = switchMode ? KeyClickAction::ToggleMark : KeyClickAction::Assign;
    d.macroOnly = id == kMacroOnlyButtonId;
    return d;
}

std::string keyButtonTitle(int buttonId, const TextLookup& texts) {
    // Slots count from 0, so slot 0 is titled "G1".
    if (const auto slot = macroKeyButtonSlot(buttonId)) return "G" + std::to_string(*slot + 1);
    if (const auto code = keyButtonCode(buttonId)) return keyName(*code, texts);
    return {};
}

// The text grows by appending: title, the general "set" prompt, then the part for the kind. A kind
// without a case of its own still counts as assigned and gets the general prompt only.
KeyTip keyTooltip(std::string_view title, const KeyAssignment& record, const TextLookup& texts,
                  const std::function<std::string(std::uint32_t id)>& macroName) {
    KeyTip tip;
    tip.text = title;
    if (record.kind == AssignmentKind::Default) return tip;
    tip.assigned = true;
    tip.text += texts.text("KEY_PROMPT_SET");
    switch (record.kind) {
    case AssignmentKind::SingleKey:
        tip.text += texts.text("KEY_PROMPT_SINGLE");
        // A target beyond 16 bits names no key (only a damaged file holds one).
        if (record.value <= 0xFFFF) tip.text += keyName(static_cast<KeyCode>(record.value), texts);
        tip.text += ")";
        break;
    case AssignmentKind::PlayMacro:
        tip.text += texts.text("KEY_PROMPT_MACRO");
        if (macroName) tip.text += macroName(record.value);
        tip.text += ")";
        break;
    case AssignmentKind::Media:
        tip.text += texts.text("KEY_PROMPT_MEDIA");
        // An index past the table (a damaged file) names nothing rather than reading past it.
        if (record.value < MediaTable.size())
            tip.text += keyName(MediaTable[record.value].keyCode, texts);
        tip.text += ")";
        break;
    case AssignmentKind::FunctionKey:
        tip.text += texts.text("KEY_PROMPT_FUNCTION");
        // The text keys count from 1, so value 0 looks up "FUNC_KEY_DESC1". The ULL operand makes
        // the sum 64 bits wide, so 0xFFFFFFFF would give 4294967296 instead of wrapping to 0.
        tip.text += texts.text("FUNC_KEY_DESC" + std::to_string(record.value + 1ULL));
        tip.text += ")";
        break;
    default:
        break;
    }
    return tip;
}

KeySelection::KeySelection(KeyRecords& records, KeyButtonDisplay& display, KeyClickTargets& targets,
                           const TextLookup& texts, Prompts& prompts)
    : records_(records), display_(display), targets_(targets), texts_(texts), prompts_(prompts) {}

// A query that is not set counts as the panel being off.
bool KeySelection::lightingPanelOn() const {
    return targets_.lightingPanelOn && targets_.lightingPanelOn();
}

// Macro rows are worked out from bank_ at the time of the call, so the other bank's rows are not
// visited.
template <typename F> void KeySelection::forEachButton(F f) const {
    for (int slot = 0; slot < static_cast<int>(kMacroKeySlotsPerBank); ++slot)
        f(kMacroKeyButtonIds[slot], macroKeySlotRow(slot, bank_));
    for (const KeyButton& k : keyButtons())
        f(k.id, keyRowFromCode(k.code));
}

void KeySelection::onKeyButtonClicked(int buttonId) {
    const KeyClickDecision d = decideKeyClick(buttonId, bank_, lightingPanelOn(), switchMode_);
    switch (d.action) {
    case KeyClickAction::Nothing:
        return;
    case KeyClickAction::Paint:
        if (targets_.paintKey) targets_.paintKey(d.buttonId);
        return;
    case KeyClickAction::ToggleMark:
        toggleMark(d.buttonId, d.row);
        return;
    case KeyClickAction::Assign:
        if (!targets_.openAssignment) return;
        // The highlight lasts exactly as long as the openAssignment call, so that call must not
        // return before the dialog is closed.
        display_.showHighlighted(d.buttonId, true);
        targets_.openAssignment(d.row, d.buttonId, d.macroOnly);
        display_.showHighlighted(d.buttonId, false);
        return;
    }
}

// The new state is carried out of the callback in `marked`, so the display is called after
// withRecords has returned. If there are no records, neither the picture nor Apply changes.
void KeySelection::toggleMark(int buttonId, KeyRow row) {
    bool marked = false;
    if (!records_.withRecords([&](AssignmentTable& records) {
            KeyAssignment& r = records[row];
            r.mark = r.mark == 0 ? 1 : 0;
            marked = r.mark != 0;
        }))
        return;
    display_.showMark(buttonId, true, marked);
    display_.enableApply();
}

void KeySelection::showButton(int buttonId, KeyRow row, const AssignmentTable& records) {
    const KeyAssignment& record = records[row];
    const KeyTip tip = keyTooltip(keyButtonTitle(buttonId, texts_), record, texts_,
                                  [this](std::uint32_t id) { return records_.macroName(id); });
    display_.showAssignment(buttonId, tip.assigned, tip.text);
    display_.showMark(buttonId, switchMode_, record.mark != 0);
}

void KeySelection::refreshKeyButtons() {
    // The buttons are drawn from a copy, so the store lock is held only for the copy. With no
    // profile to show the copy stays all-default: every key shows its own function.
    AssignmentTable shown{};
    records_.withRecords([&](AssignmentTable& records) { shown = records; });
    forEachButton([&](int id, KeyRow row) { showButton(id, row, shown); });
}

// The question comes before withRecords, so the store is not held while the user decides.
void KeySelection::resetAllKeys() {
    if (!prompts_.ask(texts_.text("MAIN_PROMPT_DEFAULT"))) return;
    if (!records_.withRecords([this](AssignmentTable& records) {
            forEachButton([&](int, KeyRow row) { records[row] = KeyAssignment{}; });
        }))
        return;
    refreshKeyButtons();
    display_.enableApply();
    // Colours are reset ahead of runApply, so a single Apply follows both changes.
    if (lightingPanelOn() && targets_.resetKeyColours) targets_.resetKeyColours();
    display_.runApply();
}

void KeySelection::setSwitchMode(bool on) {
    switchMode_ = on;
    display_.showSwitchMode(on);
    refreshKeyButtons();
}

void KeySelection::setBank(int bank) {
    // Any value other than 0 selects bank 1, so bank_ stays within 0..1.
    bank_ = bank == 0 ? 0 : 1;
    display_.showBank(bank_);
    refreshKeyButtons();
}

} // namespace tavrix
