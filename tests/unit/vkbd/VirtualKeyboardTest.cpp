// The firmware side: command answers on the memory areas, faults, state file and dump.
#include "vkbd/VirtualKeyboard.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tavrix {
namespace {

using Frame = VirtualKeyboard::Frame;
using Fault = VirtualKeyboard::FaultKind;

// Builds a 64-byte command frame: 0x04, the checksum in bytes 1 and 2, the command, the length,
// the offset in bytes 5 and 6 (low byte first), and the payload from byte 8. The length is sent as
// given and is not derived from the payload, so a test can ask for more than it carries. A payload
// may have at most 56 bytes, because the copy has no bound of its own.
Frame request(std::uint8_t command, std::uint8_t length, std::uint16_t offset,
              std::vector<std::uint8_t> payload = {}) {
    // Zeroed first, because byte 7 and the unused payload bytes are part of the checksum.
    Frame f{};
    f[0] = 0x04;
    f[3] = command;
    f[4] = length;
    f[5] = static_cast<std::uint8_t>(offset);
    f[6] = static_cast<std::uint8_t>(offset >> 8);
    std::copy(payload.begin(), payload.end(), f.begin() + 8);
    // Summed last, once bytes 3 to 63 are final. For request(3, 44, 0) the sum is 47, so byte 1 is
    // 0x2F and byte 2 is 0. The largest possible sum, 61 * 255 = 15555, fits the two bytes.
    unsigned sum = 0;
    for (std::size_t i = 3; i < 64; ++i)
        sum += f[i];
    f[1] = static_cast<std::uint8_t>(sum);
    f[2] = static_cast<std::uint8_t>(sum >> 8);
    return f;
}

// Sends a frame that must be answered. If no answer comes, the test fails here and the caller gets
// an all-zero frame; its status byte would read as 0x00, so this check is what reveals the missing
// answer.
Frame answer(VirtualKeyboard& kb, const Frame& f) {
    auto reply = kb.handleFrame(f);
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(Frame{});
}

// One command with the status byte expected in answer to it. The payload stays empty, so write
// commands in the table send zeros.
struct StatusCase {
    const char* name;
    std::uint8_t command, length;
    std::uint16_t offset;
    std::uint8_t status;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

class VirtualKeyboardStatusTest : public ::testing::TestWithParam<StatusCase> {};

// Every row gets a new keyboard, so a write in one row cannot influence another. The reply must
// echo the command, carry the status, and have a valid checksum of its own.
TEST_P(VirtualKeyboardStatusTest, AnswersWithStatus) {
    VirtualKeyboard kb;
    const StatusCase& c = GetParam();
    const Frame reply = answer(kb, request(c.command, c.length, c.offset));
    EXPECT_EQ(reply[3], c.command);
    EXPECT_EQ(reply[7], c.status);
    unsigned sum = 0;
    for (std::size_t i = 3; i < 64; ++i)
        sum += reply[i];
    // The bytes are promoted to int by the shift and the or, hence the cast of the unsigned sum.
    EXPECT_EQ(reply[1] | (reply[2] << 8), static_cast<int>(sum)) << "reply checksum";
}

// The rows sit on both sides of each area's end. Key maps take 3 * 378 = 1134 bytes, so 42 bytes
// at 1092 just fit and 43 do not. Lighting has 126 bytes, and its read is the lenient one: 56
// bytes at 84 would reach 140 but are answered, while a read starting at 126 and a write of 35
// bytes at 100 are refused. A bad range gives 0xFF, an unknown command 0xFE.
INSTANTIATE_TEST_SUITE_P(
    Commands, VirtualKeyboardStatusTest,
    ::testing::Values(StatusCase{"InfoWhole", 3, 44, 0, 0x00},
                      StatusCase{"InfoPastEnd", 3, 44, 1, 0xFF},
                      StatusCase{"LengthAbovePayload", 3, 57, 0, 0xFF},
                      StatusCase{"LastLightingRecordReadWith56", 5, 56, 84, 0x00},
                      StatusCase{"LightingReadAtEnd", 5, 56, 126, 0xFF},
                      StatusCase{"LightingWritePastEnd", 6, 35, 100, 0xFF},
                      StatusCase{"LastKeyMapChunk", 7, 42, 1092, 0x00},
                      StatusCase{"KeyMapPastEnd", 7, 43, 1092, 0xFF},
                      StatusCase{"KeyMapWritePastEnd", 8, 56, 1100, 0xFF},
                      StatusCase{"MacroLastByte", 9, 1, 4095, 0x00},
                      StatusCase{"MacroPastCapacity", 10, 2, 4095, 0xFF},
                      StatusCase{"DefaultMatrixLastChunk", 15, 42, 336, 0x00},
                      StatusCase{"DefaultMatrixPastEnd", 15, 56, 336, 0xFF},
                      StatusCase{"KeyColoursProfile2", 17, 54, 1024 + 18 * 3 * 6, 0x00},
                      StatusCase{"KeyColoursPastEnd", 17, 3, 1534, 0xFF},
                      StatusCase{"UnknownZero", 0, 0, 0, 0xFE},
                      StatusCase{"UnknownEighteen", 18, 0, 0, 0xFE},
                      StatusCase{"UnknownHigh", 0x80, 0, 0, 0xFE},
                      StatusCase{"Begin", 1, 0, 0, 0x00}, StatusCase{"End", 2, 0, 0, 0x00}),
    [](const auto& info) { return std::string(info.param.name); });

// The offset 2 * 378 + 10 = 766 is byte 10 of the third profile's map. It is above 255, so the
// high offset byte is exercised as well. The bytes are checked both through a read command and
// directly in the area.
TEST(VirtualKeyboardTest, WritesLandInTheirAreaAndReadBack) {
    VirtualKeyboard kb;
    const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5};
    EXPECT_EQ(answer(kb, request(8, 5, 2 * 378 + 10, bytes))[7], 0x00);
    const Frame reply = answer(kb, request(7, 5, 2 * 378 + 10));
    EXPECT_EQ(std::vector<std::uint8_t>(reply.begin() + 8, reply.begin() + 13), bytes);
    const auto maps = kb.area("keyMaps");
    EXPECT_EQ(std::vector<std::uint8_t>(maps.begin() + 766, maps.begin() + 771), bytes);
    // Other profiles keep the factory map.
    EXPECT_TRUE(
        std::equal(maps.begin(), maps.begin() + 378, VirtualKeyboard::factoryKeyMap().begin()));
}

// Both writes start inside their area and run over its end: 4090 + 56 = 4146 of 4096, and 110 + 30
// = 140 of 126. Comparing the whole saved state also catches a write that stored only the part
// that fits.
TEST(VirtualKeyboardTest, OutOfRangeWriteChangesNothing) {
    VirtualKeyboard kb;
    const auto before = kb.saveState();
    answer(kb, request(10, 56, 4090, std::vector<std::uint8_t>(56, 0x77)));
    answer(kb, request(6, 30, 110, std::vector<std::uint8_t>(30, 0x77)));
    EXPECT_EQ(kb.saveState(), before);
}

// From offset 84 only 126 - 84 = 42 bytes remain of the 56 asked for. They fill reply bytes 8 to
// 49, and the last 14 bytes must be zero.
TEST(VirtualKeyboardTest, LightingReadOfLastRecordPadsWithZeros) {
    VirtualKeyboard kb;
    const Frame reply = answer(kb, request(5, 56, 84));
    const auto lighting = kb.area("lighting");
    EXPECT_TRUE(std::equal(reply.begin() + 8, reply.begin() + 8 + 42, lighting.begin() + 84));
    EXPECT_TRUE(std::all_of(reply.begin() + 50, reply.end(), [](auto b) { return b == 0; }));
}

TEST(VirtualKeyboardTest, InfoBlockDescribesTheKeyboard) {
    VirtualKeyboard kb;
    const auto info = kb.area("info");
    // An ASSERT, because the indexes below reach byte 43.
    ASSERT_EQ(info.size(), 44u);
    EXPECT_EQ(info[10], 0);
    // Byte 11 counts macro memory in units of 128 bytes: 32 * 128 = 4096.
    EXPECT_EQ(info[11] * 128u, kb.macroCapacity());
    EXPECT_EQ(kb.area("macros").size(), kb.macroCapacity());
    // The mode list fills bytes 12 to 43. Zero entries are skipped, so only the order of the modes
    // matters here, not their exact slots.
    std::vector<std::uint8_t> modes;
    for (std::size_t i = 12; i < 44; ++i)
        if (info[i]) modes.push_back(info[i]);
    std::vector<std::uint8_t> expected;
    for (std::uint8_t m = 1; m <= 18; ++m)
        expected.push_back(m);
    // Mode 19 is left out of the list: 18 is followed by 20.
    expected.push_back(20);
    EXPECT_EQ(modes, expected);
    // Factory macro memory holds an empty macro block.
    const auto macros = kb.area("macros");
    // 16-bit values are stored low byte first, so the block begins with 0xAA, 0x55.
    EXPECT_EQ(macros[0] | (macros[1] << 8), 0x55AA);
    EXPECT_EQ(macros[2] | (macros[3] << 8), 16);
    EXPECT_EQ(macros[4] | (macros[5] << 8), 0);
}

// A write of the info block takes the profile from byte 10 but ignores the host's capacity in byte
// 11, and still answers 0x00. Profiles run from 0 to 2; a block naming profile 3 is refused as a
// whole.
TEST(VirtualKeyboardTest, ProfileSwitchKeepsCapacityAndRejectsUnknownProfile) {
    VirtualKeyboard kb;
    // This is a copy; nothing changes in the keyboard until the block is written back with command
    // 4.
    auto info = kb.area("info");
    info[10] = 2;
    info[11] = 1; // the host cannot shrink the hardware's macro memory
    EXPECT_EQ(answer(kb, request(4, 44, 0, info))[7], 0x00);
    auto now = kb.area("info");
    EXPECT_EQ(now[10], 2);
    EXPECT_EQ(now[11], VirtualKeyboard::kFactoryMacroCapacityByte);

    info[10] = 3;
    EXPECT_EQ(answer(kb, request(4, 44, 0, info))[7], 0xFF);
    // The refused block must leave the profile chosen before it.
    EXPECT_EQ(kb.area("info")[10], 2);
}

// A fault is used up by the packets it hits, after which answers are normal again without any call
// to clear it. Each part below relies on the previous fault having run out.
TEST(VirtualKeyboardTest, FaultsAffectExactlyTheGivenNumberOfPackets) {
    VirtualKeyboard kb;
    const Frame info = request(3, 44, 0);

    // Two packets are swallowed, the third is answered.
    kb.injectFault(Fault::NoReply, 2);
    EXPECT_FALSE(kb.handleFrame(info));
    EXPECT_FALSE(kb.handleFrame(info));
    EXPECT_TRUE(kb.handleFrame(info));

    kb.injectFault(Fault::WrongCommand, 1);
    EXPECT_NE(answer(kb, info)[3], 3);
    EXPECT_EQ(answer(kb, info)[3], 3);

    kb.injectFault(Fault::StatusFE, 1);
    EXPECT_EQ(answer(kb, info)[7], 0xFE);
    kb.injectFault(Fault::StatusFF, 1);
    EXPECT_EQ(answer(kb, info)[7], 0xFF);
    EXPECT_EQ(answer(kb, info)[7], 0x00);

    // A refusal is consumed by refuseNextSend(), not by handleFrame(), so the frame handled in
    // between is answered and does not use it up.
    kb.injectFault(Fault::Refuse, 1);
    EXPECT_TRUE(kb.handleFrame(info)) << "a refusal is the transport's, not an answer";
    EXPECT_TRUE(kb.refuseNextSend());
    EXPECT_FALSE(kb.refuseNextSend());
    EXPECT_EQ(kb.pendingFault(), Fault::None);
}

// The third argument of injectFault is the number of packets let through first. With count 2 and
// delay 1 the statuses are 0x00, 0xFF, 0xFF, 0x00.
TEST(VirtualKeyboardTest, ADelayedFaultLetsTheGivenPacketsThroughFirst) {
    VirtualKeyboard kb;
    const Frame info = request(3, 44, 0);
    kb.injectFault(Fault::StatusFF, 2, 1);
    EXPECT_EQ(answer(kb, info)[7], 0x00);
    EXPECT_EQ(answer(kb, info)[7], 0xFF);
    EXPECT_EQ(answer(kb, info)[7], 0xFF);
    EXPECT_EQ(answer(kb, info)[7], 0x00);

    // A refusal counts sends, so its delay counts sends too.
    kb.injectFault(Fault::Refuse, 1, 2);
    EXPECT_FALSE(kb.refuseNextSend());
    EXPECT_FALSE(kb.refuseNextSend());
    EXPECT_TRUE(kb.refuseNextSend());
    EXPECT_FALSE(kb.refuseNextSend());

    // Clearing a fault also clears its delay.
    kb.injectFault(Fault::NoReply, 1, 5);
    kb.injectFault(Fault::None, 0);
    kb.injectFault(Fault::NoReply, 1);
    // Had any of the delay of 5 survived, this first packet would have been answered.
    EXPECT_FALSE(kb.handleFrame(info));
}

// A poke is accepted only if the resulting state could be saved and loaded again. That is why the
// profile and capacity bytes have rules here although other bytes may hold unusual values.
TEST(VirtualKeyboardTest, PokePutsBytesIntoAnAreaUnlessTheStateCouldNotBeLoaded) {
    struct Case {
        const char* area;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
        bool accepted;
    };
    // An empty poke may start at the very end of an area (126 in lighting) but not beyond it
    // (127). Writing the capacity byte is allowed only with the value it already has, 32.
    const Case cases[] = {
        {"info", 12, {1, 0, 3, 0}, true},                           // a mode list with gaps
        {"info", 10, {2}, true},          {"info", 10, {3}, false}, // no such profile
        {"info", 11, {33}, false},   // the capacity is the hardware's
        {"info", 10, {1, 32}, true}, // the capacity byte as it is
        {"lighting", 125, {7}, true},     {"lighting", 125, {7, 8}, false}, // past the end
        {"lighting", 126, {}, true},      {"lighting", 127, {}, false},
        {"bankStatus", 0, {5, 3}, true},  {"keyColours", 1535, {9}, true},
        {"macros", 4095, {1}, true},      {"nowhere", 0, {1}, false},
    };
    for (const Case& c : cases) {
        VirtualKeyboard kb;
        // For an unknown area this is just whatever area() returns for it, which must be the same
        // after the refused poke.
        const auto before = kb.area(c.area);
        EXPECT_EQ(kb.poke(c.area, c.offset, c.bytes), c.accepted) << c.area << " " << c.offset;
        auto expected = before;
        // Left equal to the old contents when the poke is refused, so the comparison below also
        // proves that nothing was written partially.
        if (c.accepted) std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + c.offset);
        EXPECT_EQ(kb.area(c.area), expected) << c.area << " " << c.offset;
        // Loading into a new keyboard checks the rule itself: no poke, accepted or refused, may
        // lead to a state that loadState() rejects.
        VirtualKeyboard reloaded;
        EXPECT_TRUE(reloaded.loadState(kb.saveState())) << c.area << " " << c.offset;
    }
}

