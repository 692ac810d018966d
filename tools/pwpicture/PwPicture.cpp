// pwpicture: draws Pelliwhirl's demo pictures by code and writes them as image files the
// 3D layer reads through DevIL: 32-bit TGA files (rows from the bottom) and one 24-bit BMP.
//
//   pwpicture DIR   writes DIR/graphics/loading.tga and the textures under DIR/textures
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

namespace {

struct Picture {
    int width, height;
    std::vector<std::uint8_t> rgba;  // rows from the top
    Picture(int w, int h) : width(w), height(h), rgba(std::size_t(w) * h * 4, 0) {}
    void Set(int x, int y, int r, int g, int b, int a = 255) {
        std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
        p[0] = std::uint8_t(r), p[1] = std::uint8_t(g), p[2] = std::uint8_t(b),
        p[3] = std::uint8_t(a);
    }
};

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

std::vector<std::uint8_t> Tga(const Picture& p) {
    std::vector<std::uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Put16(out, unsigned(p.width));
    Put16(out, unsigned(p.height));
    out.push_back(32);
    out.push_back(8);  // 8 alpha bits, bottom-left origin
    for (int y = p.height - 1; y >= 0; --y) {
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* s = &p.rgba[(std::size_t(y) * p.width + x) * 4];
            out.insert(out.end(), {s[2], s[1], s[0], s[3]});
        }
    }
    return out;
}

std::vector<std::uint8_t> Bmp(const Picture& p) {
    const std::uint32_t rowBytes = (std::uint32_t(p.width) * 3 + 3) & ~3u;
    const std::uint32_t pixels = rowBytes * std::uint32_t(p.height);
    std::vector<std::uint8_t> out = {'B', 'M'};
    Put32(out, 54 + pixels);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, std::uint32_t(p.width));
    Put32(out, std::uint32_t(p.height));  // positive: rows from the bottom
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, pixels);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = p.height - 1; y >= 0; --y) {
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* s = &p.rgba[(std::size_t(y) * p.width + x) * 4];
            out.insert(out.end(), {s[2], s[1], s[0]});
        }
        out.resize(out.size() + (rowBytes - std::uint32_t(p.width) * 3), 0);
    }
    return out;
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
    // Asked for as "checker.bmp": a BMP's bytes under the member name DevIL's caller reads.
    ok = Write(dir, "textures/checker.tga", Bmp(Checker())) && ok;
    return ok ? 0 : 1;
}
