// The explosion banks on the recording device: the 160 frame models keep their load-time
// size through repaints, and live shards are drawn far first after the other groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "arcade/ArcadeArchive.h"
#include "arcade/Debris.h"
#include "arcade/FrameLoop.h"
#include "arcade/ImageCache.h"
#include "arcade/Maths.h"
#include "arcade/ModelRegistry.h"
#include "render3d/ModelFixtures.h"
#include "render3d/Surface.h"
#include "render3d/WadFile.h"
#include "support/TestSupport.h"

namespace {

using namespace r3dtest;

const ModelFileData kQuad = Model({Triangle(0, Mat(1, 1, 1, 1))});

constexpr const char* kPatterns[kExplosionBanks] = {"eb%d", "ed%d", "er%d", "eg%d",  "ebl%d",
                                                    "ey%d", "ep%d", "ec%d", "eb2%d", "ed2%d"};

class ExplosionBanks : public ModelFake {
protected:
    void SetUp() override {
        ModelFake::SetUp();
        ClearModelRegistry();
        BuildSinCosTables();
        ResetDebrisPool();
        std::vector<ArchiveMember> files{File("m\\quad.mdl", Bytes(kQuad))};
        Archive(files);
        for (int b = 0; b < kExplosionBanks; ++b)
            for (int f = 0; f < kBankFrames; ++f) {
                char name[16];
                std::snprintf(name, sizeof name, kPatterns[b], f);
                ASSERT_EQ(FindModel(name, "quad.mdl"), b * kBankFrames + f);
            }
        LoadModels();
    }
    void TearDown() override {
        ResetDebrisPool();
        UnloadModels();
        ModelFake::TearDown();
    }
};

TEST_F(ExplosionBanks, FramesAreScaledOnceAndRepaintsKeepTheirSize) {
    LoadExplosionBanks();
    EXPECT_EQ(FirstDebrisFrame, 16);
    struct Row {
        int model;
        float scale;
    };
    const Row rows[] = {{0, 1.0f},         {15, 1.0f + 15 / 48.0f}, {16 + 3, 1.0f + 3 / 48.0f},
                        {128, 1.4f},       {128 + 8, 1.4f - 0.5f},  {144, 3.0f},
                        {159, 3.0f - 2.5f}};
    for (int repaint = 0; repaint < 3; ++repaint) {
        for (const Row& r : rows)
            EXPECT_FLOAT_EQ(ModelRegistry[r.model].scaleFactor, r.scale)
                << r.model << " after " << repaint << " repaints";
        BuildExplosionBanks(1);
    }
}

TEST_F(ExplosionBanks, ShardsAreDrawnFarFirstBehindTheEarlierEntries) {
    DrawListCount = 0;
    _R3D_MATRIX other;
    r3d_MatrixIdentity(&other);
    other.pz = -50.0f;
    ASSERT_TRUE(AddToDrawList(&other, 0, 2));
    const float depths[] = {3.0f, 9.0f, -1.0f, 5.0f};
    for (const float z : depths) {
        DebrisShard& s = DebrisPool[std::size_t(DebrisRing)];
        SpawnDebris(s);
        *s.posZ = z;
    }
    AddDebrisToDrawList();
    ASSERT_EQ(DrawListCount, 5);
    EXPECT_EQ(DrawList[0].matrix, &other) << "only the shards are sorted";
    const float expected[] = {9.0f, 5.0f, 3.0f, -1.0f};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(DrawList[1 + i].matrix->pz, expected[i]) << i;
    DrawListCount = 0;
}

// A cached picture of w x h pixels, every pixel `fill`.
int CachePicture(const char* name, int w, int h, std::uint32_t fill) {
    int handle = -1;
    EXPECT_EQ(r3d_SurfaceCreate(&handle, w, h), 1);
    std::uint32_t* p = r3d_SurfaceGet(handle);
    for (int i = 0; i < w * h; ++i) p[i] = fill;
    ImageCache.AddTail();
    ImageCache.current->surface = handle;
    ImageCache.current->name = name;
    return handle;
}

TEST_F(ExplosionBanks, PaintingTakesTheAlphaFromTheMaskAndTheTintReplacesTheColour) {
    // R, G, B, A in memory order: A << 24 | B << 16 | G << 8 | R.
    testing::internal::CaptureStderr();
    const int colour = CachePicture("eb.bmp", 4, 2, 0x11332211u);
    CachePicture("em.bmp", 4, 2, 0xFF0000C8u);  // mask red 200
    PaintMaskedTexture("eb0", "eb.bmp", "em.bmp", 240);
    const std::uint32_t alpha = 200u * 240u / 256u;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(r3d_SurfaceGet(colour)[i], (alpha << 24) | 0x00332211u) << i;

    const int fire = CachePicture("ed2.bmp", 2, 2, 0xFFFFFFFFu);
    CachePicture("ed2m.bmp", 2, 2, 0x00000080u);  // mask red 128
    PaintTintedMaskTexture("ed20", "ed2.bmp", "ed2m.bmp", 255, 96, 64, 255);
    EXPECT_EQ(r3d_SurfaceGet(fire)[3], ((128u * 255u / 256u) << 24) | 0x004060FFu);

    // A mask smaller than the colour picture paints only where they overlap; a missing
    // picture skips the frame. Of all the problems (the frame models here have no texture
    // to lock either) one line is said.
    const int big = CachePicture("er.bmp", 8, 8, 0x01020304u);
    CachePicture("small.bmp", 2, 2, 0xFFFFFFFFu);
    PaintMaskedTexture("er0", "er.bmp", "small.bmp", 256);
    PaintMaskedTexture("er1", "er.bmp", "small.bmp", 256);
    PaintMaskedTexture("er2", "er.bmp", "missing.bmp", 256);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r3d_SurfaceGet(big)[0], 0xFF020304u) << "inside the mask";
    EXPECT_EQ(r3d_SurfaceGet(big)[8 + 1], 0xFF020304u);
    EXPECT_EQ(r3d_SurfaceGet(big)[2], 0x01020304u) << "beside the mask";
    EXPECT_EQ(r3d_SurfaceGet(big)[63], 0x01020304u);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    _ImageCacheReset();
}

