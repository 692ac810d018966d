#include "Engine/Graphics/Blending.h"

std::uint32_t RgbTo16Red[256];
std::uint32_t RgbTo16Green[256];
std::uint32_t RgbTo16Blue[256];
std::uint32_t Color16To32[65536];

void BuildColorTables(int is555) {
    for (std::uint32_t i = 0; i < 256; ++i) {
        if (is555) {
            RgbTo16Red[i] = (i & ~7u) << 7;
            RgbTo16Green[i] = (i & ~7u) << 2;
        } else {
            RgbTo16Red[i] = (i & ~7u) << 8;
            RgbTo16Green[i] = (i & ~3u) << 3;
        }
        RgbTo16Blue[i] = i >> 3;
    }
    for (std::uint32_t p = 0; p < 65536; ++p) {
        std::uint32_t r, g;
        if (is555) {
            r = ((p >> 10) & 31) * 8;
            g = ((p >> 5) & 31) * 8;
        } else {
            r = ((p >> 11) & 31) * 8;
            g = ((p >> 5) & 63) * 4;
        }
        const std::uint32_t b = (p & 31) * 8;
        Color16To32[p] = r << 16 | g << 8 | b;
    }
}

bool ClipBlitRect(int& x, int& y, platform::Rect& src) {
    if (x < 0) {
        src.left -= x;
        x = 0;
    }
    if (x + (src.right - src.left) > PlayfieldWidth) {
        src.right = src.left - x + PlayfieldWidth;
    }
    if (y < 0) {
        src.top -= y;
        y = 0;
    }
    if (y + (src.bottom - src.top) > PlayfieldHeight) {
        src.bottom = src.top - y + PlayfieldHeight;
    }
    return src.right > src.left && src.bottom > src.top;
}
