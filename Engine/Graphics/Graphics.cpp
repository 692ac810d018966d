/*
 * Starts and stops the video device and gives the game its back buffer, its surfaces and the
 * Direct3D rasteriser. Graphics::Init opens the device, sets the mode, builds the colour tables
 * for the pixel format found, creates the back buffer and then calls InitD3D; each step relies on
 * the ones before it. Pictures travel from a Bitmap through a 16-bit conversion into a locked
 * surface. DrawPixels and DrawPitch describe the back buffer and are renewed each time LockSurface
 * locks it.
 */
#include "Engine/Graphics/Graphics.h"

#include <cstring>

#include "Engine/Bitmap.h"
#include "Engine/Graphics/Blending.h"
#include "Engine/Graphics/Screenshot.h"
#include "Engine/Log.h"

using platform::DD_OK;
using platform::DxResult;

Surface* BackBuffer = nullptr;
std::uint16_t* DrawPixels = nullptr;
int DrawPitch = 0;
int ScreenWidth = 800;
int ScreenHeight = 600;
int ScreenDepth = 16;
int Direct3DReady = 0;
platform::RasterDevice* D3DDevice = nullptr;

namespace {

constexpr const char* kSourcePath = "Engine\\Graphics";

std::unique_ptr<platform::VideoDevice> g_device;
// Taken over by the next Graphics::Init in place of the SDL device, which leaves it empty again.
std::unique_ptr<platform::VideoDevice> g_nextDevice;
std::unique_ptr<platform::RasterDevice> g_raster;
int g_fullscreen = 1;
// Free video memory at the last report; 0 means that no report has been made since the reset.
std::uint32_t g_memoryBaseline = 0;
int g_defaultDetail = 1;
// Never null, so it is read without a check. InitD3D also writes through it, and a variable set
// from outside must outlive its use here.
int* g_detail = &g_defaultDetail;

struct ErrorName {
    std::uint32_t code;
    const char* text;
};

constexpr ErrorName kErrorNames[] = {
    {0x80004001, "DDERR_UNSUPPORTED"},
    {0x80004005, "DDERR_GENERIC"},
    {0x80070006, "E_HANDLE"},
    {0x8007000E, "DDERR_OUTOFMEMORY"},
    {0x80070015, "DIERR_NOTINITIALIZED"},
    {0x80070057, "DDERR_INVALIDPARAMS"},
    {0x88760037, "DDERR_EXCEPTION"},
    {0x8876005F, "DDERR_INCOMPATIBLEPRIMARY"},
    {0x88760064, "DDERR_INVALIDCAPS"},
    {0x88760082, "DDERR_INVALIDOBJECT"},
    {0x88760091, "DDERR_INVALIDPIXELFORMAT"},
    {0x88760096, "DDERR_INVALIDRECT"},
    {0x887600B4, "DDERR_NOALPHAHW"},
    {0x887600D4, "DDERR_NOCOOPERATIVELEVELSET"},
    {0x887600E1, "DDERR_NOEXCLUSIVEMODE"},
    {0x887600E6, "DDERR_NOFLIPHW"},
    {0x88760104, "DDERR_NOOVERLAYHW"},
    {0x88760154, "DDERR_NOZBUFFERHW"},
    {0x8876017C, "DDERR_OUTOFVIDEOMEMORY"},
    {0x887601AE, "DDERR_SURFACEBUSY"},
    {0x887601C2, "DDERR_SURFACELOST"},
    {0x8876021C, "DDERR_WASSTILLDRAWING"},
    {0x88760231, "DDERR_INVALIDDIRECTDRAWGUID"},
    {0x88760232, "DDERR_DIRECTDRAWALREADYCREATED"},
    {0x88760233, "DDERR_NODIRECTDRAWHW"},
    {0x88760234, "DDERR_PRIMARYSURFACEALREADYEXISTS"},
    {0x88760235, "DDERR_NOEMULATION"},
    {0x8876023F, "DDERR_NOBLTHW"},
    {0x8876024E, "DDERR_UNSUPPORTEDMODE"},
    {0x8876024F, "DDERR_NOMIPMAPHW"},
};

// The flag and the public pointer are cleared before the rasteriser is destroyed, so neither
// refers to a dead object.
void ReleaseDirect3D() {
    Direct3DReady = 0;
    D3DDevice = nullptr;
    g_raster.reset();
}

// The system memory bit is tested first and wins when both bits are set.
platform::SurfaceKind KindForCaps(int caps) {
    if (caps & 2048) {  // system memory
        return platform::SurfaceKind::System;
    }
    if (caps & 4096) {  // texture
        return platform::SurfaceKind::Texture;
    }
    return platform::SurfaceKind::Plain;
}

// Creates a surface of the caps from the picture (converted to 16 bit) and copies it in
// row by row. None when the surface cannot be made or locked.
Surface* MakeSurfaceFrom(const Bitmap& bitmap, int caps) {
    if (!bitmap.pixels || bitmap.width <= 0 || bitmap.height <= 0) {
        return nullptr;
    }
    Bitmap converted;
    // A 16-bit picture is copied straight from the source. Otherwise image points at the local
    // conversion, which has to live until the copy loop is done.
    const Bitmap* image = &bitmap;
    if (bitmap.bits != 16) {
        converted.Allocate(bitmap.width, bitmap.height, 16);
        converted.Convert(bitmap);
        image = &converted;
    }
    Surface* surface = nullptr;
    if (!DXCreateSurface(image->width, image->height, &surface, caps)) {
        return nullptr;
    }
    std::uint16_t* pixels = nullptr;
    int pitch = 0;
    if (!LockSurface(surface, &pixels, &pitch)) {
        ReleaseSurface(surface);
        return nullptr;
    }
    // Copied by rows because the two sides step differently: the surface pitch counts 16-bit
    // pixels and may exceed the width, while bitmap rows are width * 2 bytes. With width 100 and
    // pitch 128, row 2 goes from byte 400 to pixel 256.
    for (int y = 0; y < image->height; ++y) {
        std::memcpy(pixels + static_cast<std::size_t>(y) * pitch,
                    image->pixels + static_cast<std::size_t>(y) * image->width * 2,
                    static_cast<std::size_t>(image->width) * 2);
    }
    UnlockSurface(surface);
    return surface;
}

}  // namespace

