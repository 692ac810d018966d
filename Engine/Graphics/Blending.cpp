/*
 * Builds the lookup tables that pack and unpack 16-bit pixels, and clips sprite blits to the
 * playfield. The tables hold zeros until BuildColorTables has run, and must be rebuilt when the
 * pixel format changes.
 */
#include "Engine/Graphics/Blending.h"

#include <climits>

std::uint32_t RgbTo16Red[256];
std::uint32_t RgbTo16Green[256];
std::uint32_t RgbTo16Blue[256];
std::uint32_t Color16To32[65536];

namespace {
int tablesFormat555 = 0;
}  // namespace

int ColorTablesFormat555() {
    return tablesFormat555;
}

void BuildColorTables(int is555) {
    tablesFormat555 = is555 ? 1 : 0;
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
        // Channels are not stretched to 255: white in 5-6-5 unpacks to 0xF8FCF8.
        Color16To32[p] = r << 16 | g << 8 | b;
    }
}

bool ClipBlitRect(int& x, int& y, platform::Rect& src) {
    // Worked in 64 bits: sprite rectangles come from data files and may hold any int.
    std::int64_t cx = x, cy = y;
    std::int64_t left = src.left, top = src.top, right = src.right, bottom = src.bottom;
    // A sprite 50 wide at x = -10 moves to x = 0 and loses 10 source columns on the left. This
    // goes before the right edge test, which needs the width that remains.
    if (cx < 0) {
        left -= cx;
        cx = 0;
    }
    if (cx + (right - left) > PlayfieldWidth) {
        right = left - cx + PlayfieldWidth;
    }
    if (cy < 0) {
        top -= cy;
        cy = 0;
    }
    if (cy + (bottom - top) > PlayfieldHeight) {
        bottom = top - cy + PlayfieldHeight;
    }
    const auto fits = [](std::int64_t v) { return v >= INT_MIN && v <= INT_MAX; };
    if (!fits(cx) || !fits(cy) || !fits(left) || !fits(top) || !fits(right) || !fits(bottom)) {
        return false;  // nothing of it can be drawn; the caller's values stay
    }
    x = static_cast<int>(cx);
    y = static_cast<int>(cy);
    src = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
           static_cast<int>(bottom)};
    // A sprite wholly outside ends with crossed edges: at x = -60 with source 0..50, left becomes
    // 60 and right stays 50. The caller's values have been changed by then.
    return src.right > src.left && src.bottom > src.top;
}
