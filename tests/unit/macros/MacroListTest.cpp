// The macro list: the editor's own operations (ids, limits, typed delays, the record-delays
// preference) and the store's (its copy for the editor, the commit with its clean-up of stale
// key references, the delete check and the lookups).
#include "macros/MacroList.h"
#include "profiles/StoreMacroList.h"

#include "profiles/ProfileStore.h"
#include "tests/support/FakeTexts.h"
#include "tests/support/MemorySettings.h"
#include "tests/support/RecordingPrompts.h"

#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace tavrix {
namespace {

// Rows inside one assignment table, not indexes into the whole record array; recordIndex adds the
// table's share.
constexpr std::size_t kRowOfA = 0x1E;
constexpr std::size_t kRowG1 = 256;

// Tables lie one after another, so row 0x1E of table 2 is 2 * kAssignmentRows + 0x1E. The commit
// result reports its cleared records in this same flat numbering.
std::size_t recordIndex(std::size_t table, std::size_t row) {
    return table * kAssignmentRows + row;
}

// A macro as it looks once it is in the store. The isNew mark is left at the record's default, and
// the delete check tests need that to read as not new.
MacroRecord committed(std::uint16_t id, std::u16string_view name = u"m") {
    MacroRecord macro;
    setMacroName(macro, name);
    macro.id = id;
    macro.cycles = 1;
    return macro;
}

class MacroListTest : public ::testing::Test {
protected:
    // Replaces the whole store, so a reference obtained from record() earlier must not be used
    // afterwards. The prompts are not reset here, which matters to a test that calls this again
    // itself.
    void SetUp() override {
        store = std::make_unique<ProfileStore>();
        initStore(*store);
    }
    // Writes the list straight into the store without commitMacroList, so no key assignment is
    // cleaned up or filled in.
    void setMacros(std::vector<MacroRecord> macros) { store->content.macros = std::move(macros); }
    KeyAssignment& record(std::size_t table, std::size_t row) {
        return store->content.header.record(recordIndex(table, row));
    }
    void playMacro(std::size_t table, std::size_t row, std::uint32_t id) {
        record(table, row).kind = AssignmentKind::PlayMacro;
        record(table, row).value = id;
        record(table, row).tag = 1;
    }

    std::unique_ptr<ProfileStore> store;
    testsupport::RecordingPrompts prompts;
    testsupport::FakeTexts texts;
};

// Ids 1, 2 and 4 are taken, so the gap at 3 is filled before 5 is considered; an empty list starts
// at 1. Ids of deleted macros therefore come back, which is what makes the clean-up during commit
// necessary.
TEST_F(MacroListTest, CreateMacroTakesTheSmallestFreeId) {
    const std::vector<MacroRecord> list = {committed(1), committed(2), committed(4)};
    const MacroRecord macro = createMacro(u"new one", list);
    EXPECT_EQ(macro.id, 3);
    EXPECT_EQ(macro.cycles, 1);
    EXPECT_EQ(macro.isNew, 1);
    EXPECT_EQ(macro.actionCount, 0);
    EXPECT_EQ(macroName(macro), u"new one");
    EXPECT_EQ(createMacro(u"x", {}).id, 1);

    const MacroRecord longName = createMacro(std::u16string(300, u'x'), {});
    EXPECT_EQ(macroNameLength(longName), kMacroNameMaxLength);
    EXPECT_EQ(longName.name[kMacroNameMaxLength], u'\0') << "the name stays terminated";
}

TEST_F(MacroListTest, LoadForEditClearsTheNewMark) {
    MacroRecord marked = committed(5);
    marked.isNew = 1;
    setMacros({marked});
    const auto list = loadMacroListForEdit(*store);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].isNew, 0);
    EXPECT_EQ(store->content.macros[0].isNew, 1) << "the store itself is not touched";
}

