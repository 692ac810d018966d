#pragma once
// Bitmap fonts of the arcade game: every character is a small square picture, loaded as a
// material whose texture is its own alpha map, tinted with the font's two colours by the
// model registry's load pass, and drawn as a textured quad inside the scene.
//
// A screen configuration declares its fonts in a FONTS section (ReadFontList); each FONT tag
// names a face, whose glyph list "fonts\<face>.font" declares one character per line and
// whose glyph pictures are "fonts\<face><c>.bmp". Reading a FONTS section also makes the
// loading font (face "loading") and runs the registry's load pass.
//
// Texts refer to fonts by NAME (FindFont, exact and case-sensitive). One game thread uses
// all of this; nothing is locked.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "arcade/CursorList.h"
#include "arcade/MarkupTag.h"
#include "render3d/Matrix.h"
#include "render3d/ModelList.h"

inline constexpr int kFontGlyphCount = 128;  // character codes 0 .. 127
inline constexpr int kFontNameLength = 128;  // terminator included

struct Font {
    Font* next = nullptr;
    Font* prev = nullptr;
    // Per character: the glyph's material index in registration order (an index into
    // GlyphMaterialHandles), or -1 when the font has no picture for it.
    std::int32_t glyphs[kFontGlyphCount];
    char name[kFontNameLength] = {};
    _R3D_VERTEX quad[4];                                         // scratch quad for drawing
    float spacing = 0;                                           // extra advance between characters
    float boxLeft = 0, boxRight = 0, boxBottom = 0, boxTop = 0;  // the glyph square
    float z = 0;  // z of the quads in the font's own space

    // No glyphs; the quad at 0 with normals (0, 0, 1) and texture coordinates 0.03 inside the
    // picture's edges.
    Font();

    // One FONT tag, already read into tag (position, the text behind it, is not read;
    // index counts the section's fonts from 0 and has no effect).
    void ReadDefinition(std::string_view position, const MarkupTag& tag, int index);

    // Reads the face's glyph list and registers one material and one GlyphTint per declared
    // character (in ascending character order); spacing 0.1 and the glyph square of scale.
    // A colour name of a known scheme overrides the six colours per glyph.
    void LoadGlyphs(const char* face, float scale, float red1, float green1, float blue1,
                    float red2, float green2, float blue2, const char* colorName, float alphaScale,
                    int index);

    // Draws text with its left glyph centred at (x + boxRight, y) under the current world
    // transform: each glyph scaled by scale and turned by matrix (may be null); the pen
    // advances by the unscaled glyph width plus spacing, also over characters without a
    // glyph. A text of one character that lies off the sides of the arena is skipped.
    void DrawText(const char* text, float x, float y, float scale, const _R3D_MATRIX* matrix);

    // strlen(text) x (2 boxRight + spacing).
    static float TextWidth(const char* text, const Font* font);
    // n x (2 boxRight + spacing); the text is not looked at.
    static float PrefixWidth(const char* text, const Font* font, int n);
};

extern CursorList<Font> FontList;
// The loading font (face "loading", z -4.0): null until the first FONTS section is read.
// The FONTS section of each configuration makes a new one, which replaces (and frees) the
// one before.
extern std::unique_ptr<Font> LoadingFont;
void FreeLoadingFont();

// Reads a FONTS section: the opening tag has just been read; reads tags up to "/FONTS" (or
// the end of the text), makes the loading font, runs the model load pass and returns the
// text behind the section. A section met once the load pass has run is passed over with a
// log line: its glyphs could never be loaded.
std::string_view ReadFontList(std::string_view position, MarkupTag& tag);

// The first font of FontList named name (case-sensitive), or null; the list's cursor is left
// on its first element.
Font* FindFont(const char* name);

// Overwrites the six values for a known scheme name (RED, GREEN, BLUE, YELLOW, PURPLE,
// PINK, ORANGE, CYAN, WHITE, GREY, RANDOM, EARTH_TONES, RANDOM_GRADIENT, RAINBOW); any other
// name or null leaves them. The random schemes draw from the runtime generator.
void LookupColorScheme(const char* name, float* red1, float* green1, float* blue1, float* red2,
                       float* green2, float* blue2);

// --- Glyph tints -------------------------------------------------------------------------
// One record per registered glyph: after the load pass (and again after the device made its
// textures anew) the model registry tints the glyph's texture with the two colours and the
// alpha scale (ApplyGlyphTints, TintTexture).
struct GlyphTint {
    GlyphTint* next = nullptr;
    GlyphTint* prev = nullptr;
    std::string fileName;
    float red1 = 1, green1 = 1, blue1 = 1;
    float red2 = 1, green2 = 1, blue2 = 1;
    float materialIndex = 0;  // index into GlyphMaterialHandles
    float alphaScale = 0;
};
extern CursorList<GlyphTint> GlyphTintList;
// Element j: the material handle of the j-th glyph material registered since the models
// were last unloaded; every load pass appends the handles of the materials registered
// before it, so a later FONTS section keeps the earlier fonts' indices valid.
extern std::vector<int> GlyphMaterialHandles;

// The index the next registered glyph material gets: the handles already loaded plus the
// materials registered and waiting for the next load pass.
int NextGlyphMaterialIndex();
