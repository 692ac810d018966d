/*
 * Tests an image scaler from the bottom up, then the table of surfaces it works on. The first
 * tests call the two filter functions and the contributor lists (which source pixels feed a target
 * pixel, and how strongly) directly. Later ones push 8-bit planes through Zoom and compare the
 * results, so a wrong weight can be traced to the tests above. The surface tests share one global
 * table and reset it before use, which is why the handles they expect start at 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render3d/ErrorText.h"
#include "render3d/SmoothStretch.h"
#include "render3d/Surface.h"

namespace {

using Plane = std::vector<std::uint8_t>;

// Scales one tightly packed plane, with the row pitch equal to the width. The output starts as
// 0xCD, so a sample the scaler skips stands out against the expected values.
Plane Zoom(const Plane& src, int sw, int sh, int dw, int dh) {
    Plane out(static_cast<std::size_t>(dw) * dh, 0xCD);
    Plane in = src;  // exact sizes, so ASan sees any access outside
    R3dPlaneImage s{sw, sh, in.data(), sw};
    R3dPlaneImage d{dw, dh, out.data(), dw};
    EXPECT_EQ(_r3d_Zoom(&d, &s), 1);
    return out;
}

TEST(SmoothStretch, FilterWeights) {
    struct Row {
        float t, mitchell;
    } rows[] = {{0.0f, 0.8888889f},  {1.0f, 0.0555556f},   {-1.0f, 0.0555556f}, {0.5f, 0.5347223f},
                {1.5f, -0.0347221f}, {-1.5f, -0.0347221f}, {2.0f, 0.0f},        {2.5f, 0.0f}};
    for (const Row& row : rows)
        EXPECT_NEAR(_r3d_MitchellFilter(row.t), row.mitchell, 1e-7) << row.t;
    // sin(x)/x has no value at 0, so the filter must return exactly 1 there. At 1 the float sine
    // only comes close to 0, hence the tolerance, while from 3 outwards the result must be exactly
    // 0.
    EXPECT_EQ(_r3d_Lanczos3Filter(0.0f), 1.0f);
    EXPECT_NEAR(_r3d_Lanczos3Filter(0.5f), 0.6079271f, 1e-6);
    EXPECT_NEAR(_r3d_Lanczos3Filter(1.0f), 0.0f, 1e-6);
    EXPECT_EQ(_r3d_Lanczos3Filter(3.0f), 0.0f);
    EXPECT_EQ(_r3d_Lanczos3Filter(-3.5f), 0.0f);
}

TEST(SmoothStretch, OneToOneAxisIsStillFiltered) {
    // The weights at distance 0 and 1 are 8/9 and 1/18: 255 * 8/9 = 226.7 and 255 / 18 = 14.2, cut
    // down to 226 and 14.
    EXPECT_EQ(Zoom({0, 0, 255, 0, 0}, 5, 1, 5, 1), (Plane{0, 14, 226, 14, 0}));
    // The weights must add up to 1 closely enough that dropping the fraction does not turn v into
    // v - 1, on either axis.
    for (int v = 0; v < 256; ++v) {
        const Plane uniform(7 * 3, static_cast<std::uint8_t>(v));
        ASSERT_EQ(Zoom(uniform, 7, 3, 7, 3), uniform) << v;
    }
}

TEST(SmoothStretch, DoublingUsesHalfPixelMitchellWeights) {
    const R3dContributors c = _r3d_BuildContributors(4, 8);
    ASSERT_EQ(c.counts[1], 4);  // center 0.5: j = -1 .. 2
    const R3dContributor* list = c.List(1);
    const int indices[] = {1, 0, 1, 2};  // j = -1 mirrors to 1
    // The source pixels lie 1.5, 0.5, 0.5 and 1.5 from the centre. In the Zoom below, target 3
    // (centre 1.5) gives 255 * (0.5347 - 0.0347) = 127.5, stored as 127.
    const float weights[] = {-0.0347221f, 0.5347223f, 0.5347223f, -0.0347221f};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(list[k].index, indices[k]);
        EXPECT_NEAR(list[k].weight, weights[k], 1e-7);
    }
    // Black to white: sums below 0 and above 255 clamp.
    EXPECT_EQ(Zoom({0, 0, 255, 255}, 4, 1, 8, 1), (Plane{0, 0, 14, 127, 240, 255, 255, 255}));
}

TEST(SmoothStretch, HalvingUsesStretchedLanczosAndMirrors) {
    const R3dContributors c = _r3d_BuildContributors(12, 6);
    ASSERT_EQ(c.counts[0], 13);  // support of 6 source pixels each side
    std::vector<int> first, last;
    for (int k = 0; k < c.counts[0]; ++k) first.push_back(c.List(0)[k].index);
    for (int k = 0; k < c.counts[5]; ++k) last.push_back(c.List(5)[k].index);
    // The two ends mirror differently. On the left j becomes -j, so pixel 0 appears once; on the
    // right j becomes 23 - j, so j = 12 reads pixel 11 again and the edge pixel appears twice.
    EXPECT_EQ(first, (std::vector<int>{6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(last, (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11, 11, 10, 9, 8, 7}));
    // Weights halved: the centre weighs Lanczos(0) / 2, one pixel off Lanczos(0.5) / 2.
    EXPECT_FLOAT_EQ(c.List(0)[6].weight, 0.5f);
    // Entry 5 is j = -1 and entry 3 is j = -3, which fall at 0.5 and 1.5 on the stretched filter.
    EXPECT_NEAR(c.List(0)[5].weight, 0.3039635f, 1e-7);
    EXPECT_NEAR(c.List(0)[3].weight, -0.0675475f, 1e-7);
    EXPECT_EQ(Zoom({0, 40, 80, 120, 160, 200, 240, 255, 10, 20, 30, 250}, 12, 1, 6, 1),
              (Plane{12, 76, 158, 252, 60, 80}));
}

TEST(SmoothStretch, ContributorRoomHoldsEveryInterval) {
    // 120 to 16 needs 46 entries in column 9, one more than 2 x support + 1.
    const R3dContributors c = _r3d_BuildContributors(120, 16);
    // Column 9 is centred on 9 * 7.5 = 67.5 with a support of 3 * 7.5 = 22.5, so it spans 45 to
    // 90, both ends included.
    EXPECT_EQ(c.counts[9], 46);
    EXPECT_GE(c.room, 46);
    // Every source width into every texture side: no write past the room or the planes.
    const int sides[] = {1024, 768, 512, 256, 128, 64, 32, 16, 8, 4, 2};
    for (int w = 1; w <= 1300; ++w) {
        Plane row(static_cast<std::size_t>(w));
        for (int x = 0; x < w; ++x) row[x] = static_cast<std::uint8_t>(x * 7);
        for (int side : sides) {
            Plane out(static_cast<std::size_t>(side));
            R3dPlaneImage s{w, 1, row.data(), w};
            R3dPlaneImage d{side, 1, out.data(), side};
            ASSERT_EQ(_r3d_Zoom(&d, &s), 1) << w << " to " << side;
        }
    }
    // The loop above varies widths alone; this one varies the source height.
    for (int h = 1; h <= 40; ++h) Zoom(Plane(static_cast<std::size_t>(h), 9), 1, h, 3, 64);
}

TEST(SmoothStretch, TinyAndEmptySources) {
    const Plane one = Zoom({200}, 1, 1, 16, 16);  // every index clamps to the one pixel
    // The weights add up to about 1, and dropping the fraction may cost one step.
    for (std::uint8_t v : one) EXPECT_NEAR(v, 200, 1);
    EXPECT_EQ(Zoom({10, 250}, 2, 1, 9, 1).size(), 9u);
    // An empty source is no failure: the call returns 1 and replaces the 0xCD fill with zeros.
    EXPECT_EQ(Zoom({}, 0, 0, 4, 2), Plane(8, 0));
    EXPECT_EQ(Zoom({}, 0, 3, 2, 2), Plane(4, 0));
}

TEST(SmoothStretch, SurfacesKeepChannelsApart) {
    _r3d_SurfaceTableReset();
    int src = -1, dst = -1;
    ASSERT_EQ(r3d_SurfaceCreate(&src, 4, 4), 1);
    ASSERT_EQ(r3d_SurfaceCreate(&dst, 8, 8), 1);
    std::uint32_t* p = r3d_SurfaceGet(src);
    Plane red, green;
    for (int i = 0; i < 16; ++i) {
        red.push_back(static_cast<std::uint8_t>(i * 16));
        green.push_back(static_cast<std::uint8_t>(255 - i * 9));
        // Red sits in the low byte and alpha in the high one. Red rises while green falls, so a
        // mix-up between channels changes the result.
        p[i] = 200u << 24 | 0u << 16 | static_cast<std::uint32_t>(green[i]) << 8 | red[i];
    }
    ASSERT_EQ(_r3d_SmoothStretch(src, dst), 1);
    const Plane redZoomed = Zoom(red, 4, 4, 8, 8);
    const Plane greenZoomed = Zoom(green, 4, 4, 8, 8);
    const std::uint32_t* q = r3d_SurfaceGet(dst);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(q[i] >> 24, 200u) << i;
        EXPECT_EQ((q[i] >> 16) & 0xFF, 0u) << i;
        EXPECT_EQ((q[i] >> 8) & 0xFF, greenZoomed[i]) << i;
        EXPECT_EQ(q[i] & 0xFF, redZoomed[i]) << i;
    }
    // 4000 lies within the table, but its slot is empty, which counts as invalid too.
    EXPECT_EQ(_r3d_SmoothStretch(src, 4000), 0);
    EXPECT_STREQ(r3d_GetErrorText(), "_r3d_SmoothStretch\nInvalid Surface Handle\n\n");
    _r3d_SurfaceTableReset();
}

TEST(Surfaces, TableOfHandles) {
    _r3d_SurfaceTableReset();
    int h = -1;
    ASSERT_EQ(r3d_SurfaceCreate(&h, 3, 2), 1);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(r3d_SurfaceGetWidth(h), 3);
    EXPECT_EQ(r3d_SurfaceGetHeight(h), 2);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r3d_SurfaceGet(h)[i], 0xFF000000u);
    for (int i = 1; i < kR3dSurfaceCount; ++i) ASSERT_EQ(r3d_SurfaceCreate(&h, 1, 1), 1);
    EXPECT_EQ(h, kR3dSurfaceCount - 1);
    // A failed create must leave the caller's variable alone.
    int unchanged = 77;
    EXPECT_EQ(r3d_SurfaceCreate(&unchanged, 1, 1), 0);  // the 4097th
    EXPECT_EQ(unchanged, 77);
    EXPECT_EQ(r3d_SurfaceDestroy(5), 1);
    EXPECT_EQ(r3d_SurfaceCreate(&h, 2, 2), 1);
    EXPECT_EQ(h, 5);  // the lowest free slot
    EXPECT_EQ(r3d_SurfaceDestroyAll(), 1);
    struct Row {
        const char* text;
        bool (*call)();
    } rows[] = {
        {"r3d_SurfaceDestroy\nInvalid Surface Handle\n\n",
         [] { return r3d_SurfaceDestroy(0) == 0; }},
        {"r3d_SurfaceGet\nInvalid Surface Handle\n\n",
         [] { return r3d_SurfaceGet(-1) == nullptr; }},
        {"r3d_SurfaceGetWidth\nInvalid Surface Handle\n\n",
         [] { return r3d_SurfaceGetWidth(4096) == 0; }},
        {"r3d_SurfaceGetHeight\nInvalid Surface Handle\n\n",
         [] { return r3d_SurfaceGetHeight(3) == 0; }},
    };
    // The table is empty here, so 0 and 3 are free slots, while -1 and 4096 lie just outside its
    // range.
    for (const Row& row : rows) {
        EXPECT_TRUE(row.call());
        EXPECT_STREQ(r3d_GetErrorText(), row.text);
    }
    EXPECT_EQ(r3d_SurfaceSave(0, "shot.bmp"), 1);
}

}  // namespace
