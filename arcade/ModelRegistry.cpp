/*
 * Keeps a table from model names to 3D models and prepares their textures and vertices before
 * play. Reading a MODELS section appends entries through ReadModelDef, FindModel and
 * RegisterModelFile, and puts colours and scales aside in two lists, because nothing is loaded
 * yet. RunModelLoadPass then turns the registered files into handles and works off those lists
 * together with the glyph tints. From then until UnloadModels the table takes no new entry.
 * Lookups go by name, while the 3D layer is addressed by the handle stored in the entry.
 */
#include "arcade/ModelRegistry.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "arcade/App.h"
#include "arcade/FrameLoop.h"
#include "arcade/Maths.h"
#include "arcade/Random.h"
#include "render3d/ErrorText.h"
#include "render3d/Materials.h"
#include "render3d/MessageBox.h"
#include "render3d/ModelList.h"

// Entries at or beyond ModelRegistryCount are stale: UnloadModels resets the count but leaves the
// old names behind, and RegisterModelFile overwrites every field of the slot it takes.
ModelRegistryEntry ModelRegistry[kModelRegistrySize];
int ModelRegistryCount = 0;

CursorList<ModelColourEntry> ModelColourList;
CursorList<ModelScaleEntry> ModelScaleList;

int RandomLetters[3] = {0, 0, 0};
int RandomLetterPosition = 0;

namespace {

constexpr const char* kModelFolder = "m\\";

// Set at the start of the load pass and cleared by UnloadModels; in between, RegisterModelFile
// refuses new models.
bool loadPassDone = false;

void LogLine(const std::string& text) {
    LogWarning((text + "\n").c_str());
}

// Shows the 3D layer's error text in a box with the given caption.
void ShowError(const char* caption) {
    r3d_MessageBox(r3d_GetErrorText(), caption, 0);
}

// A colour value as a byte: NaN and negatives give 0, values above 255 give 255, the rest is
// truncated.
int ToByte(float v) {
    // The negated test also catches NaN, for which every comparison is false; converting NaN or an
    // out-of-range float to int is undefined.
    if (!(v > 0.0f)) {
        return 0;
    }
    if (v >= 255.0f) {
        return 255;
    }
    return int(v);
}

// Applied before narrowing to eight bits, where 256 would otherwise wrap to 0.
int ClampByte(int v) {
    return std::clamp(v, 0, 255);
}

// Bytes per texel of the texture formats the layer makes (0 for any other code).
int TexelBytes(int format) {
    switch (format) {
        case 0:
        case 1:
        case 2:
        case 4:
        case 5:
            return 2;
        case 3:
            return 4;
        // Callers take 0 as the sign to leave the texture untouched, so a texel of unknown size is
        // neither read nor written.
        default:
            return 0;
    }
}

// Assembles the texel from single bytes, lowest first, so it needs no alignment: the bytes 00 F8
// give 0xF800, which format 0 unpacks as red 248.
std::uint32_t ReadTexel(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        v |= std::uint32_t(p[i]) << (8 * i);
    }
    return v;
}

// Wide (format 3) texels must match a key exactly. The 16-bit formats cannot reach 255 after
// unpacking: a full component comes out as 240 from 4 bits, 248 from 5 and 252 from 6, hence the
// threshold of 240. The components that must be absent are compared with 0 in both cases.
bool IsKeyColour(int r, int g, int b, int slot, bool wide) {
    if (wide) {
        switch (slot) {
            case 0:
                return r == 255 && g == 0 && b == 0;
            case 1:
                return r == 255 && ((g == 0 && b == 255) || (g == 255 && b == 0));
            case 2:
                return r == 0 && g == 255 && b == 255;
            default:
                return false;
        }
    }
    switch (slot) {
        case 0:
            return r >= 240 && g == 0 && b == 0;
        case 1:
            return r >= 240 && g == 0 && b >= 240;
        case 2:
            return r == 0 && g >= 240 && b >= 240;
        default:
            return false;
    }
}

// The locked texture of a material, or nothing when it cannot be locked.
struct LockedTexture {
    // Stays -1 unless the constructor obtained a lock with a texel pointer; Locked and the
    // destructor both go by it.
    int material = -1;
    int side = 0;
    int format = 0;
    int pitch = 0;
    std::uint8_t* bits = nullptr;

