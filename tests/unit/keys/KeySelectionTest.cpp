// Key selection on the main window without widgets: what a click means in each mode, the
// tooltips of every kind of record, the marks of the switch mode, the two banks of the macro
// keys and the reset of all keys.
#include "keys/KeySelection.h"

#include "keys/KeyButtons.h"
#include "keys/KeyMap.h"
#include "keys/KeyTable.h"
#include "tests/support/FakeTexts.h"
#include "tests/support/RecordingPrompts.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace tavrix;

namespace {

// Button ids as the main window numbers them, not key codes: kA is id 1058, while the record for
// that key sits in row 0x01E.
constexpr int kA = 1058;
constexpr int kEsc = 1022;
constexpr int kEnter = 1070;
constexpr int kPrintScreen = 1091;
// The macro key ids do not form one run: G1 to G3 are 1000 to 1002, yet G9 is 1143. A slot
// therefore has to be looked up through kMacroKeyButtonIds and cannot be computed as id minus
// 1000.
constexpr int kG1 = 1000, kG2 = 1001, kG3 = 1002, kG9 = 1143;
constexpr int kD1 = 1016, kD6 = 1021;

// ---- decisions -------------------------------------------------------------------------------

struct DecisionCase {
    const char* name;
    int button;
    int bank;
    bool panelOn;
    bool switchMode;
    KeyClickAction action;
    // The button the click ends up acting on. It differs from button for the second Enter part,
    // which hands over to kEnter.
    int actedOn;
    // Compared only when the action is Assign or ToggleMark, so the 0 in the Paint and Nothing
    // cases asserts nothing about the row.
    KeyRow row;
    // True for G9 in either bank and false in the other cases. Unlike row, it is compared for each
    // case, whatever the action.
    bool macroOnly;
};

// Rows in this table come from two rules. A key with an E0 prefix folds into the upper half of the
// first 256 rows, so Print Screen, code 0x137, lands on 0x80 + 0x37 = 0x0B7. A macro key takes 256
// + 9 * bank + slot, so G3, slot 2, is row 258 in bank A and 267 in bank B, and G9, slot 8, is 264
// or 273.
const DecisionCase kDecisions[] = {
    {"key opens the dialog on its row", kA, 0, false, false, KeyClickAction::Assign, kA, 0x01E,
     false},
    {"E0 key uses its folded row", kPrintScreen, 0, false, false, KeyClickAction::Assign,
     kPrintScreen, 0x0B7, false},
    {"second Enter part is Enter", kEnterSecondPartId, 0, false, false, KeyClickAction::Assign,
     kEnter, 0x01C, false},
    {"Enter itself", kEnter, 0, false, false, KeyClickAction::Assign, kEnter, 0x01C, false},
    {"G3 in bank A", kG3, 0, false, false, KeyClickAction::Assign, kG3, 258, false},
    {"G3 in bank B", kG3, 1, false, false, KeyClickAction::Assign, kG3, 267, false},
    {"G9 takes macros only", kG9, 0, false, false, KeyClickAction::Assign, kG9, 264, true},
    {"G9 in bank B", kG9, 1, false, false, KeyClickAction::Assign, kG9, 273, true},
    {"Fn has no record", kFnButtonId, 0, false, false, KeyClickAction::Nothing, kFnButtonId, 0,
     false},
    {"D1 has no record", kD1, 0, false, false, KeyClickAction::Nothing, kD1, 0, false},
    {"bank indicator does nothing", kBankIndicatorId, 0, false, false, KeyClickAction::Nothing,
     kBankIndicatorId, 0, false},
    {"unknown id does nothing", 4242, 0, false, false, KeyClickAction::Nothing, 4242, 0, false},
    {"panel on paints a key", kA, 0, true, false, KeyClickAction::Paint, kA, 0, false},
    {"panel on paints Enter for its second part", kEnterSecondPartId, 0, true, false,
     KeyClickAction::Paint, kEnter, 0, false},
    {"panel on paints Fn", kFnButtonId, 0, true, false, KeyClickAction::Paint, kFnButtonId, 0,
     false},
    {"panel on paints D6", kD6, 0, true, false, KeyClickAction::Paint, kD6, 0, false},
    {"panel on keeps G1 assigning", kG1, 0, true, false, KeyClickAction::Assign, kG1, 256, false},
    {"panel on leaves the bank indicator alone", kBankIndicatorId, 0, true, false,
     KeyClickAction::Nothing, kBankIndicatorId, 0, false},
    {"switch mode marks a key", kEsc, 0, false, true, KeyClickAction::ToggleMark, kEsc, 0x001,
     false},
    {"switch mode marks G2 of bank B", kG2, 1, false, true, KeyClickAction::ToggleMark, kG2, 266,
     false},
    {"switch mode leaves Fn alone", kFnButtonId, 0, false, true, KeyClickAction::Nothing,
     kFnButtonId, 0, false},
    {"panel on wins over switch mode", kA, 0, true, true, KeyClickAction::Paint, kA, 0, false},
};

// The cases also fix the precedence of the modes. The lighting panel is considered before switch
// mode, so kA paints when both are on, but G1 is exempt from painting and still assigns with the
// panel on. Fn and the D keys have no record, which leaves painting as the one thing a click on
// them can do.
TEST(KeyClickDecision, EachModeLeadsWhereItShould) {
    for (const DecisionCase& c : kDecisions) {
        SCOPED_TRACE(c.name);
        const KeyClickDecision d = decideKeyClick(c.button, c.bank, c.panelOn, c.switchMode);
        EXPECT_EQ(d.action, c.action);
        EXPECT_EQ(d.buttonId, c.actedOn);
        // Paint and Nothing do not touch a record, so the row they return is left unspecified
        // here.
        if (c.action == KeyClickAction::Assign || c.action == KeyClickAction::ToggleMark) {
            EXPECT_EQ(d.row, c.row);
        }
        EXPECT_EQ(d.macroOnly, c.macroOnly);
    }
}

// The three groups of buttons must stay disjoint: a key button is neither a macro key nor
// paint-only. An id that fell into two groups would make the meaning of a click depend on which
// group is asked first.
TEST(KeyButtons, TableHoldsEveryKeyOnceAndTheSecondEnterPartIsEnter) {
    std::map<int, KeyCode> seen;
    for (const KeyButton& k : keyButtons()) {
        // emplace reports false for an id already present, so a duplicate table entry fails here
        // with its id, where the size check below would only show a wrong total.
        EXPECT_TRUE(seen.emplace(k.id, k.code).second) << k.id;
        EXPECT_EQ(keyButtonCode(k.id), k.code);
        EXPECT_FALSE(macroKeyButtonSlot(k.id)) << k.id;
        EXPECT_FALSE(isPaintOnlyButton(k.id)) << k.id;
    }
    EXPECT_EQ(seen.size(), 105u);
    // Both parts of the large Enter key resolve to one code, which is what lets them share a
    // single record.
    EXPECT_EQ(keyButtonCode(kEnterSecondPartId), keyButtonCode(kEnter));
    // Slots must follow the order of kMacroKeyButtonIds, because the record row of a macro key is
    // counted from its slot.
    for (int slot = 0; slot < 9; ++slot)
        EXPECT_EQ(macroKeyButtonSlot(kMacroKeyButtonIds[slot]), slot);
    for (int id : kTopRowAltButtonIds)
        EXPECT_TRUE(isPaintOnlyButton(id)) << id;
    EXPECT_TRUE(isPaintOnlyButton(kFnButtonId));
    EXPECT_FALSE(keyButtonCode(kFnButtonId));
}

// ---- tooltips --------------------------------------------------------------------------------

testsupport::FakeTexts tooltipTexts() {
    testsupport::FakeTexts t;
    t.texts["KEY_PROMPT_SET"] = " - set";
    t.texts["KEY_PROMPT_SINGLE"] = " (key: ";
    t.texts["KEY_PROMPT_MACRO"] = " (macro: ";
    t.texts["KEY_PROMPT_MEDIA"] = " (media: ";
    t.texts["KEY_PROMPT_FUNCTION"] = " (function: ";
    t.texts["IDS_KEYBOARD_A"] = "A";
    t.texts["IDS_KEYBOARD_B"] = "B";
    t.texts["IDS_KEYBOARD_ESC"] = "Esc";
    // Function texts are numbered from 1 while the record's value counts from 0, so value 2 reads
    // FUNC_KEY_DESC3.
    t.texts["FUNC_KEY_DESC3"] = "Brightness up";
    return t;
}

// Leaves the mark at its initial state. Tests that need a marked record set the mark separately
// after calling this.
KeyAssignment record(AssignmentKind kind, std::uint32_t value = 0, std::uint16_t tag = 0) {
    KeyAssignment r;
    r.kind = kind;
    r.value = value;
    r.tag = tag;
    return r;
}

struct TipCase {
    const char* name;
    int button;
    KeyAssignment record;
    // Follows the kind of the record alone: a Default record with a leftover tag of 0x303 still
    // counts as not assigned.
    bool assigned;
    std::string text;
};

// Kinds with a detail to name add it in parentheses, and the others stop at " - set". A detail
// that cannot be found, such as macro 9 or media index 500, leaves the parentheses empty but keeps
// the key assigned. The value 0x10030 must not be cut to 16 bits, since 0x0030 would then wrongly
// name the B key.
TEST(KeyTooltip, EveryKindReadsAsItShould) {
    const testsupport::FakeTexts texts = tooltipTexts();
    // Index 7 of the media table is the mute function; its key's name comes from the table.
    const std::string muteName = keyName(MediaTable[7].keyCode, texts);
    const TipCase cases[] = {
        {"default", kA, record(AssignmentKind::Default), false, "A"},
        {"disabled", kA, record(AssignmentKind::Disabled), true, "A - set"},
        {"single key", kA, record(AssignmentKind::SingleKey, 0x030), true, "A - set (key: B)"},
        {"single key past 16 bits", kA, record(AssignmentKind::SingleKey, 0x10030), true,
         "A - set (key: )"},
        {"launch program", kA, record(AssignmentKind::LaunchProgram, 12), true, "A - set"},
        {"macro found", kA, record(AssignmentKind::PlayMacro, 7, 1), true,
         "A - set (macro: Seven)"},
        {"macro missing", kA, record(AssignmentKind::PlayMacro, 9, 1), true, "A - set (macro: )"},
        {"stop macro", kEsc, record(AssignmentKind::StopMacro), true, "Esc - set"},
        {"text block", kEsc, record(AssignmentKind::TextBlock, 40), true, "Esc - set"},
        {"media", kEsc, record(AssignmentKind::Media, 7), true,
         "Esc - set (media: " + muteName + ")"},
        {"media past the table", kEsc, record(AssignmentKind::Media, 500), true,
         "Esc - set (media: )"},
        {"function", kEsc, record(AssignmentKind::FunctionKey, 2), true,
         "Esc - set (function: Brightness up)"},
        {"G key default", kG3, record(AssignmentKind::Default, 0, 0x303), false, "G3"},
        {"G key macro", kG3, record(AssignmentKind::PlayMacro, 7, 1), true,
         "G3 - set (macro: Seven)"},
        {"second Enter part titled as Enter", kEnterSecondPartId, record(AssignmentKind::Default),
         false, keyName(0x01C, texts)},
    };
    // Knows macro 7 only and answers with an empty string for other ids, the same way
    // FakeRecords::macroName reports a macro it does not have.
    auto macroName = [](std::uint32_t id) {
        return id == 7 ? std::string("Seven") : std::string();
    };
    for (const TipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const KeyTip tip = keyTooltip(keyButtonTitle(c.button, texts), c.record, texts, macroName);
        EXPECT_EQ(tip.assigned, c.assigned);
        EXPECT_EQ(tip.text, c.text);
    }
}

// Fn and the bank indicator have no record and so get an empty title. G9 gets its title even
// though no text for it was put into the fake texts.
TEST(KeyTooltip, ButtonWithoutRecordHasNoTitle) {
    const testsupport::FakeTexts texts = tooltipTexts();
    EXPECT_EQ(keyButtonTitle(kFnButtonId, texts), "");
    EXPECT_EQ(keyButtonTitle(kBankIndicatorId, texts), "");
    EXPECT_EQ(keyButtonTitle(kG9, texts), "G9");
}

// ---- the selection with its collaborators ---------------------------------------------------

class FakeRecords : public KeyRecords {
public:
    std::array<AssignmentTable, 3> tables{};
    // Index of the profile on display. A value outside 0 to 2 means that no profile is known, and
    // the tests use -1 for that.
    int shown = 0;
    std::map<std::uint32_t, std::string> macros;
    int uses = 0;

