/*
 * Blends packed colours and makes repeatable noise. Mixing splits two colours into channels,
 * interpolates them as doubles and packs the result through Rgb, which rounds and clamps. The
 * noise hashes whole-number lattice points and blends the four around a sample.
 */
#include "tools/picture/Drawing.h"

#include <algorithm>
#include <cmath>

namespace picture {

int Channel(std::uint32_t colour, int shift) {
    return static_cast<int>((colour >> shift) & 0xFF);
}

std::uint32_t Rgb(double r, double g, double b) {
    auto clamp = [](double v) {
        return static_cast<std::uint32_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 255));
    };
    return (clamp(r) << 16) | (clamp(g) << 8) | clamp(b);
}

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t) {
    return Rgb(Channel(a, 16) + (Channel(b, 16) - Channel(a, 16)) * t,
               Channel(a, 8) + (Channel(b, 8) - Channel(a, 8)) * t,
               Channel(a, 0) + (Channel(b, 0) - Channel(a, 0)) * t);
}

std::uint32_t Lerp(std::uint32_t a, std::uint32_t b, double t) {
    return Mix(a, b, std::clamp(t, 0.0, 1.0));
}

double Hash(int x, int y, int seed) {
    // The sums are unsigned so that they wrap instead of overflowing, and negative coordinates
    // convert to defined values.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<double>((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

double SmoothNoise(double x, double y, int seed) {
    // floor rather than a bare cast, so that x = -0.5 falls in cell -1 with fx 0.5.
    const int ix = static_cast<int>(std::floor(x));
    const int iy = static_cast<int>(std::floor(y));
    const double fx = x - ix, fy = y - iy;
    // These weights have zero slope at 0 and 1, so neighbouring cells join without a crease; fx
    // 0.25 gives 0.15625.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
    const double c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

}  // namespace picture
