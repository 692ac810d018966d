/*
 * Builds PCX, BMP, TGA and JPEG files in memory from pictures stored top row first, and draws
 * simple shapes into such pictures. The PCX, BMP and TGA writers start one byte vector with a
 * header and append the rows to it, so the order of the calls is the order of the bytes in the
 * file. JPEG rows go to libjpeg, whose buffer is copied out at the end. The writers rely on pixel
 * vectors holding width * height elements, as MakeRgb and MakeIndexed size them.
 */
#include "tools/picture/PictureWriter.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace picture {

namespace {

// Appends the low 16 bits, low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// Overwrites two bytes in place, so the vector must already reach at + 1. It suits headers created
// at full size, where the fields left alone stay zero.
void Set16(std::vector<std::uint8_t>& out, std::size_t at, unsigned v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

std::vector<std::uint8_t> PcxHeader(int width, int height, int planes, int bytesPerLine) {
    std::vector<std::uint8_t> h(128, 0);
    h[0] = 10;
    h[1] = 5;
    h[2] = 1;
    h[3] = 8;
    // PCX stores the last column and row rather than the size, so a width of 800 is written as
    // 799. The first column and row are the zeros already there.
    Set16(h, 8, static_cast<unsigned>(width - 1));
    Set16(h, 10, static_cast<unsigned>(height - 1));
    h[65] = static_cast<std::uint8_t>(planes);
    Set16(h, 66, static_cast<unsigned>(bytesPerLine));
    return h;
}

// Run-length codes one line; runs stay inside it.
void PcxLine(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& line) {
    std::size_t i = 0;
    while (i < line.size()) {
        const std::uint8_t v = line[i];
        std::size_t run = 1;
        // The count shares its byte with the two top marker bits, which leaves six bits and a
        // limit of 63. A run of 100 equal bytes becomes one of 63 and one of 37.
        while (i + run < line.size() && run < 63 && line[i + run] == v) {
            ++run;
        }
        // A lone byte of 0xC0 or more would be read as a count, so it is written as a run of one:
        // 0xC5 becomes C1 C5, while 0x20 stays a single byte.
        if (run > 1 || v >= 0xC0) {
            out.push_back(static_cast<std::uint8_t>(0xC0 | run));
        }
        out.push_back(v);
        i += run;
    }
}

std::vector<std::uint8_t> BmpHeader(int width, int height, int bpp, int paletteEntries,
                                    std::size_t rowBytes, int colorsUsed) {
    std::vector<std::uint8_t> h;
    // The two headers take 14 and 40 bytes and each palette entry 4, so 256 entries put the pixels
    // at byte 1078.
    const std::uint32_t offset = 54 + static_cast<std::uint32_t>(paletteEntries) * 4;
    const std::uint32_t dataSize = static_cast<std::uint32_t>(rowBytes * height);
    h.push_back('B');
    h.push_back('M');
    Put32(h, offset + dataSize);
    Put32(h, 0);
    Put32(h, offset);
    Put32(h, 40);
    Put32(h, static_cast<std::uint32_t>(width));
    // A positive height tells readers that the rows run bottom-up, which is the order the BMP
    // writers append them in.
    Put32(h, static_cast<std::uint32_t>(height));
    Put16(h, 1);
    Put16(h, static_cast<unsigned>(bpp));
    Put32(h, 0);  // no compression
    Put32(h, dataSize);
    Put32(h, 2835);
    Put32(h, 2835);
    // At 8 bits a zero here means the full 256 colours, which agrees with WriteBmp8 writing 256
    // entries for it.
    Put32(h, static_cast<std::uint32_t>(colorsUsed));
    Put32(h, 0);
    return h;
}

void TgaPixel(std::vector<std::uint8_t>& out, std::uint32_t p, int depth) {
    const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (depth == 16) {
        // Sets the alpha bit for every pixel and drops the low three bits of each channel:
        // 0xFF8000 gives 0x8000 | 31 << 10 | 16 << 5 = 0xFE00.
        Put16(out, 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    } else {
        out.push_back(static_cast<std::uint8_t>(b));
        out.push_back(static_cast<std::uint8_t>(g));
        out.push_back(static_cast<std::uint8_t>(r));
        if (depth == 32) {
            out.push_back(static_cast<std::uint8_t>(p >> 24));
        }
    }
}

}  // namespace

RgbPicture MakeRgb(int width, int height, std::uint32_t fill) {
    RgbPicture p;
    p.width = width;
    p.height = height;
    // The cast comes before the product so that the multiplication is done in size_t, not int.
    p.pixels.assign(static_cast<std::size_t>(width) * height, fill);
    return p;
}

IndexedPicture MakeIndexed(int width, int height) {
    IndexedPicture p;
    p.width = width;
    p.height = height;
    p.indices.assign(static_cast<std::size_t>(width) * height, 0);
    return p;
}

std::vector<std::uint8_t> WritePcx8(const IndexedPicture& picture) {
    // Rounds up to an even count: 5 becomes 6, and 6 stays 6.
    const int bpl = (picture.width + 1) & ~1;
    std::vector<std::uint8_t> out = PcxHeader(picture.width, picture.height, 1, bpl);
    // At an odd width the last byte is padding. It keeps this zero for every row, because the copy
    // below touches only width bytes.
    std::vector<std::uint8_t> line(static_cast<std::size_t>(bpl), 0);
    for (int y = 0; y < picture.height; ++y) {
        std::copy_n(picture.indices.begin() + static_cast<std::ptrdiff_t>(y) * picture.width,
                    picture.width, line.begin());
        PcxLine(out, line);
    }
    // This byte announces the 768 palette bytes. Readers find them by counting back from the end
    // of the file, so nothing may be appended after them.
    out.push_back(0x0C);
    for (std::uint32_t c : picture.palette) {
        out.push_back(static_cast<std::uint8_t>(c >> 16));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
        out.push_back(static_cast<std::uint8_t>(c));
    }
    return out;
}

std::vector<std::uint8_t> WritePcx24(const RgbPicture& picture) {
    const int bpl = (picture.width + 1) & ~1;
    std::vector<std::uint8_t> out = PcxHeader(picture.width, picture.height, 3, bpl);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(bpl) * 3, 0);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t p = picture.at(x, y);
            // The planes lie one after another in the line buffer. At width 5, bpl is 6 and red,
            // green and blue start at 0, 6 and 12; bytes 5, 11 and 17 stay zero as padding.
            line[x] = static_cast<std::uint8_t>(p >> 16);
            line[bpl + x] = static_cast<std::uint8_t>(p >> 8);
            line[2 * bpl + x] = static_cast<std::uint8_t>(p);
        }
        // All three planes are coded as one line, so a run can pass from one plane into the next:
        // a black row 10 wide becomes a single run of 30.
        PcxLine(out, line);
    }
    return out;
}

