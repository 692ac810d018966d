// kr2episodepics: draws the pictures of the loading screen, the help pages and the episode
// list into OUTDIR.
//   kr2episodepics OUTDIR
// Loading screen: Pics/Loading.jpg (800 x 600), Pics/ProgressBar1.jpg and
// Pics/ProgressBar2.jpg (800 x 80, empty and full), Pics/tollum.jpg. Help pages:
// Pics/help1.bmp, Pics/help8.jpg, Pics/help9.bmp, the ten Shop/<name>.bmp icons, and the
// frames of the keeper (Creatures/Vivarus/) and of the two heroes (Creatures/Dwarf1/,
// Creatures/Dwarf2/) that their Creature.ini files name. Episode previews:
// Levels/<folder>/image.jpg for Castle and Forest. Magenta (0xFF00FF) is the colour key.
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

using picture::FillDisc;
using picture::Lerp;
using picture::RgbPicture;
using picture::SmoothNoise;

// Pictures that start from this colour are written as BMP, because JPEG compression would shift it
// and the exact match would be lost.
constexpr std::uint32_t kKey = 0xFF00FF;

// Colours every pixel whose distance from the centre lies from r0 to r1, both included. The inner
// edge is half white, fading to the plain colour outside: for radii 20 and 27 the white share is
// 0.5 at 20, 0.25 at 23.5 and 0 at 27. r1 must be greater than r0, as their difference is a
// divisor.
void Ring(RgbPicture& p, double cx, double cy, double r0, double r1, std::uint32_t colour) {
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const double d = std::hypot(x - cx, y - cy);
            if (d >= r0 && d <= r1)
                p.at(x, y) = Lerp(colour, 0xFFFFFF, (r1 - d) / (r1 - r0) * 0.5);
        }
}

// A textured night-blue backdrop with a gilt frame.
RgbPicture Loading() {
    RgbPicture p = picture::MakeRgb(800, 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            // A coarse layer gives broad clouds and a finer, weaker one gives grain. With noise
            // from 0 to 1 the sum reaches 0.7, and the 0.6 below keeps the light tint to 0.42 at
            // most.
            const double n =
                SmoothNoise(x / 40.0, y / 40.0, 3) * 0.5 + SmoothNoise(x / 9.0, y / 9.0, 4) * 0.2;
            p.at(x, y) = Lerp(Lerp(0x101838, 0x30284A, y / 600.0), 0x605890, n * 0.6);
        }
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            // Distance to the nearest border, 0 on the outermost pixels. The frame takes distances
            // 0 to 11, with a bright band from 4 to 8 between darker edges.
            const int edge = std::min({x, 799 - x, y, 599 - y});
            if (edge < 12)
                p.at(x, y) = Lerp(0x806020, 0xF0D070, std::abs(edge - 6) < 3 ? 1.0 : 0.3);
        }
    // The caption's plate.
    picture::FillRect(p, 240, 215, 320, 50, 0xD8C8A0);
    // Set in by 4 pixels on each side (312 is 320 - 8, 42 is 50 - 8), so the darker fill stays
    // visible as a border.
    picture::FillRect(p, 244, 219, 312, 42, 0xF0E4C0);
    return p;
}

// Both states share size and border, so the full bar covers the empty one exactly.
RgbPicture Bar(bool full) {
    RgbPicture p = picture::MakeRgb(800, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 800; ++x) {
            // Half a sine wave over the height: 0 on rows 0 and 79, close to 1 in the middle,
            // which makes the bar look round. The four rows at each edge are then overwritten by
            // the border colour.
            const double t = std::sin(M_PI * y / 79.0);
            p.at(x, y) = full ? Lerp(0x803000, 0xFFD040, t) : Lerp(0x080810, 0x303040, t * 0.7);
            if (y < 4 || y >= 76)
                p.at(x, y) = 0x604818;
        }
    return p;
}

// The noise is stretched more in y than in x, which gives an upright grain.
RgbPicture Tollum() {
    RgbPicture p = picture::MakeRgb(350, 100, 0x281C10);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 350; ++x)
            p.at(x, y) = Lerp(0x3A2814, 0x8A6030, SmoothNoise(x / 12.0, y / 30.0, 7));
    // Centres run from 45 to 305 in steps of 65. With radius 26 that leaves 13 pixels between
    // discs and 19 at either end; the shade goes from dark to light as i / 4 goes from 0 to 1.
    for (int i = 0; i < 5; ++i) FillDisc(p, 45 + i * 65, 50, 26, Lerp(0xC09020, 0xFFF0A0, i / 4.0));
    return p;
}

