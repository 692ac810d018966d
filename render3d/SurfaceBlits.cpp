/*
 * Turns archive pictures into RGBA surfaces, and copies surface pixels to and from the locked back
 * buffer and into locked texture memory. A load goes from the member's bytes through a header
 * check, DevIL and a check of DevIL's own description into a plain byte vector, which the caller
 * then copies row by row. A blit clips its source and destination rectangles together, builds a
 * table of source columns in the device state, and steps through the rows in 16.16 fixed point.
 * The back buffer lock is shared state: it holds usable pointers between a successful r3d_2DBegin
 * and the matching r3d_2DEnd. The grab and the screen blit open and close that mode themselves
 * when the caller has not.
 */
#include "render3d/SurfaceBlits.h"

#include <IL/il.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "render3d/Device.h"
#include "render3d/ErrorText.h"
#include "render3d/Materials.h"
#include "render3d/Surface.h"
#include "render3d/WadFile.h"

namespace {

constexpr const char* kInScene =
    "Can not call r3d_2D...() series of functions between an r3d_RenderBegin() and "
    "r3d_RenderEnd() pair.";

// Filled by r3d_2DBegin and emptied by r3d_2DEnd. The grab and the screen blit take the pixel
// address and pitch from here, so they touch it only while mode2D is set.
platform::Lock3D g_backLock;

// Codes 0 and 1 are 16-bit, 2 and 3 are 24-bit, and higher ones are 32-bit. This must agree with
// the number of bytes WritePixel stores, because the pixel loops step along a row by this amount.
int PixelBytes(int code) {
    return code <= 1 ? 2 : code <= 3 ? 3 : 4;
}

// Widens a stored pixel to channels of 0..255. The 16-bit codes leave the low bits zero, so full
// white comes back as 248, 252, 248 for code 0 and not as 255.
void ReadPixel(int code, const std::uint8_t* p, int& r, int& g, int& b) {
    // Read for every code before the switch; the smallest pixel has two bytes, so this stays
    // inside it.
    const std::uint32_t v16 = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
    switch (code) {
        case 0:
            r = (v16 >> 8) & 0xF8, g = (v16 >> 3) & 0xFC, b = (v16 << 3) & 0xFF;
            break;
        case 1:
            // Five bits for each channel: red from bits 10 to 14, green from 5 to 9, blue from 0
            // to 4. The masks drop bit 15.
            r = (v16 >> 7) & 0xF8, g = (v16 >> 2) & 0xF8, b = (v16 << 3) & 0xFF;
            break;
        case 2:
            r = p[2], g = p[1], b = p[0];
            break;
        case 3:
            r = p[0], g = p[1], b = p[2];
            break;
        case 4:  // 0x00RRGGBB in little-endian memory: B, G, R, 0
            r = p[2], g = p[1], b = p[0];
            break;
        default:  // 5: 0x00BBGGRR
            r = p[0], g = p[1], b = p[2];
            break;
    }
}

// The reverse of ReadPixel, with the same code numbers. Channels must already be 0..255: blue is
// shifted without a mask in the 16-bit codes, so a larger value would spill into green. The 32-bit
// codes clear the fourth byte.
void WritePixel(int code, std::uint8_t* p, int r, int g, int b) {
    std::uint32_t v = 0;
    switch (code) {
        case 0:
            // Red 255, green 128, blue 8 packs to 0xF800 | 0x0400 | 0x0001 = 0xFC01, stored as the
            // bytes 0x01, 0xFC.
            v = std::uint32_t((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
            p[0] = std::uint8_t(v), p[1] = std::uint8_t(v >> 8);
            return;
        case 1:
            v = std::uint32_t((r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3);
            p[0] = std::uint8_t(v), p[1] = std::uint8_t(v >> 8);
            return;
        case 2:
            p[0] = std::uint8_t(b), p[1] = std::uint8_t(g), p[2] = std::uint8_t(r);
            return;
        case 3:
            p[0] = std::uint8_t(r), p[1] = std::uint8_t(g), p[2] = std::uint8_t(b);
            return;
        case 4:
            p[0] = std::uint8_t(b), p[1] = std::uint8_t(g), p[2] = std::uint8_t(r), p[3] = 0;
            return;
        default:
            p[0] = std::uint8_t(r), p[1] = std::uint8_t(g), p[2] = std::uint8_t(b), p[3] = 0;
            return;
    }
}

// A decoded image in 8-bit RGBA, rows in DevIL's order.
struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    // Set last, once the pixels are copied. Width and height can be filled in while this is still
    // false, so test it before using the other fields.
    bool ok = false;
};

// Archive pictures are read only under a ".tga" name, as TGA files, or as BMP files when
// they begin with a BMP file's "BM" (some ".tga" members hold one). Nothing is left for
// DevIL to guess from the first bytes: some of its readers loop for ever on a damaged
// header (an "icns" element of length 0).
bool IsTgaName(const char* name) {
    const std::size_t n = std::strlen(name);
    // The comparison is case-sensitive and relies on ReadImage having lower-cased the name. The
    // length test comes first so that name + n - 4 cannot point before the string.
    return n >= 4 && std::strcmp(name + n - 4, ".tga") == 0;
}

// The largest picture read: a header that claims more is refused before anything is
// allocated for it.
constexpr std::uint64_t kMaxPicturePixels = 4096 * 4096;

// Little-endian, and widened to 64 bits so that later sums of header fields cannot wrap. The
// caller must have checked that at + 3 lies inside the vector.
std::uint64_t ReadU32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint64_t(b[at]) | std::uint64_t(b[at + 1]) << 8 | std::uint64_t(b[at + 2]) << 16 |
           std::uint64_t(b[at + 3]) << 24;
}

std::uint64_t ReadU16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint64_t(b[at]) | std::uint64_t(b[at + 1]) << 8;
}

// DevIL's readers trust the offsets and sizes in a picture's header, so the header is
// checked here first: everything it says lies inside the file, and the picture is no
// larger than the largest one read.
bool BmpHeaderHolds(const std::vector<std::uint8_t>& b) {
    // A 14-byte file header and the 40-byte info header; the fields read below all lie within
    // these 54 bytes.
    if (b.size() < 54) {
        return false;
    }
    const std::uint64_t dataAt = ReadU32(b, 10), infoSize = ReadU32(b, 14);
    // Both sizes are signed 32-bit fields. A negative height marks rows stored from the top down,
    // so 0xFFFFFFFE is read as -2 and counts as two rows.
    const std::int64_t width = std::int32_t(ReadU32(b, 18));
    const std::int64_t height = std::int32_t(ReadU32(b, 22));
    const std::uint64_t planes = ReadU16(b, 26), bits = ReadU16(b, 28);
    const std::uint64_t compression = ReadU32(b, 30), coloursUsed = ReadU32(b, 46);
    // The pixels may not begin inside the headers or past the end of the file. Width and height
    // both stay below 2^31 in size here, so their 64-bit product in the next test cannot overflow.
    if ((infoSize != 40 && infoSize != 108 && infoSize != 124) || 14 + infoSize > dataAt ||
        dataAt > b.size() || width <= 0 || height == 0 || height < -(std::int64_t(1) << 30) ||
        planes != 1) {
        return false;
    }
    const std::uint64_t w = std::uint64_t(width);
    const std::uint64_t h = std::uint64_t(height < 0 ? -height : height);
    if (w * h > kMaxPicturePixels) {
        return false;
    }
    // Uncompressed rows (or rows with bit-field masks) of the stated depth only.
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return false;
    }
    if (compression != 0 && !(compression == 3 && (bits == 16 || bits == 32))) {
        return false;
    }
    if (bits <= 8) {
        // A count of 0 stands for the full palette of 2^bits entries, four bytes each. An 8-bit
        // picture with a 40-byte info header and a count of 0 therefore needs its pixels to start
        // at 14 + 40 + 1024 = 1078 or later.
        const std::uint64_t entries = coloursUsed ? coloursUsed : std::uint64_t(1) << bits;
        if (entries > (std::uint64_t(1) << bits) || 14 + infoSize + entries * 4 > dataAt) {
            return false;
        }
    }
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits make 120 bits, and (120 +
    // 31) / 32 * 4 gives 16 bytes for 15 bytes of colour.
    const std::uint64_t rowBytes = (w * bits + 31) / 32 * 4;
    return dataAt + rowBytes * h <= b.size();
}

// A TGA file has no signature at its start, so the ranges of its header fields are what tells a
// picture from other data. The layout walked here is the 18-byte header, the id text, the colour
// map, then the pixels.
bool TgaHeaderHolds(const std::vector<std::uint8_t>& b) {
    if (b.size() < 18) {
        return false;
    }
    const std::uint64_t idLength = b[0], mapType = b[1], type = b[2];
    const std::uint64_t mapLength = ReadU16(b, 5), mapBits = b[7];
    const std::uint64_t w = ReadU16(b, 12), h = ReadU16(b, 14), bits = b[16];
    // Types 1 and 9 hold indexes into a colour map and are refused without one; 9 to 11 are the
    // run-length forms of 1 to 3. Other types may still carry a map, which is then counted below
    // as bytes to step over.
    const bool mapped = type == 1 || type == 9;
    const bool compressed = type >= 9;
    if ((type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) ||
        mapType > 1 || (mapped && mapType != 1) || w == 0 || h == 0 || w * h > kMaxPicturePixels) {
        return false;
    }
    if (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32) {
        return false;
    }
    // Offset of the first pixel. With a 4-byte id and 256 map entries of 24 bits it becomes 18 + 4
    // + 768 = 790; 15-bit entries round up to two bytes.
    std::uint64_t at = 18 + idLength;
    if (mapType == 1) {
        if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32) {
            return false;
        }
        at += mapLength * ((mapBits + 7) / 8);
    }
    if (at > b.size()) {
        return false;
    }
    // Run-length data may be shorter than its picture, never the plain rows.
    return compressed || at + w * h * ((bits + 7) / 8) <= b.size();
}

