#pragma once
// Decoded pictures: PCX, BMP, TGA and JPEG files read whole through LoadDataFile, chosen by
// their first bytes, and converted copies of them.
//
// Pixels are width x height x (bits / 8) bytes, rows top to bottom without gaps: 8 bits are
// palette indices (palette of 256 words 0x..RRGGBB), 16 bits are display pixels (5-6-5 or
// 5-5-5 by Is555), 32 bits are 0xAARRGGBB words. The Bitmap owns both buffers.
//
// Every decoder checks its reads against the file size and accepts only sizes of
// 1..MaxBitmapSide on each side; a damaged file gives 0 and an empty Bitmap.
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int MaxBitmapSide = 8192;

// When set, a missing picture file is logged. Bitmap::Load sets it again after every call.
extern int ReportMissingBitmaps;

class Bitmap {
public:
    Bitmap() = default;
    ~Bitmap() { Free(); }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // Sets the fields and allocates zeroed pixels (and a zeroed palette for 8 bits). Bits
    // other than 8, 16, 32 or a side outside 1..MaxBitmapSide leave the Bitmap empty.
    void Allocate(int w, int h, int bitsPerPixel);
    void Reallocate(int w, int h, int bitsPerPixel) {
        Free();
        Allocate(w, h, bitsPerPixel);
    }
    void Free();

    // Frees the contents, then loads and decodes a data file; 1 or 0.
    int Load(const char* path);

    // Fills this Bitmap (already allocated at its target size and depth) from source: a
    // plain copy at the same depth and size, otherwise a box filter. An 8-bit target or a
    // same-depth copy between different sizes is refused (no change).
    void Convert(const Bitmap& source);

    // 32-bit Bitmaps only: every pixel's alpha from the source pixel at the same index
    // ((r + g + b) / 3 of an 8-bit source's palette entry, or a 32-bit source's alpha);
    // pixels past the end of a smaller source get 255.
    void SetAlpha(const Bitmap& source);

    // The pixel words of a 16- or 32-bit Bitmap (tests and tools).
    std::uint16_t Pixel16(int x, int y) const;
    std::uint32_t Pixel32(int x, int y) const;

    int width = 0;
    int height = 0;
    int bits = 0;
    std::uint32_t* palette = nullptr;  // 256 entries, 8 bits only
    std::uint8_t* pixels = nullptr;
    int byteCount = 0;

private:
    std::vector<std::uint32_t> paletteStore_;
    std::vector<std::uint8_t> pixelStore_;
};

// Chooses the decoder by the first bytes: 0x0A PCX, "BM" BMP, "JFIF" at byte 6 JPEG, any
// other TGA. 1 on success, 0 (and an empty Bitmap) on failure.
int DecodeImage(const std::uint8_t* data, std::size_t size, Bitmap& out);
int DecodePcx(const std::uint8_t* data, std::size_t size, Bitmap& out);
int DecodeBmp(const std::uint8_t* data, std::size_t size, Bitmap& out);
int DecodeTga(const std::uint8_t* data, std::size_t size, Bitmap& out);
int DecodeJpeg(const std::uint8_t* data, std::size_t size, Bitmap& out);
