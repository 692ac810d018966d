// The element pictures of the demo episode, drawn by code: JPEG pictures, and for the
// elements that blend over the level a grey alpha picture "<name>a.jpg" beside them.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/FileIO.h"
#include "tools/kr2data/Commands.h"
#include "tools/picture/PictureWriter.h"

namespace kr2data {
namespace {

using picture::FillRect;
using picture::RgbPicture;

// Deterministic noise, so every build draws the same pictures.
int Noise(int x, int y, int seed) {
    // Mixes the coordinates and the seed into 32 bits; the arithmetic is unsigned, so overflow
    // just wraps. The low five bits, 0..31, minus 16 give a result from -16 to 15.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<int>((h ^ (h >> 16)) & 0x1F) - 16;
}

// Adds d to red, green and blue separately and clamps each to 0..255, so that a large d cannot
// spill into the neighbouring channel. Shade(0x3A3440, 24) gives 0x524C58. Bits above the lowest
// 24 are dropped.
std::uint32_t Shade(std::uint32_t c, int d) {
    auto ch = [&](int shift) {
        const int v = static_cast<int>((c >> shift) & 0xFF) + d;
        return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    return ch(16) << 16 | ch(8) << 8 | ch(0);
}

void Grain(RgbPicture& p, int seed) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.at(x, y) = Shade(p.at(x, y), Noise(x, y, seed) / 2);
}

// Bricks of w x h with a mortar line, rows offset by half a brick.
void Bricks(RgbPicture& p, int w, int h, std::uint32_t brick, std::uint32_t mortar) {
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const int row = y / h;
            // With w = 32, even rows have their mortar column at x = 31 and odd rows, shifted by
            // 16, at x = 15. Mortar is tested first, so the lighter top and left edges (+24) stop
            // at it.
            const int bx = (x + (row % 2) * (w / 2)) % w;
            const bool line = y % h == h - 1 || bx == w - 1;
            p.at(x, y) = line ? mortar : Shade(brick, (y % h == 0 || bx == 0) ? 24 : 0);
        }
    }
    Grain(p, w * 7 + h);
}

struct Drawn {
    RgbPicture picture;
    RgbPicture alpha;  // empty when the element has none
};

