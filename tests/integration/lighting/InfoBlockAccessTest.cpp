// Reading the information block and switching the active profile over the in-process virtual
// keyboard: what goes out, what the cache keeps, and what a failure leaves.
#include "lighting/InfoBlockAccess.h"

#include "tests/integration/lighting/LightingLinkFixture.h"

namespace tavrix::lighting {
namespace {

using Fault = VirtualKeyboard::FaultKind;

// Adds an access object on the fixture's bridge. Base members are built first, so the bridge
// exists before `access` refers to it, and each test starts with a new object whose cache is
// empty.
class InfoBlockAccessTest : public LightingLinkTest {
protected:
    InfoBlockAccess access{bridge};
};

TEST_F(InfoBlockAccessTest, ReadFillsTheBlockAndCachesTheActiveProfile) {
    // Slot 1 is left at zero, so `modes()` has to skip it and return 1 and 3 as neighbours.
    const auto stored = infoBlock(2, {{0, 1}, {2, 3}});
    putInfoBlock(stored);
    // -1 stands for "not known"; a freshly built object has not asked the keyboard yet.
    EXPECT_EQ(access.cachedActiveProfile(), -1);
    DeviceInfoBlock block;
    ASSERT_EQ(access.readInfoBlock(block), 1);
    EXPECT_EQ(block.bytes, stored);
    EXPECT_EQ(block.modes(), (std::vector<int>{1, 3}));
    EXPECT_EQ(access.cachedActiveProfile(), 2);
    EXPECT_EQ(commands(), (std::vector<int>{3}));
}

TEST_F(InfoBlockAccessTest, AFailedReadLeavesBlockAndCacheAsTheyWere) {
    putInfoBlock(infoBlock(1, {{0, 5}}));
    DeviceInfoBlock block;
    ASSERT_EQ(access.readInfoBlock(block), 1);
    const DeviceInfoBlock before = block;
    // From here every packet fails, so no answer has to arrive within the short wait.
    shortWaits();
    struct Case {
        Fault fault;
        int result;
    };
    for (Case c : {Case{Fault::NoReply, -2}, Case{Fault::StatusFF, -102},
                   Case{Fault::StatusFE, -103}, Case{Fault::Refuse, -1}}) {
        // Three packets cover all three tries, so no try can succeed by outlasting the fault.
        keyboard().injectFault(c.fault, 3);
        EXPECT_EQ(access.readInfoBlock(block), c.result);
        EXPECT_EQ(block.bytes, before.bytes);
        EXPECT_EQ(access.cachedActiveProfile(), 1);
        // A refused send is not retried and uses up only one of the three, so the rest must be
        // cleared before the next step.
        keyboard().injectFault(Fault::None, 0);
    }
    lib.unplug();
    // An absent keyboard gives 0, distinct from the negative results of a failed exchange.
    EXPECT_EQ(access.readInfoBlock(block), 0);
    lib.plug();
}

TEST_F(InfoBlockAccessTest, SwitchSendsReadThenWriteWithOnlyByte10Changed) {
    const auto stored = infoBlock(0, {{0, 1}, {3, 20}, {31, 9}});
    putInfoBlock(stored);
    ASSERT_EQ(access.setActiveProfile(1), 1);
    const auto log = keyboard().frameLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0][3], 3);
    EXPECT_EQ(log[1][3], 4);
    EXPECT_EQ(log[1][4], 44);
    auto expected = stored;
    expected[kInfoActiveProfile] = 1;
    // The payload starts at byte 8 and must equal the stored block except for the profile byte;
    // the identity bytes and the gaps in the mode list go back as they were read.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), log[1].begin() + 8));
    EXPECT_EQ(keyboard().area("info"), std::vector<std::uint8_t>(expected.begin(), expected.end()));
    EXPECT_EQ(access.cachedActiveProfile(), 1);
}

