/*
 * Holds the layer's shared device objects and hands them out, switches specular highlights and
 * texture filtering on the device, and frees slots of a fixed surface pool. The objects sit in one
 * record that _r3d_Layer exposes by reference, and the getters and render switches read it on each
 * call. A filtering request is first matched against the device's capability bits, then sent as a
 * short series of stage calls that stops at the first failure. Failed device calls are reported
 * through r3d_SetError with the text of the call.
 */
#include "render3d/DeviceAccess.h"

#include <array>

#include "render3d/ErrorText.h"

namespace {

R3dLayerObjects layerObjects;
std::uint32_t specularEnabled = 0;
// Last mode whose stage calls succeeded; a failed or skipped request leaves it alone.
int filteringMode = 0;

// A slot with free at 1 can't be destroyed. The slot owns its record, so resetting or overwriting
// it deletes the record.
struct PoolSlot {
    std::uint32_t free = 1;
    std::unique_ptr<R3dPooledSurface> record;
};
std::array<PoolSlot, kR3dDDSurfacePoolSize> surfacePool;

struct StageCall {
    std::uint32_t type;
    std::uint32_t value;
    const char* text;
};

constexpr StageCall kMinPoint{kR3dStageMinFilter, kR3dFilterPoint,
                              "SetTextureStageState( 0, D3DTSS_MINFILTER, D3DTFN_POINT )"};
constexpr StageCall kMagPoint{kR3dStageMagFilter, kR3dFilterPoint,
                              "SetTextureStageState( 0, D3DTSS_MAGFILTER, D3DTFG_POINT )"};
constexpr StageCall kMinLinear{kR3dStageMinFilter, kR3dFilterLinear,
                               "SetTextureStageState( 0, D3DTSS_MINFILTER, D3DTFN_LINEAR )"};
constexpr StageCall kMagLinear{kR3dStageMagFilter, kR3dFilterLinear,
                               "SetTextureStageState( 0, D3DTSS_MAGFILTER, D3DTFG_LINEAR )"};
// Indexed by mode / 2, so the order none, point, linear must stay.
constexpr StageCall kMipCalls[3] = {
    {kR3dStageMipFilter, kR3dMipNone, "SetTextureStageState( 0, D3DTSS_MIPFILTER, D3DTFP_NONE )"},
    {kR3dStageMipFilter, kR3dMipPoint, "SetTextureStageState( 0, D3DTSS_MIPFILTER, D3DTFP_POINT )"},
    {kR3dStageMipFilter, kR3dMipLinear,
     "SetTextureStageState( 0, D3DTSS_MIPFILTER, D3DTFP_LINEAR )"},
};

bool SetStage(R3dDevice& device, const StageCall& call) {
    const std::uint32_t rc = device.SetTextureStageState(0, call.type, call.value);
    if (rc != 0) {
        r3d_SetError("r3d_SetFilteringAndMipMapOptions", call.text, rc);
        return false;
    }
    return true;
}

}  // namespace

R3dLayerObjects& _r3d_Layer() {
    return layerObjects;
}

R3dDirectDraw* r3d_GetDirectDraw() {
    return layerObjects.directDraw;
}
R3dDDSurface* r3d_GetFrontBuffer() {
    return layerObjects.frontBuffer;
}
R3dDDSurface* r3d_GetBackBuffer() {
    return layerObjects.backBuffer;
}
std::uint32_t R3dDevice::DrawTriangleFan(const _R3D_VERTEX*, int) {
    return 0x80004005u;  // a device that cannot draw
}

R3dDevice* r3d_GetDevice() {
    return layerObjects.device;
}

// The value is stored before the device is touched, so it is kept even when there is no device or
// the call fails.
int r3d_EnableSpecular(std::uint32_t enable) {
    specularEnabled = enable;
    if (!layerObjects.device)
        return 1;  // applied when the device is created
    const std::uint32_t rc =
        layerObjects.device->SetRenderState(kR3dRenderStateSpecularEnable, enable);
    if (rc != 0) {
        r3d_SetError("r3d_EnableSpecular",
                     "SetRenderState(D3DRENDERSTATE_SPECULARENABLE, (DWORD)bEnable)", rc);
        return 0;
    }
    return 1;
}

