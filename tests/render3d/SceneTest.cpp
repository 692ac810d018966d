// Scene rendering on the recording device: transforms, lit and pre-lit drawing, deferred
// alpha triangles and their sort, the render-end callback, lights and pre-lighting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ModelFixtures.h"
#include "render3d/Lights.h"
#include "render3d/SurfaceBlits.h"

namespace {

using namespace r3dtest;
using Calls = std::vector<std::string>;

// Checks scene rendering by the calls that reach a recording device and by the layer's own state,
// with no pixels involved. A test puts models in an archive, loads them, and works between
// RenderBegin and RenderEnd; opaque parts are drawn at once, while alpha triangles are stored and
// drawn by RenderEnd from far to near. Taking the fake's call list empties it, so tests take it
// just before the step they examine. The debug sink and the render-end callback are plain
// functions and report through globals, which the fixture's SetUp resets.
std::vector<std::string> g_debugLines;
void CollectDebug(const char* line) {
    g_debugLines.emplace_back(line);
}

platform::Device3DFake* g_fake = nullptr;
int g_callbacks = 0;
bool g_callbackInScene = false;
// Records whether the scene was still open, since the callback has to run before EndScene.
void RenderEndCallback() {
    ++g_callbacks;
    g_callbackInScene = g_fake->inScene();
}

// Matches the start of each call only, so a prefix ending in a number also matches longer numbers:
// "lit 3 3" would count "lit 3 36" too.
int Count(const Calls& calls, const std::string& prefix) {
    return int(std::count_if(calls.begin(), calls.end(),
                             [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

// A component of n triangles on the same three vertices.
ModelFileComponent Many(int n, const ModelFileMaterial& m) {
    // Repeating the same three indices gives a large triangle count with only three vertices.
    ModelFileComponent c = Triangle(0, m);
    c.indices.clear();
    for (int i = 0; i < n; ++i) c.indices.insert(c.indices.end(), {0, 1, 2});
    return c;
}

class Scene : public ModelFake {
protected:
    void SetUp() override {
        // The base fixture sets up the layer and the fake first; the sink, camera and object
        // matrix are then set on that fresh state.
        ModelFake::SetUp();
        g_debugLines.clear();
        _r3d_SetDebugSink(CollectDebug);
        g_fake = &fake;
        g_callbacks = 0;
        r3d_MatrixIdentity(&camera);
        camera.pz = -10;
        r3d_MatrixIdentity(&at);
    }
    _R3D_MATRIX camera, at;
};

TEST(CombSort, GapSequenceFromAHundred) {
    std::vector<int> gaps;
    // Each gap is the last one divided by 1.3 and cut to a whole number: 100 gives 76, 76 gives
    // 58. From 14 the result is 10, which is raised to 11, and the gap does not go below 1.
    for (int gap = 100; gap != 1;) gaps.push_back(gap = _r3d_CombSortGap(gap));
    EXPECT_EQ(gaps, (std::vector<int>{76, 58, 44, 33, 25, 19, 14, 11, 8, 6, 4, 3, 2, 1}));
    EXPECT_EQ(_r3d_CombSortGap(1), 1);
    EXPECT_EQ(_r3d_CombSortGap(13), 11);  // 10 becomes 11
    EXPECT_EQ(_r3d_CombSortGap(12), 11);  // 9 becomes 11
}

TEST(CombSort, LargerKeysFirstAndEqualPairsKeepTheirOrder) {
    struct Row {
        const char* what;
        std::vector<float> keys;
        std::vector<int> order;
        // A list that needs no swap at gap 1 ends after one pass. Swapping equal keys would cost
        // the equal pair another pass as well as its order.
        int passes;  // -1: not checked
    };
    const Row table[] = {
        {"one triangle", {3}, {0}, 1},
        {"5 then 8", {5, 8}, {1, 0}, -1},
        {"equal pair", {5, 5}, {0, 1}, 1},
        {"already far to near", {9, 7, 5, 3}, {0, 1, 2, 3}, -1},
        {"near to far",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
         {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
         -1},
        {"mixed", {0.5f, -2, 7, 7.25f, 3}, {3, 2, 4, 0, 1}, -1},
    };
    for (const Row& row : table) {
        std::vector<int> order(row.keys.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
        // The sort rearranges only the indices; the keys stay in place and are looked up through
        // them.
        const int passes = _r3d_CombSort(order.data(), row.keys.data(), int(order.size()));
        EXPECT_EQ(order, row.order) << row.what;
        if (row.passes >= 0) {
            EXPECT_EQ(passes, row.passes) << row.what;
        }
    }
    // Many keys: the result is sorted far to near.
    std::vector<float> keys;
    // 1009 is prime and i stays below it, so the thousand keys are all different and well
    // scattered.
    for (int i = 0; i < 1000; ++i) keys.push_back(float((i * 7919) % 1009));
    std::vector<int> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    _r3d_CombSort(order.data(), keys.data(), int(order.size()));
    for (std::size_t i = 1; i < order.size(); ++i) {
        ASSERT_GE(keys[order[i - 1]], keys[order[i]]) << i;
    }
}

TEST_F(Scene, TransformsAreCameraRelative) {
    Archive({File("m\\a.mdl", Bytes(Model({Triangle(0, Mat(1, 1, 1, 1))})))});
    Load({"m\\a.mdl"});
    r3d_MatrixRotateAxis(&camera, 0, 1, 0, 0.5f);
    // At this size floats are at most 0.25 apart, and each value used here can be stored exactly,
    // so the comparisons below need no tolerance.
    camera.px = 1e6f, camera.py = 2e6f, camera.pz = 3e6f - 10;
    ASSERT_EQ(r3d_RenderBegin(&camera), 1) << Error();
    const auto& view = fake.lastTransform["View"];
    // The view matrix carries the camera's rotation and no translation; the camera's position is
    // taken off in the world matrix instead.
    const float expectedView[16] = {
        camera.m[0], camera.m[1], camera.m[2], 0, camera.m[3], camera.m[4], camera.m[5], 0,
        camera.m[6], camera.m[7], camera.m[8], 0, 0,           0,           0,           1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(view[i], expectedView[i]) << i;
    r3d_MatrixRotateAxis(&at, 0, 0, 1, 1.0f);
    at.px = 1e6f + 0.25f, at.py = 2e6f, at.pz = 3e6f;
    fake.Take();
    ASSERT_EQ(r3d_Render3DModel(0, &at), 1) << Error();
    // One part takes exactly these three calls; the numbers are its vertices and indices.
    EXPECT_EQ(fake.Take(), (Calls{"SetTransform World", "SetMaterial", "DrawIndexed lit 3 3"}));
    const auto& world = fake.lastTransform["World"];
    // The object's rotation goes in transposed, while the view takes the camera's as it stands,
    // because the view is the inverse of a rotation. The last row is the object's position minus
    // the camera's: (0.25, 0, 10).
    const float expectedWorld[16] = {at.m[0], at.m[3], at.m[6], 0, at.m[1], at.m[4], at.m[7], 0,
                                     at.m[2], at.m[5], at.m[8], 0, 0.25f,   0,       10,      1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(world[i], expectedWorld[i]) << i;
    ASSERT_EQ(r3d_SetMatrix(&camera), 1);
    // The camera's own matrix lies at distance zero from the camera, so its x translation
    // vanishes.
    EXPECT_EQ(fake.lastTransform["World"][12], 0);
    EXPECT_EQ(r3d_RenderEnd(nullptr), 1);
}

TEST_F(Scene, LitAndPreLitModelsUseTheirVertexLayouts) {
    Archive(
        {File("m\\a.mdl", Bytes(Model({Triangle(0, Mat(1, 1, 1, 1)), Many(2, Mat(0, 1, 0, 1))})))});
    Load({"m\\a.mdl"});
    ASSERT_EQ(r3d_RenderBegin(&camera), 1);
    fake.Take();
    ASSERT_EQ(r3d_Render3DModel(0, &at), 1);
    const Calls lit = fake.Take();
    EXPECT_EQ(Count(lit, "DrawIndexed lit 3 3"), 1);
    EXPECT_EQ(Count(lit, "DrawIndexed lit 3 6"), 1);
    // Pre-lighting is allowed in an open scene and takes effect from the next draw.
    ASSERT_EQ(r3d_Prelight3DModel(0), 1);
    ASSERT_EQ(r3d_Render3DModel(0, &at), 1);
    const Calls prelit = fake.Take();
    EXPECT_EQ(Count(prelit, "DrawIndexed prelit"), 2);
    EXPECT_EQ(Count(prelit, "DrawIndexed lit"), 0);
    int triangles = 0;
    ASSERT_EQ(r3d_RenderEnd(&triangles), 1);
    // One and two triangles, drawn once lit and once pre-lit.
    EXPECT_EQ(triangles, 6);
    // The debug line is written only when alpha triangles were deferred.
    EXPECT_TRUE(g_debugLines.empty());
}

TEST_F(Scene, DeferredTrianglesAreDrawnFarToNearAfterEverythingElse) {
    // Model a: an opaque part and an alpha part at z 5; model b: an alpha part at z 8.
    Archive({File("m\\a.mdl",
                  Bytes(Model({Triangle(0, Mat(1, 1, 1, 1)), Triangle(5, Mat(1, 0, 0, 0.5f))}))),
             File("m\\b.mdl", Bytes(Model({Triangle(8, Mat(0, 0, 1, 0.5f))})))});
    Load({"m\\a.mdl", "m\\b.mdl"});
    r3d_SetRenderEndCallback(RenderEndCallback);
    ASSERT_EQ(r3d_RenderBegin(&camera), 1);
    fake.Take();
    // The quarter turn makes a wrong row and column order visible: a transposed rotation would put
    // the first vertex at x 5 + 2 instead of -5 + 2.
    r3d_MatrixRotateAxis(&at, 0, 1, 0, 3.14159265f / 2);  // rows (0 0 -1) (0 1 0) (1 0 0)
    at.px = 2;
    ASSERT_EQ(r3d_Render3DModel(0, &at), 1);
    r3d_MatrixIdentity(&at);
    ASSERT_EQ(r3d_Render3DModel(1, &at), 1);
    EXPECT_EQ(Count(fake.Take(), "DrawIndexed"), 1);  // only the opaque part so far
    ASSERT_EQ(_r3d_AlphaPolyCount(), 2);
    // Stored in camera-relative world space: R p + position - camera.
    const _R3D_ALPHAPOLY& a = _r3d_AlphaPolys()[0];
    EXPECT_NEAR(a.v[0].x, -5 + 2, 1e-5f);  // (-1, -1, 5) turned: (-5, -1, -1)
    EXPECT_NEAR(a.v[0].y, -1, 1e-5f);
    EXPECT_NEAR(a.v[0].z, -1 + 10, 1e-5f);
    EXPECT_NEAR(a.v[0].nx, 1, 1e-5f);  // the normal (0, 0, -1) turned
    EXPECT_NEAR(a.v[0].nz, 0, 1e-5f);
    EXPECT_FLOAT_EQ(a.v[1].tu, 0.5f);
    // Model a's second part, counted from 0; the material is kept with each triangle because all
    // models share one list.
    EXPECT_EQ(a.material, 1);
    EXPECT_EQ(a.preLit, 0);
    // The second model's depth of 8 plus the camera's distance of 10.
    EXPECT_NEAR(_r3d_AlphaPolys()[1].v[0].z, 18, 1e-5f);

    int triangles = 0;
    ASSERT_EQ(r3d_RenderEnd(&triangles), 1) << Error();
    EXPECT_EQ(triangles, 3);
    const Calls end = fake.Take();
    ASSERT_GE(end.size(), 3u);
    // The stored vertices are already in camera-relative world space, so the world matrix is set
    // back to identity before they are drawn; otherwise the last model's transform would be
    // applied again.
    EXPECT_EQ(end.front(), "SetTransform World");
    EXPECT_EQ(end.back(), "EndScene");
    EXPECT_EQ(Count(end, "DrawIndexed lit 3 3"), 2);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(fake.lastTransform["World"][i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    }
    // Far (z 18, blue) first, then near (z 9, red): red's material is the last one set.
    EXPECT_EQ(fake.lastMaterial.diffuse.r, 1);
    EXPECT_EQ(fake.lastMaterial.diffuse.b, 0);
    EXPECT_EQ(g_callbacks, 1);
    // The callback can still draw, because it runs after the deferred triangles and before
    // EndScene.
    EXPECT_TRUE(g_callbackInScene);
    EXPECT_EQ(g_debugLines, (std::vector<std::string>{"alpha polygons: 2\n"}));
    // The list is emptied for the next frame.
    EXPECT_EQ(_r3d_AlphaPolyCount(), 0);
    EXPECT_FALSE(fake.inScene());
}

TEST_F(Scene, DeferredTrianglesKeepTheirPrecisionFarFromTheOrigin) {
    Archive({File("m\\a.mdl", Bytes(Model({Triangle(0.3f, Mat(1, 0, 0, 0.5f))})))});
    Load({"m\\a.mdl"});
    camera.px = 1e6f, camera.pz = 1e6f - 10;
    at.px = 1e6f + 0.25f, at.pz = 1e6f;
    ASSERT_EQ(r3d_RenderBegin(&camera), 1);
    ASSERT_EQ(r3d_Render3DModel(0, &at), 1);
    const _R3D_ALPHAPOLY& p = _r3d_AlphaPolys()[0];
    // The camera is subtracted from the object's position before the vertex is added. Near a
    // million floats are 0.0625 apart, so adding 0.3 to the position first would round it to
    // 0.3125 and give 10.3125.
    EXPECT_FLOAT_EQ(p.v[0].z, 10.3f);
    EXPECT_FLOAT_EQ(p.v[0].x, -0.75f);
    ASSERT_EQ(r3d_RenderEnd(nullptr), 1);
}

TEST_F(Scene, EqualDepthsDrawInDeferralOrder) {
    Archive({File("m\\r.mdl", Bytes(Model({Triangle(5, Mat(1, 0, 0, 0.5f))}))),
             File("m\\b.mdl", Bytes(Model({Triangle(5, Mat(0, 0, 1, 0.5f))})))});
    Load({"m\\r.mdl", "m\\b.mdl"});
    // Draws the same two models in both orders. The depths tie, so the model deferred second is
    // drawn last and its material remains: blue leaves red at 0, red leaves it at 1.
    for (const auto& [first, second, lastRed] : {std::tuple{0, 1, 0.0f}, std::tuple{1, 0, 1.0f}}) {
        ASSERT_EQ(r3d_RenderBegin(&camera), 1);
        ASSERT_EQ(r3d_Render3DModel(first, &at), 1);
        ASSERT_EQ(r3d_Render3DModel(second, &at), 1);
        ASSERT_EQ(r3d_RenderEnd(nullptr), 1);
        EXPECT_EQ(fake.lastMaterial.diffuse.r, lastRed) << first;
    }
}

TEST_F(Scene, ImmediateAlphaDrawsAtOnce) {
    Archive({File("m\\a.mdl", Bytes(Model({Triangle(5, Mat(1, 0, 0, 0.5f))})))});
    Load({"m\\a.mdl"});
    r3d_SetImmediateAlpha(1);
    r3d_SetRenderEndCallback(RenderEndCallback);
    ASSERT_EQ(r3d_RenderBegin(&camera), 1);
    fake.Take();
    ASSERT_EQ(r3d_Render3DModel(0, &at), 1);
    const Calls calls = fake.Take();
    EXPECT_EQ(Count(calls, "SetRenderState AlphaBlendEnable 1"), 1);
    EXPECT_EQ(Count(calls, "DrawIndexed lit 3 3"), 1);
    EXPECT_EQ(_r3d_AlphaPolyCount(), 0);
    int triangles = 0;
    ASSERT_EQ(r3d_RenderEnd(&triangles), 1);
    EXPECT_EQ(triangles, 1);
    // With nothing deferred, RenderEnd does not touch the world matrix; the callback still runs.
    EXPECT_EQ(fake.Take(), (Calls{"EndScene"}));
    EXPECT_EQ(g_callbacks, 1);
    EXPECT_TRUE(g_debugLines.empty());
}

TEST_F(Scene, DeferralStopsAtSixThousandTriangles) {
    // 5999 triangles leave room for one more, so the second model's first alpha triangle is stored
    // and its next one is refused.
    Archive({File("m\\big.mdl", Bytes(Model({Many(5999, Mat(1, 0, 0, 0.5f))}))),
             File("m\\two.mdl",
                  Bytes(Model({Many(2, Mat(0, 1, 0, 0.5f)), Triangle(0, Mat(1, 1, 1, 1))})))});
    Load({"m\\big.mdl", "m\\two.mdl"});
    r3d_SetRenderEndCallback(RenderEndCallback);
    ASSERT_EQ(r3d_RenderBegin(&camera), 1);
    ASSERT_EQ(r3d_Render3DModel(0, &at), 1) << "5999 are stored without error";
    EXPECT_EQ(_r3d_AlphaPolyCount(), 5999);
    fake.Take();
    EXPECT_EQ(r3d_Render3DModel(1, &at), 0);
    const std::string tooMany =
        "_r3d_AlphaPolyIndex>=_R3D_MAXALPHAPOLYS\n\nToo many alpha polygons between\n"
        "r3d_RenderBegin() and r3d_RenderEnd()\n\n";
    EXPECT_EQ(Error(), "r3d_Render3DModel\n" + tooMany);
    EXPECT_EQ(_r3d_AlphaPolyCount(), 6000);
    // The opaque part comes after the alpha part in the model, and drawing the model stops at the
    // refusal.
    EXPECT_EQ(Count(fake.Take(), "DrawIndexed"), 0) << "the opaque part is not drawn";
    EXPECT_EQ(r3d_Render3DModel(1, &at), 0);
    EXPECT_EQ(_r3d_AlphaPolyCount(), 6000);
    // The scene is drawn and closed all the same, so the next frame can begin.
    int triangles = 0;
    // The overflow is reported again here, so a caller that ignores the result of Render3DModel
    // still learns of it.
    EXPECT_EQ(r3d_RenderEnd(&triangles), 0);
    EXPECT_EQ(Error(), "r3d_RenderEnd()\n" + tooMany);
    const Calls end = fake.Take();
    // Each deferred triangle is a draw of its own, even where neighbours share a material.
    EXPECT_EQ(Count(end, "DrawIndexed lit 3 3"), 6000);
    EXPECT_EQ(end.back(), "EndScene");
    EXPECT_EQ(g_callbacks, 1);
    EXPECT_FALSE(fake.inScene());
    // The overflow does not carry over: the next frame begins and ends without error.
    EXPECT_EQ(r3d_RenderBegin(&camera), 1);
    EXPECT_EQ(r3d_RenderEnd(nullptr), 1);
}

TEST_F(Scene, RefusalsAndDeviceFailures) {
    Archive({File("m\\a.mdl", Bytes(Model({Triangle(0, Mat(1, 1, 1, 1))})))});
    Load({"m\\a.mdl"});
    EXPECT_EQ(r3d_SetMatrix(&at), 0);
    EXPECT_EQ(Error(),
              "r3d_SetMatrix\nCan not call r3d_SetMatrix outside\nof an RenderBegin() and "
              "RenderEnd()\npair!\n\n");
    void* bits = nullptr;
    int pitch = 0, format = 0;
    // Begins a 2D section, during which no scene may be opened.
    ASSERT_EQ(r3d_2DBegin(&bits, &pitch, &format), 1);
    EXPECT_EQ(r3d_RenderBegin(&camera), 0);
    EXPECT_EQ(Error(),
              "r3d_RenderBegin\nNot allowed to call r3d_RenderBegin within an r3d_2DBegin() and "
              "r3d_2DEnd() pair.\n\n");
    ASSERT_EQ(r3d_2DEnd(), 1);
    // Fails the next call only, so the retry below goes through.
    fake.Fail("BeginScene", 0x80004005u, 1);
    EXPECT_EQ(r3d_RenderBegin(&camera), 0);
    EXPECT_EQ(Error(), std::string("r3d_RenderBegin\n_r3d_Device->BeginScene()\n") +
                           r3d_ErrorText(0x80004005u) + "\n");
    ASSERT_EQ(r3d_RenderBegin(&camera), 1);
    EXPECT_EQ(r3d_RenderBegin(&camera), 0) << "a scene is open already";
    // Only one model is loaded, so 0 is the only good handle and 1 is the first past the end.
    for (int bad : {-1, 1}) {
        EXPECT_EQ(r3d_Render3DModel(bad, &at), 0);
        EXPECT_EQ(Error(), "r3d_Render3DModel\nInvalid Model Handle\n\n");
    }
    EXPECT_EQ(r3d_Render3DModel(0, nullptr), 0);
    EXPECT_EQ(Error(), "r3d_Render3DModel\nInvalid Matrix Pointer\n\n");
    fake.Fail("EndScene", 0x80004005u, 1);
    EXPECT_EQ(r3d_RenderEnd(nullptr), 0);
    EXPECT_EQ(Error(), std::string("r3d_RenderEnd\n_r3d_Device->EndScene()\n") +
                           r3d_ErrorText(0x80004005u) + "\n");
    // A failed EndScene leaves the scene marked open, so RenderEnd can be called again to close
    // it.
    EXPECT_TRUE(_r3d_State().sceneOpen);
    EXPECT_EQ(r3d_RenderEnd(nullptr), 1);
    EXPECT_FALSE(_r3d_State().sceneOpen);
}

TEST_F(Scene, AnOpenSceneIsClosedBeforeTheMaterialsAreSaved) {
    Archive({File("m\\a.mdl", Bytes(Model({Triangle(5, Mat(1, 0, 0, 0.5f))})))});
    Load({"m\\a.mdl"});
    r3d_SetRenderEndCallback(RenderEndCallback);
    ASSERT_EQ(r3d_RenderBegin(&camera), 1);
    ASSERT_EQ(r3d_Render3DModel(0, &at), 1);
    fake.Take();
    // Restoring in the middle of a scene ends it first, as RenderEnd would: the stored triangle is
    // drawn, the callback runs and EndScene reaches the old device before its release.
    ASSERT_EQ(r3d_RestoreSurfaces(), 1) << Error();
    const Calls calls = fake.Take();
    const auto end = std::find(calls.begin(), calls.end(), "EndScene");
    ASSERT_NE(end, calls.end());
    EXPECT_LT(end - calls.begin(),
              std::find(calls.begin(), calls.end(), "ReleaseDevice") - calls.begin());
    EXPECT_EQ(Count(calls, "DrawIndexed lit 3 3"), 1);
    EXPECT_EQ(g_callbacks, 1);
    EXPECT_FALSE(_r3d_State().sceneOpen);
    // The material is made again in its old slot and not added a second time.
    EXPECT_EQ(_r3d_MaterialCount, 1);
    ASSERT_EQ(r3d_RenderBegin(&camera), 1);
    EXPECT_EQ(r3d_Render3DModel(0, &at), 1);
    EXPECT_EQ(r3d_RenderEnd(nullptr), 1);
}

TEST_F(Scene, PreLightingBakesTheLightOnce) {
    // Normals: toward the light (+y), away from it (-y), and sideways (+x).
    ModelFileComponent lit = Triangle(0, Mat(0.8f, 0.4f, 0.2f, 0.5f));
    const float normals[3][3] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}};
    // A vertex is eight floats with the normal at offsets 3 to 5.
    for (int v = 0; v < 3; ++v) {
        for (int k = 0; k < 3; ++k) lit.vertices[v * 8 + 3 + k] = normals[v][k];
    }
    Archive(
        {File("m\\a.mdl", Bytes(Model({lit, Triangle(0, Mat(1, 1, 1, 1, "", "", 0, 0, 0.1f))})))});
    Load({"m\\a.mdl"});
    // Reduced to a direction, this light is (0, 1, 0). Its green is half strength, which halves
    // the green of each baked colour.
    ASSERT_EQ(r3d_SetLightLocationColor(0, 5, 0, 1.0f, 0.5f, 1.0f), 1);
    EXPECT_EQ(r3d_Prelight3DModel(0), 1);
    _R3D_VERTEX* v = nullptr;
    int* preLit = nullptr;
    ASSERT_EQ(r3d_Get3DModelMaterialGeometry(0, 0, &preLit, nullptr, &v, nullptr, nullptr), 1);
    EXPECT_EQ(*preLit, 1);
    // Channels are cut to whole numbers, not rounded, so 0.5 becomes 127 and 0.1 becomes 25.
    auto pack = [](float a, float r, float g, float b) {
        return std::uint32_t(int(a * 255)) << 24 | std::uint32_t(int(r * 255)) << 16 |
               std::uint32_t(int(g * 255)) << 8 | std::uint32_t(int(b * 255));
    };
    // The alpha is the material's (an untextured material keeps its diffuse alpha).
    EXPECT_EQ(_r3d_VertexColor(v[0]), pack(0.5f, 0.8f * 1.0f, 0.4f * 0.5f, 0.2f));
    // The vertex turned away and the sideways one both get half the diffuse colour, 0x7F661919,
    // against 0x7FCC3333 for the one that faces the light.
    EXPECT_EQ(_r3d_VertexColor(v[1]), pack(0.5f, 0.4f, 0.2f * 0.5f, 0.1f)) << "half the diffuse";
    EXPECT_EQ(_r3d_VertexColor(v[2]), pack(0.5f, 0.4f, 0.1f, 0.1f));
    std::uint32_t words[3];
    // Bytes 12 to 23 held the normal. After baking, the first and last of these three words must
    // be zero.
    std::memcpy(words, reinterpret_cast<const std::uint8_t*>(&v[0]) + 12, 12);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[2], 0u);
    EXPECT_FLOAT_EQ(v[1].tu, 0.5f);
    EXPECT_FLOAT_EQ(v[1].y, 1);
    _R3D_VERTEX* e = nullptr;
    ASSERT_EQ(r3d_Get3DModelMaterialGeometry(0, 1, nullptr, nullptr, &e, nullptr, nullptr), 1);
    for (int i = 0; i < 3; ++i) {
        // A part with emission takes that colour alone, whatever its normals and its white
        // diffuse: 0xFF000019 at each vertex.
        EXPECT_EQ(_r3d_VertexColor(e[i]), 0xFF000000u | std::uint32_t(int(0.1f * 255))) << i;
    }
    // A second call (the recovery after lost surfaces makes one) changes nothing.
    std::vector<_R3D_VERTEX> before(v, v + 3);
    // The light is changed so that a second bake would show. It would also read colours where the
    // normals used to be.
    ASSERT_EQ(r3d_SetLightLocationColor(1, 0, 0, 0.2f, 0.2f, 0.2f), 1);
    EXPECT_EQ(r3d_Prelight3DModel(0), 1);
    EXPECT_EQ(std::memcmp(before.data(), v, sizeof(_R3D_VERTEX) * 3), 0);
    // A marker text: a bad handle makes the call return 0 without replacing the stored error.
    r3d_SetError("before", "x", 0);
    EXPECT_EQ(r3d_Prelight3DModel(1), 0);
    EXPECT_EQ(Error(), "before\nx\n\n");
}

TEST(PrelightColor, PackingIsUnclamped) {
    const float diffuse[4] = {2.0f, 0, 0, 1};
    const float none[3] = {0, 0, 0};
    const float up[3] = {0, 1, 0};
    const float white[3] = {1, 1, 1};
    // Red 2.0 at full light: 510 = 0x1FE spills into the alpha byte.
    EXPECT_EQ(_r3d_PrelightColor(diffuse, none, up, up, white), 0xFF000000u | (0x1FEu << 16));
}

TEST_F(Scene, LightAndAmbientGoToTheDevice) {
    fake.Take();
    ASSERT_EQ(r3d_SetLightLocationColor(0, 3, 4, 0.5f, 0.25f, 1.0f), 1);
    EXPECT_EQ(fake.Take(), (Calls{"SetLight"}));
    // The location is stored at unit length: (0, 3, 4) divided by 5. The device gets the opposite
    // vector, the direction in which the light travels.
    EXPECT_FLOAT_EQ(_r3d_State().lightLocation[1], 0.6f);
    EXPECT_FLOAT_EQ(_r3d_State().lightLocation[2], 0.8f);
    EXPECT_FLOAT_EQ(fake.lastLight.dirY, -0.6f);
    EXPECT_FLOAT_EQ(fake.lastLight.dirZ, -0.8f);
    EXPECT_FLOAT_EQ(fake.lastLight.color.g, 0.25f);
    EXPECT_FLOAT_EQ(fake.lastLight.color.a, 0.0f);
    ASSERT_EQ(r3d_LightSetAmbient(0.5f, 1.0f, 0.0f), 1);
    // 0.5 becomes 127, or 0x7F, and the alpha byte is 0xFF.
    EXPECT_EQ(fake.Take(), (Calls{"SetLightState Ambient 0xFF7FFF00"}));
    ASSERT_EQ(r3d_LightSetAmbient(1.5f, 0, 0), 1);  // 382 = 0x17E spills
    EXPECT_EQ(fake.Take(), (Calls{"SetLightState Ambient 0xFF7E0000"}));
    // The stored ambient is the value given, not the one that was packed.
    EXPECT_FLOAT_EQ(_r3d_AmbientR, 1.5f);
    fake.Fail("SetLight", 0x80004005u, 1);
    EXPECT_EQ(r3d_SetLightLocationColor(1, 0, 0, 1, 1, 1), 0);
    EXPECT_EQ(Error(), std::string("r3d_SetLightLocationColor\n_r3d_Light->SetLight((D3DLIGHT "
                                   "*)&light)\n") +
                           r3d_ErrorText(0x80004005u) + "\n");
    // The new light is stored before the device is called, so it survives the failure; the same
    // holds for the ambient below.
    EXPECT_FLOAT_EQ(_r3d_State().lightLocation[0], 1);
    fake.Fail("SetLightState", 0x80004005u, 1);
    EXPECT_EQ(r3d_LightSetAmbient(0.1f, 0.1f, 0.1f), 0);
    EXPECT_FLOAT_EQ(_r3d_AmbientG, 0.1f);
    // A re-created device gets the stored light.
    ASSERT_EQ(r3d_RestoreSurfaces(), 1);
    // This is the light the device refused above, (1, 0, 0), now sent from the stored state. Its
    // alpha is 1 on this path, where a direct call sends 0.
    EXPECT_FLOAT_EQ(fake.lastLight.dirX, -1);
    EXPECT_FLOAT_EQ(fake.lastLight.color.a, 1);
}

}  // namespace
