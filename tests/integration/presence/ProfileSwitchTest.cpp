// Profile switches with their questions, reloads that fail half-way, and Backup and Restore
// through the menu, over the in-process virtual keyboard.
#include "tests/integration/presence/PresenceFixture.h"

#include "macros/MacroList.h"
#include "profiles/StoreMacroList.h"
#include "profiles/ProfileFile.h"

#include <fstream>

namespace tavrix::presencetest {
namespace {

constexpr KeyCode kA = 0x1E, kB = 0x30, kQ = 0x10, kZ = 0x2C;

class ProfileSwitchTest : public PresenceTest {
protected:
    void SetUp() override {
        PresenceTest::SetUp();
        start();
        settle();
        window.clear();
        lib.keyboard().clearFrameLog();
    }
    std::vector<VirtualKeyboard::Frame> frames() { return lib.keyboard().frameLog(); }
    void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    std::size_t count(const std::vector<std::uint8_t>& sent, std::uint8_t command) {
        return static_cast<std::size_t>(std::count(sent.begin(), sent.end(), command));
    }
};

// The user-mode files are seeded only into a folder that is not there yet, so the preparation
// must see a deleted data folder still missing; the cache path then finds it made.
TEST_F(ProfileSwitchTest, TheDataFolderIsPreparedWhileStillMissingThenMade) {
    std::vector<bool> existedWhenPrepared;
    profiles->setDataFolderPreparation(
        [&] { existedWhenPrepared.push_back(fs::exists(folder)); });
    fs::remove_all(folder);
    const std::string path = profiles->profileCachePath();
    EXPECT_EQ(existedWhenPrepared, std::vector<bool>{false});
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::path(path).parent_path(), folder);
    profiles->profileCachePath();
    EXPECT_EQ(existedWhenPrepared, (std::vector<bool>{false, true}));
}

TEST_F(ProfileSwitchTest, SwitchReadsTheBlockAndWritesItBackWithOnlyTheProfileByteChanged) {
    const std::vector<std::uint8_t> before = lib.keyboard().area("info");
    ASSERT_EQ(before.size(), 44u);
    ASSERT_EQ(before[10], 0);

    EXPECT_EQ(profiles->switchProfile(1), 1);

    const auto sent = frames();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0][3], device::kCmdReadInfoBlock);
    EXPECT_EQ(sent[1][3], device::kCmdWriteInfoBlock);
    for (std::size_t i = 0; i < 44; ++i)
        EXPECT_EQ(sent[1][8 + i], i == 10 ? 1 : before[i]) << "byte " << i;
    EXPECT_EQ(lib.keyboard().area("info")[10], 1);
    EXPECT_TRUE(prompts.questions.empty());

    const ProfileMenu menu = window.menu();
    ASSERT_EQ(menu.items.size(), 5u);
    EXPECT_TRUE(menu.items[3].checked);
    EXPECT_EQ(menu.items[3].id, kMenuFirstProfile + 1);
    EXPECT_EQ(menu.caption, "$Profile0");
    EXPECT_EQ(menu.tooltip, "PROFILE_TIP$Profile0");
    EXPECT_EQ(window.log(), (std::vector<std::string>{"manager 1", "keys", "menu"}));
}

TEST_F(ProfileSwitchTest, ProfileButtons) {
    // The active profile's button: the panel shows it, nothing is sent or asked.
    EXPECT_EQ(profiles->profileButtonClicked(0), 0);
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(window.log(), std::vector<std::string>{"shown 0"});

    window.clear();
    EXPECT_EQ(profiles->profileButtonClicked(2), 1);
    EXPECT_EQ(lib.keyboard().area("info")[10], 2);
    EXPECT_EQ(window.log(), (std::vector<std::string>{"shown 2", "manager 2", "keys", "menu",
                                                      "buttons 2"}));
}

TEST_F(ProfileSwitchTest, RefusedWhileAnEditorIsOpen) {
    window.editor = true;
    EXPECT_EQ(profiles->switchProfile(2), 0);
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"PROFILE_SEELCT_PROMPT2"});
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(lib.keyboard().area("info")[10], 0);

    // A refused button click leaves the buttons alone.
    window.clear();
    EXPECT_EQ(profiles->profileButtonClicked(1), 0);
    EXPECT_EQ(window.log(), std::vector<std::string>{"shown 1"});
}

TEST_F(ProfileSwitchTest, PendingEditsAnsweredYesGoToTheOldProfileFirst) {
    edit(0, kA, kB);
    prompts.answer = true;

    EXPECT_EQ(profiles->switchProfile(1), 1);

    EXPECT_EQ(prompts.questions, std::vector<std::string>{"PROFILE_SELECT_PROMPT"});
    std::vector<std::uint8_t> sent;
    std::vector<std::uint16_t> mapOffsets;
    for (const auto& frame : frames()) {
        sent.push_back(frame[3]);
        if (frame[3] == device::kCmdWriteKeyMap)
            mapOffsets.push_back(static_cast<std::uint16_t>(frame[5] | (frame[6] << 8)));
    }
    EXPECT_EQ(sent, (std::vector<std::uint8_t>{1, 10, 8, 8, 8, 8, 8, 8, 8, 2, 3, 4}));
    EXPECT_EQ(mapOffsets.front(), 0);    // profile 0's map
    EXPECT_EQ(mapOffsets.back(), 336);
    EXPECT_FALSE(pending.pending());
    EXPECT_EQ(lib.keyboard().area("info")[10], 1);
}

