/*
 * Reads the fonts of a configuration, registers a material for each of their glyphs and draws text
 * as textured quads. ReadFontList fills FontList, adds the separate loading font and then starts
 * the load pass. Until then a glyph holds only a predicted index into GlyphMaterialHandles, and
 * DrawText skips glyphs whose index has no handle there. So the order in which glyph materials are
 * registered must match the order of the handles. Colour names from the tags are resolved per
 * glyph and kept in GlyphTintList.
 */
#include "arcade/Font.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "arcade/App.h"
#include "arcade/FrameLoop.h"
#include "arcade/ModelRegistry.h"
#include "arcade/Random.h"
#include "render3d/DeviceAccess.h"
#include "render3d/ErrorText.h"
#include "render3d/Materials.h"
#include "render3d/MessageBox.h"
#include "render3d/WadFile.h"

CursorList<Font> FontList;
std::unique_ptr<Font> LoadingFont;
CursorList<GlyphTint> GlyphTintList;
// Indexed by the values in Font::glyphs. A negative entry stands for a material that was not
// loaded, and it keeps its place so that later indices still fit.
std::vector<int> GlyphMaterialHandles;

namespace {

constexpr float kArenaHalfWidth = 7.6736264f;

bool materialFailureLogged = false;

// colour1 supplies the first red, green and blue of a tint and colour2 the second. Only RED has
// two different sets.
struct Scheme {
    const char* name;
    float colour1[3];
    float colour2[3];
};
constexpr Scheme kSchemes[] = {
    {"RED", {1.5f, 0.8f, 0.8f}, {1.5f, 0.6f, 0.6f}},
    {"GREEN", {0.8f, 1.5f, 0.8f}, {0.8f, 1.5f, 0.8f}},
    {"BLUE", {0.8f, 0.8f, 1.5f}, {0.8f, 0.8f, 1.5f}},
    {"YELLOW", {1.5f, 1.5f, 0.8f}, {1.5f, 1.5f, 0.8f}},
    {"PURPLE", {1.5f, 0.8f, 1.5f}, {1.5f, 0.8f, 1.5f}},
    {"PINK", {1.5f, 0.8f, 1.0f}, {1.5f, 0.8f, 1.0f}},
    {"ORANGE", {1.5f, 1.0f, 0.4f}, {1.5f, 1.0f, 0.4f}},
    {"CYAN", {0.8f, 1.5f, 1.5f}, {0.8f, 1.5f, 1.5f}},
    {"WHITE", {1.2f, 1.2f, 1.2f}, {1.2f, 1.2f, 1.2f}},
    {"GREY", {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
};
// RAINBOW's draws 1 .. 7 (PINK is not among them); 8 keeps the tag's colours.
constexpr const char* kRainbow[] = {"RED", "GREEN", "BLUE", "YELLOW", "PURPLE", "ORANGE", "CYAN"};

// The match is exact, including case. Null for an unknown name makes LookupColorScheme leave the
// caller's colours alone.
const Scheme* FindScheme(const char* name) {
    for (const Scheme& s : kSchemes) {
        if (std::strcmp(s.name, name) == 0) {
            return &s;
        }
    }
    return nullptr;
}

// Gives 0.00 to 2.99 in steps of 0.01.
float RandomColour() {
    return float(RuntimeRand() % 300) * 0.01f;
}

// Gives 1.45 to 1.74, a narrow band around 1.6, so the three channels stay close to each other.
float EarthTone() {
    return 1.6f + float(RuntimeRand() % 30 - 15) * 0.01f;
}

}  // namespace

Font::Font() {
    // -1 marks an absent glyph. LoadGlyphs uses 0 for "declared, not yet registered" before it
    // stores the real index, so it counts on a fresh Font and should run once for each.
    for (std::int32_t& g : glyphs) {
        g = -1;
    }
    // The corners run bottom left, top left, top right, bottom right, the same order as the
    // corners in DrawText; changing one without the other turns or mirrors the glyphs. The outer 3
    // percent of the bitmap is left out on each side.
    constexpr float kUv[4][2] = {{0.03f, 0.97f}, {0.03f, 0.03f}, {0.97f, 0.03f}, {0.97f, 0.97f}};
    for (int i = 0; i < 4; ++i) {
        // DrawText rewrites only x, y and z, so the remaining values set here last as long as the
        // font.
        quad[i] = _R3D_VERTEX{0, 0, 0, 0, 0, 1, kUv[i][0], kUv[i][1]};
    }
}

void Font::ReadDefinition(std::string_view, const MarkupTag& tag, int index) {
    const auto value = [&](const char* key) { return float(tag.GetAttributeFloat(key)); };
    // A FONT without FACE has no glyph list to read: no glyphs, but its name and sizes.
    const char* face = tag.GetAttribute("FACE");
    LoadGlyphs(face, value("SCALE"), value("RED1"), value("GREEN1"), value("BLUE1"), value("RED2"),
               value("GREEN2"), value("BLUE2"), tag.GetAttribute("COLOR"), value("ALPHA_SCALE"),
               index);
    // Must follow LoadGlyphs, which sets spacing to 0.1 and would overwrite the tag's value.
    spacing = value("SPACING");
    const char* fontName = tag.GetAttribute("NAME");
    // A name too long for the field is cut, and FindFont then no longer matches the full name.
    std::snprintf(name, sizeof name, "%s", fontName ? fontName : "");
}

// Works in two passes: the list file only marks which characters exist, then the marked ones are
// registered in character code order, whatever the order or repetition of the lines.
void Font::LoadGlyphs(const char* face, float scale, float red1, float green1, float blue1,
                      float red2, float green2, float blue2, const char* colorName,
                      float alphaScale, int) {
    const std::string faceName = face ? face : "";
    const std::string listName = "fonts\\" + faceName + ".font";
    // A missing list is reported by the file layer; the font then has no glyphs. Without a
    // face there is no list to look for.
    const WadHandle list = face != nullptr ? wad_fopen(listName.c_str(), "r") : WadHandle();
    if (list) {
        // Room for the whole member, so every line is read whole.
        std::vector<char> buffer(std::size_t(wad_flength(list)) + 1);
        while (wad_fgets(buffer.data(), int(std::min<std::size_t>(buffer.size(), INT_MAX)), list) !=
               nullptr) {
            const std::string_view line(buffer.data());
            // Tested before the face name, so a line that begins with END closes the list even if
            // it was meant to declare a glyph.
            if (line.starts_with("END")) {
                break;
            }
            // A line declares the character right after the face name; it must start with
            // the name and be longer.
            if (line.size() <= faceName.size() || !line.starts_with(faceName)) {
                continue;
            }
            // With the face "arial", the line "arialA" declares 'A'. The unsigned type matters: a
            // negative character code would pass the upper bound test and index before the array.
            const unsigned char c = static_cast<unsigned char>(line[faceName.size()]);
            if (c < kFontGlyphCount) {
                glyphs[c] = 0;
            }
        }
        wad_fclose(list);
    }

    for (int c = 0; c < kFontGlyphCount; ++c) {
        if (glyphs[c] != 0) {
            continue;
        }
        const std::string file = "fonts\\" + faceName + char(c) + ".bmp";
        // Taken before the material is added, because the add lengthens the list that the index is
        // computed from.
        const int materialIndex = NextGlyphMaterialIndex();
        // A material the layer refuses to register has no index: the glyph stays absent, so
        // that the indices of the glyphs after it keep matching the load's handles.
        if (r3d_ListAdd3DMaterial(1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, file.c_str(), 1, file.c_str(),
                                  0) != 1) {
            glyphs[c] = -1;
            continue;
        }
        glyphs[c] = materialIndex;
        GlyphTintList.AddTail();
        GlyphTint& tint = *GlyphTintList.last;
        tint.fileName = file;
        tint.red1 = red1;
        tint.green1 = green1;
        tint.blue1 = blue1;
        tint.red2 = red2;
        tint.green2 = green2;
        tint.blue2 = blue2;
        // The tag's colours are already in place, so an unknown name keeps them. The lookup runs
        // once per glyph, so with RANDOM or RAINBOW each letter draws its own colour.
        if (colorName != nullptr) {
            LookupColorScheme(colorName, &tint.red1, &tint.green1, &tint.blue1, &tint.red2,
                              &tint.green2, &tint.blue2);
        }
        tint.materialIndex = float(materialIndex);
        tint.alphaScale = alphaScale;
    }

    spacing = 0.1f;
    // The box is a square centred on the origin: a scale of 2.7 gives -1.35 to 1.35. It is set
    // even when no glyph was found, so text widths still work.
    boxLeft = boxBottom = -scale / 2;
    boxRight = boxTop = scale / 2;
}

void Font::DrawText(const char* text, float x, float y, float scale, const _R3D_MATRIX* matrix) {
    if (text == nullptr) {
        return;
    }
    const std::size_t length = std::strlen(text);
    // Single letters (text effects draw letter by letter) off the sides are not drawn.
    if (length == 1 && (x < -kArenaHalfWidth - 4 * boxRight || x > kArenaHalfWidth)) {
        // The left limit lies four half widths further out: for a half width of 1.35 a letter is
        // dropped below about -13.07, but on the right already above 7.67. Longer strings are not
        // tested.
        return;
    }
    // The scale argument is not part of the advance: it resizes each glyph about its own centre
    // while the pen positions stay put. TextWidth and PrefixWidth use the same formula and must
    // change with it.
    const float advance = 2 * boxRight + spacing;
    float pen = x;
    // The pen moves in the loop header, so a character skipped by continue still leaves its gap
    // and the text keeps the width TextWidth reports.
    for (std::size_t i = 0; i < length; ++i, pen += advance) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= kFontGlyphCount || glyphs[c] < 0) {
            continue;
        }
        // A glyph whose material was not loaded (its failure was shown by the load pass)
        // has nothing to draw with.
        const std::size_t index = std::size_t(glyphs[c]);
        if (index >= GlyphMaterialHandles.size() || GlyphMaterialHandles[index] < 0) {
            continue;
        }
        const float corners[4][2] = {{scale * boxLeft, scale * boxBottom},
                                     {scale * boxLeft, scale * boxTop},
                                     {scale * boxRight, scale * boxTop},
                                     {scale * boxRight, scale * boxBottom}};
        for (int v = 0; v < 4; ++v) {
            float vx = corners[v][0], vy = corners[v][1], vz = z;
            // The rotation comes before pen and y are added, so each letter turns about its own
            // place in the line and not the line as a whole. The font's z is rotated too, so a
            // tilt shifts a glyph with a non-zero z sideways.
            if (matrix != nullptr) {
                const float* m = matrix->m;
                const float rx = m[0] * vx + m[3] * vy + m[6] * vz;
                const float ry = m[1] * vx + m[4] * vy + m[7] * vz;
                const float rz = m[2] * vx + m[5] * vy + m[8] * vz;
                vx = rx;
                vy = ry;
                vz = rz;
            }
            quad[v].x = vx + pen;
            quad[v].y = vy + y;
            quad[v].z = vz;
        }
        if (r3d_SetMaterial(GlyphMaterialHandles[index]) != 1 && !materialFailureLogged) {
            // Once per configuration, not a box per glyph per frame; the quad is drawn all
            // the same.
            materialFailureLogged = true;
            LogWarning(
                (std::string("Glyph material failed: ") + r3d_GetErrorText() + "\n").c_str());
        }
        if (R3dDevice* device = r3d_GetDevice()) {
            device->DrawTriangleFan(quad, 4);
        }
        // Two triangles per quad, counted even when there is no device to draw on.
        PolygonCount += 2;
    }
}

