// The starfield: where InitStars puts the stars, how they drift and wrap over the frame's
// logic ticks, and the draws they make inside a scene on the recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "arcade/App.h"
#include "arcade/FrameLoop.h"
#include "arcade/ModelRegistry.h"
#include "arcade/Random.h"
#include "arcade/Starfield.h"
#include "render3d/ModelFixtures.h"
#include "render3d/WadFile.h"
#include "support/TestSupport.h"

namespace {

using namespace r3dtest;
using Calls = std::vector<std::string>;

// Star models told apart by their index counts: 3 for the star, 6 for the plasma.
const ModelFileData kStar = Model({Triangle(0, Mat(1, 1, 1, 1))});
ModelFileData Plasma() {
    ModelFileData d = Model({Triangle(0, Mat(1, 1, 1, 1))});
    d.components[0].indices = {0, 1, 2, 2, 1, 0};
    return d;
}
// One alpha-blended component of n triangles: its triangles are deferred to the scene's end.
ModelFileData Translucent(int n) {
    ModelFileData d = Model({Triangle(0, Mat(1, 1, 1, 0.5f))});
    d.components[0].indices.clear();
    for (int i = 0; i < n; ++i)
        d.components[0].indices.insert(d.components[0].indices.end(), {0, 1, 2});
    return d;
}

int Count(const Calls& calls, const std::string& line) {
    return int(std::count(calls.begin(), calls.end(), line));
}

class StarfieldFake : public ModelFake {
protected:
    void SetUp() override {
        ModelFake::SetUp();
        ClearModelRegistry();
        _r3d_SetMessageBoxHook(KeepBox);
        shown.clear();
        HighDetail = 1;
        FrameTicks = 0;
        PolygonCount = 0;
        r3d_MatrixIdentity(&CameraMatrix);
        CameraMatrix.pz = -10.0f;
        SeedRuntimeRand(12345);
        InitStars();
    }
    void TearDown() override {
        UnloadModels();
        HighDetail = 1;
        FrameTicks = 0;
        PolygonCount = 0;
        ModelFake::TearDown();
    }
    // Registers and loads the named models from files of the same name.
    void Use(const std::vector<std::pair<std::string, ModelFileData>>& models) {
        std::vector<ArchiveMember> files;
        for (const auto& [name, data] : models)
            files.push_back(File("m\\" + name + ".mdl", Bytes(data)));
        Archive(files);
        for (const auto& [name, data] : models)
            ASSERT_GE(FindModel(name.c_str(), (name + ".mdl").c_str()), 0);
        LoadModels();
    }
    // One frame's starfield inside a scene; the calls it made.
    Calls Frame() {
        EXPECT_EQ(r3d_RenderBegin(&CameraMatrix), 1) << Error();
        fake.Take();
        DrawStars();
        Calls calls = fake.Take();
        r3d_RenderEnd(nullptr);
        fake.Take();
        return calls;
    }
    static int KeepBox(const char* text, const char* caption, unsigned) {
        shown.emplace_back(std::string(caption) + ": " + text);
        return 1;
    }
    static inline std::vector<std::string> shown;
};

}  // namespace

TEST_F(StarfieldFake, StarsArePlacedInTheFieldAtTheirDepths) {
    for (int highDetail : {1, 0}) {
        HighDetail = highDetail;
        SeedRuntimeRand(777);
        InitStars();
        EXPECT_EQ(StarSpeed, -0.009f);
        SeedRuntimeRand(777);
        for (int i = 0; i < kStarCount; ++i) {
            const Star& s = Stars[i];
            if (i == 0 && highDetail) {
                EXPECT_EQ(s.x, 0.0f);
                EXPECT_EQ(s.y, 0.0f);
                EXPECT_EQ(s.z, 216.0f);
                EXPECT_EQ(s.plasma, 1);
                continue;  // the plasma star draws no random numbers
            }
            EXPECT_EQ(s.z, 126.0f - float(i)) << i;
            EXPECT_EQ(s.plasma, 0) << i;
            // x is drawn first, then y.
            const int rx = RuntimeRand() % 1534, ry = RuntimeRand() % 1154;
            EXPECT_FLOAT_EQ(s.x, float(rx - 767) * 0.01f * s.z * 0.2f) << i;
            EXPECT_FLOAT_EQ(s.y, float(ry - 577) * 0.01f * s.z * 0.2f) << i;
            EXPECT_LE(std::fabs(s.x), 1.534f * s.z) << i;
            EXPECT_LE(std::fabs(s.y), 1.1549482f * s.z) << i;
        }
    }
}

