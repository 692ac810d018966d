#include "arcade/ModelRegistry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "arcade/Maths.h"
#include "arcade/Random.h"
#include "render3d/ErrorText.h"
#include "render3d/Materials.h"
#include "render3d/MessageBox.h"
#include "render3d/ModelList.h"

ModelRegistryEntry ModelRegistry[kModelRegistrySize];
int ModelRegistryCount = 0;

CursorList<ModelColourEntry> ModelColourList;
CursorList<ModelScaleEntry> ModelScaleList;

int RandomLetters[3] = {0, 0, 0};
int RandomLetterPosition = 0;

namespace {

constexpr const char* kModelFolder = "m\\";

// Shows the 3D layer's error text in a box with the given caption.
void ShowError(const char* caption) {
    r3d_MessageBox(r3d_GetErrorText(), caption, 0);
}

void CopyListName(char (&out)[kModelListNameLength], const char* name) {
    std::snprintf(out, sizeof out, "%s", name);
}

// A colour value as a byte: NaN and negatives give 0, values above 255 give 255, the rest is
// truncated.
int ToByte(float v) {
    if (!(v > 0.0f)) {
        return 0;
    }
    if (v >= 255.0f) {
        return 255;
    }
    return int(v);
}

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
        default:
            return 0;
    }
}

std::uint32_t ReadTexel(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        v |= std::uint32_t(p[i]) << (8 * i);
    }
    return v;
}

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
    ~LockedTexture() {
        if (material >= 0) {
            r3d_TextureAnimateSurfaceUnlock(material);
        }
    }
    LockedTexture(const LockedTexture&) = delete;
    LockedTexture& operator=(const LockedTexture&) = delete;

    bool Locked() const { return material >= 0; }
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
    do {
        letter = 'a' + RuntimeRand() % 26;
    } while (letter == RandomLetters[0] || letter == RandomLetters[1] ||
             letter == RandomLetters[2]);
    RandomLetters[RandomLetterPosition] = letter;
    RandomLetterPosition = (RandomLetterPosition + 1) % 3;
    fileName[star] = char(letter);
}

void AddColour(const char* name, float r, float g, float b, int slot) {
    ModelColourList.AddTail();
    ModelColourEntry& e = *ModelColourList.current;
    CopyListName(e.name, name);
    e.red = r;
    e.green = g;
    e.blue = b;
    e.slot = float(slot);
}

}  // namespace

void ClearModelRegistry() {
    for (ModelRegistryEntry& e : ModelRegistry) {
        e.name[0] = '\0';
    }
    ModelRegistryCount = 0;
}

