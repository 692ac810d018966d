/*
 * Exercises the 16-bit graphics layer on top of a test device whose format, pitch and failures can
 * be set. The usual path is to configure a TestDevice, hand it to StartGraphics, call the surface,
 * Direct3D or flip functions, and then check pixels, global state and the text log. The layer
 * keeps its state in globals such as BackBuffer, Is555 and Direct3DReady, so the session fixture
 * releases it after each test. Device settings that affect startup must be made before
 * StartGraphics takes the device.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Engine/Bitmap.h"
#include "Engine/Graphics/Blending.h"
#include "Engine/Graphics/Graphics.h"
#include "GraphicsTestSupport.h"
#include "tools/picture/PictureWriter.h"

namespace {

using gfxtest::LoggedFolder;
using gfxtest::StartGraphics;
using gfxtest::TestDevice;

// Shared teardown for tests that start graphics. The detail source is reset because several tests
// point it at a local int, which would dangle once the test body returns. TearDown runs before the
// members are destroyed, so the log folder still exists while Release works.
struct GraphicsSession : ::testing::Test {
    void TearDown() override {
        Graphics::Release();
        SetDetailLevelSource(nullptr);
    }
    LoggedFolder folder;
};

TEST(PixelFormat, GreenMaskDecidesFormat) {
    struct Case {
        std::uint32_t mask;
        int is555;
    };
    // 0x03E0 has five green bits, which means 555, and 0x07E0 has six, which means 565.
    for (const Case c : {Case{0x03E0, 1}, Case{0x07E0, 0}}) {
        EXPECT_EQ(Is555FromGreenMask(c.mask), c.is555) << std::hex << c.mask;
    }
}

TEST(DxErrorNameTable, KnownUnknownAndNone) {
    // Zero means no error and gives a null pointer, not a text, so callers can tell it apart from
    // an unknown code, which gets the fallback string.
    EXPECT_EQ(DxErrorName(0), nullptr);
    EXPECT_STREQ(DxErrorName(0x887601C2), "DDERR_SURFACELOST");
    EXPECT_STREQ(DxErrorName(0x8007000E), "DDERR_OUTOFMEMORY");
    EXPECT_STREQ(DxErrorName(0x80070015), "DIERR_NOTINITIALIZED");
    EXPECT_STREQ(DxErrorName(0x8876024F), "DDERR_NOMIPMAPHW");
    EXPECT_STREQ(DxErrorName(0x12345678), "Not defined error");
}

TEST_F(GraphicsSession, InitLogsAndBuildsTablesForTheDisplayFormat) {
    auto device = std::make_unique<TestDevice>();
    device->greenMask = 0x03E0;
    ASSERT_NE(StartGraphics(std::move(device)), nullptr);
    EXPECT_EQ(Is555, 1);
    // Red and blue are both full. In 555 that is 31 << 10 | 31 = 0x7C1F; in 565 red sits one bit
    // higher, giving 0xF81F. The second start below proves that the conversion tables are rebuilt
    // and do not keep the earlier format.
    EXPECT_EQ(RgbTo16(0xFF00FF), 0x7C1F);
    ASSERT_NE(BackBuffer, nullptr);
    EXPECT_EQ(BackBuffer->Width(), 800);
    EXPECT_EQ(BackBuffer->Height(), 600);
    const std::string& log = folder.log();
    EXPECT_NE(log.find("Graphics::Init( 800,600,16 )\n"), std::string::npos);
    EXPECT_NE(log.find("Fullscreen = 1\n"), std::string::npos);
    EXPECT_NE(log.find("Init D3D\n"), std::string::npos);
    EXPECT_NE(log.find("Video memory-> Free:"), std::string::npos);
    // No detail source is set in this test, and Direct3D still starts.
    EXPECT_EQ(Direct3DReady, 1);
    Graphics::Release();
    EXPECT_EQ(BackBuffer, nullptr);
    EXPECT_EQ(GetVideoDevice(), nullptr);
    // Back to the display format the other tests expect.
    ASSERT_NE(StartGraphics(), nullptr);
    EXPECT_EQ(Is555, 0);
    EXPECT_EQ(RgbTo16(0xFF00FF), 0xF81F);
}

TEST_F(GraphicsSession, CreateSurfaceLogsSizeAndKindAndMemory) {
    ASSERT_NE(StartGraphics(), nullptr);
    // Startup logs its own memory figures, so the log is cleared to make the matches below belong
    // to the new surface.
    folder.ClearLog();
    Surface* s = nullptr;
    ASSERT_EQ(DXCreateSurface(13, 7, &s, SurfaceSystemCaps), 1);
    ASSERT_NE(s, nullptr);
    // Pitch is counted in pixels and may exceed the width, so only a lower bound is checked.
    EXPECT_GE(s->Pitch(), 13);
    EXPECT_EQ(s->Kind(), platform::SurfaceKind::System);
    const std::string& log = folder.log();
    // 13 x 7 pixels at 2 bytes each make 182 bytes. Any row padding is left out of the figure.
    EXPECT_NE(log.find("Surface has been created (13x7x16bit) == 182 bytes [system]\n"),
              std::string::npos);
    // The memory report shows the new surface's bytes as the change.
    EXPECT_NE(log.find("Diff:182\n"), std::string::npos);
    EXPECT_EQ(log.substr(log.size() - 2), "\n\n");
    folder.ClearLog();
    Surface* t = nullptr;
    ASSERT_EQ(DXCreateSurface(4, 2, &t, SurfaceTextureCaps), 1);
    EXPECT_EQ(t->Kind(), platform::SurfaceKind::Texture);
    EXPECT_NE(folder.log().find("(4x2x16bit) == 16 bytes [vram]\n"), std::string::npos);
    ReleaseSurface(s);
    ReleaseSurface(t);
    // ReleaseSurface takes the caller's pointer and clears it, so s can be reused for the failing
    // call below.
    EXPECT_EQ(s, nullptr);
    // A bad size fails with the log line.
    EXPECT_EQ(DXCreateSurface(0, 5, &s, SurfacePlainCaps), 0);
    EXPECT_NE(folder.log().find("Error: DXCreateSurface-> DDERR_INVALIDPARAMS\n"),
              std::string::npos);
}

TEST_F(GraphicsSession, WideSurfaceWarningOnlyWithoutWideSupport) {
    auto device = std::make_unique<TestDevice>();
    // The screen is 800 pixels wide by default, so a width of 1024 triggers the warning. It is
    // only a warning: the surface is still created.
    device->wide = false;
    ASSERT_NE(StartGraphics(std::move(device)), nullptr);
    Surface* s = nullptr;
    ASSERT_EQ(DXCreateSurface(1024, 4, &s, SurfacePlainCaps), 1);
    EXPECT_NE(folder.log().find(
                  "Warning! Trying to create surface wider than screen resolution(1024,4)!\n"),
              std::string::npos);
    ReleaseSurface(s);
}

TEST_F(GraphicsSession, LockOfBackBufferRefreshesDrawingTarget) {
    ASSERT_NE(StartGraphics(), nullptr);
    // Cleared first, so the value checked afterwards can only come from the lock. Code that draws
    // through DrawPixels and DrawPitch relies on this refresh.
    DrawPixels = nullptr;
    std::uint16_t* px = nullptr;
    int pitch = 0;
    ASSERT_EQ(LockSurface(BackBuffer, &px, &pitch), 1);
    EXPECT_EQ(DrawPixels, px);
    EXPECT_EQ(DrawPitch, pitch);
    EXPECT_EQ(UnlockSurface(BackBuffer), 1);
    EXPECT_EQ(LockSurface(nullptr, &px, &pitch), 0);
}

TEST_F(GraphicsSession, LoadSurfaceCopiesRowByRowIntoPaddedPitch) {
    auto device = std::make_unique<TestDevice>();
    // Five extra pixels per row make the pitch 3 + 5 = 8, so a copy that treated the picture as
    // one solid block would put the second row in the wrong place.
    device->padding = 5;
    ASSERT_NE(StartGraphics(std::move(device)), nullptr);
    picture::RgbPicture p = picture::MakeRgb(3, 2);
    const std::uint32_t colours[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x123456, 0x808080};
    for (int i = 0; i < 6; ++i) {
        p.pixels[i] = colours[i];
    }
    const auto bmp = picture::WriteBmp24(p);
    testsupport::WriteFile("pic.bmp", std::string(bmp.begin(), bmp.end()));
    Surface* s = nullptr;
    ASSERT_EQ(LoadSurface("pic.bmp", &s, 1), 1);
    ASSERT_EQ(s->Pitch(), 8);
    auto px = s->Pixels();
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // The surface index steps by the pitch and the source index by the width: pixel (0,1)
            // is px[8] but colours[3].
            EXPECT_EQ(px[y * 8 + x], RgbTo16(colours[y * 3 + x])) << x << "," << y;
        }
        // The padding must stay zero, which shows that the copy stops at the picture's width.
        for (int x = 3; x < 8; ++x) {
            EXPECT_EQ(px[y * 8 + x], 0) << "padding " << x << "," << y;
        }
    }
    ReleaseSurface(s);
    EXPECT_EQ(LoadSurface("missing.bmp", &s, 0), 0);
    EXPECT_EQ(s, nullptr);
    EXPECT_NE(folder.log().find("Can't load file 'missing.bmp'\n"), std::string::npos);
}

TEST_F(GraphicsSession, BitmapToSurfaceGivesExactPixelsFor565And555) {
    // Chosen so that the two formats differ. For 0x0F8F4F green is 143, which becomes 35 in 565
    // and 17 in 555, giving 0x0C69 and 0x0629. All channels of 0x070307 are too small to survive
    // either format, so it becomes 0.
    const std::uint32_t colours[4] = {0xFF00FF, 0x0F8F4F, 0xFFFFFF, 0x070307};
    for (std::uint32_t mask : {0x07E0u, 0x03E0u}) {
        auto device = std::make_unique<TestDevice>();
        device->greenMask = mask;
        ASSERT_NE(StartGraphics(std::move(device)), nullptr);
        Bitmap b;
        b.Allocate(4, 1, 32);
        // Four pixels at 32 bits are 16 bytes, exactly the size of the colour array.
        std::memcpy(b.pixels, colours, sizeof colours);
        Surface* s = nullptr;
        BitmapToSurface(b, &s, 0);
        ASSERT_NE(s, nullptr);
        for (int i = 0; i < 4; ++i) {
            const std::uint32_t c = colours[i];
            const std::uint32_t r = c >> 16, g = (c >> 8) & 0xFF, bl = c & 0xFF;
            // The expected value is worked out here from shifts and not through RgbTo16, so an
            // error in the tables cannot hide itself.
            const std::uint16_t want = mask == 0x03E0 ? ((r >> 3) << 10 | (g >> 3) << 5 | bl >> 3)
                                                      : ((r >> 3) << 11 | (g >> 2) << 5 | bl >> 3);
            EXPECT_EQ(s->Pixels()[i], want) << std::hex << c << " mask " << mask;
        }
        ReleaseSurface(s);
        // Graphics is shut down inside the loop so that the next pass starts afresh with the other
        // mask.
        Graphics::Release();
    }
}

TEST_F(GraphicsSession, FailedLockReleasesTheSurface) {
    auto device = std::make_unique<TestDevice>();
    // Surfaces can still be created but locking them fails, which reaches the path where a loader
    // already owns a surface it cannot fill.
    device->lockFailure = platform::DDERR_SURFACEBUSY;
    TestDevice* d = StartGraphics(std::move(device));
    ASSERT_NE(d, nullptr);
    // Counted after startup, so the surfaces made by StartGraphics are included and only leaks
    // from the loaders would change the number.
    const int before = d->SurfaceCount();
    const auto bmp = picture::WriteBmp24(picture::MakeRgb(2, 2, 0x112233));
    testsupport::WriteFile("pic.bmp", std::string(bmp.begin(), bmp.end()));
    Surface* s = BackBuffer;  // must be overwritten
    EXPECT_EQ(LoadSurface("pic.bmp", &s, 0), 0);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(LoadTexture("pic.bmp", &s), 0);
    EXPECT_NE(folder.log().find("Failed to create texture for 'pic.bmp'\n"), std::string::npos);
    Bitmap b;
    b.Allocate(2, 2, 32);
    BitmapToSurface(b, &s, 1);
    // BitmapToSurface's result is not read here; failure shows in the pointer being null.
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(d->SurfaceCount(), before);
}

TEST_F(GraphicsSession, Direct3DAtDetailZeroCreatesNothing) {
    // The source is a pointer to this variable, so it has to be set before StartGraphics for
    // startup to see the level.
    int detail = 0;
    SetDetailLevelSource(&detail);
    ASSERT_NE(StartGraphics(), nullptr);
    EXPECT_EQ(Direct3DReady, 0);
    EXPECT_EQ(D3DDevice, nullptr);
    EXPECT_EQ(folder.log().find("Init D3D"), std::string::npos);
}

TEST_F(GraphicsSession, Direct3DFailureLowersDetailAndStillSucceeds) {
    // Each row makes one step of the Direct3D start fail, first the interface query and then the
    // device creation, and names the log line expected for it.
    struct Case {
        platform::DxResult query;
        platform::DxResult create;
        const char* line;
    };
    const Case cases[] = {
        {platform::DDERR_GENERIC, platform::DD_OK,
         "Error: QueryInterface for IDirect3D failed-> DDERR_GENERIC\n"},
        {platform::DD_OK, platform::DDERR_OUTOFMEMORY,
         "Error: CreateDevice for IDirect3DDevice3 failed -> DDERR_OUTOFMEMORY\n"},
    };
    for (const Case& c : cases) {
        int detail = 2;
        SetDetailLevelSource(&detail);
        auto device = std::make_unique<TestDevice>();
        device->queryResult = c.query;
        device->deviceResult = c.create;
        ASSERT_NE(StartGraphics(std::move(device)), nullptr);
        // The failure is written back through the source pointer, lowering the level from 2 to 0.
        // Graphics itself still starts, only without Direct3D.
        EXPECT_EQ(detail, 0) << c.line;
        EXPECT_EQ(Direct3DReady, 0) << c.line;
        EXPECT_EQ(D3DDevice, nullptr);
        EXPECT_NE(folder.log().find(c.line), std::string::npos) << c.line;
        // A second start at detail 0 stays quiet.
        folder.ClearLog();
        // Skipping Direct3D at detail 0 counts as success, so the result is 1 even though no
        // device exists.
        EXPECT_EQ(InitD3D(), 1);
        EXPECT_EQ(folder.log(), "");
        Graphics::Release();
    }
}

TEST_F(GraphicsSession, Direct3DStartSetsRenderStates) {
    int detail = 1;
    SetDetailLevelSource(&detail);
    ASSERT_NE(StartGraphics(), nullptr);
    ASSERT_EQ(Direct3DReady, 1);
    ASSERT_NE(D3DDevice, nullptr);
    using platform::RenderState;
    using platform::TextureStageState;
    EXPECT_EQ(D3DDevice->GetRenderState(RenderState::ZEnable), 0u);
    EXPECT_EQ(D3DDevice->GetRenderState(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(D3DDevice->GetRenderState(RenderState::ShadeMode), platform::kShadeGouraud);
    EXPECT_EQ(D3DDevice->GetRenderState(RenderState::Lighting), 0u);
    // The filter and addressing states belong to a single texture stage, so each stage has to be
    // checked.
    for (int stage = 0; stage < platform::kTextureStages; ++stage) {
        EXPECT_EQ(D3DDevice->GetTextureStageState(stage, TextureStageState::MinFilter),
                  platform::kFilterLinear);
        EXPECT_EQ(D3DDevice->GetTextureStageState(stage, TextureStageState::AddressV),
                  platform::kAddressMirror);
    }
    // A registered rasteriser factory is what InitD3D then starts.
    int made = 0;
    // The factory captures a local counter by reference. It must be unregistered before the test
    // ends, or a later start would call it with a dangling reference.
    platform::SetRasterDeviceFactory(
        [&made](Surface&, std::unique_ptr<platform::RasterDevice>& out) {
            ++made;
            out = std::make_unique<platform::RasterDevice>();
            return platform::DD_OK;
        });
    EXPECT_EQ(InitD3D(), 1);
    platform::SetRasterDeviceFactory(nullptr);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(Direct3DReady, 1);
}

TEST_F(GraphicsSession, FlipLogsEveryFailureButALostSurface) {
    TestDevice* d = StartGraphics();
    ASSERT_NE(d, nullptr);
    folder.ClearLog();
    // A lost surface is an expected condition and is left out of the log. The flip count of 2 at
    // the end shows that both calls reached the device, so the silence does not come from a
    // skipped flip.
    d->flipResult = platform::DDERR_SURFACELOST;
    DXFlip(1);
    EXPECT_EQ(folder.log(), "");
    d->flipResult = platform::DDERR_GENERIC;
    DXFlip(1);
    EXPECT_EQ(folder.log(), "Error: DXFlip (fullscreen) DDERR_GENERIC\n");
    EXPECT_EQ(d->flips, 2);
}

TEST_F(GraphicsSession, SurfacesAreLostWhileInactiveAndRestoredOnReturn) {
    ASSERT_NE(StartGraphics(), nullptr);
    Surface* plain = nullptr;
    Surface* system = nullptr;
    ASSERT_EQ(DXCreateSurface(4, 4, &plain, SurfacePlainCaps), 1);
    ASSERT_EQ(DXCreateSurface(4, 4, &system, SurfaceSystemCaps), 1);
    // Going inactive loses the plain surface and the back buffer, so locking them fails. The
    // system memory surface keeps its pixels reachable and still locks, and is the only one that
    // needs unlocking here.
    SetGraphicsActive(0);
    std::uint16_t* px = nullptr;
    int pitch = 0;
    EXPECT_EQ(LockSurface(plain, &px, &pitch), 0);
    EXPECT_EQ(LockSurface(BackBuffer, &px, &pitch), 0);
    EXPECT_EQ(LockSurface(system, &px, &pitch), 1);
    UnlockSurface(system);
    EXPECT_NE(RestoreAllSurfaces(), platform::DD_OK);  // nothing comes back while inactive
    SetGraphicsActive(1);
    // Becoming active is not enough by itself in this sequence: the restore call follows it, and
    // only then is the plain surface locked again.
    EXPECT_EQ(RestoreAllSurfaces(), platform::DD_OK);
    EXPECT_EQ(LockSurface(plain, &px, &pitch), 1);
    UnlockSurface(plain);
    ReleaseSurface(plain);
    ReleaseSurface(system);
}

TEST_F(GraphicsSession, VideoMemoryReportShowsChangeSinceLastReport) {
    ASSERT_NE(StartGraphics(), nullptr);
    // Diff is measured against the previous report, so this call sets the baseline.
    ReportVideoMemory(1);
    folder.ClearLog();
    Surface* s = nullptr;
    // Creating a surface writes a report of its own, which shows 10 x 10 x 2 = 200 bytes. The
    // explicit report after it finds nothing new and shows 0.
    ASSERT_EQ(DXCreateSurface(10, 10, &s, SurfacePlainCaps), 1);
    ReportVideoMemory(0);
    EXPECT_NE(folder.log().find("Diff:200\n"), std::string::npos);
    EXPECT_NE(folder.log().find("Diff:0\n"), std::string::npos);
    ReleaseSurface(s);
}

}  // namespace
