#pragma once
// Colour conversions for software drawing on 16-bit pixels, and the clipping of sprite
// blits to the playfield. The tables are built for the display format by Graphics::Init
// (BuildColorTables); blending code unpacks a pixel through Color16To32, mixes 0..255
// channels and packs the result through the RgbTo16 tables.
#include <cstdint>

#include "platform/Surface.h"

// Per-channel packing tables: red, green and blue byte to their bits of a 16-bit pixel.
extern std::uint32_t RgbTo16Red[256];
extern std::uint32_t RgbTo16Green[256];
extern std::uint32_t RgbTo16Blue[256];
// Every 16-bit pixel as 0x00RRGGBB, 8-bit channels with the low bits zero.
extern std::uint32_t Color16To32[65536];

// Fills the tables for 5-5-5 (is555 set) or 5-6-5.
void BuildColorTables(int is555);
// The format of the last BuildColorTables: 1 for 5-5-5, 0 for 5-6-5. Code that packs and
// unpacks by shifts in place of the tables follows it.
int ColorTablesFormat555();

// 0x00RRGGBB to a display pixel.
inline std::uint16_t RgbTo16(std::uint32_t colour) {
    return static_cast<std::uint16_t>(RgbTo16Red[(colour >> 16) & 0xFF] |
                                      RgbTo16Green[(colour >> 8) & 0xFF] |
                                      RgbTo16Blue[colour & 0xFF]);
}

// The world's drawing area: the display less the 56-pixel panel.
inline constexpr int PlayfieldWidth = 800;
inline constexpr int PlayfieldHeight = 544;

// Clips a blit of src to (x, y) against the playfield, moving the source edges. Returns
// false when nothing is left to draw; callers then skip the blit. The source sheet's own
// bounds are left to the blitter.
bool ClipBlitRect(int& x, int& y, platform::Rect& src);
