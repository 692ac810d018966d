// kr2screens: draws the pictures of the title, menu, shop and score screens.
//   kr2screens OUTDIR   writes OUTDIR/Pics/title1.jpg, Pics/menu1.jpg, Pics/shop2.jpg,
//                       Pics/Score.jpg (800 x 600 JPEG) and OUTDIR/logo.bmp (24-bit BMP)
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

using picture::Channel;
using picture::Hash;
using picture::Mix;
using picture::Rgb;
using picture::RgbPicture;
using picture::SmoothNoise;

// Screens are painted back to front on one in-memory canvas: a builder fills the background, lays
// shapes, light and lettering over it, and returns the picture to main, which encodes it. Glow,
// Vignette and the blends recolour the pixels already there, so the order of calls is part of the
// result. The scene coordinates are mostly absolute pixels chosen for 800 x 600; changing the size
// here moves no castle, torch or panel. The logo has its own size.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Deterministic pseudo-random numbers, so every build draws the same pictures.
struct Noise {
    std::uint32_t state;
    // Steps the state with wrapping 32-bit arithmetic and reduces 15 of its bits to 0 .. range -
    // 1; range must be positive. Each call moves the sequence on, so adding, dropping or
    // reordering a call changes everything drawn after it. From state 7 the first value is 61 and
    // the second 17422, which puts the title's first star at x = 61, y = 17422 % 330 = 262.
    int Next(int range) {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF) % range;
    }
};

std::uint32_t Scale(std::uint32_t c, double f) {
    return Rgb(Channel(c, 16) * f, Channel(c, 8) * f, Channel(c, 0) * f);
}

std::uint32_t Add(std::uint32_t c, double r, double g, double b) {
    return Rgb(Channel(c, 16) + r, Channel(c, 8) + g, Channel(c, 0) + b);
}

void Blend(RgbPicture& p, int x, int y, std::uint32_t colour, double alpha) {
    // Drops pixels outside the picture, so stars, outlines and shadows may run over the border.
    // Code that writes through p.at directly has no such check and must stay inside.
    if (x < 0 || y < 0 || x >= p.width || y >= p.height)
        return;
    p.at(x, y) = Mix(p.at(x, y), colour, std::clamp(alpha, 0.0, 1.0));
}

// A warm additive glow around (cx, cy).
void Glow(RgbPicture& p, int cx, int cy, double radius, double r, double g, double b) {
    // At 2.5 radii the falloff is exp(-6.25), about 0.002, so even the strongest glow here (90)
    // adds less than one level and the square cut-off doesn't show.
    const int reach = static_cast<int>(radius * 2.5);
    for (int y = std::max(0, cy - reach); y < std::min(p.height, cy + reach); ++y) {
        for (int x = std::max(0, cx - reach); x < std::min(p.width, cx + reach); ++x) {
            const double d = std::hypot(x - cx, y - cy) / radius;
            const double f = std::exp(-d * d);
            p.at(x, y) = Add(p.at(x, y), r * f, g * f, b * f);
        }
    }
}

// Darkens the corners.
void Vignette(RgbPicture& p, double strength) {
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const double dx = (x - p.width / 2.0) / (p.width / 2.0);
            const double dy = (y - p.height / 2.0) / (p.height / 2.0);
            // The squared distance is 2 in a corner and 1 in the middle of an edge, so halving it
            // gives the full strength only in the corners. With strength 0.35 a corner keeps 0.65
            // of its light and an edge middle 0.825.
            const double f = 1.0 - strength * std::min(1.0, (dx * dx + dy * dy) / 2.0);
            p.at(x, y) = Scale(p.at(x, y), f);
        }
    }
}

// A 5 x 7 block font for the lettering drawn into the pictures.
struct Glyph {
    char c;
    const char* rows[7];
};

