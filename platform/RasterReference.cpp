// The plain rasteriser: every pixel of a triangle's bounding box is tested against the three
// edge equations and shaded on its own. It is the yardstick for the stepping version.
#include "platform/Raster.h"
#include "platform/RasterInternal.h"

namespace platform {

namespace {

// Blending works on 0..255 channels, so the packed dest is widened first and the result packed
// again. With MODULATE4X, a texel channel of 100 and a diffuse of 128 give (400 x 128 + 127) / 255
// = 201.
std::uint16_t ShadePixel(const raster::Triangle& t, const RasterState& state, PixelFormat16 format,
                         std::uint16_t dest, int px, int py) {
    using namespace raster;
    Rgb colour{ChannelOf(t.PlaneAt(t.r, px, py)), ChannelOf(t.PlaneAt(t.g, px, py)),
               ChannelOf(t.PlaneAt(t.b, px, py))};
    if (state.texture) {
        const Rgb texel =
            SampleLinearMirror(*state.texture, t.PlaneAt(t.u, px, py), t.PlaneAt(t.v, px, py));
        colour = ApplyTextureOp(state.colorOp, texel, colour);
    }
    return Pack(Blend(state.srcBlend, state.dstBlend, colour, Unpack(dest, format)), format);
}

}  // namespace

int DrawIndexedTrianglesReference(const RasterTarget& target, const RasterState& state,
                                  std::span<const TLVertex> vertices,
                                  std::span<const std::uint16_t> indices) {
    if (!raster::ValidateDraw(target, state, vertices, indices)) {
        return 0;
    }
    // Testing i + 2 avoids the unsigned wrap that size() - 2 would have on an empty list. Seven
    // indices draw two triangles, at i = 0 and 3.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        raster::Triangle t;
        // A rejected triangle is skipped without failing the call, which still returns 1.
        if (!raster::SetupTriangle(vertices[indices[i]], vertices[indices[i + 1]],
                                   vertices[indices[i + 2]], state, target, t)) {
            continue;
        }
        for (int py = t.minY; py <= t.maxY; ++py) {
            std::uint16_t* row = target.pixels + static_cast<std::ptrdiff_t>(py) * target.pitch;
            for (int px = t.minX; px <= t.maxX; ++px) {
                if (t.edges[0].At(px, py) >= 0 && t.edges[1].At(px, py) >= 0 &&
                    t.edges[2].At(px, py) >= 0) {
                    // The pixel is read back for each triangle, so overlapping triangles blend in
                    // index order, each over the results of those before it.
                    row[px] = ShadePixel(t, state, target.format, row[px], px, py);
                }
            }
        }
    }
    return 1;
}

}  // namespace platform
