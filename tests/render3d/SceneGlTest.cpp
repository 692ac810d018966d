// Scene rendering through the OpenGL device on SDL's offscreen driver: coarse pixels of a
// model drawn with the game's camera and light, and the same picture after a device loss.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ModelFixtures.h"
#include "platform/Png.h"
#include "render3d/DeviceAccess.h"
#include "render3d/Lights.h"
#include "render3d/SurfaceBlits.h"
#include "support/TestSupport.h"

namespace {

using namespace r3dtest;

// Draws models through the real OpenGL device and checks single pixels of the back buffer. A test
// puts its models in an archive, or uses the demo's, loads them through the model list, and draws
// frames in the order RenderBegin, Render3DModel, RenderEnd, grab, PageFlip. Screen projects a
// world point to its pixel and At reads the colour there, so the checks are written in world
// coordinates. Thresholds are loose where lighting or blending decides the value; whole pictures
// are compared exactly only with others from the same run.
constexpr int kWidth = 320, kHeight = 240;

// A quad facing the camera (clockwise on the screen), normal (0, 0, nz).
ModelFileComponent Quad(float x0, float y0, float x1, float y1, float z, float nz,
                        const ModelFileMaterial& m, bool clockwise = true) {
    ModelFileComponent c;
    // Corners run bottom left, top left, top right, bottom right, as seen from the camera on the
    // -z side. Texture v is 0 at the top edge and 1 at the bottom.
    c.vertices = {x0, y0, z, 0, 0, nz, 0, 1, x0, y1, z, 0, 0, nz, 0, 0,
                  x1, y1, z, 0, 0, nz, 1, 0, x1, y0, z, 0, 0, nz, 1, 1};
    // Swapping the last two indices of each triangle reverses its winding and leaves the vertices
    // and normals alone.
    c.indices = clockwise ? std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}
                          : std::vector<std::uint16_t>{0, 2, 1, 0, 3, 2};
    c.material = m;
    return c;
}

