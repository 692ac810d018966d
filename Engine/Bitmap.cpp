/*
 * Decodes BMP, TGA, PCX and JPEG data held in memory into a Bitmap with tightly packed rows, top
 * row first. Bitmap::Load fetches a file and hands its bytes to DecodeImage, which picks a decoder
 * by the leading bytes. The BMP, TGA and PCX decoders check ranges through Reader before they
 * read, while JPEG goes through libjpeg with its own error path. Each decoder empties the output
 * first and leaves it empty when it returns 0. Results are 8 bit with a palette, 16 bit in the
 * display's format, or 32 bit; Convert changes the depth or size, and SetAlpha fills in the top
 * byte of 32-bit pixels.
 */
#include "Engine/Bitmap.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <jpeglib.h>
// clang-format on

#include <cassert>
#include <csetjmp>
#include <cstring>

#include "Engine/DataFile.h"
#include "Engine/Graphics/PixelFormat.h"
#include "Engine/Log.h"

// Works for a single call: Load reads the flag and puts it back to 1, so setting it to 0 silences
// the message for the next Load alone.
int ReportMissingBitmaps = 1;

namespace {

// Bounds-checked little-endian reads of the file bytes.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // Subtracting avoids the overflow that offset + count could have. With 100 bytes, offset 90
    // and count 20 fail because 20 > 10. The read methods below do no checks of their own, so
    // callers must ask here first.
    bool Has(std::size_t offset, std::size_t count) const {
        return offset <= size_ && count <= size_ - offset;
    }
    std::uint8_t U8(std::size_t o) const { return data_[o]; }
    std::uint16_t U16(std::size_t o) const {
        return static_cast<std::uint16_t>(data_[o] | data_[o + 1] << 8);
    }
    std::int16_t I16(std::size_t o) const { return static_cast<std::int16_t>(U16(o)); }
    std::uint32_t U32(std::size_t o) const {
        // Each byte is widened before the shift; as a plain int, a high byte shifted by 24 would
        // run into the sign bit.
        return std::uint32_t(data_[o]) | std::uint32_t(data_[o + 1]) << 8 |
               std::uint32_t(data_[o + 2]) << 16 | std::uint32_t(data_[o + 3]) << 24;
    }
    std::uint32_t U24(std::size_t o) const {
        return std::uint32_t(data_[o]) | std::uint32_t(data_[o + 1]) << 8 |
               std::uint32_t(data_[o + 2]) << 16;
    }
    const std::uint8_t* At(std::size_t o) const { return data_ + o; }
    std::size_t Size() const { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// The wide parameter takes signed and unsigned 32-bit sizes without changing their value, so
// negative BMP sizes and huge JPEG sizes are both refused, as is zero.
bool SideOk(long long v) {
    return v > 0 && v <= MaxBitmapSide;
}

// The pixel helpers go through memcpy because the buffers are addressed as bytes, which avoids
// alignment and aliasing trouble.
void Store32(std::uint8_t* p, std::uint32_t v) {
    std::memcpy(p, &v, 4);
}
void Store16(std::uint8_t* p, std::uint16_t v) {
    std::memcpy(p, &v, 2);
}
std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::uint16_t Load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// An A1R5G5B5 word in the display format.
std::uint16_t Argb1555ToDisplay(std::uint16_t p) {
    if (Is555) {
        return p & 0x7FFF;
    }
    // Red and green move up one bit to make room for the sixth green bit, which stays 0, and the
    // alpha bit is dropped. White 0x7FFF becomes 0xF800 | 0x07C0 | 0x1F = 0xFFDF.
    return static_cast<std::uint16_t>(((p & 0x7C00) << 1) | ((p & 0x03E0) << 1) | (p & 0x1F));
}

// Used once the output has been allocated, so that a file that breaks off midway does not leave a
// half-filled picture behind.
int Fail(Bitmap& out) {
    out.Free();
    return 0;
}

}  // namespace

void Bitmap::Allocate(int w, int h, int bitsPerPixel) {
    // A refused size or depth leaves the bitmap empty, so callers can test pixels for null
    // afterwards.
    if (!SideOk(w) || !SideOk(h) ||
        (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 32)) {
        Free();
        return;
    }
    width = w;
    height = h;
    bits = bitsPerPixel;
    byteCount = w * h * (bitsPerPixel / 8);
    // The buffer is zeroed, and assigning may move it, so pointers taken from pixels before this
    // call must not be kept.
    pixelStore_.assign(static_cast<std::size_t>(byteCount), 0);
    pixels = pixelStore_.data();
    if (bitsPerPixel == 8) {
        // The palette has the full 256 entries even if a file supplies fewer, so any index byte
        // stays inside it.
        paletteStore_.assign(256, 0);
        palette = paletteStore_.data();
    } else {
        paletteStore_.clear();
        palette = nullptr;
    }
}

void Bitmap::Free() {
    pixelStore_ = {};
    paletteStore_ = {};
    pixels = nullptr;
    palette = nullptr;
    width = height = bits = byteCount = 0;
}

int Bitmap::Load(const char* path) {
    Free();
    const int report = ReportMissingBitmaps;
    // Reset before the file is opened, so the flag is back at 1 on both the failing and the
    // successful path.
    ReportMissingBitmaps = 1;
    DataFilePtr file(LoadDataFile(path));
    if (!file) {
        if (report) {
            LogPrint("Bitmap::Load( %s ) is absent\n", path);
        }
        return 0;
    }
    // The size is asked for without naming a file, so it must be read before anything else loads
    // one. A negative size becomes 0, which DecodeImage rejects.
    const int size = LastDataFileSize();
    return DecodeImage(reinterpret_cast<const std::uint8_t*>(file.get()),
                       static_cast<std::size_t>(size > 0 ? size : 0), *this);
}

std::uint16_t Bitmap::Pixel16(int x, int y) const {
    // Coordinates outside the picture, or a bitmap of another depth, read as 0 instead of touching
    // memory.
    if (bits != 16 || x < 0 || y < 0 || x >= width || y >= height) {
        return 0;
    }
    return Load16(pixels + (static_cast<std::size_t>(y) * width + x) * 2);
}

std::uint32_t Bitmap::Pixel32(int x, int y) const {
    if (bits != 32 || x < 0 || y < 0 || x >= width || y >= height) {
        return 0;
    }
    return Load32(pixels + (static_cast<std::size_t>(y) * width + x) * 4);
}

// The target must already be allocated, as its size and depth say what to produce. Equal depths
// are a plain copy and need equal sizes; different depths also rescale, averaging the source
// pixels that land on each target pixel. An 8-bit target is not supported.
void Bitmap::Convert(const Bitmap& source) {
    if (!pixels || !source.pixels || bits == 8 ||
        (bits == source.bits && (width != source.width || height != source.height))) {
        assert(!"Bitmap::Convert: unsupported conversion");
        return;
    }
    if (bits == source.bits) {
        std::memcpy(pixels, source.pixels, static_cast<std::size_t>(byteCount));
        return;
    }
    const int tw = width;
    const int th = height;
    // The sums have one spare column and row. The positions below are running float sums that
    // rounding can push up to exactly tw or th, and such samples land in the spare cells, which
    // the output loop does not read.
    const std::size_t cells = static_cast<std::size_t>(tw + 1) * (th + 1);
    std::vector<std::uint32_t> sumR(cells), sumG(cells), sumB(cells), count(cells);
    // Target pixels per source pixel. Going from 100 to 50 columns the step is 0.5, so source
    // columns 0 and 1 both fall into target column 0 and are averaged.
    const float stepX = static_cast<float>(tw) / static_cast<float>(source.width);
    const float stepY = static_cast<float>(th) / static_cast<float>(source.height);
    float fy = 0.0f;
    for (int i = 0; i < source.height; ++i, fy += stepY) {
        const int dy = static_cast<int>(fy);
        float fx = 0.0f;
        for (int j = 0; j < source.width; ++j, fx += stepX) {
            const int dx = static_cast<int>(fx);
            if (dx > tw || dy > th) {
                continue;
            }
            std::uint32_t r, g, b;
            const std::size_t idx = static_cast<std::size_t>(i) * source.width + j;
            if (source.bits == 8) {
                // Palette entries are laid out as 0xRRGGBB, the same as 32-bit pixels.
                const std::uint32_t c = source.palette[source.pixels[idx]];
                r = (c >> 16) & 0xFF;
                g = (c >> 8) & 0xFF;
                b = c & 0xFF;
            } else if (source.bits == 16) {
                const std::uint32_t p = Load16(source.pixels + idx * 2);
                // 16-bit pixels follow the display's current layout. The scaling leaves the low
                // bits 0, so a full 5-bit channel becomes 31 * 8 = 248 and a full 6-bit green 63 *
                // 4 = 252.
                if (Is555) {
                    r = ((p >> 10) & 31) * 8;
                    g = ((p >> 5) & 31) * 8;
                } else {
                    r = ((p >> 11) & 31) * 8;
                    g = ((p >> 5) & 63) * 4;
                }
                b = (p & 31) * 8;
            } else {
                const std::uint32_t c = Load32(source.pixels + idx * 4);
                r = (c >> 16) & 0xFF;
                g = (c >> 8) & 0xFF;
                b = c & 0xFF;
            }
            const std::size_t cell = static_cast<std::size_t>(dy) * (tw + 1) + dx;
            sumR[cell] += r;
            sumG[cell] += g;
            sumB[cell] += b;
            ++count[cell];
        }
    }
    for (int y = 0; y < th; ++y) {
        for (int x = 0; x < tw; ++x) {
            const std::size_t cell = static_cast<std::size_t>(y) * (tw + 1) + x;
            std::uint32_t r = 0, g = 0, b = 0;
            // When the target is larger than the source, some cells receive no sample; the test
            // avoids dividing by zero and they are written as 0.
            if (count[cell]) {
                r = sumR[cell] / count[cell];
                g = sumG[cell] / count[cell];
                b = sumB[cell] / count[cell];
            }
            const std::size_t idx = static_cast<std::size_t>(y) * tw + x;
            if (bits == 16) {
                // Each channel keeps its top bits. A grey of 200 packs in 5-6-5 as 25, 50, 25,
                // which is 0xCE59.
                const std::uint32_t p = Is555 ? ((r >> 3) << 10 | (g >> 3) << 5 | b >> 3)
                                              : ((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
                Store16(pixels + idx * 2, static_cast<std::uint16_t>(p));
            } else {
                // The top byte is written as 0, so a converted picture has no alpha until SetAlpha
                // supplies it.
                Store32(pixels + idx * 4, r << 16 | g << 8 | b);
            }
        }
    }
}

// Replaces the alpha of a 32-bit picture and keeps its colours. An 8-bit source gives the
// brightness of its palette colour, a 32-bit source its own alpha.
void Bitmap::SetAlpha(const Bitmap& source) {
    if (bits != 32 || !pixels || !source.pixels || (source.bits != 8 && source.bits != 32)) {
        return;
    }
    const std::size_t n = static_cast<std::size_t>(width) * height;
    const std::size_t available = static_cast<std::size_t>(source.width) * source.height;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t alpha = 255;
        // Pixels are paired by their running index, not by x and y, so the source needs the same
        // width for the two to line up. Where the source has run out, pixels become opaque.
        if (i < available) {
            if (source.bits == 8) {
                const std::uint32_t c = source.palette[source.pixels[i]];
                // The plain mean of the channels: a palette colour of 90, 120, 150 gives an alpha
                // of 120.
                alpha = (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3;
            } else {
                alpha = Load32(source.pixels + i * 4) >> 24;
            }
        }
        std::uint8_t* p = pixels + i * 4;
        Store32(p, (Load32(p) & 0x00FFFFFF) | alpha << 24);
    }
}

int DecodeImage(const std::uint8_t* data, std::size_t size, Bitmap& out) {
    out.Free();
    if (!data || size == 0) {
        return 0;
    }
    if (data[0] == 0x0A) {
        return DecodePcx(data, size, out);
    }
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        return DecodeBmp(data, size, out);
    }
    if (size >= 10 && std::memcmp(data + 6, "JFIF", 4) == 0) {
        return DecodeJpeg(data, size, out);
    }
    // TGA comes last because its header has no signature to test; DecodeTga turns down data whose
    // header fields do not fit.
    return DecodeTga(data, size, out);
}

int DecodeBmp(const std::uint8_t* data, std::size_t size, Bitmap& out) {
    out.Free();
    const Reader in(data, size);
    // The 14 byte file header and the 40 byte info header. All fields read below lie inside them.
    if (!in.Has(0, 54)) {
        return 0;
    }
    const std::int32_t width = static_cast<std::int32_t>(in.U32(18));
    const std::int32_t height = static_cast<std::int32_t>(in.U32(22));
    const int bpp = in.U16(28);
    const std::uint32_t compression = in.U32(30);
    const std::uint32_t offset = in.U32(10);
    const std::uint32_t colorsUsed = in.U32(46);
    // The height must be positive, so files stored top row first, which carry a negative height,
    // are rejected, as are compressed ones.
    if (!SideOk(width) || !SideOk(height) || compression != 0 ||
        (bpp != 8 && bpp != 24 && bpp != 32)) {
        return 0;
    }
    const int bytesPerPixel = bpp / 8;
    // Rows in the file are padded to a multiple of 4 bytes. Five pixels at 24 bits take 15 bytes,
    // and (15 + 3) & ~3 gives 16.
    const std::size_t rowBytes =
        (static_cast<std::size_t>(width) * bytesPerPixel + 3) & ~std::size_t{3};
    // This one check covers the whole pixel block, so the row loops can read without further
    // tests.
    if (!in.Has(offset, rowBytes * static_cast<std::size_t>(height))) {
        return 0;
    }
    if (bpp == 8) {
        // A count of 0 stands for the full 256 colours, and larger counts are cut to what the
        // palette holds. Entries the file lacks stay 0 from Allocate.
        const std::uint32_t entries = (colorsUsed == 0 || colorsUsed > 256) ? 256 : colorsUsed;
        if (!in.Has(54, entries * 4)) {
            return 0;
        }
        out.Allocate(width, height, 8);
        for (std::uint32_t i = 0; i < entries; ++i) {
            out.palette[i] = in.U32(54 + i * 4);
        }
        for (int y = 0; y < height; ++y) {
            // The file stores the bottom row first, so output row 0 comes from the last stored
            // row.
            const std::uint8_t* src = in.At(offset + rowBytes * (height - 1 - y));
            std::memcpy(out.pixels + static_cast<std::size_t>(y) * width, src, width);
        }
        return 1;
    }
    out.Allocate(width, height, 32);
    for (int y = 0; y < height; ++y) {
        const std::size_t row = offset + rowBytes * (height - 1 - y);
        std::uint8_t* dst = out.pixels + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            // Blue, green, red in the file become 0x00RRGGBB. At 32 bits the fourth byte is
            // stepped over and not kept; at 24 bits reading just three bytes keeps the last pixel
            // inside the data.
            Store32(dst + x * 4, in.U24(row + static_cast<std::size_t>(x) * bytesPerPixel));
        }
    }
    return 1;
}

int DecodeTga(const std::uint8_t* data, std::size_t size, Bitmap& out) {
    out.Free();
    const Reader in(data, size);
    if (!in.Has(0, 18)) {
        return 0;
    }
    const std::size_t idLength = in.U8(0);
    const int type = in.U8(2);
    const std::size_t mapLength = in.U16(5);
    const std::size_t entryBits = in.U8(7);
    const int width = in.U16(12);
    const int height = in.U16(14);
    const int depth = in.U8(16);
    // Types 1 and 9 are colour-mapped, 2 and 10 true colour, with 9 and 10 the run-length coded
    // forms. Other types, greyscale among them, are refused.
    const bool mapped = type == 1 || type == 9;
    const bool trueColour = type == 2 || type == 10;
    if (!mapped && !trueColour) {
        return 0;
    }
    if (!SideOk(width) || !SideOk(height)) {
        return 0;
    }
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) {
        return 0;
    }
    if (mapped && depth != 8) {
        return 0;
    }
    // An optional ID field and the colour map lie between the header and the pixels. A map of 256
    // entries at 24 bits takes 768 bytes, and it is skipped even when a true-colour file carries
    // one.
    const std::size_t mapStart = 18 + idLength;
    const std::size_t dataStart = mapStart + mapLength * entryBits / 8;
    if (!in.Has(0, dataStart)) {
        return 0;
    }
    const int outBits = mapped ? 8 : (depth <= 16 ? 16 : 32);
    // Rounded up so that a 15-bit pixel counts as 2 bytes.
    const std::size_t bytesPerPixel = (depth + 7) / 8;
    if (mapped) {
        // Only the entries the map holds; the rest stay zero.
        const std::size_t entries = mapLength < 256 ? mapLength : 256;
        // Entries are read as three bytes whatever their declared size, so each one is checked
        // that way, and before allocating, so that a failure here leaves the output empty.
        for (std::size_t i = 0; i < entries; ++i) {
            if (!in.Has(mapStart + i * entryBits / 8, 3)) {
                return 0;
            }
        }
        out.Allocate(width, height, 8);
        for (std::size_t i = 0; i < entries; ++i) {
            out.palette[i] = in.U24(mapStart + i * entryBits / 8);
        }
    } else {
        out.Allocate(width, height, outBits);
    }
    // Does no range check; the packet loop calls Has before using it.
    auto readPixel = [&](std::size_t o) -> std::uint32_t {
        switch (depth) {
            case 8:
                return in.U8(o);
            case 15:
            case 16:
                return Argb1555ToDisplay(in.U16(o));
            case 24:
                return in.U24(o);
            default:
                return in.U32(o);
        }
    };
    const std::size_t outBytes = static_cast<std::size_t>(outBits) / 8;
    auto storePixel = [&](std::uint8_t* dst, std::uint32_t v) {
        if (outBytes == 1) {
            *dst = static_cast<std::uint8_t>(v);
        } else if (outBytes == 2) {
            Store16(dst, static_cast<std::uint16_t>(v));
        } else {
            Store32(dst, v);
        }
    };
    std::size_t pos = dataStart;
    const bool rle = type == 9 || type == 10;
    for (int row = 0; row < height; ++row) {
        // The first row in the file goes to the bottom of the picture.
        std::uint8_t* dst =
            out.pixels + static_cast<std::size_t>(height - 1 - row) * width * outBytes;
        int x = 0;
        while (x < width) {
            // Without run-length coding the whole row is treated as one raw packet with no header
            // byte.
            int count = width - x;
            bool repeat = false;
            if (rle) {
                if (!in.Has(pos, 1)) {
                    return Fail(out);
                }
                const std::uint8_t header = in.U8(pos++);
                // The low 7 bits hold the length minus 1 and the top bit marks a repeat, so 0x83
                // means one pixel repeated 4 times. A packet has at least 1 pixel, so the loop
                // always moves on.
                count = (header & 0x7F) + 1;
                repeat = (header & 0x80) != 0;
            }
            // A packet is cut at the row end.
            const int stored = count < width - x ? count : width - x;
            if (repeat) {
                if (!in.Has(pos, bytesPerPixel)) {
                    return Fail(out);
                }
                const std::uint32_t v = readPixel(pos);
                pos += bytesPerPixel;
                for (int i = 0; i < stored; ++i) {
                    storePixel(dst + static_cast<std::size_t>(x + i) * outBytes, v);
                }
            } else {
                // The full packet is checked and skipped even when the row takes less of it. With
                // 4 pixels left in the row, a raw packet of 10 stores 4 and still steps over 10,
                // which keeps the next header in place.
                if (!in.Has(pos, bytesPerPixel * count)) {
                    return Fail(out);
                }
                for (int i = 0; i < stored; ++i) {
                    storePixel(dst + static_cast<std::size_t>(x + i) * outBytes,
                               readPixel(pos + i * bytesPerPixel));
                }
                pos += bytesPerPixel * count;
            }
            x += stored;
        }
    }
    return 1;
}

