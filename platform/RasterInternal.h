#pragma once
// Shared parts of the two rasteriser implementations: triangle set-up (snapping, culling,
// edge equations with the top-left bias, attribute planes) and the per-pixel colour
// arithmetic. Both implementations evaluate the same integer equations, so they agree to
// the bit; they differ only in how they walk the pixels.
#include <algorithm>
#include <cstdint>

#include "platform/Raster.h"

namespace platform::raster {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// 16-bit channels widen by repeating their top bits, so 31 becomes 255.
[[gnu::always_inline]] inline Rgb Unpack(std::uint16_t p, PixelFormat16 format) {
    if (format == PixelFormat16::Rgb565) {
        const int r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
        return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
    }
    const int r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
    return {(r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2)};
}

[[gnu::always_inline]] inline std::uint16_t Pack(Rgb c, PixelFormat16 format) {
    if (format == PixelFormat16::Rgb565) {
        return static_cast<std::uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
    }
    return static_cast<std::uint16_t>(((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3));
}

// a x b / 255 rounded to nearest (a, b >= 0).
[[gnu::always_inline]] inline int Mul255(int a, int b) {
    return (a * b + 127) / 255;
}

[[gnu::always_inline]] inline int MirrorIndex(int i, int n) {
    if (static_cast<unsigned>(i) < static_cast<unsigned>(n)) {
        return i;
    }
    const int period = 2 * n;
    int m = i % period;
    if (m < 0) {
        m += period;
    }
    return m < n ? m : period - 1 - m;
}

// Bilinear sample at texel coordinates in 16.16 fixed point (texel centres at integers).
[[gnu::always_inline]] inline Rgb SampleLinearMirror(const RasterTexture& t, std::int64_t u,
                                                     std::int64_t v) {
    const int fx = static_cast<int>((u >> 8) & 255);
    const int fy = static_cast<int>((v >> 8) & 255);
    const int iu = static_cast<int>(std::clamp<std::int64_t>(u >> 16, -(1 << 28), 1 << 28));
    const int iv = static_cast<int>(std::clamp<std::int64_t>(v >> 16, -(1 << 28), 1 << 28));
    const int x0 = MirrorIndex(iu, t.width), x1 = MirrorIndex(iu + 1, t.width);
    const int y0 = MirrorIndex(iv, t.height), y1 = MirrorIndex(iv + 1, t.height);
    const std::uint16_t* row0 = t.texels + static_cast<std::ptrdiff_t>(y0) * t.pitch;
    const std::uint16_t* row1 = t.texels + static_cast<std::ptrdiff_t>(y1) * t.pitch;
    const Rgb c00 = Unpack(row0[x0], t.format), c10 = Unpack(row0[x1], t.format);
    const Rgb c01 = Unpack(row1[x0], t.format), c11 = Unpack(row1[x1], t.format);
    auto mix = [fx, fy](int a, int b, int c, int d) {
        const int top = a * (256 - fx) + b * fx;
        const int bottom = c * (256 - fx) + d * fx;
        return (top * (256 - fy) + bottom * fy + 32768) >> 16;
    };
    return {mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g),
            mix(c00.b, c10.b, c01.b, c11.b)};
}

[[gnu::always_inline]] inline Rgb ApplyTextureOp(TextureOp op, Rgb texel, Rgb diffuse) {
    if (op == TextureOp::Modulate4x) {
        return {std::min(255, Mul255(texel.r * 4, diffuse.r)),
                std::min(255, Mul255(texel.g * 4, diffuse.g)),
                std::min(255, Mul255(texel.b * 4, diffuse.b))};
    }
    return {Mul255(texel.r, diffuse.r), Mul255(texel.g, diffuse.g), Mul255(texel.b, diffuse.b)};
}

[[gnu::always_inline]] inline int BlendTerm(BlendFactor f, int value, int dest) {
    switch (f) {
        case BlendFactor::Zero:
            return 0;
        case BlendFactor::One:
            return value;
        case BlendFactor::DestColor:
            return Mul255(value, dest);
    }
    return 0;
}

[[gnu::always_inline]] inline Rgb Blend(BlendFactor src, BlendFactor dst, Rgb colour, Rgb dest) {
    return {std::min(255, BlendTerm(src, colour.r, dest.r) + BlendTerm(dst, dest.r, dest.r)),
            std::min(255, BlendTerm(src, colour.g, dest.g) + BlendTerm(dst, dest.g, dest.g)),
            std::min(255, BlendTerm(src, colour.b, dest.b) + BlendTerm(dst, dest.b, dest.b))};
}

// covered when c + ax * px + ay * py >= 0 (the top-left bias is folded into c).
struct Edge {
    std::int64_t ax = 0, ay = 0, c = 0;
    std::int64_t At(int px, int py) const { return c + ax * px + ay * py; }
};

// An attribute in 16.16 fixed point: value at (px, py) = base + dx (px - ox) + dy (py - oy).
struct Plane {
    std::int64_t base = 0, dx = 0, dy = 0;
};

[[gnu::always_inline]] inline int ChannelOf(std::int64_t fixed) {
    return static_cast<int>(std::clamp<std::int64_t>((fixed + 32768) >> 16, 0, 255));
}

struct Triangle {
    Edge edges[3];
    int minX = 0, maxX = -1, minY = 0, maxY = -1;  // pixel bounds, clipped to the target
    Plane r, g, b, u, v;
    std::int64_t PlaneAt(const Plane& p, int px, int py) const {
        return p.base + p.dx * (px - minX) + p.dy * (py - minY);
    }
};

// The edge equations of a triangle with positive area, vertices in 1/256 pixel.
void MakeEdges(const std::int64_t x[3], const std::int64_t y[3], Edge edges[3]);

// Sets up one triangle; false when it is culled, empty, off the target or out of range.
bool SetupTriangle(const TLVertex& a, const TLVertex& b, const TLVertex& c,
                   const RasterState& state, const RasterTarget& target, Triangle& out);

// Checks a draw call; false when nothing may be drawn.
bool ValidateDraw(const RasterTarget& target, const RasterState& state,
                  std::span<const TLVertex> vertices, std::span<const std::uint16_t> indices);

}  // namespace platform::raster