TEST_F(StarfieldFake, EveryStarIsDrawnUnderItsOwnMatrixAndCountsOnePolygon) {
    Use({{"star_model", kStar}, {"plasma1", Plasma()}});
    FrameTicks = 0;
    PolygonCount = 5;
    const Calls calls = Frame();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "SetTransform World") << "the camera, set once for the frame";
    EXPECT_EQ(Count(calls, "DrawIndexed lit 3 6"), 1);
    EXPECT_EQ(Count(calls, "DrawIndexed lit 3 3"), 99);
    EXPECT_EQ(Count(calls, "SetTransform World"), 101);
    EXPECT_EQ(calls[3], "DrawIndexed lit 3 6") << "the plasma star comes first";
    EXPECT_EQ(PolygonCount, 105);
    EXPECT_TRUE(shown.empty());
    // The last star, relative to the camera at z = -10.
    const std::vector<float>& world = fake.lastTransform["World"];
    EXPECT_EQ(world[12], Stars[99].x);
    EXPECT_EQ(world[13], Stars[99].y);
    EXPECT_EQ(world[14], 27.0f + 10.0f);

    // Without high detail star 0 is an ordinary star at depth 126.
    HighDetail = 0;
    InitStars();
    const Calls ordinary = Frame();
    EXPECT_EQ(Count(ordinary, "DrawIndexed lit 3 3"), 100);
    EXPECT_EQ(Count(ordinary, "DrawIndexed lit 3 6"), 0);
}

TEST_F(StarfieldFake, StarsDriftDownByTheFramesTicksAndThePlasmaStandsStill) {
    Use({{"star_model", kStar}, {"plasma1", Plasma()}});
    // Away from the bottom edge, so that nothing wraps.
    for (int i = 1; i < kStarCount; ++i) Stars[i].y = float(i % 7) - 3.0f;
    const std::vector<Star> before(std::begin(Stars), std::end(Stars));
    FrameTicks = 100;
    Frame();
    EXPECT_EQ(Stars[0].y, 0.0f);
    EXPECT_EQ(Stars[0].z, 216.0f);
    for (int i = 1; i < kStarCount; ++i) {
        EXPECT_NEAR(Stars[i].y, before[i].y - 0.9f, 1e-5f) << i;
        EXPECT_EQ(Stars[i].x, before[i].x) << i;
        EXPECT_EQ(Stars[i].z, before[i].z) << i;
    }
    FrameTicks = 4;
    Frame();
    EXPECT_NEAR(Stars[1].y, before[1].y - 0.936f, 1e-5f);
}

TEST_F(StarfieldFake, AStarBelowTheBottomEdgeWrapsToTheTop) {
    Use({{"star_model", kStar}});
    Star& deepest = Stars[99];  // depth 27: edges at -+31.1836
    ASSERT_EQ(deepest.z, 27.0f);
    const float edge = 27.0f * 5.774741f * 0.2f;
    struct Row {
        float y;
        int ticks;
        float expected;
    } rows[] = {
        {-31.19f, 0, edge},     // below the edge
        {-31.18f, 0, -31.18f},  // just above it
        {-31.18f, 1, edge},     // one tick takes it below
        {-edge, 0, -edge},      // on the edge: not below
        {-1000.0f, 0, edge},    // far below: straight to the top
    };
    for (const Row& r : rows) {
        deepest.y = r.y;
        FrameTicks = r.ticks;
        Frame();
        EXPECT_FLOAT_EQ(deepest.y, r.expected) << r.y << " " << r.ticks;
    }
    EXPECT_NEAR(edge, 31.1836f, 1e-4f);
    // Stars keep moving even when the configuration has no star model to draw them.
    UnloadModels();
    deepest.y = 0.0f;
    FrameTicks = 10;
    const Calls calls = Frame();
    EXPECT_NEAR(deepest.y, -0.09f, 1e-6f);
    EXPECT_EQ(Count(calls, "DrawIndexed lit 3 3"), 0);
    EXPECT_TRUE(shown.empty()) << "a missing model is no error";
}