// The repaint after lost surfaces repaints the textures only: it neither scales nor
// pre-lights the frames again (the layer would refuse a second pre-light anyway).
TEST_F(ExplosionBanks, RepaintsDoNotPrelightAgain) {
    LoadExplosionBanks();
    _R3D_VERTEX* v = nullptr;
    ASSERT_EQ(r3d_Get3DModelMaterialGeometry(ModelRegistry[0].model, 0, nullptr, nullptr, &v,
                                             nullptr, nullptr),
              1);
    const _R3D_VERTEX lit = v[0];
    // Marks the normal: a second pre-light would write it over.
    v[0].nx = 0.25f;
    v[0].ny = 0.5f;
    BuildExplosionBanks(1);
    EXPECT_EQ(v[0].nx, 0.25f);
    EXPECT_EQ(v[0].ny, 0.5f);
    EXPECT_EQ(v[0].x, lit.x) << "nor scaled again";
}

// The frames count on the bank models leading the registry; a configuration that breaks
// that is told once.
TEST_F(ExplosionBanks, BanksThatDoNotLeadTheRegistryAreLogged) {
    testing::internal::CaptureStderr();
    LoadExplosionBanks();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("do not lead"), std::string::npos) << log;
    UnloadModels();
    ASSERT_EQ(FindModel("first", "quad.mdl"), 0);
    ASSERT_EQ(FindModel("eb0", "quad.mdl"), 1);
    LoadModels();
    testing::internal::CaptureStderr();
    LoadExplosionBanks();
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Explosion bank models do not lead the registry (eb0"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("do not lead", log.find("do not lead") + 1), std::string::npos) << log;
    EXPECT_EQ(FirstDebrisFrame, -1) << "no ed0";
}

// The demo archive's explosion pictures are listed, load, and paint a soft-edged frame.
class DemoExplosionPictures : public ::testing::Test {
protected:
    void SetUp() override {
        demo = std::string(KR_BINARY_DIR) + "/demo/pelliwhirl";
        if (!std::filesystem::exists(demo + "/grumm.ndx"))
            GTEST_SKIP() << "demo data not built";
        arcadetest::Boxes().clear();
        _r3d_SetMessageBoxHook(arcadetest::RecordBox);
        _wad_UnloadArchive();
        _r3d_SurfaceTableReset();
        _ImageCacheReset();
    }
    void TearDown() override {
        _ImageCacheReset();
        _r3d_SurfaceTableReset();
        _wad_UnloadArchive();
        _r3d_SetMessageBoxHook(nullptr);
    }
    std::string demo;
};

TEST_F(DemoExplosionPictures, EveryBankPictureLoadsAndTheMaskFadesToTheRim) {
    testsupport::ScopedChdir in(demo);
    LoadImageCache();
    for (const char* name : {"eb.bmp", "ed.bmp", "er.bmp", "eg.bmp", "ebl.bmp", "ey.bmp", "ep.bmp",
                             "ec.bmp", "ed2.bmp", "em.bmp", "ed2m.bmp"}) {
        const int surface = FindCachedImage(name);
        ASSERT_GE(surface, 0) << name;
        EXPECT_EQ(r3d_SurfaceGetWidth(surface), 32) << name;
    }
    PaintMaskedTexture("ed0", "ed.bmp", "em.bmp", 255);
    const std::uint32_t* p = r3d_SurfaceGet(FindCachedImage("ed.bmp"));
    EXPECT_EQ(p[0] >> 24, 0u) << "the corner is clear";
    EXPECT_GT(p[16 * 32 + 16] >> 24, 200u) << "the centre is nearly opaque";
    EXPECT_TRUE(arcadetest::Boxes().empty());
}

}  // namespace