// Holds just the characters the pictures spell. Another character needs a row here first: without
// one it draws nothing but still takes up its place in the line.
constexpr Glyph kGlyphs[] = {
    {'K', {"X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"}},
    {'E', {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"}},
    {'S', {".XXXX", "X....", "X....", ".XXX.", "....X", "....X", "XXXX."}},
    {'T', {"XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "..X.."}},
    {'R', {"XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"}},
    {'U', {"X...X", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."}},
    {'N', {"X...X", "XX..X", "X.X.X", "X..XX", "X...X", "X...X", "X...X"}},
    {'D', {"XXXX.", "X...X", "X...X", "X...X", "X...X", "X...X", "XXXX."}},
    {'I', {"XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "XXXXX"}},
    {'H', {"X...X", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"}},
    {'O', {".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."}},
    {'P', {"XXXX.", "X...X", "X...X", "XXXX.", "X....", "X....", "X...."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
};

const Glyph* FindGlyph(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.c == c)
            return &g;
    return nullptr;
}

bool GlyphCell(const Glyph* g, int col, int row) {
    // Accepts a null glyph and cells outside the 5 x 7 block as unlit. Lettering relies on both:
    // for unknown characters, and for column 5, which is the gap between letters.
    return g && col >= 0 && col < 5 && row >= 0 && row < 7 && g->rows[row][col] == 'X';
}

// Each character takes five cells and a gap of one; the gap after the last is taken off so that
// centring comes out even. The title's 12 characters at cell 10 give 12 * 60 - 10 = 710 pixels,
// hence a left edge at 45.
int LetteringWidth(const std::string& text, int cell) {
    return static_cast<int>(text.size()) * 6 * cell - cell;
}

// Block lettering with bevelled cells, a dark outline and a drop shadow; the fill runs
// from top to bottom colour.
void Lettering(RgbPicture& p, const std::string& text, int x0, int y0, int cell, std::uint32_t top,
               std::uint32_t bottom) {
    const int outline = std::max(2, cell / 4);
    // Tells whether a picture pixel falls on a lit cell, so all three passes share one shape and
    // differ only in the offset they probe with.
    auto covered = [&](int x, int y) {
        const int lx = x - x0, ly = y - y0;
        // Needed before the divisions, which round towards zero: 5 pixels left of the text would
        // otherwise count as column 0 of the first letter.
        if (lx < 0 || ly < 0)
            return false;
        const int index = lx / (6 * cell);
        if (index >= static_cast<int>(text.size()))
            return false;
        const int col = (lx % (6 * cell)) / cell;
        return GlyphCell(FindGlyph(text[static_cast<std::size_t>(index)]), col, ly / cell);
    };
    const int w = LetteringWidth(text, cell), h = 7 * cell;
    // Shadow, then outline, then the bevelled fill.
    for (int y = y0 - outline; y < y0 + h + outline + cell; ++y) {
        for (int x = x0 - outline; x < x0 + w + outline + cell; ++x) {
            // Probing half a cell up and left moves the shadow half a cell down and right, which
            // is why these loops run one cell further on those sides.
            if (covered(x - cell / 2, y - cell / 2))
                Blend(p, x, y, 0x000000, 0.6);
        }
    }
    for (int y = y0 - outline; y < y0 + h + outline; ++y) {
        for (int x = x0 - outline; x < x0 + w + outline; ++x) {
            bool near = false;
            // Samples the pixel itself and eight neighbours at the outline's distance. The
            // letter's own area is therefore darkened too, and the fill pass must come afterwards
            // to cover it.
            for (int dy = -outline; dy <= outline && !near; dy += outline)
                for (int dx = -outline; dx <= outline && !near; dx += outline)
                    near = covered(x + dx, y + dy);
            if (near)
                Blend(p, x, y, 0x201008, 1.0);
        }
    }
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            if (!covered(x, y))
                continue;
            std::uint32_t c = Mix(top, bottom, static_cast<double>(y - y0) / h);
            const int cx = (x - x0) % cell, cy = (y - y0) % cell;
            const int bevel = std::max(1, cell / 6);
            // Light edges are tested first, so they win in the corners where a light and a dark
            // edge meet.
            if (cx < bevel || cy < bevel)
                c = Mix(c, 0xFFFFFF, 0.45);
            else if (cx >= cell - bevel || cy >= cell - bevel)
                c = Scale(c, 0.6);
            // Written without clipping, unlike the shadow and outline, so the text's whole
            // rectangle must lie within the picture.
            p.at(x, y) = c;
        }
    }
}

// A ridge line: a sum of sines with the given base height, amplitude and seed.
double Ridge(int x, double base, double amplitude, int seed) {
    const double t = x / 800.0;
    // The three weights add up to 1, so the line stays within base plus or minus amplitude. Rows
    // count downwards, hence the subtraction: a positive sum raises a peak.
    return base -
           amplitude * (0.55 * std::sin(t * 7.0 + seed) + 0.3 * std::sin(t * 17.0 + 2 * seed) +
                        0.15 * std::sin(t * 41.0 + 3 * seed));
}

RgbPicture Title() {
    RgbPicture p = picture::MakeRgb(kWidth, kHeight);
    // Night sky: deep blue at the top through violet to a warm glow at the horizon.
    for (int y = 0; y < kHeight; ++y) {
        // The violet is reached at row 252 (0.6 * 420) and the full horizon colour at row 420;
        // below that it stays constant.
        const double t = static_cast<double>(y) / 420.0;
        std::uint32_t c = t < 0.6 ? Mix(0x060A24, 0x2A1850, t / 0.6)
                                  : Mix(0x2A1850, 0xC8602A, std::min(1.0, (t - 0.6) / 0.4));
        for (int x = 0; x < kWidth; ++x) p.at(x, y) = c;
    }
    Noise n{7};
    for (int i = 0; i < 260; ++i) {
        const int x = n.Next(kWidth), y = n.Next(330);
        const double b = 0.4 + n.Next(60) / 100.0;
        Blend(p, x, y, 0xFFFFFF, b);
        // About one star in eight gets a half-bright pixel to its right and one below, so it looks
        // larger. This draw happens for every star, keeping four calls per star.
        if (n.Next(8) == 0) {
            Blend(p, x + 1, y, 0xFFFFFF, b * 0.5);
            Blend(p, x, y + 1, 0xFFFFFF, b * 0.5);
        }
    }
    // Moon with a halo.
    Glow(p, 160, 250, 60, 60, 60, 80);
    for (int y = 210; y < 290; ++y)
        for (int x = 120; x < 200; ++x) {
            const double d = std::hypot(x - 160, y - 250);
            // The disc overwrites the middle of the halo, so the halo has to be drawn first.
            if (d < 34)
                p.at(x, y) =
                    Mix(0xF4F0D8, 0xC8C4B0, SmoothNoise(x / 9.0, y / 9.0, 3) * (d / 34.0 + 0.3));
        }
    // Three mountain ranges, far to near.
    const std::uint32_t ranges[3] = {0x3A2A58, 0x241A3A, 0x120E1E};
    for (int layer = 0; layer < 3; ++layer) {
        for (int x = 0; x < kWidth; ++x) {
            const int top =
                static_cast<int>(Ridge(x, 360 + 50 * layer, 70 - 15 * layer, layer + 1));
            // Each range is filled down to the bottom edge and the next, nearer one paints over
            // its lower part, so the layers must go from far to near.
            for (int y = std::max(0, top); y < kHeight; ++y) {
                const double shade = SmoothNoise(x / 23.0, y / 23.0, 10 + layer) * 0.25 + 0.85;
                p.at(x, y) = Scale(ranges[layer], shade);
            }
        }
    }
    // A castle on the near ridge, with lit windows.
    const std::uint32_t stone = 0x0A0812;
    picture::FillRect(p, 430, 330, 170, 150, stone);
    for (int t = 0; t < 4; ++t) {
        const int tx = 420 + t * 52, th = t == 1 ? 120 : 80;
        // The height th cancels out at the foot: every tower ends at row 480, level with the wall,
        // and only the tops differ (the second tower is 40 pixels taller).
        picture::FillRect(p, tx, 400 - th, 26, th + 80, stone);
        for (int y = 0; y < 22; ++y)  // pointed roof
            for (int x = -y / 2; x <= y / 2; ++x)
                Blend(p, tx + 13 + x, 400 - th - 22 + y, stone, 1);
        for (int b = 0; b < 26; b += 8) picture::FillRect(p, tx + b, 400 - th - 4, 4, 4, stone);
        picture::FillRect(p, tx + 10, 420 - th, 6, 10, 0xFFC040);
        Glow(p, tx + 13, 425 - th, 9, 60, 40, 0);
    }
    for (int w = 0; w < 5; ++w) {
        picture::FillRect(p, 450 + w * 28, 380, 7, 11, 0xFFB030);
        Glow(p, 453 + w * 28, 385, 8, 50, 30, 0);
    }
    // The foreground darkens towards the bottom, where the prompt is drawn.
    for (int y = 440; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            p.at(x, y) = Scale(p.at(x, y), 1.0 - 0.5 * (y - 440) / 160.0);
    const std::string name = "KESTRUNDE II";
    const int cell = 10;
    Lettering(p, name, (kWidth - LetteringWidth(name, cell)) / 2, 90, cell, 0xFFE060, 0xD06010);
    Vignette(p, 0.35);
    return p;
}

// A wall of stone blocks in mortar, with per-block shade and grain.
void StoneWall(RgbPicture& p, std::uint32_t base, int seed) {
    // Odd rows are shifted by half a block so the joints alternate. Pixel (40, 40) is in row 1, so
    // its shifted x is 72: column 1, 8 pixels into the block. Hash takes the column and row,
    // giving each block one shade.
    const int bw = 64, bh = 32;
    for (int y = 0; y < p.height; ++y) {
        const int row = y / bh;
        const int offset = (row % 2) * (bw / 2);
        for (int x = 0; x < p.width; ++x) {
            const int col = (x + offset) / bw;
            const int mx = (x + offset) % bw, my = y % bh;
            const double grain = SmoothNoise(x / 6.0, y / 6.0, seed) * 0.3 +
                                 SmoothNoise(x / 29.0, y / 29.0, seed + 1) * 0.3;
            const double block = 0.7 + 0.3 * Hash(col, row, seed + 2);
            std::uint32_t c = Scale(base, block * (0.75 + grain));
            // Mortar is scaled from the base colour, leaving out grain and block shade. The next
            // two pixels are lit and the last two darkened, as if light came from the upper left.
            if (mx < 3 || my < 3)
                c = Scale(base, 0.25);
            else if (mx < 5 || my < 5)
                c = Scale(c, 1.25);
            else if (mx >= bw - 2 || my >= bh - 2)
                c = Scale(c, 0.7);
            p.at(x, y) = c;
        }
    }
}

// A torch: a bracket, a flame and its warm light.
void Torch(RgbPicture& p, int x, int y) {
    Glow(p, x, y - 20, 90, 90, 50, 10);
    picture::FillRect(p, x - 4, y, 8, 40, 0x3A2410);
    picture::FillRect(p, x - 10, y - 4, 20, 6, 0x2A1A0C);
    for (int fy = 0; fy < 34; ++fy)
        for (int fx = -10; fx <= 10; ++fx) {
            // The sine closes the flame at both ends and the second factor moves its widest part
            // below the middle. Half-way down, w is 10 * 1 * 0.8 = 8. At the tip w is 0, so the
            // colour mix below divides by w + 1.
            const double w = 10.0 * std::sin(M_PI * fy / 34.0) * (0.6 + 0.4 * fy / 34.0);
            if (std::abs(fx) <= w)
                Blend(p, x + fx, y - 38 + fy, Mix(0xFFF0A0, 0xFF6010, std::abs(fx) / (w + 1)), 0.9);
        }
}

// A dark, translucent panel with a gilt frame behind the texts of a screen.
void Panel(RgbPicture& p, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Distance to the nearest side, with x1 and y1 exclusive; it picks the three 2-pixel
            // frame bands. The panel is written unclipped, so it must fit the picture.
            const int edge = std::min({x - x0, x1 - 1 - x, y - y0, y1 - 1 - y});
            if (edge < 2)
                p.at(x, y) = 0x806020;
            else if (edge < 4)
                p.at(x, y) = 0xD8B050;
            else if (edge < 6)
                p.at(x, y) = 0x604010;
            else
                p.at(x, y) = Mix(p.at(x, y), 0x08060C, 0.72);
        }
}

RgbPicture Menu() {
    RgbPicture p = picture::MakeRgb(kWidth, kHeight);
    StoneWall(p, 0x6A6070, 21);
    // Darkening comes before the torch and panel so that the flame and the gilt frame keep their
    // full brightness; Score uses the same order.
    Vignette(p, 0.6);
    Torch(p, 130, 200);
    Panel(p, 214, 60, 790, 548);
    return p;
}

RgbPicture Shop() {
    RgbPicture p = picture::MakeRgb(kWidth, kHeight);
    // Wooden planks with grain, shelves with jars.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int plank = x / 80;
            const double grain =
                SmoothNoise(x / 3.0, y / 40.0 + plank * 7, 5) * 0.35 +
                0.15 * std::sin(y / 9.0 + plank * 3 + SmoothNoise(x / 20.0, y / 60.0, 6) * 6);
            std::uint32_t c = Scale(0x8A5A30, 0.65 + grain + 0.1 * Hash(plank, 0, 9));
            if (x % 80 < 2)
                c = 0x2A1808;
            p.at(x, y) = c;
        }
    Noise n{11};
    for (int shelf = 0; shelf < 3; ++shelf) {
        const int sy = 150 + shelf * 150;
        picture::FillRect(p, 40, sy, 720, 14, 0x4A2A10);
        picture::FillRect(p, 40, sy, 720, 3, 0xA87040);
        for (int j = 0; j < 9; ++j) {
            // Jars start at most 19 pixels late and are 34 wide, so with a pitch of 78 they can't
            // overlap, and the last ends by x = 747, before the shelf does at 760.
            const int jx = 70 + j * 78 + n.Next(20), jh = 40 + n.Next(30);
            const std::uint32_t colours[4] = {0x3060C0, 0xC03030, 0x30A050, 0xD0A020};
            const std::uint32_t jc = colours[n.Next(4)];
            for (int y = sy - jh; y < sy; ++y)
                for (int x = jx; x < jx + 34; ++x) {
                    // Brightness runs from 0.6 at the left side to 1.2 in the middle and back,
                    // which makes the flat rectangle look round.
                    const double shade = 0.6 + 0.6 * std::sin(M_PI * (x - jx) / 34.0);
                    p.at(x, y) = Scale(jc, shade);
                }
            picture::FillRect(p, jx + 8, sy - jh - 8, 18, 8, 0x5A3A20);
        }
    }
    const std::string name = "SHOP";
    // Drawn after the jars, since tall ones on the top shelf can reach up into the rows of the
    // lettering.
    Lettering(p, name, (kWidth - LetteringWidth(name, 8)) / 2, 30, 8, 0xFFE8A0, 0xC07020);
    Vignette(p, 0.5);
    return p;
}

// The high-score hall: a darker wall lit by two torches, and one panel behind the table,
// the form and the prompts.
RgbPicture Score() {
    RgbPicture p = picture::MakeRgb(kWidth, kHeight);
    StoneWall(p, 0x585068, 33);
    Vignette(p, 0.55);
    Torch(p, 40, 300);
    Torch(p, 760, 300);
    // Leaves the brackets and flames at x = 40 and 760 uncovered but dims the part of their glow
    // that falls inside it.
    Panel(p, 70, 40, 730, 590);
    return p;
}

RgbPicture Logo() {
    RgbPicture p = picture::MakeRgb(160, 80, 0x140C08);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 160; ++x) {
            // Rings 0 and 2 are dark and ring 1 is gold, giving a 3-pixel frame around the
            // gradient.
            const int edge = std::min({x, 159 - x, y, 79 - y});
            if (edge < 3)
                p.at(x, y) = edge == 1 ? 0xF0C860 : 0x705018;
            else
                p.at(x, y) = Mix(0x3A2010, 0x140C08, y / 80.0);
        }
    Lettering(p, "K II", (160 - LetteringWidth("K II", 6)) / 2, 19, 6, 0xFFF0A0, 0xE07818);
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kr2screens OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // All five pictures are drawn and encoded while this array is built, so their bytes are in
    // memory before the single write call, whose result becomes exit code 0 or 1.
    const picture::OutputFile files[] = {
        {"Pics/title1.jpg", picture::WriteJpeg(Title(), 90)},
        {"Pics/menu1.jpg", picture::WriteJpeg(Menu(), 90)},
        {"Pics/shop2.jpg", picture::WriteJpeg(Shop(), 90)},
        {"Pics/Score.jpg", picture::WriteJpeg(Score(), 90)},
        {"logo.bmp", picture::WriteBmp24(Logo())},
    };
    return picture::WriteOutputFiles("kr2screens", dir, files) ? 0 : 1;
}
