#pragma once
// The 3D device of Pelliwhirl: the platform's stand-in for DirectX 6 immediate mode.
//
// One interface, two implementations: Device3DGl (OpenGL 2.1 compatibility over an SDL2
// window; works under SDL's offscreen driver) and Device3DFake (records every call, for
// unit tests). The calls follow the DirectX 6 steps the 3D layer makes, one call per step,
// so that each step can fail on its own and the layer can name the failing step.
//
// Conventions:
// - Every call that can fail returns a Result: 0 on success, otherwise a DirectX-style
//   result code (kResultGeneric, kResultSurfaceLost, kResultNotFound, ...).
// - Screen coordinates have their origin at the top left; rows of locked buffers run from
//   the top. Matrices are Direct3D's: row vectors, left-handed, 16 floats row by row,
//   clip depth 0..1.
// - Pixel-format codes of the back buffer (0..5) and texture-format codes (0..6) are the
//   3D layer's codes; a texture's CPU copy is kept in exactly its format.
// - Objects are created in the order DirectDraw, cooperative level, Direct3D, display mode
//   (full screen), primary surface, back buffer, depth buffer, device, viewport, light;
//   each Release* call undoes one step and is harmless when the step did not happen.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace platform {

using Result3D = std::uint32_t;
inline constexpr Result3D kResultOk = 0;
inline constexpr Result3D kResultGeneric = 0x80004005u;
inline constexpr Result3D kResultOutOfMemory = 0x8007000Eu;
inline constexpr Result3D kResultInvalidParams = 0x80070057u;
inline constexpr Result3D kResultSurfaceLost = 0x887601C2u;
inline constexpr Result3D kResultNotFound = 0x887600FFu;

// Render depths of a device (DirectDraw's DDBD_ bits).
inline constexpr std::uint32_t kDepth16 = 0x400;
inline constexpr std::uint32_t kDepth24 = 0x200;
inline constexpr std::uint32_t kDepth32 = 0x100;

// One display mode, as a display reports it. Bits are the bits per pixel (a 4-byte
// pixel is 32), masks are those of the red, green and blue channels.
struct DisplayMode3D {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    int refreshRate = 0;
};

// A 3D device a display offers, with the capabilities the layer tests.
struct DeviceCaps3D {
    std::string name;           // "Direct3D HAL", "RGB Emulation", ...
    bool hardware = false;      // the hardware description's flags are non-zero
    bool isNullDevice = false;  // Direct3D's null device, never listed
    std::uint32_t srcBlendCaps = 0;
    std::uint32_t destBlendCaps = 0;
    std::uint32_t rasterCaps = 0;
    std::uint32_t textureFilterCaps = 0;  // bits 0..5: nearest .. linear mip linear
    bool triCapsValid = false;
    bool linearFilter = false;
    std::uint32_t renderDepths = 0;  // kDepth16 | kDepth24 | kDepth32
    std::uint32_t devCaps = 0;
    int minTextureWidth = 0, minTextureHeight = 0;
    int maxTextureWidth = 0, maxTextureHeight = 0;
};

// A display driver: one SDL video display.
struct Display3D {
    std::string description;  // what the settings dialog shows
    std::string name;
    bool primary = false;            // enumerated with a null GUID
    bool canRenderWindowed = false;  // DDCAPS2_CANRENDERWINDOWED
    DisplayMode3D desktop;
    std::vector<DisplayMode3D> modes;
    std::vector<DeviceCaps3D> devices;
};

// A pixel format as DirectDraw describes it.
inline constexpr std::uint32_t kPfAlphaPixels = 0x1;
inline constexpr std::uint32_t kPfRgb = 0x40;
inline constexpr std::uint32_t kPfZBuffer = 0x400;
inline constexpr std::uint32_t kPfLuminance = 0x20000;
struct PixelFormat3D {
    std::uint32_t flags = 0;
    int bits = 0;
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
};

