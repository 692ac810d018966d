// pwpicture: draws Pelliwhirl's demo pictures by code and writes them as image files the
// 3D layer reads through DevIL: 32-bit TGA files (rows from the bottom) and one 24-bit BMP.
//
//   pwpicture DIR   writes DIR/graphics/loading.tga and the explosion pictures, the
//                   textures under DIR/textures and the glyph pictures of the bitmap fonts
//                   under DIR/fonts
//
// Names follow the game's convention: a picture the game asks for as "x.bmp" is read from
// the member "x.tga", whatever format its bytes are in.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileIO.h"
#include "tools/picture/PictureWriter.h"

namespace {

// Pictures drawn here are ARGB pictures of the shared picture writer.
struct Picture : picture::RgbPicture {
    Picture(int w, int h) : RgbPicture(picture::MakeRgb(w, h)) {}
    void Set(int x, int y, int r, int g, int b, int a = 255) {
        at(x, y) = std::uint32_t(a) << 24 | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 |
                   std::uint32_t(b);
    }
};

// 32-bit TGA with 8 alpha bits, rows from the bottom.
std::vector<std::uint8_t> Tga(const Picture& p) {
    return picture::WriteTga(p, 2, 32);
}

int Clamp(double v) {
    return v < 0 ? 0 : v > 255 ? 255 : int(v);
}

// The loading picture: a whirl of light on a disc that fades out at its rim.
Picture Loading() {
    const int side = 256;
    Picture p(side, side);
    const double c = (side - 1) / 2.0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double dx = (x - c) / c, dy = (y - c) / c;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double angle = std::atan2(dy, dx);
            const double arm = 0.5 + 0.5 * std::sin(angle * 3.0 + r * 9.0);
            const double glow = std::max(0.0, 1.0 - r);
            const int alpha = r >= 1.0 ? 0 : r > 0.85 ? Clamp((1.0 - r) / 0.15 * 255.0) : 255;
            p.Set(x, y, Clamp(40 + 215 * arm * glow), Clamp(60 + 120 * arm),
                  Clamp(120 + 135 * glow), alpha);
        }
    }
    return p;
}

// Brushed metal panels with rivets, opaque.
Picture Metal() {
    Picture p(128, 128);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            int v = 120 + ((x * 7 + y * 13) % 17) + ((y % 32 == 0 || x % 64 == 0) ? -50 : 0);
            const int rx = x % 64 - 6, ry = y % 32 - 6;
            if (rx * rx + ry * ry < 9) {
                v = 200;
            }
            p.Set(x, y, v, v, v + 10);
        }
    }
    return p;
}

// A soft round glow; its colour is white, its shape comes from the alpha map.
Picture Glow() {
    Picture p(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            p.Set(x, y, 255, 230, 160);
        }
    }
    return p;
}

// The glow's alpha map: the green channel is the alpha.
Picture GlowMask() {
    Picture p(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const double dx = (x - 31.5) / 31.5, dy = (y - 31.5) / 31.5;
            const int a = Clamp((1.0 - std::sqrt(dx * dx + dy * dy)) * 255.0);
            p.Set(x, y, a, a, a);
        }
    }
    return p;
}

// Smooth value noise on a wrapping lattice of the given period, 0 .. 1.
double LatticeValue(int x, int y, int period) {
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}
double ValueNoise(double x, double y, int period) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = LatticeValue(x0, y0, period), b = LatticeValue(x0 + 1, y0, period);
    const double c = LatticeValue(x0, y0 + 1, period), d = LatticeValue(x0 + 1, y0 + 1, period);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}
// Octaves of value noise that tile over the picture, 0 .. 1.
double Clouds(int x, int y, int size, int firstPeriod) {
    double sum = 0, weight = 0, amplitude = 1;
    for (int period = firstPeriod; period <= 64; period *= 2, amplitude *= 0.5) {
        sum += amplitude * ValueNoise(double(x) * period / size, double(y) * period / size, period);
        weight += amplitude;
    }
    return sum / weight;
}

// Deep space behind the stars: violet and teal nebula clouds over near-black, with a bright
// core left of the centre and a scatter of faint far stars; opaque.
Picture Nebula() {
    const int size = 256;
    Picture p(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double violet = std::pow(Clouds(x, y, size, 4), 3.0) * 2.2;
            const double teal = std::pow(Clouds(x + 97, y + 41, size, 2), 4.0) * 2.0;
            const double dx = (x - 100) / 70.0, dy = (y - 120) / 55.0;
            const double core = std::exp(-(dx * dx + dy * dy)) * 0.9 * violet;
            int r = Clamp((0.02 + violet * 0.55 + core * 0.9) * 255.0);
            int g = Clamp((0.02 + teal * 0.35 + core * 0.4) * 255.0);
            int b = Clamp((0.06 + violet * 0.7 + teal * 0.55 + core * 0.8) * 255.0);
            if (LatticeValue(x * 7 + 3, y * 11 + 5, 1 << 20) > 0.996) {
                r = g = b = 200;
            }
            p.Set(x, y, r, g, b);
        }
    }
    return p;
}

