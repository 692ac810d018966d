// kr2shoppics: draws the pictures of the shop and the slot machine.
//   kr2shoppics OUTDIR   writes OUTDIR/Shop/board.bmp (the sign board over the shelf),
//                        Shop/Shelf.bmp (an empty place), the product pictures
//                        Shop/<name>.bmp the other tools do not draw, Pics/Slot.jpg (the
//                        machine), Shop/SlotMachine/chain.bmp and pic01..06.bmp (the reel
//                        symbols: coin, cherries, bell, clover, diamond, crown)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/picture/Drawing.h"
#include "tools/picture/OutputFiles.h"
#include "tools/picture/PictureWriter.h"

namespace {

using picture::FillDisc;
using picture::FillRect;
using picture::Lerp;
using picture::RgbPicture;
using picture::SmoothNoise;

constexpr std::uint32_t kKey = 0xFF00FF;

std::uint32_t Shade(std::uint32_t c, double f) {
    return picture::Rgb(picture::Channel(c, 16) * f, picture::Channel(c, 8) * f,
                        picture::Channel(c, 0) * f);
}

// Wood with grain over a rectangle.
void Wood(RgbPicture& p, int x0, int y0, int w, int h, std::uint32_t colour, int seed) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            if (x < 0 || y < 0 || x >= p.width || y >= p.height)
                continue;
            const double grain =
                SmoothNoise(x / 40.0, y / 3.0, seed) * 0.35 +
                0.12 * std::sin(x / 7.0 + SmoothNoise(x / 30.0, y / 9.0, seed) * 5);
            p.at(x, y) = Shade(colour, 0.7 + grain);
        }
}

void Ring(RgbPicture& p, double cx, double cy, double r0, double r1, std::uint32_t colour) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            if (d >= r0 && d <= r1)
                p.at(x, y) = colour;
        }
}

// A filled triangle-ish polygon given as a predicate over the picture.
template <typename Inside>
void FillWhere(RgbPicture& p, std::uint32_t colour, Inside inside) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (inside(x, y))
                p.at(x, y) = colour;
}

// The board: a framed plank wall (over the shop picture's own sign) with a ledge under the
// six places.
RgbPicture Board() {
    RgbPicture p = picture::MakeRgb(800, 300, kKey);
    Wood(p, 20, 0, 760, 270, 0x7A4A24, 3);
    FillRect(p, 20, 0, 760, 6, 0x3A2010);
    FillRect(p, 20, 264, 760, 6, 0x3A2010);
    FillRect(p, 20, 0, 6, 270, 0x3A2010);
    FillRect(p, 774, 0, 6, 270, 0x3A2010);
    // The ledge the goods stand on, with its lit edge.
    FillRect(p, 50, 164, 700, 12, 0x4A2A10);
    FillRect(p, 50, 164, 700, 3, 0xB07840);
    // Nails at the corners.
    for (int x : {32, 768})
        for (int y : {14, 256}) FillDisc(p, x, y, 3, 0xC0C0C8);
    return p;
}

// An empty place: a small wooden stand with nothing on it.
RgbPicture Shelf() {
    RgbPicture p = picture::MakeRgb(64, 64, kKey);
    Wood(p, 6, 50, 52, 10, 0x8A5A30, 7);
    FillRect(p, 6, 50, 52, 2, 0xC08850);
    FillRect(p, 12, 44, 40, 6, 0x5A3A20);
    return p;
}

RgbPicture Axe() {
    RgbPicture p = picture::MakeRgb(64, 64, kKey);
    FillRect(p, 29, 10, 6, 50, 0x8A5A30);
    FillWhere(p, 0xB0B0C0, [](int x, int y) {
        return x >= 34 && x < 58 && std::abs(y - 20) < 4 + (x - 34) / 2;
    });
    FillWhere(p, 0xE0E0F0, [](int x, int y) { return x >= 54 && x < 58 && std::abs(y - 20) < 15; });
    return p;
}

RgbPicture Fireball() {
    RgbPicture p = picture::MakeRgb(64, 64, kKey);
    for (int i = 0; i < 5; ++i)
        FillDisc(p, 16 + i * 3, 46 - i * 3, 6 + i, Lerp(0xC02000, 0xFF6000, i / 4.0));
    FillDisc(p, 38, 26, 16, 0xFF7010);
    FillDisc(p, 40, 24, 10, 0xFFC040);
    FillDisc(p, 42, 22, 5, 0xFFF0B0);
    return p;
}

RgbPicture Crescent() {
    RgbPicture p = picture::MakeRgb(64, 64, kKey);
    FillWhere(p, 0xD8E0F0, [](int x, int y) {
        return std::hypot(x - 32, y - 32) < 24 && std::hypot(x - 42, y - 26) > 20;
    });
    return p;
}

