#pragma once
// Writers of the picture formats the game reads, for the demo data and the test fixtures:
// PCX (1 plane with palette, 3 planes), BMP (8 and 24 bit, bottom-up), TGA (types 2 and
// 10 at 16, 24 or 32 bits) and JPEG/JFIF (libjpeg-turbo). Pictures are drawn by code.
#include <array>
#include <cstdint>
#include <vector>

namespace picture {

// Palette indices with a palette of 0x00RRGGBB entries.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;  // rows top to bottom
    std::array<std::uint32_t, 256> palette{};
};

// 0xAARRGGBB pixels, rows top to bottom (alpha is written only by 32-bit TGA).
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

RgbPicture MakeRgb(int width, int height, std::uint32_t fill = 0);
IndexedPicture MakeIndexed(int width, int height);

// Lines are padded to an even byte count, as PCX writers do.
std::vector<std::uint8_t> WritePcx8(const IndexedPicture& picture);
std::vector<std::uint8_t> WritePcx24(const RgbPicture& picture);
// colorsUsed 0 writes all 256 palette entries.
std::vector<std::uint8_t> WriteBmp8(const IndexedPicture& picture, int colorsUsed = 0);
std::vector<std::uint8_t> WriteBmp24(const RgbPicture& picture);
// type 2 (raw) or 10 (run-length); depth 16 (A1R5G5B5), 24 or 32. Rows bottom-up.
std::vector<std::uint8_t> WriteTga(const RgbPicture& picture, int type, int depth);
// A JFIF file; grey writes one component (the mean of the channels).
std::vector<std::uint8_t> WriteJpeg(const RgbPicture& picture, int quality, bool grey = false);

// Drawing helpers for the demo pictures.
void FillRect(RgbPicture& p, int x, int y, int w, int h, std::uint32_t colour);
void VerticalGradient(RgbPicture& p, std::uint32_t top, std::uint32_t bottom);
void Checker(RgbPicture& p, int cell, std::uint32_t a, std::uint32_t b);
// The pixels within r of (cx, cy), cut to the picture.
void FillDisc(RgbPicture& p, double cx, double cy, double r, std::uint32_t colour);

}  // namespace picture