TEST_F(InfoBlockAccessTest, ProfilesOutsideZeroToTwoSendNothing) {
    putInfoBlock(infoBlock(2, {}));
    // Fills the cache first, so the loop can show that a rejected profile leaves it at 2, unlike a
    // switch that fails on the wire.
    ASSERT_EQ(access.activeProfile(), 2);
    keyboard().clearFrameLog();
    for (int profile : {-1, 3, 255}) {
        EXPECT_EQ(access.setActiveProfile(profile), device::kResultBadProfile) << profile;
        EXPECT_EQ(access.cachedActiveProfile(), 2);
    }
    EXPECT_TRUE(keyboard().frameLog().empty());
}

// Each row breaks the switch at a different point of its read and write. Whatever the point, the
// cache must drop to -1 while the keyboard keeps profile 0.
TEST_F(InfoBlockAccessTest, AFailedSwitchMakesTheActiveProfileUnknown) {
    const device::TransactionTiming normal = bridge.timing();
    struct Case {
        const char* name;
        Fault fault;
        int faultPackets;
        int after; // packets answered before the fault starts
        int result;
        std::vector<int> commands;
    };
    // The command lists show how far each switch came. A timed out read is sent three times and no
    // write follows; a rejected write follows one good read and is sent three times; a refused
    // write never reaches the keyboard, so only the read is logged.
    const Case cases[] = {
        {"read times out", Fault::NoReply, 3, 0, -2, {3, 3, 3}},
        {"write rejected", Fault::StatusFF, 3, 1, -102, {3, 4, 4, 4}},
        {"write refused", Fault::Refuse, 1, 1, -1, {3}},
    };
    for (const Case& c : cases) {
        putInfoBlock(infoBlock(0, {{0, 1}}));
        // The previous row left the cache empty, so this really reads the block and gives every
        // row a known 0 to lose.
        ASSERT_EQ(access.activeProfile(), 0);
        keyboard().clearFrameLog();
        keyboard().injectFault(c.fault, c.faultPackets, c.after);
        // Only a switch whose every packet goes unanswered waits less.
        if (c.fault == Fault::NoReply && c.after == 0) shortWaits();
        EXPECT_EQ(access.setActiveProfile(2), c.result) << c.name;
        // Restored at once, because the next row talks to a keyboard that answers and should have
        // the generous wait again.
        bridge.setTiming(normal);
        EXPECT_EQ(access.cachedActiveProfile(), -1) << c.name;
        EXPECT_EQ(commands(), c.commands) << c.name;
        EXPECT_EQ(keyboard().area("info")[kInfoActiveProfile], 0) << c.name;
        keyboard().injectFault(Fault::None, 0);
    }
}

TEST_F(InfoBlockAccessTest, ActiveProfileAsksTheKeyboardOnlyWhileNothingIsCached) {
    putInfoBlock(infoBlock(1, {}));
    EXPECT_EQ(access.activeProfile(), 1);
    EXPECT_EQ(access.activeProfile(), 1);
    EXPECT_EQ(commands(), (std::vector<int>{3}));

    // The keyboard changed by itself: the cache still answers until it is forgotten.
    putInfoBlock(infoBlock(2, {}));
    EXPECT_EQ(access.activeProfile(), 1);
    // `putInfoBlock` cleared the log, so an empty list means the second answer came from the cache
    // alone.
    EXPECT_TRUE(commands().empty());
    access.forgetActiveProfile();
    EXPECT_EQ(access.cachedActiveProfile(), -1);
    EXPECT_EQ(access.activeProfile(), 2);
    EXPECT_EQ(commands(), (std::vector<int>{3}));

    // A successful switch fills the cache without another read.
    ASSERT_EQ(access.setActiveProfile(0), 1);
    keyboard().clearFrameLog();
    EXPECT_EQ(access.activeProfile(), 0);
    EXPECT_TRUE(commands().empty());
}

TEST_F(InfoBlockAccessTest, ActiveProfileIsUnknownWhenTheReadFails) {
    lib.unplug();
    EXPECT_EQ(access.activeProfile(), -1);
    EXPECT_EQ(access.cachedActiveProfile(), -1);
    lib.plug();
    // The failed read was not remembered as an answer: with the keyboard back, the next call asks
    // again.
    EXPECT_EQ(access.activeProfile(), 0);
}

} // namespace
} // namespace tavrix::lighting
