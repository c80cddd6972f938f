// The assignment dialog's edit state, driven without a window over a real profile store: key
// capture, pages, the macro list, the action rows, recording and Apply.
#include "macros/CompositeEdit.h"

#include "profiles/ProfileStore.h"
#include "profiles/StoreCompositeAccess.h"
#include "tests/support/FakeTexts.h"
#include "tests/support/MemorySettings.h"
#include "tests/support/RecordingPrompts.h"

#include <gtest/gtest.h>
#include <memory>

namespace tavrix {
namespace {

// Drives CompositeEdit as the dialog would: open a row, feed keystrokes or list choices, call
// apply(), then look at the assignment tables in the store. Edits live in the edit object until
// apply(), so the tests read edit before that call and record() or store after it. The base
// fixture builds the store, the access layer and the edit object on top of each other, and derived
// fixtures add case parameters or a macro with three recorded rows. Recording takes its time from
// tick arguments, which makes every delay exact.
constexpr KeyRow kRowA = 0x1E;
constexpr KeyRow kRowEsc = 0x01;
constexpr KeyRow kRowG1 = 256;
// Macro-key rows start at 256 with nine keys to a bank, so G3 of bank B is 256 + 9 + 2 = 267.
constexpr KeyRow kRowG3BankB = 267;
constexpr std::uint32_t kRelease = 1u << 31;
// Follows the Windows keystroke layout: a first press has neither bit 30 nor bit 31, an automatic
// repeat has bit 30 alone, and a normal release has both.
constexpr std::uint32_t kWasDown = 1u << 30;
constexpr std::uint32_t kExtended = 1u << 24;

// A keystroke word as a keyboard hook delivers it: scan code in bits 16..23, bit 24 extended.
std::uint32_t stroke(KeyCode code, std::uint32_t extra = 0) {
    // Bit 8 of the key code becomes the extended bit and the low byte becomes the scan code; the 1
    // is the repeat count. Code 0x15B gives 0x015B0001.
    return ((code & 0xFFu) << 16) | ((code & 0x100u) ? kExtended : 0u) | 1u | extra;
}

struct Key {
    std::uint32_t vk;
    KeyCode code;
};
constexpr Key kA{0x41, 0x1E};
constexpr Key kB{0x42, 0x30};
constexpr Key kC{0x43, 0x2E};
constexpr Key kMute{0xAD, 0x120};
constexpr Key kLeftWin{0x5B, 0x15B};
constexpr Key kApp{0x5D, 0x15D};
constexpr Key kPrint{0x2C, 0x137};

// Gives the least a listed macro needs. The single cycle matters, since it is the play count shown
// when such a macro is selected.
MacroRecord storedMacro(std::uint16_t id, std::u16string_view name) {
    MacroRecord macro;
    setMacroName(macro, name);
    macro.id = id;
    macro.cycles = 1;
    return macro;
}

class CompositeEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_unique<ProfileStore>();
        initStore(*store);
        // The profile is fetched through the lambda on every request, so a test may change
        // activeProfile after SetUp() and the access layer will follow.
        access = std::make_unique<StoreCompositeAccess>(
            *store, [this] { return activeProfile; }, prompts, texts);
        edit = std::make_unique<CompositeEdit>(*access, prompts, texts, settings);
        texts.texts["MACRO_ACTION_CLEAR_CONFIRM"] = "clear?";
        texts.texts["MACRO_DELETE_CONFIRM_OF_KEYS"] = "delete?";
    }
    // Returns the live record, so tests use it both to plant a starting assignment and to check
    // the result. A negative profile means the active one, and activeProfile itself must then be a
    // valid table index.
    KeyAssignment& record(KeyRow row, int profile = -1) {
        return store->content.header
            .tables[static_cast<std::size_t>(profile < 0 ? activeProfile : profile)][row];
    }
    void press(const Key& key, std::uint64_t tick) {
        EXPECT_EQ(edit->recordKeystroke(key.vk, stroke(key.code), tick), InputUse::Captured);
    }
    // Like press(), expects the event to be captured; events that should be swallowed or passed on
    // have to call recordKeystroke() directly.
    void release(const Key& key, std::uint64_t tick) {
        EXPECT_EQ(edit->recordKeystroke(key.vk, stroke(key.code, kRelease | kWasDown), tick),
                  InputUse::Captured);
    }

    // Profile 1 rather than 0, so that an edit landing in the first table by mistake shows up.
    int activeProfile = 1;
    std::unique_ptr<ProfileStore> store;
    testsupport::RecordingPrompts prompts;
    testsupport::FakeTexts texts;
    testsupport::MemorySettings settings;
    std::unique_ptr<StoreCompositeAccess> access;
    // Declared last and therefore destroyed first, ahead of the access object, settings, texts and
    // prompts it was built with.
    std::unique_ptr<CompositeEdit> edit;
};

// ---- single-key capture