void SetDetailLevelSource(int* level) {
    g_detail = level ? level : &g_defaultDetail;
}
int CurrentDetailLevel() {
    return *g_detail;
}

platform::VideoDevice* GetVideoDevice() {
    return g_device.get();
}

void SetVideoDeviceForNextInit(std::unique_ptr<platform::VideoDevice> device) {
    g_nextDevice = std::move(device);
}

// Code 0 means success and yields null, not a text; unknown codes yield a fixed string.
const char* DxErrorName(std::uint32_t code) {
    if (code == 0) {
        return nullptr;
    }
    for (const auto& e : kErrorNames) {
        if (e.code == code) {
            return e.text;
        }
    }
    return "Not defined error";
}

int Graphics::Init(int width, int height, int fullscreen, int /*extra*/) {
    // The old device goes before g_fullscreen is overwritten, because Release reads that flag to
    // decide whether the display mode must be restored.
    if (g_device) {
        Graphics::Release();
    }
    g_fullscreen = fullscreen;
    ScreenWidth = width;
    ScreenHeight = height;
    ScreenDepth = 16;
    LogPrint("Graphics::Init( %d,%d,%d )\n", width, height, 16);
    LogPrint("Fullscreen = %d\n", fullscreen);

    g_device = g_nextDevice ? std::move(g_nextDevice) : platform::CreateSdlVideoDevice();
    if (!g_device) {
        LogPrint("Error: DirectDrawCreateEx-> %s\n", DxErrorName(platform::DDERR_GENERIC));
        return 0;
    }
    DxResult r = g_device->SetCooperativeLevel(fullscreen != 0);
    if (r != DD_OK) {
        LogPrint("Error: SetCooperativeLevel-> %s\n", DxErrorName(r));
        g_device.reset();
        return 0;
    }
    // A refused display mode is only logged and the start goes on, whereas a refused cooperative
    // level above ends it.
    if (fullscreen) {
        r = g_device->SetDisplayMode(width, height, 16);
        if (r != DD_OK) {
            LogPrint("DX Error %s at %s->, %d\n", DxErrorName(r), kSourcePath, __LINE__);
        }
    }
    // The green mask tells 5-5-5 from 5-6-5. It is read after the mode change, since the mode can
    // alter the pixel format, and before any picture is converted with the tables.
    Is555 = Is555FromGreenMask(g_device->GreenMask());
    BuildColorTables(Is555);

    r = g_device->CreatePrimary(width, height, &BackBuffer);
    if (r != DD_OK || !BackBuffer) {
        LogPrint("Error: CreatePrimarySurface-> %s\n", DxErrorName(r));
        BackBuffer = nullptr;
        g_device.reset();
        return 0;
    }
    // This lock draws nothing; it only learns the address and pitch of the back buffer.
    std::uint16_t* pixels = nullptr;
    int pitch = 0;
    r = BackBuffer->Lock(&pixels, &pitch);
    if (r != DD_OK) {
        LogPrint("Error: Lock surface (define lPitch) %s\n", DxErrorName(r));
        BackBuffer = nullptr;
        g_device.reset();
        return 0;
    }
    DrawPixels = pixels;
    DrawPitch = pitch;
    BackBuffer->Unlock();

    // Needs the device and the back buffer. The result is not looked at because InitD3D returns 1
    // even when Direct3D fails; Direct3DReady tells the outcome.
    InitD3D();
    ReportVideoMemory(1);
    FindFreeScreenshotNumber();
    return 1;
}