// The DevIL reader for a picture's bytes, or IL_TYPE_UNKNOWN when they are not read.
ILenum PictureType(const std::vector<std::uint8_t>& bytes) {
    // Bytes that begin with "BM" are not tried as a TGA file when the BMP check fails. Nothing is
    // lost by that: the 'M' would be a colour map type of 77, which TgaHeaderHolds refuses.
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        return BmpHeaderHolds(bytes) ? IL_BMP : IL_TYPE_UNKNOWN;
    }
    return TgaHeaderHolds(bytes) ? IL_TGA : IL_TYPE_UNKNOWN;
}

// DevIL's description of the bound picture holds together: its bytes per pixel are what
// its format and channel type make, and its data holds every pixel. Some damaged files
// load with a description that does not (a 16-bit TGA reported as 2-byte BGR), and
// converting such a picture reads past DevIL's own buffer.
bool DescriptionHolds() {
    int channels = 0;
    switch (ilGetInteger(IL_IMAGE_FORMAT)) {
        case IL_COLOUR_INDEX:
        case IL_ALPHA:
        case IL_LUMINANCE:
            channels = 1;
            break;
        case IL_LUMINANCE_ALPHA:
            channels = 2;
            break;
        case IL_RGB:
        case IL_BGR:
            channels = 3;
            break;
        case IL_RGBA:
        case IL_BGRA:
            channels = 4;
            break;
        // A format not listed has no known channel count, so the picture is refused and not
        // measured with a guess.
        default:
            return false;
    }
    const std::int64_t w = ilGetInteger(IL_IMAGE_WIDTH), h = ilGetInteger(IL_IMAGE_HEIGHT);
    const std::int64_t d = ilGetInteger(IL_IMAGE_DEPTH), bpp = ilGetInteger(IL_IMAGE_BPP);
    const std::int64_t size = ilGetInteger(IL_IMAGE_SIZE_OF_DATA);
    // DevIL gives both depths in bytes. A 16 x 16 RGB picture with one byte per channel must
    // report 3 bytes per pixel and at least 768 bytes of data; a 2-byte BGR picture fails because
    // 2 is not 3.
    return w > 0 && h > 0 && d == 1 && bpp == channels * ilGetInteger(IL_IMAGE_BPC) &&
           size >= w * h * bpp;
}