// Two faults with different effects: with StatusFF the write is not carried out and the factory
// value 1 stays, whereas with WrongCommand the write takes effect and only the answer is wrong.
TEST(VirtualKeyboardTest, RejectedPacketsAreNotCarriedOut) {
    VirtualKeyboard kb;
    kb.injectFault(Fault::StatusFF, 1);
    answer(kb, request(6, 1, 0, {9}));
    EXPECT_EQ(kb.area("lighting")[0], 1);
    kb.injectFault(Fault::WrongCommand, 1);
    answer(kb, request(6, 1, 0, {9}));
    EXPECT_EQ(kb.area("lighting")[0], 9);
}

// The sink hears changes only: the second unplug() reports nothing, and neither does setting the
// sink. Frames sent while unplugged stay out of the log.
TEST(VirtualKeyboardTest, UnpluggedKeyboardNeitherAnswersNorLogs) {
    VirtualKeyboard kb;
    std::vector<bool> changes;
    kb.setPresenceSink([&](bool p) { changes.push_back(p); });
    kb.unplug();
    kb.unplug();
    EXPECT_FALSE(kb.handleFrame(request(3, 44, 0)));
    EXPECT_TRUE(kb.frameLog().empty());
    EXPECT_FALSE(kb.emitEvent(VirtualKeyboard::kEventBankKey));
    kb.plug();
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
}

