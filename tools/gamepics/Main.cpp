// kr2gamepics: draws the pictures the game screen, the panel, the episode map, the
// messages and the demo creatures read, into OUTDIR.
//   kr2gamepics OUTDIR
// Panel: fonts/digits.pcx (digit strips "digits1", "digitsRed", "weapondigits"),
// panel/panel.bmp, panel/PanelSprites.bmp ("heart_full", "select_weapon"), the belt icons
// Shop/Icons/<name>.bmp. Map: map/cells.bmp (9 x 9 cells and marks), map/gamemap.bmp,
// map/message.bmp. Game screen: sprites/sprites.bmp ("message"), explode.pcx, Stars.bmp,
// Pics/boss_hp.jpg, Pics/boss_hpmax.jpg. Creatures: the orc's and the bat's frames. The rectangles
// are the text tables beside the demo data (fonts/digits.frm, panel/PanelSprites.frm,
// map/cells.ini, sprites/sprites.frm). Magenta (0xFF00FF) is the colour key, black that of the map
// cells.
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
using picture::Lerp;
using picture::RgbPicture;
using picture::SmoothNoise;

constexpr std::uint32_t kKey = 0xFF00FF;

void Frame(RgbPicture& p, int x, int y, int w, int h, int t, std::uint32_t colour) {
    picture::FillRect(p, x, y, w, t, colour);
    picture::FillRect(p, x, y + h - t, w, t, colour);
    picture::FillRect(p, x, y, t, h, colour);
    picture::FillRect(p, x + w - t, y, t, h, colour);
}

// A 5 x 7 digit font, one row of five bits per line.
constexpr std::uint8_t kDigitRows[10][7] = {
    {14, 17, 19, 21, 25, 17, 14}, {4, 12, 4, 4, 4, 4, 14},  {14, 17, 1, 2, 4, 8, 31},
    {31, 2, 4, 2, 1, 17, 14},     {2, 6, 10, 18, 31, 2, 2}, {31, 16, 30, 1, 1, 17, 14},
    {6, 8, 16, 30, 17, 17, 14},   {31, 1, 2, 4, 8, 8, 8},   {14, 17, 17, 14, 17, 17, 14},
    {14, 17, 17, 15, 1, 2, 12}};

// Digit d drawn into a cell of w x h at (x0, y0), pixels scaled by `scale`, with a dark
// outline so it reads on any background.
void Digit(RgbPicture& p, int x0, int y0, int d, int scale, std::uint32_t top,
           std::uint32_t bottom) {
    for (int pass = 0; pass < 2; ++pass)
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c) {
                if (!(kDigitRows[d][r] & (16 >> c)))
                    continue;
                const std::uint32_t colour = pass == 0 ? 0x101010 : Lerp(top, bottom, r / 6.0);
                const int grow = pass == 0 ? 1 : 0;
                picture::FillRect(p, x0 + 1 + c * scale - grow, y0 + 1 + r * scale - grow,
                                  scale + 2 * grow, scale + 2 * grow, colour);
            }
}

// Three strips of ten digits: "digits1" 12 x 16 (gold) at y 0, "digitsRed" 12 x 16 at
// y 16, "weapondigits" 7 x 9 (white) at y 32.
RgbPicture Digits() {
    RgbPicture p = picture::MakeRgb(120, 41, kKey);
    for (int d = 0; d < 10; ++d) {
        Digit(p, 12 * d, 0, d, 2, 0xFFF080, 0xE0A020);
        Digit(p, 12 * d, 16, d, 2, 0xFF8060, 0xC01010);
    }
    // Small digits: one pixel per dot.
    for (int d = 0; d < 10; ++d)
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (kDigitRows[d][r] & (16 >> c))
                    p.at(7 * d + 1 + c, 33 + r) = 0xFFFFFF;
    return p;
}

