// Nothing the person changed is lost without a word: changes that wait for Apply survive the
// keyboard going away and coming back, an Apply or a restore that does not finish says so, and
// a restore reaches the window and the cache only once the keyboard holds all of it. Over the
// in-process virtual keyboard, wired as the application wires it.
#include "macros/MacroList.h"
#include "profiles/ProfileFile.h"
#include "profiles/ProfileTransfer.h"
#include "profiles/StoreMacroList.h"
#include "tests/integration/presence/PresenceFixture.h"
#include "tests/support/FailingWriteSeam.h"

#include <algorithm>
#include <ostream>

namespace tavrix::presencetest {
namespace {

constexpr KeyCode kA = 0x1E, kB = 0x30, kQ = 0x10, kW = 0x11, kZ = 0x2C;
const std::string kEditsKept = "report MAIN_EDITS_NOT_ON_KEYBOARD";

class KeptEditsTest : public PresenceTest {
protected:
    void SetUp() override {
        PresenceTest::SetUp();
        start();
        settle();
        window.clear();
    }
    DefaultMatrix defaults() {
        const auto reference = presence->reference();
        return reference.defaultMatrix ? readKeyMapBlock(*reference.defaultMatrix)
                                       : builtInDefaultMatrix();
    }
    KeyboardInfo info(int profile) { return {profile, presence->reference().macroCapacity}; }
    // What the keyboard holds now, read as the profile side reads it.
    std::unique_ptr<ProfileContent> keyboard() {
        auto content = readKeyboardContent(*bridge, 0, defaults(), texts);
        EXPECT_TRUE(content) << "the keyboard could not be read";
        return content;
    }
    // Someone else changes profile `profile` of the keyboard (another computer, tavrixctl):
    // key `key` sends `target` there, unknown to the store.
    void changeKeyboardBehindTheStore(int profile, KeyCode key, KeyCode target) {
        auto other = std::make_unique<ProfileStore>();
        initStore(*other);
        {
            std::lock_guard lock(other->lock);
            auto content = keyboard();
            ASSERT_TRUE(content);
            other->content = std::move(*content);
            other->content.header.tables[static_cast<std::size_t>(profile)][keyRowFromCode(key)] =
                KeyAssignment{AssignmentKind::SingleKey, 0, target, 0, 0};
        }
        ASSERT_EQ(sendToKeyboard(*other, false, *bridge, info(profile), defaults(), prompts, texts),
                  1);
    }
    void addMacro(const char16_t* name) {
        std::vector<MacroRecord> list;
        {
            std::lock_guard lock(store->lock);
            list = store->content.macros;
        }
        list.push_back(createMacro(name, list));
        commitMacroList(*store, list);
        pending.set();
    }
    void replug() {
        lib.unplug();
        settle();
        lib.plug();
        settle();
    }
    std::vector<std::string> reports() { return linesStartingWith({"report "}); }
    // The store's three on-board tables and macros against the keyboard's.
    void expectStoreIsKeyboard(const char* when) {
        const auto held = keyboard();
        ASSERT_TRUE(held);
        std::lock_guard lock(store->lock);
        for (std::size_t p = 0; p < 3; ++p)
            EXPECT_EQ(store->content.header.tables[p], held->header.tables[p])
                << when << ": profile " << p;
        EXPECT_EQ(store->content.macros.size(), held->macros.size()) << when;
    }
    void expectCacheIsKeyboard(const char* when) {
        const auto held = keyboard();
        const auto cache = readProfileFile(cachePath());
        ASSERT_TRUE(held);
        ASSERT_TRUE(cache) << when << ": " << cache.problem().message;
        for (std::size_t p = 0; p < 3; ++p)
            EXPECT_EQ(cache->header.tables[p], held->header.tables[p])
                << when << ": cache, profile " << p;
        EXPECT_EQ(cache->macros.size(), held->macros.size()) << when << ": cache";
    }
};

TEST_F(KeptEditsTest, AnUnplugAndPlugKeepsTheEditsRefreshesTheRestAndApplySendsThem) {
    changeKeyboardBehindTheStore(1, kQ, kZ);
    edit(0, kA, kB);
    addMacro(u"kept");

    replug();

    EXPECT_TRUE(pending.pending());
    EXPECT_EQ(record(0, kA).value, kB); // the edit of the profile on display
    {
        std::lock_guard lock(store->lock);
        ASSERT_EQ(store->content.macros.size(), 1u); // and the macro list
    }
    EXPECT_EQ(record(1, kQ).value, kZ); // what the person did not change is the keyboard's
    EXPECT_EQ(reports(), std::vector<std::string>{kEditsKept});
    // The keyboard did not get the edits yet, and the cache says what the keyboard holds.
    EXPECT_EQ(keyboard()->header.tables[0][keyRowFromCode(kA)].kind, AssignmentKind::Default);
    expectCacheIsKeyboard("after the plug");

    EXPECT_EQ(profiles->applyChanges(), device::ApplyResult::Applied);
    EXPECT_FALSE(pending.pending());
    const auto held = keyboard();
    EXPECT_EQ(held->header.tables[0][keyRowFromCode(kA)].value, kB);
    EXPECT_EQ(held->header.tables[1][keyRowFromCode(kQ)].value, kZ);
    EXPECT_EQ(held->macros.size(), 1u);

    // Nothing pending: the next attach is a plain reload and says nothing.
    window.clear();
    replug();
    EXPECT_TRUE(reports().empty());
    EXPECT_FALSE(pending.pending());
}

TEST_F(KeptEditsTest, AnApplyCutByAnUnplugSaysSoKeepsTheEditsAndTheNextApplySendsThem) {
    edit(0, kA, kB);
    // The keyboard goes just before the first key-map chunk (after command 1 and the block).
    WriteHook::arm([this](int n) {
        if (n == 3) lib.unplug();
    });
    EXPECT_EQ(profiles->applyChanges(), device::ApplyResult::Failed);
    WriteHook::disarm();
    settle();

    const auto said = reports();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("report MAIN_APPLY_NOT_SENT [MAIN_REASON_", 0), 0u) << said[0];
    EXPECT_TRUE(pending.pending());

