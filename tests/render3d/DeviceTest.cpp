/*
 * Checks the device layer against a fake that logs each call it receives as a line of text, so the
 * tests can compare call order, arguments and error texts. A start needs enumeration, then window
 * rectangles, then r3d_Initialize; StartWindow does all of it and leaves the log empty. Taking the
 * log also empties it, so each check sees just the calls since the last one. Failures are armed by
 * call name, and two hooks count how often materials are unloaded and reloaded around a device
 * rebuild.
 */
#include <cmath>

#include "Render3dFakeFixture.h"
#include "render3d/Materials.h"
#include "render3d/SurfaceBlits.h"

using Calls = std::vector<std::string>;

namespace {

// At file level because the hooks are plain functions without a context argument; SetUp zeroes
// them so that tests can expect exact counts.
int g_unloads = 0, g_reloads = 0;
int CountUnload() {
    ++g_unloads;
    return 1;
}
int CountReload() {
    ++g_reloads;
    return 1;
}

}  // namespace

class DeviceTest : public Render3dFake {
protected:
    void SetUp() override {
        Render3dFake::SetUp();
        g_unloads = g_reloads = 0;
        R3dLayerHooks hooks;
        hooks.listUnloadInternal = CountUnload;
        hooks.listReloadMaterials = CountReload;
        r3d_SetLayerHooks(hooks);
    }
};

TEST_F(DeviceTest, WindowStartUpCallOrder) {
    ASSERT_EQ(Enumerate(), 1);
    // Discards the calls made by the enumeration, so the list below begins with the
    // initialisation.
    fake.Take();
    // The first rectangle is the window's place on the screen, the second the back buffer's area.
    // Present logs them the other way round, source before destination.
    r3d_SetWindowRects(100, 50, 740, 530, 0, 0, 640, 480);
    ASSERT_EQ(r3d_Initialize(nullptr, 100.0f, 75.0f, 0, 0, 0), 1) << Error();
    // Fog values are logged as the bits of a float: 0x42480000 is 50.0 and 0x42C80000 is 100.0,
    // the far distance passed above. The list ends with two complete flips, each checking for lost
    // surfaces, presenting and then clearing colour and depth together (flags 3).
    const Calls expected = {
        "CreateDirectDraw 0",
        "SetCooperativeLevel normal",
        "CreateDirect3D",
        "EnumZBufferFormats",
        "CreatePrimary",
        "CreateBackBuffer 640x480",
        "CreateDepthBuffer 16",
        "CreateDevice",
        "CreateViewport 0,0,640,480",
        "CreateLight",
        "SetLight",
        "SetLightState Ambient 0xFF7F7F7F",
        "SetTransform World",
        "SetTransform View",
        "SetTransform Projection",
        "SetRenderState FogEnable 0",
        "SetLightState FogMode 0x0",
        "SetLightState FogStart 0x42480000",
        "SetLightState FogEnd 0x42C80000",
        "SetRenderState FogColor 0",
        "SetRenderState SpecularEnable 0",
        "SetTextureStageState MinFilter 1",
        "SetTextureStageState MagFilter 1",
        "SetTextureStageState MipFilter 1",
        "EnumTextureFormats",
        "SurfacesLost",
        "Present 0,0,640,480 100,50,740,530",
        "Clear 0,0,640,480 3 0x0",
        "SurfacesLost",
        "Present 0,0,640,480 100,50,740,530",
        "Clear 0,0,640,480 3 0x0",
    };
    EXPECT_EQ(fake.Take(), expected);
    // The start-up light shines straight down.
    EXPECT_EQ(fake.lastLight.dirY, -1.0f);
    EXPECT_FLOAT_EQ(fake.lastLight.color.g, 0.95f);
    int w, h, bits, code;
    std::uint32_t r, g, b;
    r3d_GetScreenInfo(&w, &h, &bits, &r, &g, &b, &code);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(bits, 32);
    EXPECT_EQ(r, 0xFF0000u);
    EXPECT_EQ(code, 4);
    // Positions in the layer's own list of formats, not in the list the device offers; the format
    // choice test below shows what 0 and 3 look like.
    EXPECT_EQ(_r3d_State().opaqueTextureFormat, 0);
    EXPECT_EQ(_r3d_State().alphaTextureFormat, 3);
    EXPECT_GE(_r3d_State().columnTable.size(), 1024u);
}