TEST(VirtualKeyboardTest, EventsReachTheSink) {
    VirtualKeyboard kb;
    std::vector<std::uint16_t> codes;
    kb.setEventSink([&](std::uint16_t c) { codes.push_back(c); });
    EXPECT_TRUE(kb.emitEvent(0x02FF));
    EXPECT_TRUE(kb.emitEvent(0x0401));
    EXPECT_EQ(codes, (std::vector<std::uint16_t>{0x02FF, 0x0401}));
}

// The log records what arrived, whether or not it was answered: a frame swallowed by a fault and
// the boot-mode frame are both in it.
TEST(VirtualKeyboardTest, FrameLogKeepsEveryFrameInOrder) {
    VirtualKeyboard kb;
    // The boot frame is built by hand because its checksum bytes stay zero, while request() would
    // fill them in.
    const Frame a = request(1, 0, 0), b = request(3, 44, 0), boot = [] {
        Frame f{};
        f[0] = 4;
        f[3] = f[4] = 0xEE;
        return f;
    }();
    kb.handleFrame(a);
    kb.injectFault(Fault::NoReply, 1);
    kb.handleFrame(b);
    EXPECT_FALSE(kb.handleFrame(boot)) << "the boot-mode switch is not answered";
    EXPECT_EQ(kb.frameLog(), (std::vector<Frame>{a, b, boot}));
    kb.clearFrameLog();
    EXPECT_TRUE(kb.frameLog().empty());
}