// The rasteriser was made from the device and its back buffer, so it is destroyed first. The back
// buffer belongs to the device and is only forgotten here, and a windowed start has no display
// mode to restore.
void Graphics::Release() {
    ReleaseDirect3D();
    if (g_device && g_fullscreen) {
        const DxResult r = g_device->RestoreDisplayMode();
        if (r != DD_OK) {
            LogPrint("DX Error %s at %s->, %d\n", DxErrorName(r), kSourcePath, __LINE__);
        }
    }
    BackBuffer = nullptr;
    DrawPixels = nullptr;
    DrawPitch = 0;
    g_device.reset();
}

// Starts Direct3D afresh, dropping an earlier rasteriser first. Detail level 0 means running
// without Direct3D. A failure sets the level to 0 as well, so later calls return early until
// something raises it again.
int InitD3D() {
    ReleaseDirect3D();
    if (*g_detail == 0) {
        return 1;
    }
    LogPrint("Init D3D\n");
    bool failed = false;
    DxResult r = g_device ? g_device->QueryDirect3D() : platform::DDERR_INVALIDOBJECT;
    if (r != DD_OK) {
        LogPrint("Error: QueryInterface for IDirect3D failed-> %s\n", DxErrorName(r));
        failed = true;
    } else {
        r = BackBuffer ? g_device->CreateRasterDevice(*BackBuffer, g_raster)
                       : platform::DDERR_INVALIDOBJECT;
        if (r != DD_OK || !g_raster) {
            // DxErrorName has no text for DD_OK, so success without an object is reported as
            // DDERR_GENERIC.
            LogPrint("Error: CreateDevice for IDirect3DDevice3 failed -> %s\n",
                     DxErrorName(r != DD_OK ? r : platform::DDERR_GENERIC));
            failed = true;
        }
    }
    if (failed) {
        ReleaseDirect3D();
        *g_detail = 0;
        return 1;
    }
    using platform::RenderState;
    using platform::TextureStageState;
    platform::RasterDevice& d = *g_raster;
    // Without a depth test later draws cover earlier ones, and without lighting the vertex colours
    // are used as given. These states are set once here, so drawing code that changes one affects
    // whatever draws after it.
    d.SetRenderState(RenderState::ZEnable, 0);
    d.SetRenderState(RenderState::DitherEnable, 1);
    d.SetRenderState(RenderState::EdgeAntialias, 0);
    d.SetRenderState(RenderState::AlphaTestEnable, 1);
    d.SetRenderState(RenderState::AlphaBlendEnable, 1);
    d.SetRenderState(RenderState::SpecularEnable, 0);
    d.SetRenderState(RenderState::Lighting, 0);
    d.SetRenderState(RenderState::Ambient, 0);
    d.SetRenderState(RenderState::ShadeMode, platform::kShadeGouraud);
    // Mirror addressing folds coordinates back at the texture edge: 1.25 samples the same place as
    // 0.75.
    for (int stage = 0; stage < platform::kTextureStages; ++stage) {
        d.SetTextureStageState(stage, TextureStageState::MagFilter, platform::kFilterLinear);
        d.SetTextureStageState(stage, TextureStageState::MinFilter, platform::kFilterLinear);
        d.SetTextureStageState(stage, TextureStageState::AddressU, platform::kAddressMirror);
        d.SetTextureStageState(stage, TextureStageState::AddressV, platform::kAddressMirror);
    }
    // Published last, so code that finds Direct3DReady set gets a device with all the states above
    // in place.
    D3DDevice = g_raster.get();
    Direct3DReady = 1;
    return 1;
}