TEST_F(ProfileSwitchTest, PendingEditsAnsweredNoAreDiscardedFromTheCache) {
    edit(0, kA, kB);
    prompts.answer = false;

    EXPECT_EQ(profiles->switchProfile(1), 1);

    EXPECT_EQ(prompts.questions.size(), 1u);
    std::vector<std::uint8_t> sent;
    for (const auto& frame : frames()) sent.push_back(frame[3]);
    EXPECT_EQ(sent, (std::vector<std::uint8_t>{3, 4})); // nothing read, nothing written
    EXPECT_EQ(record(0, kA).kind, AssignmentKind::Default);
    EXPECT_FALSE(pending.pending());
}

TEST_F(ProfileSwitchTest, AnsweredNoWithABrokenCacheTheKeyboardIsReadInstead) {
    // Profile 0 of the keyboard holds Q -> Z; the store then gets an edit that is discarded.
    edit(0, kQ, kZ);
    ASSERT_EQ(profiles->applyChanges(), device::ApplyResult::Applied);
    writeFile(cachePath(), {0x46, 0x44, 0x20}); // not a profile file
    edit(0, kA, kB);
    lib.keyboard().clearFrameLog();
    prompts.answer = false;

    EXPECT_EQ(profiles->switchProfile(1), 1);

    std::vector<std::uint8_t> sent;
    for (const auto& frame : frames()) sent.push_back(frame[3]);
    EXPECT_EQ(count(sent, device::kCmdReadKeyMap), 21u);
    EXPECT_EQ(sent.back(), device::kCmdWriteInfoBlock);
    EXPECT_EQ(record(0, kA).kind, AssignmentKind::Default); // the discarded edit is gone
    EXPECT_EQ(record(0, kQ).kind, AssignmentKind::SingleKey); // the keyboard's own is kept
    EXPECT_EQ(record(0, kQ).value, kZ);
    EXPECT_FALSE(pending.pending());
    const auto cache = readProfileFile(cachePath());
    EXPECT_TRUE(cache) << cache.problem().text();
}

TEST_F(ProfileSwitchTest, DefaultMenuItemAsksButSwitchesNothing) {
    edit(0, kA, kB);
    prompts.answer = false;

    EXPECT_TRUE(profiles->menuCommand(kMenuDefaultProfile));

    EXPECT_EQ(prompts.questions.size(), 1u);
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(lib.keyboard().area("info")[10], 0);
    EXPECT_FALSE(pending.pending());
    EXPECT_TRUE(window.menu().items[2].checked); // profile 0 is still the active one
    EXPECT_FALSE(profiles->menuCommand(1234));
}

TEST_F(ProfileSwitchTest, MenuItemsSwitchAndProfilesAboveTwoMeanTheFirst) {
    EXPECT_TRUE(profiles->menuCommand(kMenuFirstProfile + 2));
    EXPECT_EQ(lib.keyboard().area("info")[10], 2);
    EXPECT_EQ(profiles->switchProfile(7), 1);
    EXPECT_EQ(lib.keyboard().area("info")[10], 0);
}

TEST_F(ProfileSwitchTest, AReloadThatFailsHalfWayGivesTheWholeDefaultStore) {
    // The keyboard holds Q -> Z and a macro; the store holds one more edit.
    edit(0, kQ, kZ);
    {
        std::vector<MacroRecord> list;
        list.push_back(createMacro(u"one", list));
        commitMacroList(*store, list);
    }
    ASSERT_EQ(profiles->applyChanges(), device::ApplyResult::Applied);
    edit(1, kA, kB);
    const std::vector<std::uint8_t> cacheBefore = [&] {
        std::ifstream in(cachePath(), std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();

    // The keyboard stops answering in the middle of profile 1's map.
    shortWaits();
    WriteHook::arm([this](int n) {
        if (n == 10) lib.keyboard().injectFault(VirtualKeyboard::FaultKind::NoReply, 3);
    });
    EXPECT_EQ(profiles->reloadFromKeyboard(false), 1);
    WriteHook::disarm();

    {
        std::lock_guard lock(store->lock);
        const HeaderBlock defaults = defaultHeaderBlock();
        EXPECT_EQ(store->content.header.tables, defaults.tables);
        EXPECT_EQ(store->content.header.fileHeader, defaults.fileHeader);
        EXPECT_TRUE(store->content.macros.empty());
        EXPECT_EQ(store->content.textTotal, 0u);
    }
    EXPECT_FALSE(pending.pending());
    // The failed dump left the cache file as it was.
    std::ifstream in(cachePath(), std::ios::binary);
    EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}), cacheBefore);

    // Once the keyboard answers again, the reload gives exactly the keyboard's configuration.
    EXPECT_EQ(profiles->reloadFromKeyboard(false), 1);
    EXPECT_EQ(record(0, kQ).value, kZ);
    EXPECT_EQ(record(1, kA).kind, AssignmentKind::Default);
    std::lock_guard lock(store->lock);
    ASSERT_EQ(store->content.macros.size(), 1u);
}