struct CaptureCase {
    const char* name;
    KeyRow row;
    Key key;
    AssignmentKind kind; // stored at Apply
    std::uint32_t value;
};

class CaptureTest : public CompositeEditTest, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(CaptureTest, CapturedKeyIsStoredAtApply) {
    const CaptureCase& c = GetParam();
    edit->open(c.row, false);
    EXPECT_EQ(edit->page(), CompositePage::SingleKey);
    EXPECT_EQ(edit->captureKeystroke(c.key.vk, stroke(c.key.code)), InputUse::Captured);
    EXPECT_EQ(edit->capturedKey(), c.key.code);
    EXPECT_TRUE(edit->applyEnabled());
    edit->apply();
    EXPECT_EQ(record(c.row).kind, c.kind);
    EXPECT_EQ(record(c.row).value, c.value);
    // Only the active profile's table may change; the fixture edits profile 1, so table 0 must
    // still hold its default.
    EXPECT_EQ(record(c.row, 0).kind, AssignmentKind::Default) << "other profiles untouched";
    // Apply turns the button off again, because the stored record now matches the dialog.
    EXPECT_FALSE(edit->applyEnabled());
}

// A key assigned to itself is stored as Default with value 0, not as a SingleKey record. The Win
// and App cases carry codes above 0xFF, so the extended bit must survive into the stored value.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureTest,
    ::testing::Values(
        CaptureCase{"AtoB", kRowA, kB, AssignmentKind::SingleKey, 0x30},
        CaptureCase{"AtoItself", kRowA, kA, AssignmentKind::Default, 0},
        CaptureCase{"EscToLeftWin", kRowEsc, kLeftWin, AssignmentKind::SingleKey, 0x15B},
        CaptureCase{"EscToApp", kRowEsc, kApp, AssignmentKind::SingleKey, 0x15D},
        CaptureCase{"G3OfBankBToC", kRowG3BankB, kC, AssignmentKind::SingleKey, 0x2E}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CompositeEditTest, WithNoProfileKnownTheFirstProfileIsEdited) {
    // Both values must fall back to profile 0. Index 3 needs care, because a table does exist
    // there, the spare one, and a plain bounds check on the tables would let it through.
    for (int unknown : {-1, 3}) {
        activeProfile = unknown;
        EXPECT_EQ(access->profile(), 0);
        edit->open(kRowA, false);
        edit->captureKeystroke(kB.vk, stroke(kB.code));
        edit->apply();
        EXPECT_EQ(store->content.header.tables[0][kRowA].kind, AssignmentKind::SingleKey);
        EXPECT_EQ(store->content.header.tables[3][kRowA].kind, AssignmentKind::Default)
            << "the spare table is never edited";
        // Resets the row, otherwise the second pass would find the first pass's assignment and
        // succeed without a new one.
        store->content.header.tables[0][kRowA] = {};
    }
}

TEST_F(CompositeEditTest, MediaKeysPassAndChangeNothing) {
    record(kRowA) = {AssignmentKind::SingleKey, 0, 0x30, 0, 0};
    edit->open(kRowA, false);
    // Runs once as a press and once as a release; both must go on to the system, and the key
    // already assigned stays captured.
    for (std::uint32_t extra : {0u, kRelease | kWasDown})
        EXPECT_EQ(edit->captureKeystroke(kMute.vk, stroke(kMute.code, extra)), InputUse::Pass);
    EXPECT_EQ(edit->capturedKey(), 0x30);
    EXPECT_FALSE(edit->applyEnabled());
}

TEST_F(CompositeEditTest, RepeatsAndReleasesAreSwallowedWithoutCapture) {
    edit->open(kRowA, false);
    // Bit 30 alone marks an automatic repeat. Swallowing it keeps a held key from counting as a
    // new choice and from reaching the dialog as ordinary input.
    EXPECT_EQ(edit->captureKeystroke(kB.vk, stroke(kB.code, kWasDown)), InputUse::Swallow);
    EXPECT_EQ(edit->captureKeystroke(kB.vk, stroke(kB.code, kRelease | kWasDown)),
              InputUse::Swallow);
    EXPECT_EQ(edit->capturedKey(), 0);
    // Print Screen counts on any message; so do the Win and App keys, even with the mouse
    // radio chosen, which keeps every other key from being captured.
    EXPECT_EQ(edit->captureKeystroke(kPrint.vk, stroke(kPrint.code, kRelease)), InputUse::Captured);
    EXPECT_EQ(edit->capturedKey(), 0x137);
    edit->chooseMouseRadio();
    EXPECT_EQ(edit->captureKeystroke(kC.vk, stroke(kC.code)), InputUse::Swallow);
    EXPECT_EQ(edit->captureKeystroke(kLeftWin.vk, stroke(kLeftWin.code, kRelease)),
              InputUse::Captured);
    EXPECT_EQ(edit->capturedKey(), 0x15B);
}