// Logs free and used memory and the change since the previous report. With 8000 free before and
// 6000 now, Diff is 2000; memory given back shows as a negative number. The first report after a
// reset takes its own reading as baseline and so shows 0.
void ReportVideoMemory(int reset) {
    if (reset) {
        g_memoryBaseline = 0;
    }
    if (!g_device) {
        return;
    }
    std::uint32_t total = 0, free = 0;
    if (g_device->GetAvailableVidMem(&total, &free) != DD_OK) {
        return;
    }
    if (g_memoryBaseline == 0) {
        g_memoryBaseline = free;
    }
    LogPrint("Video memory-> Free:%d Used:%d Diff:%d\n", static_cast<int>(free),
             static_cast<int>(total - free), static_cast<int>(g_memoryBaseline - free));
    g_memoryBaseline = free;
}

int DXCreateSurface(int width, int height, Surface** out, int caps) {
    if (!out) {
        return 0;
    }
    *out = nullptr;
    if (!g_device) {
        LogPrint("Error: DXCreateSurface-> %s\n", DxErrorName(platform::DDERR_INVALIDOBJECT));
        return 0;
    }
    // Only a warning: the surface is still attempted, and the device decides.
    if (!g_device->WideSurfaces() && width > ScreenWidth) {
        LogPrint("Warning! Trying to create surface wider than screen resolution(%d,%d)!\n", width,
                 height);
    }
    const platform::SurfaceKind kind = KindForCaps(caps);
    Surface* surface = nullptr;
    const DxResult r = g_device->CreateSurface(width, height, kind, &surface);
    if (r != DD_OK || !surface) {
        LogPrint("Error: DXCreateSurface-> %s\n",
                 DxErrorName(r != DD_OK ? r : platform::DDERR_GENERIC));
        return 0;
    }
    const int bytes = width * height * 2;
    if (kind == platform::SurfaceKind::System) {
        LogPrint("Surface has been created (%dx%dx16bit) == %d bytes [system]\n", width, height,
                 bytes);
    } else {
        LogPrint("Surface has been created (%dx%dx16bit) == %d bytes [%s]\n", width, height, bytes,
                 "vram");
    }
    // Reported right after the creation, so that Diff shows what this surface cost.
    ReportVideoMemory(0);
    *out = surface;
    LogPrint("\n");
    return 1;
}

