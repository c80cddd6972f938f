// Profile switches from two threads at once (the presence worker and the window's device work
// can both switch): the cached active profile must end as the keyboard's own, and no switch
// may write back a block another one changed in between.
#include "lighting/InfoBlockAccess.h"
#include "tests/integration/lighting/LightingLinkFixture.h"

#include <thread>

namespace tavrix::lighting {
namespace {

class InfoBlockConcurrencyTest : public LightingLinkTest {
protected:
    InfoBlockAccess access{bridge};
};

TEST_F(InfoBlockConcurrencyTest, SwitchesFromTwoThreadsLeaveTheCacheAsTheKeyboardHasIt) {
    const auto stored = infoBlock(0, {{0, 1}, {2, 3}, {31, 20}});
    putInfoBlock(stored);
    constexpr int kRounds = 40;
    auto switcher = [&](int profile) {
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_EQ(access.setActiveProfile(profile), 1);
            EXPECT_GE(access.activeProfile(), 0);
        }
    };
    std::thread first(switcher, 1);
    std::thread second(switcher, 2);
    first.join();
    second.join();

    const auto info = keyboard().area("info");
    EXPECT_EQ(access.cachedActiveProfile(), info[kInfoActiveProfile]);
    auto expected = stored;
    expected[kInfoActiveProfile] = info[kInfoActiveProfile];
    EXPECT_EQ(info, std::vector<std::uint8_t>(expected.begin(), expected.end()));
    // Every switch is one read and one write, never interleaved with another switch's.
    const auto log = commands();
    ASSERT_EQ(log.size(), 4u * kRounds);
    for (std::size_t i = 0; i < log.size(); i += 2) {
        EXPECT_EQ(log[i], 3) << i;
        EXPECT_EQ(log[i + 1], 4) << i;
    }
}

} // namespace
} // namespace tavrix::lighting