TEST_F(CompositeEditTest, MouseFunctionsComeFromTheMouseList) {
    record(kRowA) = {AssignmentKind::SingleKey, 0, 0x172, 0, 0};
    edit->open(kRowA, false);
    EXPECT_TRUE(edit->mouseRadio()) << "a mouse function opens on the mouse radio";
    // Mouse functions share the SingleKey kind with keyboard keys and are told apart by value:
    // 0x172 is list item 1 and 0x162 is item 4. Such a value must not appear as a captured key,
    // hence the 0 that follows.
    EXPECT_EQ(edit->mouseItem(), 1);
    EXPECT_EQ(edit->capturedKey(), 0);
    edit->chooseMouseItem(4);
    edit->apply();
    EXPECT_EQ(record(kRowA).kind, AssignmentKind::SingleKey);
    EXPECT_EQ(record(kRowA).value, 0x162u);
    // Switching back drops the mouse choice. With no key captured there is nothing to store, so
    // Apply writes the default.
    edit->chooseKeyboardRadio();
    edit->apply();
    EXPECT_EQ(record(kRowA).kind, AssignmentKind::Default) << "keyboard radio with no key";
}

// ---- pages, clear and kinds kept

struct KeptKindCase {
    AssignmentKind kind;
    std::uint32_t value;
};

class KeptKindTest : public CompositeEditTest,
                     public ::testing::WithParamInterface<KeptKindCase> {};

// These kinds have no page of their own, so the dialog shows an empty single-key page. Apply
// without any choice must not read that empty page as a request for the default, which is what it
// means after the keyboard radio has been chosen.
TEST_P(KeptKindTest, OpensOnTheSingleKeyPageEmptyAndApplyKeepsTheKind) {
    // The third field is the value and the fourth the mark; the mark is set to 1 here so that a
    // record rebuilt from scratch would be noticed.
    record(kRowEsc) = {GetParam().kind, 0, GetParam().value, 1, 0};
    edit->open(kRowEsc, false);
    EXPECT_EQ(edit->page(), CompositePage::SingleKey);
    EXPECT_EQ(edit->capturedKey(), 0);
    EXPECT_FALSE(edit->mouseRadio());
    edit->apply();
    EXPECT_EQ(record(kRowEsc).kind, GetParam().kind);
    EXPECT_EQ(record(kRowEsc).value, GetParam().value);
    EXPECT_EQ(record(kRowEsc).mark, 1u) << "the mark is not the dialog's";
}

INSTANTIATE_TEST_SUITE_P(Cases, KeptKindTest,
                         ::testing::Values(KeptKindCase{AssignmentKind::Disabled, 0},
                                           KeptKindCase{AssignmentKind::StopMacro, 0},
                                           KeptKindCase{AssignmentKind::LaunchProgram, 40}));

TEST_F(CompositeEditTest, LaunchRecordKeepsItsTextUntilItsKindChanges) {
    // Texts lie in one flat list over all profiles, so a row's slot is its profile times
    // kAssignmentRows plus the row.
    const std::size_t slot = static_cast<std::size_t>(activeProfile) * kAssignmentRows + kRowEsc;
    record(kRowEsc) = {AssignmentKind::LaunchProgram, 0, 0, 0, 0};
    store->content.setText(slot, u"/usr/bin/true");
    edit->open(kRowEsc, false);
    edit->apply();
    EXPECT_TRUE(store->content.texts[slot].has_value());
    edit->choosePage(CompositePage::Media);
    edit->chooseMediaItem(3);
    edit->apply();
    EXPECT_EQ(record(kRowEsc).kind, AssignmentKind::Media);
    // Changing the kind must release the text as well as the record. It was the only text in the
    // store, so the total returns to 0.
    EXPECT_FALSE(store->content.texts[slot].has_value());
    EXPECT_EQ(store->content.textTotal, 0u);
}

struct PageCase {
    AssignmentKind kind;
    std::uint32_t value;
    CompositePage page;
    int mediaItem;
    int functionItem;
};

class OpeningPageTest : public CompositeEditTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(OpeningPageTest, RecordKindChoosesThePageAndItsSelection) {
    const PageCase& c = GetParam();
    record(kRowA) = {c.kind, 0, c.value, 0, 0};
    edit->open(kRowA, false);
    EXPECT_EQ(edit->page(), c.page);
    EXPECT_EQ(edit->editKind(), c.kind);
    // An item of -1 means that nothing is selected in that list.
    EXPECT_EQ(edit->mediaItem(), c.mediaItem);
    EXPECT_EQ(edit->functionItem(), c.functionItem);
    EXPECT_FALSE(edit->applyEnabled());
}

// Media value 99 lies outside the list: the page and kind still follow the record, but no item is
// selected. PlayMacro opens the macro page even though the list is empty here.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpeningPageTest,
    ::testing::Values(PageCase{AssignmentKind::Default, 0, CompositePage::SingleKey, -1, -1},
                      PageCase{AssignmentKind::Media, 7, CompositePage::Media, 7, -1},
                      PageCase{AssignmentKind::Media, 99, CompositePage::Media, -1, -1},
                      PageCase{AssignmentKind::FunctionKey, 10, CompositePage::Function, -1, 10},
                      PageCase{AssignmentKind::PlayMacro, 0, CompositePage::Macro, -1, -1}));