    explicit LockedTexture(int handle) {
        void* p = nullptr;
        if (r3d_TextureAnimateSurfaceLock(handle, &side, &format, &p, &pitch) == 1 && p) {
            material = handle;
            bits = static_cast<std::uint8_t*>(p);
        }
    }
    // Gives the lock back on each way out of the using scope, early returns and continue included.
    ~LockedTexture() {
        if (material >= 0) {
            r3d_TextureAnimateSurfaceUnlock(material);
        }
    }
    // A copy would unlock the same material a second time.
    LockedTexture(const LockedTexture&) = delete;
    LockedTexture& operator=(const LockedTexture&) = delete;

    bool Locked() const { return material >= 0; }
    // Pitch is the distance in bytes between row starts, so rows are found through it and not
    // through side times the texel size.
    std::uint8_t* Row(int y) const { return bits + std::ptrdiff_t(y) * pitch; }
};

// Puts a random letter in place of the first "*": one that differs from the last three
// letters drawn, remembered in a cycle of three.
void ReplaceAsterisk(std::string& fileName) {
    const std::size_t star = fileName.find('*');
    if (star == std::string::npos) {
        return;
    }
    int letter = 0;
    // At most three of the 26 letters are barred, so a fitting one can always be drawn. The
    // initial zeros match no letter and bar nothing.
    do {
        letter = 'a' + RuntimeRand() % 26;
    } while (letter == RandomLetters[0] || letter == RandomLetters[1] ||
             letter == RandomLetters[2]);
    // Overwrites the oldest of the three: at position 2 the letter goes into slot 2 and the next
    // one into slot 0.
    RandomLetters[RandomLetterPosition] = letter;
    RandomLetterPosition = (RandomLetterPosition + 1) % 3;
    fileName[star] = char(letter);
}

// Appends without looking for an earlier entry, so several colours for one name and slot are kept
// and applied in the order they came. AddTail leaves the list's cursor on the new entry, which is
// then filled in.
void AddColour(const char* name, float r, float g, float b, int slot) {
    ModelColourList.AddTail();
    ModelColourEntry& e = *ModelColourList.current;
    e.name = name;
    e.red = r;
    e.green = g;
    e.blue = b;
    e.slot = float(slot);
}

}  // namespace

void ClearModelRegistry() {
    for (ModelRegistryEntry& e : ModelRegistry) {
        e.name.clear();
    }
    ModelRegistryCount = 0;
}

std::string_view ReadModelList(std::string_view position, MarkupTag& tag) {
    position = ReadMarkupTag(position, tag);
    while (SectionGoesOn(tag, "/MODELS")) {
        if (tag.name == "MODEL") {
            const char* file = tag.GetAttribute("FILE_NAME");
            const std::string fileName = file ? file : "";
            if (tag.GetAttribute("TIMES") == nullptr || tag.GetAttribute("NAME") == nullptr ||
                file == nullptr) {
                ReadModelDef(fileName, tag, nullptr);  // an incomplete tag is logged there once
            } else {
                // A copy of the name: the tag's values live only until its next read.
                const std::string name = tag.GetAttribute("NAME");
                // No set can hold more variants than the registry has entries; every one
                // beyond would only be refused.
                const std::int32_t times =
                    std::min(tag.GetAttributeInt("TIMES"), std::int32_t{kModelRegistrySize});
                // NAME "BALL" with TIMES 3 registers BALL0, BALL1 and BALL2. The file name is
                // passed by value, so its "*" survives here and each variant draws its own letter.
                // A TIMES of 0 or less registers nothing.
                for (std::int32_t i = 0; i < times; ++i) {
                    // A variant that fails (a missing file) is shown and the set goes on;
                    // once a full registry has refused one, nothing more can join it.
                    if (!ReadModelDef(fileName, tag, (name + std::to_string(i)).c_str()) &&
                        ModelRegistryCount >= kModelRegistrySize) {
                        break;
                    }
                }
            }
        }
        position = ReadMarkupTag(position, tag);
    }
    return position;
}

