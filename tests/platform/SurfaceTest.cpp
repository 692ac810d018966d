/*
 * Checks 16-bit surfaces made by a SurfaceHost: clipping, colour keys, overlapping copies, loss
 * and restore, and the PNG writer for 16-bit pixels. The blit tests fill a source with values that
 * tell where each pixel came from, copy it with BltFast and compare the destination with a result
 * worked out pixel by pixel. PaddedHost makes rows longer than the picture, so pixels are
 * addressed as y * Pitch() + x. The PNG tests write a file and read it back through ReadPng.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/Png.h"
#include "platform/Surface.h"
#include "platform/Video.h"
#include "support/TestSupport.h"

namespace {

using platform::DD_OK;
using platform::Rect;
using platform::Surface;
using platform::SurfaceHost;
using platform::SurfaceKind;

// Adds three pixels to each row, so code that steps by width instead of pitch lands on the wrong
// pixel.
class PaddedHost : public SurfaceHost {
protected:
    int PitchFor(int width) const override { return width + 3; }
};

// Source pixel values name their own position: 1000 + y * 100 + x.
Surface* MakeSource(SurfaceHost& host, int w, int h) {
    Surface* s = nullptr;
    EXPECT_EQ(host.CreateSurface(w, h, SurfaceKind::Plain, &s), DD_OK);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // For the 8 x 6 source the values run from 1000 to 1507. They are unique while x stays
            // below 100, and never 0, the value of an untouched destination.
            s->Pixels()[y * s->Pitch() + x] = static_cast<std::uint16_t>(1000 + y * 100 + x);
        }
    }
    return s;
}

TEST(SurfaceBlit, ClipsAtEveryEdgeOfBothSurfaces) {
    // The right and bottom edges are exclusive. Clipping one side moves the other along: at x = -3
    // the destination columns 0 to 4 receive the source columns 3 to 7.
    struct Case {
        const char* what;
        int x, y;
        Rect src;
        // Expected copied area on the destination and the source corner it starts from.
        int dx0, dy0, dx1, dy1, sx0, sy0;
    };
    // Destination 20 x 10, source 8 x 6.
    const Case cases[] = {
        {"inside", 3, 2, {0, 0, 8, 6}, 3, 2, 11, 8, 0, 0},
        {"left edge", -3, 1, {0, 0, 8, 6}, 0, 1, 5, 7, 3, 0},
        {"right edge", 15, 0, {0, 0, 8, 6}, 15, 0, 20, 6, 0, 0},
        {"top edge", 0, -4, {0, 0, 8, 6}, 0, 0, 8, 2, 0, 4},
        {"bottom edge", 2, 7, {1, 1, 5, 6}, 2, 7, 6, 10, 1, 1},
        {"negative source left", 4, 0, {-2, 0, 3, 2}, 6, 0, 9, 2, 0, 0},
        {"source past its surface", 0, 0, {5, 3, 12, 9}, 0, 0, 3, 3, 5, 3},
        {"all corners", -1, -1, {0, 0, 8, 6}, 0, 0, 7, 5, 1, 1},
    };
    // A source rectangle outside its own surface is clipped too. In "negative source left" the
    // rectangle starts at -2, so the copy at x = 4 begins two columns later, at 6, with source
    // column 0, and is 3 wide.
    for (const Case& c : cases) {
        PaddedHost host;
        Surface* dst = nullptr;
        ASSERT_EQ(host.CreateSurface(20, 10, SurfaceKind::Plain, &dst), DD_OK);
        Surface* src = MakeSource(host, 8, 6);
        ASSERT_EQ(dst->BltFast(c.x, c.y, *src, &c.src, false), DD_OK) << c.what;
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 20; ++x) {
                // Each destination pixel is either inside the expected area and holds the value of
                // its source position, or has kept its initial 0.
                const bool inside = x >= c.dx0 && x < c.dx1 && y >= c.dy0 && y < c.dy1;
                const int want =
                    inside ? 1000 + (c.sy0 + y - c.dy0) * 100 + (c.sx0 + x - c.dx0) : 0;
                ASSERT_EQ(dst->Pixels()[y * dst->Pitch() + x], want)
                    << c.what << " at " << x << "," << y;
            }
            // The padding past the width is never written.
            for (int x = 20; x < dst->Pitch(); ++x) {
                ASSERT_EQ(dst->Pixels()[y * dst->Pitch() + x], 0) << c.what;
            }
        }
    }
}

// Having nothing to copy is a success, not an error: BltFast returns DD_OK and leaves the
// destination as it was.
TEST(SurfaceBlit, EmptyInvertedOrOutsideRectanglesCopyNothing) {
    // The last rows come from hostile sprite files: extremes of the int range.
    const Rect rects[] = {{4, 0, 4, 6},
                          {5, 0, 2, 6},
                          {0, 5, 8, 1},
                          {9, 0, 12, 6},
                          {0, 0, 8, 6},
                          {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                          {0, 0, INT_MAX, INT_MAX},
                          {0, 0, 8, 6}};
    // The extremes would overflow plain int arithmetic: INT_MAX - INT_MIN has no int value, nor
    // has INT_MAX + 8, the right edge in the last row.
    const int positions[][2] = {
        {0, 0}, {0, 0}, {0, 0}, {0, 0}, {25, 0}, {5, 5}, {INT_MIN, INT_MIN}, {INT_MAX, 0}};
    for (int i = 0; i < 8; ++i) {
        SurfaceHost host;
        Surface* dst = nullptr;
        ASSERT_EQ(host.CreateSurface(20, 10, SurfaceKind::Plain, &dst), DD_OK);
        Surface* src = MakeSource(host, 8, 6);
        EXPECT_EQ(dst->BltFast(positions[i][0], positions[i][1], *src, &rects[i], false), DD_OK);
        for (std::uint16_t v : dst->Pixels()) {
            ASSERT_EQ(v, 0) << i;
        }
    }
}

TEST(SurfaceBlit, ColourKeySkipsKeyPixelsOnlyWhenAsked) {
    SurfaceHost host;
    Surface* dst = nullptr;
    Surface* src = nullptr;
    ASSERT_EQ(host.CreateSurface(4, 1, SurfaceKind::Plain, &dst), DD_OK);
    ASSERT_EQ(host.CreateSurface(4, 1, SurfaceKind::Plain, &src), DD_OK);
    const std::uint16_t row[4] = {0xF81F, 1, 0xF81F, 2};
    std::copy(row, row + 4, src->Pixels().begin());
    dst->Fill(nullptr, 7);
    // The key belongs to the source surface; the last argument of BltFast decides whether a copy
    // uses it.
    src->SetColorKey(0xF81F);
    ASSERT_EQ(dst->BltFast(0, 0, *src, nullptr, true), DD_OK);
    const std::uint16_t keyed[4] = {7, 1, 7, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dst->Pixels()[i], keyed[i]) << i;
    }
    // The key is still set, yet this copy writes the key pixels as well. A null rectangle stands
    // for the whole source.
    ASSERT_EQ(dst->BltFast(0, 0, *src, nullptr, false), DD_OK);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dst->Pixels()[i], row[i]) << i;
    }
}

// The keyed copy works on several pixels at a time: every width and start, including the
// odd pixels after the last full group, must match a pixel-by-pixel copy.
TEST(SurfaceBlit, ColourKeyAtEveryWidthAndStartMatchesAPixelByPixelCopy) {
    constexpr std::uint16_t kKey = 0xF81F;
    for (int w = 1; w <= 27; ++w) {
        for (int start = 0; start < 3; ++start) {
            PaddedHost host;
            Surface* dst = nullptr;
            Surface* src = nullptr;
            ASSERT_EQ(host.CreateSurface(40, 1, SurfaceKind::Plain, &dst), DD_OK);
            ASSERT_EQ(host.CreateSurface(30, 1, SurfaceKind::Plain, &src), DD_OK);
            for (int i = 0; i < 30; ++i) {
                // Since 7 leaves remainder 1 by 3, every third pixel is a key and the pattern
                // shifts with the width. For w = 1 the keys are at 2, 5, 8 and so on. The other
                // values stay at or below 30, apart from the destination's 500 to 539.
                src->Pixels()[i] = (i * 7 + w) % 3 == 0 ? kKey : static_cast<std::uint16_t>(i + 1);
            }
            for (int i = 0; i < 40; ++i) dst->Pixels()[i] = static_cast<std::uint16_t>(500 + i);
            src->SetColorKey(kKey);
            // The largest right edge is 2 + 27 = 29, still within the 30-pixel source.
            const Rect r{start, 0, start + w, 1};
            ASSERT_EQ(dst->BltFast(5, 0, *src, &r, true), DD_OK);
            for (int x = 0; x < 40; ++x) {
                const int sx = x - 5 + start;
                // The range tests come first because sx can lie outside the source: at x = 0 and
                // start 0 it is -5.
                const bool copied = x >= 5 && x < 5 + w && src->Pixels()[sx] != kKey;
                ASSERT_EQ(dst->Pixels()[x], copied ? src->Pixels()[sx] : 500 + x)
                    << "width " << w << " start " << start << " x " << x;
            }
        }
    }
}

TEST(SurfaceBlit, OverlappingCopyOnOneSurface) {
    SurfaceHost host;
    Surface* s = MakeSource(host, 8, 6);
    // Rows 0 to 3 go to rows 2 to 5, so rows 2 and 3 are both read and written. A plain top-down
    // copy would overwrite row 2 before reading it for row 4.
    const Rect r{0, 0, 8, 4};
    ASSERT_EQ(s->BltFast(1, 2, *s, &r, false), DD_OK);
    EXPECT_EQ(s->Pixels()[5 * s->Pitch() + 1], 1000 + 3 * 100 + 0);
    // Moving right by one pushes source column 7 off the surface; column 7 receives column 6, here
    // 1006.
    EXPECT_EQ(s->Pixels()[2 * s->Pitch() + 7], 1000 + 0 * 100 + 6);
}

TEST(SurfaceHostTest, LossRestoreAndRelease) {
    SurfaceHost host;
    Surface* plain = nullptr;
    Surface* system = nullptr;
    ASSERT_EQ(host.CreateSurface(4, 4, SurfaceKind::Plain, &plain), DD_OK);
    ASSERT_EQ(host.CreateSurface(4, 4, SurfaceKind::System, &system), DD_OK);
    // Two surfaces of 4 x 4 pixels at 2 bytes each: 2 * 32.
    EXPECT_EQ(host.BytesHeld(), 64u);
    // Deactivating the host loses the plain surface but not the system one.
    host.SetActive(false);
    std::uint16_t* px = nullptr;
    int pitch = 0;
    EXPECT_EQ(plain->Lock(&px, &pitch), platform::DDERR_SURFACELOST);
    // A lost source fails the copy even though the destination is usable.
    EXPECT_EQ(system->BltFast(0, 0, *plain, nullptr, false), platform::DDERR_SURFACELOST);
    EXPECT_EQ(system->Lock(&px, &pitch), DD_OK);
    EXPECT_EQ(pitch, 4);
    system->Unlock();
    host.SetActive(true);
    // Activating alone is not relied on; the surfaces are restored before the plain one is locked
    // again.
    EXPECT_EQ(host.RestoreAllSurfaces(), DD_OK);
    EXPECT_EQ(plain->Lock(&px, &pitch), DD_OK);
    plain->Release();
    EXPECT_EQ(host.SurfaceCount(), 1);
    Surface* none = nullptr;
    EXPECT_EQ(host.CreateSurface(0, 4, SurfaceKind::Plain, &none), platform::DDERR_INVALIDPARAMS);
    // A refused size leaves the caller's pointer null.
    EXPECT_EQ(none, nullptr);
}

// Decodes a PNG into one 0xRRGGBB value per pixel and drops the alpha. On a decoding failure it
// returns false and leaves the outputs untouched.
bool ReadPng(const std::string& path, int* w, int* h, std::vector<std::uint32_t>* rgb) {
    const std::string bytes = testsupport::ReadFile(path);
    auto image = platform::DecodePng(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (!image) {
        return false;
    }
    *w = image->width;
    *h = image->height;
    rgb->clear();
    for (std::size_t i = 0; i + 3 < image->pixels.size(); i += 4) {
        const std::uint8_t* p = image->pixels.data() + i;
        rgb->push_back(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
    }
    return true;
}

TEST(Png16, WritesBitReplicatedChannels) {
    testsupport::TempDir dir;
    // The third value of each row is padding. Reading without the pitch would take it as the first
    // pixel of row two.
    const std::uint16_t px[2 * 3] = {0xFFFF, 0x0000, 0, 0x8410, 0x001F, 0};  // pitch 3
    ASSERT_TRUE(platform::WritePng16(dir / "a.png", px, 2, 2, 3, false));
    int w = 0, h = 0;
    std::vector<std::uint32_t> rgb;
    ASSERT_TRUE(ReadPng(dir / "a.png", &w, &h, &rgb));
    ASSERT_EQ(w, 2);
    ASSERT_EQ(h, 2);
    EXPECT_EQ(rgb[0], 0xFFFFFFu);
    EXPECT_EQ(rgb[1], 0u);
    // The top bits are repeated below to fill 8 bits: 16 << 3 | 16 >> 2 is 132, and 32 << 2 | 32
    // >> 4 is 130.
    EXPECT_EQ(rgb[2], 0x848284u);  // r 16 -> 0x84, g 32 -> 0x82, b 16 -> 0x84
    EXPECT_EQ(rgb[3], 0x0000FFu);
    // 5-5-5: 0x7FFF is white, bit 15 ignored.
    const std::uint16_t px555[1] = {0x7C00};
    // The last argument selects 5-5-5, where 0x7C00 is full red. Read as 5-6-5 it would be red 15
    // and green 32.
    ASSERT_TRUE(platform::WritePng16(dir / "b.png", px555, 1, 1, 1, true));
    ASSERT_TRUE(ReadPng(dir / "b.png", &w, &h, &rgb));
    EXPECT_EQ(rgb[0], 0xFF0000u);
}

}  // namespace