struct ChosenCase {
    CompositePage page;
    int item;
    AssignmentKind kind;
    std::uint32_t value;
};

class ChosenFunctionTest : public CompositeEditTest,
                           public ::testing::WithParamInterface<ChosenCase> {};

TEST_P(ChosenFunctionTest, ListSelectionIsStored) {
    const ChosenCase& c = GetParam();
    record(kRowA) = {AssignmentKind::SingleKey, 0, 0x30, 0, 0};
    edit->open(kRowA, false);
    edit->choosePage(c.page);
    // Moving to another page already counts as a change, before any item is picked on it.
    EXPECT_TRUE(edit->applyEnabled());
    if (c.page == CompositePage::Media) edit->chooseMediaItem(c.item);
    if (c.page == CompositePage::Function) edit->chooseFunctionItem(c.item);
    edit->apply();
    EXPECT_EQ(record(kRowA).kind, c.kind);
    EXPECT_EQ(record(kRowA).value, c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChosenFunctionTest,
    ::testing::Values(ChosenCase{CompositePage::Media, 7, AssignmentKind::Media, 7},
                      ChosenCase{CompositePage::Function, 4, AssignmentKind::FunctionKey, 4},
                      // A page opened with nothing chosen on it leaves the key as it was.
                      ChosenCase{CompositePage::Media, -1, AssignmentKind::SingleKey, 0x30},
                      ChosenCase{CompositePage::Function, -1, AssignmentKind::SingleKey, 0x30}));

TEST_F(CompositeEditTest, ClearReturnsTheKeyToItsDefault) {
    record(kRowA) = {AssignmentKind::Media, 0, 2, 0, 0};
    edit->open(kRowA, false);
    edit->clear();
    // clear() changes only the dialog; the stored Media record stays until Apply.
    EXPECT_EQ(edit->page(), CompositePage::SingleKey);
    EXPECT_EQ(edit->editKind(), AssignmentKind::Default);
    EXPECT_TRUE(edit->applyEnabled());
    edit->apply();
    EXPECT_EQ(record(kRowA).kind, AssignmentKind::Default);
    EXPECT_EQ(record(kRowA).value, 0u);
}

TEST_F(CompositeEditTest, MacroKeySlotsKeepTheirTag) {
    edit->open(kRowG3BankB, false);
    edit->captureKeystroke(kC.vk, stroke(kC.code));
    edit->apply();
    // The tag was put there when the store was set up. Assigning a plain key must leave it alone,
    // whereas assigning a macro replaces it with the play count.
    EXPECT_EQ(record(kRowG3BankB).tag, 0x1303);
    EXPECT_EQ(record(kRowG1).tag, 0x301) << "bank A's G1 untouched";
}

// ---- macro-only mode and the macro list

TEST_F(CompositeEditTest, NinthGKeyOpensOnlyTheMacroPage) {
    store->content.macros = {storedMacro(4, u"four")};
    // The second argument asks for macro-only mode, which starts on the macro page with the first
    // macro selected although the record holds no macro yet.
    edit->open(kRowG1 + 8, true);
    EXPECT_TRUE(edit->macroOnly());
    EXPECT_EQ(edit->page(), CompositePage::Macro);
    EXPECT_EQ(edit->editKind(), AssignmentKind::PlayMacro);
    EXPECT_EQ(edit->selectedMacro(), 0);
    edit->choosePage(CompositePage::Media);
    edit->clear();
    EXPECT_EQ(edit->page(), CompositePage::Macro) << "no other page in macro-only mode";
    edit->setPlayCount(3);
    edit->apply();
    EXPECT_EQ(record(kRowG1 + 8).kind, AssignmentKind::PlayMacro);
    // The record holds the macro's id, 4, and not its list position, which is 0; the tag holds the
    // play count.
    EXPECT_EQ(record(kRowG1 + 8).value, 4u);
    EXPECT_EQ(record(kRowG1 + 8).tag, 3);
}

TEST_F(CompositeEditTest, MacroRecordSelectsItsMacro) {
    store->content.macros = {storedMacro(1, u"one"), storedMacro(7, u"seven")};
    store->content.macros[1].cycles = 9;
    // The record points at id 7, which sits at position 1, so opening has to search the list by id
    // rather than use the value as an index.
    record(kRowA) = {AssignmentKind::PlayMacro, 9, 7, 0, 0};
    edit->open(kRowA, false);
    EXPECT_EQ(edit->selectedMacro(), 1);
    EXPECT_EQ(edit->playCount(), 9);
    record(kRowEsc) = {AssignmentKind::PlayMacro, 1, 55, 0, 0};
    edit->open(kRowEsc, false);
    EXPECT_EQ(edit->selectedMacro(), 0) << "an unknown id starts on the first macro";
}

TEST_F(CompositeEditTest, HundredAndFirstMacroIsRefused) {
    edit->open(kRowA, false);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(edit->addMacro());
    EXPECT_TRUE(prompts.messages.empty());
    // A refused addition leaves the list at 100 and tells the user once; the hundred before it
    // must be silent.
    EXPECT_FALSE(edit->addMacro());
    EXPECT_EQ(edit->macros().size(), 100u);
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"MACRO_ERR_MAX [100]"});
}