// A grille for the metal: holes that a colour key cuts out (alpha map of only 0 and 255).
Picture GrilleMask() {
    Picture p(128, 128);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const int v = (x % 16 < 4 || y % 16 < 4) ? 255 : 0;
            p.Set(x, y, v, v, v);
        }
    }
    return p;
}

// A checker with a red top row, stored as a BMP.
Picture Checker() {
    Picture p(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool dark = ((x / 8) + (y / 8)) % 2 != 0;
            p.Set(x, y, dark ? 30 : 220, dark ? 40 : 210, dark ? 90 : 60);
        }
    }
    for (int x = 0; x < 64; ++x) {
        p.Set(x, 0, 255, 0, 0);
    }
    return p;
}

// Glyphs of the bitmap fonts: 5 x 7 dot patterns, one string of 35 dots per character
// ('#' lit), drawn white on black into square pictures (the picture is its own alpha map).
struct GlyphPattern {
    char c;
    const char* dots;
};
constexpr GlyphPattern kGlyphs[] = {
    {'A', ".###.#...##...#######...##...##...#"}, {'B', "####.#...##...#####.#...##...#####."},
    {'C', ".###.#...##....#....#....#...#.###."}, {'D', "####.#...##...##...##...##...#####."},
    {'E', "######....#....####.#....#....#####"}, {'F', "######....#....####.#....#....#...."},
    {'G', ".###.#...##....#.####...##...#.###."}, {'H', "#...##...##...#######...##...##...#"},
    {'I', ".###...#....#....#....#....#...###."}, {'J', "..###...#....#....#....#.#..#..##.."},
    {'K', "#...##..#.#.#..##...#.#..#..#.#...#"}, {'L', "#....#....#....#....#....#....#####"},
    {'M', "#...###.###.#.##...##...##...##...#"}, {'N', "#...###..##.#.##..###...##...##...#"},
    {'O', ".###.#...##...##...##...##...#.###."}, {'P', "####.#...##...#####.#....#....#...."},
    {'Q', ".###.#...##...##...##.#.##..#..##.#"}, {'R', "####.#...##...#####.#.#..#..#.#...#"},
    {'S', ".####.....#.....###.....#....#####."}, {'T', "#####..#....#....#....#....#....#.."},
    {'U', "#...##...##...##...##...##...#.###."}, {'V', "#...##...##...##...##...#.#.#...#.."},
    {'W', "#...##...##...##.#.##.#.##.#.#.#.#."}, {'X', "#...##...#.#.#...#...#.#.#...##...#"},
    {'Y', "#...##...#.#.#...#....#....#....#.."}, {'Z', "#####....#...#...#...#...#....#####"},
    {'0', ".###.#...##..###.#.###..##...#.###."}, {'1', "..#...##....#....#....#....#...###."},
    {'2', ".###.#...#....#...#...#...#...#####"}, {'3', "#####...#...#.....#.....##...#.###."},
    {'4', "...#...##..#.#.#..#.#####...#....#."}, {'5', "######....####.....#....##...#.###."},
    {'6', "..##..#...#....####.#...##...#.###."}, {'7', "#####....#...#...#...#....#....#..."},
    {'8', ".###.#...##...#.###.#...##...#.###."}, {'9', ".###.#...##...#.####....#...#..##.."},
    {'-', "...............#####..............."}, {'!', "..#....#....#....#....#.........#.."},
};

// One glyph: its dots as 4 x 4 blocks centred in a 32 x 32 picture.
Picture Glyph(const char* dots) {
    Picture p(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            p.Set(x, y, 0, 0, 0);
        }
    }
    for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 5; ++col) {
            if (dots[row * 5 + col] != '#') {
                continue;
            }
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 4; ++x) {
                    p.Set(6 + col * 4 + x, 2 + row * 4 + y, 255, 255, 255);
                }
            }
        }
    }
    return p;
}

// The loading font's "A": a ring of light, drawn while a screen loads.
Picture LoadingGlyph() {
    Picture p(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const double dx = (x - 31.5) / 31.5, dy = (y - 31.5) / 31.5;
            const double r = std::sqrt(dx * dx + dy * dy);
            const int v = Clamp((1.0 - std::fabs(r - 0.7) / 0.25) * 255.0);
            p.Set(x, y, v, v, v);
        }
    }
    return p;
}