// Stone texture of the panel.
std::uint32_t Stone(int x, int y) {
    const double n =
        SmoothNoise(x / 7.0, y / 7.0, 11) * 0.6 + SmoothNoise(x / 2.5, y / 2.5, 12) * 0.4;
    return Lerp(0x2A2420, 0x6A6058, n);
}

// The panel: 800 x 114, the upper 58 rows transparent but for a carved rim; the lower 56
// are stone with sockets for the heart, the lives, the mini-map, six belt slots and the
// score.
RgbPicture Panel() {
    RgbPicture p = picture::MakeRgb(800, 114, kKey);
    for (int y = 50; y < 114; ++y)
        for (int x = 0; x < 800; ++x) {
            // A rim rising in arches over the sockets.
            const double arch = 4.0 * std::fabs(std::sin(x * 3.14159 / 110.0));
            if (y >= 58 - arch)
                p.at(x, y) = Stone(x, y);
        }
    for (int x = 0; x < 800; ++x) p.at(x, 57) = 0xC09040;
    auto socket = [&](int x, int y, int w, int h) {
        picture::FillRect(p, x, y, w, h, 0x141010);
        Frame(p, x - 2, y - 2, w + 4, h + 4, 2, 0xB08838);
    };
    socket(84, 60, 28, 28);   // heart at (90, 550) on screen: rows 64..
    socket(110, 76, 30, 20);  // lives
    socket(163, 58, 94, 50);  // mini-map (165..255, 545..590)
    for (int i = 0; i < 6; ++i) socket(276 + 55 * i, 60, 50, 50);
    socket(606, 66, 110, 24);  // score
    // A coin beside the score and a small heart mark beside the lives.
    FillDisc(p, 735, 78, 9, 0xE0B030);
    FillDisc(p, 735, 78, 6, 0xF8D860);
    return p;
}

// "heart_full" 24 x 24 at (0, 0), "select_weapon" 50 x 50 at (24, 0).
RgbPicture PanelSprites() {
    RgbPicture p = picture::MakeRgb(74, 50, kKey);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const double u = (x - 11.5) / 11.0, v = (y - 9.0) / 11.0;
            // The heart curve (u^2 + v^2 - 1)^3 - u^2 v^3 < 0, drawn upside down.
            const double a = u * u + v * v - 1.0;
            if (a * a * a + u * u * v * v * v < 0.0)
                p.at(x, y) = Lerp(0xFF6060, 0xA00010, y / 24.0);
        }
    Frame(p, 24, 0, 50, 50, 3, 0xFFE040);
    return p;
}

// 13 cells of 9 x 9 on black (the key): cell_present, cell_current, cell_key,
// cell_hasbeen, cell_teleport, then passage marks left, right, top, bottom and wall marks
// left, right, top, bottom.
RgbPicture MapCells() {
    RgbPicture p = picture::MakeRgb(117, 9, 0);
    picture::FillRect(p, 1, 1, 7, 7, 0x605850);  // present, not visited
    Frame(p, 9, 0, 9, 9, 1, 0xFFE040);           // current: a frame and a lamp
    picture::FillRect(p, 12, 3, 3, 3, 0xFFF060);
    FillDisc(p, 22, 4, 2, 0xFFD020);               // key
    picture::FillRect(p, 28, 1, 7, 7, 0xC0A878);   // visited
    FillDisc(p, 40, 4, 2, 0x40A0FF);               // teleport
    picture::FillRect(p, 45, 3, 1, 3, 0xE0D0A0);   // passage left
    picture::FillRect(p, 62, 3, 1, 3, 0xE0D0A0);   // passage right
    picture::FillRect(p, 66, 0, 3, 1, 0xE0D0A0);   // passage top
    picture::FillRect(p, 75, 8, 3, 1, 0xE0D0A0);   // passage bottom
    picture::FillRect(p, 81, 0, 1, 9, 0x301808);   // wall left
    picture::FillRect(p, 98, 0, 1, 9, 0x301808);   // wall right
    picture::FillRect(p, 99, 0, 9, 1, 0x301808);   // wall top
    picture::FillRect(p, 108, 8, 9, 1, 0x301808);  // wall bottom
    return p;
}