// Either output may be null. On failure nothing is written, so the caller's old values remain and
// must not be used.
int LockSurface(Surface* surface, std::uint16_t** pixels, int* pitch) {
    if (!surface) {
        return 0;
    }
    std::uint16_t* p = nullptr;
    int pt = 0;
    if (surface->Lock(&p, &pt) != DD_OK) {
        return 0;
    }
    if (pixels) {
        *pixels = p;
    }
    if (pitch) {
        *pitch = pt;
    }
    // Drawing code works through these globals, and a new lock may return another address or
    // pitch.
    if (surface == BackBuffer) {
        DrawPixels = p;
        DrawPitch = pt;
    }
    return 1;
}

int UnlockSurface(Surface* surface) {
    if (surface) {
        surface->Unlock();
    }
    return 1;
}

void SetSurfaceColorKey(Surface* surface, std::uint16_t key) {
    if (surface) {
        surface->SetColorKey(key);
    }
}

DxResult RestoreAllSurfaces() {
    return g_device ? g_device->RestoreAllSurfaces() : platform::DDERR_INVALIDOBJECT;
}

void SetGraphicsActive(int active) {
    if (g_device) {
        g_device->SetActive(active != 0);
    }
}

void DXFlip(int waitVsync) {
    if (!g_device) {
        return;
    }
    const DxResult r = g_device->Flip(waitVsync != 0);
    // A lost surface is a normal state after switching away from a fullscreen program, and logging
    // it would add a line for every flip.
    if (r != DD_OK && r != platform::DDERR_SURFACELOST) {
        LogPrint("Error: DXFlip (fullscreen) %s\n", DxErrorName(r));
    }
}

// Stores null when the surface cannot be made. The old value of *out is overwritten without being
// released, so callers release a surface they still hold there first.
void BitmapToSurface(const Bitmap& bitmap, Surface** out, int systemMemory) {
    if (out) {
        *out = MakeSurfaceFrom(bitmap, systemMemory ? SurfaceSystemCaps : SurfacePlainCaps);
    }
}

namespace {

// Decodes a picture file into a new surface of the given kind. A missing or undecodable
// file is logged here; *decoded tells the caller whether only the surface failed.
Surface* LoadPictureSurface(const char* path, int caps, bool* decoded) {
    Bitmap bitmap;
    *decoded = bitmap.Load(path) != 0;
    if (!*decoded) {
        LogPrint("Can't load file '%s'\n", path);
        return nullptr;
    }
    return MakeSurfaceFrom(bitmap, caps);
}

}  // namespace

// On failure *out is null. As in BitmapToSurface, a surface already held there is not released.
int LoadSurface(const char* path, Surface** out, int systemMemory) {
    if (!out) {
        return 0;
    }
    bool decoded = false;
    *out = LoadPictureSurface(path, systemMemory ? SurfaceSystemCaps : SurfacePlainCaps, &decoded);
    return *out ? 1 : 0;
}

int LoadTexture(const char* path, Surface** out) {
    if (!out) {
        return 0;
    }
    bool decoded = false;
    *out = LoadPictureSurface(path, SurfaceTextureCaps, &decoded);
    if (!*out) {
        // An unreadable file has already been logged by LoadPictureSurface; this message is for a
        // picture that decoded but got no surface.
        if (decoded) {
            LogPrint("Failed to create texture for '%s'\n", path);
        }
        return 0;
    }
    return 1;
}

// Takes the pointer by reference and clears it, so a second call with the same variable does
// nothing. Other copies of the pointer are not cleared.
void ReleaseSurface(Surface*& surface) {
    if (surface) {
        if (surface != BackBuffer) {  // the back buffer belongs to the device
            surface->Release();
        }
        surface = nullptr;
    }
}
