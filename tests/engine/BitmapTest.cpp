/*
 * Checks the picture decoders for BMP, PCX, TGA and JPEG and the Bitmap operations that follow
 * decoding: conversion between depths, alpha transfer and loading by file name. Files are built in
 * memory, either by the picture writers or byte by byte, and go through DecodeImage, which picks
 * the decoder from the leading bytes. Damaged headers and cut files must return 0, and several
 * tests also require that no pixels are left behind. The 16-bit results depend on the global
 * Is555, so tests that look at such values set it through a scope object that restores it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Engine/Bitmap.h"
#include "Engine/Graphics/PixelFormat.h"
#include "Engine/Log.h"
#include "support/TestSupport.h"
#include "tools/picture/PictureWriter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

int Decode(const Bytes& b, Bitmap& out) {
    return DecodeImage(b.data(), b.size(), out);
}

// Decodes from an exactly sized heap copy, so ASan sees any read past the end.
int DecodeExact(const Bytes& b, Bitmap& out) {
    std::vector<std::uint8_t> copy(b);
    // The request is not binding by the standard, but it asks that capacity equal size, so that
    // the heap block ends right after the last file byte.
    copy.shrink_to_fit();
    return DecodeImage(copy.data(), copy.size(), out);
}

// Sets the global 16-bit layout for one scope, nonzero for 5-5-5 and 0 for 5-6-5. The old value is
// saved before the body overwrites it and comes back even when an ASSERT leaves the test early.
struct Is555Scope {
    explicit Is555Scope(int v) : old(Is555) { Is555 = v; }
    ~Is555Scope() { Is555 = old; }
    int old;
};

picture::RgbPicture Sample(int w, int h) {
    picture::RgbPicture p = picture::MakeRgb(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Each channel uses its own factors, so swapped channels, rows or columns show up as
            // wrong values. At (1, 1) red is 48, green 76 and blue 100, giving 0x304C64. The top
            // byte stays 0.
            p.at(x, y) = static_cast<std::uint32_t>((x * 37 + y * 11) & 0xFF) << 16 |
                         static_cast<std::uint32_t>((x * 5 + y * 71) & 0xFF) << 8 |
                         static_cast<std::uint32_t>((x * 97 + y * 3) & 0xFF);
        }
    }
    return p;
}

TEST(DecodeImage, DispatchesOnLeadingBytes) {
    Bitmap b;
    // 0x0A is PCX even when the rest is not: too short for a PCX header.
    Bytes pcxLike(20, 0);
    pcxLike[0] = 0x0A;
    EXPECT_EQ(Decode(pcxLike, b), 0);
    // "BM" with a broken header is BMP and fails; TGA type 3 fails.
    EXPECT_EQ(Decode(Bytes{'B', 'M', 0, 0}, b), 0);
    // A complete 2 x 2 picture with 8 bits per pixel, header 18 bytes plus 4 pixels. The size is
    // right, so the type in byte 2 is what gets it refused.
    Bytes tga3(18 + 4, 0);
    tga3[2] = 3;
    tga3[12] = 2;
    tga3[14] = 2;
    tga3[16] = 8;
    EXPECT_EQ(Decode(tga3, b), 0);
    // "JFIF" at byte 6 goes to the JPEG decoder, which rejects the garbage.
    Bytes jfif(64, 0);
    std::memcpy(jfif.data() + 6, "JFIF", 4);
    // The decoder's message goes to stderr; capturing it lets the test require a non-empty text
    // that ends its line.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Decode(jfif, b), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(err.back(), '\n');
    // A real JPEG decodes through the same entry.
    EXPECT_EQ(Decode(picture::WriteJpeg(Sample(8, 8), 90), b), 1);
    EXPECT_EQ(b.bits, 32);
}

TEST(DecodeBmp, TwentyFourBitWidthThreeRowsPaddedBottomUp) {
    picture::RgbPicture p = Sample(3, 2);
    const Bytes file = picture::WriteBmp24(p);
    // Three pixels take 9 bytes and are padded to 12 per row, after 14 + 40 bytes of headers.
    ASSERT_EQ(file.size(), 54u + 12 * 2);
    Bitmap b;
    ASSERT_EQ(DecodeExact(file, b), 1);
    EXPECT_EQ(b.bits, 32);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(b.Pixel32(x, y), p.at(x, y) & 0xFFFFFF) << x << "," << y;
        }
    }
}

TEST(DecodeBmp, ThirtyTwoBitDropsTheTopByte) {
    Bytes f = picture::WriteBmp24(picture::MakeRgb(2, 1));
    // Keeps the headers of a 2 x 1 file and replaces the pixel row. Byte 28 is the depth; two
    // 4-byte pixels need no padding.
    f.resize(54);
    f[28] = 32;
    const std::uint8_t px[8] = {0x01, 0x02, 0x03, 0xAA, 0x04, 0x05, 0x06, 0xBB};
    f.insert(f.end(), std::begin(px), std::end(px));
    Bitmap b;
    ASSERT_EQ(DecodeExact(f, b), 1);
    // Bytes are stored blue, green, red, so 01 02 03 reads as 0x030201. The fourth byte, 0xAA,
    // must not reach the result.
    EXPECT_EQ(b.Pixel32(0, 0), 0x030201u);
    EXPECT_EQ(b.Pixel32(1, 0), 0x060504u);
}

TEST(DecodeBmp, EightBitWithFourColoursUsed) {
    // Width 5 makes each file row 8 bytes long. The single memcmp over 15 bytes below passes only
    // if padding is removed and the bottom-up rows are turned over.
    picture::IndexedPicture p = picture::MakeIndexed(5, 3);
    p.palette[0] = 0x102030;
    p.palette[1] = 0xFF0000;
    p.palette[2] = 0x00FF00;
    p.palette[3] = 0x0000FF;
    for (std::size_t i = 0; i < p.indices.size(); ++i) {
        p.indices[i] = static_cast<std::uint8_t>(i % 4);
    }
    Bitmap b;
    ASSERT_EQ(DecodeExact(picture::WriteBmp8(p, 4), b), 1);
    ASSERT_EQ(b.bits, 8);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b.palette[i], p.palette[i]);
    }
    // Only four colours are in the file; the entry after them must read 0 and not whatever bytes
    // follow the palette.
    EXPECT_EQ(b.palette[4], 0u);
    EXPECT_EQ(std::memcmp(b.pixels, p.indices.data(), p.indices.size()), 0);
}

TEST(DecodeBmp, RefusesWhatItCannotRead) {
    Bytes good = picture::WriteBmp24(Sample(4, 4));
    // One header field to overwrite in a good file: its offset, the new value and how many bytes
    // it covers.
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
        int bytes;
    };
    const Case cases[] = {
        {"negative height (top-down)", 22, 0xFFFFFFFC, 4},
        {"width 0", 18, 0, 4},
        {"width over the limit", 18, 8193, 4},
        {"16 bits per pixel", 28, 16, 2},
        {"4 bits per pixel", 28, 4, 2},
        {"compressed", 30, 1, 4},
        {"pixel offset past the end", 10, 0x10000, 4},
    };
    for (const Case& c : cases) {
        Bytes f = good;
        for (int i = 0; i < c.bytes; ++i) {
            // Low byte first, as BMP stores numbers: 8193 is 0x2001 and becomes 01 20 00 00 at
            // offset 18.
            f[c.offset + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
        }
        Bitmap b;
        EXPECT_EQ(DecodeExact(f, b), 0) << c.what;
        EXPECT_EQ(b.pixels, nullptr) << c.what;
    }
    // Rows of four pixels are exactly 12 bytes, so the five lost bytes are pixel data and not
    // padding.
    Bytes truncated(good.begin(), good.end() - 5);
    Bitmap b;
    EXPECT_EQ(DecodeExact(truncated, b), 0);
    // An 8-bit file whose palette runs past the end.
    picture::IndexedPicture ip = picture::MakeIndexed(1, 1);
    // In BMP a colour count of 0 stands for the full 256 entries, or 1024 bytes. Cutting at 60
    // leaves 6 of them after the 54 header bytes.
    Bytes pal = picture::WriteBmp8(ip, 0);
    pal.resize(60);
    EXPECT_EQ(DecodeExact(pal, b), 0);
}

TEST(DecodePcx, RunsLiteralsAndPalette) {
    // Header for a 6 x 1 one-plane picture, then: run of five 7s, an empty run, literal 9.
    Bytes f(128, 0);
    f[0] = 10;
    f[1] = 5;
    f[2] = 1;
    f[3] = 8;
    f[8] = 5;  // x max
    // Byte 65 is the number of planes and byte 66 the bytes per line. The maximum in byte 8 is
    // inclusive, so 5 gives a width of 6.
    f[65] = 1;
    f[66] = 6;
    // A byte with its top two bits set is a run whose length is the low six bits: 0xC5 repeats 7
    // five times. 0xC0 has length 0, yet its value byte 0x33 must still be consumed, or it would
    // come out as a pixel. 9 is below 0xC0 and stands for itself.
    const std::uint8_t data[] = {0xC5, 7, 0xC0, 0x33, 9};
    f.insert(f.end(), std::begin(data), std::end(data));
    // This marker byte comes before the 768 palette bytes at the end of the file.
    f.push_back(0x0C);
    for (int i = 0; i < 256; ++i) {
        f.push_back(static_cast<std::uint8_t>(i));
        f.push_back(static_cast<std::uint8_t>(255 - i));
        f.push_back(0x40);
    }
    Bitmap b;
    ASSERT_EQ(DecodeExact(f, b), 1);
    ASSERT_EQ(b.width, 6);
    ASSERT_EQ(b.height, 1);
    ASSERT_EQ(b.bits, 8);
    const std::uint8_t expect[] = {7, 7, 7, 7, 7, 9};
    EXPECT_EQ(std::memcmp(b.pixels, expect, 6), 0);
    EXPECT_EQ(b.palette[0], 0xFF00FF40u);
    // Entry 7 is red 7, green 255 - 7 = 0xF8 and blue 0x40. PCX palette entries get a top byte of
    // 0xFF.
    EXPECT_EQ(b.palette[7], 0xFF07F840u);
}

TEST(DecodePcx, ThreePlanesReadRedGreenBlueWithOddWidthPadding) {
    picture::RgbPicture p = Sample(5, 3);  // odd width: lines padded to 6
    const Bytes file = picture::WritePcx24(p);
    EXPECT_EQ(file[66], 6);
    Bitmap b;
    ASSERT_EQ(DecodeExact(file, b), 1);
    ASSERT_EQ(b.width, 5);
    ASSERT_EQ(b.bits, 32);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            // Three-plane PCX pixels come out with a top byte of 255, whereas the BMP decoder
            // leaves it 0.
            EXPECT_EQ(b.Pixel32(x, y), 0xFF000000u | p.at(x, y)) << x << "," << y;
        }
    }
}

TEST(DecodePcx, OnePlaneRoundTrip) {
    picture::IndexedPicture p = picture::MakeIndexed(7, 4);
    for (int i = 0; i < 256; ++i) {
        // The sum of the shifted parts can pass 24 bits, hence the mask. Entry 200 becomes
        // 0xC99258.
        p.palette[i] = static_cast<std::uint32_t>(i * 0x010203) & 0xFFFFFF;
    }
    for (std::size_t i = 0; i < p.indices.size(); ++i) {
        // The ten 200s fill the first row of 7 and spill into the second. Since 200 is above 0xC0,
        // even a single one has to be stored as a run; later values such as 15 x 13 = 195 test
        // that too.
        p.indices[i] = static_cast<std::uint8_t>(i < 10 ? 200 : i * 13);  // runs and high bytes
    }
    Bitmap b;
    ASSERT_EQ(DecodeExact(picture::WritePcx8(p), b), 1);
    EXPECT_EQ(std::memcmp(b.pixels, p.indices.data(), p.indices.size()), 0);
    EXPECT_EQ(b.palette[200], 0xFF000000u | p.palette[200]);
}

TEST(DecodePcx, HostileFilesFailWithoutOverrun) {
    // Header and palette alone need 128 + 768 = 896 bytes, so the 895-byte cut below is one short.
    const Bytes good = picture::WritePcx8(picture::MakeIndexed(4, 4));
    Bitmap b;
    // Shorter than header plus palette.
    EXPECT_EQ(DecodeExact(Bytes(good.begin(), good.begin() + 895), b), 0);
    // x max below x min, and a 65535-wide header.
    Bytes inverted = good;
    // x min becomes 10 while x max stays 3, which would make the width negative.
    inverted[4] = 10;
    EXPECT_EQ(DecodeExact(inverted, b), 0);
    Bytes huge = good;
    huge[8] = huge[9] = 0x7F;
    huge[66] = huge[67] = 0xFF;
    EXPECT_EQ(DecodeExact(huge, b), 0);
    // Bytes per line below the width.
    Bytes narrow = good;
    narrow[66] = 2;
    EXPECT_EQ(DecodeExact(narrow, b), 0);
    // Two planes are not a supported layout.
    Bytes planes = good;
    planes[65] = 2;
    EXPECT_EQ(DecodeExact(planes, b), 0);
    // A 3-plane file cut inside its pixel data.
    const Bytes rgb = picture::WritePcx24(Sample(16, 16));
    // The cut leaves 12 bytes of run data behind the 128-byte header, against 16 rows of 48 bytes
    // once unpacked.
    EXPECT_EQ(DecodeExact(Bytes(rgb.begin(), rgb.begin() + 140), b), 0);
    EXPECT_EQ(b.pixels, nullptr);
}

TEST(DecodePcx, RunPastTheLastRowIsCutAtTheLineEnd) {
    // 2 x 2 three-plane picture whose last line is one run of 63 bytes.
    Bytes f(128, 0);
    f[0] = 10;
    f[8] = 1;
    f[10] = 1;
    f[65] = 3;
    // Two bytes per line in each of three planes make 6 bytes for a whole line.
    f[66] = 2;
    for (int i = 0; i < 6; ++i) {
        f.push_back(0x10);
    }
    // 0xFF is a run of 63, but only 6 bytes are left in the last line. The rest of the run is
    // dropped and the decode still succeeds.
    f.push_back(0xFF);
    f.push_back(0x20);
    Bitmap b;
    ASSERT_EQ(DecodeExact(f, b), 1);
    EXPECT_EQ(b.Pixel32(0, 0), 0xFF101010u);
    EXPECT_EQ(b.Pixel32(1, 1), 0xFF202020u);
}

TEST(DecodeTga, TrueColourRawAndRunLength) {
    picture::RgbPicture p = Sample(9, 4);
    for (int x = 0; x < 6; ++x) {
        p.at(x, 1) = 0x123456;  // a repeat packet
    }
    // Type 2 is raw and type 10 run-length coded, each tried with and without a fourth byte per
    // pixel.
    for (int type : {2, 10}) {
        for (int depth : {24, 32}) {
            Bitmap b;
            ASSERT_EQ(DecodeExact(picture::WriteTga(p, type, depth), b), 1) << type << "/" << depth;
            ASSERT_EQ(b.bits, 32);
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 9; ++x) {
                    const std::uint32_t want = depth == 24 ? p.at(x, y) & 0xFFFFFF : p.at(x, y);
                    ASSERT_EQ(b.Pixel32(x, y), want)
                        << type << "/" << depth << " " << x << "," << y;
                }
            }
        }
    }
}

TEST(DecodeTga, OneRepeatAndOneLiteralPacket) {
    Bytes f(18, 0);
    f[2] = 10;
    f[12] = 4;
    f[14] = 1;
    f[16] = 24;
    // 0x81 has its top bit set: repeat the next pixel 1 + 1 times. 0x01 is a literal packet of 1 +
    // 1 pixels. Pixels are stored blue, green, red.
    const std::uint8_t data[] = {0x81, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9};
    f.insert(f.end(), std::begin(data), std::end(data));
    Bitmap b;
    ASSERT_EQ(DecodeExact(f, b), 1);
    EXPECT_EQ(b.Pixel32(0, 0), 0x030201u);
    EXPECT_EQ(b.Pixel32(1, 0), 0x030201u);
    EXPECT_EQ(b.Pixel32(2, 0), 0x060504u);
    EXPECT_EQ(b.Pixel32(3, 0), 0x090807u);
}

TEST(DecodeTga, SixteenBitPixelsFor565And555) {
    Bytes f(18, 0);
    f[2] = 2;
    f[12] = 2;
    f[14] = 1;
    f[16] = 16;
    // A1R5G5B5: alpha set, r 31, g 1, b 3; then r 1, g 31, b 0.
    const std::uint16_t px[2] = {0x8000 | 31 << 10 | 1 << 5 | 3, 1 << 10 | 31 << 5};
    for (std::uint16_t v : px) {
        f.push_back(static_cast<std::uint8_t>(v));
        f.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    {
        Is555Scope s(0);
        Bitmap b;
        ASSERT_EQ(DecodeExact(f, b), 1);
        ASSERT_EQ(b.bits, 16);
        // The file's 5-bit green moves into a 6-bit field by doubling, so 1 becomes 2 and 31
        // becomes 62. The alpha bit is dropped.
        EXPECT_EQ(b.Pixel16(0, 0), 31 << 11 | 2 << 5 | 3);
        EXPECT_EQ(b.Pixel16(1, 0), 1 << 11 | 62 << 5);
    }
    {
        Is555Scope s(1);
        Bitmap b;
        ASSERT_EQ(DecodeExact(f, b), 1);
        // In 5-5-5 the fields already fit; only bit 15 is cleared.
        EXPECT_EQ(b.Pixel16(0, 0), 31 << 10 | 1 << 5 | 3);
        EXPECT_EQ(b.Pixel16(1, 0), 1 << 10 | 31 << 5);
    }
}

// Builds a 3 x 1 colour-mapped TGA up to the end of its map; the caller appends the pixel data.
// Bytes 5 and 6 hold the map length, byte 7 the bits per entry. Byte k of entry i is i x 16 + k +
// 1, so each entry of a small map can be recognised.
Bytes MappedTga(int mapLength, int entryBits, int type) {
    Bytes f(18, 0);
    f[1] = 1;
    f[2] = static_cast<std::uint8_t>(type);
    f[5] = static_cast<std::uint8_t>(mapLength);
    f[6] = static_cast<std::uint8_t>(mapLength >> 8);
    f[7] = static_cast<std::uint8_t>(entryBits);
    f[12] = 3;
    f[14] = 1;
    f[16] = 8;
    for (int i = 0; i < mapLength; ++i) {
        for (int k = 0; k < entryBits / 8; ++k) {
            f.push_back(static_cast<std::uint8_t>(i * 16 + k + 1));
        }
    }
    return f;
}

TEST(DecodeTga, ColourMappedWithTwentyFourBitMap) {
    Bytes f = MappedTga(3, 24, 1);
    f.push_back(2);
    f.push_back(0);
    f.push_back(1);
    Bitmap b;
    ASSERT_EQ(DecodeExact(f, b), 1);
    ASSERT_EQ(b.bits, 8);
    EXPECT_EQ(b.palette[0], 0x030201u);
    // Entry 2 is stored as 0x21, 0x22, 0x23, blue first, which reads as 0x232221.
    EXPECT_EQ(b.palette[2], 0x232221u);
    EXPECT_EQ(b.palette[3], 0u);  // past the map
    EXPECT_EQ(b.palette[255], 0u);
    const std::uint8_t expect[] = {2, 0, 1};
    EXPECT_EQ(std::memcmp(b.pixels, expect, 3), 0);
    // Run-length variant: one repeat packet of three.
    Bytes r = MappedTga(3, 24, 9);
    // 0x82 repeats index 1 for 2 + 1 pixels, the whole row. The result replaces the picture
    // already held in b.
    r.push_back(0x82);
    r.push_back(1);
    ASSERT_EQ(DecodeExact(r, b), 1);
    EXPECT_EQ(b.pixels[2], 1);
}

TEST(DecodeTga, HostileFilesFailWithoutOverrun) {
    Bitmap b;
    // The map says 200 entries but the file ends after 3.
    Bytes shortMap = MappedTga(3, 24, 1);
    // The header now promises 200 x 3 = 600 map bytes, but only 9 and one pixel follow.
    shortMap[5] = 200;
    shortMap.push_back(0);
    EXPECT_EQ(DecodeExact(shortMap, b), 0);
    // 65535 x 65535.
    Bytes huge(18, 0);
    huge[2] = 2;
    huge[12] = huge[13] = huge[14] = huge[15] = 0xFF;
    huge[16] = 24;
    EXPECT_EQ(DecodeExact(huge, b), 0);
    // Pixel data cut short, raw and run-length.
    const Bytes raw = picture::WriteTga(Sample(8, 8), 2, 24);
    // A single missing byte is enough for a refusal; there is no partly filled picture.
    EXPECT_EQ(DecodeExact(Bytes(raw.begin(), raw.end() - 1), b), 0);
    const Bytes rle = picture::WriteTga(Sample(8, 8), 10, 32);
    EXPECT_EQ(DecodeExact(Bytes(rle.begin(), rle.end() - 2), b), 0);
    EXPECT_EQ(b.pixels, nullptr);
    // A repeat packet of 128 on the last row of a 2 x 2 picture is cut at the row end.
    Bytes longRun(18, 0);
    longRun[2] = 10;
    longRun[12] = 2;
    longRun[14] = 2;
    longRun[16] = 24;
    // The first packet fills one row with two pixels. 0xFF repeats the next pixel 128 times, of
    // which two fit.
    const std::uint8_t data[] = {0x81, 1, 1, 1, 0xFF, 2, 2, 2};
    longRun.insert(longRun.end(), std::begin(data), std::end(data));
    ASSERT_EQ(DecodeExact(longRun, b), 1);
    // TGA rows start at the bottom here, so the second packet lands in row 0, the top one.
    EXPECT_EQ(b.Pixel32(1, 0), 0x020202u);
    EXPECT_EQ(b.Pixel32(1, 1), 0x010101u);
}

TEST(DecodeJpeg, ColourAndGreyGiveAlphaFromTheMean) {
    picture::RgbPicture p = picture::MakeRgb(16, 8);
    // The two halves match JPEG's 8 x 8 blocks, and the samples at x = 2 and 12 stay away from the
    // colour edge. That keeps the loss within the tolerance of 3.
    picture::FillRect(p, 0, 0, 8, 8, 0x204060);
    picture::FillRect(p, 8, 0, 8, 8, 0xC0A080);
    Bitmap b;
    ASSERT_EQ(DecodeExact(picture::WriteJpeg(p, 100), b), 1);
    ASSERT_EQ(b.width, 16);
    ASSERT_EQ(b.height, 8);
    for (int x : {2, 12}) {
        const std::uint32_t px = b.Pixel32(x, 4);
        const int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, bl = px & 0xFF;
        const std::uint32_t want = p.at(x, 4);
        EXPECT_NEAR(r, static_cast<int>((want >> 16) & 0xFF), 3);
        EXPECT_NEAR(g, static_cast<int>((want >> 8) & 0xFF), 3);
        EXPECT_NEAR(bl, static_cast<int>(want & 0xFF), 3);
        // Alpha is taken from the decoded channels, not the source, so it is exact although the
        // colours are not. For 0x204060 decoded without loss it would be (32 + 64 + 96) / 3 = 64.
        EXPECT_EQ(px >> 24, static_cast<std::uint32_t>((r + g + bl) / 3));
    }
    // The last argument writes a grey file. Its single value fills red, green and blue, and the
    // mean is that same value.
    ASSERT_EQ(DecodeExact(picture::WriteJpeg(p, 100, true), b), 1);
    const std::uint32_t px = b.Pixel32(12, 4);
    EXPECT_EQ((px >> 16) & 0xFF, px & 0xFF);
    EXPECT_EQ((px >> 8) & 0xFF, px & 0xFF);
    EXPECT_EQ(px >> 24, px & 0xFF);
}

TEST(DecodeJpeg, TruncatedFileFailsCleanly) {
    const Bytes jpeg = picture::WriteJpeg(Sample(32, 32), 80);
    // The cuts fall inside the headers, at a third of the file and just before the end.
    for (std::size_t cut : {std::size_t{12}, jpeg.size() / 3, jpeg.size() - 3}) {
        Bitmap b;
        testing::internal::CaptureStderr();
        const int r = DecodeExact(Bytes(jpeg.begin(), jpeg.begin() + cut), b);
        testing::internal::GetCapturedStderr();
        // libjpeg pads a stream cut after the headers with a warning; it must not crash and
        // must either fail or deliver a whole picture.
        if (r) {
            EXPECT_EQ(b.width, 32);
        } else {
            EXPECT_EQ(b.pixels, nullptr);
        }
    }
    Bitmap b;
    testing::internal::CaptureStderr();
    // The first twelve bytes still include "JFIF" at byte 6, so the JPEG decoder is reached, but
    // no complete header follows and failure is the only outcome allowed.
    EXPECT_EQ(DecodeExact(Bytes(jpeg.begin(), jpeg.begin() + 12), b), 0);
    testing::internal::GetCapturedStderr();
}

TEST(DecodeJpeg, SideOverTheLimitIsRefused) {
    Bitmap b;
    EXPECT_EQ(DecodeExact(picture::WriteJpeg(picture::MakeRgb(8193, 8), 50), b), 0);
    EXPECT_EQ(b.pixels, nullptr);
    // The limit is inclusive: 8192 decodes and 8193 does not.
    EXPECT_EQ(DecodeExact(picture::WriteJpeg(picture::MakeRgb(8192, 8), 50), b), 1);
}

TEST(BitmapConvert, BoxFilterTo565And555) {
    Bitmap src;
    src.Allocate(2, 2, 32);
    const std::uint32_t px[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
    std::memcpy(src.pixels, px, sizeof px);
    // Sums: r 510, g 510, b 510 over 4 samples: 127 each.
    struct Case {
        int is555;
        std::uint16_t want;
    };
    // 510 / 4 is 127. Five bits keep 127 >> 3 = 15 and six bits 127 >> 2 = 31, so only green
    // differs between the layouts.
    for (const Case c : {Case{0, 15 << 11 | 31 << 5 | 15}, Case{1, 15 << 10 | 15 << 5 | 15}}) {
        Is555Scope s(c.is555);
        Bitmap dst;
        dst.Allocate(1, 1, 16);
        dst.Convert(src);
        EXPECT_EQ(dst.Pixel16(0, 0), c.want) << c.is555;
    }
    // 16-bit sources read with the format's field widths.
    {
        Is555Scope s(0);
        Bitmap s16;
        s16.Allocate(1, 1, 16);
        const std::uint16_t v = 31 << 11 | 63 << 5 | 31;
        std::memcpy(s16.pixels, &v, 2);
        Bitmap d;
        d.Allocate(1, 1, 32);
        d.Convert(s16);
        // Fields are shifted up and the low bits stay 0, so full 5-bit white gives 0xF8 and full
        // 6-bit green 0xFC, not 0xFF.
        EXPECT_EQ(d.Pixel32(0, 0), 0x00F8FCF8u);
    }
}

TEST(BitmapConvert, EnlargingLeavesUnsampledPixelsBlack) {
    Bitmap src;
    src.Allocate(1, 1, 32);
    const std::uint32_t white = 0x00FFFFFF;
    std::memcpy(src.pixels, &white, 4);
    Is555Scope s(0);
    Bitmap dst;
    dst.Allocate(2, 2, 16);
    // The single source pixel maps to the top left target pixel. The other three receive no sample
    // and must come out as 0, with no division by an empty count.
    dst.Convert(src);
    EXPECT_EQ(dst.Pixel16(0, 0), 0xFFFF);
    EXPECT_EQ(dst.Pixel16(1, 0), 0);
    EXPECT_EQ(dst.Pixel16(0, 1), 0);
    EXPECT_EQ(dst.Pixel16(1, 1), 0);
}

TEST(BitmapConvert, TableOfColoursMatchesThePackingFormulas) {
    // 0x07FB04 shows that values are cut, not rounded: red 7 and blue 4 become 0, while green 0xFB
    // becomes 62 in six bits and 31 in five.
    const std::uint32_t colours[] = {0x000000, 0xFFFFFF, 0xFF00FF, 0x123456, 0x07FB04, 0x808080};
    for (std::uint32_t c : colours) {
        const std::uint32_t r = c >> 16, g = (c >> 8) & 0xFF, b = c & 0xFF;
        Bitmap src;
        src.Allocate(1, 1, 32);
        std::memcpy(src.pixels, &c, 4);
        for (int is555 : {0, 1}) {
            Is555Scope s(is555);
            Bitmap d;
            d.Allocate(1, 1, 16);
            d.Convert(src);
            const std::uint16_t want = is555 ? ((r >> 3) << 10 | (g >> 3) << 5 | b >> 3)
                                             : ((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
            EXPECT_EQ(d.Pixel16(0, 0), want) << std::hex << c << " 555=" << is555;
        }
    }
}

// Convert asserts on these calls, which would end the test program, so the refusal can be observed
// only with NDEBUG set.
TEST(BitmapConvert, RejectsEightBitTargetAndSizeMismatchAtSameDepth) {
#ifdef NDEBUG
    Bitmap src;
    src.Allocate(2, 2, 32);
    // A nonzero pattern makes any copied byte visible; the targets are expected to stay 0 as
    // allocated.
    std::memset(src.pixels, 0xAB, src.byteCount);
    Bitmap eight;
    eight.Allocate(2, 2, 8);
    eight.Convert(src);
    EXPECT_EQ(eight.pixels[0], 0);
    Bitmap other;
    other.Allocate(1, 1, 32);
    // The depth is the same but the sizes differ, and nothing is scaled in that case.
    other.Convert(src);
    EXPECT_EQ(other.Pixel32(0, 0), 0u);
#else
    GTEST_SKIP() << "asserts in debug builds";
#endif
}

TEST(BitmapSetAlpha, FromPaletteAndFromSmallerSource) {
    Bitmap target;
    target.Allocate(2, 2, 32);
    Bitmap alpha8;
    alpha8.Allocate(2, 2, 8);
    alpha8.palette[1] = 30 << 16 | 60 << 8 | 90;
    std::memset(alpha8.pixels, 1, 4);
    target.SetAlpha(alpha8);
    // An 8-bit source gives alpha as the mean of its palette colour: (30 + 60 + 90) / 3 = 60.
    EXPECT_EQ(target.Pixel32(1, 1) >> 24, 60u);

    Bitmap small;
    small.Allocate(1, 1, 32);
    const std::uint32_t a = 0x40000000;
    std::memcpy(small.pixels, &a, 4);
    target.SetAlpha(small);
    EXPECT_EQ(target.Pixel32(0, 0) >> 24, 0x40u);
    // A 32-bit source hands over its top byte. Target pixels beyond its edges become opaque and do
    // not keep the earlier 60.
    EXPECT_EQ(target.Pixel32(1, 0) >> 24, 255u);
    EXPECT_EQ(target.Pixel32(1, 1) >> 24, 255u);

    // A 16-bit source changes nothing.
    Bitmap s16;
    s16.Allocate(2, 2, 16);
    target.SetAlpha(s16);
    EXPECT_EQ(target.Pixel32(0, 0) >> 24, 0x40u);
}

TEST(BitmapLoad, MissingFileLogsUnlessReportingIsOff) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    // Started after the folder change, since the test reads Log.txt from the temporary folder.
    LogStart();
    Bitmap b;
    EXPECT_EQ(b.Load("pics\\none.pcx"), 0);
    // The switch covers one load only: the next Load stays silent and sets it back to 1, as the
    // check below shows.
    ReportMissingBitmaps = 0;
    EXPECT_EQ(b.Load("pics\\other.pcx"), 0);
    EXPECT_EQ(ReportMissingBitmaps, 1);
    const std::string log = testsupport::ReadFile(dir / "Log.txt");
    EXPECT_NE(log.find("Bitmap::Load( pics\\none.pcx ) is absent\n"), std::string::npos);
    EXPECT_EQ(log.find("other.pcx"), std::string::npos);

    const Bytes bmp = picture::WriteBmp24(Sample(3, 3));
    testsupport::WriteFile(dir / "Pic.BMP", std::string(bmp.begin(), bmp.end()));
    // The file is stored as Pic.BMP, so the lookup has to ignore case.
    EXPECT_EQ(b.Load("pic.bmp"), 1);
    EXPECT_EQ(b.width, 3);
}

}  // namespace