Drawn Back01() {
    Drawn d{picture::MakeRgb(64, 64), {}};
    Bricks(d.picture, 32, 16, 0x3A3440, 0x24202A);
    return d;
}
Drawn Wall01() {
    Drawn d{picture::MakeRgb(32, 32), {}};
    Bricks(d.picture, 16, 8, 0x8A8A90, 0x505058);
    return d;
}
Drawn Brick01() {
    Drawn d{picture::MakeRgb(32, 32, 0x8A5A2C), {}};
    FillRect(d.picture, 0, 0, 32, 2, 0xB07A40);
    FillRect(d.picture, 0, 30, 32, 2, 0x5A3A1C);
    FillRect(d.picture, 14, 12, 4, 8, 0xE0C050);  // a glint: something is inside
    Grain(d.picture, 3);
    return d;
}
Drawn Block01() {
    Drawn d{picture::MakeRgb(32, 32, 0x6A6A3A), {}};
    for (int i = 0; i < 32; ++i) {
        d.picture.at(i, i) = 0x3A3A20;  // cracks: this block can be shot away
        d.picture.at(31 - i, i) = 0x3A3A20;
    }
    Grain(d.picture, 4);
    return d;
}
Drawn Ladder01() {
    Drawn d{picture::MakeRgb(32, 32), picture::MakeRgb(32, 32, 0)};
    // Drawing both pictures in one pass keeps the mask's rectangles identical to the coloured
    // ones: white under the rails and rungs, 0 elsewhere.
    for (RgbPicture* p : {&d.picture, &d.alpha}) {
        const bool a = p == &d.alpha;
        FillRect(*p, 4, 0, 4, 32, a ? 0xFFFFFF : 0x9A6A30);
        FillRect(*p, 24, 0, 4, 32, a ? 0xFFFFFF : 0x9A6A30);
        for (int y = 4; y < 32; y += 8) FillRect(*p, 8, y, 16, 3, a ? 0xFFFFFF : 0xB88040);
    }
    return d;
}
Drawn Water01() {
    Drawn d{picture::MakeRgb(32, 32), picture::MakeRgb(32, 32)};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // The wave shifts the brightness by at most 12 either way; the three top rows get 60
            // more and a higher alpha, 220 instead of 150.
            const int wave = static_cast<int>(12 * std::sin((x + y * 0.5) * 0.4));
            d.picture.at(x, y) = Shade(0x2050A0, wave + (y < 3 ? 60 : 0));
            const int a = y < 3 ? 220 : 150;
            // Multiplying by 0x010101 copies the value into all three channels: 150 becomes
            // 0x969696.
            d.alpha.at(x, y) = static_cast<std::uint32_t>(a * 0x010101);
        }
    }
    return d;
}
// Glowing lava: orange waves with bright crests, mostly opaque.
Drawn Lava01() {
    Drawn d{picture::MakeRgb(32, 32), picture::MakeRgb(32, 32)};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int wave = static_cast<int>(30 * std::sin((x + y * 0.7) * 0.35));
            // The crest fades over the first four rows: 70, 55, 40, 25, then 0. Together with the
            // wave and the noise it can push red (0xC8) past 255, and a wave trough can take blue
            // (0x08) below 0; Shade clamps both.
            const int crest = y < 4 ? 70 - 15 * y : 0;
            d.picture.at(x, y) = Shade(0xC83A08, wave + crest + Noise(x, y, 9) / 2);
            d.alpha.at(x, y) = static_cast<std::uint32_t>((y < 4 ? 240 : 210) * 0x010101);
        }
    }
    return d;
}
Drawn Gate(bool open) {
    Drawn d{picture::MakeRgb(64, 96, 0x505058), {}};
    Bricks(d.picture, 16, 8, 0x6A6A70, 0x404048);
    // The opening is painted over the bricks, leaving an 8-pixel frame at the top and sides; 8 +
    // 88 reaches the bottom edge, 96.
    FillRect(d.picture, 8, 8, 48, 88, open ? 0x101014 : 0x2A1A10);
    if (!open) {
        for (int x = 12; x < 56; x += 10) FillRect(d.picture, x, 8, 4, 88, 0x707078);
        FillRect(d.picture, 8, 48, 48, 4, 0x707078);
    } else {
        FillRect(d.picture, 16, 24, 32, 72, 0x303840);
    }
    return d;
}
Drawn Torch() {
    Drawn d{picture::MakeRgb(16, 32), picture::MakeRgb(16, 32, 0)};
    FillRect(d.picture, 6, 12, 4, 20, 0x6A4020);
    FillRect(d.alpha, 6, 12, 4, 20, 0xFFFFFF);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            const double dx = (x - 7.5) / 6.0, dy = (y - 8.0) / 8.0;
            // r is the squared distance in an ellipse centred on (7.5, 8) with radii 6 and 8.
            // Alpha falls off with r * r, more slowly than the colour near the centre: r = 0.5
            // gives alpha 191 and adds 30 to the colour.
            const double r = dx * dx + dy * dy;
            if (r < 1.0) {
                d.picture.at(x, y) = Shade(0xFFA020, static_cast<int>(60 * (1 - r)));
                d.alpha.at(x, y) = static_cast<std::uint32_t>(255 * (1 - r * r)) * 0x010101;
            }
        }
    }
    return d;
}
Drawn Spikes() {
    Drawn d{picture::MakeRgb(32, 16, 0xC0C0C8), picture::MakeRgb(32, 16, 0)};
    for (int s = 0; s < 4; ++s) {
        for (int y = 0; y < 16; ++y) {
            // half grows from 0 in rows 0 to 2 up to 4 in row 15, where each spike fills its
            // 8-pixel cell and touches its neighbours. Only the alpha carries the shape; the
            // colour picture is one flat fill.
            const int half = (y + 1) / 4;
            FillRect(d.alpha, s * 8 + 4 - half, y, 2 * half, 1, 0xFFFFFF);
        }
    }
    return d;
}

struct PictureEntry {
    const char* path;  // under the output folder
    std::function<Drawn()> draw;
};

int ElementPictures(std::span<char* const> args) {
    const std::string out = args[0];
    const PictureEntry entries[] = {
        {"Elements/Castle/Back01", Back01},
        {"Elements/Castle/Wall01", Wall01},
        {"Elements/Castle/Brick01", Brick01},
        {"Elements/Castle/Block01", Block01},
        {"Elements/Castle/Ladder01", Ladder01},
        {"Elements/Castle/Water01", Water01},
        {"Elements/Castle/Lava01", Lava01},
        {"Elements/Castle/GateOpen", [] { return Gate(true); }},
        {"Elements/Castle/GateClosed", [] { return Gate(false); }},
        {"Elements/Torch", Torch},
        {"Elements/Spikes", Spikes},
    };
    for (const PictureEntry& e : entries) {
        const Drawn d = e.draw();
        const std::string base = out + "/" + e.path;
        // The error code keeps create_directories from throwing; a folder that could not be made
        // shows up as a failed write just below.
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(base).parent_path(), ec);
        bool ok = platform::WriteFileAtomic(base + ".jpg", picture::WriteJpeg(d.picture, 92));
        // "Elements/Torch" gives Torch.jpg and Torcha.jpg. The first failed write ends the command
        // and leaves the pictures written before it in place.
        if (ok && d.alpha.width)
            ok = platform::WriteFileAtomic(base + "a.jpg", picture::WriteJpeg(d.alpha, 92, true));
        if (!ok) {
            std::fprintf(stderr, "kr2data element-pictures: cannot write '%s.jpg'\n", base.c_str());
            return kFailed;
        }
    }
    return kOk;
}

const Registration picturesCommand({"element-pictures", "OUTDIR",
                                    "draw the element pictures of the demo episode into "
                                    "OUTDIR/Elements",
                                    1, ElementPictures});

}  // namespace
}  // namespace kr2data