class SceneGl : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be set before the layer first starts SDL video, so that no display is needed.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        _r3d_ResetDeviceLayer();
        _r3d_SurfaceTableReset();
        // Takes away any fake device, so that the layer draws through its own.
        r3d_SetDevice3D(nullptr);
        _r3d_InstallModelHooks();
        std::vector<char> drivers(kR3dListEntries * kR3dNameLength);
        std::vector<char> devices(kR3dListEntries * kR3dListEntries * kR3dNameLength);
        // One name for each driver, device and mode combination, hence the entry count cubed.
        std::vector<char> modes(kR3dListEntries * kR3dListEntries * kR3dListEntries *
                                kR3dNameLength);
        auto table = [](std::vector<char>& v) { return reinterpret_cast<R3dNameTable>(v.data()); };
        ASSERT_EQ(r3d_Enumerate(table(drivers), table(devices), table(modes)), 1);
        r3d_SetWindowRects(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight);
        // The game's start-up: far clip, field of view, specular, light and ambient, filter.
        ASSERT_EQ(r3d_Initialize(nullptr, 184800.0f, 75.0f, 0, 0, 0), 1) << r3d_GetErrorText();
        r3d_EnableSpecular(1);
        // The layer keeps only the direction of this location: divided by its length of about 9.16
        // it is (0.13, 0.13, -0.98). Surfaces with normal -z are therefore almost fully lit.
        r3d_SetLightLocationColor(1.2f, 1.2f, -9.0f, 1.0f, 1.0f, 1.0f);
        // With no ambient light, a surface turned away from the light stays dark.
        r3d_LightSetAmbient(0, 0, 0);
        r3d_SetFilteringAndMipMapOptions(3);
        r3d_MatrixIdentity(&camera);
        // The camera looks along +z from here, so a point's depth is its z plus 10.
        camera.pz = -10;
        r3d_MatrixIdentity(&at);
    }
    // Runs after a failed or skipped test too. The models are unloaded while the device still
    // exists, and the layer is reset last.
    void TearDown() override {
        r3d_ListUnload();
        r3d_Shutdown();
        _wad_CloseAll();
        _wad_UnloadArchive();
        _r3d_ResetDeviceLayer();
    }
    // Where a world point in front of the game's camera lands on the screen.
    static void Screen(float x, float y, float z, int& sx, int& sy) {
        // Half of the 75 degree horizontal field of view, as a tangent: about 0.767.
        const float t = std::tan(75.0f * 3.14159265f / 360.0f);
        const float d = z + 10;
        // At z 0 the depth is 10, so half the screen width covers about 7.67 units: x -6 gives 160
        // - 125.1, column 34. The 0.75 in the next line is the picture's height over its width.
        sx = int(kWidth / 2 + x / (d * t) * kWidth / 2);
        sy = int(kHeight / 2 - y / (d * t * 0.75f) * kHeight / 2);
    }
    // The back buffer; also written to $R3D_SAVE_PNG_DIR/<test>.png when that is set.
    std::vector<std::uint8_t> Grab() {
        // Call this before the page flip, since it reads the back buffer. The pixels are copied
        // out before the surface that holds them is destroyed.
        int shot = -1;
        EXPECT_EQ(r3d_SurfaceGrabScreen(&shot), 1) << r3d_GetErrorText();
        const auto* p = reinterpret_cast<std::uint8_t*>(r3d_SurfaceGet(shot));
        std::vector<std::uint8_t> rgba(p, p + std::size_t(kWidth) * kHeight * 4);
        r3d_SurfaceDestroy(shot);
        if (const char* dir = std::getenv("R3D_SAVE_PNG_DIR")) {
            // The name is that of the test alone, so each grab replaces the one before and the
            // last picture of a test remains.
            platform::WritePng(std::string(dir) + "/" +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                   ".png",
                               {kWidth, kHeight, rgba});
        }
        return rgba;
    }
    struct Rgb {
        int r, g, b;
    };
    // The point must project inside the picture; the index is not checked.
    static Rgb At(const std::vector<std::uint8_t>& shot, float x, float y, float z) {
        int sx = 0, sy = 0;
        Screen(x, y, z, sx, sy);
        const std::uint8_t* p = &shot[(std::size_t(sy) * kWidth + sx) * 4];
        return {p[0], p[1], p[2]};
    }
    // The number of pixels that differ, and the first one.
    static ::testing::AssertionResult SamePicture(const std::vector<std::uint8_t>& a,
                                                  const std::vector<std::uint8_t>& b) {
        int differ = 0;
        std::string first;
        // All four bytes of a pixel are compared, though the message shows only red, green and
        // blue. The loop ends with the shorter picture, and the size check below turns a
        // difference in length into a failure.
        for (std::size_t i = 0; i + 4 <= a.size() && i + 4 <= b.size(); i += 4) {
            if (std::memcmp(&a[i], &b[i], 4) != 0) {
                if (differ++ == 0) {
                    char text[96];
                    // The byte offset is turned back into a position: offset 1284 is pixel 321,
                    // which is column 1 of row 1.
                    std::snprintf(text, sizeof text, "(%d, %d): %d %d %d against %d %d %d",
                                  int(i / 4 % kWidth), int(i / 4 / kWidth), a[i], a[i + 1],
                                  a[i + 2], b[i], b[i + 1], b[i + 2]);
                    first = text;
                }
            }
        }
        if (differ == 0 && a.size() == b.size()) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << differ << " pixels differ, first " << first;
    }
    _R3D_MATRIX camera, at;
};

