/*
 * Covers the 16-bit colour tables, the clipping of blit rectangles and the writing of screenshots
 * as PCX files. Colour results depend on both the global Is555 and the tables built from it, so a
 * scope object switches the two together. Screenshots are first encoded from pixel arrays and
 * checked byte by byte or decoded again with DecodeImage. The fixture tests then take them from
 * the real back buffer, where the global ScreenshotCounter picks the file name.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "Engine/Bitmap.h"
#include "Engine/Graphics/Blending.h"
#include "Engine/Graphics/Graphics.h"
#include "Engine/Graphics/Screenshot.h"
#include "GraphicsTestSupport.h"
#include "platform/Paths.h"

namespace {

// Switches the pixel layout for one scope. The tables must be rebuilt on entry and exit, because
// changing Is555 alone would leave RgbTo16 and Color16To32 on the other layout.
struct FormatScope {
    explicit FormatScope(int is555) : old(Is555) {
        Is555 = is555;
        BuildColorTables(is555);
    }
    ~FormatScope() {
        Is555 = old;
        BuildColorTables(old);
    }
    int old;
};

TEST(ColorTables, PackAndUnpackFor565And555) {
    {
        FormatScope f(0);
        // Red 31 << 11 plus blue 31 gives 0xF81F. With the 5-5-5 layout red sits one bit lower,
        // which gives 0x7C1F.
        EXPECT_EQ(RgbTo16(0xFF00FF), 0xF81F);
        EXPECT_EQ(RgbTo16(0x00FF00), 0x07E0);
        EXPECT_EQ(Color16To32[0xFFFF], 0x00F8FCF8u);
        EXPECT_EQ(Color16To32[0x07E0], 0x0000FC00u);
    }
    {
        FormatScope f(1);
        EXPECT_EQ(RgbTo16(0xFF00FF), 0x7C1F);
        EXPECT_EQ(RgbTo16(0x00FF00), 0x03E0);
        EXPECT_EQ(Color16To32[0xFFFF], 0x00F8F8F8u);  // bit 15 ignored
        EXPECT_EQ(Color16To32[0x7FFF], 0x00F8F8F8u);
    }
    // Every pixel survives unpacking and packing again.
    for (int is555 : {0, 1}) {
        FormatScope f(is555);
        for (std::uint32_t p = 0; p < 65536; ++p) {
            // Bit 15 carries no colour in 5-5-5 and is lost in unpacking, so only 15-bit values
            // can come back unchanged.
            const std::uint32_t v = is555 ? p & 0x7FFF : p;
            ASSERT_EQ(RgbTo16(Color16To32[v]), v) << is555 << " " << v;
        }
    }
}

TEST(ClipBlitRect, TableOfPositions) {
    // Position and source rectangle going in, then whether anything is left to draw and what
    // ClipBlitRect makes of the three arguments.
    struct Case {
        int x, y;
        platform::Rect src;
        bool drawn;
        int outX, outY;
        platform::Rect out;
    };
    // The visible area is 800 x 544. Cutting on the left or top moves the source edge along with
    // the position: at x = -10 the source starts at 10 and x becomes 0. Refused rectangles may
    // come back inverted, as with {40, 0, 32, 16}, so the return value decides. The rows near
    // INT_MIN and INT_MAX require arithmetic that does not overflow.
    const Case cases[] = {
        {-10, 0, {0, 0, 32, 16}, true, 0, 0, {10, 0, 32, 16}},   // 22 pixels at x = 0
        {790, 0, {0, 0, 32, 16}, true, 790, 0, {0, 0, 10, 16}},  // keeps 10
        {5, -4, {64, 8, 96, 40}, true, 5, 0, {64, 12, 96, 40}},
        {5, 530, {64, 8, 96, 40}, true, 5, 530, {64, 8, 96, 22}},      // 14 rows to 544
        {-40, 10, {0, 0, 32, 16}, false, 0, 10, {40, 0, 32, 16}},      // wholly left
        {100, 600, {0, 0, 32, 16}, false, 100, 600, {0, 0, 32, -56}},  // wholly below
        {800, 0, {0, 0, 32, 16}, false, 800, 0, {0, 0, 0, 16}},
        {0, 0, {0, 0, 800, 544}, true, 0, 0, {0, 0, 800, 544}},
        // Rectangles from hostile data files at the ends of the int range.
        {5, 0, {0, 0, INT_MAX, 16}, true, 5, 0, {0, 0, 795, 16}},
        {-10, 0, {INT_MIN, 0, INT_MAX, 16}, true, 0, 0, {INT_MIN + 10, 0, INT_MIN + 810, 16}},
        {-10, 0, {INT_MAX, 0, INT_MAX, 16}, false, -10, 0, {INT_MAX, 0, INT_MAX, 16}},
    };
    for (const Case& c : cases) {
        // Working copies, because the call changes its arguments and the messages need the
        // originals.
        int x = c.x, y = c.y;
        platform::Rect r = c.src;
        EXPECT_EQ(ClipBlitRect(x, y, r), c.drawn) << c.x << "," << c.y;
        EXPECT_EQ(x, c.outX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.outY) << c.x << "," << c.y;
        EXPECT_EQ(r.left, c.out.left) << c.x << "," << c.y;
        EXPECT_EQ(r.top, c.out.top) << c.x << "," << c.y;
        EXPECT_EQ(r.right, c.out.right) << c.x << "," << c.y;
        EXPECT_EQ(r.bottom, c.out.bottom) << c.x << "," << c.y;
    }
}

// Wraps a pixel array for the encoder. The image only points into px, and pitch counts pixels, so
// it may exceed w.
std::vector<std::uint8_t> Encode(int w, int h, const std::vector<std::uint16_t>& px, int pitch) {
    ScreenshotImage image;
    image.height = h;
    image.width = w;
    image.pixels = px.data();
    image.pitch = pitch;
    return EncodeScreenshotPcx(image);
}

TEST(ScreenshotPcx, HeaderAndRunsOfOneHundredPixels) {
    FormatScope f(0);
    // Green 5 is placed at bit 6, the top five bits of the 6-bit field, since the encoder keeps
    // five bits per channel.
    const std::uint16_t pixel = 3 << 11 | 5 << 6 | 7;
    std::vector<std::uint16_t> px(100, pixel);
    const auto file = Encode(100, 1, px, 100);
    // A run holds at most 63 pixels, so 100 is split into 63 (0xFF) and 37 (0xC0 + 37 = 0xE5).
    // Each run is two bytes, which makes four per plane.
    ASSERT_EQ(file.size(), 128u + 3 * 4);
    EXPECT_EQ(file[0], 10);
    EXPECT_EQ(file[1], 5);
    EXPECT_EQ(file[2], 1);
    EXPECT_EQ(file[3], 8);
    EXPECT_EQ(file[8] | file[9] << 8, 99);
    EXPECT_EQ(file[10] | file[11] << 8, 0);
    EXPECT_EQ(file[65], 3);
    EXPECT_EQ(file[66] | file[67] << 8, 100);
    for (int i = 12; i < 65; ++i) {
        EXPECT_EQ(file[i], 0) << i;
    }
    // A 5-bit field v is written as v x 8 + 7, so 3, 5 and 7 become 31, 47 and 63, and 31 reaches
    // the full 255.
    const std::uint8_t values[3] = {3 * 8 + 7, 5 * 8 + 7, 7 * 8 + 7};
    for (int plane = 0; plane < 3; ++plane) {
        const std::size_t at = 128 + plane * 4;
        EXPECT_EQ(file[at], 0xFF);
        EXPECT_EQ(file[at + 1], values[plane]);
        EXPECT_EQ(file[at + 2], 0xE5);
        EXPECT_EQ(file[at + 3], values[plane]);
    }
}

TEST(ScreenshotPcx, RoundTripThroughThePcxDecoderFor565And555) {
    for (int is555 : {0, 1}) {
        FormatScope f(is555);
        const int w = 37, h = 5, pitch = 45;
        // Each row has 8 spare pixels of 0xDEAD after the 37 real ones. They would show up in the
        // comparison if the encoder ignored width or pitch.
        std::vector<std::uint16_t> px(static_cast<std::size_t>(pitch) * h, 0xDEAD);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                px[y * pitch + x] = static_cast<std::uint16_t>((x * 2011 + y * 977) & 0xFFFF);
            }
        }
        const auto file = Encode(w, h, px, pitch);
        Bitmap b;
        ASSERT_EQ(DecodeImage(file.data(), file.size(), b), 1);
        ASSERT_EQ(b.width, w);
        ASSERT_EQ(b.height, h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const unsigned p = px[y * pitch + x];
                const unsigned r = is555 ? (p >> 10) & 31 : (p >> 11) & 31;
                // 5-6-5 green is shifted by 6 to leave out its lowest bit, which the file does not
                // hold.
                const unsigned g = is555 ? (p >> 5) & 31 : (p >> 6) & 31;
                const unsigned bl = p & 31;
                const std::uint32_t want =
                    0xFF000000u | (r * 8 + 7) << 16 | (g * 8 + 7) << 8 | (bl * 8 + 7);
                ASSERT_EQ(b.Pixel32(x, y), want) << is555 << " " << x << "," << y;
            }
        }
    }
}

TEST(ScreenshotPcx, FullFrameOfDistinctNeighboursFlushesEveryBuffer) {
    FormatScope f(0);
    std::vector<std::uint16_t> px(800 * 600);
    for (std::size_t i = 0; i < px.size(); ++i) {
        px[i] = (i & 1) ? 0xFFFF : 0x0000;
    }
    const auto file = Encode(800, 600, px, 800);
    // Neighbours differ, so no run is longer than one pixel, and each sample still takes two
    // bytes, a count and a value. This is the largest file for the frame size, 2,880,128 bytes.
    EXPECT_EQ(file.size(), 128u + 600u * 3 * 800 * 2);
}

struct ScreenshotFiles : ::testing::Test {
    void TearDown() override { Graphics::Release(); }
    gfxtest::LoggedFolder folder;
    std::string Path(const char* name) { return folder.dir() / name; }
};

TEST_F(ScreenshotFiles, FreeNumberFillsGapsAndNextOverwrites) {
    testsupport::WriteFile(Path("screen00.pcx"), "x");
    testsupport::WriteFile(Path("SCREEN01.PCX"), "x");
    FindFreeScreenshotNumber();
    // Both existing files count as taken, whatever the case of their names, which leaves 2 as the
    // lowest free number.
    EXPECT_EQ(ScreenshotCounter, 2);
    std::remove(Path("SCREEN01.PCX").c_str());
    testsupport::WriteFile(Path("screen02.pcx"), "old");
    // The files were changed directly on disk, so remembered path lookups must be dropped before
    // searching again.
    platform::ForgetPathCache();
    FindFreeScreenshotNumber();
    EXPECT_EQ(ScreenshotCounter, 1);

    ASSERT_NE(gfxtest::StartGraphics(), nullptr);  // finds the number itself
    EXPECT_EQ(ScreenshotCounter, 1);
    BackBuffer->Fill(nullptr, 0xF81F);
    // The free number is not looked up again between shots. The first writes screen01, the second
    // moves on to 2 and overwrites the old file there, and the counter ends at 3.
    TakeScreenshot();
    TakeScreenshot();
    EXPECT_TRUE(testsupport::FileExists(Path("screen01.pcx")));
    EXPECT_NE(testsupport::ReadFile(Path("screen02.pcx")), "old");
    EXPECT_EQ(ScreenshotCounter, 3);
}

TEST_F(ScreenshotFiles, ScreenshotOfTheBackBufferDecodesToItsPixels) {
    ASSERT_NE(gfxtest::StartGraphics(), nullptr);
    std::uint16_t* px = nullptr;
    int pitch = 0;
    ASSERT_EQ(LockSurface(BackBuffer, &px, &pitch), 1);
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            px[y * pitch + x] = RgbTo16(static_cast<std::uint32_t>(x % 256) << 16 |
                                        static_cast<std::uint32_t>(y % 256) << 8 | 0x40);
        }
    }
    // The lock ends before the screenshot, which reads the same back buffer.
    UnlockSurface(BackBuffer);
    TakeScreenshot();
    const std::string bytes = testsupport::ReadFile(Path("screen00.pcx"));
    Bitmap b;
    ASSERT_EQ(DecodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), b), 1);
    ASSERT_EQ(b.width, 800);
    ASSERT_EQ(b.height, 600);
    // Steps of 7 and 13 check a spread of pixels in place of all 480,000.
    for (int y = 0; y < 600; y += 7) {
        for (int x = 0; x < 800; x += 13) {
            // The expected colour starts from the stored 16-bit pixel, as precision was already
            // lost when it was packed. Blue 0x40 unpacks to 0x40 and appears in the file as 0x47.
            const std::uint32_t c = Color16To32[px[y * pitch + x]];
            // The file holds field x 8 + 7 per channel (green from its top 5 bits).
            const std::uint32_t want = 0xFF000000u | (((c >> 16) & 0xF8) + 7) << 16 |
                                       (((c >> 8) & 0xF8) + 7) << 8 | ((c & 0xF8) + 7);
            ASSERT_EQ(b.Pixel32(x, y), want) << x << "," << y;
        }
    }
}

}  // namespace