TEST_F(DeviceTest, FullScreenSetsTheModeAndFlips) {
    ASSERT_EQ(Enumerate(), 1);
    fake.Take();
    // Index 0 is the window, so the fake's three display modes are 1 to 3. No window rectangles
    // are set here: the back buffer takes its size from the mode.
    ASSERT_EQ(r3d_Initialize(nullptr, 100.0f, 75.0f, 0, 0, 3), 1) << Error();  // 1024x768x32
    Calls calls = fake.Take();
    EXPECT_EQ(calls[1], "SetCooperativeLevel full");
    EXPECT_EQ(calls[4], "SetDisplayMode 1024x768x32@60");
    EXPECT_EQ(calls[5], "CreatePrimary flip");
    EXPECT_EQ(calls[6], "CreateBackBuffer 1024x768");
    // Full screen presents by flipping, and this flip logs neither the lost-surface query nor the
    // rectangles that a windowed one does.
    EXPECT_EQ(r3d_PageFlip(0, 0), 1);
    EXPECT_EQ(fake.Take(), Calls{"Present flip"});
    EXPECT_EQ(r3d_WindowSize(0, 0, 320, 200, 0, 0, 320, 200), 1);  // nothing to do
    EXPECT_TRUE(fake.Take().empty());
}

TEST_F(DeviceTest, InitialiseMisuseTexts) {
    EXPECT_EQ(r3d_Initialize(nullptr, 100, 75, 0, 0, 0), 0);
    // Error texts have three parts: the function, the message and the description of a device
    // result. The last is empty here because no device call failed.
    EXPECT_EQ(Error(),
              "r3d_Initialize\nError:\n\nApplication did not call r3d_Enumerate()\nprior to "
              "r3d_Initialize()\n\n");
    StartWindow();
    // A second start is refused while the first is running. Texts are compared letter by letter,
    // spelling included.
    EXPECT_EQ(r3d_Initialize(nullptr, 100, 75, 0, 0, 0), 0);
    EXPECT_EQ(Error(), "r3d_Initialize\nThis application has already been initailized!\n\n");
}

TEST_F(DeviceTest, TextureFormatChoice) {
    using platform::PixelFormat3D;
    // The digit in each name is the format index the layer is expected to report for it.
    const PixelFormat3D f0{platform::kPfRgb, 16, 0xF800, 0x07E0, 0x001F, 0};
    const PixelFormat3D f3{
        platform::kPfRgb | platform::kPfAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    // The same 5-6-5 layout as f0 with red and blue exchanged.
    const PixelFormat3D f4{platform::kPfRgb, 16, 0x001F, 0x07E0, 0xF800, 0};
    const PixelFormat3D f6{
        platform::kPfLuminance | platform::kPfAlphaPixels, 16, 0xFF, 0, 0, 0xFF00};
    struct Row {
        std::vector<PixelFormat3D> offered;
        bool hardware;
        int opaque, alpha;
    };
    // A lone format without alpha serves both purposes. With both f0 and f3 offered, a hardware
    // device uses the 16-bit one for opaque textures, while a software device uses the 32-bit one
    // for both. Luminance with alpha alone is not enough to start.
    const Row rows[] = {
        {{f4}, true, 4, 4}, {{f0, f3}, true, 0, 3}, {{f0, f3}, false, 3, 3}, {{f6}, true, -1, -1}};
    for (const Row& row : rows) {
        _r3d_ResetDeviceLayer();
        fake.textureFormats = row.offered;
        fake.displays[0].devices[0].hardware = row.hardware;
        // Enumerating again after the edits makes the layer see this row's formats and hardware
        // flag.
        ASSERT_EQ(Enumerate(), 1);
        r3d_SetWindowRects(0, 0, 64, 48, 0, 0, 64, 48);
        const int result = r3d_Initialize(nullptr, 100, 75, 0, 0, 0);
        // A negative index marks a row in which the start has to fail.
        if (row.opaque < 0) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(Error(),
                      "r3d_Initialize\nNo Compatible Texture Formats Are Supported!!!\n\n");
        } else {
            ASSERT_EQ(result, 1) << Error();
            EXPECT_EQ(_r3d_State().opaqueTextureFormat, row.opaque);
            EXPECT_EQ(_r3d_State().alphaTextureFormat, row.alpha);
        }
        r3d_Shutdown();
    }
}

