// Byte-exact descriptors, checksums and request keys.
#include "device/CommandPacket.h"
#include "device/RequestDescriptor.h"
#include "device/RequestKey.h"

#include <gtest/gtest.h>
#include <numeric>
#include <vector>

namespace tavrix::device {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copying into a vector lets gtest compare whole descriptors and print both byte lists when they
// differ.
Bytes bytesOf(const RequestDescriptor& d) {
    return Bytes(d.begin(), d.end());
}

TEST(RequestDescriptorTest, InterfacesAreByteExact) {
    // The three descriptors share their first eight bytes and the zero tail, and differ only in
    // bytes 8 to 10. Comparing all sixteen also catches a stray value in the bytes that must stay
    // zero.
    EXPECT_EQ(bytesOf(controlDescriptor()),
              (Bytes{0x0F, 0, 0, 0, 0x45, 0x0C, 0x04, 0x50, 0x1C, 0xFF, 0x92, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bytesOf(consumerDescriptor()),
              (Bytes{0x0F, 0, 0, 0, 0x45, 0x0C, 0x04, 0x50, 0x0C, 0x00, 0x01, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bytesOf(ledDescriptor()),
              (Bytes{0x0F, 0, 0, 0, 0x45, 0x0C, 0x04, 0x50, 0x08, 0x00, 0x89, 0, 0, 0, 0, 0}));
}

TEST(PacketChecksumTest, KnownPackets) {
    // With length and offset zero, the sum is just the 0x01 in byte 3. It is stored low byte
    // first, so byte 1 becomes 0x01 and byte 2 stays 0x00.
    CommandPacket begin = CommandPacket::request(kCmdBeginAccess, 0, 0);
    packetChecksum(begin);
    EXPECT_EQ(Bytes(begin.bytes.begin(), begin.bytes.begin() + 8),
              (Bytes{0x04, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(std::all_of(begin.bytes.begin() + 8, begin.bytes.end(),
                            [](std::uint8_t b) { return b == 0; }));

    CommandPacket info = CommandPacket::request(kCmdReadInfoBlock, 44, 0);
    packetChecksum(info);
    // The length 44 is 0x2C, and the other summed bytes add 3, giving 0x2F with no carry into byte
    // 2.
    EXPECT_EQ(info.bytes[1], 0x2F);
    EXPECT_EQ(info.bytes[2], 0x00);
}

TEST(PacketChecksumTest, SumsBytesThreeToSixtyThreeOnly) {
    // Bytes 1 and 2 hold 0xFF before the call, so a sum that wrongly took in the old checksum
    // would be 63 x 255 = 0x3EC1 instead.
    std::array<std::uint8_t, kFrameSize> frame;
    frame.fill(0xFF);
    packetChecksum(frame);
    // 61 x 255 = 15555 = 0x3CC3; bytes 0..2 do not take part.
    EXPECT_EQ(frame[1], 0xC3);
    EXPECT_EQ(frame[2], 0x3C);
    EXPECT_EQ(frame[0], 0xFF);
}

TEST(PacketChecksumTest, OffsetIsLittleEndian) {
    CommandPacket p = CommandPacket::request(kCmdReadKeyMap, 56, 756);
    // 756 is 0x02F4, so the low byte 0xF4 comes first. No checksum call is needed here, since the
    // request itself places the offset.
    EXPECT_EQ(p.bytes[5], 0xF4);
    EXPECT_EQ(p.bytes[6], 0x02);
    EXPECT_EQ(p.offset(), 756);
}

class RequestKeyOfSendTest : public ::testing::Test {
protected:
    std::array<std::uint8_t, kFrameSize> frame = [] {
        std::array<std::uint8_t, kFrameSize> f{};
        // The values count up from 7, so neighbouring bytes differ and an exchange of two
        // positions really alters the frame.
        std::iota(f.begin(), f.end(), std::uint8_t{7});
        return f;
    }();
    std::uint32_t keyOf(const std::array<std::uint8_t, kFrameSize>& f) {
        return requestKeyOfCall(controlDescriptor(), 0, 0, f);
    }
};

TEST_F(RequestKeyOfSendTest, ChangingAnyOneByteChangesTheKey) {
    const std::uint32_t original = keyOf(frame);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        // The addition wraps at 256, so 0xFF acts as minus one: byte 0 goes from 7 to 8, 0x87 and
        // 6. No delta is a multiple of 256, so each changed frame differs from the original.
        for (int delta : {1, 0x80, 0xFF}) {
            auto changed = frame;
            changed[i] = static_cast<std::uint8_t>(changed[i] + delta);
            EXPECT_NE(keyOf(changed), original) << "byte " << i << " delta " << delta;
        }
    }
}

TEST_F(RequestKeyOfSendTest, ExchangingTwoBytesKeepsTheKey) {
    auto swapped = frame;
    std::swap(swapped[3], swapped[60]);
    // Positions 3 and 60 hold 10 and 67. Without this check, equal bytes would let the comparison
    // below pass without proving that the key ignores the exchange.
    ASSERT_NE(swapped, frame);
    EXPECT_EQ(keyOf(swapped), keyOf(frame));
}

TEST(RequestKeyTest, ComponentsAreChainedInOrder) {
    // The key of a registration covers descriptor, callback word and tag; a different tag or
    // callback gives a different key.
    const auto& d = consumerDescriptor();
    const std::uint32_t base = requestKeyOfCall(d, 0x12345678, 0x434F4E53);
    EXPECT_NE(base, requestKeyOfCall(d, 0x12345678, 0x4354524C));
    EXPECT_NE(base, requestKeyOfCall(d, 0x12345679, 0x434F4E53));
    std::uint32_t manual = requestKey(0, d.data(), d.size());
    // Callback word first, then tag, each with its low byte first. Feeding the descriptor's key in
    // as the start value for these eight bytes must give the same result as the single call.
    const std::uint8_t words[8] = {0x78, 0x56, 0x34, 0x12, 0x53, 0x4E, 0x4F, 0x43};
    manual = requestKey(manual, words, sizeof words);
    EXPECT_EQ(base, manual);
}

} // namespace
} // namespace tavrix::device

namespace tavrix::device {
namespace {

// Tests shorten the waits; the tool itself must keep the keyboard's pacing.
TEST(TransactionTimingTest, DefaultsAreTheKeyboardsPacing) {
    const TransactionTiming t;
    EXPECT_EQ(t.replyWait.count(), 1000);
    EXPECT_EQ(t.busyPause.count(), 1001);
    EXPECT_EQ(t.retryPause.count(), 10);
    EXPECT_EQ(t.endAccessPause.count(), 10);
}

} // namespace
} // namespace tavrix::device