// Parchment with burnt edges; magenta outside the rounded sheet.
RgbPicture Parchment(int w, int h, int seed) {
    RgbPicture p = picture::MakeRgb(w, h, kKey);
    const double rx = w / 2.0 - 4, ry = h / 2.0 - 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x - w / 2.0) / rx, dy = (y - h / 2.0) / ry;
            const double d =
                std::pow(std::pow(std::fabs(dx), 8) + std::pow(std::fabs(dy), 8), 0.125);
            const double n = SmoothNoise(x / 30.0, y / 30.0, seed) * 0.5 +
                             SmoothNoise(x / 6.0, y / 6.0, seed + 1) * 0.2;
            if (d > 1.0 + (n - 0.35) * 0.04)
                continue;
            std::uint32_t c = Lerp(0xF0DCA8, 0xC8A868, n);
            if (d > 0.93)
                c = Lerp(c, 0x5A3A18, (d - 0.93) / 0.07);
            p.at(x, y) = c;
        }
    return p;
}

// "message" at (0, 0): a speech bubble of 48 x 40 with three dots.
RgbPicture Sprites() {
    RgbPicture p = picture::MakeRgb(48, 40, kKey);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 48; ++x) {
            const double dx = (x - 23.5) / 23.0, dy = (y - 14.5) / 14.0;
            if (dx * dx + dy * dy <= 1.0)
                p.at(x, y) = dx * dx + dy * dy > 0.8 ? 0x503010 : 0xFFF8E0;
        }
    for (int y = 28; y < 40; ++y)
        for (int x = 18; x < 18 + (40 - y) / 2; ++x) p.at(x, y) = 0xFFF8E0;
    for (int i = 0; i < 3; ++i) FillDisc(p, 13 + 11 * i, 15, 3, 0x503010);
    return p;
}

// Fire balls: six 64 x 64 frames at y 0, six 32 x 32 from x 384, six 16 x 16 from x 384 at
// y 32 (frames grow and fade).
RgbPicture Explode() {
    RgbPicture p = picture::MakeRgb(576, 64, kKey);
    auto ball = [&](int x0, int y0, int size, int f) {
        const double r = size * (0.2 + 0.06 * f);
        const double c = size / 2.0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const double d = std::hypot(x - c + 0.5, y - c + 0.5) / r;
                const double n = SmoothNoise((x0 + x) / 5.0, (y0 + y) / 5.0, 21 + f);
                if (d + (n - 0.5) * 0.5 > 1.0)
                    continue;
                const std::uint32_t hot = Lerp(0xFFFFC0, 0xFFA020, d);
                p.at(x0 + x, y0 + y) = Lerp(hot, 0x802010, f / 6.0 + d * 0.3);
            }
    };
    for (int f = 0; f < 6; ++f) {
        ball(64 * f, 0, 64, f);
        ball(384 + 32 * f, 0, 32, f);
        ball(384 + 16 * f, 32, 16, f);
    }
    return p;
}

// Stars of 12 x 12, six frames that twinkle and shrink.
RgbPicture Stars() {
    RgbPicture p = picture::MakeRgb(72, 12, kKey);
    for (int f = 0; f < 6; ++f) {
        const int len = 6 - f / 2;
        for (int i = -len; i <= len; ++i) {
            p.at(12 * f + 6 + i, 6) = 0xFFFFA0;
            p.at(12 * f + 6, 6 + std::clamp(i, -5, 5)) = 0xFFFFA0;
        }
        FillDisc(p, 12 * f + 6, 6, 1.5, 0xFFFFFF);
    }
    return p;
}