// A picture on magenta: a few gems and a key.
RgbPicture Gems(int w, int h, int seed) {
    // Width and height must both be above 80, since the centres are taken modulo the size less 80.
    RgbPicture p = picture::MakeRgb(w, h, kKey);
    const std::uint32_t colours[4] = {0x30C050, 0xE03030, 0x3070F0, 0xF0D030};
    for (int i = 0; i < 6; ++i) {
        // The remainder spreads the gems while holding each centre at least 40 pixels from the
        // edges, enough for the radius of 22. With w 400, seed 1 and i 4: 388 + 31 is 419, modulo
        // 320 is 99, so cx is 139.
        const double cx = 40 + (i * 97 + seed * 31) % (w - 80),
                     cy = 40 + (i * 53 + seed * 17) % (h - 80);
        // Painted from back to front: a dark disc, the gem colour moved up and left so the dark
        // shows as a shadow below right, then a white glint. The smaller discs stay inside the
        // first, so the outline is always its circle.
        FillDisc(p, cx, cy, 22, Lerp(colours[i % 4], 0x000000, 0.4));
        FillDisc(p, cx - 3, cy - 3, 17, colours[i % 4]);
        FillDisc(p, cx - 8, cy - 8, 5, 0xFFFFFF);
    }
    return p;
}

RgbPicture Scene(int w, int h, std::uint32_t sky, std::uint32_t ground, int seed) {
    RgbPicture p = picture::MakeRgb(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Two sine waves, shifted by the seed, move the skyline between 0.38 and 0.72 of the
            // height, or 76 to 144 for a height of 200. It never gets near 0, so the division by
            // it below is sound.
            const double ridge = h * 0.55 + h * 0.12 * std::sin(x / 31.0 + seed) +
                                 h * 0.05 * std::sin(x / 9.0 + 2 * seed);
            const double n = SmoothNoise(x / 14.0, y / 14.0, seed);
            // The sky is palest at the top and reaches its own colour at the ridge, while the
            // ground darkens with depth below it; noise roughens both.
            p.at(x, y) = y < ridge ? Lerp(sky, 0xFFFFFF, (1.0 - y / ridge) * 0.3 + n * 0.1)
                                   : Lerp(ground, 0x000000, (y - ridge) / h + n * 0.25);
        }
    return p;
}

// Draws one 64 x 64 shop icon on the colour key. Later shapes cover earlier ones, so the order
// within a case matters, as with the hammer's head over its handle.
RgbPicture Icon(int kind, std::uint32_t colour) {
    RgbPicture p = picture::MakeRgb(64, 64, kKey);
    switch (kind) {
        case 0:  // pin
            picture::FillRect(p, 30, 14, 4, 44, 0xC0C0C8);
            FillDisc(p, 32, 14, 9, colour);
            break;
        case 1:  // bowl
            // Only rows from the centre line down are visited, so the circle of radius 26 around
            // (32, 30) becomes a half disc. The bar drawn afterwards forms the rim and hides the
            // flat top.
            for (int y = 30; y < 56; ++y)
                for (int x = 6; x < 58; ++x)
                    if (std::hypot((x - 32) / 26.0, (y - 30) / 26.0) <= 1.0)
                        p.at(x, y) = Lerp(colour, 0x000000, (y - 30) / 40.0);
            picture::FillRect(p, 6, 28, 52, 4, 0xE0C080);
            break;
        case 2:  // hammer
            picture::FillRect(p, 29, 20, 6, 40, 0x8A5A30);
            picture::FillRect(p, 12, 8, 40, 16, colour);
            break;
        case 3:  // astrolabe
            Ring(p, 32, 32, 20, 27, colour);
            Ring(p, 32, 32, 8, 12, colour);
            picture::FillRect(p, 5, 31, 54, 2, colour);
            break;
        case 4:  // map
            picture::FillRect(p, 8, 12, 48, 40, colour);
            // x % 12 alternates between 2 and 8 as x grows by 6, so the marks zigzag between rows
            // 22 and 28.
            for (int x = 14; x < 50; x += 6) picture::FillRect(p, x, 20 + (x % 12), 4, 3, 0x804020);
            break;
        // Takes any kind not listed above, including the 5 used by the icon table. The stone comes
        // last, so it sits on top of the band.
        default:  // ring
            Ring(p, 32, 34, 13, 21, colour);
            FillDisc(p, 32, 12, 7, 0xF0F0FF);
            break;
    }
    return p;
}