// Lower-cases the name in place and reads the image; a ".bmp" name reads the ".tga"
// member of the same name and says so through bmp.
Decoded ReadImage(char* name, bool& bmp) {
    Decoded out;
    bmp = false;
    if (!name) {
        return out;
    }
    for (char* c = name; *c; ++c) {
        *c = char(std::tolower(static_cast<unsigned char>(*c)));
    }
    // Both extensions are four characters long, so the swap fits the caller's own buffer and
    // leaves the terminating NUL in place. It is undone before the return.
    char* ext = std::strstr(name, ".bmp");
    if (ext) {
        bmp = true;
        std::memcpy(ext, ".tga", 4);
    }
    // DevIL has to be initialised before its other functions are used; the flag keeps this to the
    // first load that gets here.
    static bool started = false;
    if (!started) {
        ilInit();
        started = true;
    }
    // DevIL's load, query and convert calls work on the bound image, so this one must stay bound
    // until its pixels are copied. There is no return between here and ilDeleteImages, so the
    // image is released on failure too.
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    // Stays empty when the member is missing or has no bytes. PictureType refuses that by size, so
    // DevIL is not handed an empty buffer.
    std::vector<std::uint8_t> bytes;
    WadHandle file = wad_fopen(name, "rb");
    if (file) {
        bytes.resize(wad_flength(file));
        if (!bytes.empty()) {
            wad_fread(file, bytes.data(), std::uint32_t(bytes.size()));
        }
        wad_fclose(file);
    }
    const ILenum type = IsTgaName(name) ? PictureType(bytes) : IL_TYPE_UNKNOWN;
    // The order matters. The description is checked before the conversion, which reads through it,
    // and again afterwards, because the copy below takes width * height * 4 bytes on its word.
    if (type != IL_TYPE_UNKNOWN && ilLoadL(type, bytes.data(), ILuint(bytes.size())) == IL_TRUE &&
        DescriptionHolds() && ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE) == IL_TRUE &&
        DescriptionHolds()) {
        out.width = ilGetInteger(IL_IMAGE_WIDTH);
        out.height = ilGetInteger(IL_IMAGE_HEIGHT);
        const ILubyte* data = ilGetData();
        if (data) {
            // Copied out because DevIL's buffer goes away with the image below.
            out.rgba.assign(data, data + std::size_t(out.width) * out.height * 4);
            out.ok = true;
        }
    }
    ilDeleteImages(1, &image);
    if (ext) {
        std::memcpy(ext, ".bmp", 4);
    }
    return out;
}