TEST_F(CompositeEditTest, NewMacrosTakeTheNextFreeNameAndId) {
    // Name and id are chosen separately. Id 1 is taken, so the new macros get 2 and 3, while the
    // name "Macro 1" is still free and only "Macro 2" has to be skipped.
    store->content.macros = {storedMacro(1, u"Macro 2")};
    edit->open(kRowA, false);
    edit->addMacro();
    edit->addMacro();
    ASSERT_EQ(edit->macros().size(), 3u);
    EXPECT_EQ(macroName(edit->macros()[1]), u"Macro 1");
    EXPECT_EQ(macroName(edit->macros()[2]), u"Macro 3") << "a taken name is skipped";
    EXPECT_EQ(edit->macros()[1].id, 2);
    EXPECT_EQ(edit->macros()[2].id, 3);
    EXPECT_EQ(edit->selectedMacro(), 2);
}

TEST_F(CompositeEditTest, TypingRenamesOrCreatesAMacro) {
    edit->open(kRowA, false);
    edit->choosePage(CompositePage::Macro);
    edit->renameSelectedMacro(u"Fire");
    // With no macro selected there is nothing to rename, so the first text creates a macro and
    // selects it. Later text must then rename that same macro instead of adding more.
    ASSERT_EQ(edit->macros().size(), 1u) << "typing into an empty list creates a macro";
    EXPECT_EQ(edit->selectedMacro(), 0);
    edit->renameSelectedMacro(u"Fire twice");
    EXPECT_EQ(edit->macros().size(), 1u);
    edit->apply();
    ASSERT_EQ(store->content.macros.size(), 1u);
    EXPECT_EQ(macroName(store->content.macros[0]), u"Fire twice");
    EXPECT_EQ(record(kRowA).kind, AssignmentKind::PlayMacro);
}

TEST_F(CompositeEditTest, DeletingAMacroUsedByAnotherProfileAsksFirst) {
    store->content.macros = {storedMacro(1, u"one"), storedMacro(2, u"two")};
    // The key that uses macro 2 belongs to profile 2, not the active one, so the check before
    // deleting has to look through the other profiles' tables too.
    record(kRowEsc, 2) = {AssignmentKind::PlayMacro, 1, 2, 0, 0};
    edit->open(kRowA, false);
    edit->choosePage(CompositePage::Macro);
    edit->selectMacro(1);
    prompts.answer = false;
    EXPECT_FALSE(edit->deleteSelectedMacro());
    EXPECT_EQ(prompts.questions, std::vector<std::string>{"delete?"});
    EXPECT_EQ(edit->macros().size(), 2u);
    prompts.answer = true;
    EXPECT_TRUE(edit->deleteSelectedMacro());
    EXPECT_EQ(edit->selectedMacro(), 0) << "the one before is selected";
    // The other profile's key is reset only now; until Apply the deletion exists just in the
    // dialog.
    edit->apply();
    EXPECT_EQ(record(kRowEsc, 2).kind, AssignmentKind::Default) << "its key lost the macro";
}

TEST_F(CompositeEditTest, ChangingTheSelectionKeepsEachMacrosRows) {
    store->content.macros = {storedMacro(1, u"one"), storedMacro(2, u"two")};
    edit->open(kRowA, false);
    edit->choosePage(CompositePage::Macro);
    edit->startRecording(0);
    press(kB, 10);
    edit->stopRecording();
    // Rows and play count belong to the selected macro and have to be kept when the selection
    // moves away. Macro two must show its own count of 1, and macro one must still have 5 on
    // return.
    edit->setPlayCount(5);
    edit->selectMacro(1);
    EXPECT_TRUE(edit->rows().empty());
    EXPECT_EQ(edit->playCount(), 1);
    edit->selectMacro(0);
    ASSERT_EQ(edit->rows().size(), 1u);
    EXPECT_EQ(edit->rows()[0].key, 0x30);
    EXPECT_EQ(edit->playCount(), 5);
}

TEST_F(CompositeEditTest, SecondApplyKeepsTheKeyOnANewMacro) {
    edit->open(kRowA, false);
    edit->choosePage(CompositePage::Macro);
    edit->addMacro();
    edit->apply();
    EXPECT_EQ(record(kRowA).kind, AssignmentKind::PlayMacro);
    // The dialog stays open after the first Apply and the new macro is now in the store. The next
    // Apply must still find it behind the selection, or the key would lose its macro.
    edit->setPlayCount(2);
    edit->apply();
    EXPECT_EQ(record(kRowA).kind, AssignmentKind::PlayMacro);
    EXPECT_EQ(record(kRowA).tag, 2);
}