// Changes three areas through commands and the bank status directly, then moves the state to
// another keyboard.
TEST(VirtualKeyboardStateTest, SaveAndLoadRoundTrip) {
    VirtualKeyboard kb;
    answer(kb, request(8, 3, 378, {0x02, 0x02, 0x04}));
    answer(kb, request(10, 4, 100, {1, 2, 3, 4}));
    answer(kb, request(17, 3, 512, {0x10, 0x20, 0x30}));
    kb.setBankStatus(std::vector<std::uint8_t>{0x05, 0x03});
    const auto state = kb.saveState();

    VirtualKeyboard other;
    // The two must differ beforehand, or a loadState() that did nothing would pass.
    ASSERT_NE(other.dumpJson(), kb.dumpJson());
    ASSERT_TRUE(other.loadState(state));
    EXPECT_EQ(other.dumpJson(), kb.dumpJson());
    EXPECT_EQ(other.saveState(), state);
}

// Each broken state differs from a good one in a single respect. The layout used here is a 12-byte
// header, with the magic at byte 0 and the version at byte 4, followed by the info block; so 12 +
// 11 is the capacity byte and 12 + 10 the profile.
TEST(VirtualKeyboardStateTest, RejectsBrokenStatesAndKeepsItsMemory) {
    VirtualKeyboard source;
    const auto good = source.saveState();
    auto truncated = good;
    truncated.pop_back();
    auto longer = good;
    longer.push_back(0);
    auto badMagic = good;
    badMagic[0] ^= 1;
    auto badVersion = good;
    badVersion[4] = 99;
    // Capacity byte says 128 bytes but the state carries 4096.
    auto inconsistent = good;
    inconsistent[12 + 11] = 1;
    auto badProfile = good;
    badProfile[12 + 10] = 3;

    VirtualKeyboard kb;
    // Makes this keyboard differ from the source, so that a load which copied some areas before
    // failing would show up in the comparison.
    answer(kb, request(6, 1, 0, {7}));
    const auto before = kb.saveState();
    for (const auto* state :
         {&truncated, &longer, &badMagic, &badVersion, &inconsistent, &badProfile}) {
        EXPECT_FALSE(kb.loadState(*state));
        EXPECT_EQ(kb.saveState(), before);
    }
    EXPECT_FALSE(kb.loadState({}));
    // One byte less than the header.
    EXPECT_FALSE(kb.loadState(std::span(good).first(11)));
    // After all the refusals the same keyboard still takes a good state.
    EXPECT_TRUE(kb.loadState(good));
}

