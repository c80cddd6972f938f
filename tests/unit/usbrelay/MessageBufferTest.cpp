// The socket framing: messages come out whole and in order however the stream is cut into
// pieces, and a length the framing cannot hold stops the stream.
#include "usbrelay/VkbdWire.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tavrix::vkbdwire;
using Bytes = std::vector<std::uint8_t>;

// Length (type byte and body, little-endian), type, body.
Bytes frame(MsgType type, const Bytes& body) {
    Bytes out;
    // The length counts the type byte but not its own four bytes. A body of 6 bytes gives 7, sent
    // as 07 00 00 00, and an empty body gives 1, so a length of 0 fits no message.
    putU32(out, static_cast<std::uint32_t>(body.size() + 1));
    out.push_back(static_cast<std::uint8_t>(type));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct FramingCase {
    const char* name;
    Bytes stream;
    // Must be above zero, or the loop in the test would never move forward.
    std::size_t piece; // the stream is appended this many bytes at a time
    std::vector<std::pair<MsgType, Bytes>> messages;
    bool broken;
};

// gtest finds this by its name and argument type, and then prints the case's name in failures
// instead of its raw bytes.
void PrintTo(const FramingCase& c, std::ostream* os) { *os << c.name; }

const Bytes kCount = frame(MsgType::Count, {});
const Bytes kWrite = frame(MsgType::Write, {0x04, 0x01, 0x02, 0x03, 0x04, 0x05});
// The length is 201 and the whole frame 205 bytes, so it spans many pieces when cut small.
const Bytes kData = frame(MsgType::Data, Bytes(200, 0xAB));

class MessageBufferTest : public ::testing::TestWithParam<FramingCase> {};

TEST_P(MessageBufferTest, CutsTheStreamIntoItsMessages) {
    const FramingCase& c = GetParam();
    MessageBuffer buffer;
    std::vector<std::pair<MsgType, Bytes>> got;
    bool broken = false;
    for (std::size_t at = 0; at < c.stream.size() && !broken; at += c.piece) {
        // The last piece may be shorter. The case with pieces of 7 has 5 + 205 + 11 = 221 bytes,
        // which is 31 full pieces and one of 4.
        const std::size_t n = std::min(c.piece, c.stream.size() - at);
        // After each piece next() is called until it gives nothing, since one piece can complete
        // several messages. Once broken is set the loop ends and nothing more is appended.
        buffer.append(std::span<const std::uint8_t>(c.stream).subspan(at, n));
        while (auto message = buffer.next(broken)) got.emplace_back(message->type, message->body);
    }
    EXPECT_EQ(got, c.messages);
    EXPECT_EQ(broken, c.broken);
}

// In the unfinished case the last byte of kData is held back: Count comes out, the rest waits, and
// the stream is not broken. In the zero-length case the Count after the bad length must not
// appear. The last case announces 0x7FFFFFFF bytes and sends one, so it has to be refused on the
// length alone, after the Write before it was delivered.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageBufferTest,
    ::testing::Values(
        FramingCase{"three whole messages at once", join({kCount, kWrite, kData}), 4096,
                    {{MsgType::Count, {}},
                     {MsgType::Write, {0x04, 0x01, 0x02, 0x03, 0x04, 0x05}},
                     {MsgType::Data, Bytes(200, 0xAB)}},
                    false},
        FramingCase{"a byte at a time", join({kWrite, kCount}), 1,
                    {{MsgType::Write, {0x04, 0x01, 0x02, 0x03, 0x04, 0x05}}, {MsgType::Count, {}}},
                    false},
        FramingCase{"pieces across message edges", join({kCount, kData, kWrite}), 7,
                    {{MsgType::Count, {}},
                     {MsgType::Data, Bytes(200, 0xAB)},
                     {MsgType::Write, {0x04, 0x01, 0x02, 0x03, 0x04, 0x05}}},
                    false},
        FramingCase{"a message still on its way", join({kCount, Bytes(kData.begin(), kData.end() - 1)}),
                    50, {{MsgType::Count, {}}}, false},
        FramingCase{"a zero length stops the stream", join({kCount, Bytes{0, 0, 0, 0}, kCount}), 3,
                    {{MsgType::Count, {}}}, true},
        FramingCase{"a length beyond the largest message stops it",
                    join({kWrite, Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0x01}}), 4096,
                    {{MsgType::Write, {0x04, 0x01, 0x02, 0x03, 0x04, 0x05}}}, true}),
    [](const auto& info) {
        // gtest does not accept spaces in the names of parameterised tests, so "a byte at a time"
        // becomes a_byte_at_a_time. The names must also stay distinct after this change.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

} // namespace
