/*
 * Tests the fire and corona effects from the heat bytes up to the pixels on the back buffer. Most
 * tests swap in a raster device that records draw calls, fill the effect tables with AddCorona and
 * AddFlame, call DrawEffects and inspect the calls. The last two use the software rasteriser and
 * read the back buffer. Clock and random numbers are fixed, so the fire steps when a test moves
 * the time, and jitter can be worked out beforehand. The display must be up before InitFlames, and
 * the effects are released before the display.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Engine/Flames.h"
#include "Engine/Graphics/Blending.h"
#include "Engine/Graphics/Graphics.h"
#include "Engine/Graphics/PixelFormat.h"
#include "Engine/Random.h"
#include "platform/Clock.h"
#include "platform/Raster.h"
#include "platform/RasterDevice.h"
#include "support/TestSupport.h"
#include "tools/picture/PictureWriter.h"

using platform::TLVertex;

namespace {

// Keeps every draw call as it was made, texels of the bound texture included.
class RecordingDevice : public platform::RasterDevice, public platform::RasterDraw {
public:
    // One recorded draw. The texels are a copy, because state still refers to the live texture,
    // which later fire steps overwrite.
    struct Call {
        platform::RasterState state;
        int textureWidth = 0, textureHeight = 0;
        std::vector<std::uint16_t> texels;
        std::vector<TLVertex> vertices;
        std::vector<std::uint16_t> indices;
    };
    // Returns 0 and records nothing when the vertex range cannot be drawn, so the size of calls
    // counts successful draws.
    int DrawIndexedPrimitiveVB(const platform::RasterState& state,
                               const platform::VertexBuffer& buffer, int first, int count,
                               std::span<const std::uint16_t> indices) override {
        bool ok = false;
        const auto vertices = platform::DrawableVertices(buffer, first, count, ok);
        if (!ok) {
            return 0;
        }
        Call call;
        call.state = state;
        if (state.texture) {
            call.textureWidth = state.texture->width;
            call.textureHeight = state.texture->height;
            for (int y = 0; y < state.texture->height; ++y) {
                for (int x = 0; x < state.texture->width; ++x) {
                    // Reads by pitch but stores without padding, so texel (x, y) is found at y *
                    // textureWidth + x.
                    call.texels.push_back(state.texture->texels[y * state.texture->pitch + x]);
                }
            }
        }
        call.vertices.assign(vertices.begin(), vertices.end());
        call.indices.assign(indices.begin(), indices.end());
        calls.push_back(std::move(call));
        return 1;
    }
    std::vector<Call> calls;
};

// A display whose texture surfaces of the fire's size cannot be created.
class NoFireTextureDevice : public platform::VideoDevice {
public:
    platform::DxResult CreateSurface(int width, int height, platform::SurfaceKind kind,
                                     platform::Surface** out) override {
        // Only the 64-wide fire texture fails; the 256-wide corona texture is still created, which
        // puts the failure at the fire's own step.
        if (kind == platform::SurfaceKind::Texture && width == kFlameSize) {
            return 0x8876017C;  // DDERR_OUTOFVIDEOMEMORY
        }
        return VideoDevice::CreateSurface(width, height, kind, out);
    }
};

// A 5-5-5 display.
class Display555 : public platform::VideoDevice {
public:
    // Five green bits, 5 to 9, where a 5-6-5 display has six.
    std::uint32_t GreenMask() const override { return 0x03E0; }
};

// Brings up an 800 by 600 memory display with the recording device, a small corona sheet and a
// fixed clock. It leaves InitFlames to the tests, since several of them change something before
// it.
class FlamesTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    RecordingDevice* device = nullptr;  // owned by the graphics module
    // The graphics module holds its address and sets it to 0 when Direct3D fails.
    int detailLevel = 1;

    void SetUp() override {
        // The two rectangle forms differ: rectsx gives left, top, width and height, so sprite 1
        // spans x 32 to 64, while rect gives left, top, right and bottom.
        testsupport::WriteFile(dir / "D3D/Corona.ini",
                               "[Sprite 1]\nname=small\nrectsx=32,0,32,32\n"
                               "[Sprite 2]\nname=none\nrect=0,0,0,0\n"
                               "[Sprite 3]\nname=big\nrect=0, 64, 96, 160\n"
                               "[Sprite 4]\nname=x\nrect=0,0,0,0\n"
                               "[Sprite 5]\nname=pulse\nrect=128,0,256,128\n");
        const auto bmp = picture::WriteBmp24(picture::MakeRgb(256, 256, 0x00808080));
        testsupport::WriteFile(
            dir / "D3D/corona32.bmp",
            std::string_view(reinterpret_cast<const char*>(bmp.data()), bmp.size()));
        StartGraphics(platform::CreateMemoryVideoDevice());
        // Time stands still from here on, until a test advances it.
        platform::EnableVirtualTime(100000);
        ResetFlameCountersForTest();
        ClearEffectTables();
        SeedRand(1);
    }
    // The factory and the video device must be in place before Graphics::Init, which uses both. An
    // ASSERT in here leaves just this helper, not the test that called it.
    void StartGraphics(std::unique_ptr<platform::VideoDevice> video) {
        SetDetailLevelSource(&detailLevel);
        platform::SetRasterDeviceFactory(
            [this](platform::Surface&, std::unique_ptr<platform::RasterDevice>& out) {
                auto recorder = std::make_unique<RecordingDevice>();
                // The plain pointer is taken before ownership moves to the graphics module. It is
                // valid until that module releases or replaces the device.
                device = recorder.get();
                out = std::move(recorder);
                return platform::DD_OK;
            });
        SetVideoDeviceForNextInit(std::move(video));
        ASSERT_EQ(Graphics::Init(800, 600, 0, 0), 1);
        ASSERT_EQ(Direct3DReady, 1);
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override {
        // The effects go first because their surfaces belong to the display.
        ReleaseFlames();
        ClearEffectTables();
        Graphics::Release();
        // The factory captured this fixture and the detail level lies inside it, so both links are
        // cut before the fixture is destroyed.
        platform::SetRasterDeviceFactory(nullptr);
        SetDetailLevelSource(nullptr);
        platform::DisableVirtualTime();
    }
    std::vector<RecordingDevice::Call>& Calls() { return device->calls; }
};

// A destination byte is the mean of the eight neighbours of the source byte one row further down,
// less the cooling of 5 if the mean is above 5. So 6 becomes 1 but 5 stays 5, and heat moves up a
// row per pass. The source needs two rows more than the destination: for k = 30 the last neighbour
// is 30 + 8 + 9 = 47, the final byte of 6 rows of 8.
TEST(BlurFlame, MeansCoolingAndRowWrap) {
    constexpr int w = 8, n = 4;
    struct Row {
        const char* name;
        int fill;  // every source byte
        int expectedInside;
    };
    for (const Row& r : {Row{"mean 4 keeps 4", 4, 4}, Row{"mean 100 cools to 95", 100, 95},
                         Row{"mean 5 keeps 5", 5, 5}, Row{"mean 6 cools to 1", 6, 1}}) {
        std::vector<std::uint8_t> src(w * (n + 2), static_cast<std::uint8_t>(r.fill));
        std::vector<std::uint8_t> dst(w * (n + 2), 0);
        BlurFlame(src, dst, w, n, 5);
        for (int k = 1; k <= w * n - 2; ++k) {
            EXPECT_EQ(dst[k], r.expectedInside) << r.name << " at " << k;
        }
        // The first and last byte are not written and keep the zero they were given.
        EXPECT_EQ(dst[0], 0) << r.name;
        EXPECT_EQ(dst[w * n - 1], 0) << r.name;
    }
    // Neighbours wrap across row ends: the last byte of source row 1 (index 15) is the
    // left neighbour of the first byte of row 2, so it reaches destination 8 (row 1,
    // column 0) besides its plain neighbours 6, 14, 15 and 16.
    std::vector<std::uint8_t> src(w * (n + 2), 0), dst(w * (n + 2), 0);
    src[2 * w - 1] = 80;
    BlurFlame(src, dst, w, n, 5);
    for (int k = 0; k < w * n; ++k) {
        // Index 7 is missing because it lies straight above the hot byte, and a byte is not part
        // of its own mean. Index 0 would be reached through the wrap, 8 + 7 = 15, but it is not
        // written.
        const bool reached = k == 6 || k == 8 || k == 14 || k == 15 || k == 16;
        EXPECT_EQ(dst[k], reached ? 5 : 0) << "k " << k;  // 80 / 8 = 10, less 5
    }
}

// Runs 200 seeds against the ranges the formulas allow: row 63 uses columns 32 + 0..31 - 16, which
// is 16 to 47, row 62 uses 32 + 0..15 - 8, which is 24 to 39, and the heat is 200 + 0..54.
TEST(SeedFlameRows, HotBytesOnlyInTheMiddleColumns) {
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        SeedRand(seed);
        std::vector<std::uint8_t> heat(kFlameSize * kFlameHeatRows, 0);
        SeedFlameRows(heat);
        int hot63 = 0, hot62 = 0;
        for (int i = 0; i < kFlameSize * kFlameHeatRows; ++i) {
            const int row = i / kFlameSize, column = i % kFlameSize;
            if (heat[i] == 0) {
                continue;
            }
            ASSERT_GE(heat[i], 200) << "seed " << seed;
            ASSERT_LE(heat[i], 254) << "seed " << seed;
            if (row == 63) {
                ASSERT_TRUE(column >= 16 && column <= 47)
                    << "seed " << seed << " column " << column;
                ++hot63;
            } else {
                // Heat in any row other than 62 and 63 fails here, the two hidden rows included.
                ASSERT_EQ(row, 62) << "seed " << seed;
                ASSERT_TRUE(column >= 24 && column <= 39)
                    << "seed " << seed << " column " << column;
                ++hot62;
            }
        }
        EXPECT_GE(hot63, 10) << "seed " << seed;  // 24..30 seeds, some on the same column
        EXPECT_GE(hot62, 1) << "seed " << seed;
    }
    // The draws come in a fixed order: the bottom count, then column and value for each
    // seed, then the upper count, column and value. Seed 1: 41 % 4 = 1, so 26 seeds; the
    // first at column 32 + 18467 % 32 - 16 = 19 with 200 + 6334 % 55 = 209, ...
    SeedRand(1);
    std::vector<std::uint8_t> heat(kFlameSize * kFlameHeatRows, 0);
    SeedFlameRows(heat);
    // One draw further on. If it agrees with the replay below, the function used exactly as many
    // random numbers.
    const int afterSeeding = Rand();
    SeedRand(1);
    std::vector<std::uint8_t> expected(heat.size(), 0);
    const int bottom = (Rand() % 4) * 2 + 24;
    EXPECT_EQ(bottom, 26);
    for (int i = 0; i < bottom; ++i) {
        // Column and heat are drawn in separate statements to fix their order. A later seed on the
        // same column replaces the earlier one, so the replay has to run in sequence.
        const int column = 32 + Rand() % 32 - 16;
        expected[63 * 64 + column] = static_cast<std::uint8_t>(200 + Rand() % 55);
        if (i == 0) {
            EXPECT_EQ(column, 19);
            EXPECT_EQ(expected[63 * 64 + column], 209);
        }
    }
    // The division drops the odd half: 12 to 15 give 6, 6, 7 and 7 seeds.
    const int upper = ((Rand() % 4) + 12) / 2;
    for (int i = 0; i < upper; ++i) {
        const int column = 32 + Rand() % 16 - 8;
        expected[62 * 64 + column] = static_cast<std::uint8_t>(200 + Rand() % 55);
    }
    EXPECT_EQ(heat, expected);
    EXPECT_EQ(Rand(), afterSeeding);
}

TEST_F(FlamesTest, FlameStepRunsEvery33Milliseconds) {
    ASSERT_EQ(InitFlames(1), 1);
    ASSERT_EQ(FlamesReady(), 1);
    ASSERT_EQ(FlameHeat().size(), static_cast<std::size_t>(64 * 66));
    auto snapshot = [] {
        // Copies the heat, because the view would show the next step's bytes as well.
        return std::vector<std::uint8_t>(FlameHeat().begin(), FlameHeat().end());
    };
    const auto zero = snapshot();
    // The first step runs at once; after it, 32 ms are too few and the 33rd triggers the next.
    FlameStep();
    const auto first = snapshot();
    EXPECT_NE(first, zero);
    platform::AdvanceVirtualTime(32);
    FlameStep();
    EXPECT_EQ(snapshot(), first);
    platform::AdvanceVirtualTime(1);
    FlameStep();
    EXPECT_NE(snapshot(), first);
    // The filtered fire never reaches the two hidden rows.
    for (int i = 64 * 64; i < 64 * 66; ++i) {
        EXPECT_EQ(FlameHeat()[i], 0);
    }
}

// Coronas and flames use different textures, so they go out as two calls, coronas first. Corona
// type 1 is 32 wide and high: x is 50 - 16 = 34 to 66, and the jitter of 1 moves the centre y to
// 61, so y is 45 to 77. In the 256-wide sheet 32 becomes u = 0.125 and 64 becomes 0.25.
TEST_F(FlamesTest, OneFlameAndOneCoronaInOneDrawCallEach) {
    ASSERT_EQ(InitFlames(1), 1);
    AddCorona(50, 60, 0xFF804020, 1);
    AddFlame(100, 200, {32, 32});
    SeedRand(1);  // jitter 41 % 2 = 1
    DrawEffects();
    ASSERT_EQ(Calls().size(), 2u);

    const auto& corona = Calls()[0];
    EXPECT_EQ(corona.state.colorOp, platform::TextureOp::Modulate);
    EXPECT_EQ(corona.state.srcBlend, platform::BlendFactor::One);
    EXPECT_EQ(corona.state.dstBlend, platform::BlendFactor::One);
    EXPECT_EQ(corona.textureWidth, 256);
    // Corners run top left, top right, bottom left, bottom right, and these six indices form the
    // two triangles of the quad.
    const std::vector<std::uint16_t> pattern = {0, 1, 2, 1, 3, 2};
    EXPECT_EQ(corona.indices, pattern);
    struct Corner {
        float x, y, u, v;
    };
    const Corner coronaCorners[4] = {
        {34, 45, 0.125f, 0}, {66, 45, 0.25f, 0}, {34, 77, 0.125f, 0.125f}, {66, 77, 0.25f, 0.125f}};
    ASSERT_EQ(corona.vertices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const TLVertex& v = corona.vertices[i];
        EXPECT_EQ(v.x, coronaCorners[i].x) << "corona corner " << i;
        EXPECT_EQ(v.y, coronaCorners[i].y) << "corona corner " << i;
        EXPECT_EQ(v.u, coronaCorners[i].u) << "corona corner " << i;
        EXPECT_EQ(v.v, coronaCorners[i].v) << "corona corner " << i;
        EXPECT_EQ(v.z, 1.0f);
        EXPECT_EQ(v.rhw, 0.5f);
        EXPECT_EQ(v.diffuse, 0xFF804020u);
    }

    const auto& flame = Calls()[1];
    EXPECT_EQ(flame.state.colorOp, platform::TextureOp::Modulate4x);
    EXPECT_EQ(flame.state.srcBlend, platform::BlendFactor::One);
    EXPECT_EQ(flame.state.dstBlend, platform::BlendFactor::One);
    EXPECT_EQ(flame.textureWidth, 64);
    EXPECT_EQ(flame.textureHeight, 64);
    EXPECT_EQ(flame.indices, pattern);
    // A flame stands on its y: with 32 and 32 it spans 100 - 32 = 68 to 132 across and 200 - 64 =
    // 136 to 200 down. The bottom v is 62 / 64 = 0.96875, so the quad stops short of the last
    // texture rows.
    const Corner flameCorners[4] = {
        {68, 136, 0, 0}, {132, 136, 1, 0}, {68, 200, 0, 0.96875f}, {132, 200, 1, 0.96875f}};
    ASSERT_EQ(flame.vertices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const TLVertex& v = flame.vertices[i];
        EXPECT_EQ(v.x, flameCorners[i].x) << "flame corner " << i;
        EXPECT_EQ(v.y, flameCorners[i].y) << "flame corner " << i;
        EXPECT_EQ(v.u, flameCorners[i].u) << "flame corner " << i;
        EXPECT_EQ(v.v, flameCorners[i].v) << "flame corner " << i;
        EXPECT_EQ(v.z, 1.0f);
        EXPECT_EQ(v.rhw, 0.5f);
        EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
    }
    // The fire texture shows the first step of the fire: hot colours near the bottom.
    int lit = 0;
    for (std::uint16_t t : flame.texels) {
        lit += t != 0;
    }
    EXPECT_GT(lit, 0);
}

// Adds 33 of each kind to tables with 32 places. A full table ignores the new entry and replaces
// none, and it still goes out in one call: 32 * 4 = 128 vertices and 32 * 6 = 192 indices.
TEST_F(FlamesTest, TablesHold32AndDropTheRest) {
    ASSERT_EQ(InitFlames(1), 1);
    for (int i = 0; i < 33; ++i) {
        // The colour counts up with i and so marks each corona; the one that must be missing has
        // 0xFF000001 + 32 = 0xFF000021.
        AddCorona(i, 10, 0xFF000001u + static_cast<std::uint32_t>(i), 3);
        AddFlame(i, 10, {4, 16});
    }
    EXPECT_EQ(Coronas[31].x, 31);
    EXPECT_EQ(Flames[31].x, 31);
    EXPECT_EQ(Flames[31].inUse, -1);
    DrawEffects();
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0].vertices.size(), 128u);
    EXPECT_EQ(Calls()[0].indices.size(), 192u);
    EXPECT_EQ(Calls()[1].vertices.size(), 128u);
    EXPECT_EQ(Calls()[1].indices[191], 126);  // 4 x 31 + 2
    for (const TLVertex& v : Calls()[0].vertices) {
        EXPECT_NE(v.diffuse, 0xFF000021u);  // the 33rd corona
    }
    ClearEffectTables();
    DrawEffects();
    EXPECT_EQ(Calls().size(), 2u);  // nothing to draw, no draw calls
}

// A type 5 corona changes its half size by one per drawn frame, from 31 down to 0 at frame 32, up
// to 32 at frame 64 and down again. The second table entry runs half a cycle, 32 frames, ahead, so
// one shrinks while the other grows.
TEST_F(FlamesTest, PulsingCoronaHalfSizes) {
    ASSERT_EQ(InitFlames(1), 1);
    AddCorona(400, 300, 0xFFFFFFFF, 5);
    AddCorona(200, 100, 0xFFFFFFFF, 5);
    std::vector<int> half0, half1;
    for (int frame = 1; frame <= 96; ++frame) {
        // Leaves just this frame's call in the list.
        Calls().clear();
        DrawEffects();
        ASSERT_EQ(Calls().size(), 1u);
        const auto& v = Calls()[0].vertices;
        half0.push_back(static_cast<int>(v[1].x - v[0].x) / 2);
        // The second corona's quad starts at vertex 4.
        half1.push_back(static_cast<int>(v[5].x - v[4].x) / 2);
        const float cx = (v[0].x + v[1].x) / 2, cy = (v[0].y + v[2].y) / 2;
        // At size 0 the halo moves to a new place within 16 pixels of its base. The base itself
        // stays, so the moves cannot add up and carry it away.
        if (frame == 32) {
            EXPECT_LE(std::abs(cx - 400), 16) << "centre x";
            EXPECT_LE(std::abs(cy - 300), 16) << "centre y";
            EXPECT_EQ(Coronas[0].baseX, 400);
        }
        if (frame < 32) {
            EXPECT_EQ(cx, 400);  // the centre stays until the halo vanishes
        }
    }
    // Index i holds frame i + 1.
    EXPECT_EQ(half0[0], 31);
    EXPECT_EQ(half0[1], 30);
    EXPECT_EQ(half0[31], 0);
    EXPECT_EQ(half0[32], 1);
    EXPECT_EQ(half0[63], 32);
    EXPECT_EQ(half0[64], 31);
    for (int i = 0; i + 32 < 96; ++i) {
        EXPECT_EQ(half1[i], half0[i + 32]) << "frame " << i + 1;
    }
}

TEST_F(FlamesTest, DisabledOrWithoutDeviceNothingIsDrawn) {
    // Switched off is not an error: InitFlames returns 1 although nothing was created.
    EXPECT_EQ(InitFlames(0), 1);
    EXPECT_EQ(FlamesEnabledFlag(), 0);
    EXPECT_EQ(FlamesReady(), 0);
    AddCorona(10, 10, 0xFFFFFFFF, 1);
    AddFlame(10, 10, {4, 16});
    SeedRand(9);
    // The number that follows seed 9. Getting it again after the calls proves that none was drawn
    // in between.
    const int next = Rand();
    SeedRand(9);
    FlameStep();
    DrawEffects();
    EXPECT_EQ(Rand(), next);  // neither the fire nor a corona drew a random number
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(FlameHeat().empty());
    EXPECT_EQ(EffectsFrameCounter(), 0);

    // Enabled, but Direct3D failed at start: the detail level drops to 0, nothing is
    // created and nothing is drawn.
    platform::SetRasterDeviceFactory(
        [](platform::Surface&, std::unique_ptr<platform::RasterDevice>&) {
            return platform::DxResult{0x80004005};
        });
    // Creates the device again, this time through the failing factory.
    InitD3D();
    EXPECT_EQ(Direct3DReady, 0);
    EXPECT_EQ(detailLevel, 0);
    // A missing Direct3D is not reported as a failure either, so callers must ask FlamesReady
    // whether there are effects.
    EXPECT_EQ(InitFlames(1), 1);
    EXPECT_EQ(FlamesEnabledFlag(), 1);
    EXPECT_EQ(FlamesReady(), 0);
    DrawEffects();
    FlameStep();
    EXPECT_TRUE(FlameHeat().empty());

    // A device that keeps render states but cannot draw (the graphics module's stand-in).
    detailLevel = 1;
    platform::SetRasterDeviceFactory(nullptr);
    InitD3D();
    ASSERT_EQ(Direct3DReady, 1);
    EXPECT_EQ(InitFlames(1), 1);
    // Direct3DReady alone is not enough for the effects; the device also has to be able to draw.
    EXPECT_EQ(FlamesReady(), 0);
    // Just has to return. The recorder is no longer the active device, so there are no calls to
    // look at.
    DrawEffects();
}

TEST_F(FlamesTest, MissingResourcesLeaveTheEffectsOff) {
    std::remove((dir / "D3D/corona32.bmp").c_str());
    // Unlike a switched-off fire, a missing file makes InitFlames return 0.
    EXPECT_EQ(InitFlames(1), 0);
    EXPECT_EQ(FlamesReady(), 0);
    // Gives DrawEffects something it would draw if the effects were on.
    AddFlame(10, 10, {4, 16});
    DrawEffects();
    EXPECT_TRUE(Calls().empty());
    EXPECT_NE(testsupport::ReadFile(dir / "Log.txt").find("Can't load file 'D3D\\corona32.bmp'"),
              std::string::npos);

    // The picture comes back so that the next failure can come from the missing Corona.ini alone.
    const auto bmp = picture::WriteBmp24(picture::MakeRgb(256, 256, 0));
    testsupport::WriteFile(dir / "D3D/corona32.bmp",
                           std::string_view(reinterpret_cast<const char*>(bmp.data()), bmp.size()));
    std::remove((dir / "D3D/Corona.ini").c_str());
    EXPECT_EQ(InitFlames(1), 0);
    DrawEffects();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(FlamesTest, FireTextureFailureIsLogged) {
    // SetUp already started a display, so it is released before the one with the failing texture
    // takes its place.
    Graphics::Release();
    StartGraphics(std::make_unique<NoFireTextureDevice>());
    EXPECT_EQ(InitFlames(1), 0);
    EXPECT_EQ(FlamesReady(), 0);
    AddFlame(10, 10, {4, 16});
    DrawEffects();
    EXPECT_TRUE(Calls().empty());
    EXPECT_NE(testsupport::ReadFile(dir / "Log.txt")
                  .find("Couldn't create 8bit texture for flame 'DDERR_OUTOFVIDEOMEMORY'\n"),
              std::string::npos);
}

TEST_F(FlamesTest, LostTexturesDrawNothing) {
    ASSERT_EQ(InitFlames(1), 1);
    AddFlame(10, 10, {4, 16});
    AddCorona(10, 10, 0xFFFFFFFF, 1);
    // Deactivating loses the textures. The table entries survive, so after activation and
    // RestoreAllSurfaces the same two effects are drawn without being added again.
    SetGraphicsActive(0);
    DrawEffects();
    EXPECT_TRUE(Calls().empty());
    SetGraphicsActive(1);
    RestoreAllSurfaces();
    DrawEffects();
    EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(FlamesTest, ActivationReleasesAndRecreates) {
    ASSERT_EQ(InitFlames(1), 1);
    AddFlame(100, 100, {16, 32});
    // Releases the textures but keeps the tables, which is why the flame reappears after
    // EnableFlames(1).
    EnableFlames(0);
    EXPECT_EQ(FlamesReady(), 0);
    DrawEffects();
    EXPECT_TRUE(Calls().empty());
    EnableFlames(1);
    EXPECT_EQ(FlamesReady(), 1);
    DrawEffects();
    EXPECT_EQ(Calls().size(), 1u);
    // The setting given to InitFlames has the last word: EnableFlames(1) cannot turn on a fire
    // that was switched off there.
    InitFlames(0);
    EnableFlames(1);
    EXPECT_EQ(FlamesReady(), 0);
}

TEST_F(FlamesTest, UploadColoursThroughTheRamp) {
    ASSERT_EQ(InitFlames(1), 1);
    std::vector<std::uint8_t> heat(64 * 64, 0);
    // Heat below 64 gives red = heat and green = heat / 4, from 64 to 127 green = heat / 2, and
    // from 128 on white. Packed as 5-6-5, heat 40 has red 40 and green 10, cut to 8, which makes
    // 0x2800 | 0x40 = 0x2840.
    const struct {
        int heat;
        std::uint16_t texel;
    } rows[] = {
        {0, 0},
        {40, static_cast<std::uint16_t>(((40 & ~7) << 8) | ((10 & ~3) << 3))},
        {63, static_cast<std::uint16_t>(((63 & ~7) << 8) | ((15 & ~3) << 3))},
        {64, static_cast<std::uint16_t>(((64 & ~7) << 8) | ((32 & ~3) << 3))},
        {127, static_cast<std::uint16_t>(((127 & ~7) << 8) | ((63 & ~3) << 3))},
        {128, 0xFFFF},
        {255, 0xFFFF},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // In a 64-wide grid a stride of 65 walks the diagonal, so a mix-up of rows and columns or
        // a wrong pitch moves the values.
        heat[i * 65] = static_cast<std::uint8_t>(rows[i].heat);  // column i, row i
    }
    FlameStep();  // the fire's own step now, so the draw below does not step again
    UploadFlameTexture(heat, 64, 64);
    AddFlame(100, 100, {16, 32});
    DrawEffects();
    ASSERT_EQ(Calls().size(), 1u);
    const auto& texels = Calls()[0].texels;
    ASSERT_EQ(texels.size(), 64u * 64u);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(texels[i * 65], rows[i].texel) << "heat " << rows[i].heat;
    }
    // The cell beside the first one was left cold and must stay black.
    EXPECT_EQ(texels[1], 0);
}

TEST_F(FlamesTest, DrawsThroughTheSoftwareRasteriser) {
    ReleaseFlames();
    // Replaces the recorder's factory, and InitD3D then creates the device anew. From here on the
    // result is read from the back buffer, not from Calls().
    InstallEffectsRasteriser();
    InitD3D();
    ASSERT_EQ(Direct3DReady, 1);
    ASSERT_EQ(InitFlames(1), 1);
    BackBuffer->Fill(nullptr, 0);
    AddFlame(100, 150, {32, 32});
    // Twenty steps give the heat time to climb from the seeded bottom rows. The buffer is not
    // cleared in between, so the draws add up.
    for (int i = 0; i < 20; ++i) {
        platform::AdvanceVirtualTime(kFlameStepMs);
        DrawEffects();
    }
    const auto pixels = BackBuffer->Pixels();
    const int pitch = BackBuffer->Pitch();
    int lit = 0;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            const std::uint16_t p = pixels[static_cast<std::size_t>(y * pitch + x)];
            // The flame's quad: 100 - 32 to 100 + 32 across and 150 - 64 to 150 down, right and
            // bottom exclusive. Outside it not one pixel may change.
            const bool inside = x >= 68 && x < 132 && y >= 86 && y < 150;
            if (!inside) {
                ASSERT_EQ(p, 0) << x << "," << y;
            }
            lit += p != 0;
        }
    }
    EXPECT_GT(lit, 100);
}

TEST_F(FlamesTest, DrawsInTheDisplayFormat) {
    // The colour format is settled when the display starts, so the 5-6-5 display from SetUp is
    // taken down completely before the 5-5-5 one comes up.
    ReleaseFlames();
    Graphics::Release();
    InstallEffectsRasteriser();
    SetDetailLevelSource(&detailLevel);
    SetVideoDeviceForNextInit(std::make_unique<Display555>());
    ASSERT_EQ(Graphics::Init(800, 600, 0, 0), 1);
    ASSERT_EQ(Is555, 1);
    ASSERT_EQ(InitFlames(1), 1);
    BackBuffer->Fill(nullptr, 0);
    // A white corona over black: the picture's mid-grey centre shows as grey in 5-5-5,
    // with equal channels and bit 15 clear.
    AddCorona(400, 300, 0xFFFFFFFF, 5);
    DrawEffects();
    // A type 5 corona has a half size of 31 in its first frame, so this pixel lies well inside it.
    const std::uint16_t centre = BackBuffer->Pixels()[300 * BackBuffer->Pitch() + 400];
    EXPECT_EQ(centre & 0x8000, 0);
    EXPECT_NE(centre, 0);
    EXPECT_EQ((centre >> 10) & 31, (centre >> 5) & 31);
    EXPECT_EQ((centre >> 5) & 31, centre & 31);
    ReleaseFlames();  // the effects' surfaces go back before the display that holds them
    Graphics::Release();
    // The colour tables and Is555 are global and would carry the 5-5-5 format into later tests.
    // TearDown releases effects and display once more, so both releases must bear being repeated.
    BuildColorTables(0);
    Is555 = 0;
}

}  // namespace