int ReadModelDef(std::string fileName, const MarkupTag& tag, const char* variantName) {
    const char* tagName = tag.GetAttribute("NAME");
    if (tagName == nullptr || tag.GetAttribute("FILE_NAME") == nullptr) {
        LogLine(std::string("MODEL without ") + (tagName ? "FILE_NAME" : "NAME") +
                " skipped: " + (tagName ? tagName : fileName));
        return 0;
    }
    // The letter is drawn before the lookup, so a name that is already registered keeps its old
    // file but still uses up a letter.
    ReplaceAsterisk(fileName);
    const int index = FindModel(variantName ? variantName : tagName, fileName.c_str());
    // Colours and scale are recorded under the tag's own NAME. A TIMES set registers its
    // variants under NAME0, NAME1, ..., which the bare NAME matches none of: its variants are
    // neither recoloured nor scaled, as stored configurations expect.
    const char* name = tagName;

    static constexpr const char* kColourKeys[3] = {"COLOR1", "COLOR2", "COLOR3"};
    // Both notations feed the same list, the hexadecimal one first, so a tag with COLOR1 and RED1
    // yields two entries for slot 0. "FF8000" is recorded as 255, 128, 0.
    for (int slot = 0; slot < 3; ++slot) {
        if (const char* hex = tag.GetAttribute(kColourKeys[slot])) {
            float r = 0, g = 0, b = 0;
            ParseHexColour(hex, r, g, b);
            AddColour(name, r, g, b, slot);
        }
    }
    static constexpr const char* kRgbKeys[3][3] = {
        {"RED1", "GREEN1", "BLUE1"}, {"RED2", "GREEN2", "BLUE2"}, {"RED3", "GREEN3", "BLUE3"}};
    for (int slot = 0; slot < 3; ++slot) {
        // The RED attribute alone decides whether the triple counts; GREEN and BLUE are not looked
        // at without it.
        if (tag.GetAttribute(kRgbKeys[slot][0])) {
            AddColour(name, float(tag.GetAttributeInt(kRgbKeys[slot][0])),
                      float(tag.GetAttributeInt(kRgbKeys[slot][1])),
                      float(tag.GetAttributeInt(kRgbKeys[slot][2])), slot);
        }
    }
    const float scale = float(tag.GetAttributeFloat("SCALE"));
    // A scale of 0 counts as no SCALE, so it cannot collapse the model.
    if (scale != 0.0f) {
        ModelScaleList.AddTail();
        ModelScaleList.current->name = name;
        ModelScaleList.current->scale = scale;
    }
    // Colours and scale have been recorded even if registration failed; the load pass skips them
    // if the name is still unknown then.
    return index >= 0 ? 1 : 0;
}

int FindModel(const char* name, const char* fileName) {
    if (name == nullptr) {
        return -1;
    }
    // The first match wins. RegisterModelFile does not look for duplicates itself, so it is
    // registering through this function that keeps names unique.
    for (int i = 0; i < ModelRegistryCount; ++i) {
        if (ModelRegistry[i].name == name) {
            return i;
        }
    }
    if (fileName == nullptr) {
        return -1;
    }
    return RegisterModelFile(name, fileName);
}

int RegisterModelFile(const char* name, const char* fileName) {
    if (name == nullptr || fileName == nullptr) {
        return -1;
    }
    if (loadPassDone) {
        LogLine(std::string("Model registered after the models were loaded, left out: ") + name);
        return -1;
    }
    if (ModelRegistryCount >= kModelRegistrySize) {
        r3d_MessageBox("too many models", name, 0);
        return -1;
    }
    const std::string path = std::string(kModelFolder) + fileName;
    // The layer has to accept the file before an entry is written: LoadModels pairs handle i with
    // entry i, and an entry without a file behind it would shift all later ones.
    if (r3d_ListAdd3DModel(path.c_str(), 0) != 1) {
        ShowError(name);
        return -1;
    }
    ModelRegistryEntry& e = ModelRegistry[ModelRegistryCount];
    e.name = name;
    e.model = -1;
    e.triangleCount = 0;
    e.scaleFactor = 1.0f;
    e.loadScale = 0.0f;
    e.startScale = 1.0f;
    // Returns the old count, which is the new entry's index, and raises it last, so that a failed
    // registration leaves the table as it was.
    return ModelRegistryCount++;
}