// A blit's rectangles after clipping; false when nothing is to be drawn.
struct Blit {
    // The corners are inclusive, so 0 to 9 spans ten pixels. The s fields are source pixels and
    // the d fields destination pixels; clipping edits both in place.
    int sx0, sx1, sy0, sy1, dx0, dx1, dy0, dy1;
};

// Clips one axis: whichever interval sticks out is cut, and the other is shortened in proportion
// so that the scale is kept. srcMax and dstMax are the last valid indexes, not sizes. Reversed
// intervals give false, so a blit cannot mirror. The intervals may be half changed when the result
// is false.
bool ClipAxis(int& s0, int& s1, int& d0, int& d1, int srcMax, int dstMax) {
    using i64 = long long;
    if (s1 < s0 || d1 < d0) {
        return false;
    }
    if (s0 < 0) {
        // An interval of a single pixel has no length to divide by, and here it lies wholly
        // outside anyway. The three tests like it below serve the same purpose.
        if (s1 == s0) {
            return false;
        }
        // Source -10..30 onto destination 0..40: 40 * -10 / 40 is -10, so d0 moves to 10 while s0
        // becomes 0. The product is taken in 64 bits, since two large lengths could overflow an
        // int.
        d0 = int(d0 - i64(d1 - d0) * s0 / (s1 - s0));
        s0 = 0;
    }
    if (s1 > srcMax) {
        if (s1 == s0) {
            return false;
        }
        // Source 0..100 onto 0..50 with srcMax 49: d1 becomes 49 * 50 / 100 = 24. When s0 is
        // already past srcMax the intervals come out reversed or collapsed, and the final test
        // drops them.
        d1 = int(d0 + i64(srcMax - s0) * (d1 - d0) / (s1 - s0));
        s1 = srcMax;
    }
    if (d0 < 0) {
        if (d1 == d0) {
            return false;
        }
        // The same cut with the roles exchanged. Destination -8..8 from source 0..32 gives s0 = 0
        // - 32 * -8 / 16 = 16, so the left half of the source is skipped.
        s0 = int(s0 - i64(s1 - s0) * d0 / (d1 - d0));
        d0 = 0;
    }
    if (d1 > dstMax) {
        if (d1 == d0) {
            return false;
        }
        s1 = int(s0 + i64(dstMax - d0) * (s1 - s0) / (d1 - d0));
        d1 = dstMax;
    }
    // Wholly outside, or collapsed by the clipping.
    return !(d1 < 0 || d0 > dstMax || s1 < 0 || s0 > srcMax || d1 < d0 || s1 < s0 || s0 < 0 ||
             s1 > srcMax || d0 < 0 || d1 > dstMax);
}