    bool withRecords(const std::function<void(AssignmentTable&)>& use) override {
        // Returning before use is called is what tells the selection that there is nothing to read
        // or edit. The check also keeps a negative index from being converted to a huge
        // std::size_t below.
        if (shown < 0 || shown > 2) return false;
        ++uses;
        // The callback receives the stored table by reference, so an edit made inside it is
        // visible to the test as soon as the call returns.
        use(tables[static_cast<std::size_t>(shown)]);
        return true;
    }
    std::string macroName(std::uint32_t id) override {
        const auto found = macros.find(id);
        return found == macros.end() ? std::string() : found->second;
    }
};

// The last state reported for one button. Later calls overwrite earlier ones, so tests of order
// use RecordingDisplay::events instead.
struct ButtonState {
    bool assigned = false;
    std::string tooltip;
    bool switchMode = false;
    bool marked = false;
    bool highlighted = false;
};

class RecordingDisplay : public KeyButtonDisplay {
public:
    // Entries appear on first access, also when a test merely reads a button with []. A check of
    // the size therefore has to come before such reads.
    std::map<int, ButtonState> buttons;
    // Holds highlight changes in the order they happen. The fixture's openAssignment adds its own
    // entry to the same list, so the two can be compared in sequence.
    std::vector<std::string> events;
    // Empty until showSwitchMode is called, which keeps "never told" apart from "told that it is
    // off". bankShown works the same way.
    std::optional<bool> switchCaption;
    std::optional<int> bankShown;
    // Counts calls instead of storing a flag, so a test can see that each edit enables the button
    // again and that a refused edit does not.
    int applyEnabled = 0;
    int applies = 0;