RgbPicture BossBar(bool full) {
    RgbPicture p = picture::MakeRgb(full ? 360 : 400, 40, 0x201010);
    if (full) {
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 360; ++x)
                p.at(x, y) = Lerp(0xFF4030, 0x600808, std::fabs(y - 14) / 26.0);
    } else {
        Frame(p, 0, 0, 400, 40, 4, 0xC0A040);
        Frame(p, 18, 4, 364, 32, 2, 0x604010);
    }
    return p;
}

// Belt icons of 48 x 28: a bowl, a hammer, a pin and five rings.
RgbPicture BeltIcon(int kind, std::uint32_t colour) {
    RgbPicture p = picture::MakeRgb(48, 28, 0x181410);
    Frame(p, 0, 0, 48, 28, 1, 0x504030);
    switch (kind) {
        case 0:  // bowl
            for (int y = 10; y < 22; ++y)
                for (int x = 10; x < 38; ++x)
                    if (std::hypot((x - 24) / 14.0, (y - 10) / 12.0) <= 1.0)
                        p.at(x, y) = Lerp(colour, 0x402010, (y - 10) / 14.0);
            picture::FillRect(p, 10, 9, 28, 2, 0x80E0FF);
            break;
        case 1:  // hammer
            picture::FillRect(p, 22, 8, 4, 17, 0x805030);
            picture::FillRect(p, 14, 4, 20, 7, colour);
            break;
        case 2:  // pin
            picture::FillRect(p, 23, 8, 2, 16, 0xD0D0D0);
            FillDisc(p, 24, 7, 4, colour);
            break;
        default:  // ring with a gem
            for (int y = 0; y < 28; ++y)
                for (int x = 0; x < 48; ++x) {
                    const double d = std::hypot(x - 24, (y - 16) * 1.2);
                    if (d >= 6 && d <= 9)
                        p.at(x, y) = 0xE0B030;
                }
            FillDisc(p, 24, 7, 4, colour);
            break;
    }
    return p;
}

// An orc of 48 x 48 facing right: green skin, tusks, a club; phase moves the legs or the
// club. Mirrored for the left-facing row.
RgbPicture Orc(int phase, bool strike, bool mirror) {
    RgbPicture p = picture::MakeRgb(48, 48, kKey);
    picture::FillRect(p, 16, 18, 16, 16, 0x705030);  // leather
    FillDisc(p, 24, 12, 8, 0x50A040);                // head
    picture::FillRect(p, 20, 9, 3, 3, 0xFFFF40);     // eyes
    picture::FillRect(p, 27, 9, 3, 3, 0xFFFF40);
    picture::FillRect(p, 20, 16, 2, 3, 0xFFFFF0);  // tusks
    picture::FillRect(p, 28, 16, 2, 3, 0xFFFFF0);
    const int swing = (phase % 2) * 4 - 2;
    picture::FillRect(p, 17 + swing, 34, 6, 14, 0x306020);
    picture::FillRect(p, 26 - swing, 34, 6, 14, 0x306020);
    if (strike)
        picture::FillRect(p, 32, 8 + phase * 8, 14, 6, 0x806040);
    else
        picture::FillRect(p, 32, 20, 5, 16, 0x806040);
    if (mirror)
        for (int y = 0; y < 48; ++y)
            std::reverse(p.pixels.begin() + y * 48, p.pixels.begin() + (y + 1) * 48);
    return p;
}

// A bat of 48 x 32: a dark body with wings up or down.
RgbPicture Bat(int phase) {
    RgbPicture p = picture::MakeRgb(48, 32, kKey);
    FillDisc(p, 24, 16, 6, 0x402838);
    picture::FillRect(p, 21, 13, 2, 2, 0xFF3030);
    picture::FillRect(p, 26, 13, 2, 2, 0xFF3030);
    for (int x = 0; x < 18; ++x) {
        const int lift = phase == 0 ? -x / 2 : x / 3;
        const int h = 6 - x / 4;
        picture::FillRect(p, 24 - 6 - x, 14 + lift, 1, h, 0x5A3850);
        picture::FillRect(p, 24 + 5 + x, 14 + lift, 1, h, 0x5A3850);
    }
    return p;
}

