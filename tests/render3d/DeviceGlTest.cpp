/*
 * Runs the layer on real OpenGL rendering under SDL's offscreen video driver and judges it by
 * pixels read back from the back buffer. The base fixture clears the global state, enumerates,
 * sets the window rectangles and initialises with the mode index kept in a member, so a derived
 * fixture selects full screen by changing that member first. The tests then blit surfaces, flip,
 * resize or post a focus loss, and compare single pixels before and after.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Render3dImages.h"
#include "platform/Device3DGl.h"
#include "render3d/Device.h"
#include "render3d/DeviceAccess.h"
#include "render3d/Display.h"
#include "render3d/ErrorText.h"
#include "render3d/Surface.h"
#include "render3d/SurfaceBlits.h"

using namespace r3dtest;

// The layer over the OpenGL device on SDL's offscreen driver.
class DeviceGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL reads this variable when its video part starts, so it has to be set before anything
        // below opens a window.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The layer keeps its state in globals, so a device, surface or hook left by an earlier
        // test in the same process must be dropped first.
        _r3d_ResetDeviceLayer();
        _r3d_SurfaceTableReset();
        r3d_SetDevice3D(nullptr);
        r3d_SetLayerHooks({});
        // Each table is one flat block of fixed-length names: a list of devices for each driver
        // and a list of modes for each device, hence the growing powers. The vectors start zeroed,
        // so an unwritten name reads as empty.
        std::vector<char> drivers(kR3dListEntries * kR3dNameLength);
        std::vector<char> devices(kR3dListEntries * kR3dListEntries * kR3dNameLength);
        std::vector<char> modes(kR3dListEntries * kR3dListEntries * kR3dListEntries *
                                kR3dNameLength);
        auto table = [](std::vector<char>& v) { return reinterpret_cast<R3dNameTable>(v.data()); };
        ASSERT_EQ(r3d_Enumerate(table(drivers), table(devices), table(modes)), 1);
        ASSERT_STREQ(table(devices)[0], "3D Hardware Acceleration");
        ASSERT_STREQ(table(modes)[0], "Window");
        r3d_SetWindowRects(0, 0, 320, 240, 0, 0, 320, 240);
        ASSERT_EQ(r3d_Initialize(nullptr, 100.0f, 75.0f, 0, 0, mode), 1) << r3d_GetErrorText();
    }
    void TearDown() override {
        r3d_Shutdown();
        _r3d_ResetDeviceLayer();
    }
    // The back buffer's pixel (x, y) as 0xRRGGBB, read through a grab.
    std::uint32_t Pixel(int x, int y) {
        int shot = -1;
        EXPECT_EQ(r3d_SurfaceGrabScreen(&shot), 1) << r3d_GetErrorText();
        // Four bytes a pixel, rows without padding: on a 320-wide grab pixel (10, 10) starts at
        // byte (10 * 320 + 10) * 4 = 12840. The fourth byte is left out of the result.
        const auto* p = reinterpret_cast<std::uint8_t*>(r3d_SurfaceGet(shot)) +
                        (std::size_t(y) * r3d_SurfaceGetWidth(shot) + x) * 4;
        const std::uint32_t v = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
        r3d_SurfaceDestroy(shot);
        return v;
    }
    // SetUp passes this to r3d_Initialize, so a change made after the base SetUp has no effect.
    int mode = 0;  // the window
};

TEST_F(DeviceGlTest, LoadingPictureIsBlitCentredWithItsAlpha) {
    int w = 0, h = 0, bits = 0, code = -1;
    r3d_GetScreenInfo(&w, &h, &bits, nullptr, nullptr, nullptr, &code);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(bits, 32);
    EXPECT_EQ(code, 4);
    EXPECT_EQ(Pixel(10, 10), 0u);  // cleared at start

    // 64 x 32: left half opaque orange, right half orange at alpha 128; the top row white.
    Picture p = MakePicture(64, 32, 240, 120, 0, 255);
    for (int y = 0; y < 32; ++y) {
        for (int x = 32; x < 64; ++x) {
            p.Set(x, y, 240, 120, 0, 128);
        }
    }
    for (int x = 0; x < 64; ++x) {
        p.Set(x, 0, 255, 255, 255, 255);
    }
    // The archive holds a lower-case .tga while the load below asks for a mixed-case .BMP, so the
    // load succeeds only if case and extension do not decide the match.
    UseArchive({{"graphics\\loading.tga", Tga(p)}});
    char name[] = "Graphics\\Loading.BMP";
    int picture = -1;
    ASSERT_EQ(r3d_SurfaceLoad(&picture, name), 1);
    ASSERT_EQ(r3d_SurfaceGetWidth(picture), 64);
    // The picture's corner is at (128, 104).
    const int x0 = (320 - 64) / 2, y0 = (240 - 32) / 2;
    // Edges go left, right, top, bottom and are inclusive: columns 0 to 63 land on 128 to 191, so
    // the blit does not scale.
    ASSERT_EQ(r3d_2DBlit(picture, 0, 63, 0, 31, x0, x0 + 63, y0, y0 + 31, 1), 1);

    EXPECT_EQ(Pixel(x0 + 5, y0), 0xFFFFFFu);  // the picture's top row at the top
    EXPECT_EQ(Pixel(x0 + 5, y0 + 10), 0xF07800u);
    // Alpha 128 over black: 240 * 128 / 255 is about 120 (0x78) and 120 * 128 / 255 about 60
    // (0x3C).
    EXPECT_EQ(Pixel(x0 + 40, y0 + 10), 0x783C00u);  // half over black
    // The first pixels outside the left, right and bottom edges must stay black, which catches a
    // rectangle that is one too large.
    EXPECT_EQ(Pixel(x0 - 1, y0 + 10), 0u);
    EXPECT_EQ(Pixel(x0 + 64, y0 + 10), 0u);
    EXPECT_EQ(Pixel(x0 + 5, y0 + 32), 0u);

    // The picture survives a flip without clearing, and a clearing flip removes it.
    ASSERT_EQ(r3d_PageFlip(0, 0), 1) << r3d_GetErrorText();
    EXPECT_EQ(Pixel(x0 + 5, y0 + 10), 0xF07800u);
    ASSERT_EQ(r3d_PageFlip(1, 1), 1);
    EXPECT_EQ(Pixel(x0 + 5, y0 + 10), 0u);
}

TEST_F(DeviceGlTest, WindowResizeMakesANewBackBuffer) {
    // The first rectangle is the window, the second the back buffer: 160 x 120 pixels shown at
    // four times their size each way.
    EXPECT_EQ(r3d_WindowSize(0, 0, 640, 480, 0, 0, 160, 120), 1) << r3d_GetErrorText();
    int w = 0;
    r3d_GetScreenInfo(&w, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(r3d_PageFlip(1, 1), 1) << r3d_GetErrorText();  // stretched to the window
    EXPECT_EQ(Pixel(159, 119), 0u);
}

class DeviceGlFullScreenTest : public DeviceGlTest {
protected:
    void SetUp() override {
        // Has to come before the base SetUp, which initialises with it.
        mode = 1;  // the first display mode: the offscreen desktop
        DeviceGlTest::SetUp();
    }
};

TEST_F(DeviceGlFullScreenTest, FocusLossIsRestoredAtTheNextFlip) {
    int w = 0;
    r3d_GetScreenInfo(&w, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The desktop size comes from the offscreen driver, so no exact width is expected.
    EXPECT_GT(w, 0);
    int dot = -1;
    ASSERT_EQ(r3d_SurfaceCreate(&dot, 1, 1), 1);
    *r3d_SurfaceGet(dot) = 0xFF00FF00;  // opaque green
    ASSERT_EQ(r3d_2DBlit(dot, 0, 0, 0, 0, 3, 3, 3, 3, 1), 1);
    EXPECT_EQ(Pixel(3, 3), 0x00FF00u);

    platform::PostFocusLost3D();
    EXPECT_TRUE(r3d_GetBackBuffer()->IsLost());
    // The flip finds the loss, re-creates the frame buffers and clears them.
    ASSERT_EQ(r3d_PageFlip(1, 1), 1) << r3d_GetErrorText();
    EXPECT_FALSE(r3d_GetBackBuffer()->IsLost());
    EXPECT_EQ(Pixel(3, 3), 0u);
    // The same surface handle is blitted again without reloading, so its pixels must have outlived
    // the re-created frame buffers.
    ASSERT_EQ(r3d_2DBlit(dot, 0, 0, 0, 0, 3, 3, 3, 3, 1), 1);
    EXPECT_EQ(Pixel(3, 3), 0x00FF00u);
}