    void showAssignment(int id, bool assigned, const std::string& tooltip) override {
        buttons[id].assigned = assigned;
        buttons[id].tooltip = tooltip;
    }
    void showMark(int id, bool switchMode, bool marked) override {
        buttons[id].switchMode = switchMode;
        buttons[id].marked = marked;
    }
    void showHighlighted(int id, bool on) override {
        buttons[id].highlighted = on;
        events.push_back((on ? "highlight " : "unhighlight ") + std::to_string(id));
    }
    void showSwitchMode(bool on) override { switchCaption = on; }
    void showBank(int bank) override { bankShown = bank; }
    void enableApply() override { ++applyEnabled; }
    void runApply() override { ++applies; }
};

// What the assignment dialog was asked to edit, plus the highlight of its button sampled at the
// moment of opening.
struct Opened {
    KeyRow row;
    int button;
    bool macroOnly;
    bool highlightedWhileOpen;
};

class KeySelectionTest : public ::testing::Test {
protected:
    // The member selection is already constructed when this body runs. The callbacks and the extra
    // text are filled in afterwards, so these tests work only while the selection reads targets
    // and texts from the fixture's own objects.
    KeySelectionTest() {
        texts = tooltipTexts();
        texts.texts["MAIN_PROMPT_DEFAULT"] = "Reset?";
        targets.openAssignment = [this](KeyRow row, int id, bool macroOnly) {
            // The highlight has to be read here, during the call. By the time onKeyButtonClicked
            // returns it has been switched off again.
            opened.push_back({row, id, macroOnly, display.buttons[id].highlighted});
            display.events.push_back("open " + std::to_string(id));
        };
        targets.paintKey = [this](int id) { painted.push_back(id); };
        // Asked through a callback, so a test can change panelOn between two clicks without
        // telling the selection.
        targets.lightingPanelOn = [this] { return panelOn; };
        targets.resetKeyColours = [this] { ++colourResets; };
    }