void LoadModels() {
    // Sized by what the 3D layer holds registered, which the registry and the fonts filled.
    std::vector<int> models(std::size_t(std::max(ModelRegistryCount, _r3d_ModelListSize())), -1);
    // The materials registered since the last load follow the handles loaded before them,
    // as their glyphs' material indices count on. The layer builds its pools anew from what
    // is registered now, so the materials of an earlier load are gone: their glyphs lose
    // their handles rather than point at someone else's material.
    std::fill(GlyphMaterialHandles.begin(), GlyphMaterialHandles.end(), -1);
    // With 10 handles from before and 4 materials registered now, the vector grows to 14 and the
    // new handles go into 10 to 13, so indices given out earlier keep their places.
    const std::size_t firstMaterial = GlyphMaterialHandles.size();
    GlyphMaterialHandles.resize(firstMaterial + std::size_t(_r3d_MaterialListSize()), -1);
    if (r3d_ListLoad(models.data(), GlyphMaterialHandles.data() + firstMaterial) != 1) {
        ShowError("InitApp");
    }
    for (int i = 0; i < ModelRegistryCount; ++i) {
        ModelRegistryEntry& e = ModelRegistry[i];
        e.model = models[std::size_t(i)];
        e.triangleCount = 0;
        int components = 0;
        // A missing handle and a failed query both end as -1, the value that recolouring and
        // scaling test for.
        if (e.model < 0 || r3d_Get3DModelMaterialCount(e.model, &components) != 1) {
            e.model = -1;
            continue;
        }
        for (int c = 0; c < components; ++c) {
            int* indexCount = nullptr;
            if (r3d_Get3DModelMaterialGeometry(e.model, c, nullptr, nullptr, nullptr, &indexCount,
                                               nullptr) == 1 &&
                indexCount) {
                // Three indices make one triangle: components of 36 and 12 indices add 12 + 4 =
                // 16.
                e.triangleCount += *indexCount / 3;
            }
        }
    }
}

// ModelColourList and GlyphTintList are left as they are; entries still in them would take part in
// the next load pass too.
void UnloadModels() {
    r3d_ListUnload();
    ModelRegistryCount = 0;
    GlyphMaterialHandles.clear();
    PolygonCount = 0;
    loadPassDone = false;
}

bool ModelLoadPassDone() {
    return loadPassDone;
}

// Walks with the list's own cursor, so nothing called from the loop may move it. Order counts,
// because the entries work on the same texels: if slot 0 is set to pure magenta, a later entry for
// slot 1 of that model recolours those texels again.
void ApplyModelColours() {
    if (!ModelColourList.GoHead()) {
        return;
    }
    do {
        const ModelColourEntry& e = *ModelColourList.current;
        // Clamped before the conversion: a file's values may lie far outside a byte.
        RecolourModel(e.name.c_str(), ToByte(e.red), ToByte(e.green), ToByte(e.blue),
                      ToByte(e.slot));
    } while (ModelColourList.GoNext());
}

// Each tint multiplies what the texture holds at that moment, so this must run once per freshly
// made texture; a factor of 0.5 applied twice would end as 0.25.
void ApplyGlyphTints() {
    if (!GlyphTintList.GoHead()) {
        return;
    }
    do {
        const GlyphTint& t = *GlyphTintList.current;
        // The index is stored as a float and range-checked before the conversion, since turning a
        // value such as -1 or NaN into std::size_t is undefined.
        const float index = t.materialIndex;
        // A glyph whose material was not loaded has no handle to tint.
        if (index >= 0.0f && index < float(GlyphMaterialHandles.size())) {
            TintTexture(GlyphMaterialHandles[std::size_t(index)], t.red1, t.green1, t.blue1, t.red2,
                        t.green2, t.blue2, t.alphaScale);
        }
    } while (GlyphTintList.GoNext());
}

