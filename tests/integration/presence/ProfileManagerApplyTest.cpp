// The profile manager's Apply on the profile side: the switch it sends, the reload and what the
// window is told, for a ticked on-board profile, no tick and a row beyond the on-board ones.
#include "tests/integration/presence/PresenceFixture.h"

namespace tavrix::presencetest {
namespace {

class ProfileManagerApplyTest : public PresenceTest {
protected:
    void SetUp() override {
        PresenceTest::SetUp();
        start();
        settle();
        window.clear();
        lib.keyboard().clearFrameLog();
    }
};

TEST_F(ProfileManagerApplyTest, ATickedProfileIsSwitchedToAndTheStoreReloaded) {
    pending.set();
    EXPECT_EQ(profiles->applyManagerChoice(2), 2);

    const auto sent = commands();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0], device::kCmdReadInfoBlock);
    EXPECT_EQ(sent[1], device::kCmdWriteInfoBlock);
    EXPECT_EQ(lib.keyboard().frameLog()[1][8 + 10], 2);
    // The reload reads the three key maps after the switch.
    EXPECT_NE(std::find(sent.begin() + 2, sent.end(), device::kCmdReadKeyMap), sent.end());
    EXPECT_EQ(lib.keyboard().area("info")[10], 2);
    EXPECT_FALSE(pending.pending());
    const std::vector<std::string> expected{"buttons 2", "shown 2", "menu"};
    EXPECT_EQ(linesStartingWith({"buttons", "shown", "menu"}), expected);
    EXPECT_TRUE(window.menu().items[4].checked);
}

TEST_F(ProfileManagerApplyTest, NoTickOrARowBeyondTheOnBoardProfilesSwitchesNothing) {
    for (int choice : {-1, 3, 4}) {
        lib.keyboard().clearFrameLog();
        window.clear();
        EXPECT_EQ(profiles->applyManagerChoice(choice), 0) << choice;
        const auto sent = commands();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), device::kCmdWriteInfoBlock), 0) << choice;
        EXPECT_EQ(lib.keyboard().area("info")[10], 0) << choice;
        // Still reloaded, and the window still follows the active profile.
        EXPECT_NE(std::find(sent.begin(), sent.end(), device::kCmdReadKeyMap), sent.end())
            << choice;
        EXPECT_EQ(linesStartingWith({"buttons", "menu"}),
                  (std::vector<std::string>{"buttons 0", "menu"}))
            << choice;
    }
}

} // namespace
} // namespace tavrix::presencetest
