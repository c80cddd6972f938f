// Transactions from several threads at once each get their own reply.
#include "DeviceLinkFixture.h"

#include <thread>

namespace tavrix::device {
namespace {

// Three readers share one bridge and each reads the key map of its own profile. Because every map
// has different contents, a reply paired with the wrong transaction shows up as wrong bytes and
// not only as a failed result.
TEST_F(DeviceLinkTest, ConcurrentTransactionsStayPairedWithTheirReplies) {
    // Give each profile's key map its own content so a reply handed to the wrong reader shows.
    for (int p = 0; p < kProfileCount; ++p) {
        std::array<std::uint8_t, kKeyMapSize> map;
        // Profiles 0, 1 and 2 get 0x10, 0x20 and 0x30, the same formula the readers check against.
        map.fill(static_cast<std::uint8_t>(0x10 * (p + 1)));
        ASSERT_EQ(bridge.writeKeyMap(map, p), kResultSuccess);
    }
    keyboard().setLatencyMicroseconds(50);
    const auto info = keyboard().area("info");

    constexpr int kRounds = 15;
    std::atomic<int> failures{0};
    // Captures by reference, which holds because all three threads are joined before the locals go
    // out of scope.
    auto reader = [&](int profile) {
        for (int round = 0; round < kRounds; ++round) {
            std::array<std::uint8_t, kKeyMapSize> map{};
            if (bridge.readKeyMap(map, profile) != kResultSuccess ||
                !std::all_of(map.begin(), map.end(),
                             [&](auto b) { return b == 0x10 * (profile + 1); }))
                ++failures;
            std::array<std::uint8_t, kInfoBlockSize> block{};
            if (bridge.readInfoBlock(block) != kResultSuccess ||
                !std::equal(block.begin(), block.end(), info.begin()))
                ++failures;
        }
    };
    std::thread a(reader, 0), b(reader, 1), c(reader, 2);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(lib.keyRefusals(), 0);
}

TEST_F(DeviceLinkTest, EventsArriveWhileTransactionsRun) {
    std::atomic<bool> done{false};
    std::thread codes([&] {
        for (int i = 0; i < 50; ++i)
            keyboard().emitEvent(0x0401);
        // Set only after the fiftieth emit, so the reading loop overlaps the whole run of events.
        done = true;
    });
    int good = 0;
    // The second condition demands five good reads even if the emitter finishes first.
    while (!done || good < 5) {
        std::array<std::uint8_t, kInfoBlockSize> block{};
        good += bridge.readInfoBlock(block) == kResultSuccess;
    }
    codes.join();
    // The join only shows that all codes were emitted; the count is taken once the library is
    // idle.
    lib.waitIdle();
    EXPECT_EQ(events.codes().size(), 50u);
}

} // namespace
} // namespace tavrix::device
