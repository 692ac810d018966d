/*
 * Tests the copying of surfaces to the screen, back from it and into textures, and the loading of
 * surfaces from pictures in an archive. The screen is a fake device whose back buffer is plain
 * memory, so a test can plant pixels there, read them directly or grab them as a surface. Screen
 * tests go through StartWithCode, which picks the pixel format; the texture and loading tests work
 * on surfaces without it. Results are mostly compared as 0xRRGGBB, whatever the layout underneath.
 */
#include <cstring>

#include "Render3dFakeFixture.h"
#include "Render3dImages.h"
#include "render3d/SurfaceBlits.h"
#include "render3d/WadFile.h"

using namespace r3dtest;

namespace {

// A surface whose pixel (x, y) is ((x % 32) * 8, (y % 32) * 8, 64): exact in every format.
int PatternSurface(int w, int h) {
    int handle = -1;
    EXPECT_EQ(r3d_SurfaceCreate(&handle, w, h), 1);
    auto* p = reinterpret_cast<std::uint8_t*>(r3d_SurfaceGet(handle));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Rows are packed without padding, with four bytes per pixel in the order red, green,
            // blue, alpha.
            std::uint8_t* q = p + (std::size_t(y) * w + x) * 4;
            q[0] = std::uint8_t((x % 32) * 8), q[1] = std::uint8_t((y % 32) * 8), q[2] = 64,
            q[3] = 255;
        }
    }
    return handle;
}

// Drops alpha, so that a pixel grabbed from the screen, where alpha is forced to 255, compares
// directly with its source.
std::uint32_t Rgb(int handle, int x, int y) {
    const std::uint8_t* p = reinterpret_cast<std::uint8_t*>(r3d_SurfaceGet(handle)) +
                            (std::size_t(y) * r3d_SurfaceGetWidth(handle) + x) * 4;
    return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
}

}  // namespace

// Starts the fake device in a chosen back buffer format and reads its screen back. The window is
// 100 x 80, which the clipping limits and the pitch expected in the tests depend on.
class SurfaceBlitsTest : public Render3dFake {
protected:
    void StartWithCode(int code) {
        // Both resets let a test call this once per format. They also empty the surface table, so
        // the next surface created gets handle 0. The format is set before the window starts, so
        // that the start already sees it.
        _r3d_ResetDeviceLayer();
        _r3d_SurfaceTableReset();
        fake.backBufferCode = code;
        StartWindow(100, 80);
    }
    // The back buffer as a surface (through the grab).
    int Grab() {
        int h = -1;
        EXPECT_EQ(r3d_SurfaceGrabScreen(&h), 1) << Error();
        return h;
    }
};

TEST_F(SurfaceBlitsTest, ClippedAndScaledBlitsInEveryPixelCode) {
    for (int code = 0; code < 6; ++code) {
        StartWithCode(code);
        const int src = PatternSurface(64, 64);
        // Coordinates are inclusive: 64 source pixels map onto -10 to 53 without scaling. The
        // first ten columns and rows are clipped, so screen (0, 0) shows source (10, 10).
        ASSERT_EQ(r3d_2DBlit(src, 0, 63, 0, 63, -10, 53, -10, 53, 0), 1);
        const int small = PatternSurface(10, 10);
        // Ten pixels stretch over twenty, so source pixel i covers screen columns 60 + 2i and 61 +
        // 2i, and rows likewise from 50.
        ASSERT_EQ(r3d_2DBlit(small, 0, 9, 0, 9, 60, 79, 50, 69, 0), 1);
        // Wholly off the screen: nothing drawn, no lock.
        fake.Take();
        ASSERT_EQ(r3d_2DBlit(src, 0, 63, 0, 63, 100, 163, 0, 63, 0), 1);
        ASSERT_EQ(r3d_2DBlit(src, 0, 63, 0, 63, 50, 40, 0, 63, 0), 1);  // end before start
        EXPECT_TRUE(fake.Take().empty());
        const int shot = Grab();
        EXPECT_EQ(Rgb(shot, 0, 0), Rgb(src, 10, 10)) << "code " << code;
        EXPECT_EQ(Rgb(shot, 53, 53), Rgb(src, 63, 63)) << "code " << code;
        // Column 54 is the first one past the blit and must still be black.
        EXPECT_EQ(Rgb(shot, 54, 0), 0u) << "code " << code;
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(Rgb(shot, 60 + 2 * i, 50 + 2 * i), Rgb(small, i, i)) << code << " " << i;
            EXPECT_EQ(Rgb(shot, 61 + 2 * i, 51 + 2 * i), Rgb(small, i, i)) << code << " " << i;
        }
        r3d_Shutdown();
    }
}