std::string_view ReadModelList(std::string_view position, MarkupTag& tag) {
    position = ReadMarkupTag(position, tag);
    while (tag.name[0] != '\0' && std::strcmp(tag.name, "/MODELS") != 0) {
        if (std::strcmp(tag.name, "MODEL") == 0) {
            const char* file = tag.GetAttribute("FILE_NAME");
            const std::string fileName = file ? file : "";
            if (tag.GetAttribute("TIMES") == nullptr) {
                ReadModelDef(fileName, tag, nullptr);
            } else {
                const char* name = tag.GetAttribute("NAME");
                const std::int32_t times = tag.GetAttributeInt("TIMES");
                for (std::int32_t i = 0; name && i < times; ++i) {
                    const std::string variant = name + std::to_string(i);
                    // A variant that cannot be registered ends the set: the next ones would
                    // fail alike (a full registry, a missing file), each with its own box.
                    if (!ReadModelDef(fileName, tag, variant.c_str())) {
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
    if (tagName == nullptr) {
        return 0;  // nothing could ever refer to it
    }
    ReplaceAsterisk(fileName);
    const char* file = tag.GetAttribute("FILE_NAME") ? fileName.c_str() : nullptr;
    // Colours and scale go with the name the model is registered under, so every variant of
    // a TIMES set gets them.
    const char* name = variantName ? variantName : tagName;
    const int index = FindModel(name, file);

    static constexpr const char* kColourKeys[3] = {"COLOR1", "COLOR2", "COLOR3"};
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
        if (tag.GetAttribute(kRgbKeys[slot][0])) {
            AddColour(name, float(tag.GetAttributeInt(kRgbKeys[slot][0])),
                      float(tag.GetAttributeInt(kRgbKeys[slot][1])),
                      float(tag.GetAttributeInt(kRgbKeys[slot][2])), slot);
        }
    }
    const float scale = float(tag.GetAttributeFloat("SCALE"));
    if (scale != 0.0f) {
        ModelScaleList.AddTail();
        CopyListName(ModelScaleList.current->name, name);
        ModelScaleList.current->scale = scale;
    }
    return index >= 0 ? 1 : 0;
}

int FindModel(const char* name, const char* fileName) {
    if (name == nullptr) {
        return -1;
    }
    for (int i = 0; i < ModelRegistryCount; ++i) {
        if (std::strcmp(ModelRegistry[i].name, name) == 0) {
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
    if (ModelRegistryCount >= kModelRegistrySize) {
        r3d_SetError("RegisterModelFile", "The model registry is full (256 models).", 0);
        ShowError(name);
        return -1;
    }
    if (std::strlen(name) >= std::size_t(kModelNameLength)) {
        r3d_SetError("RegisterModelFile", "Model name too long.", 0);
        ShowError(name);
        return -1;
    }
    const std::string path = std::string(kModelFolder) + fileName;
    if (r3d_ListAdd3DModel(path.c_str(), 0) != 1) {
        ShowError(name);
        return -1;
    }
    ModelRegistryEntry& e = ModelRegistry[ModelRegistryCount];
    std::memcpy(e.name, name, std::strlen(name) + 1);
    e.model = -1;
    e.triangleCount = 0;
    e.scaleFactor = 1.0f;
    e.loadScale = 0.0f;
    e.startScale = 1.0f;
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
        if (e.model < 0 || r3d_Get3DModelMaterialCount(e.model, &components) != 1) {
            e.model = -1;
            continue;
        }
        for (int c = 0; c < components; ++c) {
            int* indexCount = nullptr;
            if (r3d_Get3DModelMaterialGeometry(e.model, c, nullptr, nullptr, nullptr, &indexCount,
                                               nullptr) == 1 &&
                indexCount) {
                e.triangleCount += *indexCount / 3;
            }
        }
    }
}

void UnloadModels() {
    r3d_ListUnload();
    ModelRegistryCount = 0;
    GlyphMaterialHandles.clear();
    // the frame's polygon total (PolygonCount) is reset here once the frame loop exists
}

void ApplyModelColours() {
    if (!ModelColourList.GoHead()) {
        return;
    }
    do {
        const ModelColourEntry& e = *ModelColourList.current;
        RecolourModel(e.name, int(e.red), int(e.green), int(e.blue), int(e.slot));
    } while (ModelColourList.GoNext());
}

namespace {

// Tints the glyphs whose material index is firstIndex or above.
void ApplyGlyphTintsFrom(float firstIndex) {
    if (!GlyphTintList.GoHead()) {
        return;
    }
    do {
        const GlyphTint& t = *GlyphTintList.current;
        const float index = t.materialIndex;
        // A glyph whose material was not loaded has no handle to tint.
        if (index >= firstIndex && index < float(GlyphMaterialHandles.size())) {
            TintTexture(GlyphMaterialHandles[std::size_t(index)], t.red1, t.green1, t.blue1, t.red2,
                        t.green2, t.blue2, t.alphaScale);
        }
    } while (GlyphTintList.GoNext());
}

}  // namespace

void ApplyGlyphTints() {
    ApplyGlyphTintsFrom(0.0f);
}

void RunModelLoadPass() {
    // Glyphs loaded by an earlier pass are tinted already; tinting them again would
    // multiply their colours twice.
    const float firstNewGlyph = float(GlyphMaterialHandles.size());
    LoadModels();
    ApplyModelColours();
    ApplyGlyphTintsFrom(firstNewGlyph);
    if (ModelScaleList.GoHead()) {
        do {
            const ModelScaleEntry& e = *ModelScaleList.current;
            const int model = FindModel(e.name);
            ScaleModel(model, e.scale, 0.0f);
            if (model >= 0) {
                ModelRegistry[model].scaleFactor = 1.0f;
                ModelRegistry[model].loadScale = e.scale;
            }
        } while (ModelScaleList.GoNext());
    }
    ModelScaleList.Clear();
}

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
    const float dr = (red2 - red1) / side;
    const float dg = (green2 - green1) / side;
    const float db = (blue2 - blue1) / side;
    for (int y = 0; y < tex.side; ++y) {
        std::uint8_t* row = tex.Row(y);
        float gr = red1, gg = green1, gb = blue1;
        for (int x = 0; x < tex.side; ++x) {
            std::uint8_t* p = row + std::ptrdiff_t(x) * bytes;
            int r = 0, g = 0, b = 0;
            UnpackTexturePixel(ReadTexel(p, bytes), &r, &g, &b, tex.format);
            const int nr = ToByte(gr * float(r));
            const int ng = ToByte(gg * float(g));
            const int nb = ToByte(gb * float(b));
            int a = 255;
            if (hasAlpha) {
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
