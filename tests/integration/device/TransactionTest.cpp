// runTransaction and the builders against the in-process keyboard, faults included.
#include "DeviceLinkFixture.h"
#include "device/CommandPacket.h"

#include <array>
#include <numeric>

namespace tavrix::device {
namespace {

using Fault = VirtualKeyboard::FaultKind;
using Bytes = std::vector<std::uint8_t>;

// One row of the fault table: `fault` is injected for `packets` packets, then a single read must
// return `result` after `sends` frames have reached the keyboard.
struct FaultCase {
    const char* name;
    Fault fault;
    int packets;
    int result;
    std::size_t sends; // frames that reached the keyboard
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FaultCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class TransactionFaultTest : public DeviceLinkTest,
                             public ::testing::WithParamInterface<FaultCase> {};

// Runs one read under the row's fault and checks four things: the result, the number of frames,
// the caller's buffer and the busy mark. The buffer must hold either the whole block or nothing
// new.
TEST_P(TransactionFaultTest, ReadInfoBlock) {
    const FaultCase& c = GetParam();
    // At the fixture's 5000 ms, three unanswered tries would take about 15 seconds; at 20 ms they
    // take about 60 ms.
    if (c.fault == Fault::NoReply) shortWaits();
    keyboard().injectFault(c.fault, c.packets);
    std::array<std::uint8_t, kInfoBlockSize> info{};
    // A filler the checks below can recognise, so a failed read that wrote even one byte is
    // noticed.
    info.fill(0xEE);

    EXPECT_EQ(bridge.readInfoBlock(info), c.result);
    EXPECT_EQ(frames().size(), c.sends);
    const auto expected = keyboard().area("info");
    if (c.result == kResultSuccess)
        EXPECT_TRUE(std::equal(info.begin(), info.end(), expected.begin()));
    else
        EXPECT_TRUE(std::all_of(info.begin(), info.end(), [](auto b) { return b == 0xEE; }))
            << "a failed read leaves the caller's buffer alone";
    EXPECT_FALSE(bridge.replySlot().busy()) << "the busy mark is cleared on every return";
}

// Three tries is the limit. Two faulty packets still end in success on the third send, and one
// faulty packet needs two sends; with three the last fault decides the result. A refused send
// counts as 0 because the frame never reaches the keyboard, and it ends the transaction at once.
INSTANTIATE_TEST_SUITE_P(
    Faults, TransactionFaultTest,
    ::testing::Values(FaultCase{"Clean", Fault::None, 0, kResultSuccess, 1},
                      FaultCase{"ThreeTimeouts", Fault::NoReply, 3, kResultNoReply, 3},
                      FaultCase{"TwoTimeoutsThenReply", Fault::NoReply, 2, kResultSuccess, 3},
                      FaultCase{"ThreeWrongCommands", Fault::WrongCommand, 3, kResultNoReply, 3},
                      FaultCase{"OneWrongCommand", Fault::WrongCommand, 1, kResultSuccess, 2},
                      FaultCase{"StatusFEEveryTry", Fault::StatusFE, 3, kResultStatusFE, 3},
                      FaultCase{"StatusFFEveryTry", Fault::StatusFF, 3, kResultStatusFF, 3},
                      FaultCase{"StatusFETwiceThenGood", Fault::StatusFE, 2, kResultSuccess, 3},
                      FaultCase{"RefusedSend", Fault::Refuse, 1, kResultSendRefused, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceLinkTest, RefusedSendIsNotRetried) {
    // Two refusals are armed but only one may be used up. The one still pending at the end proves
    // that no second try was made.
    keyboard().injectFault(Fault::Refuse, 2);
    EXPECT_EQ(bridge.beginAccess(), kResultSendRefused);
    EXPECT_EQ(lib.writeCalls(), 1);
    EXPECT_EQ(keyboard().pendingFaultPackets(), 1);
}

TEST_F(DeviceLinkTest, NoKeyboardSendsNothing) {
    lib.unplug();
    std::array<std::uint8_t, kKeyMapSize> map{};
    std::array<std::uint8_t, kInfoBlockSize> info{};
    EXPECT_EQ(bridge.beginAccess(), kResultNoKeyboard);
    EXPECT_EQ(bridge.readInfoBlock(info), kResultNoKeyboard);
    EXPECT_EQ(bridge.readKeyMap(map, 1), kResultNoKeyboard);
    EXPECT_EQ(lib.writeCalls(), 0);
    // A nonzero start value shows that the length is reset to 0 even when nothing is sent.
    std::size_t delivered = 99;
    std::array<std::uint8_t, 64> reply{};
    EXPECT_EQ(bridge.runTransaction(Bytes{4, 0, 0, 1}, reply, delivered), kResultNoKeyboard);
    EXPECT_EQ(delivered, 0u);
}

TEST_F(DeviceLinkTest, ReplyIsCutToTheCapacity) {
    std::array<std::uint8_t, 64> backing;
    backing.fill(0xEE);
    std::size_t delivered = 0;
    CommandPacket p = CommandPacket::request(kCmdReadInfoBlock, 44, 0);
    packetChecksum(p);
    // The span offers only 20 of the 64 bytes: 8 header bytes and the first 12 of the information
    // block. Everything from byte 20 on must keep the filler.
    ASSERT_EQ(bridge.runTransaction(p.bytes, std::span(backing).first(20), delivered),
              kResultSuccess);
    EXPECT_EQ(delivered, 20u);
    const auto info = keyboard().area("info");
    EXPECT_TRUE(std::equal(backing.begin() + 8, backing.begin() + 20, info.begin()));
    EXPECT_TRUE(std::all_of(backing.begin() + 20, backing.end(), [](auto b) { return b == 0xEE; }));
}

TEST_F(DeviceLinkTest, OversizedDeliveryCopiesOnlySixtyFourBytes) {
    lib.setExtraReplyBytes(32);
    // As large as a 64-byte reply plus the 32 extra bytes, so a copy that ran too far would land
    // inside this array and be seen by the filler check.
    std::array<std::uint8_t, 96> backing;
    backing.fill(0xEE);
    std::size_t delivered = 0;
    CommandPacket p = CommandPacket::request(kCmdBeginAccess, 0, 0);
    packetChecksum(p);
    ASSERT_EQ(bridge.runTransaction(p.bytes, std::span(backing).first(64), delivered),
              kResultSuccess);
    EXPECT_EQ(delivered, 64u);
    EXPECT_TRUE(std::all_of(backing.begin() + 64, backing.end(), [](auto b) { return b == 0xEE; }));
}

TEST_F(DeviceLinkTest, ReplyWhileNothingWaitsIsDropped) {
    std::array<std::uint8_t, 64> reply{};
    std::size_t delivered = 0;
    CommandPacket p = CommandPacket::request(kCmdBeginAccess, 0, 0);
    packetChecksum(p);
    ASSERT_EQ(bridge.runTransaction(p.bytes, reply, delivered), kResultSuccess);
    // Snapshot of the buffer after the finished transaction. The buffer is still in scope when the
    // stray reply arrives, so a late write into it would show as a difference.
    const auto afterTransaction = reply;

    std::array<std::uint8_t, 64> stray;
    stray.fill(0x5A);
    // The stray carries the same command byte as the finished transaction, so it cannot be dropped
    // merely for having the wrong command; it must be dropped because nothing is waiting.
    stray[3] = kCmdBeginAccess;
    lib.deliverUnsolicited(stray);
    lib.waitIdle();
    EXPECT_EQ(reply, afterTransaction);
    EXPECT_EQ(bridge.replySlot().deliveredLength(), 64u);
}

TEST_F(DeviceLinkTest, ShortRequestIsPaddedAndLongRequestCut) {
    std::array<std::uint8_t, 64> reply{};
    std::size_t delivered = 0;
    // Four bytes with the checksum already in byte 1. The remaining 60 must go out as zeros, which
    // the comparison with `padded` checks byte by byte.
    ASSERT_EQ(bridge.runTransaction(Bytes{4, 1, 0, 1}, reply, delivered), kResultSuccess);
    Bytes longer(80, 0);
    longer[0] = 4;
    longer[3] = 2;
    // Past the cut at 64 and nonzero, so the full request differs from the bytes that go out.
    longer[70] = 0x33;
    ASSERT_EQ(bridge.runTransaction(longer, reply, delivered), kResultSuccess);
    const auto log = frames();
    ASSERT_EQ(log.size(), 2u);
    VirtualKeyboard::Frame padded{};
    padded[0] = 4;
    padded[1] = 1;
    padded[3] = 1;
    EXPECT_EQ(log[0], padded);
    EXPECT_EQ(log[1][3], 2);
    EXPECT_EQ(lib.keyRefusals(), 0) << "the key covers the 64 bytes actually sent";
}

// --- frames the builders put on the wire

Bytes head(const VirtualKeyboard::Frame& f, std::size_t n = 8) {
    // Nothing checks `n` against the frame size, so callers must keep it within the frame.
    return Bytes(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(n));
}

// Shows the header the builders share: byte 0 is 4, byte 1 the checksum, byte 3 the command, byte
// 4 the length, and bytes 5 and 6 the offset with the low byte first.
TEST_F(DeviceLinkTest, BracketFrames) {
    ASSERT_EQ(bridge.beginAccess(), kResultSuccess);
    ASSERT_EQ(bridge.endAccess(), kResultSuccess);
    const auto log = frames();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(head(log[0]), (Bytes{0x04, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(std::all_of(log[0].begin() + 8, log[0].end(), [](auto b) { return b == 0; }));
    EXPECT_EQ(head(log[1]), (Bytes{0x04, 0x02, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00}));
}

TEST_F(DeviceLinkTest, InfoBlockFrames) {
    std::array<std::uint8_t, kInfoBlockSize> info{};
    ASSERT_EQ(bridge.readInfoBlock(info), kResultSuccess);
    info[10] = 1;
    ASSERT_EQ(bridge.writeInfoBlock(info), kResultSuccess);
    const auto log = frames();
    ASSERT_EQ(log.size(), 2u);
    // The checksum in byte 1 is the sum of the bytes from byte 3 on: command 0x03 plus length 0x2C
    // gives 0x2F.
    EXPECT_EQ(head(log[0]), (Bytes{0x04, 0x2F, 0x00, 0x03, 0x2C, 0x00, 0x00, 0x00}));
    EXPECT_EQ(log[1][3], kCmdWriteInfoBlock);
    EXPECT_EQ(log[1][4], 44);
    EXPECT_TRUE(std::equal(info.begin(), info.end(), log[1].begin() + 8));
    EXPECT_EQ(keyboard().area("info")[10], 1);
}

// A key map is 378 bytes, so profile 2 starts at 2 * 378 = 756. It travels as six chunks of 56
// bytes and a last one of 42, seven frames each way.
TEST_F(DeviceLinkTest, KeyMapOfProfileTwoTravelsInSevenChunks) {
    std::array<std::uint8_t, kKeyMapSize> map{};
    // The values wrap after 255, but neighbouring chunks still differ, so swapped or repeated
    // chunks would not compare equal.
    std::iota(map.begin(), map.end(), std::uint8_t{0});
    ASSERT_EQ(bridge.writeKeyMap(map, 2), kResultSuccess);
    std::array<std::uint8_t, kKeyMapSize> back{};
    ASSERT_EQ(bridge.readKeyMap(back, 2), kResultSuccess);
    EXPECT_EQ(back, map);

    const auto log = frames();
    ASSERT_EQ(log.size(), 14u);
    for (std::size_t i = 0; i < 14; ++i) {
        // Frames 0 to 6 are the writes and 7 to 13 the reads; the remainder gives both halves the
        // same expected offsets, 0 to 336 within the map.
        const std::size_t k = (i % 7) * 56;
        const std::size_t offset = 756 + k;
        EXPECT_EQ(log[i][3], i < 7 ? kCmdWriteKeyMap : kCmdReadKeyMap);
        EXPECT_EQ(log[i][4], k == 336 ? 42 : 56) << "chunk " << i;
        EXPECT_EQ(log[i][5] | (log[i][6] << 8), static_cast<int>(offset)) << "chunk " << i;
    }
    // The offset split by hand: 756 is 0x02F4 for the first read, and 756 + 336 = 1092 is 0x0444
    // for the last.
    EXPECT_EQ(log[7][5], 0xF4);
    EXPECT_EQ(log[7][6], 0x02);
    EXPECT_EQ(log[13][5], 0x44);
    EXPECT_EQ(log[13][6], 0x04);
    EXPECT_EQ(log[13][4], 42);
    // Write chunks carry the matching slice of the map.
    EXPECT_TRUE(std::equal(map.begin() + 336, map.end(), log[6].begin() + 8));
    const auto maps = keyboard().area("keyMaps");
    EXPECT_TRUE(std::equal(map.begin(), map.end(), maps.begin() + 756));
}

// One profile just above the range and one just below it; both are turned away before any write
// reaches the library.
TEST_F(DeviceLinkTest, KeyMapProfileOutOfRangeSendsNothing) {
    std::array<std::uint8_t, kKeyMapSize> map{};
    EXPECT_EQ(bridge.readKeyMap(map, 3), kResultBadProfile);
    EXPECT_EQ(bridge.writeKeyMap(map, -1), kResultBadProfile);
    EXPECT_EQ(lib.writeCalls(), 0);
}

TEST_F(DeviceLinkTest, MacroMemoryChunking) {
    // One byte more than a full chunk, which forces a second frame with length 1 at offset 56.
    // Counting from 1 makes that last byte 57.
    Bytes macros(57);
    std::iota(macros.begin(), macros.end(), std::uint8_t{1});
    ASSERT_EQ(bridge.writeMacroMemory(macros), kResultSuccess);
    auto log = frames();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0][4], 56);
    EXPECT_EQ(log[0][5] | (log[0][6] << 8), 0);
    EXPECT_EQ(log[1][4], 1);
    EXPECT_EQ(log[1][5] | (log[1][6] << 8), 56);
    EXPECT_EQ(log[1][8], 57);

    Bytes back(57);
    ASSERT_EQ(bridge.readMacroMemory(back), kResultSuccess);
    EXPECT_EQ(back, macros);

    // Drops the frames of the transfers above, so the final check sees only the empty ones. An
    // empty transfer succeeds without sending anything.
    keyboard().clearFrameLog();
    EXPECT_EQ(bridge.writeMacroMemory({}), kResultSuccess);
    EXPECT_EQ(bridge.readMacroMemory({}), kResultSuccess);
    EXPECT_TRUE(frames().empty());
}

TEST_F(DeviceLinkTest, FailingChunkStopsTheTransferAndKeepsEarlierChunks) {
    // One chunk more than the keyboard's macro memory: every chunk inside it succeeds, the
    // one past its end is refused with 0xFF on all three tries.
    const std::size_t capacity = keyboard().macroCapacity();
    Bytes data(capacity + kPayloadSize, 0x6B);
    EXPECT_EQ(bridge.writeMacroMemory(data), kResultStatusFF);
    const auto macros = keyboard().area("macros");
    EXPECT_TRUE(std::all_of(macros.begin(), macros.begin() + (capacity / kPayloadSize) * 56,
                            [](auto b) { return b == 0x6B; }))
        << "chunks written before the failure stay written";

    // The filler marks which part of the buffer the failed read never reached.
    Bytes back(capacity + kPayloadSize, 0xEE);
    EXPECT_EQ(bridge.readMacroMemory(back), kResultStatusFF);
    // The division rounds down to whole chunks. A chunk that crosses the end of the memory fails
    // as a whole, so the good part ends at its start, which is also the offset of the refused
    // frames.
    const std::size_t good = (capacity / kPayloadSize) * kPayloadSize;
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + good, macros.begin()));
    EXPECT_TRUE(std::all_of(back.begin() + good, back.end(), [](auto b) { return b == 0xEE; }));
    const auto log = frames();
    // Guards the subtraction below: with fewer than three frames the unsigned `log.size() - 3`
    // would wrap.
    ASSERT_GE(log.size(), 3u);
    for (std::size_t i = log.size() - 3; i < log.size(); ++i)
        EXPECT_EQ(log[i][5] | (log[i][6] << 8), static_cast<int>(good)) << "three tries";
}

// The matrix is split into chunks like a key map, but offsets start at 0: the seventh chunk is at
// 336, not at a profile's base plus 336.
TEST_F(DeviceLinkTest, DefaultMatrixIsReadWithoutProfileOffset) {
    std::array<std::uint8_t, kKeyMapSize> matrix{};
    ASSERT_EQ(bridge.readDefaultMatrix(matrix), kResultSuccess);
    EXPECT_TRUE(std::equal(matrix.begin(), matrix.end(), VirtualKeyboard::factoryKeyMap().begin()));
    const auto log = frames();
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[6][3], kCmdReadDefaultMatrix);
    EXPECT_EQ(log[6][5] | (log[6][6] << 8), 336);
    EXPECT_EQ(log[6][4], 42);
}

TEST_F(DeviceLinkTest, LightingMemoryReadAndWrite) {
    const Bytes defaults{0x01, 0x04, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(bridge.writeLightingMemory(defaults, 84), kResultSuccess);
    std::array<std::uint8_t, kPayloadSize> record{};
    ASSERT_EQ(bridge.readLightingMemory(record, 56, 84), kResultSuccess);
    EXPECT_TRUE(std::equal(defaults.begin(), defaults.end(), record.begin()));
    // The write takes 1 to 56 bytes in one frame and does not split longer data. Both bad lengths
    // are refused before sending, so the log holds only the one write and the one read above.
    EXPECT_EQ(bridge.writeLightingMemory({}, 0), kResultBadLength);
    EXPECT_EQ(bridge.writeLightingMemory(Bytes(57, 1), 0), kResultBadLength);
    EXPECT_EQ(frames().size(), 2u);
}

TEST_F(DeviceLinkTest, KeyColoursUseTheShownProfile) {
    ASSERT_TRUE(bridge.setShownProfile(1));
    // The refused profile must leave the earlier choice of 1 in place, since the frame below
    // depends on it.
    EXPECT_FALSE(bridge.setShownProfile(3));
    EXPECT_EQ(bridge.shownProfile(), 1);
    const Bytes rgb{0x10, 0x20, 0x30};
    ASSERT_EQ(bridge.writeKeyColours(rgb, 2), kResultSuccess);
    const auto log = frames();
    ASSERT_EQ(log.size(), 1u);
    // The offset is 0x0206 = 518: 512 for profile 1 plus 2 * 3 for key 2. The checksum covers the
    // payload too: 0x11 + 0x03 + 0x06 + 0x02 + 0x10 + 0x20 + 0x30 = 0x7C.
    EXPECT_EQ(head(log[0]), (Bytes{0x04, 0x7C, 0x00, 0x11, 0x03, 0x06, 0x02, 0x00}));
    const auto colours = keyboard().area("keyColours");
    EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), colours.begin() + 518));
}

TEST_F(DeviceLinkTest, BootModeFrameCarriesNoChecksumAndAwaitsNoReply) {
    EXPECT_GT(bridge.enterBootMode(), 0);
    // With no reply to wait for, the call can return early; the log is read only once the library
    // is idle.
    lib.waitIdle();
    const auto log = frames();
    ASSERT_EQ(log.size(), 1u);
    // Byte 1 stays 0, although a checksum over the two 0xEE bytes would give 0xDC in its low byte.
    VirtualKeyboard::Frame expected{};
    expected[0] = 0x04;
    expected[3] = 0xEE;
    expected[4] = 0xEE;
    EXPECT_EQ(log[0], expected);
    EXPECT_FALSE(bridge.replySlot().busy());
}

TEST_F(DeviceLinkTest, SendRawDoesNotWaitAndIsRefusedWithoutKeyboard) {
    lib.unplug();
    const Bytes frame{0x04, 0x00, 0x00, 0xEE, 0xEE};
    EXPECT_EQ(bridge.sendRaw(frame), 0);
}

} // namespace
} // namespace tavrix::device
