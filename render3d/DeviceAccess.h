#pragma once
// Read access to the 3D layer's display objects, the specular and texture-filtering
// switches, and the pool of display-surface handles.
//
// The device code creates the objects and records them in _r3d_Layer(); until it has, the
// accessors return null, and the switches only remember their setting, which device
// creation applies again (as it does after every re-creation).
#include <cstdint>
#include <memory>

// The layer's display objects; the device back end defines them.
class R3dDirectDraw;
class R3dDDSurface;
struct _R3D_VERTEX;

// Render-state and texture-stage codes the layer sets (Direct3D 6 numbering).
inline constexpr std::uint32_t kR3dRenderStateSpecularEnable = 29;
inline constexpr std::uint32_t kR3dStageMagFilter = 16;
inline constexpr std::uint32_t kR3dStageMinFilter = 17;
inline constexpr std::uint32_t kR3dStageMipFilter = 18;
inline constexpr std::uint32_t kR3dFilterPoint = 1;   // minify and magnify
inline constexpr std::uint32_t kR3dFilterLinear = 2;  // minify and magnify
inline constexpr std::uint32_t kR3dMipNone = 1;
inline constexpr std::uint32_t kR3dMipPoint = 2;
inline constexpr std::uint32_t kR3dMipLinear = 3;

// Device description flag: the triangle capabilities are valid.
inline constexpr std::uint32_t kR3dDescTriCaps = 0x40;

// The 3D device as far as the layer's state switches use it. Each call returns 0 on
// success or a DirectX result code.
class R3dDevice {
public:
    virtual ~R3dDevice() = default;
    virtual std::uint32_t SetRenderState(std::uint32_t state, std::uint32_t value) = 0;
    virtual std::uint32_t SetTextureStageState(std::uint32_t stage, std::uint32_t type,
                                               std::uint32_t value) = 0;
    // Draws a triangle fan of untransformed, lit vertices (position, normal, u, v) with the
    // current material and transforms; 3 to 16 vertices.
    virtual std::uint32_t DrawTriangleFan(const _R3D_VERTEX* vertices, int count);
};

// What the filtering choice reads from the selected device's description: its flags and
// the triangle texture-filter capabilities (bits 0 nearest, 1 linear, 2 mip nearest,
// 3 mip linear, 4 linear mip nearest, 5 linear mip linear).
struct R3dDeviceDesc {
    std::uint32_t flags = 0;
    std::uint32_t triTextureFilterCaps = 0;
};

// The current objects, null while they do not exist.
struct R3dLayerObjects {
    R3dDirectDraw* directDraw = nullptr;
    R3dDDSurface* frontBuffer = nullptr;
    R3dDDSurface* backBuffer = nullptr;
    R3dDevice* device = nullptr;
    const R3dDeviceDesc* deviceDesc = nullptr;  // of the selected device
};
R3dLayerObjects& _r3d_Layer();

R3dDirectDraw* r3d_GetDirectDraw();
R3dDDSurface* r3d_GetFrontBuffer();
R3dDDSurface* r3d_GetBackBuffer();
R3dDevice* r3d_GetDevice();

// Stores the specular switch and sets it on the device. 1, or 0 with the error text.
int r3d_EnableSpecular(std::uint32_t enable);
std::uint32_t _r3d_SpecularEnabled();

// Selects texture filtering mode 0..5 on stage 0 (see the table in the source). A mode the
// device lacks is replaced by the first available one above it, else the first from 0; a
// mode outside 0..5 counts as unavailable. 1, or 0 with the error text when a state call
// fails (the stored mode then stays as it was).
int r3d_SetFilteringAndMipMapOptions(int mode);
int _r3d_FilteringMode();

// The mode that r3d_SetFilteringAndMipMapOptions would set for these capabilities, or -1
// when the device offers none.
int _r3d_ChooseFilteringMode(std::uint32_t filterCaps, int requested);

// Resets the stored switches to their start values (specular 0, filtering mode 0).
void _r3d_ResetRenderSwitches();

// Pool of display-surface handles: 4096 slots. Destroying releases the slot's surface.
inline constexpr int kR3dDDSurfacePoolSize = 4096;
class R3dPooledSurface {
public:
    virtual ~R3dPooledSurface() = default;
};
void _r3d_DDSurfacePoolReset();      // marks every slot free
int r3d_DDSurfaceDestroy(int slot);  // 1, or 0 with "Invalid Surface Handle" for a free slot
int r3d_DDSurfaceDestroyAll();       // 1