TEST_F(CompositeEditTest, CloseForgetsEditsSinceTheLastApply) {
    edit->open(kRowA, false);
    edit->addMacro();
    edit->captureKeystroke(kB.vk, stroke(kB.code));
    // Both the added macro and the captured key are discarded, so neither the macro list nor the
    // key table in the store may change.
    edit->close();
    EXPECT_TRUE(store->content.macros.empty());
    EXPECT_EQ(record(kRowA).kind, AssignmentKind::Default);
    EXPECT_FALSE(edit->isOpen());
}

// ---- action rows

class ActionRowsTest : public CompositeEditTest {
protected:
    // The base SetUp() must run first, since it creates edit. What follows leaves a new macro with
    // three presses, A, B and C (0x1E, 0x30, 0x2E), and recording stopped. With delays not
    // measured, their waits are 50, 50 and 0.
    void SetUp() override {
        CompositeEditTest::SetUp();
        edit->open(kRowA, false);
        edit->choosePage(CompositePage::Macro);
        edit->addMacro();
        edit->startRecording(0);
        press(kA, 0);
        press(kB, 0);
        press(kC, 0);
        edit->stopRecording();
    }
    std::vector<KeyCode> keys() const {
        std::vector<KeyCode> out;
        for (const MacroAction& a : edit->rows())
            out.push_back(a.key);
        return out;
    }
};

struct MoveCase {
    int from;
    CompositeEdit::Move move;
    std::vector<KeyCode> order;
    int selected;
};

class MoveRowTest : public ActionRowsTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveRowTest, SelectedRowMovesWithItsColumns) {
    // A delay of 70 marks the row, as no other row has it. Moving just the key and leaving the
    // other columns behind would then fail.
    edit->setRowDelayText(GetParam().from, "70");
    // A copy, because the move changes what stands at this position.
    const MacroAction moved = edit->rows()[GetParam().from];
    edit->selectRow(GetParam().from);
    edit->moveRow(GetParam().move);
    EXPECT_EQ(keys(), GetParam().order);
    EXPECT_EQ(edit->selectedRow(), GetParam().selected);
    EXPECT_EQ(edit->rows()[GetParam().selected].delayMs, moved.delayMs);
    EXPECT_EQ(edit->rows()[GetParam().selected].release, moved.release);
}

using M = CompositeEdit::Move;
// Up on the first row and Down on the last leave order and selection unchanged; in the other cases
// the selection follows the row to its new place.
INSTANTIATE_TEST_SUITE_P(Cases, MoveRowTest,
                         ::testing::Values(MoveCase{2, M::Top, {0x2E, 0x1E, 0x30}, 0},
                                           MoveCase{1, M::Up, {0x30, 0x1E, 0x2E}, 0},
                                           MoveCase{0, M::Up, {0x1E, 0x30, 0x2E}, 0},
                                           MoveCase{0, M::Down, {0x30, 0x1E, 0x2E}, 1},
                                           MoveCase{0, M::Bottom, {0x30, 0x2E, 0x1E}, 2},
                                           MoveCase{2, M::Down, {0x1E, 0x30, 0x2E}, 2}));

TEST_F(ActionRowsTest, ClearAsksAndDeleteTakesTheSelectedRow) {
    prompts.answer = false;
    EXPECT_FALSE(edit->clearRows());
    EXPECT_EQ(edit->rows().size(), 3u);
    EXPECT_EQ(prompts.questions, std::vector<std::string>{"clear?"});
    // Deleting one row asks nothing, so the question count at the end comes only from the refused
    // and the accepted clear.
    edit->selectRow(1);
    EXPECT_TRUE(edit->deleteRow());
    EXPECT_EQ(keys(), (std::vector<KeyCode>{0x1E, 0x2E}));
    prompts.answer = true;
    EXPECT_TRUE(edit->clearRows());
    EXPECT_TRUE(edit->rows().empty());
    EXPECT_FALSE(edit->clearRows()) << "nothing to clear, nothing asked";
    EXPECT_EQ(prompts.questions.size(), 2u);
}

struct DelayCase {
    const char* typed;
    std::uint32_t kept;
    bool complains;
};

class RowDelayTest : public ActionRowsTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(RowDelayTest, TypedDelayIsLimitedAndCutToTensOfMilliseconds) {
    EXPECT_EQ(edit->setRowDelayText(1, GetParam().typed), GetParam().kept);
    EXPECT_EQ(edit->rows()[1].delayMs, GetParam().kept);
    EXPECT_EQ(prompts.messages.size(), GetParam().complains ? 1u : 0u);
}

