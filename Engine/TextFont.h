#pragma once
// TrueType text drawn by software into a locked 16-bit surface. A TextFont wraps one
// FreeType face at one pixel size; glyph coverage is written solid (mode 0: coverage above
// 64) or blended over the surface (mode 2). Texts, bytes or UTF-16, may change colour
// inline with "<0xRRGGBB>". The pen's y is the baseline; a line feed moves down by the
// pixel size + 2 and back to the x where the text began.
//
// The clip rectangle gates whole lines only (a text below its bottom stops, a line more
// than 16 pixels above its top is skipped); glyph pixels are cut to the target surface.
// Every call formats into one shared buffer of 4,096 bytes (2,048 UTF-16 units), cutting
// longer texts. Window thread only, not reentrant.
#include <cstdarg>
#include <cstdint>

#include "Engine/DataFile.h"
#include "platform/Surface.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

class TextFont {
public:
    static constexpr int kSharedBytes = 4096;
    static constexpr int kSharedUnits = kSharedBytes / 2;

    TextFont();
    ~TextFont();
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;

    // Loads a font file (LoadDataFile) and opens it at 32 pixels; 1 or 0.
    int Load(const char* path);
    // The surface to draw into: its first pixel, pitch, width and height in pixels.
    void SetTarget(std::uint16_t* pixels, int pitch, int width, int height);
    void SetSize(int pixels);
    // Mode 0 solid, 2 blended; the colour is kept as three 5-bit components (unused by
    // modes 0 and 2).
    void SetBlend(int mode, std::uint32_t colour);
    void SetClipRect(const platform::Rect& rect);
    void SetColorEscapes(int enabled) { escapes_ = enabled; }

    void Printf(int x, int y, std::uint32_t colour, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    // The format takes the conversions of FormatW (TextTable.h).
    void PrintfW(int x, int y, std::uint32_t colour, const char16_t* format, ...);
    // Sum of the advances of every character's glyph, colour escapes skipped.
    int GetTextWidth(const char16_t* format, ...);
    // Draws one character at the pen; returns the new pen x (unchanged on a glyph error).
    int DrawGlyph(std::uint32_t character);

    int PenX() const { return penX_; }
    int PenY() const { return penY_; }
    int Size() const { return size_; }
    int BlendMode() const { return mode_; }

    // One glyph pixel: the destination after coverage c (0..255) of colour in a mode.
    static std::uint16_t BlendCoverage(std::uint16_t destination, std::uint16_t colour,
                                       int coverage, int mode);
    // Units (or bytes) of the text the last call formatted.
    static int LastTextLength();

private:
    template <typename Char>
    void DrawText(const Char* text);
    void Free();

    DataFilePtr file_;
    FT_LibraryRec_* library_ = nullptr;
    FT_FaceRec_* face_ = nullptr;
    int mode_ = 0;
    int pitch_ = 0;
    std::uint16_t* pixels_ = nullptr;
    int targetWidth_ = 0;
    int targetHeight_ = 0;
    int penX_ = 0;
    int penY_ = 0;
    int startX_ = 0;
    int startY_ = 0;
    std::uint16_t colour_ = 0;
    platform::Rect clip_{0, 0, 640, 480};
    int size_ = 0;
    std::uint8_t backRed_ = 0, backGreen_ = 0, backBlue_ = 0;
    int escapes_ = 1;
};

extern TextFont FontZepplin;  // "fonts\zepplin.ttf": headlines and menus
extern TextFont FontTahoma;   // "fonts\tahoma.ttf": body text