RgbPicture Ice() {
    RgbPicture p = picture::MakeRgb(64, 64, kKey);
    for (int i = 0; i < 3; ++i) {
        const int cx = 18 + i * 14;
        FillWhere(p, Lerp(0x80C0FF, 0xE0F4FF, i / 2.0), [cx](int x, int y) {
            return y > 8 + (cx % 7) && y < 58 && std::abs(x - cx) < (58 - y) / 6 + 2;
        });
    }
    return p;
}

RgbPicture Arrows() {
    RgbPicture p = picture::MakeRgb(64, 64, kKey);
    for (int i = 0; i < 3; ++i) {
        const int x0 = 20 + i * 10;
        FillRect(p, x0, 14, 3, 42, 0x9A6A3A);
        FillWhere(p, 0xC0C0C8, [x0](int x, int y) {
            return y >= 6 && y < 14 && std::abs(x - x0 - 1) <= (y - 6) / 2;
        });
        FillRect(p, x0 - 2, 52, 7, 6, 0xE03030);
    }
    return p;
}

RgbPicture Chopper() {
    RgbPicture p = picture::MakeRgb(64, 64, kKey);
    FillDisc(p, 30, 38, 14, 0x40A040);
    FillDisc(p, 36, 36, 6, 0xA0E0FF);
    FillRect(p, 40, 36, 20, 4, 0x308030);
    FillRect(p, 56, 30, 4, 12, 0x308030);
    FillRect(p, 28, 20, 4, 6, 0x202020);
    FillRect(p, 6, 17, 50, 3, 0x303030);
    FillRect(p, 16, 54, 30, 3, 0x303030);
    return p;
}

RgbPicture Life() {
    RgbPicture p = picture::MakeRgb(64, 64, kKey);
    FillWhere(p, 0xE02030, [](int x, int y) {
        const double u = (x - 32) / 22.0, v = (30 - y) / 22.0;
        const double a = u * u + v * v - 1;
        return a * a * a - u * u * v * v * v <= 0;
    });
    FillDisc(p, 22, 22, 4, 0xFF9090);
    return p;
}

RgbPicture Pendant() {
    RgbPicture p = picture::MakeRgb(64, 64, kKey);
    Ring(p, 32, 18, 14, 16, 0xE0C060);
    FillWhere(p, 0x8040E0, [](int x, int y) { return std::abs(x - 32) + std::abs(y - 42) < 14; });
    FillDisc(p, 28, 38, 3, 0xE0C0FF);
    return p;
}

// The slot machine: a red cabinet on the shop's wooden wall, three reel windows (80 x 80 at
// x 278, 372, 466, y 325), two number displays at (390, 258) and (390, 278), a dark plate
// behind the labels and a slot where the chain hangs at x 660.
RgbPicture Slot() {
    RgbPicture p = picture::MakeRgb(800, 600, 0);
    Wood(p, 0, 0, 800, 600, 0x6A4020, 11);
    for (int x = 0; x < 800; x += 80) FillRect(p, x, 0, 2, 600, 0x2A1808);
    // The cabinet.
    for (int y = 150; y < 560; ++y)
        for (int x = 250; x < 650; ++x) {
            const double edge = std::min({x - 250, 649 - x, y - 150}) / 20.0;
            p.at(x, y) =
                Lerp(0x701010, 0xC82828,
                     std::min(1.0, edge) * (0.8 + 0.2 * SmoothNoise(x / 50.0, y / 50.0, 4)));
        }
    FillRect(p, 250, 150, 400, 8, 0xE0B040);
    FillRect(p, 250, 552, 400, 8, 0xE0B040);
    // The top with its lamps.
    FillRect(p, 330, 100, 280, 50, 0xA01818);
    FillRect(p, 330, 100, 280, 4, 0xE0B040);
    for (int i = 0; i < 6; ++i) FillDisc(p, 350 + i * 48, 125, 9, i % 2 ? 0xFFE060 : 0xFFA020);
    // The plate behind the labels, over the cabinet's side.
    FillRect(p, 40, 30, 280, 210, 0x1C1410);
    FillRect(p, 44, 34, 272, 202, 0x2E2218);
    // The number displays.
    for (int y : {254, 274}) {
        FillRect(p, 380, y, 150, 20, 0x101010);
        FillRect(p, 380, y, 150, 1, 0x505050);
    }
    // The reel windows with a gold frame; the pay line.
    for (int r = 0; r < 3; ++r) {
        const int x = 278 + 94 * r;
        FillRect(p, x - 6, 319, 92, 92, 0xE0B040);
        FillRect(p, x - 2, 323, 84, 84, 0x202020);
    }
    FillRect(p, 264, 363, 288, 3, 0xFFF0A0);
    // The tray at the bottom with a few coins.
    FillRect(p, 300, 470, 300, 50, 0x303030);
    FillRect(p, 300, 470, 300, 4, 0x606060);
    for (int i = 0; i < 6; ++i) FillDisc(p, 330 + i * 40, 500 - (i % 2) * 6, 9, 0xE8C040);
    // The chain's slot beside the cabinet.
    FillRect(p, 650, 170, 60, 14, 0x404040);
    FillRect(p, 672, 176, 16, 6, 0x101010);
    return p;
}