// After the edit, id 3 exists again but means another macro, so looking the id up in the new list
// cannot reveal the stale keys. The new macro still carries its isNew mark when it is committed,
// whereas macro 1 does not and its key survives.
TEST_F(MacroListTest, CommitWithAReusedIdDropsTheStaleReferencesInEveryTable) {
    setMacros({committed(1), committed(2), committed(3)});
    playMacro(0, kRowOfA, 3);
    playMacro(2, 0x30, 3);
    playMacro(3, kRowG1, 0x00010003); // only the low 16 bits name the macro
    playMacro(1, 0x1F, 1);            // still there after the edit

    // The editor deleted macro 3 and added a new macro, which received the free id 3.
    std::vector<MacroRecord> edited = loadMacroListForEdit(*store);
    edited.pop_back();
    edited.push_back(createMacro(u"replacement", edited));
    ASSERT_EQ(edited.back().id, 3);

    const MacroCommitResult result = commitMacroList(*store, edited);
    EXPECT_TRUE(result.committed);
    EXPECT_TRUE(result.pendingChanges);
    // The comparison depends on order: records are reported by rising flat index, so table 0 comes
    // before 2 and 3.
    const std::vector<std::size_t> cleared = {recordIndex(0, kRowOfA), recordIndex(2, 0x30),
                                              recordIndex(3, kRowG1)};
    EXPECT_EQ(result.clearedRecords, cleared);
    for (auto [table, row] :
         {std::pair<std::size_t, std::size_t>{0, kRowOfA}, {2, 0x30}, {3, kRowG1}}) {
        EXPECT_EQ(record(table, row).kind, AssignmentKind::Default);
        EXPECT_EQ(record(table, row).value & 0xFFFF, 3u) << "the value is left as it was";
    }
    EXPECT_EQ(record(1, 0x1F).kind, AssignmentKind::PlayMacro);

    ASSERT_EQ(store->content.macros.size(), 3u);
    EXPECT_EQ(store->content.macros[2].id, 3);
    EXPECT_EQ(store->content.macros[2].isNew, 0) << "commit clears the new mark";
    EXPECT_EQ(macroName(store->content.macros[2]), u"replacement");
}

// A value of 0 means no macro has been chosen yet. Commit fills in the id of the macro at the
// first position, here 4, and this counts as a pending change although no record was cleared.
TEST_F(MacroListTest, CommitGivesAnUnsetMacroKeyTheFirstMacro) {
    setMacros({committed(4), committed(9)});
    playMacro(0, kRowOfA, 0);
    const MacroCommitResult result = commitMacroList(*store, loadMacroListForEdit(*store));
    EXPECT_TRUE(result.pendingChanges);
    EXPECT_TRUE(result.clearedRecords.empty());
    EXPECT_EQ(record(0, kRowOfA).kind, AssignmentKind::PlayMacro);
    EXPECT_EQ(record(0, kRowOfA).value, 4u);
}

// With no first macro to offer, the value stays 0. It is not treated as a stale reference either,
// so the key keeps its PlayMacro kind and nothing is left pending.
TEST_F(MacroListTest, CommitOfAnEmptyListLeavesAnUnsetMacroKeyAlone) {
    playMacro(0, kRowOfA, 0);
    const MacroCommitResult result = commitMacroList(*store, {});
    EXPECT_TRUE(result.committed);
    EXPECT_FALSE(result.pendingChanges);
    EXPECT_EQ(record(0, kRowOfA).kind, AssignmentKind::PlayMacro);
    EXPECT_EQ(record(0, kRowOfA).value, 0u);
    EXPECT_TRUE(store->content.macros.empty());
}

TEST_F(MacroListTest, DeleteCheckAsksOnlyWhenAKeyPlaysTheMacro) {
    setMacros({committed(1), committed(2)});
    playMacro(3, 0x10, 2); // the spare table counts too

    // Id 2 is in use by a key, yet the isNew mark alone settles the matter: a key can only refer
    // to the earlier owner of that id.
    MacroRecord fresh = committed(2);
    fresh.isNew = 1;
    EXPECT_TRUE(macroDeleteCheck(*store, fresh, prompts, texts));
    EXPECT_TRUE(prompts.questions.empty()) << "a macro not yet committed is never in use";

    EXPECT_TRUE(macroDeleteCheck(*store, committed(1), prompts, texts));
    EXPECT_TRUE(prompts.questions.empty());

    prompts.answer = false;
    EXPECT_FALSE(macroDeleteCheck(*store, committed(2), prompts, texts));
    prompts.answer = true;
    EXPECT_TRUE(macroDeleteCheck(*store, committed(2), prompts, texts));
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(prompts.questions, (std::vector<std::string>{"MACRO_DELETE_CONFIRM_OF_KEYS",
                                                           "MACRO_DELETE_CONFIRM_OF_KEYS"}));
}