TEST_F(DeviceTest, TextureSideLimits) {
    struct Row {
        int minW, minH, maxW, maxH;
        int smallest, largest;
    };
    // The smallest side is the larger of the two minimums, but at least 2; the largest is the
    // smaller of the two maximums, capped at 1024. A reported maximum of 0 gives 256. So minimums
    // 8 and 2 with maximums 512 and 256 give 8 and 256.
    const Row rows[] = {
        {1, 1, 0, 0, 2, 256}, {1, 4, 2048, 4096, 4, 1024}, {8, 2, 512, 256, 8, 256}};
    for (const Row& row : rows) {
        _r3d_ResetDeviceLayer();
        auto& caps = fake.displays[0].devices[0];
        caps.minTextureWidth = row.minW, caps.minTextureHeight = row.minH;
        caps.maxTextureWidth = row.maxW, caps.maxTextureHeight = row.maxH;
        StartWindow(64, 48);
        EXPECT_EQ(_r3d_State().minTextureSide, row.smallest);
        EXPECT_EQ(_r3d_State().maxTextureSide, row.largest);
        r3d_Shutdown();
    }
}

TEST_F(DeviceTest, ProjectionKeepsAHorizontalFieldOfView) {
    struct Row {
        int w, h;
        bool window;
        float fov;  // the effective field of view, degrees
        // Height divided by width, by which the vertical scale is divided.
        float a;
    };
    // Up to a ratio of 0.75 the horizontal field stays at the requested 75 degrees. A taller
    // window narrows it in proportion: 640 x 500 has the ratio 0.78125, so 75 * 0.75 / 0.78125 =
    // 72 degrees.
    const Row rows[] = {{640, 480, true, 75.0f, 0.75f},
                        {640, 500, true, 75.0f * 0.75f / 0.78125f, 0.78125f},
                        {800, 450, true, 75.0f, 0.5625f},
                        {640, 480, false, 75.0f, 0.75f}};
    for (const Row& row : rows) {
        _r3d_ResetDeviceLayer();
        ASSERT_EQ(Enumerate(), 1);
        r3d_SetWindowRects(0, 0, row.w, row.h, 0, 0, row.w, row.h);
        fake.displays[0].modes.push_back({row.w, row.h, 32, 0xFF0000, 0xFF00, 0xFF, 60});
        ASSERT_EQ(Enumerate(), 1);
        const int mode = row.window ? 0 : 4;
        ASSERT_EQ(r3d_Initialize(nullptr, 100.0f, 75.0f, 0, 0, mode), 1) << Error();
        const auto& m = fake.lastTransform["Projection"];
        ASSERT_EQ(m.size(), 16u);
        // Half the field of view in radians: 75 degrees gives 37.5 degrees, or about 0.6545. Then
        // m[0] is about 1.303 and, at ratio 0.75, m[5] about 1.738.
        const double h = row.fov * M_PI / 360.0;
        EXPECT_NEAR(m[0], 1.0 / std::tan(h), 1e-4) << row.w << "x" << row.h;
        EXPECT_NEAR(m[5], std::cos(h) / (std::sin(h) * row.a), 1e-4);
        // Near plane 1 and far plane 100 give 100 / (100 - 1). Together with m[14] and the
        // division by w, depth 1 maps to 0 and depth 100 maps to 1.
        EXPECT_NEAR(m[10], 100.0 / 99.0, 1e-5);
        // Copies the view depth into w, which makes the projection a perspective one.
        EXPECT_EQ(m[11], 1.0f);
        EXPECT_NEAR(m[14], -100.0 / 99.0, 1e-5);
        EXPECT_EQ(m[15], 0.0f);
        r3d_Shutdown();
        // Takes back the mode added for this row, so the fake's list does not grow from row to
        // row.
        fake.displays[0].modes.pop_back();
    }
}

