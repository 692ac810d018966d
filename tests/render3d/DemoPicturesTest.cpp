/*
 * Loads pictures and builds materials from the built demo data, which the fixture skips if it is
 * absent. Each test changes into the demo directory, because the picture names are relative, and
 * the archive is unloaded before and after.
 */
#include <filesystem>

#include "Render3dFakeFixture.h"
#include "render3d/Materials.h"
#include "render3d/ResourceArchive.h"
#include "render3d/SurfaceBlits.h"
#include "support/TestSupport.h"

// The demo archive the build makes, read as the game reads it.
class DemoPicturesTest : public Render3dFake {
protected:
    void SetUp() override {
        Render3dFake::SetUp();
        demo = std::string(KR_BINARY_DIR) + "/demo/pelliwhirl";
        if (!std::filesystem::exists(demo + "/grumm.ndx")) {
            // Skipping here leaves SetUp at once and the test body does not run, but TearDown
            // still does.
            GTEST_SKIP() << "demo data not built";
        }
        _wad_UnloadArchive();
    }
    void TearDown() override {
        _wad_UnloadArchive();
        Render3dFake::TearDown();
    }
    std::string demo;
};

TEST_F(DemoPicturesTest, LoadingPictureAndBmpTexture) {
    testsupport::ScopedChdir in(demo);
    char loading[] = "graphics\\Loading.BMP";
    int h = -1;
    ASSERT_EQ(r3d_SurfaceLoad(&h, loading), 1);
    ASSERT_EQ(r3d_SurfaceGetWidth(h), 256);
    ASSERT_EQ(r3d_SurfaceGetHeight(h), 256);
    const std::uint32_t* px = r3d_SurfaceGet(h);
    // The top byte of a pixel is its alpha.
    EXPECT_EQ(px[0] >> 24, 0u);                  // transparent outside the disc
    EXPECT_EQ(px[128 * 256 + 128] >> 24, 255u);  // opaque in the middle

    char checker[] = "textures\\checker.bmp";  // a BMP under the ".tga" member
    ASSERT_EQ(r3d_SurfaceLoad(&h, checker), 1);
    ASSERT_EQ(r3d_SurfaceGetWidth(h), 64);
    px = r3d_SurfaceGet(h);
    EXPECT_EQ(px[5], 0xFF0000FFu);  // the red top row is at the top
    // Index 64 * 63 + 5 is the bottom row; red there would mean the picture was loaded upside
    // down.
    EXPECT_NE(px[64 * 63 + 5], 0xFF0000FFu);
}

TEST_F(DemoPicturesTest, DemoTexturesMakeEachKindOfMaterial) {
    testsupport::ScopedChdir in(demo);
    StartWindow();
    std::vector<_R3D_MATERIAL> pool(3);
    // The global pointer borrows the vector's storage, so it is cleared below before the vector
    // goes away.
    _r3d_Material = pool.data();
    _r3d_MaterialCount = 3;
    char metal[] = "textures\\metal.tga", glow[] = "textures\\glow.tga",
         glowMask[] = "textures\\glowmask.tga", grille[] = "textures\\metal.tga",
         grilleMask[] = "textures\\grillemask.tga";
    ASSERT_EQ(_r3d_MakeMaterial(&pool[0], 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, metal, 0, metal, 0),
              1);
    EXPECT_EQ(pool[0].alphaBlended, 0);
    EXPECT_EQ(pool[0].side, 128);
    ASSERT_EQ(_r3d_MakeMaterial(&pool[1], 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, glow, 1, glowMask, 0),
              1);
    EXPECT_EQ(pool[1].alphaBlended, 1);
    EXPECT_EQ(pool[1].colorKeyed, 0);
    ASSERT_EQ(
        _r3d_MakeMaterial(&pool[2], 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, grille, 1, grilleMask, 0),
        1);
    // Grille and metal share one picture; the mask makes the difference between colour-keyed and
    // plain.
    EXPECT_EQ(pool[2].colorKeyed, 1);
    EXPECT_EQ(pool[2].side, 128);
    for (auto& m : pool) {
        _r3d_ReleaseMaterial(&m);
    }
    _r3d_Material = nullptr;
    _r3d_MaterialCount = 0;
}