int DecodePcx(const std::uint8_t* data, std::size_t size, Bitmap& out) {
    out.Free();
    const Reader in(data, size);
    if (!in.Has(0, 128)) {
        return 0;
    }
    // The header gives the first and last coordinates, both inclusive: 0 to 319 is 320 pixels.
    const int width = in.I16(8) - in.I16(4) + 1;
    const int height = in.I16(10) - in.I16(6) + 1;
    const int planes = in.U8(65);
    const int bytesPerLine = in.U16(66);
    // Requiring bytesPerLine >= width keeps the copies out of each decoded plane within the line
    // buffer.
    if (!SideOk(width) || !SideOk(height) || (planes != 1 && planes != 3) || bytesPerLine < width) {
        return 0;
    }
    // The palette is the last 768 bytes of the file. This check also keeps size - 768 below from
    // wrapping or reaching back into the header.
    if (planes == 1 && !in.Has(128, 768)) {
        return 0;
    }
    // One decoded scan line: every plane's bytes-per-line bytes, padding included.
    std::vector<std::uint8_t> line(static_cast<std::size_t>(bytesPerLine) * planes);
    out.Allocate(width, height, planes == 1 ? 8 : 32);
    if (planes == 1) {
        const std::size_t pal = size - 768;
        for (int i = 0; i < 256; ++i) {
            out.palette[i] = 0xFF000000u | std::uint32_t(in.U8(pal + i * 3)) << 16 |
                             std::uint32_t(in.U8(pal + i * 3 + 1)) << 8 | in.U8(pal + i * 3 + 2);
        }
    }
    std::size_t pos = 128;
    for (int y = 0; y < height; ++y) {
        std::size_t filled = 0;
        // Runs may cross from one plane to the next, so the line is filled as a whole before any
        // pixel is taken from it.
        while (filled < line.size()) {
            if (!in.Has(pos, 1)) {
                return Fail(out);
            }
            const std::uint8_t b = in.U8(pos++);
            // Two set top bits mark a run whose length is in the low 6 bits: 0xC5 0x20 is five
            // bytes of 0x20. A run of length 0 adds nothing but still uses up input, so the loop
            // ends at the end of the data at the latest.
            if ((b & 0xC0) == 0xC0) {
                if (!in.Has(pos, 1)) {
                    return Fail(out);
                }
                const std::uint8_t value = in.U8(pos++);
                std::size_t run = b & 0x3F;
                if (run > line.size() - filled) {
                    run = line.size() - filled;  // a run is cut at the line end
                }
                std::memset(line.data() + filled, value, run);
                filled += run;
            } else {
                line[filled++] = b;
            }
        }
        if (planes == 1) {
            std::memcpy(out.pixels + static_cast<std::size_t>(y) * width, line.data(), width);
        } else {
            std::uint8_t* dst = out.pixels + static_cast<std::size_t>(y) * width * 4;
            for (int x = 0; x < width; ++x) {
                // The red, green and blue planes follow each other in the line. With 320 bytes per
                // line, pixel 10 is made from bytes 10, 330 and 650.
                Store32(dst + x * 4, 0xFF000000u | std::uint32_t(line[x]) << 16 |
                                         std::uint32_t(line[bytesPerLine + x]) << 8 |
                                         line[2 * bytesPerLine + x]);
            }
        }
    }
    return 1;
}

