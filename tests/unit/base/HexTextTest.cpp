// Bytes as hexadecimal text in both cases, every byte value included.
#include "base/HexText.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace tavrix {
namespace {

TEST(HexText, TwoDigitsAByteInTheCaseAsked) {
    // 0x00 and 0x0F need their leading zeros, and 0xA5 and 0x5A show a swap of the two digits.
    const std::array<std::uint8_t, 5> bytes = {0x00, 0x0F, 0xA5, 0x5A, 0xFF};
    EXPECT_EQ(hexText(bytes, HexDigits::Lower), "000fa55aff");
    EXPECT_EQ(hexText(bytes, HexDigits::Upper), "000FA55AFF");
    EXPECT_EQ(hexText({}, HexDigits::Lower), "");
}

TEST(HexText, EveryByteValueReadsBack) {
    std::vector<std::uint8_t> all(256);
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<std::uint8_t>(i);
    const std::string text = hexText(all, HexDigits::Upper);
    ASSERT_EQ(text.size(), 512u);
    // Byte i takes characters 2i and 2i + 1, so byte 255 is read from 510 as "FF". stoul accepts
    // either case, so the case is checked only above.
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(std::stoul(text.substr(2 * i, 2), nullptr, 16), i) << "byte " << i;
}

} // namespace
} // namespace tavrix