// Sizes become last valid indexes here. Use the rectangles only after a true result: when the
// horizontal axis fails, the vertical one has not been clipped at all.
bool Clip(Blit& b, int w, int h, int dstW, int dstH) {
    return ClipAxis(b.sx0, b.sx1, b.dx0, b.dx1, w - 1, dstW - 1) &&
           ClipAxis(b.sy0, b.sy1, b.dy0, b.dy1, h - 1, dstH - 1);
}

// Source column of each destination column, and the row step (16.16).
std::uint32_t* Columns(const Blit& b, std::uint32_t& ystep) {
    // The + 1 turns inclusive corners into counts. After a successful Clip each count is at least
    // 1, so the divisions below are defined.
    const int dw = b.dx1 - b.dx0 + 1, dh = b.dy1 - b.dy0 + 1;
    const int sw = b.sx1 - b.sx0 + 1, sh = b.sy1 - b.sy0 + 1;
    // The table is kept in the device state and grows as needed, so repeated blits reuse its
    // memory. The next call overwrites it and may move it, so the returned pointer serves one
    // blit.
    std::vector<std::uint32_t>& table = _r3d_State().columnTable;
    if (int(table.size()) < dw) {
        table.resize(std::size_t(dw));
    }
    const bool same = dw == sw && dh == sh;
    // The step is rounded down, which keeps the last column inside the source. Three source
    // columns over six destination columns give a step of 32768 and the columns 0, 0, 1, 1, 2, 2.
    const std::uint64_t xstep = same ? 65536 : (std::uint64_t(sw) * 65536) / std::uint64_t(dw);
    ystep = same ? 65536u : std::uint32_t((std::uint64_t(sh) * 65536) / std::uint64_t(dh));
    for (int i = 0; i < dw; ++i) {
        table[i] = same ? std::uint32_t(b.sx0 + i)
                        : std::uint32_t(b.sx0 + int((std::uint64_t(i) * xstep) >> 16));
    }
    return table.data();
}

}  // namespace