std::uint32_t _r3d_SpecularEnabled() {
    return specularEnabled;
}

// Bit k of the caps stands for mode k. An unavailable request moves up to the next available mode,
// then wraps to the lowest. With caps 0x13 (modes 0, 1 and 4), a request for 3 gives 4 and a
// request for 5 gives 0.
int _r3d_ChooseFilteringMode(std::uint32_t filterCaps, int requested) {
    auto available = [filterCaps](int k) { return ((filterCaps >> k) & 1u) != 0; };
    if ((filterCaps & 0x3Fu) == 0)
        return -1;
    if (requested >= 0 && requested <= 5 && available(requested))
        return requested;
    for (int k = requested < 0 ? 0 : requested + 1; k <= 5; ++k) {
        if (available(k))
            return k;
    }
    for (int k = 0; k <= 5; ++k) {
        if (available(k))
            return k;
    }
    return -1;
}

// Mode | mip filter | minify and magnify
//  0   | none       | point (set before the mip filter)
//  1   | none       | linear
//  2   | point      | point (set before the mip filter)
//  3   | point      | linear
//  4   | linear     | point (set before the mip filter)
//  5   | linear     | linear
// The linear filters are set only when the device's triangle caps are valid and include
// linear filtering; otherwise minify and magnify stay as they were.
int r3d_SetFilteringAndMipMapOptions(int mode) {
    R3dDevice* device = layerObjects.device;
    const R3dDeviceDesc* desc = layerObjects.deviceDesc;
    // Unlike the specular switch, a mode requested now is not remembered.
    if (!device || !desc)
        return 1;  // nothing to set on yet
    const int chosen = _r3d_ChooseFilteringMode(desc->triTextureFilterCaps, mode);
    if (chosen < 0)
        return 1;
    const StageCall& mip = kMipCalls[chosen / 2];
    if (chosen % 2 == 0) {
        if (!SetStage(*device, kMinPoint) || !SetStage(*device, kMagPoint) ||
            !SetStage(*device, mip)) {
            return 0;
        }
    } else {
        if (!SetStage(*device, mip))
            return 0;
        // Bit 1 is tested whatever mode was chosen: caps 0x08 allow mode 3, but only its point mip
        // filter is set.
        const bool linear =
            (desc->flags & kR3dDescTriCaps) != 0 && (desc->triTextureFilterCaps & 2u) != 0;
        if (linear && (!SetStage(*device, kMinLinear) || !SetStage(*device, kMagLinear))) {
            return 0;
        }
    }
    filteringMode = chosen;
    return 1;
}

int _r3d_FilteringMode() {
    return filteringMode;
}

// Changes the remembered values only; no call goes to the device.
void _r3d_ResetRenderSwitches() {
    specularEnabled = 0;
    filteringMode = 0;
}

void _r3d_DDSurfacePoolReset() {
    for (PoolSlot& slot : surfacePool) slot = PoolSlot{};
}

int r3d_DDSurfaceDestroy(int slot) {
    // The range test comes first so that a bad handle never indexes the array. Destroying the same
    // slot twice fails the second time.
    if (slot < 0 || slot >= kR3dDDSurfacePoolSize || surfacePool[slot].free == 1) {
        r3d_SetError("r3d_DDSurfaceDestroy", "Invalid Surface Handle", 0);
        return 0;
    }
    surfacePool[slot].record.reset();  // releases the surface with its record
    surfacePool[slot].free = 1;
    return 1;
}

int r3d_DDSurfaceDestroyAll() {
    // Free slots are refused and that result is ignored, so an empty pool also returns 1.
    for (int slot = 0; slot < kR3dDDSurfacePoolSize; ++slot) r3d_DDSurfaceDestroy(slot);
    return 1;
}
