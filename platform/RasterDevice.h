#pragma once
// The software Direct3D device: the render-state holder of Video.h plus the rasteriser,
// drawing into its target surface (the back buffer).
#include <functional>

#include "platform/Raster.h"
#include "platform/Surface.h"
#include "platform/Video.h"

namespace platform {

class SoftwareRasterDevice final : public RasterDevice, public RasterDraw {
public:
    SoftwareRasterDevice(Surface& target, PixelFormat16 format)
        : target_(target), format_(format) {}
    // Locks the target for the draw; 0 while it is lost or cannot be locked.
    int DrawIndexedPrimitiveVB(const RasterState& state, const VertexBuffer& buffer,
                               int firstVertex, int vertexCount,
                               std::span<const std::uint16_t> indices) override;

private:
    Surface& target_;
    PixelFormat16 format_;
};

// The drawing side of a Direct3D device; none for a device that only keeps render states.
inline RasterDraw* AsRasterDraw(RasterDevice* device) {
    return dynamic_cast<RasterDraw*>(device);
}

// Makes the software device the Direct3D device of every later InitD3D. `format` gives
// the display's pixel format at the time the device is made.
void InstallSoftwareRasteriser(std::function<PixelFormat16()> format);

}  // namespace platform