    FakeRecords records;
    RecordingDisplay display;
    KeyClickTargets targets;
    testsupport::FakeTexts texts;
    testsupport::RecordingPrompts prompts;
    // Must stay below the five members it is constructed from, because members are initialised in
    // the order of their declaration.
    KeySelection selection{records, display, targets, texts, prompts};

    std::vector<Opened> opened;
    std::vector<int> painted;
    bool panelOn = false;
    int colourResets = 0;
};

TEST_F(KeySelectionTest, ClickInEachModeReachesItsTarget) {
    // Dialog mode: the key is highlighted while its dialog is open and only then.
    selection.onKeyButtonClicked(kA);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].row, 0x01E);
    EXPECT_EQ(opened[0].button, kA);
    EXPECT_FALSE(opened[0].macroOnly);
    EXPECT_TRUE(opened[0].highlightedWhileOpen);
    EXPECT_FALSE(display.buttons[kA].highlighted);
    // The order matters more than the final state: the highlight goes on before the dialog opens
    // and off after it has returned.
    EXPECT_EQ(display.events,
              (std::vector<std::string>{"highlight 1058", "open 1058", "unhighlight 1058"}));
    EXPECT_TRUE(painted.empty());

    // Lighting panel on: keys, D and Fn paint; G keys still open the dialog.
    panelOn = true;
    for (int id : {kA, kD1, kFnButtonId, kEnterSecondPartId})
        selection.onKeyButtonClicked(id);
    // The second Enter part arrives as kEnter, so the colour goes to the one id that stands for
    // the whole key.
    EXPECT_EQ(painted, (std::vector<int>{kA, kD1, kFnButtonId, kEnter}));
    selection.onKeyButtonClicked(kG1);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].row, 256);

    // Switch mode: nothing opens and nothing paints.
    panelOn = false;
    selection.setSwitchMode(true);
    selection.onKeyButtonClicked(kEsc);
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(painted.size(), 4u);
    // kEsc was unmarked, so one click in switch mode turns its mark from 0 to 1.
    EXPECT_EQ(records.tables[0][0x001].mark, 1u);
}