TEST_F(SurfaceBlitsTest, AlphaBlendingOnA32BitScreen) {
    StartWithCode(4);
    struct Row {
        int alpha, blend;
        std::uint32_t expect;
    };
    // With blending on, alpha 128 turns red 200 into 100 (0x64) over black, and alpha 255 must
    // give the full 200 (0xC8), not 199. The last row has alpha 0 but blending off, so the pixel
    // is copied as it is.
    const Row rows[] = {{128, 1, 0x640000}, {0, 1, 0x000000}, {255, 1, 0xC80000}, {0, 0, 0xC80000}};
    int surface = -1;
    ASSERT_EQ(r3d_SurfaceCreate(&surface, 1, 1), 1);
    for (const Row& row : rows) {
        // Each row blends over black; without the clear it would blend over the result of the row
        // before.
        ASSERT_EQ(r3d_ViewportClear(0, 1), 1);
        *r3d_SurfaceGet(surface) = std::uint32_t(row.alpha) << 24 | 200;
        ASSERT_EQ(r3d_2DBlit(surface, 0, 0, 0, 0, 5, 5, 5, 5, row.blend), 1);
        std::uint32_t v = 0;
        // Reads pixel (5, 5) by way of the pitch. In this format blue is the lowest byte and red
        // the third, so red lands at 0xC80000.
        std::memcpy(&v, fake.backPixels().data() + 5 * fake.backPitch() + 5 * 4, 4);
        EXPECT_EQ(v, row.expect) << row.alpha << " " << row.blend;
    }
}

TEST_F(SurfaceBlitsTest, GrabExpandsEveryPixelCode) {
    struct Row {
        int code;
        std::vector<std::uint8_t> bytes;
        std::uint32_t rgb;
    };
    // Narrow channels are shifted up without filling the low bits: 31 in five bits becomes 0xF8
    // and 63 in six bits becomes 0xFC. Codes 2 and 3, like 4 and 5, differ in the order of red and
    // blue.
    const Row rows[] = {{0, {0xFF, 0xFF}, 0xF8FCF8}, {1, {0xFF, 0x7F}, 0xF8F8F8},
                        {2, {1, 2, 3}, 0x030201},    {3, {1, 2, 3}, 0x010203},
                        {4, {1, 2, 3, 0}, 0x030201}, {5, {1, 2, 3, 0}, 0x010203}};
    for (const Row& row : rows) {
        StartWithCode(row.code);
        std::memcpy(fake.backPixels().data(), row.bytes.data(), row.bytes.size());
        const int shot = Grab();
        EXPECT_EQ(Rgb(shot, 0, 0), row.rgb) << row.code;
        // The grab sets alpha to opaque itself; in codes 4 and 5 the fourth screen byte is 0.
        EXPECT_EQ(reinterpret_cast<std::uint8_t*>(r3d_SurfaceGet(shot))[3], 255);
        r3d_Shutdown();
    }
}

TEST_F(SurfaceBlitsTest, GrabLeavesNoSurfaceWhenTheLockFails) {
    StartWithCode(4);
    fake.Fail("LockBackBuffer", platform::kResultGeneric, 1);
    int handle = 77;
    EXPECT_EQ(r3d_SurfaceGrabScreen(&handle), 0);
    EXPECT_EQ(handle, 77);
    // The table was reset at the start, so a surface left over from the failed grab would sit in
    // slot 0.
    EXPECT_EQ(_r3d_SurfaceRecord(0), nullptr);
}