TEST_F(MacroListTest, DeleteCheckSeesTheFirstMacroKeySlotOfEveryTable) {
    setMacros({committed(1)});
    for (std::size_t table = 0; table < kProfileTableCount; ++table) {
        // Starts each round with a fresh store, so the key set for the previous table cannot
        // answer for the current one. The macro has to be put back, and the questions cleared by
        // hand because the prompts outlive the store.
        SetUp();
        setMacros({committed(1)});
        playMacro(table, kRowG1, 1);
        prompts.questions.clear();
        // The answer is left at its default, which the expected result shows to be a refusal.
        EXPECT_FALSE(macroDeleteCheck(*store, committed(1), prompts, texts)) << "table " << table;
        EXPECT_EQ(prompts.questions.size(), 1u) << "table " << table;
    }
}

// Waiting for an answer can take any length of time, and a lock held meanwhile would block every
// other thread that needs the store.
TEST_F(MacroListTest, DeleteCheckDoesNotHoldTheStoreLockWhileAsking) {
    setMacros({committed(1)});
    playMacro(0, kRowOfA, 1);
    // The probe carries its own store pointer because a local struct cannot reach the members of
    // the fixture object.
    struct LockProbe : testsupport::RecordingPrompts {
        ProfileStore* store = nullptr;
        bool lockFree = false;
        bool ask(std::string_view text) override {
            // A different thread must be able to take the store lock while the box is open.
            std::thread other([&] {
                lockFree = store->lock.try_lock();
                if (lockFree) store->lock.unlock();
            });
            other.join();
            return RecordingPrompts::ask(text);
        }
    } probe;
    probe.store = store.get();
    macroDeleteCheck(*store, committed(1), probe, texts);
    // The flag starts as false, so this also fails if the question was never asked.
    EXPECT_TRUE(probe.lockFree);
}

// An unknown id and the first macro both give position 0, so a caller cannot tell them apart by
// index. In the other direction 0 is unambiguous, since created ids start at 1; positions outside
// the list, negative ones included, return it.
TEST_F(MacroListTest, LookupsByIdAndPosition) {
    setMacros({committed(5, u"five"), committed(2, u"two")});
    EXPECT_EQ(macroIndexOfId(*store, 2), 1);
    EXPECT_EQ(macroIndexOfId(*store, 5), 0);
    EXPECT_EQ(macroIndexOfId(*store, 77), 0) << "an unknown id reads as position 0";
    EXPECT_EQ(macroIndexOfId(*store, 0x00010002), 1) << "only the low 16 bits name the macro";
    EXPECT_EQ(macroIdAt(*store, 0), 5);
    EXPECT_EQ(macroIdAt(*store, 1), 2);
    EXPECT_EQ(macroIdAt(*store, 2), 0);
    EXPECT_EQ(macroIdAt(*store, -1), 0);

    // The name lookup does not share that fallback: unknown id 3 shows the generic text, not
    // "five" from position 0. The generic text also appears when the flag is false, even for a
    // known id.
    EXPECT_EQ(macroDisplayName(*store, 2, true, texts), "two");
    EXPECT_EQ(macroDisplayName(*store, 2, false, texts), "(macro)");
    EXPECT_EQ(macroDisplayName(*store, 0, true, texts), "(macro)");
    EXPECT_EQ(macroDisplayName(*store, 3, true, texts), "(macro)");

    setMacros({});
    EXPECT_EQ(macroIndexOfId(*store, 1), 0);
    EXPECT_EQ(macroIdAt(*store, 0), 0);
}