// Whichever part is clicked, the dialog, the record and the display must all see kEnter. Otherwise
// the two halves of one key could show different marks.
TEST_F(KeySelectionTest, SecondEnterPartActsAsEnter) {
    records.tables[0][0x01C] = record(AssignmentKind::SingleKey, 0x001);
    selection.onKeyButtonClicked(kEnterSecondPartId);
    selection.onKeyButtonClicked(kEnter);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].row, opened[1].row);
    EXPECT_EQ(opened[0].button, kEnter);
    EXPECT_EQ(opened[1].button, kEnter);

    selection.setSwitchMode(true);
    selection.onKeyButtonClicked(kEnterSecondPartId);
    EXPECT_EQ(records.tables[0][0x01C].mark, 1u);
    // The mark is shown on kEnter although the click came from the other part.
    EXPECT_TRUE(display.buttons[kEnter].marked);
}

// With empty callbacks a click must not call through them. The highlight must not flash either,
// which is why the event list has to stay empty.
TEST_F(KeySelectionTest, MissingTargetsMakeClicksDoNothing) {
    KeyClickTargets none;
    KeySelection bare{records, display, none, texts, prompts};
    bare.onKeyButtonClicked(kA);
    bare.onKeyButtonClicked(kFnButtonId);
    EXPECT_TRUE(display.events.empty());
    EXPECT_EQ(records.tables[0][0x01E].kind, AssignmentKind::Default);
}

// Rows 258 and 267 are the two banks of the same button, nine rows apart. They get different kinds
// here, so a tooltip or dialog that took the wrong bank would show up.
TEST_F(KeySelectionTest, BankBG3EditsRow267AndReadsG3) {
    records.tables[0][258] = record(AssignmentKind::PlayMacro, 4, 1);
    records.tables[0][267] = record(AssignmentKind::Disabled);
    records.macros[4] = "Four";
    selection.setBank(1);
    EXPECT_EQ(display.bankShown, 1);
    // No refresh was requested in between: setBank itself has to bring the macro key tooltips up
    // to date.
    EXPECT_EQ(display.buttons[kG3].tooltip, "G3 - set");
    selection.onKeyButtonClicked(kG3);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].row, 267);

    selection.setBank(0);
    EXPECT_EQ(display.bankShown, 0);
    EXPECT_EQ(display.buttons[kG3].tooltip, "G3 - set (macro: Four)");
    selection.onKeyButtonClicked(kG3);
    EXPECT_EQ(opened.back().row, 258);
}

