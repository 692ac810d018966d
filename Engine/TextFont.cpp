/*
 * Draws formatted text into 16-bit pixels with FreeType, one face per font object. A print call
 * formats into the buffer shared by the fonts and sets pen and colour; DrawText then walks the
 * text, handles line feeds and colour escapes, and hands the other characters to DrawGlyph, which
 * mixes their pixels in through BlendCoverage and moves the pen. Load has to come first and
 * SetSize after it, because Load opens the face at 32 pixels without changing the size that line
 * feeds use. Without a target surface the pen still moves, but no pixel is written.
 */
#include "Engine/TextFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <algorithm>
#include <cstdio>

#include "Engine/Graphics/Blending.h"
#include "Engine/TextTable.h"

TextFont FontZepplin;
TextFont FontTahoma;

namespace {

// The shared text buffer of every font.
union SharedText {
    // Both members lie over the same memory, so a Printf, PrintfW or GetTextWidth call on one font
    // overwrites the text another font formatted.
    char bytes[TextFont::kSharedBytes];
    char16_t units[TextFont::kSharedUnits];
};
SharedText shared;
int sharedLength = 0;

template <typename Char>
int HexDigit(Char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // The terminator ends up here too, which is what stops the digit loops at the end of a text.
    return -1;
}

template <typename Char>
std::uint32_t Code(Char c) {
    // A plain char may be signed: without the cast, byte 0xE9 would become 0xFFFFFFE9 and select
    // the wrong glyph.
    if constexpr (sizeof(Char) == 1)
        return static_cast<unsigned char>(c);
    else
        return static_cast<std::uint32_t>(c);
}

// An 8-bit copy of a glyph bitmap, freed with the library that made it.
struct ConvertedBitmap {
    // FT_Bitmap_Init makes an empty bitmap, so the destructor can run FT_Bitmap_Done even when
    // nothing was converted.
    explicit ConvertedBitmap(FT_Library library) : library(library) { FT_Bitmap_Init(&bitmap); }
    ~ConvertedBitmap() { FT_Bitmap_Done(library, &bitmap); }
    // A copy would free the same pixels twice.
    ConvertedBitmap(const ConvertedBitmap&) = delete;
    ConvertedBitmap& operator=(const ConvertedBitmap&) = delete;
    FT_Library library;
    FT_Bitmap bitmap;
};

}  // namespace

TextFont::TextFont() = default;

TextFont::~TextFont() {
    Free();
}

void TextFont::Free() {
    // The face goes first, since it belongs to the library and reads the file buffer. Clearing the
    // pointers makes a second Free do nothing.
    if (face_)
        FT_Done_Face(face_);
    face_ = nullptr;
    if (library_)
        FT_Done_FreeType(library_);
    library_ = nullptr;
    file_.reset();
}

int TextFont::Load(const char* path) {
    Free();
    if (FT_Init_FreeType(&library_) != 0) {
        library_ = nullptr;
        return 0;
    }
    file_.reset(LoadDataFile(path));
    if (!file_)
        return 0;
    // The face reads the file buffer for as long as it lives.
    if (FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(file_.get()),
                           LastDataFileSize(), 0, &face_) != 0) {
        face_ = nullptr;
        return 0;
    }
    if (FT_Set_Pixel_Sizes(face_, 0, 32) != 0)
        return 0;
    return 1;
}

void TextFont::SetTarget(std::uint16_t* pixels, int pitch, int width, int height) {
    pixels_ = pixels;
    pitch_ = pitch;
    targetWidth_ = width;
    targetHeight_ = height;
}

void TextFont::SetSize(int pixels) {
    if (face_)
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixels > 0 ? pixels : 1));
    // The raw value is kept: zero or less opens the face at 1 pixel but enters the line step as
    // given.
    size_ = pixels;
}

void TextFont::SetBlend(int mode, std::uint32_t colour) {
    mode_ = mode;
    // Dropping the low three bits turns 0xFF8040 into 31, 16 and 8.
    backRed_ = static_cast<std::uint8_t>(((colour >> 16) & 0xFF) >> 3);
    backGreen_ = static_cast<std::uint8_t>(((colour >> 8) & 0xFF) >> 3);
    backBlue_ = static_cast<std::uint8_t>((colour & 0xFF) >> 3);
}

void TextFont::SetClipRect(const platform::Rect& rect) {
    clip_ = rect;
}

int TextFont::LastTextLength() {
    return sharedLength;
}

std::uint16_t TextFont::BlendCoverage(std::uint16_t destination, std::uint16_t colour, int coverage,
                                      int mode) {
    if (mode != 2)
        return coverage > 64 ? colour : destination;
    if (coverage <= 0)
        return destination;
    if (coverage >= 224)
        return colour;
    // Coverage 1..223 gives u 0..27 and v 31..4. Coverage 128 gives u 16 and v 15, so a channel
    // going from 0 to 248 becomes 248 x 16 / 32 = 124. The weights add up to 31, so a result is at
    // most 247 and stays a valid 8-bit table index.
    const std::uint32_t u = static_cast<std::uint32_t>(coverage) >> 3;
    const std::uint32_t v = 31 - u;
    const std::uint32_t d = Color16To32[destination];
    const std::uint32_t k = Color16To32[colour];
    const std::uint32_t r = (((d >> 16) & 0xFF) * v + ((k >> 16) & 0xFF) * u) >> 5;
    const std::uint32_t g = (((d >> 8) & 0xFF) * v + ((k >> 8) & 0xFF) * u) >> 5;
    const std::uint32_t b = ((d & 0xFF) * v + (k & 0xFF) * u) >> 5;
    return static_cast<std::uint16_t>(RgbTo16Red[r] | RgbTo16Green[g] | RgbTo16Blue[b]);
}