// The loading font's "B": the words GAME OVER in two rows of glyph dots.
Picture GameOverGlyph() {
    Picture p(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            p.Set(x, y, 0, 0, 0);
        }
    }
    const char* rows[2] = {"GAME", "OVER"};
    for (int r = 0; r < 2; ++r) {
        for (int k = 0; k < 4; ++k) {
            const char* dots = nullptr;
            for (const GlyphPattern& g : kGlyphs) {
                if (g.c == rows[r][k]) {
                    dots = g.dots;
                }
            }
            for (int i = 0; dots && i < 35; ++i) {
                if (dots[i] != '#') {
                    continue;
                }
                const int x0 = 4 + k * 15 + (i % 5) * 2, y0 = 12 + r * 22 + (i / 5) * 2;
                for (int y = 0; y < 2; ++y) {
                    for (int x = 0; x < 2; ++x) {
                        p.Set(x0 + x, y0 + y, 255, 255, 255);
                    }
                }
            }
        }
    }
    return p;
}

// An explosion colour picture: a grainy flame of the bank's colour, opaque; the game takes
// its alpha from a mask picture.
Picture ExplosionColour(int r, int g, int b) {
    const int side = 32;
    Picture p(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double grain = 0.75 + 0.25 * std::sin(x * 1.7 + y * 2.3);
            p.Set(x, y, Clamp(r * grain), Clamp(g * grain), Clamp(b * grain));
        }
    }
    return p;
}

// An explosion mask: red falls from 255 at the centre to 0 at the rim (the alpha to come).
Picture ExplosionMask(double sharpness) {
    const int side = 32;
    Picture p(side, side);
    const double c = (side - 1) / 2.0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double r = std::sqrt((x - c) * (x - c) + (y - c) * (y - c)) / c;
            const int v = Clamp(255.0 * std::pow(std::max(0.0, 1.0 - r), sharpness));
            p.Set(x, y, v, v, v);
        }
    }
    return p;
}

bool Write(const std::filesystem::path& dir, const std::string& name,
           const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path = dir / name;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (!platform::WriteFileAtomic(path.string(), bytes)) {
        std::fprintf(stderr, "pwpicture: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: pwpicture DIR\n", stderr);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    bool ok = Write(dir, "graphics/loading.tga", Tga(Loading()));
    ok = Write(dir, "textures/metal.tga", Tga(Metal())) && ok;
    ok = Write(dir, "textures/glow.tga", Tga(Glow())) && ok;
    ok = Write(dir, "textures/glowmask.tga", Tga(GlowMask())) && ok;
    ok = Write(dir, "textures/grillemask.tga", Tga(GrilleMask())) && ok;
    ok = Write(dir, "textures/nebula.tga", Tga(Nebula())) && ok;
    // Asked for as "checker.bmp": a BMP's bytes under the member name DevIL's caller reads.
    ok = Write(dir, "textures/checker.tga", picture::WriteBmp24(Checker())) && ok;
    // Glyph pictures "fonts\<face><c>.bmp", read from the members "<face><c>.tga".
    for (const GlyphPattern& g : kGlyphs) {
        ok = Write(dir, std::string("fonts/big") + g.c + ".tga", Tga(Glyph(g.dots))) && ok;
    }
    ok = Write(dir, "fonts/loadingA.tga", Tga(LoadingGlyph())) && ok;
    ok = Write(dir, "fonts/loadingB.tga", Tga(GameOverGlyph())) && ok;
    // The explosion banks' colour and mask pictures, "graphics\<name>.bmp".
    struct Flame {
        const char* name;
        int r, g, b;
    };
    const Flame flames[] = {{"eb", 170, 170, 170}, {"ed", 255, 150, 40},  {"er", 255, 50, 40},
                            {"eg", 60, 255, 80},   {"ebl", 70, 110, 255}, {"ey", 255, 240, 60},
                            {"ep", 200, 70, 255},  {"ec", 60, 240, 255},  {"ed2", 255, 255, 255}};
    for (const Flame& f : flames) {
        ok = Write(dir, std::string("graphics/") + f.name + ".tga",
                   Tga(ExplosionColour(f.r, f.g, f.b))) &&
             ok;
    }
    ok = Write(dir, "graphics/em.tga", Tga(ExplosionMask(1.0))) && ok;
    ok = Write(dir, "graphics/ed2m.tga", Tga(ExplosionMask(2.0))) && ok;
    return ok ? 0 : 1;
}