namespace {

// libjpeg's errors end in a longjmp back into DecodeJpeg, never in exit().
struct JpegError {
    // Must stay the first member: libjpeg knows only the address of mgr, and JpegErrorExit casts
    // that address back to the whole struct.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// libjpeg requires that this handler does not return. It prints the message and jumps to the
// setjmp in JpegDecode.
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    char message[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, message);
    std::fprintf(stderr, "%s\n", message);
    std::longjmp(err->jump, 1);
}

// Drops libjpeg's warnings and trace messages; errors do not come this way and still reach
// JpegErrorExit.
void JpegSilence(j_common_ptr, int) {}

// Kept apart from DecodeJpeg so no object with a destructor lives across the setjmp.
bool JpegDecode(const std::uint8_t* data, std::size_t size, Bitmap& out) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    // The error handlers have to be in place before jpeg_create_decompress, which can already
    // report an error.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegSilence;
    // Comes back here with a nonzero value after any libjpeg error. The decompressor is destroyed
    // here, and pixels already allocated in out are freed by DecodeJpeg.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // Checked before Allocate, which would refuse such a size and leave no rows to decode into.
    if (!SideOk(cinfo.image_width) || !SideOk(cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const bool grey = cinfo.num_components == 1;
    // BGRX is a libjpeg-turbo extension whose byte order matches 0xRRGGBB pixels in little-endian
    // memory, so rows decode straight into the bitmap. Greyscale arrives as one byte per pixel and
    // is widened below.
    cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    const int w = static_cast<int>(cinfo.output_width);
    const int h = static_cast<int>(cinfo.output_height);
    out.Allocate(w, h, 32);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        const int y = static_cast<int>(cinfo.output_scanline);
        JSAMPROW row = out.pixels + static_cast<std::size_t>(y) * w * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (grey) {
            // Spread the grey bytes backwards so none is overwritten before it is read.
            for (int x = w - 1; x >= 0; --x) {
                // The value is copied first because at x = 0 the write covers the byte it came
                // from. With 4 pixels, x = 3 writes bytes 12 to 14 while the grey bytes 0 to 2 are
                // still waiting.
                const std::uint8_t v = row[x];
                row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = v;
            }
        }
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = row + x * 4;
            // JPEG carries no alpha, so the mean of the three colours is used: black becomes 0,
            // white 255, and 30, 60, 90 gives 60. This also sets the fourth byte, which the steps
            // above leave without a meaningful value.
            p[3] = static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3);
        }
    }
    // Valid here because the loop has read every scan line; finishing earlier is an error in
    // libjpeg.
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

int DecodeJpeg(const std::uint8_t* data, std::size_t size, Bitmap& out) {
    out.Free();
    if (!data || size == 0) {
        return 0;
    }
    if (!JpegDecode(data, size, out)) {
        // An error can strike after the pixels were allocated, so the partly decoded picture is
        // dropped here.
        out.Free();
        return 0;
    }
    return 1;
}