int r3d_SurfaceLoad(int* handle, char* fileName) {
    bool bmp = false;
    Decoded image = ReadImage(fileName, bmp);
    if (!image.ok) {
        // Callers rely on a handle: an unreadable image gives one opaque black pixel.
        int h = -1;
        if (!r3d_SurfaceCreate(&h, 1, 1)) {
            return 0;
        }
        if (handle) {
            *handle = h;
        }
        return 1;
    }
    // The caller's handle is written after creation has succeeded, so it keeps its old value when
    // 0 is returned.
    int h = -1;
    if (!r3d_SurfaceCreate(&h, image.width, image.height)) {
        return 0;
    }
    auto* dst = reinterpret_cast<std::uint8_t*>(r3d_SurfaceGet(h));
    const std::size_t row = std::size_t(image.width) * 4;
    for (int y = 0; y < image.height; ++y) {
        // For a ".bmp" name the rows are turned over: with four rows, row 0 of the surface takes
        // row 3 of the image. Surface rows are packed, width * 4 bytes apart.
        const int from = bmp ? image.height - 1 - y : y;
        std::memcpy(dst + y * row, image.rgba.data() + from * row, row);
    }
    if (handle) {
        *handle = h;
    }
    return 1;
}

int r3d_SurfaceLoadAlpha(int handle, char* fileName) {
    _R3D_SURFACE* surface = _r3d_SurfaceRecord(handle);
    if (!surface) {
        r3d_SetError("r3d_SurfaceLoadAlpha", "Invalid Surface Handle", 0);
        return 0;
    }
    bool bmp = false;
    Decoded image = ReadImage(fileName, bmp);
    // An unreadable image still counts as success and leaves the surface's alpha bytes as they
    // were.
    if (!image.ok) {
        return 1;
    }
    // Only the rectangle both images share.
    const int w = std::min(surface->width, image.width);
    const int h = std::min(surface->height, image.height);
    auto* dst = reinterpret_cast<std::uint8_t*>(surface->pixels);
    for (int y = 0; y < h; ++y) {
        // Counted from the image's own last row, not from the shared height. When the image is
        // taller than the surface, its remaining rows are the ones left out.
        const int from = bmp ? image.height - 1 - y : y;
        for (int x = 0; x < w; ++x) {
            // Each side is indexed by its own width. At x 5, y 1, with a surface 64 wide and an
            // image 32 wide, byte (64 + 5) * 4 + 3 = 279 takes byte (32 + 5) * 4 + 1 = 149.
            dst[(std::size_t(y) * surface->width + x) * 4 + 3] =
                image.rgba[(std::size_t(from) * image.width + x) * 4 + 1];
        }
    }
    return 1;
}

int r3d_2DBegin(void** bits, int* pitch, int* pixelFormat) {
    R3dDeviceState& s = _r3d_State();
    // The state tests come before the lock, so a refused call leaves both the back buffer and the
    // mode untouched.
    if (s.sceneOpen) {
        r3d_SetError("r3d_2DBegin", kInScene, 0);
        return 0;
    }
    if (s.mode2D) {
        r3d_SetError("r3d_2DBegin",
                     "r3d_2DBegin() can not be called twice without first calling r3d_2DEnd().", 0);
        return 0;
    }
    if (!_r3d_DeviceReady("r3d_2DBegin")) {
        return 0;
    }
    platform::Result3D r = _r3d_Dev()->LockBackBuffer(g_backLock);
    if (r != 0) {
        r3d_SetError("r3d_2DBegin", "_r3d_BackBuffer4->Lock()", r);
        return 0;
    }
    // Set after the lock has succeeded; otherwise r3d_2DEnd would try to unlock a buffer that is
    // not locked.
    s.mode2D = true;
    // Each result pointer may be null. The grab and the blit pass three nulls and use g_backLock
    // directly.
    if (bits) {
        *bits = g_backLock.bits;
    }
    if (pitch) {
        *pitch = g_backLock.pitch;
    }
    if (pixelFormat) {
        *pixelFormat = s.pixelFormat;
    }
    return 1;
}