// Includes the spacing after the last letter: five characters at 2.7 + 0.1 each give 14.0, though
// the glyph boxes end at 13.9.
float Font::TextWidth(const char* text, const Font* font) {
    if (text == nullptr || font == nullptr) {
        return 0.0f;
    }
    return float(std::strlen(text)) * (2 * font->boxRight + font->spacing);
}

// All glyphs share one advance, so the text itself is not needed; n is not checked against its
// length.
float Font::PrefixWidth(const char*, const Font* font, int n) {
    if (font == nullptr) {
        return 0.0f;
    }
    return float(n) * (2 * font->boxRight + font->spacing);
}

void FreeLoadingFont() {
    LoadingFont.reset();
    materialFailureLogged = false;  // the next configuration logs its own failure
}

std::string_view ReadFontList(std::string_view position, MarkupTag& tag) {
    int index = 0;
    position = ReadMarkupTag(position, tag);
    if (ModelLoadPassDone()) {
        // The configuration's models and glyphs are loaded already, and a loaded set cannot
        // take more: the section is passed over.
        LogWarning("FONTS section after the models were loaded, left out\n");
        // The tags still have to be read, so that the caller carries on after the section and not
        // in the middle of it.
        while (SectionGoesOn(tag, "/FONTS")) {
            position = ReadMarkupTag(position, tag);
        }
        return position;
    }
    while (SectionGoesOn(tag, "/FONTS")) {
        if (tag.name == "FONT") {
            FontList.AddTail();
            FontList.last->ReadDefinition(position, tag, index);
            ++index;
        }
        position = ReadMarkupTag(position, tag);
    }
    auto loading = std::make_unique<Font>();
    // Registered after the section's own fonts but before the load pass, so its glyphs are loaded
    // together with theirs. It stays out of FontList, so FindFont cannot return it.
    loading->LoadGlyphs("loading", 2.7f, 1.2f, 1.2f, 1.2f, 1.2f, 1.2f, 1.2f, nullptr, 0.8f, index);
    loading->z = -4.0f;
    LoadingFont = std::move(loading);  // the one of an earlier section is freed
    RunModelLoadPass();
    return position;
}

