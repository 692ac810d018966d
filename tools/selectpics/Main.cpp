// kr2selectpics: draws the pictures of the episode selection, episode completed and end
// screens into OUTDIR.
//   kr2selectpics OUTDIR
// Pics/EpisodeFrame.bmp (312 x 232, a gilt frame around a magenta opening of 280 x 200 at
// (16, 16), the size of an episode picture), Pics/portrait1.jpg and Pics/portrait2.jpg
// (150 x 150, the two dwarves in the colours of their figures), Pics/HappyEnd.jpg
// (800 x 600, a castle under a night sky) and Particles.pcx (160 x 40, 24-bit: rows of
// 5 x 5 sparks, one colour per row, fading from left to right, on magenta).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/picture/Drawing.h"
#include "tools/picture/OutputFiles.h"
#include "tools/picture/PictureWriter.h"

namespace {

using picture::Hash;
using picture::Lerp;
using picture::RgbPicture;

constexpr std::uint32_t kKey = 0xFF00FF;

void Disc(RgbPicture& p, double cx, double cy, double rx, double ry, std::uint32_t colour) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            if (dx * dx + dy * dy <= 1.0)
                p.at(x, y) = colour;
        }
}

RgbPicture Frame() {
    RgbPicture p = picture::MakeRgb(312, 232, kKey);
    for (int y = 0; y < 232; ++y)
        for (int x = 0; x < 312; ++x) {
            const int edge = std::min({x, 311 - x, y, 231 - y});
            if (edge >= 16)
                continue;
            // Bevelled gilt: light on the outer and inner rims, darker between.
            const double rim = std::abs(edge - 8) / 8.0;
            p.at(x, y) = Lerp(0x6A4410, 0xF0D070, rim * 0.8 + Hash(x, y, 5) * 0.2);
        }
    return p;
}

RgbPicture Portrait(std::uint32_t hood, std::uint32_t beard) {
    RgbPicture p = picture::MakeRgb(150, 150);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 150; ++x)
            p.at(x, y) = Lerp(0x302418, 0x806040, 1.0 - y / 150.0 + Hash(x, y, 9) * 0.1);
    Disc(p, 75, 150, 62, 40, hood);     // shoulders
    Disc(p, 75, 70, 38, 42, 0xE0B090);  // face
    Disc(p, 75, 46, 44, 28, hood);      // hood
    Disc(p, 75, 102, 34, 34, beard);    // beard
    Disc(p, 60, 70, 5, 5, 0x202020);    // eyes
    Disc(p, 90, 70, 5, 5, 0x202020);
    Disc(p, 75, 82, 8, 6, Lerp(0xE0B090, 0xC06050, 0.5));  // nose
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 150; ++x)
            if (std::min({x, 149 - x, y, 149 - y}) < 3)
                p.at(x, y) = 0x201408;
    return p;
}

RgbPicture HappyEnd() {
    RgbPicture p = picture::MakeRgb(800, 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            p.at(x, y) = Lerp(0x060820, 0x283070, y / 600.0);
            if (y < 420 && Hash(x, y, 2) > 0.9985)
                p.at(x, y) = 0xFFFFF0;
        }
    // Hills, then a castle with two towers and lit windows on the right.
    for (int x = 0; x < 800; ++x) {
        const int top = 470 + static_cast<int>(30 * std::sin(x / 90.0) + 12 * std::sin(x / 23.0));
        for (int y = std::max(0, top); y < 600; ++y)
            p.at(x, y) = Lerp(0x102010, 0x203818, Hash(x, y, 3));
    }
    picture::FillRect(p, 520, 330, 200, 160, 0x181820);
    picture::FillRect(p, 500, 270, 50, 220, 0x141418);
    picture::FillRect(p, 690, 270, 50, 220, 0x141418);
    for (int i = 0; i < 4; ++i) picture::FillRect(p, 545 + 42 * i, 380, 14, 22, 0xE0B040);
    return p;
}

RgbPicture Particles() {
    RgbPicture p = picture::MakeRgb(160, 40, kKey);
    const std::uint32_t colours[8] = {0xFFFFFF, 0xFFE060, 0x60FF60, 0xFF5040,
                                      0x60FF80, 0x60A0FF, 0xFFFFFF, 0xFF80FF};
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 32; ++col) {
            const std::uint32_t c = Lerp(colours[row], 0x200000, col / 32.0);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 5; ++x) {
                    // A round spark: the corners stay the colour key.
                    const bool corner = (x == 0 || x == 4) && (y == 0 || y == 4);
                    if (!corner)
                        p.at(col * 5 + x, row * 5 + y) = c;
                }
        }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kr2selectpics OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<picture::OutputFile> files = {
        {"Pics/EpisodeFrame.bmp", picture::WriteBmp24(Frame())},
        {"Pics/portrait1.jpg", picture::WriteJpeg(Portrait(0x2060C0, 0xC08040), 90)},
        {"Pics/portrait2.jpg", picture::WriteJpeg(Portrait(0xC04020, 0xC08040), 90)},
        {"Pics/HappyEnd.jpg", picture::WriteJpeg(HappyEnd(), 90)},
        {"Particles.pcx", picture::WritePcx24(Particles())},
    };
    return picture::WriteOutputFiles("kr2selectpics", dir, files) ? 0 : 1;
}