TEST_F(SceneGl, LightBlendingColourKeyAndWindingSurviveADeviceLoss) {
    Picture white = MakePicture(8, 8, 255, 255, 255);
    Picture mask = MakePicture(8, 8, 0, 255, 0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 4; ++x) mask.Set(x, y, 0, 0, 0);  // the left half transparent
    }
    const ModelFileMaterial grey = Mat(0.8f, 0.8f, 0.8f, 1);
    // Black diffuse with full emission shows white whatever the light does, so only winding
    // decides whether these quads are seen.
    const ModelFileMaterial glow = Mat(0, 0, 0, 1, "", "", 1, 1, 1);
    const ModelFileData scene = Model({
        Quad(-7, -1, -5, 1, 0, -1, grey),              // faces the light
        Quad(-4, -1, -2, 1, 0, 1, grey),               // faces away from it
        Quad(0, -3, 3, 3, 2, -1, Mat(1, 0, 0, 1)),     // red, behind
        Quad(0, -1, 3, 1, 0, -1, Mat(0, 1, 0, 0.5f)),  // green, half transparent, in front
        Quad(4, -3, 7, 3, 2, -1, Mat(0, 0, 1, 1)),     // blue, behind the keyed quad
        Quad(4.5f, -1, 6.5f, 1, 0, -1, Mat(1, 1, 1, 1, "key.bmp", "key_a.bmp")),
        Quad(-7, 3, -5, 5, 0, -1, glow),         // clockwise: seen
        Quad(-4, 3, -2, 5, 0, -1, glow, false),  // counter-clockwise: culled
    });
    // The model names key.bmp and key_a.bmp while the archive holds .tga files in the model's
    // folder; the loader has to make that step for the material to get its texture.
    UseArchive(
        {{"m\\key.tga", Tga(white)}, {"m\\key_a.tga", Tga(mask)}, {"m\\scene.mdl", Bytes(scene)}});
    ASSERT_EQ(r3d_ListAdd3DModel("m\\scene.mdl", 0), 1) << r3d_GetErrorText();
    int model = -1;
    ASSERT_EQ(r3d_ListLoad(&model, nullptr), 1) << r3d_GetErrorText();
    int keyed = -1;
    // Component 5, counted from 0, is the quad with the alpha map. That map is either fully on or
    // fully off, and the material becomes colour keyed.
    ASSERT_EQ(r3d_Get3DModelMaterialHandle(model, 5, &keyed), 1);
    ASSERT_EQ(_r3d_Material[keyed].colorKeyed, 1);

    // Uses EXPECT throughout because ASSERT cannot be used in a function that returns a value. The
    // grab comes before the flip, while the back buffer still holds this frame.
    auto frame = [&](int immediate) {
        r3d_SetImmediateAlpha(immediate);
        EXPECT_EQ(r3d_RenderBegin(&camera), 1) << r3d_GetErrorText();
        EXPECT_EQ(r3d_Render3DModel(model, &at), 1) << r3d_GetErrorText();
        EXPECT_EQ(r3d_RenderEnd(nullptr), 1) << r3d_GetErrorText();
        auto shot = Grab();
        EXPECT_EQ(r3d_PageFlip(1, 1), 1) << r3d_GetErrorText();
        return shot;
    };
    const auto first = frame(0);
    const Rgb lit = At(first, -6, 0, 0), dark = At(first, -3, 0, 0);
    // Sums of three channels: the lit quad must average more than 120 per channel and exceed the
    // dark one by more than 80 per channel.
    EXPECT_GT(lit.r + lit.g + lit.b, 3 * 120) << lit.r;
    EXPECT_GT(lit.r + lit.g + lit.b, dark.r + dark.g + dark.b + 3 * 80) << dark.r;
    // Both points lie on the red quad. The second is at y 2, above the green quad's top edge at y
    // 1, so it gives the red without any green over it.
    const Rgb blend = At(first, 1.5f, 0, 0), red = At(first, 1.5f, 2, 2);
    EXPECT_GT(blend.g, 60);
    EXPECT_GT(blend.r, 40) << "the red quad shows through";
    EXPECT_LT(blend.r, red.r - 30);
    EXPECT_LT(red.g, 20);
    // The keyed quad spans x 4.5 to 6.5, so x 5 falls in the transparent left half and x 6 in the
    // white right half. The line of sight through x 5 at depth 10 meets the blue quad at depth 12
    // at x 6, inside its 4 to 7.
    const Rgb hole = At(first, 5.0f, 0, 0), texel = At(first, 6.0f, 0, 0);
    EXPECT_GT(hole.b, 60) << "the keyed texel shows the blue quad behind";
    EXPECT_LT(hole.r, 20);
    EXPECT_GT(texel.r, 120);
    EXPECT_GT(texel.g, 120);
    const Rgb seen = At(first, -6, 4, 0), culled = At(first, -3, 4, 0);
    EXPECT_GT(seen.r, 200);
    EXPECT_EQ(culled.r + culled.g + culled.b, 0);

    // The game's immediate alpha draws the same picture here (the blended part is last).
    EXPECT_TRUE(SamePicture(frame(1), first));

    // Losing the device re-makes every material in its slot; the picture is the same.
    const _R3D_MATERIAL* pool = _r3d_Material;
    ASSERT_EQ(r3d_RestoreSurfaces(), 1) << r3d_GetErrorText();
    // New frame buffers start undefined until the next clear.
    ASSERT_EQ(r3d_ViewportClear(1, 1), 1);
    // Pointers into the pool and material handles held by callers must stay valid across a device
    // loss.
    EXPECT_EQ(_r3d_Material, pool);
    int keyedAfter = -1;
    ASSERT_EQ(r3d_Get3DModelMaterialHandle(model, 5, &keyedAfter), 1);
    EXPECT_EQ(keyedAfter, keyed);
    EXPECT_TRUE(SamePicture(frame(0), first));
    // A resize, even to the same size, must leave the loaded model drawable as well.
    ASSERT_EQ(r3d_WindowSize(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight), 1);
    ASSERT_EQ(r3d_ViewportClear(1, 1), 1);
    EXPECT_TRUE(SamePicture(frame(0), first));
}

