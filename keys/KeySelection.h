// What a click on an on-screen key of the main window does, and how the keys show the
// assignments of the profile on display: an assigned mark and a tooltip per key, the marks of
// the switch mode, the two banks of the macro keys, and the reset of all keys.
//
// Plain C++: the window's buttons are reached through KeyButtonDisplay, the store through
// KeyRecords and the parts a click is handed to through KeyClickTargets, so the tests drive
// every path without widgets. Everything here runs on the window's thread.
#pragma once

#include "keys/KeyAssignment.h"
#include "keys/KeyClickTargets.h"
#include "keys/KeyCode.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tavrix {

class Prompts;
class TextLookup;

// ---- the decision ------------------------------------------------------------------------------

enum class KeyClickAction {
    Nothing,    // a button with no record in this mode (D1..D6 or Fn, bank indicator, unknown id)
    Paint,      // lighting panel on: hand over to per-key colouring
    ToggleMark, // switch mode
    Assign,     // open the assignment dialog
};

struct KeyClickDecision {
    KeyClickAction action = KeyClickAction::Nothing;
    int buttonId = 0; // the button acted on: Enter for a click on its second part
    KeyRow row = 0;   // ToggleMark, Assign
    bool macroOnly = false;
};

KeyClickDecision decideKeyClick(int buttonId, int bank, bool lightingPanelOn, bool switchMode);

// ---- tooltips ----------------------------------------------------------------------------------

struct KeyTip {
    bool assigned = false; // the record holds something other than the key's own function
    std::string text;
};

// The name a button's tooltip starts with: the key's name, "G%d" for a macro key (the same in
// both banks), empty for a button with no record.
std::string keyButtonTitle(int buttonId, const TextLookup& texts);

// The tooltip of a button titled `title` whose record is `record`. `macroName` gives the name
// of the working macro with an id, empty when there is none.
KeyTip keyTooltip(std::string_view title, const KeyAssignment& record, const TextLookup& texts,
                  const std::function<std::string(std::uint32_t id)>& macroName);

// ---- what key selection works through ----------------------------------------------------------

// The records of the profile on display, in the store.
class KeyRecords {
public:
    virtual ~KeyRecords() = default;
    // Calls `use` with the displayed profile's records while holding the store lock; false,
    // without calling it, when there are no records to show.
    virtual bool withRecords(const std::function<void(AssignmentTable& records)>& use) = 0;
    // The name of the working macro whose id is `id`, empty when none has it. May be called
    // from inside withRecords.
    virtual std::string macroName(std::uint32_t id) = 0;
};

// The key buttons of the window.
class KeyButtonDisplay {
public:
    virtual ~KeyButtonDisplay() = default;
    // Assigned mark and tooltip of one button.
    virtual void showAssignment(int buttonId, bool assigned, const std::string& tooltip) = 0;
    // While the switch mode is on the button shows its marked or unmarked picture; with the
    // mode off its usual pictures.
    virtual void showMark(int buttonId, bool switchMode, bool marked) = 0;
    // The picture of a key whose assignment dialog is open.
    virtual void showHighlighted(int buttonId, bool on) = 0;
    // The caption of the switch button.
    virtual void showSwitchMode(bool on) = 0;
    // The bank indicator's picture.
    virtual void showBank(int bank) = 0;
    virtual void enableApply() = 0;
    // The main window's Apply.
    virtual void runApply() = 0;
};

class KeySelection {
public:
    KeySelection(KeyRecords& records, KeyButtonDisplay& display, KeyClickTargets& targets,
                 const TextLookup& texts, Prompts& prompts);

    // Every key, G, D and Fn button's click.
    void onKeyButtonClicked(int buttonId);
    // Marks and tooltips of the 105 key buttons and the current bank's nine G buttons.
    void refreshKeyButtons();
    // Restores the default of every key of the displayed profile after asking; the other
    // bank's macro keys keep theirs.
    void resetAllKeys();

    bool switchMode() const { return switchMode_; }
    void setSwitchMode(bool on);
    void toggleSwitchMode() { setSwitchMode(!switchMode_); }

    // 0 = A, 1 = B. The keyboard owns the bank; a change redraws the G buttons.
    int bank() const { return bank_; }
    void setBank(int bank);

private:
    bool lightingPanelOn() const;
    void toggleMark(int buttonId, KeyRow row);
    void showButton(int buttonId, KeyRow row, const AssignmentTable& records);
    template <typename F>
    void forEachButton(F f) const; // f(buttonId, row) for the key buttons and current G buttons

    KeyRecords& records_;
    KeyButtonDisplay& display_;
    KeyClickTargets& targets_;
    const TextLookup& texts_;
    Prompts& prompts_;
    bool switchMode_ = false;
    int bank_ = 0;
};

} // namespace tavrix