// Searches with the list's own cursor and leaves it on the first font, so a caller walking
// FontList loses its place. With duplicate names the first one wins, and the list keeps ownership
// of the result.
Font* FindFont(const char* name) {
    if (name == nullptr || !FontList.GoHead()) {
        return nullptr;
    }
    Font* found = nullptr;
    do {
        if (std::strcmp(FontList.current->name, name) == 0) {
            found = FontList.current;
            break;
        }
    } while (FontList.GoNext());
    FontList.GoHead();
    return found;
}

// Writes nothing for a null or unknown name, so the caller must fill the six values beforehand.
void LookupColorScheme(const char* name, float* red1, float* green1, float* blue1, float* red2,
                       float* green2, float* blue2) {
    if (name == nullptr) {
        return;
    }
    const Scheme* scheme = nullptr;
    if (std::strcmp(name, "RANDOM") == 0 || std::strcmp(name, "EARTH_TONES") == 0) {
        // The first letter is enough to tell the two names apart here. Each channel is drawn once
        // and shared by both sets, so the tint has no gradient.
        const bool earth = name[0] == 'E';
        *red1 = *red2 = earth ? EarthTone() : RandomColour();
        *green1 = *green2 = earth ? EarthTone() : RandomColour();
        *blue1 = *blue2 = earth ? EarthTone() : RandomColour();
        return;
    }
    // Six separate draws, so the two ends of the gradient are unrelated.
    if (std::strcmp(name, "RANDOM_GRADIENT") == 0) {
        *red1 = RandomColour();
        *green1 = RandomColour();
        *blue1 = RandomColour();
        *red2 = RandomColour();
        *green2 = RandomColour();
        *blue2 = RandomColour();
        return;
    }
    if (std::strcmp(name, "RAINBOW") == 0) {
        const int k = RuntimeRand() % 8 + 1;
        if (k > 7) {
            return;
        }
        scheme = FindScheme(kRainbow[k - 1]);
    } else {
        scheme = FindScheme(name);
    }
    if (scheme == nullptr) {
        return;
    }
    *red1 = scheme->colour1[0];
    *green1 = scheme->colour1[1];
    *blue1 = scheme->colour1[2];
    *red2 = scheme->colour2[0];
    *green2 = scheme->colour2[1];
    *blue2 = scheme->colour2[2];
}

// Handles already loaded plus materials still waiting: with 40 handles and 5 list entries the next
// glyph gets 45. This holds only if the load adds one handle per list entry, in list order, failed
// ones included.
int NextGlyphMaterialIndex() {
    return int(GlyphMaterialHandles.size()) + _r3d_MaterialListSize();
}