// The game rewrites vertices in place between frames; the next draw uses them.
TEST_F(SceneGl, RewrittenVerticesAreDrawn) {
    UseArchive({{"m\\q.mdl",
                 Bytes(Model({Quad(-7, -1, -5, 1, 0, -1, Mat(0, 0, 0, 1, "", "", 1, 1, 1))}))}});
    ASSERT_EQ(r3d_ListAdd3DModel("m\\q.mdl", 0), 1);
    int model = -1;
    ASSERT_EQ(r3d_ListLoad(&model, nullptr), 1);
    auto frame = [&] {
        r3d_RenderBegin(&camera);
        r3d_Render3DModel(model, &at);
        r3d_RenderEnd(nullptr);
        auto shot = Grab();
        r3d_PageFlip(1, 1);
        return shot;
    };
    // Drawing once before the change matters: a copy of the vertices kept from the first frame
    // would show up as a quad that fails to move.
    EXPECT_GT(At(frame(), -6, 0, 0).r, 200);
    _R3D_VERTEX* v = nullptr;
    // Returns a pointer to the model's own vertices, so writing through it changes the model.
    // Outputs that are not wanted may be null.
    ASSERT_EQ(r3d_Get3DModelMaterialGeometry(model, 0, nullptr, nullptr, &v, nullptr, nullptr), 1);
    for (int i = 0; i < 4; ++i) v[i].x += 10;  // moved right by 10
    const auto moved = frame();
    // The quad now spans x 3 to 5: its old place is black and the point at x 4 shows it.
    EXPECT_EQ(At(moved, -6, 0, 0).r, 0);
    EXPECT_GT(At(moved, 4, 0, 0).r, 200);
}

int g_boxes = 0;
// Stands in for the message box that reports a missing texture; it counts the call and returns at
// once, so an unattended run does not wait for an answer.
int CountBox(const char*, const char*, unsigned) {
    ++g_boxes;
    return 1;
}