TEST_F(ProfileSwitchTest, AReloadMayKeepPendingEditsAndPreparesTheDataFolderFirst) {
    std::vector<bool> existedWhenPrepared;
    profiles->setDataFolderPreparation(
        [&] { existedWhenPrepared.push_back(fs::is_directory(folder)); });
    fs::remove_all(folder);
    edit(0, kA, kB);

    EXPECT_EQ(profiles->reloadFromKeyboard(/*keepPending=*/true), 1);
    // The seeding sees the deleted folder still missing: that is what makes it seed.
    ASSERT_GE(existedWhenPrepared.size(), 1u);
    EXPECT_FALSE(existedWhenPrepared.front());
    EXPECT_TRUE(fs::exists(cachePath()));
    EXPECT_TRUE(pending.pending());
    EXPECT_EQ(record(0, kA).kind, AssignmentKind::Default); // the store is the keyboard's again

    EXPECT_EQ(profiles->reloadFromKeyboard(/*keepPending=*/false), 1);
    EXPECT_FALSE(pending.pending());
}

TEST_F(ProfileSwitchTest, BackupThenRestoreThroughTheMenu) {
    edit(0, kA, kB);
    prompts.file = (folder / "saved").string();
    EXPECT_TRUE(profiles->menuCommand(kMenuBackup));
    const fs::path saved = folder / "saved.fwc";
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_EQ(fs::file_size(saved), 32832u);

    edit(0, kA, kZ);
    prompts.file = saved.string();
    lib.keyboard().clearFrameLog();
    EXPECT_TRUE(profiles->menuCommand(kMenuRestore));

    EXPECT_EQ(record(0, kA).value, kB);
    std::vector<std::uint16_t> mapOffsets;
    for (const auto& frame : frames())
        if (frame[3] == device::kCmdWriteKeyMap)
            mapOffsets.push_back(static_cast<std::uint16_t>(frame[5] | (frame[6] << 8)));
    ASSERT_EQ(mapOffsets.size(), 21u); // all three profiles
    EXPECT_EQ(mapOffsets.back(), 2 * 378 + 336);
    EXPECT_FALSE(pending.pending());
    const auto cache = readProfileFile(cachePath());
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->header.tables[0][keyRowFromCode(kA)].value, kB);
}

TEST_F(ProfileSwitchTest, RestoreOfABadFileChangesNothing) {
    edit(0, kA, kB);
    const fs::path bad = folder / "bad.fwc";
    writeFile(bad, std::vector<std::uint8_t>(100, 0));
    prompts.file = bad.string();

    EXPECT_TRUE(profiles->menuCommand(kMenuRestore));
    EXPECT_EQ(prompts.messages.back(), "MAIN_PROMPT_INPORT");
    EXPECT_TRUE(frames().empty());
    EXPECT_TRUE(pending.pending());
    EXPECT_EQ(record(0, kA).value, kB);
}

// Nothing of a restore that did not reach the keyboard is kept: a pending restore would let
// Apply (one profile) or a discard show the backup while the keyboard holds something else.
TEST_F(ProfileSwitchTest, RestoreThatCannotReachTheKeyboardLeavesTheStoreAsItWas) {
    prompts.file = (folder / "saved.fwc").string();
    edit(0, kA, kB);
    ASSERT_TRUE(profiles->backup());
    {
        std::lock_guard lock(store->lock);
        record(0, kA) = KeyAssignment{};
    }
    pending.clear();
    lib.unplug();
    settle();

    const auto outcome = profiles->restore();
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->loaded);
    EXPECT_NE(outcome->sent, 1);
    EXPECT_FALSE(outcome->stored);
    EXPECT_FALSE(pending.pending());
    EXPECT_EQ(record(0, kA).kind, AssignmentKind::Default);
    EXPECT_EQ(window.log().back(), "report MAIN_RESTORE_NOT_SENT [MAIN_REASON_NO_KEYBOARD]");
}

TEST_F(ProfileSwitchTest, CancelledFileChoicesDoNothing) {
    prompts.file.reset();
    EXPECT_FALSE(profiles->backup());
    EXPECT_FALSE(profiles->restore());
    EXPECT_TRUE(frames().empty());
    EXPECT_TRUE(prompts.messages.empty());
}

} // namespace
} // namespace tavrix::presencetest