struct Rect3D {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// Direct3D's render states, by what the layer sets.
enum class RenderState3D {
    AlphaBlendEnable,  // 0/1
    SrcBlend,          // kBlendZero, kBlendOne, kBlendSrcAlpha, kBlendInvSrcAlpha
    DestBlend,
    ColorKeyEnable,  // 0/1: texels whose CPU value is 0 are not drawn
    FogEnable,       // 0/1
    FogColor,        // 0x00RRGGBB
    SpecularEnable,  // 0/1
};
inline constexpr std::uint32_t kBlendZero = 1;
inline constexpr std::uint32_t kBlendOne = 2;
inline constexpr std::uint32_t kBlendSrcAlpha = 5;
inline constexpr std::uint32_t kBlendInvSrcAlpha = 6;

enum class LightState3D {
    Ambient,   // 0xAARRGGBB
    FogMode,   // kFogNone or kFogLinear
    FogStart,  // a float's bits
    FogEnd,    // a float's bits
};
inline constexpr std::uint32_t kFogNone = 0;
inline constexpr std::uint32_t kFogLinear = 3;

// Texture stage 0 filters (Direct3D's D3DTFN_/D3DTFG_/D3DTFP_ values).
enum class TextureStageState3D { MinFilter, MagFilter, MipFilter };
inline constexpr std::uint32_t kFilterNone = 1;  // mip filter only
inline constexpr std::uint32_t kFilterPoint = 1;
inline constexpr std::uint32_t kFilterLinear = 2;
inline constexpr std::uint32_t kMipPoint = 2;
inline constexpr std::uint32_t kMipLinear = 3;

enum class Transform3D { World, View, Projection };

struct Color3D {
    float r = 0, g = 0, b = 0, a = 0;
};

// A material as the lighting uses it.
struct Material3D {
    Color3D diffuse, ambient, specular, emissive;
    float power = 0;
};

// The one directional light: its colour and the direction it shines in (world space).
struct Light3D {
    Color3D color;
    float dirX = 0, dirY = 0, dirZ = 0;
};

// Vertices of 32 bytes in Direct3D's two layouts: lit by the device (position, normal,
// u, v) and pre-lit (position, reserved, diffuse 0xAARRGGBB, specular, u, v).
struct LitVertex3D {
    float x, y, z, nx, ny, nz, u, v;
};
struct PrelitVertex3D {
    float x, y, z;
    std::uint32_t reserved, diffuse, specular;
    float u, v;
};
static_assert(sizeof(LitVertex3D) == 32 && sizeof(PrelitVertex3D) == 32);

// A locked buffer: first byte, pitch in bytes between rows.
struct Lock3D {
    std::uint8_t* bits = nullptr;
    int pitch = 0;
};

// Message box flags and answers (Windows' values).
inline constexpr std::uint32_t kMbYesNo = 0x4;
inline constexpr int kIdOk = 1;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

using TextureId3D = int;  // 0 = no texture

class Device3D {
public:
    virtual ~Device3D() = default;

    // --- enumeration ---
    virtual std::vector<Display3D> EnumerateDisplays() = 0;

    // --- creation (DirectDraw, cooperative level, Direct3D) ---
    // window: an SDL window created with SDL_WINDOW_OPENGL, or null to let the device
    // make and own its window.
    virtual Result3D CreateDirectDraw(int displayIndex) = 0;
    virtual Result3D SetCooperativeLevel(void* window, bool fullScreen) = 0;
    virtual Result3D CreateDirect3D() = 0;
    virtual std::vector<PixelFormat3D> EnumZBufferFormats() = 0;
    virtual Result3D SetDisplayMode(int width, int height, int bits, int refreshRate) = 0;
    virtual Result3D RestoreDisplayMode() = 0;
    virtual void ReleaseDirect3D() = 0;
    virtual void ReleaseDirectDraw() = 0;

    // --- frame buffers and device ---
    virtual Result3D CreatePrimary(bool flippingChain) = 0;
    virtual Result3D CreateBackBuffer(int width, int height) = 0;
    virtual Result3D CreateDepthBuffer(const PixelFormat3D& format) = 0;
    virtual Result3D CreateDevice() = 0;
    virtual Result3D CreateViewport(int x, int y, int width, int height) = 0;
    virtual Result3D CreateLight() = 0;
    virtual void ReleaseLight() = 0;
    virtual void ReleaseViewport() = 0;
    virtual void ReleaseDevice() = 0;
    virtual void ReleaseDepthBuffer() = 0;
    virtual void ReleaseBackBuffer() = 0;
    virtual void ReleasePrimary() = 0;
    // Whether the frame buffers were lost (full screen, window lost the focus) and
    // bringing them back.
    virtual bool SurfacesLost() = 0;
    virtual Result3D RestoreAllSurfaces() = 0;
    virtual std::vector<PixelFormat3D> EnumTextureFormats() = 0;

