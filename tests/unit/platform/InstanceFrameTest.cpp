/*
 * Checks the wire form of an instance frame and the request it is read as. Frames are encoded and
 * single bytes compared at fixed offsets, so sender and receiver keep one layout; damaged byte
 * sequences must then fail to parse. Classification works on decoded frames and depends on message
 * and tag together.
 */
#include "platform/InstanceFrame.h"

#include <gtest/gtest.h>
#include <vector>

namespace tavrix::platform {
namespace {

TEST(InstanceFrame, RoundTripsAndIsLittleEndian) {
    const InstanceFrame frame{kOpenMessage, kOpenTag, -2};
    const auto bytes = encodeInstanceFrame(frame);
    EXPECT_EQ(bytes[0], 0x50);
    EXPECT_EQ(bytes[1], 0x53);
    EXPECT_EQ(bytes[8], 0x4E); // 'N' first: the tag's low byte
    // The value -2 is 0xFFFFFFFFFFFFFFFE in 64 bits, so its low byte FE comes first at offset 16
    // and the sign fill reaches offset 23.
    EXPECT_EQ(bytes[16], 0xFE);
    EXPECT_EQ(bytes[23], 0xFF);
    EXPECT_EQ(parseInstanceFrame(bytes), frame);
}

TEST(InstanceFrame, OnlyTheExactSizeWithAZeroReservedWordParses) {
    const auto bytes = encodeInstanceFrame({kKillMessage, kKillTag, 0});
    std::vector<std::uint8_t> shorter(bytes.begin(), bytes.end() - 1);
    std::vector<std::uint8_t> longer(bytes.begin(), bytes.end());
    longer.push_back(0);
    // The length stays right here, so only the check of the reserved word, which byte 5 belongs
    // to, can refuse this frame.
    auto reserved = bytes;
    reserved[5] = 1;
    EXPECT_FALSE(parseInstanceFrame(shorter));
    EXPECT_FALSE(parseInstanceFrame(longer));
    EXPECT_FALSE(parseInstanceFrame(reserved));
    EXPECT_FALSE(parseInstanceFrame({}));
}

struct ClassifyCase {
    InstanceFrame frame;
    InstanceRequest expected;
};

class InstanceFrameClassify : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(InstanceFrameClassify, AcceptsOnlyTheExpectedTagsAndCommands) {
    EXPECT_EQ(classifyInstanceFrame(GetParam().frame), GetParam().expected);
}

// A known message with another message's tag is ignored, not guessed at. The tag 0x14F50454E needs
// 33 bits, so comparing tags after cutting them to 32 bits would lose the difference this row
// relies on.
INSTANTIATE_TEST_SUITE_P(
    Frames, InstanceFrameClassify,
    ::testing::Values(ClassifyCase{{kOpenMessage, kOpenTag, 0}, InstanceRequest::Open},
                      ClassifyCase{{kOpenMessage, kKillTag, 0}, InstanceRequest::Ignored},
                      ClassifyCase{{kKillMessage, kKillTag, 0}, InstanceRequest::Kill},
                      ClassifyCase{{kKillMessage, 0x4B494C4C, 0}, InstanceRequest::Ignored},
                      ClassifyCase{{kOpenMessage, 0x1'4F50454Eull, 0}, InstanceRequest::Ignored},
                      ClassifyCase{{kCommandMessage, 1009, 0}, InstanceRequest::Command},
                      ClassifyCase{{kCommandMessage, 32779, 0}, InstanceRequest::Command},
                      ClassifyCase{{kCommandMessage, 32780, 0}, InstanceRequest::Command},
                      ClassifyCase{{kCommandMessage, 32784, 0}, InstanceRequest::Command},
                      ClassifyCase{{kCommandMessage, 1006, 0}, InstanceRequest::Ignored},
                      ClassifyCase{{kTimeChangeMessage, 0, 0}, InstanceRequest::TimeChange},
                      ClassifyCase{{0x5452, 0x50524F46, 0}, InstanceRequest::Ignored}));

} // namespace
} // namespace tavrix::platform
