/*
 * Brings the 3D device up, rebuilds it when the window size changes or surfaces are lost, and
 * takes it down. r3d_Initialize makes the lasting objects (DirectDraw, Direct3D) and leaves the
 * rest, which depends on the screen, to _r3d_CreateDirectX; _r3d_ReleaseDirectX undoes just that
 * part, and the pair is reused for every rebuild. Each successful creation sets its have flag in
 * g_state and releases go by those flags, so a half-finished creation can be released too. A
 * rebuild that fails sets unavailable, which makes _r3d_DeviceReady refuse work until r3d_PageFlip
 * manages to restore. Materials are unloaded before a rebuild and reloaded after it through the
 * hooks.
 */
#include "render3d/Device.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>

#include "platform/Device3DGl.h"
#include "render3d/DeviceAccess.h"
#include "render3d/Display.h"
#include "render3d/ErrorText.h"
#include "render3d/GameClock.h"
#include "render3d/Materials.h"
#include "render3d/ModelList.h"
#include "render3d/Surface.h"

// Channels from 0 to 1. They reach the device when _r3d_CreateDirectX sets its ambient light, and
// r3d_Initialize puts them back to 0.5.
float _r3d_AmbientR = 0.5f, _r3d_AmbientG = 0.5f, _r3d_AmbientB = 0.5f;
void* _r3d_ghWnd = nullptr;

namespace {

R3dDeviceState g_state;
R3dLayerHooks g_hooks;
// The device in use, not owned. g_ownDevice owns the one that _r3d_Dev creates when none was
// installed.
platform::Device3D* g_device = nullptr;
std::unique_ptr<platform::Device3D> g_ownDevice;

// The layer's state switches (specular, filtering) set through the platform device.
class StateDevice final : public R3dDevice {
public:
    // Only the specular switch is passed on; another state is refused before it reaches the
    // device.
    std::uint32_t SetRenderState(std::uint32_t state, std::uint32_t value) override {
        if (state != kR3dRenderStateSpecularEnable) {
            return platform::kResultInvalidParams;
        }
        return _r3d_Dev()->SetRenderState(platform::RenderState3D::SpecularEnable, value);
    }
    std::uint32_t SetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                       std::uint32_t value) override {
        // Filtering is offered for the first texture stage only.
        if (stage != 0) {
            return platform::kResultInvalidParams;
        }
        switch (type) {
            case kR3dStageMagFilter:
                return _r3d_Dev()->SetTextureStageState(platform::TextureStageState3D::MagFilter,
                                                        value);
            case kR3dStageMinFilter:
                return _r3d_Dev()->SetTextureStageState(platform::TextureStageState3D::MinFilter,
                                                        value);
            case kR3dStageMipFilter:
                return _r3d_Dev()->SetTextureStageState(platform::TextureStageState3D::MipFilter,
                                                        value);
            default:
                return platform::kResultInvalidParams;
        }
    }
    // The fan as an indexed triangle list: (0, i, i + 1) for each i.
    std::uint32_t DrawTriangleFan(const _R3D_VERTEX* vertices, int count) override {
        // A fan of n points has n - 2 triangles: 5 points give (0,1,2), (0,2,3), (0,3,4), nine
        // indices. The limit of 16 gives 14 triangles and 42 indices, exactly the size of the
        // array below, so the count check is what keeps the writes inside it.
        constexpr int kMaxFan = 16;
        if (vertices == nullptr || count < 3 || count > kMaxFan) {
            return platform::kResultInvalidParams;
        }
        std::array<std::uint16_t, 3 * (kMaxFan - 2)> indices{};
        std::size_t n = 0;
        for (int i = 1; i + 1 < count; ++i) {
            indices[n++] = 0;
            indices[n++] = std::uint16_t(i);
            indices[n++] = std::uint16_t(i + 1);
        }
        // The vertices are handed over by cast, not converted, so _R3D_VERTEX and LitVertex3D must
        // keep the same size and field layout.
        return _r3d_Dev()->DrawIndexed(
            std::span<const platform::LitVertex3D>(
                reinterpret_cast<const platform::LitVertex3D*>(vertices), std::size_t(count)),
            std::span<const std::uint16_t>(indices.data(), n));
    }
};
// These objects live as long as the program. Whether they are usable is told by the pointers in
// _r3d_Layer(), which are set when the device side has been created and nulled when it is
// released.
StateDevice g_stateDevice;
R3dDirectDraw g_directDraw;
R3dDDSurface g_frontBuffer, g_backBuffer;
R3dDeviceDesc g_deviceDesc;

constexpr const char* kUnavailable = "Device unavailable";

