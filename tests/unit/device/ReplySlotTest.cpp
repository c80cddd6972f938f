/*
 * Checks the handover of a reply from a deliverer to a waiter through a caller-owned buffer.
 * Arming a slot names the buffer and opens it for a delivery, which copies data and raises a
 * signal; a successful wait takes that signal and closes the slot again. Each test runs on one
 * thread with zero-length waits, so an outcome depends on the order of calls and not on timing.
 */
#include "device/ReplySlot.h"

#include <array>
#include <chrono>
#include <gtest/gtest.h>

namespace tavrix::device {
namespace {

using namespace std::chrono_literals;

TEST(ReplySlotTest, DataWhileNothingWaitsIsDropped) {
    ReplySlot slot;
    std::array<std::uint8_t, 8> buffer{};
    slot.arm(buffer);
    // This ends the arming without a delivery, so the slot must refuse data even though it was
    // given a buffer.
    slot.clearBusy();
    const std::array<std::uint8_t, 4> data{1, 2, 3, 4};
    EXPECT_FALSE(slot.deliver(data));
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 8>{}));
    EXPECT_EQ(slot.deliveredLength(), 0u);
    EXPECT_EQ(slot.wait(0ms), ReplySlot::WaitResult::TimedOut);
}

TEST(ReplySlotTest, DeliveryIsCutToCapacity) {
    ReplySlot slot;
    std::array<std::uint8_t, 8> backing{};
    backing.fill(0xEE);
    // Only five of the eight bytes are offered. The last three keep 0xEE, which would reveal a
    // copy running past the span.
    slot.arm(std::span(backing).first(5));
    std::array<std::uint8_t, 64> data{};
    data.fill(0x11);
    EXPECT_TRUE(slot.deliver(data));
    EXPECT_EQ(slot.wait(0ms), ReplySlot::WaitResult::Signalled);
    EXPECT_EQ(slot.deliveredLength(), 5u);
    EXPECT_EQ(backing,
              (std::array<std::uint8_t, 8>{0x11, 0x11, 0x11, 0x11, 0x11, 0xEE, 0xEE, 0xEE}));
}

TEST(ReplySlotTest, AWaitConsumesTheSignalAndEndsTheArming) {
    ReplySlot slot;
    std::array<std::uint8_t, 4> buffer{};
    slot.arm(buffer);
    const std::array<std::uint8_t, 4> first{1, 1, 1, 1};
    ASSERT_TRUE(slot.deliver(first));
    EXPECT_EQ(slot.wait(0ms), ReplySlot::WaitResult::Signalled);
    EXPECT_FALSE(slot.busy());
    // A late second reply must not land in the buffer the waiter is now reading.
    const std::array<std::uint8_t, 4> late{2, 2, 2, 2};
    EXPECT_FALSE(slot.deliver(late));
    EXPECT_EQ(buffer, first);
    EXPECT_EQ(slot.wait(0ms), ReplySlot::WaitResult::TimedOut);
}

TEST(ReplySlotTest, ArmingResetsAnEarlierSignal) {
    ReplySlot slot;
    std::array<std::uint8_t, 4> buffer{};
    slot.arm(buffer);
    const std::array<std::uint8_t, 4> data{9, 9, 9, 9};
    ASSERT_TRUE(slot.deliver(data));
    // Without this reset, the signal of the previous try would be taken for an answer to the next
    // one.
    slot.arm(buffer); // the next try starts unsignalled
    EXPECT_EQ(slot.wait(0ms), ReplySlot::WaitResult::TimedOut);
}

} // namespace
} // namespace tavrix::device
