/*
 * Checks that pictures survive PNG encoding and decoding through a file on disk, and that wrong
 * sizes, non-PNG bytes, cut data and an oversized header give an empty or false result. Gradient
 * supplies the pictures, and Crc32 renews the checksum of a header altered by hand.
 */
#include <gtest/gtest.h>

#include <span>

#include "platform/FileIO.h"
#include "platform/Png.h"
#include "support/TestSupport.h"

namespace {

// Works from the low bit up: 0u - (c & 1u) is all ones when the outgoing bit is set and zero
// otherwise, so the polynomial is mixed in without a branch.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Each channel has its own formula, so swapped channels or transposed rows would fail the pixel
// comparison.
platform::RgbaImage Gradient(int w, int h) {
    platform::RgbaImage img{w, h, {}};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            img.pixels.push_back(static_cast<std::uint8_t>(x * 40));
            img.pixels.push_back(static_cast<std::uint8_t>(y * 70));
            img.pixels.push_back(static_cast<std::uint8_t>(x + y));
            img.pixels.push_back(static_cast<std::uint8_t>(255 - x));
        }
    }
    return img;
}

TEST(Png, RoundTripThroughAFile) {
    testsupport::TempDir dir;
    const platform::RgbaImage img = Gradient(5, 3);
    ASSERT_TRUE(platform::WritePng(dir / "a.png", img));
    auto bytes = platform::ReadWholeFile(dir / "a.png");
    ASSERT_TRUE(bytes);
    auto back = platform::DecodePng(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 5);
    EXPECT_EQ(back->height, 3);
    EXPECT_EQ(back->pixels, img.pixels);
}

TEST(Png, BadInputFailsCleanly) {
    // A 2 x 2 RGBA picture needs 16 bytes; 15 is one short.
    EXPECT_TRUE(
        platform::EncodePng(platform::RgbaImage{2, 2, std::vector<std::uint8_t>(15)}).empty());
    EXPECT_TRUE(platform::EncodePng(platform::RgbaImage{0, 0, {}}).empty());

    std::vector<std::uint8_t> good = platform::EncodePng(Gradient(4, 4));
    ASSERT_FALSE(good.empty());
    const std::vector<std::uint8_t> garbage = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    EXPECT_FALSE(platform::DecodePng(garbage));
    EXPECT_FALSE(platform::DecodePng({}));
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    EXPECT_FALSE(platform::DecodePng(cut));
    // A valid header claiming an enormous picture is refused before anything is allocated.
    std::vector<std::uint8_t> huge = good;
    huge[16] = 0x00;  // IHDR width 0x00FF0004
    huge[17] = 0xFF;
    // Skips the 8-byte signature and 4-byte length, then takes 4 + 13 bytes, which ends at offset
    // 29 where the big-endian CRC is stored. With a stale CRC the refusal could come from the
    // checksum instead of the size.
    const std::uint32_t crc = Crc32(std::span(huge).subspan(12, 17));  // "IHDR" and its data
    for (int i = 0; i < 4; ++i)
        huge[29 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    EXPECT_FALSE(platform::DecodePng(huge));
}

}  // namespace