// Values are cut down to tens without a message: 12345 becomes 12340, and " 75ms" reads as 75 and
// becomes 70. Above 40000 the limit is kept and the user is told; a negative number takes the same
// path and also ends at 40000, while empty text is simply 0.
INSTANTIATE_TEST_SUITE_P(Cases, RowDelayTest,
                         ::testing::Values(DelayCase{"12345", 12340, false},
                                           DelayCase{"50000", 40000, true},
                                           DelayCase{"-5", 40000, true},
                                           DelayCase{" 75ms", 70, false}, DelayCase{"", 0, false}));

TEST_F(ActionRowsTest, KeyAndActionCellsAreEdited) {
    // The picker has its own numbering: id 0x34 leads to key code 0x3B, so the id must be looked
    // up and never stored as the key.
    edit->setRowKeyId(0, 0x34); // F1 in the picker
    edit->setRowRelease(0, true);
    EXPECT_EQ(edit->rows()[0].key, 0x3B);
    EXPECT_EQ(edit->rows()[0].release, 1);
    edit->setRowKeyId(0, 500);
    EXPECT_EQ(edit->rows()[0].key, 0x3B) << "no key behind the id, nothing changes";
}

TEST_F(ActionRowsTest, TypingADelayStopsTheRecording) {
    // Recording is started again here because the fixture's SetUp() ended with it stopped.
    edit->startRecording(0);
    edit->setRowDelayText(0, "10");
    EXPECT_FALSE(edit->recording());
}

TEST_F(CompositeEditTest, PlayCountStaysWithinOneTo255) {
    edit->open(kRowA, false);
    // Empty text and anything below 1 give 1. The last entry does not fit in 32 bits, so reading
    // it must end at 255 rather than wrap to some smaller number.
    for (const auto& [text, kept] : std::vector<std::pair<const char*, int>>{{"0", 1},
                                                                             {"-3", 1},
                                                                             {"", 1},
                                                                             {"42", 42},
                                                                             {"255", 255},
                                                                             {"256", 255},
                                                                             {"99999999999", 255}})
        EXPECT_EQ(edit->setPlayCountText(text), kept) << text;
}

// ---- recording

TEST_F(CompositeEditTest, HeldKeyRecordsOnePressAndOneRelease) {
    edit->open(kRowA, false);
    edit->choosePage(CompositePage::Macro);
    edit->addMacro();
    edit->startRecording(0);
    press(kB, 10);
    // Automatic repeats are swallowed, so holding a key adds no rows between its press and its
    // release.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(edit->recordKeystroke(kB.vk, stroke(kB.code, kWasDown), 20 + i),
                  InputUse::Swallow);
    release(kB, 100);
    ASSERT_EQ(edit->rows().size(), 2u);
    EXPECT_EQ(edit->rows()[0].release, 0);
    EXPECT_EQ(edit->rows()[1].release, 1);
    EXPECT_EQ(edit->recordKeystroke(kMute.vk, stroke(kMute.code), 120), InputUse::Pass);
    EXPECT_EQ(edit->rows().size(), 2u) << "media keys are not recorded";
}

class RecordedDelaysTest : public CompositeEditTest, public ::testing::WithParamInterface<int> {};