std::vector<std::uint8_t> WriteBmp8(const IndexedPicture& picture, int colorsUsed) {
    // colorsUsed may be at most 256, the size of the palette array that the loop below reads.
    const int entries = colorsUsed > 0 ? colorsUsed : 256;
    // BMP rows fill whole groups of four bytes, so a width of 5 takes 8.
    const std::size_t rowBytes = (static_cast<std::size_t>(picture.width) + 3) & ~std::size_t{3};
    std::vector<std::uint8_t> out =
        BmpHeader(picture.width, picture.height, 8, entries, rowBytes, colorsUsed);
    for (int i = 0; i < entries; ++i) {
        // The mask clears the entry's fourth byte, and writing low byte first leaves blue, green,
        // red, 0 in the file.
        Put32(out, picture.palette[static_cast<std::size_t>(i)] & 0x00FFFFFF);
    }
    for (int y = picture.height - 1; y >= 0; --y) {
        const auto row = picture.indices.begin() + static_cast<std::ptrdiff_t>(y) * picture.width;
        out.insert(out.end(), row, row + picture.width);
        out.resize(out.size() + (rowBytes - picture.width), 0);
    }
    return out;
}

std::vector<std::uint8_t> WriteBmp24(const RgbPicture& picture) {
    // Three bytes a pixel, rounded up to a multiple of four: 5 pixels take 15 bytes and a row
    // takes 16.
    const std::size_t rowBytes =
        (static_cast<std::size_t>(picture.width) * 3 + 3) & ~std::size_t{3};
    std::vector<std::uint8_t> out = BmpHeader(picture.width, picture.height, 24, 0, rowBytes, 0);
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t p = picture.at(x, y);
            out.push_back(static_cast<std::uint8_t>(p));
            out.push_back(static_cast<std::uint8_t>(p >> 8));
            out.push_back(static_cast<std::uint8_t>(p >> 16));
        }
        out.resize(out.size() + (rowBytes - static_cast<std::size_t>(picture.width) * 3), 0);
    }
    return out;
}