    // --- presentation ---
    // Copies src of the back buffer to the window, stretched to dst's size (the window's
    // client area from its top left). fullScreenFlip: a page flip, waiting for the vertical
    // blank; kResultSurfaceLost when the surfaces are lost.
    virtual Result3D Present(const Rect3D& src, const Rect3D& dst, bool fullScreenFlip) = 0;
    // Whether Present itself waits for the display's refresh (a synchronised swap), so that
    // the caller need not pace its frames. False unless the device knows it does.
    virtual bool PresentWaitsForRefresh() { return false; }
    // flags: 1 colour (to colour 0x00RRGGBB), 2 depth (to depth).
    virtual Result3D Clear(const Rect3D& rect, std::uint32_t flags, std::uint32_t color,
                           float depth) = 0;
    // The back buffer with its current content, in the layer's pixel code.
    virtual Result3D LockBackBuffer(Lock3D& lock) = 0;
    virtual Result3D UnlockBackBuffer() = 0;
    virtual int BackBufferPixelCode() = 0;

    // --- states ---
    virtual Result3D SetRenderState(RenderState3D state, std::uint32_t value) = 0;
    virtual Result3D SetLightState(LightState3D state, std::uint32_t value) = 0;
    virtual Result3D SetTextureStageState(TextureStageState3D state, std::uint32_t value) = 0;
    virtual Result3D SetTransform(Transform3D which, const float matrix[16]) = 0;
    virtual Result3D SetLight(const Light3D& light) = 0;
    virtual Result3D SetMaterial(const Material3D& material) = 0;
    virtual Result3D SetTexture(TextureId3D texture) = 0;

    // --- scene and drawing (indexed triangle lists) ---
    virtual Result3D BeginScene() = 0;
    virtual Result3D EndScene() = 0;
    virtual Result3D DrawIndexed(std::span<const LitVertex3D> vertices,
                                 std::span<const std::uint16_t> indices) = 0;
    virtual Result3D DrawIndexed(std::span<const PrelitVertex3D> vertices,
                                 std::span<const std::uint16_t> indices) = 0;

    // --- textures: square, side 2..1024, format code 0..6 ---
    // mipmap: a chain down to 1 x 1. colorKey: texels whose value is 0 are transparent.
    virtual Result3D CreateTexture(int side, int formatCode, bool mipmap, bool colorKey,
                                   TextureId3D& out) = 0;
    // Level 0 is the top; a level beyond the chain gives kResultNotFound. The lock gives
    // the CPU copy (pitch = side x texel size); the unlock hands it to the device.
    virtual Result3D LockTexture(TextureId3D texture, int level, Lock3D& lock) = 0;
    virtual Result3D UnlockTexture(TextureId3D texture, int level) = 0;
    virtual void ReleaseTexture(TextureId3D texture) = 0;

    // --- message box over the device's window (leaves full screen while shown) ---
    // flags: kMbYesNo for Yes/No; returns kIdOk, kIdYes or kIdNo.
    virtual int MessageBox(const char* text, const char* caption, std::uint32_t flags) = 0;

    // The SDL window the device draws into (null before SetCooperativeLevel, and always
    // for the fake), for the program's window code: title, size, events.
    virtual void* NativeWindow() = 0;
};

// Bytes per texel of a texture-format code (0 for an unknown code).
int TexelBytes3D(int formatCode);

// The texels of a texture kept in memory, one buffer per mip level, as devices
// hand them out to lock.
struct TexelLevels3D {
    int side = 0;
    int code = 0;
    std::vector<std::vector<std::uint8_t>> levels;

    // Sizes the levels for a side x side texture in format code, the whole chain down
    // to 1 x 1 when mipmap, every byte set to fill.
    void Allocate(int textureSide, int formatCode, bool mipmap, std::uint8_t fill);
    bool HasLevel(int level) const { return level >= 0 && level < int(levels.size()); }
    // Points lock at one level; kResultNotFound for a level the texture does not have.
    Result3D Lock(int level, Lock3D& lock);
};

// Answers message boxes instead of showing them (tests); an empty function removes it.
void SetMessageBoxHook3D(
    std::function<int(const char* text, const char* caption, std::uint32_t flags)> hook);

}  // namespace platform