// The data sits in profile 1 while profile 0 stays at its defaults, so a refresh that ignored
// shown would report A and G1 as unassigned.
TEST_F(KeySelectionTest, RefreshShowsEveryButtonFromTheShownProfile) {
    records.tables[1][0x01E] = record(AssignmentKind::SingleKey, 0x030);
    records.tables[1][256] = record(AssignmentKind::PlayMacro, 2, 1);
    records.tables[1][0x001].mark = 1;
    records.macros[2] = "Two";
    records.shown = 1;
    selection.refreshKeyButtons();
    EXPECT_EQ(display.buttons.size(), 114u); // 105 keys and the nine G keys
    EXPECT_TRUE(display.buttons[kA].assigned);
    EXPECT_EQ(display.buttons[kA].tooltip, "A - set (key: B)");
    EXPECT_TRUE(display.buttons[kG1].assigned);
    EXPECT_EQ(display.buttons[kG1].tooltip, "G1 - set (macro: Two)");
    EXPECT_FALSE(display.buttons[kEsc].assigned);
    EXPECT_EQ(display.buttons[kEsc].tooltip, "Esc");
    // Marks show only in switch mode.
    EXPECT_FALSE(display.buttons[kEsc].switchMode);
    // The stored mark is passed on even outside switch mode. The separate switchMode value tells
    // the display whether to show it.
    EXPECT_TRUE(display.buttons[kEsc].marked);

    // No profile known: every key reads as its own.
    records.shown = -1;
    selection.refreshKeyButtons();
    // The earlier assignment must be actively cleared from the display. A refresh that simply
    // stopped without a profile would leave the old tooltip standing.
    EXPECT_FALSE(display.buttons[kA].assigned);
    EXPECT_EQ(display.buttons[kA].tooltip, "A");
    EXPECT_FALSE(display.buttons[kG1].assigned);
}

// Marks one key and one macro key, row 257 being G2 in bank A, then unmarks the first. Each click
// may change the mark of a single record and nothing else in it.
TEST_F(KeySelectionTest, SwitchModeTogglesOnlyTheMarkAndKeysAreIndependent) {
    records.tables[0][0x001] = record(AssignmentKind::SingleKey, 0x030);
    records.tables[0][257] = record(AssignmentKind::PlayMacro, 3, 2);
    selection.setSwitchMode(true);
    EXPECT_EQ(display.switchCaption, true);
    EXPECT_TRUE(display.buttons[kEsc].switchMode);
    EXPECT_FALSE(display.buttons[kEsc].marked);

    selection.onKeyButtonClicked(kEsc);
    EXPECT_EQ(records.tables[0][0x001].mark, 1u);
    EXPECT_EQ(records.tables[0][257].mark, 0u);
    EXPECT_TRUE(display.buttons[kEsc].marked);
    EXPECT_FALSE(display.buttons[kG2].marked);
    // A count of 1 after the first click also shows that entering switch mode did not enable Apply
    // by itself. Two more clicks bring it to 3, including the one that removes a mark.
    EXPECT_EQ(display.applyEnabled, 1);

    selection.onKeyButtonClicked(kG2);
    selection.onKeyButtonClicked(kEsc);
    EXPECT_EQ(records.tables[0][0x001].mark, 0u);
    EXPECT_EQ(records.tables[0][257].mark, 1u);
    EXPECT_FALSE(display.buttons[kEsc].marked);
    EXPECT_TRUE(display.buttons[kG2].marked);
    EXPECT_EQ(display.applyEnabled, 3);
    // Kind, value and tag stay as they were.
    EXPECT_EQ(records.tables[0][0x001].kind, AssignmentKind::SingleKey);
    EXPECT_EQ(records.tables[0][0x001].value, 0x030u);
    EXPECT_EQ(records.tables[0][257].kind, AssignmentKind::PlayMacro);
    EXPECT_EQ(records.tables[0][257].value, 3u);
    EXPECT_EQ(records.tables[0][257].tag, 2u);
    EXPECT_TRUE(opened.empty());

    selection.setSwitchMode(false);
    EXPECT_EQ(display.switchCaption, false);
    EXPECT_FALSE(display.buttons[kG2].switchMode);
}

// Switch mode may be entered without a profile, but a click then has no record to edit. Apply must
// stay disabled, since there would be nothing to save.
TEST_F(KeySelectionTest, SwitchModeWithoutProfileChangesNothing) {
    records.shown = -1;
    selection.setSwitchMode(true);
    selection.onKeyButtonClicked(kEsc);
    EXPECT_EQ(display.applyEnabled, 0);
    for (const AssignmentTable& t : records.tables)
        EXPECT_EQ(t[0x001].mark, 0u);
}