TEST_F(DeviceTest, ShutdownAfterAFailureReleasesOnlyWhatExists) {
    struct Row {
        const char* failing;
        Calls releases;
    };
    // Each row fails one creation step and lists what the steps before it leave to release. The
    // display mode is restored only once the cooperative level has been set, in a window too. The
    // back buffer goes before the depth buffer although it is created first, so the order is not a
    // plain reversal.
    const Row rows[] = {
        {"CreateDirectDraw", {}},
        {"SetCooperativeLevel", {"ReleaseDirectDraw"}},
        {"CreateDirect3D", {"RestoreDisplayMode", "ReleaseDirectDraw"}},
        {"CreatePrimary", {"ReleaseDirect3D", "RestoreDisplayMode", "ReleaseDirectDraw"}},
        {"CreateBackBuffer",
         {"ReleasePrimary", "ReleaseDirect3D", "RestoreDisplayMode", "ReleaseDirectDraw"}},
        {"CreateDepthBuffer",
         {"ReleaseBackBuffer", "ReleasePrimary", "ReleaseDirect3D", "RestoreDisplayMode",
          "ReleaseDirectDraw"}},
        {"CreateDevice",
         {"ReleaseBackBuffer", "ReleaseDepthBuffer", "ReleasePrimary", "ReleaseDirect3D",
          "RestoreDisplayMode", "ReleaseDirectDraw"}},
        {"CreateViewport",
         {"ReleaseDevice", "ReleaseBackBuffer", "ReleaseDepthBuffer", "ReleasePrimary",
          "ReleaseDirect3D", "RestoreDisplayMode", "ReleaseDirectDraw"}},
        {"CreateLight",
         {"ReleaseViewport", "ReleaseDevice", "ReleaseBackBuffer", "ReleaseDepthBuffer",
          "ReleasePrimary", "ReleaseDirect3D", "RestoreDisplayMode", "ReleaseDirectDraw"}},
    };
    for (const Row& row : rows) {
        _r3d_ResetDeviceLayer();
        // A failure armed for the previous row would otherwise stop this start at the wrong step.
        fake.ClearFailures();
        fake.Fail(row.failing);
        ASSERT_EQ(Enumerate(), 1);
        r3d_SetWindowRects(0, 0, 64, 48, 0, 0, 64, 48);
        EXPECT_EQ(r3d_Initialize(nullptr, 100, 75, 0, 0, 0), 0) << row.failing;
        EXPECT_NE(Error().find("\nGeneric failure.\n"), std::string::npos) << Error();
        // Drops the calls of the failed start, leaving only those that the shutdown makes.
        fake.Take();
        r3d_Shutdown();
        Calls releases;
        for (const auto& c : fake.Take()) {
            // rfind at position 0 is a prefix test; other calls made during the shutdown do not
            // matter to this check.
            if (c.rfind("Release", 0) == 0 || c.rfind("Restore", 0) == 0) {
                releases.push_back(c);
            }
        }
        EXPECT_EQ(releases, row.releases) << row.failing;
        // A second shutdown must find nothing left, so no object is released twice.
        r3d_Shutdown();
        EXPECT_TRUE(fake.Take().empty()) << row.failing;
    }
    fake.ClearFailures();
}

TEST_F(DeviceTest, ShutdownReleasesEverythingOnceInOrder) {
    StartWindow();
    r3d_Shutdown();
    EXPECT_EQ(fake.Take(), (Calls{"ReleaseLight", "ReleaseViewport", "ReleaseDevice",
                                  "ReleaseBackBuffer", "ReleaseDepthBuffer", "ReleasePrimary",
                                  "ReleaseDirect3D", "RestoreDisplayMode", "ReleaseDirectDraw"}));
    r3d_Shutdown();
    EXPECT_TRUE(fake.Take().empty());
    // The shutdown also discards the enumerated list, which is why the loops in these tests
    // enumerate again before each start.
    EXPECT_EQ(_r3d_DeviceList, nullptr);
}

TEST_F(DeviceTest, CreationFailureTexts) {
    struct Row {
        const char* failing;
        const char* text;
    };
    // The text names the function that made the call and then the failing expression, compared
    // down to the spaces inside its brackets. Creating Direct3D is reported under r3d_Initialize,
    // the other steps here under _r3d_CreateDirectX.
    const Row rows[] = {
        {"CreatePrimary",
         "_r3d_CreateDirectX\n_r3d_DirectDraw4->CreateSurface(&ddsd, &_r3d_FrontBuffer4, NULL)\n"},
        {"CreateDepthBuffer",
         "_r3d_CreateDirectX\n_r3d_DirectDraw4->CreateSurface( &ddsd, &_r3d_ZBuffer4, NULL)\n"},
        {"SetLight", "_r3d_CreateDirectX\n_r3d_Light->SetLight((D3DLIGHT *)&light)\n"},
        {"CreateDirect3D",
         "r3d_Initialize\n_r3d_DirectDraw4->QueryInterface(IID_IDirect3D3, "
         "(LPVOID*)&_r3d_Direct3D)\n"},
    };
    for (const Row& row : rows) {
        _r3d_ResetDeviceLayer();
        fake.ClearFailures();
        // An explicit result code replaces the generic failure and so selects the last line of the
        // text.
        fake.Fail(row.failing, platform::kResultOutOfMemory);
        ASSERT_EQ(Enumerate(), 1);
        r3d_SetWindowRects(0, 0, 64, 48, 0, 0, 64, 48);
        EXPECT_EQ(r3d_Initialize(nullptr, 100, 75, 0, 0, 0), 0);
        EXPECT_EQ(Error(),
                  std::string(row.text) +
                      "DirectDraw does not have enough memory to perform the operation.\n");
        r3d_Shutdown();
    }
    fake.ClearFailures();
}