// Bits per pixel and colour masks of one screen layout.
struct CodeMasks {
    int bits;
    std::uint32_t r, g, b;
};
// The position in the table is the pixel format code. 0 is 5-6-5 and 1 is 5-5-5; 2 and 3 are 24
// bits with red in the high or the low byte, 4 and 5 the same at 32 bits. Reordering the rows
// would change the meaning of every stored code.
constexpr CodeMasks kCodes[6] = {
    {16, 0xF800, 0x07E0, 0x001F},       {16, 0x7C00, 0x03E0, 0x001F},
    {24, 0xFF0000, 0x00FF00, 0x0000FF}, {24, 0x0000FF, 0x00FF00, 0xFF0000},
    {32, 0xFF0000, 0x00FF00, 0x0000FF}, {32, 0x0000FF, 0x00FF00, 0xFF0000}};

// Returns 0 so that a caller can record the error and leave in one statement. A code of 0 marks a
// failure that has no device result behind it.
int Fail(const char* function, const char* message, std::uint32_t code) {
    r3d_SetError(function, message, code);
    return 0;
}

// The texture-format code a device format matches (-1 when none).
int TextureFormatCode(const platform::PixelFormat3D& f) {
    using namespace platform;
    const bool alpha = (f.flags & kPfAlphaPixels) != 0;
    auto rgb = [&](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        return f.redMask == r && f.greenMask == g && f.blueMask == b;
    };
    if (f.bits == 16 && (f.flags & kPfLuminance) && alpha && f.redMask == 0xFF &&
        f.alphaMask == 0xFF00) {
        return 6;  // the luminance mask is DirectDraw's red mask
    }
    if (f.bits == 16 && !alpha && rgb(0xF800, 0x07E0, 0x001F)) {
        return 0;
    }
    if (f.bits == 16 && alpha && rgb(0x7C00, 0x03E0, 0x001F) && f.alphaMask == 0x8000) {
        return 1;
    }
    if (f.bits == 16 && alpha && rgb(0x0F00, 0x00F0, 0x000F) && f.alphaMask == 0xF000) {
        return 2;
    }
    // At 32 bits the alpha mask alone decides, without the flag; a 32-bit format with no alpha
    // mask matches nothing and is not used.
    if (f.bits == 32 && f.alphaMask == 0xFF000000u && rgb(0xFF0000, 0x00FF00, 0x0000FF)) {
        return 3;
    }
    if (f.bits == 16 && !alpha && rgb(0x001F, 0x07E0, 0xF800)) {
        return 4;
    }
    // Same colour masks as code 1. The difference is bit 15, which is alpha there and unused here,
    // so the alpha test in both conditions is what tells them apart.
    if (f.bits == 16 && !alpha && rgb(0x7C00, 0x03E0, 0x001F)) {
        return 5;
    }
    return -1;
}

// Truncates without clamping: 0.5 becomes 127 and 1.0 becomes 255. The step through a signed
// 64-bit integer keeps negative values defined, since converting a negative float straight to
// unsigned is not; they wrap instead.
std::uint32_t Channel(float v) {
    return std::uint32_t(std::int64_t(v * 255.0f));
}

// Direct3D's D3DRGBA: channels times 255, truncated.
std::uint32_t Rgba(float r, float g, float b, float a) {
    // Adding equals combining bits only while each channel is within 0 to 255. The default ambient
    // of 0.5 with alpha 1 gives 0xFF7F7F7F.
    return (Channel(a) << 24) + (Channel(r) << 16) + (Channel(g) << 8) + Channel(b);
}

}  // namespace

R3dDeviceState& _r3d_State() {
    return g_state;
}

// Creates the OpenGL device on first use when none is installed. Once created it is kept, even
// while another device is installed.
platform::Device3D* _r3d_Dev() {
    if (!g_device) {
        if (!g_ownDevice) {
            g_ownDevice = platform::CreateDevice3DGl();
        }
        g_device = g_ownDevice.get();
    }
    return g_device;
}

// The caller keeps ownership and must keep the device alive while it is installed. Null makes
// _r3d_Dev go back to its own device. The have flags are not touched, so a switch belongs before
// r3d_Initialize, when nothing has been created.
void r3d_SetDevice3D(platform::Device3D* device) {
    g_device = device;
}

void r3d_SetLayerHooks(const R3dLayerHooks& hooks) {
    g_hooks = hooks;
}

// Forgets the have flags without releasing what they stand for, so a device in use needs
// r3d_Shutdown first. The installed device and the hooks stay in place.
void _r3d_ResetDeviceLayer() {
    g_state = R3dDeviceState{};
    _r3d_ghWnd = nullptr;
    _r3d_AmbientR = _r3d_AmbientG = _r3d_AmbientB = 0.5f;
    r3d_FreeDeviceList();
    _r3d_ResetEnumeration();
    _r3d_Layer() = R3dLayerObjects{};
}

// Records the error under the caller's name, so a caller only has to return its own failure value.
bool _r3d_DeviceReady(const char* function) {
    if (g_state.unavailable || !g_state.haveDevice) {
        r3d_SetError(function, kUnavailable, 0);
        return false;
    }
    return true;
}

int _r3d_PixelFormatCode(int bits, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    for (int code = 0; code < 6; ++code) {
        if (kCodes[code].bits == bits && kCodes[code].r == red && kCodes[code].g == green &&
            kCodes[code].b == blue) {
            return code;
        }
    }
    return -1;
}