int r3d_2DEnd() {
    R3dDeviceState& s = _r3d_State();
    if (s.sceneOpen) {
        r3d_SetError("r3d_2DEnd", kInScene, 0);
        return 0;
    }
    if (!s.mode2D) {
        r3d_SetError("r3d_2DEnd", "r3d_2DEnd() not preceeded by r3d_2DBegin().", 0);
        return 0;
    }
    platform::Result3D r = _r3d_Dev()->UnlockBackBuffer();
    // On failure the mode stays open and the lock data is kept, so r3d_2DEnd can be called again.
    if (r != 0) {
        r3d_SetError("r3d_2DEnd", "_r3d_BackBuffer4->Unlock()", r);
        return 0;
    }
    s.mode2D = false;
    // Drops the pixel pointer, which is no longer valid once the buffer is unlocked.
    g_backLock = {};
    return 1;
}

int r3d_SurfaceGrabScreen(int* handle) {
    R3dDeviceState& s = _r3d_State();
    int h = -1;
    // Created before the buffer is locked, so a failure here has no lock to undo. The later
    // failures destroy the surface again.
    if (!r3d_SurfaceCreate(&h, s.screenWidth, s.screenHeight)) {
        return 0;
    }
    // Remembers who opened the 2D mode. When the caller is already inside it, its lock is used and
    // left open.
    const bool began = !s.mode2D;
    if (began && !r3d_2DBegin(nullptr, nullptr, nullptr)) {
        r3d_SurfaceDestroy(h);
        return 0;
    }
    auto* dst = reinterpret_cast<std::uint8_t*>(r3d_SurfaceGet(h));
    const int bytes = PixelBytes(s.pixelFormat);
    for (int y = 0; y < s.screenHeight; ++y) {
        // Rows are found through the pitch, which may be larger than the width times the pixel
        // size.
        const std::uint8_t* row = g_backLock.bits + std::size_t(y) * g_backLock.pitch;
        for (int x = 0; x < s.screenWidth; ++x) {
            int r = 0, g = 0, b = 0;
            ReadPixel(s.pixelFormat, row + x * bytes, r, g, b);
            std::uint8_t* p = dst + (std::size_t(y) * s.screenWidth + x) * 4;
            // ReadPixel returns no alpha, so the picture is made fully opaque.
            p[0] = std::uint8_t(r), p[1] = std::uint8_t(g), p[2] = std::uint8_t(b), p[3] = 255;
        }
    }
    if (began && !r3d_2DEnd()) {
        r3d_SurfaceDestroy(h);
        return 0;
    }
    if (handle) {
        *handle = h;
    }
    return 1;
}

