// The corona picture of the flame and corona effects, drawn by code: a 256 x 256 24-bit BMP
// whose rectangles "D3D\Corona.ini" names (one per corona type, rectangle index = type - 1).
// Shapes are white on black, since coronas are added onto the picture and tinted by their
// colour; each shape fades to black before its rectangle's edge, so filtering never pulls
// in a neighbour.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/FileIO.h"
#include "tools/kr2data/Commands.h"

namespace kr2data {
namespace {

constexpr int kSize = 256;

struct Shape {
    int x, y, size;  // square rectangle on the sheet
    enum Kind { Glow, Ring, Rays, Star, Pulse } kind;
};

// The rectangles of the committed Corona.ini, in its order.
constexpr Shape kShapes[] = {
    {0, 0, 64, Shape::Glow},   {64, 0, 64, Shape::Ring},      {0, 128, 128, Shape::Rays},
    {64, 64, 64, Shape::Star}, {128, 128, 128, Shape::Pulse},
};

double Brightness(Shape::Kind kind, double dx, double dy) {
    const double r = std::sqrt(dx * dx + dy * dy);  // 0 at the centre, 1 at the edge
    if (r >= 0.92) {
        return 0.0;
    }
    const double fade = 1.0 - r / 0.92;
    switch (kind) {
        case Shape::Glow:
            return fade * fade;
        case Shape::Ring:
            return std::exp(-std::pow((r - 0.6) / 0.12, 2)) * std::min(1.0, fade * 4);
        case Shape::Rays: {
            const double angle = std::atan2(dy, dx);
            const double rays = std::pow(std::abs(std::cos(3 * angle)), 24) * fade;
            return std::min(1.0, fade * fade * fade * 1.2 + rays * 0.7);
        }
        case Shape::Star: {
            const double cross = std::exp(-std::abs(dx) * 18) + std::exp(-std::abs(dy) * 18);
            return std::min(1.0, cross * fade + fade * fade * fade * fade);
        }
        case Shape::Pulse:
            return std::min(
                1.0, fade * fade * 0.8 + std::exp(-std::pow((r - 0.45) / 0.1, 2)) * 0.5 * fade);
    }
    return 0.0;
}

std::vector<std::uint8_t> DrawCoronaSheet() {
    std::vector<double> light(kSize * kSize, 0.0);
    for (const Shape& s : kShapes) {
        const double half = s.size / 2.0;
        for (int y = 0; y < s.size; ++y) {
            for (int x = 0; x < s.size; ++x) {
                const double dx = (x + 0.5 - half) / half, dy = (y + 0.5 - half) / half;
                light[(s.y + y) * kSize + s.x + x] = Brightness(s.kind, dx, dy);
            }
        }
    }
    // 24-bit BMP, rows bottom-up (256 x 3 bytes per row needs no padding).
    const std::uint32_t pixelBytes = kSize * kSize * 3;
    std::vector<std::uint8_t> bmp(54 + pixelBytes, 0);
    auto put32 = [&bmp](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bmp[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, kSize);
    put32(22, kSize);
    bmp[26] = 1;
    bmp[28] = 24;
    put32(34, pixelBytes);
    for (int y = 0; y < kSize; ++y) {
        std::uint8_t* row = &bmp[54 + static_cast<std::size_t>(kSize - 1 - y) * kSize * 3];
        for (int x = 0; x < kSize; ++x) {
            const double v = light[y * kSize + x];
            // A faint warm tint keeps white coronas from looking flat.
            const auto channel = [v](double weight) {
                return static_cast<std::uint8_t>(
                    std::lround(std::clamp(v * weight, 0.0, 1.0) * 255));
            };
            row[3 * x + 0] = channel(0.92);  // blue
            row[3 * x + 1] = channel(0.97);  // green
            row[3 * x + 2] = channel(1.0);   // red
        }
    }
    return bmp;
}

int Corona(std::span<char* const> args) {
    if (!platform::WriteFileAtomic(args[0], DrawCoronaSheet())) {
        std::fprintf(stderr, "kr2data corona: cannot write '%s'\n", args[0]);
        return kFailed;
    }
    return kOk;
}

const Registration coronaCommand({"corona", "OUT.bmp",
                                  "draw the 256 x 256 corona picture of the flame and corona "
                                  "effects (the shapes D3D\\Corona.ini names)",
                                  1, Corona});

}  // namespace
}  // namespace kr2data