std::vector<std::uint8_t> WriteTga(const RgbPicture& picture, int type, int depth) {
    std::vector<std::uint8_t> out(18, 0);
    out[2] = static_cast<std::uint8_t>(type);
    Set16(out, 12, static_cast<unsigned>(picture.width));
    Set16(out, 14, static_cast<unsigned>(picture.height));
    out[16] = static_cast<std::uint8_t>(depth);
    // The low bits hold the number of alpha bits in a pixel. The origin bits stay clear, which
    // means bottom-left, and so the rows below go out last to first.
    out[17] = depth == 32 ? 8 : (depth == 16 ? 1 : 0);
    for (int y = picture.height - 1; y >= 0; --y) {
        if (type != 10) {
            for (int x = 0; x < picture.width; ++x) {
                TgaPixel(out, picture.at(x, y), depth);
            }
            continue;
        }
        int x = 0;
        while (x < picture.width) {
            int run = 1;
            // A packet holds at most 128 pixels and ends with its row. Whole 32-bit values are
            // compared, so a difference in the top byte alone ends a run at any depth.
            while (x + run < picture.width && run < 128 &&
                   picture.at(x + run, y) == picture.at(x, y)) {
                ++run;
            }
            if (run > 1) {
                // The high bit marks a run and the other seven hold its length less one: five
                // equal pixels become 0x84 and one pixel.
                out.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
                TgaPixel(out, picture.at(x, y), depth);
                x += run;
                continue;
            }
            // Literal packet up to the next repeat.
            int count = 1;
            // Stops in front of a pixel that equals its right neighbour, leaving that pair to a
            // run packet. For A B C C C the count ends at 2, and the next pass codes the three C.
            while (x + count < picture.width && count < 128 &&
                   !(x + count + 1 < picture.width &&
                     picture.at(x + count, y) == picture.at(x + count + 1, y))) {
                ++count;
            }
            out.push_back(static_cast<std::uint8_t>(count - 1));
            for (int i = 0; i < count; ++i) {
                TgaPixel(out, picture.at(x + i, y), depth);
            }
            x += count;
        }
    }
    return out;
}

std::vector<std::uint8_t> WriteJpeg(const RgbPicture& picture, int quality, bool grey) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The error handler has to be in place before the compressor is created. The standard one ends
    // the process on a fatal error, so the calls below need no status check.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer the library allocates the memory itself and enlarges it as needed.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(picture.width);
    cinfo.image_height = static_cast<JDIMENSION>(picture.height);
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // Needs the input colour space set above, and resets the other parameters, so the JFIF flag
    // and the quality must come after it.
    jpeg_set_defaults(&cinfo);
    cinfo.write_JFIF_header = TRUE;
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(picture.width) * 3);
    // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t p = picture.at(x, y);
            const std::uint8_t r = static_cast<std::uint8_t>(p >> 16);
            const std::uint8_t g = static_cast<std::uint8_t>(p >> 8);
            const std::uint8_t b = static_cast<std::uint8_t>(p);
            if (grey) {
                row[x] = static_cast<std::uint8_t>((r + g + b) / 3);
            } else {
                row[x * 3] = r;
                row[x * 3 + 1] = g;
                row[x * 3 + 2] = b;
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // buffer and size are final only after jpeg_finish_compress. Destroying the compressor does
    // not release the buffer, so it is copied here and freed by hand.
    std::vector<std::uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

void FillRect(RgbPicture& p, int x, int y, int w, int h, std::uint32_t colour) {
    // The limits cut the rectangle to the picture; x + w and y + h are exclusive. One that lies
    // wholly outside, or has no positive width or height, draws nothing.
    for (int j = std::max(y, 0); j < std::min(y + h, p.height); ++j) {
        for (int i = std::max(x, 0); i < std::min(x + w, p.width); ++i) {
            p.at(i, j) = colour;
        }
    }
}

void VerticalGradient(RgbPicture& p, std::uint32_t top, std::uint32_t bottom) {
    for (int y = 0; y < p.height; ++y) {
        // t runs from 0 in the top row to 256 in the last, so both end colours are hit exactly. In
        // a picture 5 high, row 2 has t = 128, and a channel going from 16 to 128 gets 72. A
        // single row takes the top colour and avoids a division by zero.
        const int t = p.height > 1 ? y * 256 / (p.height - 1) : 0;
        std::uint32_t c = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int a = static_cast<int>((top >> shift) & 0xFF);
            const int b = static_cast<int>((bottom >> shift) & 0xFF);
            const int v = std::clamp(a + (b - a) * t / 256, 0, 255);
            c |= static_cast<std::uint32_t>(v) << shift;
        }
        for (int x = 0; x < p.width; ++x) {
            p.at(x, y) = c;
        }
    }
}

void Checker(RgbPicture& p, int cell, std::uint32_t a, std::uint32_t b) {
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // The top left cell gets a. With cell 8, the point (8, 0) has an odd sum and gets b,
            // while (8, 8) is back to a. cell must not be zero.
            p.at(x, y) = ((x / cell + y / cell) & 1) ? b : a;
        }
    }
}

void FillDisc(RgbPicture& p, double cx, double cy, double r, std::uint32_t colour) {
    // Scans only the box around the disc, cut to the picture, and lets the distance test pick the
    // pixels. With cy 10.5 and r 3 it visits rows 7 to 13.
    for (int y = std::max(0, static_cast<int>(cy - r));
         y <= std::min(p.height - 1, static_cast<int>(cy + r)); ++y)
        for (int x = std::max(0, static_cast<int>(cx - r));
             x <= std::min(p.width - 1, static_cast<int>(cx + r)); ++x)
            if (std::hypot(x - cx, y - cy) <= r)
                p.at(x, y) = colour;
}

}  // namespace picture