struct ResetCase {
    const char* name;
    int bank;
    bool answer;
    bool panelOn;
};

// A reset has to clear the keys that have buttons and the macro keys of the current bank. The
// other bank, rows without a button and the other profiles must survive it. The colours are reset
// as well only if the lighting panel is on.
TEST_F(KeySelectionTest, ResetKeepsTheOtherBankAndAsksFirst) {
    const ResetCase cases[] = {
        {"bank A, yes", 0, true, false},
        {"bank B, yes, panel on", 1, true, true},
        {"bank A, no", 0, false, false},
    };
    for (const ResetCase& c : cases) {
        SCOPED_TRACE(c.name);
        records.tables = {};
        // Rows 256 to 273 are both banks, nine rows each. Every record carries its own row number
        // as its value, so a record moved or copied to another row would be noticed.
        for (KeyRow row = 256; row < 274; ++row)
            records.tables[0][row] = record(AssignmentKind::PlayMacro, row, 1);
        records.tables[0][0x01E] = record(AssignmentKind::SingleKey, 0x030);
        records.tables[0][0x01E].mark = 1;
        records.tables[0][0x054] = record(AssignmentKind::Disabled); // a row with no button
        records.tables[1][0x01E] = record(AssignmentKind::Disabled); // another profile
        // Assigned in place, so the selection keeps its display object while the counters start
        // again from zero for this case.
        display = RecordingDisplay{};
        prompts.questions.clear();
        prompts.answer = c.answer;
        panelOn = c.panelOn;
        colourResets = 0;
        selection.setBank(c.bank);
        selection.refreshKeyButtons();
        // Proves that A was shown as assigned before the reset. Without this, the check that it is
        // unassigned afterwards could pass on a display that was never filled.
        ASSERT_TRUE(display.buttons[kA].assigned);

        selection.resetAllKeys();
        EXPECT_EQ(prompts.questions, (std::vector<std::string>{"Reset?"}));
        // For bank A the rows to clear start at 256 and those to keep at 265. For bank B the two
        // are swapped.
        const KeyRow current = c.bank == 0 ? 256 : 265, other = c.bank == 0 ? 265 : 256;
        // A refusal must leave records and Apply untouched. The applyEnabled check also shows that
        // setBank and refreshKeyButtons above do not count as edits.
        if (!c.answer) {
            EXPECT_EQ(records.tables[0][0x01E].kind, AssignmentKind::SingleKey);
            EXPECT_EQ(records.tables[0][current].kind, AssignmentKind::PlayMacro);
            EXPECT_EQ(display.applies, 0);
            EXPECT_EQ(display.applyEnabled, 0);
            continue;
        }
        for (KeyRow i = 0; i < 9; ++i) {
            const KeyAssignment& cleared = records.tables[0][current + i];
            EXPECT_EQ(cleared.kind, AssignmentKind::Default);
            EXPECT_EQ(cleared.tag, 0u);
            EXPECT_EQ(cleared.value, 0u);
            EXPECT_EQ(records.tables[0][other + i].kind, AssignmentKind::PlayMacro) << other + i;
            EXPECT_EQ(records.tables[0][other + i].value, other + i);
        }
        EXPECT_EQ(records.tables[0][0x01E].kind, AssignmentKind::Default);
        EXPECT_EQ(records.tables[0][0x01E].mark, 0u);
        EXPECT_EQ(records.tables[0][0x054].kind, AssignmentKind::Disabled);
        EXPECT_EQ(records.tables[1][0x01E].kind, AssignmentKind::Disabled);
        EXPECT_FALSE(display.buttons[kA].assigned);
        EXPECT_EQ(display.buttons[kA].tooltip, "A");
        EXPECT_FALSE(display.buttons[kG1].assigned);
        EXPECT_EQ(display.applyEnabled, 1);
        // The reset is applied straight away. It does not wait for the user to press Apply, unlike
        // a mark set in switch mode.
        EXPECT_EQ(display.applies, 1);
        EXPECT_EQ(colourResets, c.panelOn ? 1 : 0);
    }
}

} // namespace