// A figure frame: a body with a head and, by phase, moving legs or a swung arm.
RgbPicture Figure(int w, int h, std::uint32_t body, std::uint32_t beard, int phase, bool strike,
                  bool mirror) {
    // All parts are fractions of w and h, so one routine serves the 64 x 96 keeper and the 48 x 64
    // heroes.
    RgbPicture p = picture::MakeRgb(w, h, kKey);
    const int cx = w / 2;
    picture::FillRect(p, cx - w / 5, h / 3, 2 * w / 5, h / 3, body);
    FillDisc(p, cx, h / 4.0, w / 6.0, 0xE8B890);
    picture::FillRect(p, cx - w / 8, h / 4 + 2, w / 4, h / 6, beard);
    // The legs move by this amount in opposite directions. For w 48, phases 0 to 3 give -4, 0, 4
    // and 8: wide apart, standing, close together, then crossed.
    const int swing = (phase % 4 - 1) * w / 12;
    picture::FillRect(p, cx - w / 6 + swing, 2 * h / 3, w / 8, h / 3, 0x402818);
    picture::FillRect(p, cx + w / 12 - swing, 2 * h / 3, w / 8, h / 3, 0x402818);
    // The arm climbs by a tenth of the height per phase: for h 64 its top is at 21, 15 and 9.
    // Phase 3 at height 96 still leaves it at row 4, inside the picture.
    if (strike)
        picture::FillRect(p, cx + w / 5, h / 3 - phase * h / 10, w / 4, h / 14, 0xA0A0B0);
    // Reverses each row in place, so the pixels must be stored row by row with w to a row.
    // Mirroring the finished frame turns legs and arm together.
    if (mirror)
        for (int y = 0; y < h; ++y)
            std::reverse(p.pixels.begin() + y * w, p.pixels.begin() + (y + 1) * w);
    return p;
}

}  // namespace

// Exits with 2 on a wrong argument count, before anything is drawn, with 1 when writing fails and
// with 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kr2episodepics OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // The pictures are drawn and encoded in memory and gathered here; writing starts only once the
    // list is complete.
    std::vector<picture::OutputFile> files = {
        {"Pics/Loading.jpg", picture::WriteJpeg(Loading(), 90)},
        {"Pics/ProgressBar1.jpg", picture::WriteJpeg(Bar(false), 90)},
        {"Pics/ProgressBar2.jpg", picture::WriteJpeg(Bar(true), 90)},
        {"Pics/tollum.jpg", picture::WriteJpeg(Tollum(), 90)},
        {"Pics/help1.bmp", picture::WriteBmp24(Gems(400, 250, 1))},
        {"Pics/help8.jpg", picture::WriteJpeg(Scene(300, 200, 0x4060A0, 0x305020, 5), 90)},
        {"Pics/help9.bmp", picture::WriteBmp24(Gems(300, 200, 2))},
        {"Levels/Castle/image.jpg", picture::WriteJpeg(Scene(280, 200, 0x283060, 0x302830, 1), 90)},
        {"Levels/Forest/image.jpg", picture::WriteJpeg(Scene(280, 200, 0x5080C0, 0x206020, 2), 90)},
    };
    // The kind selects the shape in Icon and the name becomes the file name under Shop. The five
    // rings share kind 5 and differ in colour alone.
    const struct {
        const char* name;
        int kind;
        std::uint32_t colour;
    } icons[] = {{"pin", 0, 0xE03030},        {"bowl", 1, 0xA06030},     {"hammer", 2, 0x909098},
                 {"astrolab01", 3, 0xE0B040}, {"map", 4, 0xE8D8A8},      {"ring0011", 5, 0xF0C020},
                 {"ring0022", 5, 0xC0C0D0},   {"ring0033", 5, 0x40C060}, {"ring0044", 5, 0x4060E0},
                 {"ring0055", 5, 0xE04040}};
    for (const auto& icon : icons)
        files.push_back({std::string("Shop/") + icon.name + ".bmp",
                         picture::WriteBmp24(Icon(icon.kind, icon.colour))});
    // The keeper: keep01..keep04 (standing, then three gestures); the heroes: walk01..04 and
    // strike01..03 facing right, the same mirrored as walk05..08 and strike04..06.
    for (int f = 0; f < 4; ++f)
        files.push_back({"Creatures/Vivarus/keep0" + std::to_string(f + 1) + ".bmp",
                         picture::WriteBmp24(Figure(64, 96, 0x6030A0, 0xF0F0F0, f, f > 0, false))});
    const std::uint32_t heroColours[2] = {0x2060C0, 0xC04020};
    for (int h = 0; h < 2; ++h) {
        const std::string folder = "Creatures/Dwarf" + std::to_string(h + 1) + "/";
        // The second pass continues the numbering: walk frame 2 mirrored is 2 + 1 + 4, walk07, and
        // strike frame 2 mirrored is 2 + 1 + 3, strike06. The 0 in the names is fixed text, so
        // numbers must stay below 10 to keep two digits.
        for (int mirror = 0; mirror < 2; ++mirror) {
            for (int f = 0; f < 4; ++f)
                files.push_back({folder + "walk0" + std::to_string(f + 1 + 4 * mirror) + ".bmp",
                                 picture::WriteBmp24(Figure(48, 64, heroColours[h], 0xC08040, f,
                                                            false, mirror != 0))});
            for (int f = 0; f < 3; ++f)
                files.push_back({folder + "strike0" + std::to_string(f + 1 + 3 * mirror) + ".bmp",
                                 picture::WriteBmp24(Figure(48, 64, heroColours[h], 0xC08040, f,
                                                            true, mirror != 0))});
        }
    }
    return picture::WriteOutputFiles("kr2episodepics", dir, files) ? 0 : 1;
}
