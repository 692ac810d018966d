/*
 * Runs the OpenGL device on SDL's offscreen driver and checks it by reading pixels back. The
 * fixture performs the whole start-up sequence, and a test then sets textures and states, draws a
 * full-screen quad or a lit triangle, and compares colours at chosen points. Reading goes through
 * the same back buffer lock that the tests examine, so a lock must be released before a pixel can
 * be read. A full-screen variant of the fixture covers losing and restoring surfaces, and the last
 * test covers the message box hook.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/Device3DGl.h"

using namespace platform;

namespace {

constexpr int kW = 64;
constexpr int kH = 48;

// The OpenGL device on SDL's offscreen driver, with a 64 x 48 back buffer set up.
class Device3DGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be set before the device is created and starts SDL video; the tests then need no
        // display.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        dev = CreateDevice3DGl();
        ASSERT_EQ(dev->CreateDirectDraw(0), kResultOk);
        ASSERT_EQ(dev->SetCooperativeLevel(nullptr, fullScreen), kResultOk);
        ASSERT_EQ(dev->CreateDirect3D(), kResultOk);
        // SetUp reads fullScreen and never changes it, so a derived fixture has to set it before
        // calling this. Windowed runs skip the display mode.
        if (fullScreen) {
            ASSERT_EQ(dev->SetDisplayMode(kW, kH, 32, 0), kResultOk);
        }
        ASSERT_EQ(dev->CreatePrimary(fullScreen), kResultOk);
        ASSERT_EQ(dev->CreateBackBuffer(kW, kH), kResultOk);
        auto z = dev->EnumZBufferFormats();
        ASSERT_FALSE(z.empty());
        // Takes the last format listed; the check above makes sure there is one, since back() on
        // an empty list is undefined.
        ASSERT_EQ(dev->CreateDepthBuffer(z.back()), kResultOk);
        ASSERT_EQ(dev->CreateDevice(), kResultOk);
        ASSERT_EQ(dev->CreateViewport(0, 0, kW, kH), kResultOk);
        ASSERT_EQ(dev->CreateLight(), kResultOk);
        // Gives every test a black screen to start from, which the pixel checks outside drawn
        // areas depend on.
        ASSERT_EQ(dev->Clear({0, 0, kW, kH}, 3, 0x000000, 1.0f), kResultOk);
    }

    // The back buffer pixel at (x, y) from the top left, 0x00RRGGBB.
    std::uint32_t Pixel(int x, int y) {
        Lock3D lock;
        // Uses EXPECT because googletest's ASSERT macros need a function returning void. A test
        // that still holds the back buffer lock cannot call this, as a second lock is refused.
        EXPECT_EQ(dev->LockBackBuffer(lock), kResultOk);
        std::uint32_t v = 0;
        // Rows are found through the pitch and pixels are 4 bytes wide. The mask below drops the
        // top byte, so the checks compare colour alone.
        std::memcpy(&v, lock.bits + y * lock.pitch + x * 4, 4);
        EXPECT_EQ(dev->UnlockBackBuffer(), kResultOk);
        return v & 0xFFFFFF;
    }

    // A pre-lit quad over the whole screen at depth z.
    void DrawQuad(std::uint32_t color, float z = 0.5f, bool clockwise = true) {
        // Corners at -1 and 1 cover the viewport with y pointing up, so the first vertex is the
        // top left of the screen. It carries texture coordinate (0, 0), so texel rows run
        // downwards from there.
        PrelitVertex3D v[4] = {{-1, 1, z, 0, color, 0, 0, 0},
                               {1, 1, z, 0, color, 0, 1, 0},
                               {1, -1, z, 0, color, 0, 1, 1},
                               {-1, -1, z, 0, color, 0, 0, 1}};
        // Two triangles share the diagonal from corner 0 to corner 2. The second list swaps the
        // last two indices of each, which reverses the winding and nothing else.
        const std::uint16_t cw[6] = {0, 1, 2, 0, 2, 3};
        const std::uint16_t ccw[6] = {0, 2, 1, 0, 3, 2};
        ASSERT_EQ(dev->DrawIndexed(std::span<const PrelitVertex3D>(v),
                                   std::span<const std::uint16_t>(clockwise ? cw : ccw)),
                  kResultOk);
    }

    // Read by SetUp, so changing it inside a test body has no effect.
    bool fullScreen = false;
    std::unique_ptr<Device3D> dev;
};

// Compares red, green and blue separately. A difference of the whole numbers would weigh red far
// above blue: 0x7F0000 is one step from 0x800000 in red, yet 65536 away as an integer.
void ExpectNear(std::uint32_t got, std::uint32_t want, int tolerance, const char* what) {
    for (int shift : {16, 8, 0}) {
        int g = int(got >> shift & 255), w = int(want >> shift & 255);
        EXPECT_NEAR(g, w, tolerance) << what << " got 0x" << std::hex << got << " want 0x" << want;
    }
}

}  // namespace

TEST_F(Device3DGlTest, EnumeratesTheOffscreenDisplayWithAUsableMode) {
    auto displays = dev->EnumerateDisplays();
    ASSERT_FALSE(displays.empty());
    EXPECT_TRUE(displays[0].primary);
    ASSERT_FALSE(displays[0].modes.empty());
    EXPECT_GT(displays[0].modes[0].width, 0);
    // Colour depth is reported as the stored size of a pixel, not as its 24 used bits.
    EXPECT_EQ(displays[0].desktop.bitsPerPixel, 32);  // RGB888 is a 4-byte mode
    ASSERT_EQ(displays[0].devices.size(), 1u);
    EXPECT_EQ(displays[0].devices[0].name, "Direct3D HAL");
    EXPECT_TRUE(displays[0].devices[0].hardware);
}

TEST_F(Device3DGlTest, ClearLockAndWriteBackSurviveAPresent) {
    ASSERT_EQ(dev->BackBufferPixelCode(), 4);
    ASSERT_EQ(dev->Clear({8, 4, 16, 12}, 1, 0x00FF8040, 1.0f), kResultOk);
    EXPECT_EQ(Pixel(8, 4), 0xFF8040u);
    // The right and bottom edges of a rectangle lie outside it: the clear from (8, 4) to (16, 12)
    // fills x 8 to 15 and y 4 to 11, so (15, 11) is set and (16, 11) is still black.
    EXPECT_EQ(Pixel(15, 11), 0xFF8040u);
    EXPECT_EQ(Pixel(16, 11), 0u);
    EXPECT_EQ(Pixel(7, 4), 0u);

    Lock3D lock;
    ASSERT_EQ(dev->LockBackBuffer(lock), kResultOk);
    EXPECT_EQ(lock.pitch, kW * 4);
    Lock3D again;
    EXPECT_NE(dev->LockBackBuffer(again), kResultOk);  // one lock at a time
    const std::uint32_t blue = 0x000000FF;
    // Writes one pixel at x 60, y 40 straight into the locked memory; it must reach the back
    // buffer on unlock.
    std::memcpy(lock.bits + 40 * lock.pitch + 60 * 4, &blue, 4);
    ASSERT_EQ(dev->UnlockBackBuffer(), kResultOk);
    EXPECT_NE(dev->UnlockBackBuffer(), kResultOk);

    // Presents once stretched to double size and once at equal size. Neither may disturb the back
    // buffer, so the cleared and the written pixel are both read again afterwards.
    ASSERT_EQ(dev->Present({0, 0, kW, kH}, {0, 0, kW * 2, kH * 2}, false), kResultOk);
    ASSERT_EQ(dev->Present({0, 0, kW, kH}, {0, 0, kW, kH}, false), kResultOk);
    EXPECT_EQ(Pixel(60, 40), 0x0000FFu);
    EXPECT_EQ(Pixel(10, 5), 0xFF8040u);
}

TEST_F(Device3DGlTest, TexturesInEveryFormatDrawTheirTexels) {
    struct Row {
        int code;
        std::uint32_t texel;
        std::uint32_t expect;
    };
    // Each row gives a format code, a raw texel and the colour it must show. The code decides the
    // meaning of the bits: 0xF800 is red under code 0 and blue under code 4.
    const Row rows[] = {
        {0, 0xF800, 0xFF0000},     {1, 0xFC00, 0xFF0000}, {2, 0xF0F0, 0x00FF00},
        {3, 0xFF0000FF, 0x0000FF}, {4, 0xF800, 0x0000FF}, {5, 0x83E0, 0x00FF00},
        {5, 0x03E0, 0x00FF00},  // the top bit is not alpha
        {6, 0xFF80, 0x808080},
    };
    for (const Row& row : rows) {
        TextureId3D tex = 0;
        ASSERT_EQ(dev->CreateTexture(4, row.code, false, false, tex), kResultOk) << row.code;
        Lock3D lock;
        ASSERT_EQ(dev->LockTexture(tex, 0, lock), kResultOk);
        const int bytes = TexelBytes3D(row.code);
        EXPECT_EQ(lock.pitch, 4 * bytes);
        for (int i = 0; i < 16; ++i) {
            // Copies the first bytes of the 32-bit value, which are its low ones on a
            // little-endian machine; a 2-byte format takes the low half.
            std::memcpy(lock.bits + i * bytes, &row.texel, bytes);
        }
        ASSERT_EQ(dev->UnlockTexture(tex, 0), kResultOk);
        // Clears colour and depth between rows, so a quad that failed to draw shows black and not
        // the colour of the row before.
        ASSERT_EQ(dev->Clear({0, 0, kW, kH}, 3, 0, 1.0f), kResultOk);
        ASSERT_EQ(dev->SetTexture(tex), kResultOk);
        DrawQuad(0xFFFFFFFF);
        ExpectNear(Pixel(kW / 2, kH / 2), row.expect, 9,
                   ("code " + std::to_string(row.code)).c_str());
        // The texture is unbound before it is released, so the device is not left with a dead
        // texture selected.
        ASSERT_EQ(dev->SetTexture(0), kResultOk);
        dev->ReleaseTexture(tex);
    }
}

TEST_F(Device3DGlTest, TextureColourIsModulatedByTheVertexColour) {
    TextureId3D tex = 0;
    ASSERT_EQ(dev->CreateTexture(2, 3, false, false, tex), kResultOk);
    Lock3D lock;
    ASSERT_EQ(dev->LockTexture(tex, 0, lock), kResultOk);
    const std::uint32_t white = 0xFFFFFFFF;
    for (int i = 0; i < 4; ++i) {
        std::memcpy(lock.bits + i * 4, &white, 4);
    }
    ASSERT_EQ(dev->UnlockTexture(tex, 0), kResultOk);
    ASSERT_EQ(dev->SetTexture(tex), kResultOk);
    // White texels multiply by 1, so the result must be the vertex colour itself.
    DrawQuad(0xFF804020);
    ExpectNear(Pixel(5, 5), 0x804020, 2, "modulate");
}

TEST_F(Device3DGlTest, ColourKeyDropsZeroTexels) {
    TextureId3D tex = 0;
    ASSERT_EQ(dev->CreateTexture(2, 0, false, true, tex), kResultOk);
    Lock3D lock;
    ASSERT_EQ(dev->LockTexture(tex, 0, lock), kResultOk);
    // Zero texels are the ones dropped. Each pair is one row of the 2 x 2 texture, so the left
    // half of the screen is keyed out and the right half is green.
    const std::uint16_t texels[4] = {0, 0x07E0, 0, 0x07E0};  // left column keyed
    std::memcpy(lock.bits, texels, sizeof texels);
    ASSERT_EQ(dev->UnlockTexture(tex, 0), kResultOk);
    ASSERT_EQ(dev->Clear({0, 0, kW, kH}, 1, 0x0000FF, 1.0f), kResultOk);
    ASSERT_EQ(dev->SetTexture(tex), kResultOk);
    // The test both creates the texture with its colour key flag and turns on this state.
    ASSERT_EQ(dev->SetRenderState(RenderState3D::ColorKeyEnable, 1), kResultOk);
    DrawQuad(0xFFFFFFFF);
    // x 5 lies in the left half and shows the blue clear colour through the dropped texels; x 58
    // lies in the right half, well away from the seam at 32.
    EXPECT_EQ(Pixel(5, 24), 0x0000FFu);
    ExpectNear(Pixel(58, 24), 0x00FF00, 2, "unkeyed texel");
}

// The steps build on each other: each quad is tested against the depth and colour left by the one
// before, so their order matters.
TEST_F(Device3DGlTest, BlendingDepthAndCulling) {
    // Blended half red over black, with depth writes left on.
    ASSERT_EQ(dev->SetRenderState(RenderState3D::AlphaBlendEnable, 1), kResultOk);
    ASSERT_EQ(dev->SetRenderState(RenderState3D::SrcBlend, kBlendSrcAlpha), kResultOk);
    ASSERT_EQ(dev->SetRenderState(RenderState3D::DestBlend, kBlendInvSrcAlpha), kResultOk);
    DrawQuad(0x80FF0000, 0.3f);
    // Alpha 0x80 is 128 / 255, so full red over black gives 128, or 0x80.
    ExpectNear(Pixel(3, 3), 0x800000, 2, "blend");
    ASSERT_EQ(dev->SetRenderState(RenderState3D::AlphaBlendEnable, 0), kResultOk);
    // Behind the blended quad: hidden, since its depth was written.
    DrawQuad(0xFF00FF00, 0.6f);
    ExpectNear(Pixel(3, 3), 0x800000, 2, "depth");
    // In front: drawn.
    DrawQuad(0xFF00FF00, 0.1f);
    ExpectNear(Pixel(3, 3), 0x00FF00, 0, "front");
    // Counter-clockwise triangles are culled.
    DrawQuad(0xFFFFFFFF, 0.0f, false);
    ExpectNear(Pixel(3, 3), 0x00FF00, 0, "culled");
}

// The normals point along -z, straight at the light, so the diffuse part is full: red 1 gives
// 0xFF. The ambient part is the material's blue 1 times the grey 0x80, and together they make
// 0xFF0080.
TEST_F(Device3DGlTest, LitTrianglesUseMaterialLightAndAmbient) {
    ASSERT_EQ(dev->SetLight({{1, 1, 1, 1}, 0, 0, 1}), kResultOk);  // shines along +z
    Material3D m;
    m.diffuse = {1, 0, 0, 1};
    m.ambient = {0, 0, 1, 1};
    ASSERT_EQ(dev->SetMaterial(m), kResultOk);
    ASSERT_EQ(dev->SetLightState(LightState3D::Ambient, 0xFF808080), kResultOk);
    // The triangle covers the upper right half of the screen, where the pixel (60, 2) lies, and
    // its clockwise order keeps it from being culled.
    LitVertex3D v[3] = {
        {-1, 1, 0.5f, 0, 0, -1, 0, 0}, {1, 1, 0.5f, 0, 0, -1, 0, 0}, {1, -1, 0.5f, 0, 0, -1, 0, 0}};
    const std::uint16_t idx[3] = {0, 1, 2};
    ASSERT_EQ(
        dev->DrawIndexed(std::span<const LitVertex3D>(v), std::span<const std::uint16_t>(idx)),
        kResultOk);
    ExpectNear(Pixel(60, 2), 0xFF0080, 2, "lit");
}

TEST_F(Device3DGlTest, TextureFiltersFollowTheStageStates) {
    TextureId3D tex = 0;
    ASSERT_EQ(dev->CreateTexture(2, 3, false, false, tex), kResultOk);
    Lock3D lock;
    ASSERT_EQ(dev->LockTexture(tex, 0, lock), kResultOk);
    // A 2 x 2 checkerboard of black and white: a pixel in between can come only from filtering.
    const std::uint32_t texels[4] = {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000};
    std::memcpy(lock.bits, texels, sizeof texels);
    ASSERT_EQ(dev->UnlockTexture(tex, 0), kResultOk);
    ASSERT_EQ(dev->SetTexture(tex), kResultOk);
    // Counts the pixels of row 12 that are neither near black nor near white. Row 12 passes close
    // to the centres of the upper texels, so it runs from one colour to the other; near the middle
    // of the screen the two texel rows would blend to an even grey.
    auto grey = [&]() {
        int between = 0;
        for (int x = 0; x < kW; ++x) {
            const int v = int(Pixel(x, 12) >> 16);
            between += (v > 16 && v < 240) ? 1 : 0;
        }
        return between;
    };
    DrawQuad(0xFFFFFFFF);
    EXPECT_EQ(grey(), 0);  // point sampling: only black and white
    ASSERT_EQ(dev->SetTextureStageState(TextureStageState3D::MinFilter, kFilterLinear), kResultOk);
    ASSERT_EQ(dev->SetTextureStageState(TextureStageState3D::MagFilter, kFilterLinear), kResultOk);
    // Drawn nearer than the first quad at 0.5, so that the depth test cannot keep the old picture.
    DrawQuad(0xFFFFFFFF, 0.4f);
    EXPECT_GT(grey(), kW / 4);
}

// Halving 768 gives 384, 192, 96, 48, 24, 12, 6, 3 and 1, ten levels numbered 0 to 9. An odd size
// rounds down, 3 to 1, and level 10 does not exist.
TEST_F(Device3DGlTest, MipChainLevelsAndBadCalls) {
    TextureId3D tex = 0;
    ASSERT_EQ(dev->CreateTexture(768, 0, true, false, tex), kResultOk);
    Lock3D lock;
    ASSERT_EQ(dev->LockTexture(tex, 1, lock), kResultOk);
    EXPECT_EQ(lock.pitch, 384 * 2);
    ASSERT_EQ(dev->LockTexture(tex, 9, lock), kResultOk);  // 768 .. 3, 1
    EXPECT_EQ(lock.pitch, 2);
    EXPECT_EQ(dev->LockTexture(tex, 10, lock), kResultNotFound);
    EXPECT_NE(dev->CreateTexture(2048, 0, false, false, tex), kResultOk);
    EXPECT_NE(dev->CreateTexture(4, 7, false, false, tex), kResultOk);
    // Index 7 points past the three vertices, so the draw must be refused before the vertices are
    // read.
    const std::uint16_t bad[3] = {0, 1, 7};
    PrelitVertex3D v[3]{};
    EXPECT_NE(
        dev->DrawIndexed(std::span<const PrelitVertex3D>(v), std::span<const std::uint16_t>(bad)),
        kResultOk);
    EXPECT_EQ(dev->BeginScene(), kResultOk);
    // Scenes do not nest, and each EndScene needs its own BeginScene.
    EXPECT_NE(dev->BeginScene(), kResultOk);
    EXPECT_EQ(dev->EndScene(), kResultOk);
    EXPECT_NE(dev->EndScene(), kResultOk);
}

class Device3DGlFullScreenTest : public Device3DGlTest {
protected:
    void SetUp() override {
        // Has to come before the base SetUp, which reads the flag while it creates the surfaces.
        fullScreen = true;
        Device3DGlTest::SetUp();
    }
};

TEST_F(Device3DGlFullScreenTest, FocusLossLosesTheSurfacesUntilRestored) {
    ASSERT_EQ(dev->Present({}, {}, true), kResultOk);
    EXPECT_FALSE(dev->SurfacesLost());
    PostFocusLost3D();
    EXPECT_TRUE(dev->SurfacesLost());
    // Presenting keeps failing after the loss until RestoreAllSurfaces is called; nothing is
    // restored on its own.
    EXPECT_EQ(dev->Present({}, {}, true), kResultSurfaceLost);
    EXPECT_EQ(dev->RestoreAllSurfaces(), kResultOk);
    EXPECT_FALSE(dev->SurfacesLost());
    EXPECT_EQ(dev->Present({}, {}, true), kResultOk);
}

TEST_F(Device3DGlTest, MessageBoxHookAnswers) {
    // The hook is set through a free function, not on the device, and replaces the dialog. It
    // answers No only when both the caption and the flags arrive as passed, so a wrong argument
    // would show up as OK.
    SetMessageBoxHook3D([](const char*, const char* caption, std::uint32_t flags) {
        return std::strcmp(caption, "Q") == 0 && flags == kMbYesNo ? kIdNo : kIdOk;
    });
    EXPECT_EQ(dev->MessageBox("text", "Q", kMbYesNo), kIdNo);
    // An empty function removes the hook, so it does not stay for later tests; without one the box
    // answers OK here and waits for nobody.
    SetMessageBoxHook3D({});
    EXPECT_EQ(dev->MessageBox("headless", "Info", 0), kIdOk);
}
