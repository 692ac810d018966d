/*
 * Carries a draw from a vertex buffer to the span rasteriser: the vertex range is checked, the
 * target surface locked, its memory wrapped as a RasterTarget, and the surface unlocked after
 * drawing. The installed factory makes the device that does this.
 */
#include "platform/RasterDevice.h"

#include <memory>

namespace platform {

int SoftwareRasterDevice::DrawIndexedPrimitiveVB(const RasterState& state,
                                                 const VertexBuffer& buffer, int firstVertex,
                                                 int vertexCount,
                                                 std::span<const std::uint16_t> indices) {
    bool ok = false;
    const std::span<const TLVertex> vertices =
        DrawableVertices(buffer, firstVertex, vertexCount, ok);
    if (!ok) {
        return 0;
    }
    std::uint16_t* pixels = nullptr;
    int pitch = 0;
    if (target_.Lock(&pixels, &pitch) != DD_OK) {
        return 0;
    }
    // Pixels and pitch come from this Lock, so the target is rebuilt for each draw.
    const RasterTarget target{pixels, pitch, target_.Width(), target_.Height(), format_};
    const int result = DrawIndexedTriangles(target, state, vertices, indices);
    target_.Unlock();
    return result;
}

void InstallSoftwareRasteriser(std::function<PixelFormat16()> format) {
    // The callback runs when a device is made; an empty one gives Rgb565.
    SetRasterDeviceFactory(
        [format = std::move(format)](Surface& target, std::unique_ptr<RasterDevice>& out) {
            out = std::make_unique<SoftwareRasterDevice>(target,
                                                         format ? format() : PixelFormat16::Rgb565);
            return DD_OK;
        });
}

}  // namespace platform