TEST_F(DeviceTest, ViewportClearFlagsAndWindowMove) {
    StartWindow();
    // With neither flag set the call succeeds without touching the device.
    EXPECT_EQ(r3d_ViewportClear(0, 0), 1);
    EXPECT_TRUE(fake.Take().empty());
    EXPECT_EQ(r3d_ViewportClear(1, 0), 1);
    EXPECT_EQ(r3d_ViewportClear(0, 1), 1);
    EXPECT_EQ(r3d_ViewportClear(2, 2), 1);  // only 1 means clear
    // The first argument clears depth (flag 2), the second colour (flag 1).
    EXPECT_EQ(fake.Take(), (Calls{"Clear 0,0,640,480 2 0x0", "Clear 0,0,640,480 1 0x0"}));

    // The coordinates are 16-bit words with a sign: 0xFFF6 is 65526 - 65536 = -10, and 0x0014 is
    // 20. The window keeps its size, so the next Present ends at 630, 500.
    r3d_WindowMoved(0xFFF6, 0x0014);
    EXPECT_EQ(r3d_PageFlip(0, 0), 1);
    EXPECT_EQ(fake.Take(), (Calls{"SurfacesLost", "Present 0,0,640,480 -10,20,630,500"}));

    // The last argument limits the failure to one call, so the flip below fails at its own step.
    fake.Fail("Clear", platform::kResultGeneric, 1);
    EXPECT_EQ(r3d_ViewportClear(1, 1), 0);
    EXPECT_EQ(Error(), "r3d_ViewportClear\n_r3d_Viewport->Clear2()\nGeneric failure.\n");
    fake.Fail("Present", platform::kResultGeneric, 1);
    EXPECT_EQ(r3d_PageFlip(1, 1), 0);
    EXPECT_EQ(Error(), "r3d_PageFlip\n_r3d_FrontBuffer4->Blt()\nGeneric failure.\n");
}

TEST_F(DeviceTest, LostSurfacesAreRestoredAtThePageFlip) {
    StartWindow();
    fake.lost = true;
    // The flip asks for a colour clear only. That clear must still be the last call, which shows
    // that the flip is carried through after the rebuild.
    EXPECT_EQ(r3d_PageFlip(0, 1), 1);
    const Calls calls = fake.Take();
    // Guards the three indexed reads below.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "SurfacesLost");
    // The surfaces are restored before the old objects are released and created anew.
    EXPECT_EQ(calls[1], "RestoreAllSurfaces");
    EXPECT_EQ(calls[2], "ReleaseLight");
    EXPECT_NE(std::find(calls.begin(), calls.end(), "CreateBackBuffer 640x480"), calls.end());
    EXPECT_EQ(calls.back(), "Clear 0,0,640,480 1 0x0");
    // Materials are dropped once and brought back once for the whole rebuild.
    EXPECT_EQ(g_unloads, 1);
    EXPECT_EQ(g_reloads, 1);
    EXPECT_FALSE(fake.lost);
}