TEST_F(MacroListTest, LimitsOfTheEditor) {
    // The argument is the number of macros already present, so 99 still leaves room for the
    // hundredth.
    EXPECT_TRUE(canAddMacro(99, prompts, texts));
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_FALSE(canAddMacro(100, prompts, texts));
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"MACRO_ERR_MAX [100]"});

    MacroRecord macro;
    for (std::size_t i = 0; i < kMacroMaxActions; ++i)
        ASSERT_TRUE(appendMacroAction(macro, {10, 0x1E, 0}));
    // A refused append leaves the count as it was, so the macro stays valid and full.
    EXPECT_FALSE(appendMacroAction(macro, {10, 0x1E, 0}));
    EXPECT_EQ(macro.actionCount, kMacroMaxActions);

    MacroRecord other;
    appendMacroAction(other, {0, 0x1E, 7});
    EXPECT_EQ(other.actions[0].release, 0) << "a release value above 1 is stored as 0";
}

struct DelayText {
    const char* typed;
    std::uint32_t delay;
    bool complains;
};

class TypedDelayTest : public ::testing::TestWithParam<DelayText> {};

// The function returns a usable delay in every case here; the message is the sole sign that the
// input was replaced by the limit.
TEST_P(TypedDelayTest, TypedDelayIsCheckedAgainstTheLimit) {
    testsupport::RecordingPrompts prompts;
    testsupport::FakeTexts texts;
    EXPECT_EQ(typedMacroDelay(GetParam().typed, prompts, texts), GetParam().delay);
    if (GetParam().complains)
        EXPECT_EQ(prompts.messages, std::vector<std::string>{"MACRO_ACTION_ERR_DELAY_MAX [40000]"});
    else
        EXPECT_TRUE(prompts.messages.empty());
}

// Parsing skips leading blanks, takes an optional sign and stops at the first character that is
// not a digit, so "12ab" is 12 and text without digits is 0. Negative input is replaced by 40000,
// not by 0, and so is a number too long for an integer. "40000ms" passes without a message because
// the limit itself is allowed.
INSTANTIATE_TEST_SUITE_P(Cases, TypedDelayTest,
                         ::testing::Values(DelayText{"0", 0, false}, DelayText{"250", 250, false},
                                           DelayText{"40000", 40000, false},
                                           DelayText{"40001", 40000, true},
                                           DelayText{"-5", 40000, true},
                                           DelayText{"99999999999999999999", 40000, true},
                                           DelayText{"12ab", 12, false},
                                           DelayText{" 50", 50, false},
                                           DelayText{"+50", 50, false},
                                           DelayText{"\t 7", 7, false},
                                           DelayText{"", 0, false},
                                           DelayText{"ms", 0, false},
                                           DelayText{"-0", 0, false},
                                           DelayText{" -5x", 40000, true},
                                           DelayText{"40000ms", 40000, false},
                                           DelayText{"40010", 40000, true}));

// The setter returns the value it stored, and 1 is the one input that switches the preference on:
// 2 and -1 are both stored as "0" rather than kept or refused.
TEST(RecordDelaysPreference, StoredUnderTheLanguageNameOfTheSetting) {
    testsupport::MemorySettings settings;
    testsupport::FakeTexts texts;
    EXPECT_EQ(recordDelaysPreference(settings, texts), 0) << "missing reads as 0";
    EXPECT_EQ(setRecordDelaysPreference(settings, texts, 1), 1);
    // The pair is section and entry name. The inner parentheses are needed because of the comma
    // between the braces.
    EXPECT_EQ((settings.values[{"PROFILES", "Record delays"}]), "1");
    EXPECT_EQ(recordDelaysPreference(settings, texts), 1);
    EXPECT_EQ(setRecordDelaysPreference(settings, texts, 2), 0);
    EXPECT_EQ((settings.values[{"PROFILES", "Record delays"}]), "0");
    EXPECT_EQ(setRecordDelaysPreference(settings, texts, -1), 0);
    EXPECT_EQ(recordDelaysPreference(settings, texts), 0);
}

} // namespace
} // namespace tavrix
