// Plug-in and removal, the attach reads and the keyboard's own event codes, over the
// in-process virtual keyboard.
#include "tests/integration/presence/PresenceFixture.h"

#include "profiles/ProfileFile.h"

namespace tavrix::presencetest {
namespace {

// The window-facing lines of one attach handled by the profile side for profile 0.
const std::vector<std::string> kAttachLines = {"PROF",   "keys",     "buttons 0", "shown 0",
                                               "menu",   "lighting", "icon 141"};

std::vector<std::string> withOpen(std::vector<std::string> lines) {
    lines.push_back("open");
    return lines;
}

TEST_F(PresenceTest, KeyboardAtStartIsReadOnceAndOpensTheWindow) {
    start();
    settle();

    EXPECT_EQ(window.log(), withOpen(kAttachLines));
    EXPECT_EQ(presence->presentCount(), 1);
    const auto sent = commands();
    // Factory key map in seven chunks, then the information block, before the PROF reload.
    ASSERT_GE(sent.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(sent.begin(), sent.begin() + 8),
              (std::vector<std::uint8_t>{15, 15, 15, 15, 15, 15, 15, 3}));
    const device::KeyboardReference reference = presence->reference();
    ASSERT_TRUE(reference.defaultMatrix);
    EXPECT_EQ(*reference.defaultMatrix, VirtualKeyboard::factoryKeyMap());
    EXPECT_EQ(reference.macroCapacity, 32u * 128u);
    // The reload wrote the cache: three tables and no macros.
    EXPECT_EQ(fs::file_size(cachePath()), 32832u);
}

TEST_F(PresenceTest, StartSwitchReadsTheKeyboardButKeepsTheWindowHidden) {
    start(/*initDone=*/true, /*suppressed=*/true);
    settle();
    EXPECT_EQ(window.log(), kAttachLines);
}

TEST_F(PresenceTest, KeyboardPluggedAfterStartIsReadWithoutOpeningAndUnplugHides) {
    lib.unplug();
    start();
    settle();
    EXPECT_TRUE(window.log().empty());
    EXPECT_TRUE(commands().empty());

    lib.plug();
    settle();
    EXPECT_EQ(window.log(), kAttachLines); // no "open"
    EXPECT_EQ(presence->presentCount(), 1);

    window.clear();
    lib.unplug();
    settle();
    EXPECT_EQ(window.log(), (std::vector<std::string>{"gone", "hide", "icon 128"}));
    EXPECT_EQ(active->forgotten.load(), 1);
    EXPECT_EQ(presence->presentCount(), 0);
    EXPECT_EQ(presence->presenceIcon(), device::kTrayIconNoKeyboard);
}

TEST_F(PresenceTest, TheSameCountAgainReadsNothingAndTellsNothing) {
    start();
    settle();
    window.clear();
    lib.keyboard().clearFrameLog();

    presence->onPresenceChange(1);
    settle();
    EXPECT_TRUE(window.log().empty());
    EXPECT_TRUE(commands().empty());
}

TEST_F(PresenceTest, QuickChangesAreHandledOneAtATimeInArrivalOrder) {
    start(/*initDone=*/false);
    presence->onPresenceChange(0);
    presence->onPresenceChange(1);
    presence->onPresenceChange(0);
    // The first change reads the keyboard, then waits for the window before telling it.
    for (int i = 0; i < 2000 && commands().size() < 8; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(commands().size(), 8u);
    EXPECT_TRUE(window.log().empty());

    presence->setInitDone();
    settle();
    EXPECT_EQ(linesStartingWith({"PROF", "gone", "hide", "icon", "open"}),
              (std::vector<std::string>{"PROF", "icon 141", "open", "gone", "hide", "icon 128",
                                        "PROF", "icon 141", "gone", "hide", "icon 128"}));
    EXPECT_EQ(presence->presentCount(), 0);
}

TEST_F(PresenceTest, UnreadableFactoryKeyMapIsReportedAndTheAttachGoesOn) {
    lib.unplug();
    start();
    settle();
    shortWaits();
    // Three unanswered tries of the first chunk of the factory key map.
    lib.keyboard().injectFault(VirtualKeyboard::FaultKind::NoReply, 3);
    lib.plug();
    settle();

    const auto log = window.log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "notice MAIN_DEFAULT_MATRIX_PROMPT");
    EXPECT_EQ(std::count(log.begin(), log.end(), "PROF"), 1);
    const device::KeyboardReference reference = presence->reference();
    EXPECT_FALSE(reference.defaultMatrix); // nothing was read before: nothing to replace
    EXPECT_EQ(reference.macroCapacity, 32u * 128u);
}

TEST_F(PresenceTest, KeyboardWithoutAReadableActiveProfileGivesTheDefaultStore) {
    lib.unplug();
    start();
    settle();
    shortWaits();
    // The store holds a configuration read earlier, with nothing waiting for Apply (changes
    // that wait are kept instead: KeptEditsTest).
    {
        std::lock_guard lock(store->lock);
        record(0, 0x1E) = KeyAssignment{AssignmentKind::SingleKey, 0, 0x30, 0, 0};
    }
    // The attach's own eight reads work; the PROF handling's information block read does not.
    lib.keyboard().injectFault(VirtualKeyboard::FaultKind::NoReply, 3, 8);
    lib.plug();
    settle();

    // No profile button is marked and the lighting panel keeps its profile.
    EXPECT_EQ(window.log(), (std::vector<std::string>{"PROF", "keys", "menu", "lighting", "icon 141"}));
    EXPECT_TRUE(window.menu().items.at(0).checked);
    EXPECT_EQ(window.menu().caption, "DEFAULT_PROFILE_NAME");
    std::lock_guard lock(store->lock);
    EXPECT_EQ(store->content.header.tables, defaultHeaderBlock().tables);
    EXPECT_FALSE(pending.pending());
}

TEST_F(PresenceTest, BankKeyTwiceWritesBankBThenBankA) {
    start();
    settle();
    window.clear();
    lib.clearCallLog();

    lib.keyboard().emitEvent(device::kCodeBankKey);
    lib.keyboard().emitEvent(device::kCodeBankKey);
    settle();

    std::vector<std::string> statusWrites;
    for (const std::string& call : lib.callLog())
        if (call.rfind("RequestStatusWrite", 0) == 0) statusWrites.push_back(call);
    EXPECT_EQ(statusWrites, (std::vector<std::string>{"RequestStatusWrite(0503)",
                                                      "RequestStatusWrite(0502)"}));
    EXPECT_EQ(window.log(), (std::vector<std::string>{"bank 1", "bank 0"}));
    EXPECT_EQ(bridge->bank(), 0);
    EXPECT_EQ(lib.keyboard().area("bankStatus"), (std::vector<std::uint8_t>{0x05, 0x02}));
}

TEST_F(PresenceTest, IndicatorAndLightingCodesReachTheWindowAndOthersAreIgnored) {
    start();
    settle();
    window.clear();
    lib.keyboard().clearFrameLog();

    for (std::uint16_t code : {device::kCodeIndicatorOn, device::kCodeIndicatorOff,
                               device::kCodeIndicatorOff, std::uint16_t{0x1801},
                               std::uint16_t{0x1804}, device::kCodeLightingChanged})
        lib.keyboard().emitEvent(code);
    settle();

    // The repeated "off" asks for the icon already shown: nothing to do.
    EXPECT_EQ(window.log(), (std::vector<std::string>{"icon 142", "icon 141", "timer 1051"}));
    EXPECT_TRUE(commands().empty()); // no code sends a packet
}

} // namespace
} // namespace tavrix::presencetest