// The demo archive's models load with all their textures and show where they stand.
TEST_F(SceneGl, DemoModelsLoadAndShow) {
    const std::string demo = std::string(KR_BINARY_DIR) + "/demo/pelliwhirl";
    if (!testsupport::FileExists(demo + "/grumm.ndx")) {
        GTEST_SKIP() << "demo archive not built";
    }
    testsupport::ScopedChdir inDemo(demo);
    // Drops any archive already loaded, so that the next load reads the one in the demo directory.
    _wad_UnloadArchive();
    g_boxes = 0;
    _r3d_SetMessageBoxHook(CountBox);
    const char* names[] = {"m\\ship.mdl", "m\\alien.mdl", "m\\capsule.mdl", "m\\shard.mdl"};
    for (const char* n : names) {
        ASSERT_EQ(r3d_ListAdd3DModel(n, 0), 1) << r3d_GetErrorText();
    }
    // One load fills all the handles, in the order in which the models were added.
    int models[4] = {-1, -1, -1, -1};
    ASSERT_EQ(r3d_ListLoad(models, nullptr), 1) << r3d_GetErrorText();
    _r3d_SetMessageBoxHook(nullptr);
    EXPECT_EQ(g_boxes, 0) << "every texture was found";
    const int expectedComponents[4] = {3, 2, 3, 1};
    for (int i = 0; i < 4; ++i) {
        int count = 0;
        ASSERT_EQ(r3d_Get3DModelMaterialCount(models[i], &count), 1);
        EXPECT_EQ(count, expectedComponents[i]) << names[i];
    }
    int wings = -1;
    ASSERT_EQ(r3d_Get3DModelMaterialHandle(models[1], 1, &wings), 1);
    EXPECT_EQ(_r3d_Material[wings].colorKeyed, 1);
    int shard = -1;
    ASSERT_EQ(r3d_Get3DModelMaterialHandle(models[3], 0, &shard), 1);
    EXPECT_EQ(_r3d_Material[shard].alphaBlended, 1);
    // Only the shard is pre-lit, so one frame mixes lit and pre-lit models, and the shard is also
    // alpha blended.
    EXPECT_EQ(r3d_Prelight3DModel(models[3]), 1);

    const float xs[4] = {-5, -2, 1.5f, 5};
    ASSERT_EQ(r3d_RenderBegin(&camera), 1);
    for (int i = 0; i < 4; ++i) {
        r3d_MatrixIdentity(&at);
        at.px = xs[i];
        if (i == 2) {
            r3d_MatrixRotateAxis(&at, 1, 0, 0, 0.6f);
        }
        at.m[0] *= 3, at.m[4] *= 3, at.m[8] *= 3;  // larger on the screen
        ASSERT_EQ(r3d_Render3DModel(models[i], &at), 1) << r3d_GetErrorText();
    }
    ASSERT_EQ(r3d_RenderEnd(nullptr), 1);
    const auto shot = Grab();
    for (int i = 0; i < 4; ++i) {
        // The first model is sampled a little above its origin, the others at it. The background
        // is black, so a small sum is enough to show that something was drawn.
        const Rgb c = At(shot, xs[i], i == 0 ? 0.6f : 0.0f, 0);
        EXPECT_GT(c.r + c.g + c.b, 30) << names[i];
    }
    EXPECT_EQ(At(shot, 0, 4, 0).r, 0);
}

// 200 models with deferred alpha triangles, as frames per second on this machine.
TEST_F(SceneGl, BenchmarkTwoHundredModels) {
    if (!std::getenv("R3D_BENCHMARK")) {
        GTEST_SKIP() << "set R3D_BENCHMARK=1 to measure";
    }
    std::vector<ModelFileComponent> parts;
    for (int i = 0; i < 6; ++i) {
        // The odd parts are half transparent: three of the six quads, or six triangles per model,
        // are deferred. That is 1200 per frame, well below the limit of 6000.
        parts.push_back(Quad(-0.3f, -0.3f, 0.3f, 0.3f, 0.1f * i, -1,
                             Mat(0.2f * i, 0.5f, 1 - 0.1f * i, i % 2 ? 0.5f : 1)));
    }
    UseArchive({{"m\\b.mdl", Bytes(Model(parts))}});
    ASSERT_EQ(r3d_ListAdd3DModel("m\\b.mdl", 0), 1);
    int model = -1;
    ASSERT_EQ(r3d_ListLoad(&model, nullptr), 1);
    std::vector<_R3D_MATRIX> matrices(200);
    for (int i = 0; i < 200; ++i) {
        r3d_MatrixIdentity(&matrices[i]);
        r3d_MatrixRotateAxis(&matrices[i], 0.3f, 1, 0.2f, 0.05f * i);
        // Twenty columns from x -7 to 6.3 and ten rows from y -4.5 to 4.5.
        matrices[i].px = -7 + 0.7f * float(i % 20);
        matrices[i].py = -4.5f + 1.0f * float(i / 20);
        matrices[i].pz = float(i % 7);
    }
    const int frames = 100;
    int triangles = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        ASSERT_EQ(r3d_RenderBegin(&camera), 1);
        for (const auto& m : matrices) ASSERT_EQ(r3d_Render3DModel(model, &m), 1);
        ASSERT_EQ(r3d_RenderEnd(&triangles), 1);
        ASSERT_EQ(r3d_PageFlip(1, 1), 1);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("200 models, %d triangles (%d deferred) per frame: %.1f frames per second\n",
                triangles, 200 * 6, frames / seconds);
    // The count covers one frame, not the whole run: 200 models of six quads with two triangles
    // each, 2400 in all.
    EXPECT_EQ(triangles, 200 * 12);
}

}  // namespace