TEST_F(DeviceTest, FailedRestoreMakesTheDeviceUnavailableUntilARetryWorks) {
    StartWindow();
    fake.Fail("CreateDevice", platform::kResultOutOfMemory, 1);
    EXPECT_EQ(r3d_RestoreSurfaces(), 0);
    // Compares 28 characters: the 18-letter function name, the line break and the first nine of
    // the failing expression.
    EXPECT_EQ(Error().substr(0, 28), "_r3d_CreateDirectX\n_r3d_gpCu");
    EXPECT_EQ(g_unloads, 1);
    // Materials must not be reloaded while there is no device to hold them.
    EXPECT_EQ(g_reloads, 0);
    // Device calls fail with a text instead of using a device that is not there.
    EXPECT_EQ(r3d_ViewportClear(1, 1), 0);
    EXPECT_EQ(Error(), "r3d_ViewportClear\nDevice unavailable\n\n");
    EXPECT_EQ(r3d_2DBegin(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Error(), "r3d_2DBegin\nDevice unavailable\n\n");
    char name[] = "x";
    _R3D_MATERIAL m;
    EXPECT_EQ(_r3d_MakeMaterial(&m, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, name, 0, name, 0), 0);
    // The next frame retries, and the materials come back once.
    EXPECT_EQ(r3d_PageFlip(1, 1), 1) << Error();
    // Still one: the failed attempt had already unloaded the materials, so the retry only reloads
    // them.
    EXPECT_EQ(g_unloads, 1);
    EXPECT_EQ(g_reloads, 1);
    EXPECT_EQ(r3d_ViewportClear(1, 1), 1);
}

TEST_F(DeviceTest, WindowSizeFallsBackToTheOldSize) {
    StartWindow();
    // The new size fails once: the old one is made again and the result is 2.
    fake.Fail("CreateBackBuffer", platform::kResultOutOfMemory, 1);
    // The result is 1 for the new size, 2 when only the old size could be made again and 0 when
    // neither could.
    EXPECT_EQ(r3d_WindowSize(0, 0, 2000, 1500, 0, 0, 2000, 1500), 2);
    // Falling back puts the old rectangles back along with the buffers, otherwise the next flip
    // would present areas that do not match them.
    EXPECT_EQ(_r3d_State().source.right, 640);
    EXPECT_EQ(_r3d_State().dest.left, 100);
    EXPECT_EQ(_r3d_State().screenWidth, 640);
    // Two creation attempts still make one unload and one reload.
    EXPECT_EQ(g_unloads, 1);
    EXPECT_EQ(g_reloads, 1);
    // A working resize.
    EXPECT_EQ(r3d_WindowSize(0, 0, 320, 240, 0, 0, 320, 240), 1);
    EXPECT_EQ(_r3d_State().screenWidth, 320);
    // Both attempts fail: 0, and later calls fail with a text.
    fake.Take();
    // The count of 2 covers the new size and the fallback to the old one.
    fake.Fail("CreateBackBuffer", platform::kResultOutOfMemory, 2);
    EXPECT_EQ(r3d_WindowSize(0, 0, 800, 600, 0, 0, 800, 600), 0);
    EXPECT_TRUE(_r3d_State().unavailable);
    EXPECT_EQ(r3d_ViewportClear(1, 1), 0);
    EXPECT_EQ(Error(), "r3d_ViewportClear\nDevice unavailable\n\n");
    EXPECT_EQ(r3d_SetMaterial(0), 0);
    EXPECT_EQ(r3d_PageFlip(1, 1), 1) << Error();  // retried
    EXPECT_FALSE(_r3d_State().unavailable);
    // The retry builds the last size that worked, 320, not the 800 that was refused.
    EXPECT_EQ(_r3d_State().screenWidth, 320);
}

TEST_F(DeviceTest, MessageBoxEndsAnOpenSceneOnTheDevice) {
    StartWindow();
    fake.messageBoxAnswer = platform::kIdNo;
    EXPECT_EQ(_r3d_DeviceMessageBox("t", "c", platform::kMbYesNo), platform::kIdNo);
    // The layer adds 0x1000 to the caller's flags: yes/no is 4 and arrives as 0x1004, and flags of
    // 0 below arrive as 0x1000.
    EXPECT_EQ(fake.Take(), Calls{"MessageBox c 0x1004"});
    // The scene is opened directly on the fake and the layer's flag set by hand, so the layer has
    // to end the scene before the box and begin it again afterwards.
    ASSERT_EQ(fake.BeginScene(), 0);
    _r3d_State().sceneOpen = true;
    _r3d_DeviceMessageBox("t", "c", 0);
    EXPECT_EQ(fake.Take(), (Calls{"BeginScene", "EndScene", "MessageBox c 0x1000", "BeginScene"}));
    // The flag was set by hand, so it is also reset by hand and no later code finds a scene marked
    // as open.
    _r3d_State().sceneOpen = false;
}