TEST_F(StarfieldFake, TheStarModelIsFoundAgainInEachConfiguration) {
    // First configuration: the star model at registry index 0.
    Use({{"star_model", kStar}});
    EXPECT_EQ(Count(Frame(), "DrawIndexed lit 3 3"), 99);
    EXPECT_EQ(StarModel, 0);
    // The next one registers another model first; index 0 is then that model.
    UnloadModels();
    ModelFileData other = Plasma();
    other.components[0].indices = {0, 1, 2, 0, 1, 2, 0, 1, 2};
    Use({{"plasma1", Plasma()}, {"star_model", other}});
    const Calls calls = Frame();
    EXPECT_EQ(StarModel, 1);
    EXPECT_EQ(Count(calls, "DrawIndexed lit 3 6"), 1) << "only the plasma star";
    EXPECT_EQ(Count(calls, "DrawIndexed lit 3 9"), 99);
}

// A failing draw is logged once per configuration, never a box per star per frame.
TEST_F(StarfieldFake, AFailedDrawIsLoggedOnceAndTheNextStarFollows) {
    // 3000 deferred triangles per star: the second star fills the scene's 6000.
    Use({{"star_model", Translucent(3000)}});
    HighDetail = 0;
    InitStars();
    PolygonCount = 0;
    ResetStarDrawLog();
    testing::internal::CaptureStderr();
    Frame();
    Frame();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(PolygonCount, 2) << "only the first star of each frame was drawn";
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_NE(log.find("Star draw failed: r3d_Render3DModel"), std::string::npos) << log;
    EXPECT_EQ(log.find("Star draw failed", log.find("Star draw failed") + 1), std::string::npos)
        << "once: " << log;
    // The next configuration says it again, once.
    ResetStarDrawLog();
    testing::internal::CaptureStderr();
    Frame();
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Star draw failed"), std::string::npos);
    ResetStarDrawLog();
}

// The demo's star and plasma models, from the archive the build makes.
TEST_F(StarfieldFake, TheDemoStarsDraw) {
    const std::string demo = std::string(KR_BINARY_DIR) + "/demo/pelliwhirl";
    if (!std::filesystem::exists(demo + "/grumm.ndx")) {
        GTEST_SKIP() << "demo data not built";
    }
    testsupport::ScopedChdir in(demo);
    _wad_UnloadArchive();
    MarkupTag tag;
    ReadModelList(R"(<MODEL FILE_NAME="star.mdl" NAME="star_model">
                     <MODEL FILE_NAME="plasma.mdl" NAME="plasma1"></MODELS>)",
                  tag);
    RunModelLoadPass();
    ASSERT_TRUE(shown.empty()) << shown.front();
    ASSERT_EQ(ModelRegistry[0].triangleCount, 2);
    ASSERT_EQ(ModelRegistry[1].triangleCount, 2);
    FrameTicks = 16;
    PolygonCount = 0;
    ASSERT_EQ(r3d_RenderBegin(&CameraMatrix), 1) << Error();
    fake.Take();
    DrawStars();
    const Calls calls = fake.Take();
    EXPECT_EQ(Count(calls, "DrawIndexed lit 4 6"), 99) << "the opaque stars at once";
    EXPECT_EQ(_r3d_AlphaPolyCount(), 2) << "the plasma blends at the scene's end";
    EXPECT_EQ(r3d_RenderEnd(nullptr), 1) << Error();
    EXPECT_EQ(PolygonCount, 100);
    EXPECT_TRUE(shown.empty());
    _wad_CloseAll();
    _wad_UnloadArchive();
}
