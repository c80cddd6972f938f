// Apply over the in-process virtual keyboard: what goes out, and what stays pending when it
// cannot finish.
#include "tests/integration/presence/PresenceFixture.h"

#include "base/LittleEndian.h"

namespace tavrix::presencetest {
namespace {

constexpr KeyCode kA = 0x1E, kB = 0x30, kZ = 0x2C;

struct Packet {
    std::uint8_t command;
    std::uint16_t offset;
};

class ApplyTest : public PresenceTest {
protected:
    std::vector<Packet> packets() {
        std::vector<Packet> out;
        for (const auto& frame : lib.keyboard().frameLog())
            out.push_back({frame[3], static_cast<std::uint16_t>(frame[5] | (frame[6] << 8))});
        return out;
    }
    // Apply button states the window was told, in order.
    std::vector<bool> buttonStates() {
        std::lock_guard lock(statesMutex);
        return states;
    }
    void trackApplyButton() {
        pending.setListener([this](bool enabled) {
            std::lock_guard lock(statesMutex);
            states.push_back(enabled);
        });
    }
    std::mutex statesMutex;
    std::vector<bool> states;
};

TEST_F(ApplyTest, PendingEditsGoOutAsBracketMacroBlockAndTheActiveProfilesMap) {
    start();
    settle();
    ASSERT_EQ(profiles->switchProfile(1), 1); // the map that goes out is profile 1's
    edit(1, kA, kB);
    trackApplyButton();
    lib.keyboard().clearFrameLog();
    window.clear();

    EXPECT_EQ(profiles->applyChanges(), device::ApplyResult::Applied);

    const auto sent = packets();
    // command 1, the 16-byte empty macro block, seven chunks of profile 1's map, command 2
    ASSERT_EQ(sent.size(), 1u + 1u + 7u + 1u);
    EXPECT_EQ(sent.front().command, device::kCmdBeginAccess);
    EXPECT_EQ(sent[1].command, device::kCmdWriteMacroMemory);
    EXPECT_EQ(sent[1].offset, 0);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(sent[2 + i].command, device::kCmdWriteKeyMap);
        EXPECT_EQ(sent[2 + i].offset, 378 + 56 * i);
    }
    EXPECT_EQ(sent.back().command, device::kCmdEndAccess);
    EXPECT_FALSE(pending.pending());
    EXPECT_EQ(buttonStates(), std::vector<bool>{false});
    EXPECT_EQ(window.log(), (std::vector<std::string>{"busy on", "busy off", "apply applied"}));

    // The keyboard holds the edit: a reload brings it back.
    {
        std::lock_guard lock(store->lock);
        record(1, kA) = KeyAssignment{};
    }
    profiles->reloadFromKeyboard(false);
    EXPECT_EQ(record(1, kA).kind, AssignmentKind::SingleKey);
    EXPECT_EQ(record(1, kA).value, kB);
}

TEST_F(ApplyTest, WithoutPendingEditsNothingIsSentAndOnlyTheIndicatorFlashes) {
    start();
    settle();
    lib.keyboard().clearFrameLog();
    window.clear();

    EXPECT_EQ(profiles->applyChanges(), device::ApplyResult::NothingPending);
    EXPECT_TRUE(packets().empty());
    EXPECT_EQ(window.log(), (std::vector<std::string>{"busy on", "busy off", "apply nothing"}));
}

TEST_F(ApplyTest, UnplugDuringTheSendKeepsTheEditsPendingAndTheButtonEnabled) {
    start();
    settle();
    edit(0, kA, kB);
    trackApplyButton();
    lib.keyboard().clearFrameLog();
    // The keyboard goes just before the first key-map chunk (after command 1 and the block).
    WriteHook::arm([this](int n) {
        if (n == 3) lib.unplug();
    });

    EXPECT_EQ(profiles->applyChanges(), device::ApplyResult::Failed);
    settle();

    const auto sent = packets();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].command, device::kCmdBeginAccess);
    EXPECT_EQ(sent[1].command, device::kCmdWriteMacroMemory);
    EXPECT_TRUE(pending.pending());
    EXPECT_TRUE(buttonStates().empty()); // never disabled
    // The removal itself was handled too, and it does not discard the edits.
    EXPECT_EQ(presence->presentCount(), 0);
    EXPECT_EQ(record(0, kA).value, kB);
}

TEST_F(ApplyTest, MissingCacheFileLeavesTheEditsPendingEvenThoughTheSendWorked) {
    start();
    settle();
    ASSERT_TRUE(fs::remove(cachePath()));
    edit(0, kA, kB);
    lib.keyboard().clearFrameLog();

    EXPECT_EQ(profiles->applyChanges(), device::ApplyResult::Failed);
    EXPECT_EQ(packets().size(), 10u); // the send went out whole
    EXPECT_TRUE(pending.pending());
    EXPECT_FALSE(fs::exists(cachePath())); // the cache is only rewritten, never created here
}

TEST_F(ApplyTest, AnEditMadeWhileTheSendRunsStaysPending) {
    start();
    settle();
    edit(0, kA, kB);
    // An edit lands after the send took its copy and before Apply finishes (the hook runs on
    // the sending thread, which already holds the store lock, so the edit goes straight in).
    WriteHook::arm([this](int n) {
        if (n == 4) edit(0, kZ, kB);
    });
    EXPECT_EQ(profiles->applyChanges(), device::ApplyResult::Applied);
    WriteHook::disarm();
    EXPECT_TRUE(pending.pending());
    EXPECT_EQ(record(0, kZ).value, kB);
}

TEST_F(ApplyTest, AReloadAskedForDuringApplyWaitsUntilTheBracketIsClosed) {
    start();
    settle();
    edit(0, kA, kB);
    lib.keyboard().clearFrameLog();
    // Slow packets give the reload every chance to slip into the bracket if nothing stops it.
    lib.keyboard().setLatencyMicroseconds(2000);
    std::thread reload;
    WriteHook::arm([&](int n) {
        if (n == 2) reload = std::thread([this] { profiles->reloadFromKeyboard(true); });
    });
    EXPECT_EQ(profiles->applyChanges(), device::ApplyResult::Applied);
    reload.join();
    WriteHook::disarm();

    const auto sent = packets();
    ASSERT_GT(sent.size(), 10u);
    std::vector<std::uint8_t> bracket;
    for (std::size_t i = 0; i < 10; ++i) bracket.push_back(sent[i].command);
    EXPECT_EQ(bracket, (std::vector<std::uint8_t>{1, 10, 8, 8, 8, 8, 8, 8, 8, 2}));
    for (std::size_t i = 10; i < sent.size(); ++i)
        EXPECT_TRUE(sent[i].command == device::kCmdReadInfoBlock ||
                    sent[i].command == device::kCmdReadKeyMap ||
                    sent[i].command == device::kCmdReadMacroMemory)
            << "packet " << i << " command " << int(sent[i].command);
    EXPECT_EQ(record(0, kA).value, kB); // the reload read back what Apply wrote
}

} // namespace
} // namespace tavrix::presencetest