// The chain: links from the top down, a handle at the bottom (rows 200..255 show at rest).
RgbPicture Chain() {
    RgbPicture p = picture::MakeRgb(40, 256, kKey);
    for (int y = 0; y < 226; y += 12) {
        Ring(p, 20, y + 6, 3, 6, 0xC0C0C8);
        FillRect(p, 19, y, 2, 12, 0x808088);
    }
    FillDisc(p, 20, 240, 14, 0xE0B040);
    FillDisc(p, 20, 240, 8, 0xFFE890);
    return p;
}

RgbPicture Symbol(int kind) {
    RgbPicture p = picture::MakeRgb(80, 80, 0xF4EEDC);
    for (int y = 0; y < 80; ++y) p.at(0, y) = p.at(79, y) = 0xC0B8A0;
    switch (kind) {
        case 0:  // coin
            FillDisc(p, 40, 40, 26, 0xB08010);
            FillDisc(p, 40, 40, 22, 0xF0C030);
            FillRect(p, 36, 26, 8, 28, 0xB08010);
            break;
        case 1:  // cherries
            FillRect(p, 38, 14, 4, 14, 0x307020);
            FillWhere(p, 0x307020, [](int x, int y) {
                return y > 22 && y < 46 &&
                       (std::abs(x - 26 - (46 - y) / 2) < 2 || std::abs(x - 54 + (46 - y) / 2) < 2);
            });
            FillDisc(p, 26, 54, 12, 0xD01020);
            FillDisc(p, 54, 54, 12, 0xD01020);
            FillDisc(p, 22, 50, 3, 0xFF9090);
            FillDisc(p, 50, 50, 3, 0xFF9090);
            break;
        case 2:  // bell
            FillWhere(p, 0xE8B020, [](int x, int y) {
                return y > 16 && y < 58 && std::abs(x - 40) < 8 + (y - 16) / 2;
            });
            FillRect(p, 14, 56, 52, 6, 0xC08810);
            FillDisc(p, 40, 66, 6, 0xC08810);
            break;
        case 3:  // clover
            for (auto [cx, cy] : {std::pair{40, 24}, {26, 38}, {54, 38}, {40, 50}})
                FillDisc(p, cx, cy, 12, 0x30A040);
            FillRect(p, 38, 50, 4, 22, 0x207030);
            break;
        case 4:  // diamond
            FillWhere(p, 0x40A0F0,
                      [](int x, int y) { return std::abs(x - 40) * 1.2 + std::abs(y - 40) < 30; });
            FillWhere(p, 0xB0E0FF,
                      [](int x, int y) { return std::abs(x - 34) + std::abs(y - 34) < 8; });
            break;
        default:  // crown
            FillRect(p, 16, 46, 48, 16, 0xE0B020);
            for (int i = 0; i < 3; ++i) {
                const int cx = 20 + i * 20;
                FillWhere(p, 0xE0B020, [cx](int x, int y) {
                    return y >= 18 && y < 46 && std::abs(x - cx) < (y - 18) / 2 + 1;
                });
                FillDisc(p, cx, 18, 4, 0xD02020);
            }
            break;
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kr2shoppics OUTDIR\n");
        return 2;
    }
    std::vector<picture::OutputFile> files = {
        {"Shop/board.bmp", picture::WriteBmp24(Board())},
        {"Shop/Shelf.bmp", picture::WriteBmp24(Shelf())},
        {"Shop/axe.bmp", picture::WriteBmp24(Axe())},
        {"Shop/fireball.bmp", picture::WriteBmp24(Fireball())},
        {"Shop/crescent.bmp", picture::WriteBmp24(Crescent())},
        {"Shop/ice.bmp", picture::WriteBmp24(Ice())},
        {"Shop/arrows.bmp", picture::WriteBmp24(Arrows())},
        {"Shop/chopper.bmp", picture::WriteBmp24(Chopper())},
        {"Shop/life.bmp", picture::WriteBmp24(Life())},
        {"Shop/pendant.bmp", picture::WriteBmp24(Pendant())},
        {"Pics/Slot.jpg", picture::WriteJpeg(Slot(), 90)},
        {"Shop/SlotMachine/chain.bmp", picture::WriteBmp24(Chain())},
    };
    for (int i = 0; i < 6; ++i)
        files.push_back({"Shop/SlotMachine/pic0" + std::to_string(i + 1) + ".bmp",
                         picture::WriteBmp24(Symbol(i))});
    return picture::WriteOutputFiles("kr2shoppics", argv[1], files) ? 0 : 1;
}
