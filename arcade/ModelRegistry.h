#pragma once
// The model registry of the arcade game: models are referred to by name. Each name maps to
// a model file under "m\" and, once the load pass has run, to a model handle of the 3D
// layer, with a triangle count and the scale factors the game keeps per model.
//
// A screen configuration lists its models in a MODELS section (ReadModelList); other
// readers register unknown names on the fly through FindModel(name, fileName). Once the
// configuration has been read, one load pass (RunModelLoadPass) loads everything, rewrites
// the key colours of the model textures, tints the glyph textures of the fonts and bakes in
// the scales. After the device lost its surfaces the frame loop repeats the recolouring and
// the tints (ApplyModelColours, ApplyGlyphTints), since the re-made textures have the
// colours of their image files again.
//
// Names are compared exactly and case-sensitively. Lookups of unknown names give -1, which
// every user treats as "no model". One game thread uses all of this; nothing is locked.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "arcade/CursorList.h"
#include "arcade/Font.h"
#include "arcade/MarkupTag.h"

inline constexpr int kModelRegistrySize = 256;

struct ModelRegistryEntry {
    std::string name;
    int model;          // the 3D layer's handle (equal to the index); -1 until loaded
    int triangleCount;  // index count / 3 over the components; 0 when not loaded
    float scaleFactor;  // scaling since the load pass; multiplied by every ScaleModel
    float loadScale;    // the SCALE the load pass baked in (models with a SCALE entry)
    float startScale;   // the size a level stage returns the model to
};

// Entry i in registration order; ModelRegistryCount entries are in use.
extern ModelRegistryEntry ModelRegistry[kModelRegistrySize];
extern int ModelRegistryCount;

// A key-colour remap waiting for (and kept after) the load pass: the MODEL tag's name, the
// colour as floats 0..255 and the key slot 0, 1 or 2.
struct ModelColourEntry {
    ModelColourEntry* next = nullptr;
    ModelColourEntry* prev = nullptr;
    std::string name;
    float red = 0, green = 0, blue = 0;
    float slot = 0;
};

// A SCALE waiting for the load pass, which applies and discards it.
struct ModelScaleEntry {
    ModelScaleEntry* next = nullptr;
    ModelScaleEntry* prev = nullptr;
    std::string name;
    float scale = 0;
};

// Kept across loads so that the recolouring can be repeated; the frame loop empties it when
// it leaves a configuration.
extern CursorList<ModelColourEntry> ModelColourList;
extern CursorList<ModelScaleEntry> ModelScaleList;

// The last three letters put in place of a "*" (0 at start) and where the next one goes.
extern int RandomLetters[3];
extern int RandomLetterPosition;

// GlyphTint, GlyphTintList and GlyphMaterialHandles, which the load pass fills and tints,
// belong to the bitmap fonts (Font.h).

// Empties all names and the count (once at start-up).
void ClearModelRegistry();

// Reads a MODELS section: the opening tag has just been read; reads tags up to "/MODELS"
// (or the end of the text) and returns the text behind it.
std::string_view ReadModelList(std::string_view position, MarkupTag& tag);

// One model of a MODEL tag: puts a random letter in place of the first "*" of fileName,
// registers the model under variantName (or the tag's NAME) and records its colour remaps
// and SCALE under the tag's NAME (so the variants of a TIMES set, registered as NAME0,
// NAME1, ..., are neither recoloured nor scaled). A tag without NAME or FILE_NAME is skipped
// with a log line. 1; 0 when the tag was skipped or the model could not be registered.
int ReadModelDef(std::string fileName, const MarkupTag& tag, const char* variantName);

// The registry index of name, or -1. With a file name an unknown name is registered first.
int FindModel(const char* name, const char* fileName = nullptr);

// Appends an entry for name and registers "m\" + fileName with the 3D layer (no mipmaps).
// The new index; -1 with a message box captioned with the name when the file cannot be
// registered (the 3D layer's error text) or the registry is full ("too many models"); -1
// with a log line once the load pass has run, since nothing registered later is loaded.
int RegisterModelFile(const char* name, const char* fileName);

// True from the load pass until UnloadModels: the configuration's models are loaded, and
// nothing more can join them.
bool ModelLoadPassDone();

// Loads every registered model and the glyph materials with one r3d_ListLoad (a failure is
// shown captioned "InitApp" and the game goes on with what was loaded) and computes the
// triangle counts. The handles of the materials are appended to GlyphMaterialHandles.
void LoadModels();

// r3d_ListUnload, an empty registry, no glyph material handles and a frame polygon tally
// of 0; the next configuration may run its load pass.
void UnloadModels();

// The load pass, once per configuration: LoadModels, the colour remaps, the glyph tints,
// then the pending scales (each baked in, the model's scale factor back to 1 and its load
// scale set), which are discarded. A second call before UnloadModels only logs: loading a
// loaded set again would re-make the layer's pools under the game's feet.
void RunModelLoadPass();

// Every ModelColourList entry through RecolourModel, in list order.
void ApplyModelColours();
// Every GlyphTintList entry through TintTexture, in list order.
void ApplyGlyphTints();

// Scales the vertices of a loaded model in place: x and y by scaleXY, z by scaleZ (0 means
// scaleXY); normals, box and radius stay. The scale factor is multiplied by scaleXY. An index
// outside the registry is ignored.
void ScaleModel(int model, float scaleXY, float scaleZ);

// Replaces the key colour of a slot (0, 1, 2) by (red, green, blue) in every texture of the
// named model that can be locked. An unknown name is ignored.
void RecolourModel(const char* name, int red, int green, int blue, int slot);

// Multiplies a texture by a colour gradient running from colour 1 at the left edge of each
// row toward colour 2 at the right, and sets its alpha (formats with alpha): with alphaScale
// 0, transparent where the result is black and opaque elsewhere; otherwise the brightest
// component times alphaScale. A texture that cannot be locked is left alone.
void TintTexture(int material, float red1, float green1, float blue1, float red2, float green2,
                 float blue2, float alphaScale);

// 8-bit components of a texel of a texture-format code (alpha is not unpacked).
void UnpackTexturePixel(std::uint32_t texel, int* red, int* green, int* blue, int textureFormat);

// A back-buffer pixel value of a pixel-format code.
std::uint32_t PackScreenPixel(int red, int green, int blue, int pixelFormat);
