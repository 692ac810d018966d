#pragma once
// Test images for the 3D layer: uncompressed 32-bit TGA files and an archive holding them.
#include <cstdint>
#include <string>
#include <vector>

#include "render3d/ResourceArchive.h"

namespace r3dtest {

// RGBA pixels, rows from the top of the picture.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    void Set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
        std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
};

inline Picture MakePicture(int w, int h, std::uint8_t r = 0, std::uint8_t g = 0, std::uint8_t b = 0,
                           std::uint8_t a = 255) {
    Picture p{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            p.Set(x, y, r, g, b, a);
        }
    }
    return p;
}

// A 32-bit TGA with its rows stored from the bottom (the usual origin).
inline std::vector<std::uint8_t> Tga(const Picture& p) {
    std::vector<std::uint8_t> out(18, 0);
    out[2] = 2;
    out[12] = std::uint8_t(p.width), out[13] = std::uint8_t(p.width >> 8);
    out[14] = std::uint8_t(p.height), out[15] = std::uint8_t(p.height >> 8);
    out[16] = 32;
    out[17] = 8;  // 8 alpha bits, bottom-left origin
    for (int y = p.height - 1; y >= 0; --y) {
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* s = &p.rgba[(std::size_t(y) * p.width + x) * 4];
            out.insert(out.end(), {s[2], s[1], s[0], s[3]});
        }
    }
    return out;
}

// Makes the process's archive hold exactly these members.
inline void UseArchive(const std::vector<ArchiveMember>& members) {
    std::vector<std::uint8_t> index, data;
    BuildArchive(members, index, data);
    _wad_Archive() = ParseArchive(index, data);
    _wad_Archive().loaded = true;
}

}  // namespace r3dtest
