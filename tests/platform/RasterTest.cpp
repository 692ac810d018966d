/*
 * Checks two triangle rasterisers, a stepping one and a reference, on 16-bit pixels. The Raster
 * suite runs its cases on both through a function pointer and compares them with values worked out
 * by hand or by a separate coverage rule. The RasterAgreement tests give two canvases the same
 * random pixels, draw one scene with a rasteriser on each and demand equal buffers, so a change to
 * rounding or edge rules in one must be matched in the other. The last test draws through a
 * device, a vertex buffer and a surface.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/Raster.h"
#include "platform/RasterDevice.h"

using platform::BlendFactor;
using platform::CullMode;
using platform::PixelFormat16;
using platform::RasterState;
using platform::RasterTarget;
using platform::RasterTexture;
using platform::TextureOp;
using platform::TLVertex;

namespace {

// Owns the pixels that its target points into, so a copied Canvas would still draw into the
// original's storage. The pitch counts pixels and is by default three more than the width, so code
// that confuses pitch with width lands on the wrong pixels.
struct Canvas {
    Canvas(int w, int h, std::uint16_t fill = 0, PixelFormat16 f = PixelFormat16::Rgb565,
           int extraPitch = 3)
        : pixels(static_cast<std::size_t>((w + extraPitch) * h), fill) {
        target = {pixels.data(), w + extraPitch, w, h, f};
    }
    std::uint16_t& At(int x, int y) {
        return pixels[static_cast<std::size_t>(y * target.pitch + x)];
    }
    std::vector<std::uint16_t> pixels;
    RasterTarget target;
};

// Like Canvas, keeps the storage and a view pointing into it, so the object must outlive each
// RasterState that holds the address of its view. Rows are packed without padding, and the vector
// must hold w * h texels.
struct Texture {
    Texture(int w, int h, std::vector<std::uint16_t> t, PixelFormat16 f = PixelFormat16::Rgb565)
        : texels(std::move(t)) {
        view = {texels.data(), w, w, h, f};
    }
    std::vector<std::uint16_t> texels;
    RasterTexture view;
};

// Packs without masking, so r5 and b5 must stay within 0 to 31 and g6 within 0 to 63, or they
// spill into the neighbouring channel. Rgb565(1, 1, 1) is 2048 + 32 + 1 = 0x0821.
constexpr std::uint16_t Rgb565(int r5, int g6, int b5) {
    return static_cast<std::uint16_t>((r5 << 11) | (g6 << 5) | b5);
}

// Corners top-left, top-right, bottom-left, bottom-right with the game's index pattern.
std::vector<TLVertex> Quad(float x0, float y0, float x1, float y1, std::uint32_t diffuse,
                           float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
    return {{x0, y0, 1, 0.5f, diffuse, u0, v0},
            {x1, y0, 1, 0.5f, diffuse, u1, v0},
            {x0, y1, 1, 0.5f, diffuse, u0, v1},
            {x1, y1, 1, 0.5f, diffuse, u1, v1}};
}
// Both triangles run clockwise on screen, with y pointing down, so the default culling keeps them.
// They share the diagonal from top-right (1) to bottom-left (2).
const std::vector<std::uint16_t> kQuadIndices = {0, 1, 2, 1, 3, 2};

using DrawFunction = int (*)(const RasterTarget&, const RasterState&, std::span<const TLVertex>,
                             std::span<const std::uint16_t>);

// The parameter is the rasteriser under test, so each TEST_P body runs once for either function
// and must hold for both.
class Raster : public ::testing::TestWithParam<DrawFunction> {
protected:
    // Hands back the rasteriser's own result: 1 when the input is accepted, even if no pixel
    // changes, and 0 when it is refused.
    int Draw(Canvas& c, const RasterState& s, const std::vector<TLVertex>& v,
             const std::vector<std::uint16_t>& i = kQuadIndices) {
        return GetParam()(c.target, s, v, i);
    }
};

// Source and target are both taken at full weight, so a pixel drawn twice differs from one drawn
// once. The coverage tests use this to catch overlaps.
RasterState Additive() {
    RasterState s;
    s.srcBlend = BlendFactor::One;
    s.dstBlend = BlendFactor::One;
    return s;
}

// The product comes from the source factor alone: the source is scaled by the target colour, and
// the Zero factor drops the old target from the sum.
RasterState Multiply() {
    RasterState s;
    s.srcBlend = BlendFactor::DestColor;
    s.dstBlend = BlendFactor::Zero;
    return s;
}

// Centre (px, py) inside the triangle under the top-left rule, computed independently in
// doubles (the test coordinates are exact binary fractions).
bool Covers(const TLVertex& a, const TLVertex& b, const TLVertex& c, double px, double py) {
    const TLVertex* v[3] = {&a, &b, &c};
    const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    // A negative area means the corners run counter-clockwise on screen. Swapping two of them
    // makes the inside the positive side of each edge, so one sign test serves both windings.
    if (area < 0) {
        std::swap(v[1], v[2]);
    }
    for (int e = 0; e < 3; ++e) {
        const TLVertex& p = *v[(e + 1) % 3];
        const TLVertex& q = *v[(e + 2) % 3];
        const double dx = q.x - p.x, dy = q.y - p.y;
        const double side = dx * (py - p.y) - dy * (px - p.x);
        // With the inside on the positive side and y pointing down, a left edge runs upwards (dy <
        // 0) and a top edge runs to the right. A centre exactly on such an edge counts as inside
        // and on another edge as outside, so two triangles sharing an edge never both claim it.
        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        if (side < 0 || (side == 0 && !topLeft)) {
            return false;
        }
    }
    return true;
}

TEST_P(Raster, CoverageMatchesTheTopLeftRule) {
    struct Row {
        TLVertex a, b, c;
        int expected;  // -1: count with the independent rule only
    };
    auto V = [](float x, float y) { return TLVertex{x, y, 0, 1, 0xFFFFFFFF, 0, 0}; };
    // Pixel centres lie on whole coordinates, which makes the small cases countable: the first
    // triangle holds 10 + 9 + ... + 1 = 55 centres and the second 4 + 3 + 2 + 1 = 10.
    const Row rows[] = {
        {V(0, 0), V(10, 0), V(0, 10), 55},  // x >= 0, y >= 0, x + y < 10
        {V(2, 2), V(6, 2), V(2, 6), 10},
        {V(0.5f, 0.5f), V(20.25f, 3.75f), V(4.5f, 17.0f), -1},
        {V(3.0f, 1.0f), V(3.0f, 1.0f), V(9.0f, 7.0f), 0},  // degenerate
        {V(1.25f, 0.0f), V(30.0f, 0.0f), V(15.0f, 0.0f), 0},
        {V(7.5f, 2.5f), V(12.5f, 12.5f), V(2.5f, 7.5f), -1},
        {V(-5.0f, -5.0f), V(40.0f, 3.0f), V(1.0f, 30.0f), -1},  // clipped at the edges
    };
    for (const Row& r : rows) {
        Canvas c(32, 32);
        RasterState s;
        // With culling off, coverage alone decides what is drawn. Triangles without area are still
        // accepted, so the call returns 1 for them too.
        s.cull = CullMode::None;
        ASSERT_EQ(Draw(c, s, {r.a, r.b, r.c}, {0, 1, 2}), 1);
        int count = 0, expectedCount = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool drawn = c.At(x, y) == 0xFFFF;
                const bool covered = Covers(r.a, r.b, r.c, x, y);
                EXPECT_EQ(drawn, covered)
                    << "triangle " << r.a.x << "," << r.a.y << " pixel " << x << "," << y;
                count += drawn;
                expectedCount += covered;
            }
        }
        // Where a count is given by hand, it also guards Covers, since a mistake shared by Covers
        // and the rasteriser would pass the comparison per pixel.
        EXPECT_EQ(count, r.expected < 0 ? expectedCount : r.expected);
    }
}

TEST_P(Raster, QuadCoversItsPixelsOnce) {
    // A quad from x - h to x + h covers exactly 2h columns; its diagonal is drawn once.
    Canvas c(40, 40);
    const RasterState s = Additive();
    // The colour adds exactly one step to each 565 channel: 8 >> 3, 4 >> 2 and 8 >> 3 are all 1. A
    // gap would leave 0, and a pixel drawn twice would hold Rgb565(2, 2, 2).
    ASSERT_EQ(Draw(c, s, Quad(10, 10, 26, 18, 0xFF080408)), 1);
    int touched = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 10 && x < 26 && y >= 10 && y < 18;
            EXPECT_EQ(c.At(x, y), inside ? Rgb565(1, 1, 1) : 0) << x << "," << y;
            touched += c.At(x, y) != 0;
        }
    }
    EXPECT_EQ(touched, 16 * 8);
}

TEST_P(Raster, SharedEdgesOfAMeshTouchEveryPixelOnce) {
    // A 6 x 6 grid of quads with jittered inner vertices tiles [0, 60) x [0, 60) exactly.
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> jitter(-2.0f, 2.0f);  // keeps every quad convex
    for (int round = 0; round < 60; ++round) {
        std::vector<TLVertex> v;
        for (int j = 0; j <= 6; ++j) {
            for (int i = 0; i <= 6; ++i) {
                float x = i * 10.0f, y = j * 10.0f;
                // Vertices on the left and right border keep their x, and those on the top and
                // bottom border their y. They may slide along the border but never leave it, so
                // the outline stays an exact square and the expected area is known.
                if (i > 0 && i < 6) {
                    x += std::round(jitter(gen) * 16) / 16;
                }
                if (j > 0 && j < 6) {
                    y += std::round(jitter(gen) * 16) / 16;
                }
                // Even rounds stay on sixteenths of a pixel. Odd rounds add up to 2/7 of a pixel
                // in x, so vertices fall between those steps and the shared edges must still agree
                // after any rounding.
                if (round % 2 == 1) {  // off the subpixel grid too
                    x += (i > 0 && i < 6) ? jitter(gen) / 7 : 0;
                }
                v.push_back({x, y, 0, 1, 0xFF080408, 0, 0});
            }
        }
        std::vector<std::uint16_t> idx;
        for (int j = 0; j < 6; ++j) {
            for (int i = 0; i < 6; ++i) {
                const std::uint16_t tl = static_cast<std::uint16_t>(j * 7 + i), tr = tl + 1,
                                    bl = tl + 7, br = tl + 8;
                // The diagonal alternates like a chessboard: cells with an odd i + j are split
                // from top-right to bottom-left, the others from top-left to bottom-right. All
                // triangles stay clockwise, as the default culling requires.
                if ((i + j) % 2) {
                    idx.insert(idx.end(), {tl, tr, bl, tr, br, bl});
                } else {
                    idx.insert(idx.end(), {tl, tr, br, tl, br, bl});
                }
            }
        }
        Canvas c(64, 64);
        ASSERT_EQ(Draw(c, Additive(), v, idx), 1);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const bool inside = x < 60 && y < 60;
                ASSERT_EQ(c.At(x, y), inside ? Rgb565(1, 1, 1) : 0)
                    << "round " << round << " pixel " << x << "," << y;
            }
        }
    }
}

TEST_P(Raster, CullsCounterClockwiseByDefault) {
    Canvas c(16, 16);
    const std::vector<TLVertex> ccw = {{1, 1, 0, 1, 0xFFFFFFFF, 0, 0},
                                       {1, 12, 0, 1, 0xFFFFFFFF, 0, 0},
                                       {12, 1, 0, 1, 0xFFFFFFFF, 0, 0}};
    RasterState s;
    ASSERT_EQ(Draw(c, s, ccw, {0, 1, 2}), 1);
    // Pixel (3, 3) is well inside the triangle, whose long side runs along x + y = 13, so a 0 here
    // can only come from culling.
    EXPECT_EQ(c.At(3, 3), 0);
    s.cull = CullMode::Clockwise;
    ASSERT_EQ(Draw(c, s, ccw, {0, 1, 2}), 1);
    EXPECT_EQ(c.At(3, 3), 0xFFFF);
    // A fresh canvas is needed because the previous draw already left 0xFFFF at (3, 3), which
    // would hide whether this triangle was dropped.
    Canvas d(16, 16);
    ASSERT_EQ(Draw(d, s, ccw, {0, 2, 1}), 1);  // the clockwise order is dropped now
    EXPECT_EQ(d.At(3, 3), 0);
}

TEST_P(Raster, AdditiveBlendSaturatesPerChannel) {
    struct Row {
        std::uint16_t background;
        std::uint32_t diffuse;
        std::uint16_t expected;
    };
    // Channels are widened to eight bits by repeating their top bits, added, held at 255 and
    // packed by dropping low bits. Red 28 becomes 28 * 8 + 7 = 231, and a blue sum of 65 packs to
    // 65 >> 3 = 8. The second row has zero alpha and still adds fully, so alpha takes no part.
    const Row rows[] = {
        // 231,162,33 + 64,128,32 -> 255 (sat), 255 (sat), 65
        {Rgb565(28, 40, 4), 0xFF408020, Rgb565(31, 63, 8)},
        // 66,130,66 + 16,8,16 -> 82,138,82
        {Rgb565(8, 32, 8), 0x00100810, Rgb565(10, 34, 10)},
        {Rgb565(31, 0, 0), 0xFF00FF00, Rgb565(31, 63, 0)},
        {Rgb565(31, 63, 31), 0xFFFFFFFF, Rgb565(31, 63, 31)},
    };
    for (const Row& r : rows) {
        Canvas c(8, 8, r.background);
        ASSERT_EQ(Draw(c, Additive(), Quad(0, 0, 8, 8, r.diffuse)), 1);
        EXPECT_EQ(c.At(4, 4), r.expected) << std::hex << r.background << " + " << r.diffuse;
    }
}

TEST_P(Raster, BlackAddAndWhiteMultiplyLeaveEveryPixelValue) {
    for (PixelFormat16 f : {PixelFormat16::Rgb565, PixelFormat16::Rgb555}) {
        // Both pairs must be exact no-ops: adding 0 and scaling by 255 / 255. Their alpha bytes
        // differ from each other and must not matter.
        for (const auto& [state, diffuse] :
             {std::pair{Additive(), 0xFF000000u}, std::pair{Multiply(), 0x00FFFFFFu}}) {
            // No extra pitch, so the 256 x 256 canvas holds exactly 65536 pixels, one for each
            // 16-bit value. In Rgb555 the top bit is cleared and each 15-bit value appears twice.
            // Any loss in widening and packing a channel would show up here.
            Canvas c(256, 256, 0, f, 0);
            for (int i = 0; i < 65536; ++i) {
                c.pixels[static_cast<std::size_t>(i)] =
                    static_cast<std::uint16_t>(f == PixelFormat16::Rgb555 ? i & 0x7FFF : i);
            }
            const std::vector<std::uint16_t> before = c.pixels;
            ASSERT_EQ(Draw(c, state, Quad(0, 0, 256, 256, diffuse)), 1);
            EXPECT_EQ(c.pixels, before);
        }
    }
}

TEST_P(Raster, MultiplyBlendScalesTheTarget) {
    struct Row {
        std::uint16_t background;
        std::uint32_t diffuse;
        std::uint16_t expected;
    };
    // The products are cut down, not rounded up, before packing. In the second row green 32 widens
    // to 130, 130 x 128 / 255 gives 65, and 65 >> 2 is 16.
    const Row rows[] = {
        {Rgb565(31, 63, 31), 0xFF80FF00, Rgb565(16, 63, 0)},  // 255 x 128 / 255 = 128
        {Rgb565(16, 32, 16), 0x00808080, Rgb565(8, 16, 8)},   // 132 x 128 / 255 = 66
        {Rgb565(20, 10, 5), 0x00000000, 0},
    };
    for (const Row& r : rows) {
        Canvas c(8, 8, r.background);
        ASSERT_EQ(Draw(c, Multiply(), Quad(0, 0, 8, 8, r.diffuse)), 1);
        EXPECT_EQ(c.At(2, 5), r.expected) << std::hex << r.background << " x " << r.diffuse;
    }
}

TEST_P(Raster, Modulate4xScalesAndClamps) {
    struct Row {
        std::uint16_t texel;
        std::uint32_t diffuse;
        TextureOp op;
        std::uint16_t expected;
    };
    const Row rows[] = {
        {Rgb565(16, 32, 16), 0xFFFFFFFF, TextureOp::Modulate4x, 0xFFFF},  // mid-grey -> white
        {Rgb565(4, 8, 4), 0xFFFFFFFF, TextureOp::Modulate4x, Rgb565(16, 32, 16)},  // 33 -> 132
        {Rgb565(4, 8, 4), 0xFF808080, TextureOp::Modulate4x, Rgb565(8, 16, 8)},    // 33 -> 66
        {Rgb565(31, 8, 0), 0xFF104000, TextureOp::Modulate4x, Rgb565(8, 8, 0)},    // 64, 32
        {Rgb565(16, 32, 16), 0xFFFFFFFF, TextureOp::Modulate, Rgb565(16, 32, 16)},
        {Rgb565(31, 63, 31), 0xFF80FF40, TextureOp::Modulate, Rgb565(16, 63, 8)},
    };
    for (const Row& r : rows) {
        // All four texels are equal, so filtering and addressing cannot influence the result and
        // only the colour operation is tested.
        Texture t(2, 2, std::vector<std::uint16_t>(4, r.texel));
        RasterState s;
        s.texture = &t.view;
        s.colorOp = r.op;
        // The starting value differs from each expected result, so a quad that was not drawn
        // cannot pass.
        Canvas c(8, 8, 0x1234);
        ASSERT_EQ(Draw(c, s, Quad(0, 0, 8, 8, r.diffuse)), 1);
        EXPECT_EQ(c.At(3, 3), r.expected) << std::hex << r.texel << " x " << r.diffuse;
    }
}

TEST_P(Raster, MirrorAddressingRepeatsMirrored) {
    const std::vector<std::uint16_t> texels = {Rgb565(1, 0, 0), Rgb565(5, 0, 0), Rgb565(9, 0, 0),
                                               Rgb565(13, 0, 0)};
    for (PixelFormat16 f : {PixelFormat16::Rgb565, PixelFormat16::Rgb555}) {
        // The texels are packed as 565 but reused unchanged for Rgb555. This works because the
        // largest, 13 << 11 = 0x6800, leaves the top bit clear, and the test compares raw values,
        // not colours.
        Texture t(4, 1, texels, f);
        RasterState s;
        s.texture = &t.view;
        Canvas c(32, 2, 0, f);
        // Pixel centres land on texel centres: pixel x samples texel x - 16 of the plane.
        ASSERT_EQ(Draw(c, s, Quad(-0.5f, -0.5f, 31.5f, 1.5f, 0xFFFFFFFF, -4, 0, 4, 1)), 1);
        // One mirrored period is 8 texels long, forwards and then backwards. The remainder of a
        // negative i is negative in C++, hence the + 8: pixel 5 has i = -11, -11 % 8 = -3, which
        // becomes 5 and selects texel 2.
        const int order[8] = {0, 1, 2, 3, 3, 2, 1, 0};
        for (int x = 0; x < 32; ++x) {
            const int i = x - 16;
            EXPECT_EQ(c.At(x, 0), texels[static_cast<std::size_t>(order[(i % 8 + 8) % 8])])
                << "pixel " << x;
        }
    }
}

TEST_P(Raster, LinearFilteringBlendsNeighbours) {
    Texture t(2, 1, {0, Rgb565(31, 63, 31)});
    RasterState s;
    s.texture = &t.view;
    Canvas c(9, 1);
    // u from 0.25 (texel 0's centre) to 0.75 (texel 1's centre) across pixel centres 0..8.
    ASSERT_EQ(Draw(c, s, Quad(-0.0f, -0.5f, 8.0f, 0.5f, 0xFFFFFFFF, 0.25f, 0, 0.75f, 1)), 1);
    // 0, 32, 64, 96, 128, 159, 191, 223 (8-bit weights), packed by dropping low bits.
    const int red[8] = {0, 4, 8, 12, 16, 19, 23, 27};
    // Across the quad the weight of the white texel is x / 8, so pixel 5 gets 255 * 5 / 8 = 159,
    // and 159 >> 3 = 19. Pixel 8 lies exactly on the right edge, which is not covered, so the loop
    // stops at 7.
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(c.At(x, 0) >> 11, red[x]) << "pixel " << x;
    }
}

TEST_P(Raster, GouraudColour) {
    Canvas c(11, 1);
    // The half-pixel heights put the single row of centres, y = 0, in the middle of the quad. The
    // colours are set afterwards so that left and right corners differ.
    std::vector<TLVertex> v = Quad(0, -0.5f, 10, 0.5f, 0);
    v[0].diffuse = v[2].diffuse = 0xFF000000;
    v[1].diffuse = v[3].diffuse = 0xFFFF0000;
    ASSERT_EQ(Draw(c, RasterState{}, v), 1);
    for (int x = 0; x < 10; ++x) {
        // Red rises by 255 / 10 = 25.5 a pixel and is rounded to the nearest before packing. At x
        // = 5 that is 127.5, rounded to 128 and packed to 16; cutting it to 127 would give 15.
        const int expected = static_cast<int>(std::lround(25.5 * x)) >> 3;
        EXPECT_EQ(c.At(x, 0) >> 11, expected) << "pixel " << x;
        EXPECT_EQ(c.At(x, 0) & 0x7FF, 0) << "pixel " << x;
    }
    // The right edge at x = 10 belongs to no pixel of the quad, so this one keeps its background.
    EXPECT_EQ(c.At(10, 0), 0);
}

TEST_P(Raster, RejectsBadInputAndClipsLargeTriangles) {
    Canvas c(8, 8);
    RasterState s;
    EXPECT_EQ(Draw(c, s, Quad(0, 0, 8, 8, 0xFFFFFFFF), {0, 1, 4}), 0);
    std::vector<TLVertex> bad = Quad(0, 0, 8, 8, 0xFFFFFFFF);
    // Corner 3 belongs to the second triangle only, yet the whole call must be refused.
    bad[3].x = NAN;
    EXPECT_EQ(Draw(c, s, bad), 0);
    // Shows that vertices and indices are checked before the first pixel is written: the first
    // triangle was valid in both refused calls and still left no trace.
    for (std::uint16_t p : c.pixels) {
        ASSERT_EQ(p, 0);
    }
    RasterTexture broken{nullptr, 4, 4, 4, PixelFormat16::Rgb565};
    s.texture = &broken;
    EXPECT_EQ(Draw(c, s, Quad(0, 0, 8, 8, 0xFFFFFFFF)), 0);
    s.texture = nullptr;
    RasterTarget none{};
    // Calls the rasteriser directly, because the Draw helper would pass the canvas's valid target.
    EXPECT_EQ(GetParam()(none, s, Quad(0, 0, 8, 8, 0xFFFFFFFF), kQuadIndices), 0);

    // Beyond the guard band the triangle is dropped; inside it, clipped to the target.
    EXPECT_EQ(Draw(c, s, Quad(-1e7f, -1e7f, 1e7f, 1e7f, 0xFFFFFFFF)), 1);
    // The oversized triangles were skipped, but the call still returned 1: a triangle beyond the
    // guard band is not an input error.
    EXPECT_EQ(c.At(4, 4), 0);
    EXPECT_EQ(Draw(c, s, Quad(-60000, -60000, 60000, 60000, 0xFFFFFFFF)), 1);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            ASSERT_EQ(c.At(x, y), 0xFFFF);
        }
        // Column 8 is the first of the three padding pixels in a row, where a span running one
        // pixel past the right edge would write.
        ASSERT_EQ(c.pixels[static_cast<std::size_t>(y * c.target.pitch + 8)], 0);  // pitch pad
    }
    // Left-over indices beyond whole triangles are ignored.
    EXPECT_EQ(Draw(c, s, Quad(0, 0, 8, 8, 0xFFFFFFFF), {0, 1, 2, 1, 3, 2, 0, 1}), 1);
}

// The name function goes by position, so the order of the two functions in Values must match the
// names below.
INSTANTIATE_TEST_SUITE_P(Both, Raster,
                         ::testing::Values(&platform::DrawIndexedTriangles,
                                           &platform::DrawIndexedTrianglesReference),
                         [](const auto& info) {
                             return info.index == 0 ? std::string("Stepping")
                                                    : std::string("Reference");
                         });

// Random scenes drawn by both rasterisers must agree on every pixel; texture coordinates
// come from the given range (wide ranges mirror, narrow ones stay inside the texture).
void ExpectAgreementOnRandomScenes(unsigned seed, float uvLow, float uvHigh) {
    // A fixed seed repeats the same scenes on each run with a given standard library, so the seed
    // and scene in a failure message are enough to find the case again.
    std::mt19937 gen(seed);
    // Positions reach 20 pixels past each side of the 64 x 64 target, so many triangles have to be
    // clipped.
    std::uniform_real_distribution<float> pos(-20.0f, 84.0f), uv(uvLow, uvHigh);
    std::uniform_int_distribution<std::uint32_t> colour;
    std::uniform_int_distribution<int> pick(0, 2);
    for (int scene = 0; scene < 300; ++scene) {
        const PixelFormat16 f = scene % 2 ? PixelFormat16::Rgb555 : PixelFormat16::Rgb565;
        std::vector<std::uint16_t> texels(16 * 8);
        for (auto& t : texels) {
            t = static_cast<std::uint16_t>(colour(gen));
        }
        Texture tex(16, 8, texels, f);
        RasterState s;
        s.texture = pick(gen) ? &tex.view : nullptr;
        s.colorOp = pick(gen) ? TextureOp::Modulate : TextureOp::Modulate4x;
        // The casts from 0, 1 and 2 depend on how BlendFactor and CullMode are numbered. A new or
        // renumbered value needs a new range here, or it goes untested.
        s.srcBlend = static_cast<BlendFactor>(pick(gen));
        s.dstBlend = static_cast<BlendFactor>(pick(gen));
        s.cull = static_cast<CullMode>(pick(gen));
        std::vector<TLVertex> v(12);
        for (auto& p : v) {
            // A braced list is evaluated from left to right, so the random numbers are drawn in a
            // fixed order.
            p = {pos(gen), pos(gen), 0, 1, colour(gen), uv(gen), uv(gen)};
        }
        std::vector<std::uint16_t> idx(12);
        for (std::size_t i = 0; i < idx.size(); ++i) {
            // Because 5 and 12 have no common factor, the twelve indices use each vertex exactly
            // once, and the scene number shifts the start. Scene 0 gives 0, 5, 10, 3, 8, 1, 6, 11,
            // 4, 9, 2, 7.
            idx[i] = static_cast<std::uint16_t>((i * 5 + static_cast<std::size_t>(scene)) % 12);
        }
        Canvas a(64, 64, 0, f), b(64, 64, 0, f);
        for (std::size_t i = 0; i < a.pixels.size(); ++i) {
            // One random number is assigned to both canvases; two calls would give them different
            // backgrounds. In Rgb555 the unused top bit is random too, so both rasterisers must
            // treat it alike.
            a.pixels[i] = b.pixels[i] = static_cast<std::uint16_t>(colour(gen));
        }
        ASSERT_EQ(platform::DrawIndexedTriangles(a.target, s, v, idx), 1);
        ASSERT_EQ(platform::DrawIndexedTrianglesReference(b.target, s, v, idx), 1);
        // Compares the whole buffers, padding included, so a stray write past the end of a row is
        // caught as well.
        ASSERT_EQ(a.pixels, b.pixels) << "seed " << seed << " scene " << scene;
    }
}

TEST(RasterAgreement, SteppingMatchesReferenceOnRandomScenes) {
    ExpectAgreementOnRandomScenes(2024, -1.5f, 2.5f);
}

TEST(RasterAgreement, SteppingMatchesReferenceWhereTexturesAreNotMirrored) {
    ExpectAgreementOnRandomScenes(77, 0.0f, 0.95f);
}

// Grids of rectangular cells on whole pixels, each split along either diagonal, as the
// lighting draws them (the stepping rasteriser draws such pairs of triangles together):
// cell sizes of powers of two and others, grids reaching past every side of the target,
// cells whose two triangles do not share vertices, either half first, reversed windings,
// and a pair that overlaps rather than splits its rectangle.
TEST(RasterAgreement, SteppingMatchesReferenceOnGridsOfCells) {
    std::mt19937 gen(4711);
    std::uniform_int_distribution<std::uint32_t> colour;
    std::uniform_int_distribution<int> pick(0, 2), size(1, 20), origin(-24, 8), coin(0, 1);
    for (int scene = 0; scene < 400; ++scene) {
        const PixelFormat16 f = scene % 2 ? PixelFormat16::Rgb555 : PixelFormat16::Rgb565;
        const bool powers = scene % 3 != 0;
        // size(gen) % 5 is 0 to 4, so the powers are 1, 2, 4, 8 and 16. Two scenes in three use
        // them, and the rest take any size from 1 to 20.
        const int w = powers ? 1 << (size(gen) % 5) : size(gen);
        const int h = powers ? (coin(gen) ? w : 1 << (size(gen) % 5)) : size(gen);
        // The smallest cells give the largest mesh: 82 x 62 cells of one pixel need 83 x 63 = 5229
        // vertices, plus three for each cell with copies, which still fits 16-bit indices. Larger
        // meshes would have to respect that limit.
        const int cols = 80 / w + 2, rows = 60 / h + 2;
        const int ox = origin(gen), oy = origin(gen);
        RasterState s;
        s.srcBlend = static_cast<BlendFactor>(pick(gen));
        s.dstBlend = static_cast<BlendFactor>(pick(gen));
        s.cull = static_cast<CullMode>(pick(gen));
        std::vector<TLVertex> v;
        for (int j = 0; j <= rows; ++j) {
            for (int i = 0; i <= cols; ++i) {
                v.push_back({static_cast<float>(ox + i * w), static_cast<float>(oy + j * h), 1,
                             0.5f, colour(gen), 0, 0});
            }
        }
        std::vector<std::uint16_t> idx;
        auto vertex = [&](int i, int j) { return static_cast<std::uint16_t>(j * (cols + 1) + i); };
        for (int j = 0; j < rows; ++j) {
            for (int i = 0; i < cols; ++i) {
                const std::uint16_t tl = vertex(i, j), tr = vertex(i + 1, j), bl = vertex(i, j + 1),
                                    br = vertex(i + 1, j + 1);
                // Mixes the layouts evenly without random numbers: 11 is prime, so any 11
                // neighbouring cells in a row meet each case once. Five of the values pick a
                // special layout and the other six fall to the default.
                switch ((i * 7 + j * 3 + scene) % 11) {
                    case 0:  // the second triangle on vertices of its own
                        // The copies go to the end of v, so the positions computed by vertex stay
                        // valid. Their new colours make the shading jump at the diagonal, which
                        // would reveal a rasteriser that took the two halves for one smooth cell.
                        for (std::uint16_t k : {tr, br, bl}) {
                            TLVertex copy = v[k];
                            copy.diffuse = colour(gen);
                            v.push_back(copy);
                        }
                        idx.insert(idx.end(), {tl, tr, bl});
                        // Counts back from the end to reach the copies in the order they were
                        // added: top-right, bottom-right, bottom-left.
                        for (int k = 3; k > 0; --k) {
                            idx.push_back(static_cast<std::uint16_t>(v.size() - k));
                        }
                        break;
                    case 1:  // wound the other way
                        idx.insert(idx.end(), {tl, bl, tr, tr, bl, br});
                        break;
                    case 3:  // the right half first
                        idx.insert(idx.end(), {tr, br, bl, tl, tr, bl});
                        break;
                    case 4:
                        idx.insert(idx.end(), {tl, tr, br, tl, br, bl});
                        break;
                    case 2:  // both halves hold the top-left corner: they overlap
                        // The top quarter of the cell is drawn twice and the bottom quarter not at
                        // all, so drawing this pair as a full rectangle would give a different
                        // picture.
                        idx.insert(idx.end(), {tl, tr, bl, tl, tr, br});
                        break;
                    default:
                        if ((i + j) % 2) {
                            idx.insert(idx.end(), {tl, tr, bl, tr, br, bl});
                        } else {
                            // Unlike the odd cells, this one is split from the top-left corner and
                            // lists its lower left half first.
                            idx.insert(idx.end(), {tl, br, bl, tl, tr, br});
                        }
                        break;
                }
            }
        }
        Canvas a(77, 53, 0, f), b(77, 53, 0, f);
        for (std::size_t i = 0; i < a.pixels.size(); ++i) {
            a.pixels[i] = b.pixels[i] = static_cast<std::uint16_t>(colour(gen));
        }
        ASSERT_EQ(platform::DrawIndexedTriangles(a.target, s, v, idx), 1);
        ASSERT_EQ(platform::DrawIndexedTrianglesReference(b.target, s, v, idx), 1);
        ASSERT_EQ(a.pixels, b.pixels) << "scene " << scene << " cells " << w << " x " << h;
    }
}

// Rows of cells 8 or 16 pixels wide lying inside the target, as the light grid draws them
// (the stepping rasteriser draws such a row sixteen pixels at a time down all its rows):
// odd and even counts of cells, rows broken by a lone triangle, either diagonal and
// either half first, every blend and both formats.
TEST(RasterAgreement, SteppingMatchesReferenceOnRowsOfWholeCells) {
    std::mt19937 gen(2027);
    std::uniform_int_distribution<std::uint32_t> colour;
    std::uniform_int_distribution<int> pick(0, 2), height(1, 20), count(1, 9), shift(0, 7),
        layout(0, 9);
    for (int scene = 0; scene < 240; ++scene) {
        const PixelFormat16 f = scene % 2 ? PixelFormat16::Rgb555 : PixelFormat16::Rgb565;
        // Scenes 0 and 1 of each four use 8 and the next two 16, so both widths meet both pixel
        // formats.
        const int w = scene % 4 < 2 ? 8 : 16;
        const int h = scene % 3 == 0 ? w : height(gen);
        const int cols = count(gen), rows = 3;
        // The offsets are never negative, so the grid starts inside the target and its rows are
        // not cut at the left or top.
        const int ox = shift(gen), oy = shift(gen);
        RasterState s;
        s.srcBlend = static_cast<BlendFactor>(pick(gen));
        s.dstBlend = static_cast<BlendFactor>(pick(gen));
        s.cull = static_cast<CullMode>(pick(gen));
        std::vector<TLVertex> v;
        for (int j = 0; j <= rows; ++j) {
            for (int i = 0; i <= cols; ++i) {
                v.push_back({static_cast<float>(ox + i * w), static_cast<float>(oy + j * h), 1,
                             0.5f, colour(gen), 0, 0});
            }
        }
        std::vector<std::uint16_t> idx;
        auto vertex = [&](int i, int j) { return static_cast<std::uint16_t>(j * (cols + 1) + i); };
        for (int j = 0; j < rows; ++j) {
            for (int i = 0; i < cols; ++i) {
                const std::uint16_t tl = vertex(i, j), tr = vertex(i + 1, j), bl = vertex(i, j + 1),
                                    br = vertex(i + 1, j + 1);
                // Half of the draws, 5 to 9, give the plain layout, so runs of equal cells are
                // common while the other layouts still interrupt them.
                switch (layout(gen)) {
                    case 0:  // a lone triangle in the middle of the row
                        // The lower right half keeps its background, so a run drawn as whole cells
                        // across this place would differ from the reference.
                        idx.insert(idx.end(), {tl, tr, bl});
                        break;
                    case 1:
                        idx.insert(idx.end(), {tr, br, bl, tl, tr, bl});
                        break;
                    case 2:
                        idx.insert(idx.end(), {tl, bl, tr, tr, bl, br});
                        break;
                    case 3:
                    case 4:
                        idx.insert(idx.end(), {tl, br, bl, tl, tr, br});
                        break;
                    default:
                        idx.insert(idx.end(), {tl, tr, bl, tr, br, bl});
                        break;
                }
            }
        }
        // The last row of cells runs past the bottom, or the row's end past the right edge.
        const int width = ox + cols * w + (scene % 5 == 0 ? -3 : shift(gen));
        // Cuts the last row of cells once h is 3 or more: with h = 8 and oy = 0 the target has 16
        // + 4 + 1 = 21 lines for 24 lines of cells. With h of 1 or 2 the grid fits.
        const int heightPx = oy + (rows - 1) * h + h / 2 + 1;
        Canvas a(width, heightPx, 0, f), b(width, heightPx, 0, f);
        for (std::size_t i = 0; i < a.pixels.size(); ++i) {
            a.pixels[i] = b.pixels[i] = static_cast<std::uint16_t>(colour(gen));
        }
        ASSERT_EQ(platform::DrawIndexedTriangles(a.target, s, v, idx), 1);
        ASSERT_EQ(platform::DrawIndexedTrianglesReference(b.target, s, v, idx), 1);
        ASSERT_EQ(a.pixels, b.pixels) << "scene " << scene << " cells " << w << " x " << h;
    }
}

// Textured quads in one colour whose texture runs along the axes, as the flames and
// coronas are drawn (the stepping rasteriser works out their taps per column and per row):
// positions on and off whole pixels, reaching past the target, mirrored and plain
// coordinates, both texture operations and every blend.
TEST(RasterAgreement, SteppingMatchesReferenceOnAxisAlignedTexturedQuads) {
    std::mt19937 gen(99);
    std::uniform_int_distribution<std::uint32_t> colour;
    std::uniform_int_distribution<int> pick(0, 2), corner(-30, 90), side(1, 70), texSize(1, 40);
    std::uniform_real_distribution<float> uv(-1.5f, 2.5f), frac(0.0f, 1.0f);
    for (int scene = 0; scene < 300; ++scene) {
        const PixelFormat16 f = scene % 2 ? PixelFormat16::Rgb555 : PixelFormat16::Rgb565;
        // Sizes from 1 to 40 include single texels and sizes that are not powers of two, so
        // wrapping cannot rely on bit masks.
        const int tw = texSize(gen), th = texSize(gen);
        std::vector<std::uint16_t> texels(static_cast<std::size_t>(tw * th));
        for (auto& t : texels) {
            t = static_cast<std::uint16_t>(colour(gen));
        }
        Texture tex(tw, th, texels, f);
        RasterState s;
        s.texture = &tex.view;
        s.colorOp = pick(gen) ? TextureOp::Modulate : TextureOp::Modulate4x;
        s.srcBlend = static_cast<BlendFactor>(pick(gen));
        s.dstBlend = static_cast<BlendFactor>(pick(gen));
        const bool whole = scene % 3 != 0;
        // Takes a fraction in one scene out of three. The sides added below are whole numbers, so
        // opposite edges share the same fraction.
        auto at = [&] { return static_cast<float>(corner(gen)) + (whole ? 0.0f : frac(gen)); };
        const float x0 = at(), y0 = at();
        const float x1 = x0 + static_cast<float>(side(gen)),
                    y1 = y0 + static_cast<float>(side(gen));
        const bool plain = scene % 4 == 0;
        // The ends are drawn independently, so u0 may exceed u1 and the texture then runs
        // backwards across the quad; the same goes for v.
        const float u0 = plain ? 0.0f : uv(gen), u1 = plain ? 1.0f : uv(gen);
        const float v0 = plain ? 0.0f : uv(gen), v1 = plain ? 0.96875f : uv(gen);
        // White, and colours with full and nearly full channels, take shortcuts.
        const std::uint32_t diffuse = scene % 5 == 0   ? 0xFFFFFFFFu
                                      : scene % 5 == 1 ? 0xFFFFFE00u | (colour(gen) & 0xFF)
                                                       : colour(gen);
        // All four corners share one colour and the quad is clockwise, so the default culling
        // keeps it.
        const std::vector<TLVertex> v = Quad(x0, y0, x1, y1, diffuse, u0, v0, u1, v1);
        Canvas a(71, 60, 0, f), b(71, 60, 0, f);
        for (std::size_t i = 0; i < a.pixels.size(); ++i) {
            a.pixels[i] = b.pixels[i] = static_cast<std::uint16_t>(colour(gen));
        }
        ASSERT_EQ(platform::DrawIndexedTriangles(a.target, s, v, kQuadIndices), 1);
        ASSERT_EQ(platform::DrawIndexedTrianglesReference(b.target, s, v, kQuadIndices), 1);
        ASSERT_EQ(a.pixels, b.pixels) << "scene " << scene;
    }
}

TEST(RasterDevice, DrawsUnlockedVertexBuffersIntoItsSurface) {
    platform::SurfaceHost host;
    platform::Surface* back = nullptr;
    ASSERT_EQ(host.CreateSurface(8, 8, platform::SurfaceKind::BackBuffer, &back), platform::DD_OK);
    platform::SoftwareRasterDevice device(*back, PixelFormat16::Rgb565);
    platform::VertexBuffer buffer(8);
    TLVertex* v = buffer.Lock();
    ASSERT_NE(v, nullptr);
    // A second Lock without an Unlock in between must yield null instead of another pointer.
    EXPECT_EQ(buffer.Lock(), nullptr);
    const auto quad = Quad(0, 0, 4, 4, 0xFFFFFFFF);
    // The quad fills slots 4 to 7 of the 8, so the draws below also test the base offset: their
    // indices 0 to 3 count from vertex 4.
    std::copy(quad.begin(), quad.end(), v + 4);
    RasterState s;
    EXPECT_EQ(device.DrawIndexedPrimitiveVB(s, buffer, 4, 4, kQuadIndices), 0);  // locked
    buffer.Unlock();
    // 4 + 5 = 9 exceeds the 8 vertices, so the range is refused even though the indices themselves
    // stay below 4.
    EXPECT_EQ(device.DrawIndexedPrimitiveVB(s, buffer, 4, 5, kQuadIndices), 0);  // past the end
    EXPECT_EQ(device.DrawIndexedPrimitiveVB(s, buffer, -1, 4, kQuadIndices), 0);
    EXPECT_EQ(device.DrawIndexedPrimitiveVB(s, buffer, 4, 4, kQuadIndices), 1);
    const auto pixels = back->Pixels();
    // (3, 3) is the last pixel inside the 4 x 4 quad and (4, 4) the first one beyond its corner.
    // The index arithmetic shows that Pitch counts pixels here.
    EXPECT_EQ(pixels[3 * back->Pitch() + 3], 0xFFFF);
    EXPECT_EQ(pixels[4 * back->Pitch() + 4], 0);

    // A lost target draws nothing.
    host.SetActive(false);
    // The same call returned 1 above, so the inactive host alone accounts for the 0.
    EXPECT_EQ(device.DrawIndexedPrimitiveVB(s, buffer, 4, 4, kQuadIndices), 0);
}

}  // namespace