// A lift of 128 x 32: planks on an iron frame, the chains' rings at both ends.
RgbPicture Lift() {
    RgbPicture p = picture::MakeRgb(128, 32, kKey);
    for (int y = 8; y < 24; ++y)
        for (int x = 0; x < 128; ++x) {
            const double grain = SmoothNoise(x / 9.0, y / 2.0, 51);
            p.at(x, y) = Lerp(0x7A4A20, 0xB07838, grain);
            if (x % 32 == 0)
                p.at(x, y) = 0x3A2010;
        }
    Frame(p, 0, 6, 128, 20, 2, 0x505058);
    for (int i = 0; i < 2; ++i) {
        const int cx = i == 0 ? 10 : 117;
        for (int y = 0; y < 8; ++y)
            for (int x = cx - 3; x <= cx + 3; ++x)
                if (std::abs(std::hypot(x - cx, y - 3.5) - 3.0) < 1.0)
                    p.at(x, y) = 0x808088;
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kr2gamepics OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<picture::OutputFile> files = {
        {"fonts/digits.pcx", picture::WritePcx24(Digits())},
        {"panel/panel.bmp", picture::WriteBmp24(Panel())},
        {"panel/PanelSprites.bmp", picture::WriteBmp24(PanelSprites())},
        {"map/cells.bmp", picture::WriteBmp24(MapCells())},
        {"map/gamemap.bmp", picture::WriteBmp24(Parchment(800, 544, 31))},
        {"map/message.bmp", picture::WriteBmp24(Parchment(640, 460, 41))},
        {"sprites/sprites.bmp", picture::WriteBmp24(Sprites())},
        {"explode.pcx", picture::WritePcx24(Explode())},
        {"Stars.bmp", picture::WriteBmp24(Stars())},
        {"Pics/boss_hp.jpg", picture::WriteJpeg(BossBar(true), 90)},
        {"Pics/boss_hpmax.jpg", picture::WriteJpeg(BossBar(false), 90)},
        {"Lifts/Lift1.bmp", picture::WriteBmp24(Lift())},
    };
    const struct {
        const char* name;
        int kind;
        std::uint32_t colour;
    } icons[] = {{"Bowl", 0, 0xA06030},     {"Hammer", 1, 0x909098},   {"pin", 2, 0xE03030},
                 {"ring0011", 3, 0xF0C020}, {"ring0022", 3, 0xC0C0D0}, {"ring0033", 3, 0x40C060},
                 {"ring0044", 3, 0x4060E0}, {"ring0055", 3, 0xE04040}};
    for (const auto& icon : icons)
        files.push_back({std::string("Shop/Icons/") + icon.name + ".bmp",
                         picture::WriteBmp24(BeltIcon(icon.kind, icon.colour))});
    // The orc: orc01..02 walking, orc03..05 striking, facing right; orc06..10 mirrored.
    for (int mirror = 0; mirror < 2; ++mirror)
        for (int f = 0; f < 5; ++f)
            files.push_back({"Creatures/Orc/orc" + std::string(f + 5 * mirror + 1 < 10 ? "0" : "") +
                                 std::to_string(f + 5 * mirror + 1) + ".bmp",
                             picture::WriteBmp24(Orc(f < 2 ? f : f - 2, f >= 2, mirror != 0))});
    for (int f = 0; f < 2; ++f)
        files.push_back(
            {"Creatures/Bat/bat0" + std::to_string(f + 1) + ".bmp", picture::WriteBmp24(Bat(f))});
    return picture::WriteOutputFiles("kr2gamepics", dir, files) ? 0 : 1;
}