TEST_P(RecordedDelaysTest, WithoutMeasuredDelaysEveryRowButTheLastWaits50) {
    const int n = GetParam();
    edit->open(kRowA, false);
    edit->choosePage(CompositePage::Macro);
    edit->addMacro();
    edit->startRecording(0);
    for (int i = 0; i < n; ++i) {
        const Key& key = i % 2 ? kB : kA;
        // Events come in pairs: A and B pressed, then A and B released, and so on. They are 1000
        // ms apart, so a wait of 50 cannot have been measured. With a count of 1 the only row is
        // also the last and waits 0.
        if (i / 2 % 2 == 0)
            press(key, 1000 * static_cast<std::uint64_t>(i));
        else
            release(key, 1000 * static_cast<std::uint64_t>(i));
    }
    ASSERT_EQ(edit->rows().size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(edit->rows()[i].delayMs, i < n - 1 ? 50u : 0u) << "row " << i;
}

INSTANTIATE_TEST_SUITE_P(Counts, RecordedDelaysTest, ::testing::Values(1, 2, 4, 7));

TEST_F(CompositeEditTest, MeasuredDelaysBelongToTheActionAfterWhichTheyAreWaited) {
    edit->open(kRowG1, false);
    edit->setRecordDelays(true);
    // The choice is written to the settings at once, without waiting for Apply.
    EXPECT_EQ((settings.values[{"PROFILES", "Record delays"}]), "1");
    edit->choosePage(CompositePage::Macro);
    edit->addMacro();
    edit->startRecording(1000);
    press(kA, 1100);    // 100 ms after the start: nothing before it to wait
    release(kA, 1180);  // held 80 ms
    press(kB, 1400);    // 220 ms later
    // 90000 - 1400 = 88600 ms would be the wait on the row before, and it is held at 40000.
    release(kB, 90000); // a long pause is kept at the longest delay the keyboard takes
    ASSERT_EQ(edit->rows().size(), 4u);
    EXPECT_EQ(edit->rows()[0].delayMs, 80u);
    EXPECT_EQ(edit->rows()[1].delayMs, 220u);
    EXPECT_EQ(edit->rows()[2].delayMs, 40000u);
    EXPECT_EQ(edit->rows()[3].delayMs, 0u);

    // Inserted after a selected row, the new row takes over that row's wait.
    edit->selectRow(0);
    // 90050 - 90000 = 50 ms goes to row 0, the row before the new one, and the 80 that row 0 had
    // moves on to the new row. The selection moves along, so a further event would be inserted
    // behind it.
    press(kC, 90050);
    ASSERT_EQ(edit->rows().size(), 5u);
    EXPECT_EQ(edit->rows()[1].key, 0x2E);
    EXPECT_EQ(edit->rows()[0].delayMs, 50u);
    EXPECT_EQ(edit->rows()[1].delayMs, 80u);
    EXPECT_EQ(edit->selectedRow(), 1);

    edit->apply();
    EXPECT_FALSE(edit->recording()) << "Apply stops the recording";
    ASSERT_EQ(store->content.macros.size(), 1u);
    EXPECT_EQ(store->content.macros[0].actionCount, 5);
    // This is the old row 1, pushed down one place by the insertion, and it still has its own wait
    // of 220.
    EXPECT_EQ(store->content.macros[0].actions[2].delayMs, 220u);
    EXPECT_EQ(record(kRowG1).kind, AssignmentKind::PlayMacro);
    EXPECT_EQ(record(kRowG1).tag, 1) << "a macro key's tag is the play count";
}

TEST_F(CompositeEditTest, MouseButtonsAreRecordedOutsideTheRecordButton) {
    edit->open(kRowA, false);
    edit->choosePage(CompositePage::Macro);
    edit->addMacro();
    edit->startRecording(0);
    // The arguments are button, release, inside the record button, and tick. Left clicks inside
    // the record button pass through, so that the button itself can still be clicked and its click
    // does not end up in the macro.
    EXPECT_EQ(edit->recordMouseButton(0, false, true, 5), InputUse::Pass);
    EXPECT_EQ(edit->recordMouseButton(0, true, true, 6), InputUse::Pass);
    EXPECT_EQ(edit->recordMouseButton(0, false, false, 10), InputUse::Captured);
    EXPECT_EQ(edit->recordMouseButton(2, true, true, 20), InputUse::Captured)
        << "only the left button is kept out inside the record button";
    ASSERT_EQ(edit->rows().size(), 2u);
    // The key is 0x171 plus the button number, so button 2 is stored as 0x173.
    EXPECT_EQ(edit->rows()[0].key, 0x171);
    EXPECT_EQ(edit->rows()[1].key, 0x173);
    EXPECT_EQ(edit->rows()[1].release, 1);
}

TEST_F(CompositeEditTest, PrintScreenDeliveredOnlyAsAReleaseGetsItsPress) {
    edit->open(kRowA, false);
    edit->choosePage(CompositePage::Macro);
    edit->addMacro();
    edit->startRecording(0);
    // No press came before, so one event has to add two rows, a press and then the release; a lone
    // release would play back as nothing pressed.
    release(kPrint, 10);
    ASSERT_EQ(edit->rows().size(), 2u);
    EXPECT_EQ(edit->rows()[0].release, 0);
    EXPECT_EQ(edit->rows()[1].release, 1);
    // Where the press is delivered, nothing is made up.
    press(kPrint, 20);
    release(kPrint, 30);
    EXPECT_EQ(edit->rows().size(), 4u);
}

TEST_F(CompositeEditTest, RecordingStopsAtTheActionLimitAndOnOtherPages) {
    MacroRecord full = storedMacro(1, u"full");
    // One short of the limit, so the press fills the last place and the release that follows finds
    // no room.
    full.actionCount = static_cast<std::uint16_t>(kMacroMaxActions - 1);
    store->content.macros = {full};
    edit->open(kRowA, false);
    edit->choosePage(CompositePage::Macro);
    edit->startRecording(0);
    press(kA, 1);
    // The dropped release still counts as captured, so the keystroke does not reach the rest of
    // the dialog.
    EXPECT_EQ(edit->recordKeystroke(kA.vk, stroke(kA.code, kRelease | kWasDown), 2),
              InputUse::Captured);
    EXPECT_EQ(edit->rows().size(), kMacroMaxActions) << "events past 2000 are dropped";
    edit->choosePage(CompositePage::SingleKey);
    EXPECT_FALSE(edit->recording());
    // Leaving the macro page has ended the recording, and from then on keystrokes are passed
    // through.
    EXPECT_EQ(edit->recordKeystroke(kB.vk, stroke(kB.code), 3), InputUse::Pass);
}

} // namespace
} // namespace tavrix