int TextFont::DrawGlyph(std::uint32_t character) {
    if (!face_)
        return penX_;
    const FT_UInt index = FT_Get_Char_Index(face_, character);
    if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT) != 0)
        return penX_;
    FT_GlyphSlot slot = face_->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return penX_;
    // Bitmap strikes (bitmap-only fonts, embedded bitmaps) keep their own pixel mode, such
    // as one bit per pixel: they are widened to one coverage byte per pixel first.
    ConvertedBitmap converted(library_);
    const FT_Bitmap* source = &slot->bitmap;
    int levels = 256;
    if (source->pixel_mode != FT_PIXEL_MODE_GRAY) {
        if (FT_Bitmap_Convert(library_, source, &converted.bitmap, 1) != 0)
            return penX_;
        source = &converted.bitmap;
        // The lower bound of 2 keeps the division by levels - 1 from dividing by zero.
        levels = std::max(2, static_cast<int>(converted.bitmap.num_grays));
    }
    const FT_Bitmap& bm = *source;
    // bitmap_top counts upward from the baseline while y grows downward: pen y 100 and top 20 put
    // the first row at 80.
    const int x0 = penX_ + slot->bitmap_left;
    const int y0 = penY_ - slot->bitmap_top;
    if (pixels_ && bm.buffer) {
        for (int row = 0; row < static_cast<int>(bm.rows); ++row) {
            const int y = y0 + row;
            if (y < 0 || y >= targetHeight_)
                continue;
            const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(row) * bm.pitch;
            std::uint16_t* dst = pixels_ + static_cast<std::ptrdiff_t>(y) * pitch_;
            for (int col = 0; col < static_cast<int>(bm.width); ++col) {
                const int x = x0 + col;
                if (x < 0 || x >= targetWidth_)
                    continue;
                // With 2 levels a set pixel holds 1 and becomes 1 x 255 / 1 = 255, full coverage.
                const int coverage = levels == 256 ? src[col] : src[col] * 255 / (levels - 1);
                dst[x] = BlendCoverage(dst[x], colour_, coverage, mode_);
            }
        }
    }
    // The advance is in 1/64 pixel, so 640 moves the pen by 10. Glyphs without pixels, such as
    // spaces, and glyphs outside the surface move it too.
    penX_ += static_cast<int>(slot->advance.x >> 6);
    return penX_;
}

template <typename Char>
void TextFont::DrawText(const Char* text) {
    for (const Char* p = text; *p; ++p) {
        // Checked at each character, because a line feed moves the pen down in the middle of a
        // text.
        if (penY_ > clip_.bottom)
            return;
        const std::uint32_t c = Code(*p);
        if (c == '\n') {
            penX_ = startX_;
            penY_ += size_ + 2;
            continue;
        }
        if (c == '\r')
            continue;
        if constexpr (sizeof(Char) == 2) {
            if (c == 0xFEFF)
                continue;
        }
        // The tests stop at the first mismatch, so none reads past the terminator. A "<0x" without
        // a digit behind it is drawn as ordinary text.
        if (c == '<' && p[1] == '0' && p[2] == 'x' && HexDigit(p[3]) >= 0) {
            std::uint64_t value = 0;
            const Char* q = p + 3;
            // The 64-bit value leaves room for the multiplication before the cap, however many
            // digits follow.
            for (; HexDigit(*q) >= 0; ++q)
                value = std::min<std::uint64_t>(value * 16 + HexDigit(*q), 0xFFFFFFFFu);
            // The closing '>' is skipped, but never the terminator.
            p = *q ? q : q - 1;
            // With escapes off the sequence is still swallowed; only the colour stays.
            if (escapes_)
                colour_ = RgbTo16(static_cast<std::uint32_t>(value));
            continue;
        }
        // Line feeds and escapes were handled above, so a colour set on a skipped line holds for
        // the visible lines after it.
        if (penY_ + 16 >= clip_.top)
            DrawGlyph(c);
    }
}

void TextFont::Printf(int x, int y, std::uint32_t colour, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(shared.bytes, sizeof shared.bytes, format ? format : "", args);
    va_end(args);
    // vsnprintf returns the length the uncut text needs: 5000 becomes 4095, the most the buffer
    // holds beside the terminator.
    sharedLength = n < 0 ? 0 : std::min(n, kSharedBytes - 1);
    penX_ = startX_ = x;
    penY_ = startY_ = y;
    colour_ = RgbTo16(colour);
    DrawText(shared.bytes);
}

void TextFont::PrintfW(int x, int y, std::uint32_t colour, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    // VFormatW returns the units it stored, so this length needs no cut.
    sharedLength = VFormatW(shared.units, format, args);
    va_end(args);
    penX_ = startX_ = x;
    penY_ = startY_ = y;
    colour_ = RgbTo16(colour);
    DrawText(shared.units);
}

int TextFont::GetTextWidth(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    sharedLength = VFormatW(shared.units, format, args);
    va_end(args);
    if (!face_)
        return 0;
    int width = 0;
    for (const char16_t* p = shared.units; *p; ++p) {
        // Must recognise the same escapes as DrawText, or measured and drawn widths would differ.
        if (*p == u'<' && p[1] == u'0' && p[2] == u'x' && HexDigit(p[3]) >= 0) {
            const char16_t* q = p + 3;
            while (HexDigit(*q) >= 0) ++q;
            p = *q ? q : q - 1;
            continue;
        }
        const FT_UInt index = FT_Get_Char_Index(face_, *p);
        if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT) != 0)
            continue;
        // Nothing is rendered and the pen stays put. A line feed does not restart the sum, so the
        // text is measured as one line.
        width += static_cast<int>(face_->glyph->advance.x >> 6);
    }
    return width;
}