    window.clear();
    lib.plug();
    settle();
    EXPECT_TRUE(pending.pending());
    EXPECT_EQ(record(0, kA).value, kB);
    EXPECT_EQ(reports(), std::vector<std::string>{kEditsKept});
    expectCacheIsKeyboard("after the plug"); // no longer the cache the cut Apply wrote

    EXPECT_EQ(profiles->applyChanges(), device::ApplyResult::Applied);
    EXPECT_EQ(keyboard()->header.tables[0][keyRowFromCode(kA)].value, kB);
    EXPECT_FALSE(pending.pending());
}

TEST_F(KeptEditsTest, EditsKeptWhileTheKeyboardCameBackWithAnotherProfileGoToTheirOwnProfile) {
    edit(0, kA, kB);
    lib.unplug();
    settle();
    // Switched elsewhere while away: the keyboard comes back on profile 2.
    const std::uint8_t two = 2;
    ASSERT_TRUE(lib.keyboard().poke("info", 10, std::span(&two, 1)));
    lib.plug();
    settle();
    ASSERT_EQ(lib.keyboard().area("info")[10], 2);
    EXPECT_TRUE(pending.pending());
    EXPECT_EQ(record(0, kA).value, kB);

    EXPECT_EQ(profiles->applyChanges(), device::ApplyResult::Applied);
    const auto held = keyboard();
    EXPECT_EQ(held->header.tables[0][keyRowFromCode(kA)].value, kB);
    EXPECT_EQ(held->header.tables[2][keyRowFromCode(kA)].kind, AssignmentKind::Default);
}

TEST_F(KeptEditsTest, AKeyboardThatCannotBeReadAtTheAttachLeavesTheEditedStoreAlone) {
    edit(0, kA, kB);
    lib.unplug();
    settle();
    shortWaits();
    // The attach's own reads go through; the reload's reads go unanswered.
    window.onProf = [this] {
        lib.keyboard().injectFault(VirtualKeyboard::FaultKind::NoReply, 1000);
        profiles->handleProf();
        lib.keyboard().injectFault(VirtualKeyboard::FaultKind::None, 0);
    };
    lib.plug();
    settle();
    EXPECT_TRUE(pending.pending());
    EXPECT_EQ(record(0, kA).value, kB);
    EXPECT_EQ(reports(), std::vector<std::string>{kEditsKept});
}

TEST_F(KeptEditsTest, AnsweredNoAfterAnApplyThatFailedTheStoreIsReadFromTheKeyboard) {
    edit(0, kA, kB);
    // The Apply's cache write goes through while its send is refused: the cache then holds
    // the edit, the keyboard does not.
    lib.keyboard().injectFault(VirtualKeyboard::FaultKind::Refuse, 1000);
    EXPECT_EQ(profiles->applyChanges(), device::ApplyResult::Failed);
    lib.keyboard().injectFault(VirtualKeyboard::FaultKind::None, 0);
    EXPECT_EQ(reports(),
              std::vector<std::string>{"report MAIN_APPLY_NOT_SENT [MAIN_REASON_REFUSED]"});
    prompts.choice = Choice::No;

    EXPECT_EQ(profiles->switchProfile(1), 1);

    EXPECT_FALSE(pending.pending());
    EXPECT_EQ(record(0, kA).kind, AssignmentKind::Default);
    expectStoreIsKeyboard("after the discard");
}

TEST_F(KeptEditsTest, TheSwitchQuestionOffersYesForEnterAndCancelSwitchesNothing) {
    edit(0, kA, kB);
    prompts.choice = Choice::Cancel;
    lib.keyboard().clearFrameLog();

    EXPECT_EQ(profiles->switchProfile(1), 0);
    EXPECT_EQ(profiles->profileButtonClicked(2), 0);

    EXPECT_EQ(prompts.preferred, (std::vector<Choice>{Choice::Yes, Choice::Yes}));
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(lib.keyboard().area("info")[10], 0);
    EXPECT_TRUE(pending.pending());
    EXPECT_EQ(record(0, kA).value, kB);
    EXPECT_TRUE(linesStartingWith({"buttons", "menu"}).empty());
}

TEST_F(KeptEditsTest, AnsweredYesWhenTheApplyFailsTheSwitchDoesNotHappen) {
    edit(0, kA, kB);
    prompts.choice = Choice::Yes;
    lib.keyboard().injectFault(VirtualKeyboard::FaultKind::Refuse, 1000);

    EXPECT_EQ(profiles->switchProfile(1), 0);

    lib.keyboard().injectFault(VirtualKeyboard::FaultKind::None, 0);
    EXPECT_EQ(lib.keyboard().area("info")[10], 0);
    EXPECT_TRUE(pending.pending());
    EXPECT_EQ(record(0, kA).value, kB);
    EXPECT_EQ(reports(),
              std::vector<std::string>{"report MAIN_APPLY_NOT_SENT [MAIN_REASON_REFUSED]"});
    // Once the keyboard answers, the same question answered Yes sends and switches.
    EXPECT_EQ(profiles->switchProfile(1), 1);
    EXPECT_EQ(lib.keyboard().area("info")[10], 1);
    EXPECT_EQ(keyboard()->header.tables[0][keyRowFromCode(kA)].value, kB);
    EXPECT_FALSE(pending.pending());
}

// Apply's report names what the keyboard got and the cache file that was not written.
struct ApplyFailure {
    const char* name;
    bool refuseSend;
    enum { CacheWritten, CacheFails, CacheMissing } cache;
    bool keyboardGetsTheEdit;
    std::vector<std::string> report; // "%p" stands for the cache path
};

void PrintTo(const ApplyFailure& c, std::ostream* os) {
    *os << c.name;
}

class ApplyReportTest : public KeptEditsTest, public ::testing::WithParamInterface<ApplyFailure> {};

TEST_P(ApplyReportTest, SaysWhatHappenedAndKeepsTheEditsPending) {
    const ApplyFailure& c = GetParam();
    testsupport::FailingWriteSeam seam;
    seam.failRename = c.cache == ApplyFailure::CacheFails;
    profiles->setCacheWriteSeam(&seam);
    if (c.cache == ApplyFailure::CacheMissing) {
        ASSERT_TRUE(fs::remove(cachePath()));
    }
    edit(0, kA, kB);
    if (c.refuseSend) lib.keyboard().injectFault(VirtualKeyboard::FaultKind::Refuse, 1000);

    EXPECT_EQ(profiles->applyChanges(), device::ApplyResult::Failed);

    lib.keyboard().injectFault(VirtualKeyboard::FaultKind::None, 0);
    std::vector<std::string> expected;
    for (std::string line : c.report) {
        if (const auto at = line.find("%p"); at != std::string::npos)
            line.replace(at, 2, cachePath());
        expected.push_back(line);
    }
    EXPECT_EQ(reports(), expected);
    EXPECT_TRUE(pending.pending());
    EXPECT_EQ(record(0, kA).value, kB);
    EXPECT_EQ(keyboard()->header.tables[0][keyRowFromCode(kA)].value == kB, c.keyboardGetsTheEdit);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyReportTest,
    ::testing::Values(ApplyFailure{"CacheNotWritten",
                                   false,
                                   ApplyFailure::CacheFails,
                                   true,
                                   {"report MAIN_APPLY_CACHE_NOT_WRITTEN [%p]"}},
                      ApplyFailure{"CacheMissing",
                                   false,
                                   ApplyFailure::CacheMissing,
                                   true,
                                   {"report MAIN_APPLY_CACHE_NOT_WRITTEN [%p]"}},
                      ApplyFailure{"SendRefused",
                                   true,
                                   ApplyFailure::CacheWritten,
                                   false,
                                   {"report MAIN_APPLY_NOT_SENT [MAIN_REASON_REFUSED]"}},
                      ApplyFailure{"Both",
                                   true,
                                   ApplyFailure::CacheFails,
                                   false,
                                   {"report MAIN_APPLY_NOT_SENT [MAIN_REASON_REFUSED]\n"
                                    "MAIN_APPLY_CACHE_NOT_WRITTEN_TOO [%p]"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A restore the keyboard refuses: afterwards the store and the cache are the keyboard's, and
// neither an Apply nor a profile switch can bring the unsent backup into the window.
struct FailedRestore {
    const char* name;
    bool editWaiting; // a change waited for Apply before the restore
    bool thenApply;   // else a profile button is clicked (any question answered No)
};

void PrintTo(const FailedRestore& c, std::ostream* os) {
    *os << c.name;
}

class FailedRestoreTest : public KeptEditsTest,
                          public ::testing::WithParamInterface<FailedRestore> {};

TEST_P(FailedRestoreTest, LeavesTheWindowShowingWhatTheKeyboardHolds) {
    const FailedRestore& c = GetParam();
    // The keyboard holds A: Q -> Z on profile 0.
    edit(0, kQ, kZ);
    ASSERT_EQ(profiles->applyChanges(), device::ApplyResult::Applied);
    // Backup B differs in all three profiles and has a macro.
    const fs::path backupB = folder / "b.fwc";
    {
        auto b = std::make_unique<ProfileStore>();
        initStore(*b);
        for (std::size_t p = 0; p < 3; ++p)
            b->content.header.tables[p][keyRowFromCode(kW)] =
                KeyAssignment{AssignmentKind::SingleKey, 0, kB, 0, 0};
        std::vector<MacroRecord> list;
        list.push_back(createMacro(u"from b", list));
        commitMacroList(*b, list);
        ASSERT_TRUE(writeProfileFile(*b, true, backupB.string()));
    }
    if (c.editWaiting) edit(0, kA, kB);
    window.clear();

    lib.keyboard().injectFault(VirtualKeyboard::FaultKind::Refuse, 1000);
    prompts.file = backupB.string();
    const auto outcome = profiles->restore();
    lib.keyboard().injectFault(VirtualKeyboard::FaultKind::None, 0);

    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->loaded);
    EXPECT_NE(outcome->sent, 1);
    EXPECT_FALSE(outcome->stored);
    EXPECT_EQ(reports(),
              std::vector<std::string>{"report MAIN_RESTORE_NOT_SENT [MAIN_REASON_REFUSED]"});
    EXPECT_EQ(pending.pending(), c.editWaiting);
    EXPECT_EQ(record(0, kW).kind, AssignmentKind::Default); // nothing of B in the window
    EXPECT_EQ(record(2, kW).kind, AssignmentKind::Default);
    EXPECT_EQ(record(0, kQ).value, kZ);
    expectCacheIsKeyboard("after the restore");
    if (c.editWaiting) {
        EXPECT_EQ(record(0, kA).value, kB);
    }

    if (c.thenApply) {
        EXPECT_EQ(profiles->applyChanges(), c.editWaiting ? device::ApplyResult::Applied
                                                          : device::ApplyResult::NothingPending);
    } else {
        prompts.answer = false; // the waiting edit, if any, is discarded at the switch
        EXPECT_EQ(profiles->profileButtonClicked(1), 1);
    }
    EXPECT_FALSE(pending.pending());
    EXPECT_EQ(record(1, kW).kind, AssignmentKind::Default);
    const auto held = keyboard();
    for (std::size_t p = 0; p < 3; ++p)
        EXPECT_EQ(held->header.tables[p][keyRowFromCode(kW)].kind, AssignmentKind::Default);
    if (c.editWaiting && c.thenApply) {
        // The edit went out; the store holds it as edited, the keyboard as it decodes it.
        EXPECT_EQ(held->header.tables[0][keyRowFromCode(kA)].value, kB);
    } else {
        expectStoreIsKeyboard("afterwards");
    }
    expectCacheIsKeyboard("afterwards");
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedRestoreTest,
                         ::testing::Values(FailedRestore{"ThenApply", false, true},
                                           FailedRestore{"ThenProfileClick", false, false},
                                           FailedRestore{"EditWaitingThenApply", true, true},
                                           FailedRestore{"EditWaitingThenProfileClick", true,
                                                         false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeptEditsTest, ARestoreTheKeyboardTookReachesTheStoreAndTheCache) {
    const fs::path backup = folder / "b.fwc";
    {
        auto b = std::make_unique<ProfileStore>();
        initStore(*b);
        b->content.header.tables[2][keyRowFromCode(kW)] =
            KeyAssignment{AssignmentKind::SingleKey, 0, kB, 0, 0};
        ASSERT_TRUE(writeProfileFile(*b, true, backup.string()));
    }
    edit(0, kA, kB);
    prompts.file = backup.string();
    const auto outcome = profiles->restore();
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->succeeded());
    EXPECT_TRUE(outcome->stored);
    EXPECT_EQ(outcome->cacheSaved, 1);
    EXPECT_FALSE(pending.pending());
    EXPECT_EQ(record(2, kW).value, kB);
    EXPECT_EQ(record(0, kA).kind, AssignmentKind::Default); // the restore replaced the edit
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(keyboard()->header.tables[2][keyRowFromCode(kW)].value, kB);
    const auto cache = readProfileFile(cachePath());
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->header.tables[2][keyRowFromCode(kW)].value, kB);
}

} // namespace
} // namespace tavrix::presencetest