TEST(VirtualKeyboardStateTest, ResetRestoresFactoryMemory) {
    VirtualKeyboard factory, kb;
    answer(kb, request(8, 3, 0, {0, 0, 0}));
    kb.setBankStatus(std::vector<std::uint8_t>{0x05, 0x03});
    // Makes sure there is something to reset.
    ASSERT_NE(kb.saveState(), factory.saveState());
    kb.reset();
    EXPECT_EQ(kb.saveState(), factory.saveState());
}

// The dump is also available while unplugged. Each byte takes two hex digits, so the expected
// lengths are twice the area sizes, for example 2 * 1134 = 2268 for keyMaps.
TEST(VirtualKeyboardDumpTest, HasEveryAreaAsHex) {
    VirtualKeyboard kb;
    kb.unplug();
    const std::string json = kb.dumpJson();
    EXPECT_NE(json.find("\"plugged\":false"), std::string::npos);
    auto hexLength = [&](const std::string& key) -> std::size_t {
        const auto at = json.find("\"" + key + "\":\"");
        if (at == std::string::npos) return 0;
        // Skips the key and the four characters around it: the quote before it, and the quote,
        // colon and quote after it. A missing key gives 0, which no area expects.
        const auto start = at + key.size() + 4;
        return json.find('"', start) - start;
    };
    EXPECT_EQ(hexLength("info"), 88u);
    EXPECT_EQ(hexLength("lighting"), 252u);
    EXPECT_EQ(hexLength("keyMaps"), 2268u);
    EXPECT_EQ(hexLength("defaultMatrix"), 756u);
    EXPECT_EQ(hexLength("macros"), kb.macroCapacity() * 2);
    EXPECT_EQ(hexLength("keyColours"), 3072u);
    EXPECT_EQ(hexLength("bankStatus"), 4u);
    EXPECT_NE(json.find("\"bankStatus\":\"0502\""), std::string::npos);
}

TEST(FaultKindNameTest, NamesRoundTrip) {
    for (auto kind : {Fault::None, Fault::NoReply, Fault::WrongCommand, Fault::StatusFF,
                      Fault::StatusFE, Fault::Refuse})
        EXPECT_EQ(faultKindFromName(faultKindName(kind)), kind);
    // An unknown name gives no value, even one that differs from a real name only in its last
    // letter.
    EXPECT_FALSE(faultKindFromName("status-fd"));
    EXPECT_EQ(faultKindFromName("no-reply"), Fault::NoReply);
}

} // namespace
} // namespace tavrix