int r3d_2DBlit(int surface, int srcX0, int srcX1, int srcY0, int srcY1, int dstX0, int dstX1,
               int dstY0, int dstY1, int alphaBlend) {
    _R3D_SURFACE* src = _r3d_SurfaceRecord(surface);
    if (!src) {
        r3d_SetError("r3d_2DBlit", "Invalid Surface Handle", 0);
        return 0;
    }
    R3dDeviceState& s = _r3d_State();
    Blit b{srcX0, srcX1, srcY0, srcY1, dstX0, dstX1, dstY0, dstY1};
    // A blit that falls wholly outside counts as success, and this is settled before any lock is
    // taken.
    if (!Clip(b, src->width, src->height, s.screenWidth, s.screenHeight)) {
        return 1;
    }
    const bool began = !s.mode2D;
    if (began && !r3d_2DBegin(nullptr, nullptr, nullptr)) {
        return 0;
    }
    std::uint32_t ystep = 0;
    const std::uint32_t* columns = Columns(b, ystep);
    const int code = s.pixelFormat;
    const int bytes = PixelBytes(code);
    const auto* pixels = reinterpret_cast<const std::uint8_t*>(src->pixels);
    for (int y = b.dy0; y <= b.dy1; ++y) {
        // Source row in 16.16 steps, as for the columns: with three source rows over six, ystep is
        // 32768 and the fourth destination row reads source row 3 * 32768 >> 16 = 1.
        const int sy = b.sy0 + int((std::uint64_t(y - b.dy0) * ystep) >> 16);
        const std::uint8_t* srow = pixels + std::size_t(sy) * src->width * 4;
        std::uint8_t* drow = g_backLock.bits + std::size_t(y) * g_backLock.pitch;
        for (int x = b.dx0; x <= b.dx1; ++x) {
            const std::uint8_t* sp = srow + std::size_t(columns[x - b.dx0]) * 4;
            std::uint8_t* dp = drow + x * bytes;
            const int a = sp[3];
            // With alphaBlend 0 the alpha byte is ignored and even pixels with alpha 0 are copied.
            // Otherwise 255 is written without reading the buffer, and 0 leaves the screen pixel
            // alone.
            if (alphaBlend == 0 || a == 255) {
                WritePixel(code, dp, sp[0], sp[1], sp[2]);
            } else if (a != 0) {
                int r = 0, g = 0, bl = 0;
                ReadPixel(code, dp, r, g, bl);
                // Moves each channel towards the source by a / 255. From 100 to 200 with alpha 128
                // this is 100 + 100 * 128 / 255 = 150. The result stays between the two values, so
                // it remains in the range WritePixel needs.
                WritePixel(code, dp, r + (sp[0] - r) * a / 255, g + (sp[1] - g) * a / 255,
                           bl + (sp[2] - bl) * a / 255);
            }
        }
    }
    if (began && !r3d_2DEnd()) {
        return 0;
    }
    return 1;
}

int r3d_2DBlitToTexture(int surface, int destSide, int destTextureFormat, void* destBits,
                        int destPitch, int srcX0, int srcX1, int srcY0, int srcY1, int dstX0,
                        int dstX1, int dstY0, int dstY1) {
    _R3D_SURFACE* src = _r3d_SurfaceRecord(surface);
    if (!src) {
        r3d_SetError("r3d_2DBlit", "Invalid Surface Handle", 0);
        return 0;
    }
    const int bytes = platform::TexelBytes3D(destTextureFormat);
    Blit b{srcX0, srcX1, srcY0, srcY1, dstX0, dstX1, dstY0, dstY1};
    // These cases return success without drawing. The test for a byte size of 0 turns away formats
    // with no whole-byte texel, and Clip comes last because it changes the rectangle. The texture
    // is square, so destSide bounds both axes.
    if (!destBits || destTextureFormat > 5 || bytes == 0 ||
        !Clip(b, src->width, src->height, destSide, destSide)) {
        return 1;
    }
    std::uint32_t ystep = 0;
    const std::uint32_t* columns = Columns(b, ystep);
    const auto* pixels = reinterpret_cast<const std::uint8_t*>(src->pixels);
    auto* base = static_cast<std::uint8_t*>(destBits);
    for (int y = b.dy0; y <= b.dy1; ++y) {
        const int sy = b.sy0 + int((std::uint64_t(y - b.dy0) * ystep) >> 16);
        const std::uint8_t* srow = pixels + std::size_t(sy) * src->width * 4;
        // destBits and destPitch describe memory the caller has already made writable; the 2D mode
        // and the back buffer lock play no part here.
        std::uint8_t* drow = base + std::size_t(y) * destPitch;
        for (int x = b.dx0; x <= b.dx1; ++x) {
            const std::uint8_t* sp = srow + std::size_t(columns[x - b.dx0]) * 4;
            // The source alpha is handed on to the texel writer with the colours; nothing is
            // blended with what the texture held.
            _r3d_WriteTexel(drow + x * bytes, destTextureFormat, sp[0], sp[1], sp[2], sp[3]);
        }
    }
    return 1;
}