void RunModelLoadPass() {
    if (loadPassDone) {
        LogLine("Models are loaded already; the second load pass is left out");
        return;
    }
    // Set before loading, so that no model can join the registry while handles are being paired
    // with entries.
    loadPassDone = true;
    // Loading comes first because recolouring, tinting and scaling reach textures and vertices
    // through the handles it stores.
    LoadModels();
    ApplyModelColours();
    ApplyGlyphTints();
    if (ModelScaleList.GoHead()) {
        do {
            const ModelScaleEntry& e = *ModelScaleList.current;
            // The bare NAME of a TIMES set, or a failed registration, is no model.
            const int model = FindModel(e.name.c_str());
            if (model >= 0) {
                // A SCALE of 2 doubles the vertices and leaves a factor of 2; the factor then
                // returns to 1 so that it measures later changes only, while loadScale keeps the
                // 2.
                ScaleModel(model, e.scale, 0.0f);
                ModelRegistry[model].scaleFactor = 1.0f;
                ModelRegistry[model].loadScale = e.scale;
            }
        } while (ModelScaleList.GoNext());
    }
    ModelScaleList.Clear();
}

// Calls accumulate, since the vertices are changed in place: 2 followed by 0.5 restores both the
// size and the factor, while a scaleXY of 0 flattens x and y for good.
void ScaleModel(int model, float scaleXY, float scaleZ) {
    if (model < 0 || model >= ModelRegistryCount) {
        return;
    }
    if (scaleZ == 0.0f) {
        scaleZ = scaleXY;
    }
    ModelRegistryEntry& e = ModelRegistry[model];
    int components = 0;
    if (e.model >= 0 && r3d_Get3DModelMaterialCount(e.model, &components) == 1) {
        for (int c = 0; c < components; ++c) {
            _R3D_MODELCOMPONENT* component = nullptr;
            _R3D_VERTEX* vertices = nullptr;
            if (r3d_Get3DModelMaterialGeometry(e.model, c, nullptr, &component, &vertices, nullptr,
                                               nullptr) != 1 ||
                !component || !vertices) {
                continue;
            }
            for (int v = 0; v < component->vertexCount; ++v) {
                vertices[v].x *= scaleXY;
                vertices[v].y *= scaleXY;
                vertices[v].z *= scaleZ;
            }
        }
    }
    // Also multiplied when the model is not loaded or a component was skipped, so the factor
    // records the scalings asked for.
    e.scaleFactor *= scaleXY;
}

void RecolourModel(const char* name, int red, int green, int blue, int slot) {
    const int index = FindModel(name);
    if (index < 0 || ModelRegistry[index].model < 0) {
        return;
    }
    const int model = ModelRegistry[index].model;
    const auto r = std::uint8_t(ClampByte(red));
    const auto g = std::uint8_t(ClampByte(green));
    const auto b = std::uint8_t(ClampByte(blue));
    int material = -1;
    // Ends at the first component the layer gives no handle for. Each texture is unlocked at the
    // end of its turn, so one lock is held at a time.
    for (int c = 0; r3d_Get3DModelMaterialHandle(model, c, &material) == 1; ++c) {
        const LockedTexture tex(material);  // untextured and mipmapped materials fail
        const int bytes = tex.Locked() ? TexelBytes(tex.format) : 0;
        if (bytes == 0) {
            continue;
        }
        const bool wide = tex.format == 3;
        for (int y = 0; y < tex.side; ++y) {
            std::uint8_t* row = tex.Row(y);
            for (int x = 0; x < tex.side; ++x) {
                std::uint8_t* p = row + std::ptrdiff_t(x) * bytes;
                int tr = 0, tg = 0, tb = 0;
                UnpackTexturePixel(ReadTexel(p, bytes), &tr, &tg, &tb, tex.format);
                // A replaced texel no longer matches, unless the new colour is itself a key of
                // this slot. A different colour therefore takes effect only after the texture has
                // been re-made.
                if (IsKeyColour(tr, tg, tb, slot, wide)) {
                    _r3d_WriteTexel(p, tex.format, r, g, b, 255);
                }
            }
        }
    }
}