void _r3d_D3DMatrixZero(float m[16]) {
    std::fill(m, m + 16, 0.0f);
}

void _r3d_D3DMatrixIdentity(float m[16]) {
    _r3d_D3DMatrixZero(m);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// Field of view is horizontal: 90 degrees gives m[0] = 1 and, at a 4:3 picture, m[5] = 1 / 0.75 =
// 1.33. Full screen always uses 0.75 for the height-to-width ratio; a window uses its own. farClip
// must be greater than the near distance of 1, or the depth scale divides by zero or turns
// negative.
void _r3d_D3DMatrixProjection(float m[16]) {
    const R3dDeviceState& s = g_state;
    const float nearZ = 1.0f;
    const float farZ = s.farClip;
    float fov = s.fovDegrees * 3.14159265358979323846f / 180.0f;
    float a = 0.75f;
    if (s.windowMode && s.screenWidth > 0) {
        a = float(s.screenHeight) / float(s.screenWidth);
        // A window taller than 4:3 narrows the angle in proportion: at 600x600 the ratio is 1, so
        // 90 degrees become 67.5.
        if (a > 0.75f) {
            fov *= 0.75f / a;
        }
    }
    const float h = fov * 0.5f;
    const float q = farZ / (farZ - nearZ);
    _r3d_D3DMatrixZero(m);
    m[0] = 1.0f / std::tan(h);
    m[5] = std::cos(h) / (std::sin(h) * a);
    // Together with m[11] and m[14] this maps depth to 0 at the near plane and 1 at the far one.
    // With farClip 1000, q is about 1.001: z = 1 gives q - q = 0, and z = 1000 gives 1001 - 1 =
    // 1000, divided by w = 1000 is 1.
    m[10] = q;
    m[11] = 1.0f;
    m[14] = -q * nearZ;
}

// Needs the mode selected, the DirectDraw and Direct3D objects made and the depth format chosen.
// It stops at the first failure with the flags showing what exists; r3d_WindowSize and
// r3d_RestoreSurfaces then call _r3d_ReleaseDirectX before trying again or giving up.
int _r3d_CreateDirectX() {
    constexpr const char* fn = "_r3d_CreateDirectX";
    R3dDeviceState& s = g_state;
    platform::Device3D* dev = _r3d_Dev();
    _r3d_ResetMaterialState();
    platform::Result3D r = 0;
    if (s.windowMode) {
        // In a window the picture has the size of the source rectangle, so r3d_SetWindowRects must
        // have been called. The destination rectangle matters only when the picture is presented.
        s.screenWidth = s.source.right - s.source.left;
        s.screenHeight = s.source.bottom - s.source.top;
        if ((r = dev->CreatePrimary(false)) != 0) {
            return Fail(fn, "_r3d_DirectDraw4->CreateSurface(&ddsd, &_r3d_FrontBuffer4, NULL)", r);
        }
        s.havePrimary = true;
        _r3d_Layer().frontBuffer = &g_frontBuffer;
        if ((r = dev->CreateBackBuffer(s.screenWidth, s.screenHeight)) != 0) {
            return Fail(fn, "_r3d_DirectDraw4->CreateSurface(&ddsd, &_r3d_BackBuffer4, NULL)", r);
        }
        s.haveBackBuffer = true;
        _r3d_Layer().backBuffer = &g_backBuffer;
    } else {
        const _R3D_DISPLAYMODE* mode = _r3d_gpCurrentDriver->pCurrentDevice->currentMode;
        s.screenWidth = mode->ddsd.width;
        s.screenHeight = mode->ddsd.height;
        // The mode is set before the primary surface is created, because a DirectDraw primary
        // takes the size and format of the current mode.
        if ((r = dev->SetDisplayMode(s.screenWidth, s.screenHeight, s.bitsPerPixel,
                                     mode->ddsd.refreshRate)) != 0) {
            return Fail(fn, "_r3d_DirectDraw4->SetDisplayMode()", r);
        }
        s.displayModeSet = true;
        if ((r = dev->CreatePrimary(true)) != 0) {
            return Fail(fn, "_r3d_DirectDraw4->CreateSurface(&ddsd, &_r3d_FrontBuffer4, NULL)", r);
        }
        s.havePrimary = true;
        _r3d_Layer().frontBuffer = &g_frontBuffer;
        if ((r = dev->CreateBackBuffer(s.screenWidth, s.screenHeight)) != 0) {
            return Fail(fn, "_r3d_FrontBuffer->GetAttachedSurface(&ddscaps, &_r3d_BackBuffer4)", r);
        }
        s.haveBackBuffer = true;
        _r3d_Layer().backBuffer = &g_backBuffer;
    }
    // Blits into textures write up to 1024 columns, wider than a small screen.
    s.columnTable.assign(std::size_t(std::max(s.screenWidth, 1024)), 0);
    // Made before the device, since Direct3D expects the depth buffer to be on the render target
    // when the device is created.
    if ((r = dev->CreateDepthBuffer(s.zBufferFormat)) != 0) {
        return Fail(fn, "_r3d_DirectDraw4->CreateSurface( &ddsd, &_r3d_ZBuffer4, NULL)", r);
    }
    s.haveZBuffer = true;
    // The clip limits are inclusive, 799 for a width of 800, while clearRect further down uses the
    // full 800 as its right edge.
    s.clipRight = s.screenWidth - 1;
    s.clipBottom = s.screenHeight - 1;
    if ((r = dev->CreateDevice()) != 0) {
        return Fail(
            fn, "_r3d_gpCurrentDriver->pCurrentDevice->guid, _r3d_BackBuffer4, &_r3d_Device)", r);
    }
    s.haveDevice = true;
    _r3d_Layer().device = &g_stateDevice;
    // The back buffer's layout is the device's.
    const int code = dev->BackBufferPixelCode();
    // Replaces the format guessed from the desktop or the mode, so that code writing pixels uses
    // the real layout. If the desktop has 32 bits and the device reports code 0, the state becomes
    // 16 bits with 5-6-5 masks. A code outside the table leaves the earlier choice.
    if (code >= 0 && code < 6 && code != s.pixelFormat) {
        s.pixelFormat = code;
        s.bitsPerPixel = kCodes[code].bits;
        s.redMask = kCodes[code].r;
        s.greenMask = kCodes[code].g;
        s.blueMask = kCodes[code].b;
    }
    if ((r = dev->CreateViewport(0, 0, s.screenWidth, s.screenHeight)) != 0) {
        return Fail(fn, "_r3d_Direct3D->CreateViewport(&_r3d_Viewport, NULL)", r);
    }
    s.haveViewport = true;
    s.clearRect = {0, 0, s.screenWidth, s.screenHeight};
    if ((r = dev->CreateLight()) != 0) {
        return Fail(fn, "_r3d_Direct3D->CreateLight(&_r3d_Light,NULL)", r);
    }
    s.haveLight = true;
    platform::Light3D light;
    light.color = {s.lightColor[0], s.lightColor[1], s.lightColor[2], 1.0f};
    // lightLocation points towards the light and the device wants the direction the light travels,
    // hence the signs: the default (0, 1, 0) shines along (0, -1, 0).
    light.dirX = -s.lightLocation[0];
    light.dirY = -s.lightLocation[1];
    light.dirZ = -s.lightLocation[2];
    if ((r = dev->SetLight(light)) != 0) {
        return Fail(fn, "_r3d_Light->SetLight((D3DLIGHT *)&light)", r);
    }
    if ((r = dev->SetLightState(platform::LightState3D::Ambient,
                                Rgba(_r3d_AmbientR, _r3d_AmbientG, _r3d_AmbientB, 1.0f))) != 0) {
        return Fail(fn,
                    "_r3d_Device->SetLightState( D3DLIGHTSTATE_AMBIENT, "
                    "(D3DCOLOR)D3DRGBA(_r3d_AmbientR,_r3d_AmbientG,_r3d_AmbientB,1.0F) )",
                    r);
    }
    // World and view start over on every rebuild, so matrices set before a resize or a restore
    // have to be set again.
    _r3d_D3DMatrixIdentity(s.world);
    _r3d_D3DMatrixIdentity(s.view);
    _r3d_D3DMatrixProjection(s.projection);
    dev->SetTransform(platform::Transform3D::World, s.world);
    dev->SetTransform(platform::Transform3D::View, s.view);
    dev->SetTransform(platform::Transform3D::Projection, s.projection);
    // A new device starts with its own defaults, so fog, specular and filtering are sent again
    // from the kept values. That is how these settings survive a rebuild.
    if ((r = dev->SetRenderState(platform::RenderState3D::FogEnable, s.fogEnable)) != 0) {
        return Fail(fn, "D3DRENDERSTATE_FOGENABLE", r);
    }
    if ((r = dev->SetLightState(platform::LightState3D::FogMode,
                                s.fogEnable ? platform::kFogLinear : platform::kFogNone)) != 0) {
        return Fail(fn, "D3DLIGHTSTATE_FOGMODE", r);
    }
    // The state takes a 32-bit integer but the device reads a float from it, so the bits are
    // passed unchanged: 1.0 travels as 0x3F800000, not as 1.
    if ((r = dev->SetLightState(platform::LightState3D::FogStart,
                                std::bit_cast<std::uint32_t>(s.fogStart))) != 0) {
        return Fail(fn, "D3DLIGHTSTATE_FOGSTART", r);
    }
    if ((r = dev->SetLightState(platform::LightState3D::FogEnd,
                                std::bit_cast<std::uint32_t>(s.fogEnd))) != 0) {
        return Fail(fn, "D3DLIGHTSTATE_FOGEND", r);
    }
    if ((r = dev->SetRenderState(platform::RenderState3D::FogColor, s.fogColor)) != 0) {
        return Fail(fn, "D3DRENDERSTATE_FOGCOLOR", r);
    }
    if ((r = dev->SetRenderState(platform::RenderState3D::SpecularEnable,
                                 _r3d_SpecularEnabled())) != 0) {
        return Fail(fn, "SetRenderState(D3DRENDERSTATE_SPECULARENABLE, (DWORD)bEnable)", r);
    }
    r3d_SetFilteringAndMipMapOptions(_r3d_FilteringMode());
    return 1;
}

// Releases what _r3d_CreateDirectX made, users before the things they use. Clearing each flag
// makes a second call harmless. DirectDraw, Direct3D and the display mode stay, because a rebuild
// needs them; r3d_Shutdown gives those up.
void _r3d_ReleaseDirectX() {
    R3dDeviceState& s = g_state;
    // An open scene is ended while the device still exists.
    if (s.sceneOpen && g_hooks.renderEnd) {
        g_hooks.renderEnd(nullptr);
    }
    s.sceneOpen = false;
    s.mode2D = false;
    s.columnTable.clear();
    s.columnTable.shrink_to_fit();
    platform::Device3D* dev = _r3d_Dev();
    // The published pointers go first, so that nothing finds an object whose device side is
    // already released.
    _r3d_Layer().frontBuffer = nullptr;
    _r3d_Layer().backBuffer = nullptr;
    _r3d_Layer().device = nullptr;
    if (s.haveLight) {
        dev->ReleaseLight();
        s.haveLight = false;
    }
    if (s.haveViewport) {
        dev->ReleaseViewport();
        s.haveViewport = false;
    }
    if (s.haveDevice) {
        dev->ReleaseDevice();
        s.haveDevice = false;
    }
    if (s.haveBackBuffer) {
        dev->ReleaseBackBuffer();
        s.haveBackBuffer = false;
    }
    if (s.haveZBuffer) {
        dev->ReleaseDepthBuffer();
        s.haveZBuffer = false;
    }
    if (s.havePrimary) {
        dev->ReleasePrimary();
        s.havePrimary = false;
    }
}

// r3d_Enumerate must have run, and in window mode r3d_SetWindowRects too. After a failure the
// objects made so far stay recorded in the have flags, and r3d_Shutdown releases them even though
// initialised was never set.
int r3d_Initialize(void* hwnd, float farClip, float fovDegrees, int driver, int device, int mode) {
    constexpr const char* fn = "r3d_Initialize";
    R3dDeviceState& s = g_state;
    if (s.initialised) {
        return Fail(fn, "This application has already been initailized!", 0);
    }
    s.initialised = false;
    if (!_r3d_Enumerated()) {
        return Fail(
            fn, "Error:\n\nApplication did not call r3d_Enumerate()\nprior to r3d_Initialize()", 0);
    }
    _r3d_ghWnd = hwnd;
    _r3d_SurfaceTableReset();
    _r3d_DDSurfacePoolReset();
    s.clearR = s.clearG = s.clearB = 0;
    s.sceneOpen = false;
    s.mode2D = false;
    if (g_hooks.resetScene) {
        g_hooks.resetScene();
    }
    if (!_r3d_InitTimer()) {
        return 0;
    }
    // Fog would cover the far half of the view, 500 to 1000 for a farClip of 1000, but stays off
    // until it is enabled.
    s.fogStart = farClip * 0.5f;
    s.fogEnd = farClip;
    s.fovDegrees = fovDegrees;
    s.farClip = farClip;
    s.fogEnable = 0;
    s.fogColor = 0;
    _r3d_ResetRenderSwitches();
    s.lightLocation[0] = 0, s.lightLocation[1] = 1, s.lightLocation[2] = 0;
    s.lightColor[0] = 1.0f, s.lightColor[1] = 0.95f, s.lightColor[2] = 0.9f;
    _r3d_AmbientR = _r3d_AmbientG = _r3d_AmbientB = 0.5f;

    bool window = false;
    // Has to succeed before _r3d_gpCurrentDriver is read below. It also decides between window and
    // full screen.
    if (!_r3d_SelectMode(driver, device, mode, &window)) {
        return Fail(fn, "No display driver, 3D device or display mode is available.", 0);
    }
    const _R3D_DRIVER* drv = _r3d_gpCurrentDriver;
    const _R3D_DEVICE* d3d = drv->pCurrentDevice;
    g_deviceDesc.flags = d3d->desc.triCapsValid ? kR3dDescTriCaps : 0;
    g_deviceDesc.triTextureFilterCaps =
        d3d->desc.textureFilterCaps | (d3d->desc.linearFilter ? 0x2u : 0u);
    _r3d_Layer().deviceDesc = &g_deviceDesc;
    s.windowMode = window;
    // A window has to live with the desktop's format, while full screen takes the format of the
    // chosen mode.
    if (window) {
        s.bitsPerPixel = int(d3d->desktopBits);
        s.redMask = d3d->desktopRed, s.greenMask = d3d->desktopGreen, s.blueMask = d3d->desktopBlue;
    } else {
        const auto& m = d3d->currentMode->ddsd;
        s.bitsPerPixel = m.bitsPerPixel;
        s.redMask = m.redMask, s.greenMask = m.greenMask, s.blueMask = m.blueMask;
    }
    // An unknown layout gives -1, which becomes 0 here; _r3d_CreateDirectX corrects it once the
    // back buffer can be asked.
    s.pixelFormat =
        std::max(0, _r3d_PixelFormatCode(s.bitsPerPixel, s.redMask, s.greenMask, s.blueMask));

    platform::Device3D* dev = _r3d_Dev();
    platform::Result3D r = dev->CreateDirectDraw(drv->displayIndex);
    if (r != 0) {
        return Fail(fn,
                    "DirectDrawCreate(_r3d_DeviceList[_r3d_DeviceListIndex].lpGuid, "
                    "&_r3d_DirectDraw4, NULL)",
                    r);
    }
    s.haveDirectDraw = true;
    g_directDraw.device = g_frontBuffer.device = g_backBuffer.device = dev;
    _r3d_Layer().directDraw = &g_directDraw;
    if ((r = dev->SetCooperativeLevel(hwnd, !window)) != 0) {
        return Fail(fn,
                    window ? "_r3d_DirectDraw4->SetCooperativeLevel(_r3d_ghWnd, DDSCL_NORMAL)"
                           : "_r3d_DirectDraw4->SetCooperativeLevel(_r3d_ghWnd, "
                             "DDSCL_ALLOWREBOOT|DDSCL_EXCLUSIVE|DDSCL_FULLSCREEN)",
                    r);
    }
    // Also makes r3d_Shutdown restore the display when no mode was ever set.
    s.haveCooperative = true;
    if ((r = dev->CreateDirect3D()) != 0) {
        return Fail(fn, "_r3d_DirectDraw4->QueryInterface(IID_IDirect3D3, (LPVOID*)&_r3d_Direct3D)",
                    r);
    }
    s.haveDirect3D = true;

    // Depth format: plain depth only (no stencil); the first 16-bit one, else the last.
    bool found = false;
    // Each match overwrites the one before: a list of 24 and 32 bits ends with 32, while 32, 16,
    // 24 stops at 16. The exact comparison of the flags is what leaves out formats that have
    // anything besides depth.
    for (const auto& z : dev->EnumZBufferFormats()) {
        if (z.flags == platform::kPfZBuffer) {
            s.zBufferFormat = z;
            found = true;
            if (z.bits == 16) {
                break;
            }
        }
    }
    if (!found) {
        return Fail(fn, "sizeof(_r3d_ddpfZBuffer) != _r3d_ddpfZBuffer.dwSize", 0);
    }
    if (!_r3d_CreateDirectX()) {
        return 0;
    }

    for (auto& f : s.textureFormats) {
        f = _R3D_TEXTUREFORMAT{};
    }
    // When two device formats match the same code, the later one is kept. Formats without a code
    // are ignored.
    for (const auto& f : dev->EnumTextureFormats()) {
        const int code = TextureFormatCode(f);
        if (code >= 0) {
            s.textureFormats[code].present = 1;
            s.textureFormats[code].ddpf = f;
        }
    }
    auto present = [&](int code) { return s.textureFormats[code].present != 0; };
    // Code 6, luminance with alpha, does not count: it alone cannot hold coloured textures.
    if (!present(0) && !present(1) && !present(2) && !present(3) && !present(4) && !present(5)) {
        return Fail(fn, "No Compatible Texture Formats Are Supported!!!", 0);
    }
    // Most alpha bits first: 8, 4, then 1, and the formats without alpha only as a last resort.
    // The check above guarantees that one of the six is found.
    for (int code : {3, 2, 1, 0, 4, 5}) {
        if (present(code)) {
            s.alphaTextureFormat = code;
            break;
        }
    }
    const bool hardware = d3d->hardware != 0;
    // Hardware prefers the 16-bit formats without alpha and software the 32-bit one. With codes 0
    // and 3 both present, hardware takes 0 and software takes 3.
    const int hwOrder[6] = {0, 4, 5, 1, 3, 2};
    const int swOrder[6] = {3, 0, 4, 5, 1, 2};
    for (int code : hardware ? hwOrder : swOrder) {
        if (present(code)) {
            s.opaqueTextureFormat = code;
            break;
        }
    }

    // The first flip shows whatever the new back buffer holds and then clears it; the second shows
    // that cleared picture. initialised is still false, so a surface loss here triggers no
    // rebuild: r3d_RestoreSurfaces returns at once.
    r3d_PageFlip(1, 1);
    r3d_PageFlip(1, 1);

    const auto& caps = d3d->desc;
    // Sides are kept between 2 and 1024 whatever the device claims: limits of 1 and 4096 become 2
    // and 1024. A device that states no maximum (0) is taken to manage 256.
    s.minTextureSide = std::max(2, std::max(caps.minTextureWidth, caps.minTextureHeight));
    int largest = std::min(caps.maxTextureWidth, caps.maxTextureHeight);
    if (largest == 0) {
        largest = 256;
    }
    s.maxTextureSide = std::min(largest, 1024);
    s.transformedVertices = hardware ? 0 : ((caps.devCaps & 0x400) ? 1 : 0);
    // Set last, so the window and restore functions ignore calls until everything exists.
    s.initialised = true;
    return 1;
}

// Only stores the rectangles. A new source size takes effect when the back buffer is next created,
// which r3d_WindowSize does.
void r3d_SetWindowRects(int dstLeft, int dstTop, int dstRight, int dstBottom, int srcLeft,
                        int srcTop, int srcRight, int srcBottom) {
    g_state.dest = {dstLeft, dstTop, dstRight, dstBottom};
    g_state.source = {srcLeft, srcTop, srcRight, srcBottom};
}

void r3d_WindowMoved(int x, int y) {
    R3dDeviceState& s = g_state;
    if (!s.windowMode || !s.initialised) {
        return;
    }
    const int w = s.dest.right - s.dest.left;
    const int h = s.dest.bottom - s.dest.top;
    // The position is taken as a signed 16-bit number, as window messages pack it: 65526 (0xFFF6)
    // means -10, a window partly left of the main screen. Width and height were taken beforehand
    // and stay the same.
    s.dest.left = std::int16_t(std::uint16_t(x & 0xFFFF));
    s.dest.top = std::int16_t(std::uint16_t(y & 0xFFFF));
    s.dest.right = s.dest.left + w;
    s.dest.bottom = s.dest.top + h;
}

// Returns 1 when the new size is in use, 2 when it failed and the old size was built again, and 0
// when unloading, both builds or the reload failed. In full screen or before initialisation it
// changes nothing and returns 1.
int r3d_WindowSize(int dstLeft, int dstTop, int dstRight, int dstBottom, int srcLeft, int srcTop,
                   int srcRight, int srcBottom) {
    R3dDeviceState& s = g_state;
    if (!s.windowMode || !s.initialised) {
        return 1;
    }
    const R3dRect oldDest = s.dest, oldSource = s.source;
    // While unavailable the materials are already saved.
    if (!s.unavailable && g_hooks.listUnloadInternal && !g_hooks.listUnloadInternal()) {
        return 0;
    }
    _r3d_ReleaseDirectX();
    r3d_SetWindowRects(dstLeft, dstTop, dstRight, dstBottom, srcLeft, srcTop, srcRight, srcBottom);
    int result = 1;
    if (!_r3d_CreateDirectX()) {
        // The failed attempt may have made some objects; they must go before the old size is
        // built.
        _r3d_ReleaseDirectX();
        s.dest = oldDest;
        s.source = oldSource;
        if (!_r3d_CreateDirectX()) {
            _r3d_ReleaseDirectX();
            // The old rectangles are back in the state by now, so the next r3d_PageFlip tries
            // again at the old size.
            s.unavailable = true;
            return 0;
        }
        result = 2;
    }
    // Cleared before the reload, because _r3d_DeviceReady refuses everything while it is set.
    s.unavailable = false;
    if (g_hooks.listReloadMaterials && !g_hooks.listReloadMaterials()) {
        return 0;
    }
    return result;
}

// Only the value 1 asks for a clear. With nothing asked for it succeeds even without a device.
int r3d_ViewportClear(int clearZ, int clearTarget) {
    std::uint32_t flags = (clearZ == 1 ? 2u : 0u) | (clearTarget == 1 ? 1u : 0u);
    if (flags == 0) {
        return 1;
    }
    if (!_r3d_DeviceReady("r3d_ViewportClear")) {
        return 0;
    }
    const R3dDeviceState& s = g_state;
    const platform::Rect3D rect{s.clearRect.left, s.clearRect.top, s.clearRect.right,
                                s.clearRect.bottom};
    const std::uint32_t color = 0xFF000000u | (Channel(s.clearR) & 255) << 16 |
                                (Channel(s.clearG) & 255) << 8 | (Channel(s.clearB) & 255);
    // 1.0 is the depth that the projection gives the far plane, so the buffer starts out as far
    // away as possible.
    platform::Result3D r = _r3d_Dev()->Clear(rect, flags, color & 0xFFFFFF, 1.0f);
    if (r != 0) {
        return Fail("r3d_ViewportClear", "_r3d_Viewport->Clear2()", r);
    }
    return 1;
}

int r3d_PageFlip(int clearZ, int clearTarget) {
    R3dDeviceState& s = g_state;
    platform::Device3D* dev = _r3d_Dev();
    // The retry after a failed rebuild happens here, once per frame, until the device comes back.
    if (s.unavailable && !r3d_RestoreSurfaces()) {
        return 0;
    }
    if (!_r3d_DeviceReady("r3d_PageFlip")) {
        return 0;
    }
    if (s.windowMode) {
        // In a window the loss is checked before presenting, so this frame is presented from the
        // rebuilt surfaces. Full screen learns of it from the result of Present instead.
        if (dev->SurfacesLost()) {
            if (!r3d_RestoreSurfaces()) {
                return 0;
            }
        }
        const platform::Rect3D src{s.source.left, s.source.top, s.source.right, s.source.bottom};
        const platform::Rect3D dst{s.dest.left, s.dest.top, s.dest.right, s.dest.bottom};
        platform::Result3D r = dev->Present(src, dst, false);
        if (r != 0) {
            return Fail("r3d_PageFlip", "_r3d_FrontBuffer4->Blt()", r);
        }
    } else {
        platform::Result3D r = dev->Present({}, {}, true);
        if (r == platform::kResultSurfaceLost && !r3d_RestoreSurfaces()) {
            return 0;
        }
    }
    // Clearing after the present leaves the back buffer ready for the next frame.
    return r3d_ViewportClear(clearZ, clearTarget);
}

// Rebuilds the surfaces and the device and reloads the materials, because a lost DirectDraw
// surface comes back without its contents. Before initialisation there is nothing to restore and
// it returns 1.
int r3d_RestoreSurfaces() {
    R3dDeviceState& s = g_state;
    if (!s.initialised) {
        return 1;
    }
    platform::Device3D* dev = _r3d_Dev();
    dev->RestoreAllSurfaces();
    // While unavailable the materials were saved and released by the failed attempt.
    if (!s.unavailable && g_hooks.listUnloadInternal) {
        g_hooks.listUnloadInternal();
    }
    _r3d_ReleaseDirectX();
    if (!_r3d_CreateDirectX()) {
        // Keep nothing half made; the next frame tries again.
        _r3d_ReleaseDirectX();
        s.unavailable = true;
        return 0;
    }
    s.unavailable = false;
    // If just the reload fails, the result is 0 but the device stays available.
    if (g_hooks.listReloadMaterials && !g_hooks.listReloadMaterials()) {
        return 0;
    }
    return 1;
}

// The device's scene is closed while the box is up and opened again after it. sceneOpen is left
// alone, so the interrupted drawing carries on as if nothing had happened.
int _r3d_DeviceMessageBox(const char* text, const char* caption, unsigned flags) {
    R3dDeviceState& s = g_state;
    platform::Device3D* dev = _r3d_Dev();
    const bool scene = s.sceneOpen && s.haveDevice;
    if (scene) {
        dev->EndScene();
    }
    const int answer = dev->MessageBox(text, caption, flags | 0x1000);
    if (scene) {
        dev->BeginScene();
    }
    return answer;
}

// Any of the pointers may be null to skip that value. After initialisation the format is the one
// the back buffer really has.
void r3d_GetScreenInfo(int* width, int* height, int* bitsPerPixel, std::uint32_t* redMask,
                       std::uint32_t* greenMask, std::uint32_t* blueMask, int* pixelFormat) {
    const R3dDeviceState& s = g_state;
    if (width) {
        *width = s.screenWidth;
    }
    if (height) {
        *height = s.screenHeight;
    }
    if (bitsPerPixel) {
        *bitsPerPixel = s.bitsPerPixel;
    }
    if (redMask) {
        *redMask = s.redMask;
    }
    if (greenMask) {
        *greenMask = s.greenMask;
    }
    if (blueMask) {
        *blueMask = s.blueMask;
    }
    if (pixelFormat) {
        *pixelFormat = s.pixelFormat;
    }
}

void r3d_Shutdown() {
    R3dDeviceState& s = g_state;
    if (s.shutDown) {
        return;
    }
    // Set before the work starts, so a second call, or one made from a hook, returns at once.
    s.shutDown = true;
    if (s.sceneOpen && g_hooks.renderEnd) {
        g_hooks.renderEnd(nullptr);
    }
    // Surfaces and materials live on the device and have to go before it is released.
    r3d_SurfaceDestroyAll();
    r3d_DDSurfaceDestroyAll();
    if (g_hooks.listUnload) {
        g_hooks.listUnload();
    }
    _r3d_ReleaseDirectX();
    platform::Device3D* dev = _r3d_Dev();
    if (s.haveDirect3D) {
        dev->ReleaseDirect3D();
        s.haveDirect3D = false;
    }
    // Done while DirectDraw still exists, since restoring the display mode is one of its calls.
    if (s.displayModeSet || s.haveCooperative) {
        dev->RestoreDisplayMode();
        s.displayModeSet = false;
        s.haveCooperative = false;
    }
    if (s.haveDirectDraw) {
        dev->ReleaseDirectDraw();
        s.haveDirectDraw = false;
    }
    _r3d_Layer().directDraw = nullptr;
    _r3d_Layer().deviceDesc = nullptr;
    r3d_FreeDeviceList();
    s.initialised = false;
}