TEST_F(SurfaceBlitsTest, TwoDModeMisuse) {
    StartWithCode(4);
    EXPECT_EQ(r3d_2DEnd(), 0);
    EXPECT_EQ(Error(), "r3d_2DEnd\nr3d_2DEnd() not preceeded by r3d_2DBegin().\n\n");
    void* bits = nullptr;
    int pitch = 0, code = -1;
    ASSERT_EQ(r3d_2DBegin(&bits, &pitch, &code), 1);
    EXPECT_EQ(bits, fake.backPixels().data());
    // 100 pixels of four bytes each.
    EXPECT_EQ(pitch, 400);
    EXPECT_EQ(code, 4);
    EXPECT_EQ(r3d_2DBegin(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Error(),
              "r3d_2DBegin\nr3d_2DBegin() can not be called twice without first calling "
              "r3d_2DEnd().\n\n");
    EXPECT_EQ(r3d_2DEnd(), 1);
    // Sets the flag directly, in place of opening a real scene.
    _r3d_State().sceneOpen = true;
    EXPECT_EQ(r3d_2DBegin(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Error(),
              "r3d_2DBegin\nCan not call r3d_2D...() series of functions between an "
              "r3d_RenderBegin() and r3d_RenderEnd() pair.\n\n");
    _r3d_State().sceneOpen = false;
    EXPECT_EQ(r3d_2DBlit(4095, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(Error(), "r3d_2DBlit\nInvalid Surface Handle\n\n");
}

TEST_F(SurfaceBlitsTest, BlitToTexturePacksPerFormat) {
    int surface = -1;
    ASSERT_EQ(r3d_SurfaceCreate(&surface, 1, 1), 1);
    auto* px = reinterpret_cast<std::uint8_t*>(r3d_SurfaceGet(surface));
    px[0] = 0xFF, px[1] = 0x80, px[2] = 0x10, px[3] = 0x7F;
    struct Row {
        int code;
        std::uint32_t texel;
    };
    // Red 0xFF, green 0x80, blue 0x10 and alpha 0x7F, packed by hand. Code 0 keeps 5, 6 and 5
    // bits: 31 << 11 | 32 << 5 | 2 = 0xFC02. Code 4 swaps red and blue: 2 << 11 | 32 << 5 | 31 =
    // 0x141F. Code 2 keeps four bits of each channel, alpha first. Code 6 leaves the texel at its
    // 0xCD fill, though the call still returns 1.
    const Row rows[] = {{0, 0xFC02}, {1, 0x7E02}, {2, 0x7F81}, {3, 0x7FFF8010},
                        {4, 0x141F}, {5, 0xFE02}, {6, 0xCDCD}};
    for (const Row& row : rows) {
        std::vector<std::uint8_t> tex(4 * 4 * 4, 0xCD);
        const int bytes = row.code == 3 ? 4 : 2;
        ASSERT_EQ(r3d_2DBlitToTexture(surface, 4, row.code, tex.data(), 4 * bytes, 0, 0, 0, 0, 1, 1,
                                      2, 2),
                  1);
        std::uint32_t v = 0;
        // The target is the single texel in column 1, row 2 of a 4 x 4 texture, and the pitch is
        // counted in bytes.
        std::memcpy(&v, &tex[2 * 4 * bytes + bytes], bytes);
        EXPECT_EQ(v, row.texel) << "code " << row.code;
        std::uint32_t untouched = 0;
        std::memcpy(&untouched, &tex[0], bytes);
        EXPECT_EQ(untouched, bytes == 4 ? 0xCDCDCDCDu : 0xCDCDu);
    }
}

TEST_F(SurfaceBlitsTest, LoadingReadsTgaMembersAndReversesBmpRows) {
    Picture p = MakePicture(2, 3);
    p.Set(0, 0, 255, 0, 0);  // top left red
    p.Set(1, 2, 0, 0, 255);  // bottom right blue
    UseArchive({{"title.tga", Tga(p)}, {"y.tga", Tga(p)}});
    // The name must be a writable array, because loading turns it to lower case in place. The
    // archive has no title.bmp: a .bmp name is looked up as .tga, and the extension decides the
    // row order.
    char name[] = "Title.BMP";
    int handle = -1;
    ASSERT_EQ(r3d_SurfaceLoad(&handle, name), 1);
    EXPECT_STREQ(name, "title.bmp");
    ASSERT_EQ(r3d_SurfaceGetWidth(handle), 2);
    ASSERT_EQ(r3d_SurfaceGetHeight(handle), 3);
    EXPECT_EQ(Rgb(handle, 0, 0), 0xFF0000u);  // DevIL's bottom-up rows, reversed
    EXPECT_EQ(Rgb(handle, 1, 2), 0x0000FFu);
    char plain[] = "Y.tga";
    ASSERT_EQ(r3d_SurfaceLoad(&handle, plain), 1);
    EXPECT_EQ(Rgb(handle, 0, 2), 0xFF0000u);  // DevIL's order kept
    EXPECT_EQ(Rgb(handle, 1, 0), 0x0000FFu);
}

TEST_F(SurfaceBlitsTest, MissingImageGivesOneBlackPixel) {
    // An "icns" header with an element of length 0: read as the TGA it is named, never
    // guessed (DevIL's icns reader never finishes on it). Only ".tga" names are read, and
    // no picture claiming more than 4096 x 4096 pixels.
    const std::vector<std::uint8_t> icns = {'i', 'c', 'n', 's', 0, 0, 0, 16,
                                            0,   0,   0,   0,   0, 0, 0, 0};
    Picture p = MakePicture(2, 2, 9, 9, 9);
    std::vector<std::uint8_t> huge = Tga(p);
    huge[12] = huge[13] = huge[14] = huge[15] = 0xFF;  // 65535 x 65535
    // A 16-bit picture of 65521 x 2 whose data DevIL does not fill.
    const std::vector<std::uint8_t> unfilled = {
        0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf1, 0xff, 0x02,
        0x00, 0x10, 0x01, 0x9a, 0xfb, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x9a, 0x5c,
        0xfb, 0x9a, 0xfb, 0x9a, 0xfb, 0x9a, 0xfb, 0x86, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04,
        0x00, 0x04, 0x00, 0x20, 0x08, 0x83, 0xd0, 0xe0, 0xf0, 0x00, 0x00, 0x9a, 0x9f, 0xa4, 0x00,
        0x81, 0xff, 0x88, 0x86, 0x88, 0x86, 0x88, 0x86, 0x88, 0x86, 0x88, 0x86, 0x88};
    // A BMP (under its ".tga" name) whose pixel data offset lies far past its end.
    std::vector<std::uint8_t> far(54, 0);
    // A 2 x 2 picture with 24 bits per pixel. Each row has six bytes of colour, padded to eight,
    // which gives the 2 * 8 bytes added below.
    far[0] = 'B', far[1] = 'M', far[14] = 40, far[18] = 2, far[22] = 2, far[26] = 1, far[28] = 24;
    far.resize(54 + 2 * 8, 0x80);
    far[10] = 0xCA, far[11] = 0xFF, far[12] = 0xFF, far[13] = 0xFA;
    // pic.dat holds a readable picture and is refused for its name alone. The icns.bmp tried below
    // leads to icns.tga.
    UseArchive({{"bad.tga", {1, 2, 3}},
                {"far.tga", far},
                {"icns.tga", icns},
                {"x.icns", icns},
                {"pic.dat", Tga(p)},
                {"huge.tga", huge},
                {"unfilled.tga", unfilled}});
    for (const char* n : {"missing.tga", "bad.tga", "icns.tga", "icns.bmp", "x.icns", "pic.dat",
                          "huge.tga", "unfilled.tga"}) {
        // A fresh writable copy, since loading changes the name in place.
        std::string s = n;
        int handle = -1;
        // The load still returns 1 for a picture it cannot use; the caller gets a 1 x 1 opaque
        // black surface instead.
        ASSERT_EQ(r3d_SurfaceLoad(&handle, s.data()), 1) << n;
        EXPECT_EQ(r3d_SurfaceGetWidth(handle), 1);
        EXPECT_EQ(*r3d_SurfaceGet(handle), 0xFF000000u);
    }
}

TEST_F(SurfaceBlitsTest, AlphaMapsCopyGreenOverTheSharedRectangle) {
    Picture big = MakePicture(8, 8, 0, 77, 0);
    // Marks the top left corner. With the bottom row first it falls in row 7, outside the 2 x 2
    // surface; in the opposite order pixel 0 would get 5 instead of 77.
    big.Set(0, 0, 0, 5, 0);
    UseArchive({{"big.tga", Tga(big)}, {"small.tga", Tga(MakePicture(1, 1, 0, 9, 0))}});
    int handle = -1;
    ASSERT_EQ(r3d_SurfaceCreate(&handle, 2, 2), 1);
    char name[] = "big.tga";
    ASSERT_EQ(r3d_SurfaceLoadAlpha(handle, name), 1);
    // The pointer is kept across the second load, which is expected to change the pixels in place.
    const std::uint32_t* px = r3d_SurfaceGet(handle);
    // DevIL's bottom row first: row 0 of the surface gets the picture's row 7.
    EXPECT_EQ(px[0] >> 24, 77u);
    EXPECT_EQ(px[0] & 0xFFFFFF, 0u);  // colour untouched
    char smallName[] = "small.tga";
    // The shared rectangle is now one pixel: pixel 0 changes to 9 and pixel 3 keeps 77 from the
    // first map.
    ASSERT_EQ(r3d_SurfaceLoadAlpha(handle, smallName), 1);
    EXPECT_EQ(px[0] >> 24, 9u);
    EXPECT_EQ(px[3] >> 24, 77u);
    EXPECT_EQ(r3d_SurfaceLoadAlpha(4000, name), 0);
    EXPECT_EQ(Error(), "r3d_SurfaceLoadAlpha\nInvalid Surface Handle\n\n");
}