void TintTexture(int material, float red1, float green1, float blue1, float red2, float green2,
                 float blue2, float alphaScale) {
    const LockedTexture tex(material);
    const int bytes = tex.Locked() ? TexelBytes(tex.format) : 0;
    if (bytes == 0 || tex.side <= 0) {
        return;
    }
    const bool hasAlpha = tex.format == 1 || tex.format == 2 || tex.format == 3;
    const float side = float(tex.side);
    // The step divides by side, not side - 1, so the last texel stops one step short of colour 2:
    // from 0 to 1 over 4 texels the factors are 0, 0.25, 0.5 and 0.75.
    const float dr = (red2 - red1) / side;
    const float dg = (green2 - green1) / side;
    const float db = (blue2 - blue1) / side;
    for (int y = 0; y < tex.side; ++y) {
        std::uint8_t* row = tex.Row(y);
        // Restarting from colour 1 makes all rows alike and keeps rounding errors from adding up
        // across rows.
        float gr = red1, gg = green1, gb = blue1;
        for (int x = 0; x < tex.side; ++x) {
            std::uint8_t* p = row + std::ptrdiff_t(x) * bytes;
            int r = 0, g = 0, b = 0;
            UnpackTexturePixel(ReadTexel(p, bytes), &r, &g, &b, tex.format);
            // The colours are factors, with 1.0 leaving a component unchanged; 2.0 times 200 is
            // cut to 255.
            const int nr = ToByte(gr * float(r));
            const int ng = ToByte(gg * float(g));
            const int nb = ToByte(gb * float(b));
            int a = 255;
            if (hasAlpha) {
                // Alpha comes from the tinted colour, not from the texel's old alpha. With
                // alphaScale 0.5, a brightest component of 200 gives alpha 100.
                if (alphaScale == 0.0f) {
                    a = (nr == 0 && ng == 0 && nb == 0) ? 0 : 255;
                } else {
                    a = ToByte(float(std::max({nr, ng, nb})) * alphaScale);
                }
            }
            _r3d_WriteTexel(p, tex.format, std::uint8_t(nr), std::uint8_t(ng), std::uint8_t(nb),
                            std::uint8_t(a));
            gr += dr;
            gg += dg;
            gb += db;
        }
    }
}

// Shifts each component to the top of its byte and leaves the low bits 0, so full 5-bit red reads
// 248, not 255. Null output pointers are skipped.
void UnpackTexturePixel(std::uint32_t t, int* red, int* green, int* blue, int textureFormat) {
    int r = 0, g = 0, b = 0;
    switch (textureFormat) {
        case 0:
            r = int((t >> 11) & 31) << 3;
            g = int((t >> 5) & 63) << 2;
            b = int(t & 31) << 3;
            break;
        case 1:
        case 5:
            r = int((t >> 10) & 31) << 3;
            g = int((t >> 5) & 31) << 3;
            b = int(t & 31) << 3;
            break;
        case 2:
            r = int((t >> 8) & 15) << 4;
            g = int((t >> 4) & 15) << 4;
            b = int(t & 15) << 4;
            break;
        // Format 0 with red and blue exchanged: 0xF800 is red there and blue here.
        case 4:
            r = int(t & 31) << 3;
            g = int((t >> 5) & 63) << 2;
            b = int((t >> 11) & 31) << 3;
            break;
        default:
            r = int((t >> 16) & 255);
            g = int((t >> 8) & 255);
            b = int(t & 255);
            break;
    }
    if (red) {
        *red = r;
    }
    if (green) {
        *green = g;
    }
    if (blue) {
        *blue = b;
    }
}

// The codes differ from the texture-format codes: 4 means eight bits per component here but a
// 16-bit texel there. For (255, 128, 0), code 0 gives 0xFC00, code 1 gives 0x7E00, codes 2 and 4
// give 0xFF8000 and the others 0x0080FF.
std::uint32_t PackScreenPixel(int red, int green, int blue, int pixelFormat) {
    const auto r = std::uint32_t(ClampByte(red));
    const auto g = std::uint32_t(ClampByte(green));
    const auto b = std::uint32_t(ClampByte(blue));
    switch (pixelFormat) {
        case 0:
            return (r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3;
        case 1:
            return (r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3;
        case 2:
        case 4:
            return r << 16 | g << 8 | b;
        default:
            return b << 16 | g << 8 | r;
    }
}
