/*
 * Paints the frame textures of the explosion banks and runs the shards that play them.
 * LoadExplosionBanks comes first, once the models are loaded: it paints, scales and pre-lights the
 * frames, then records where the debris frames start, which SpawnDebris builds on. After that
 * SpawnDebris links shards into DebrisList, UpdateDebris ages and unlinks them, and
 * AddDebrisToDrawList hands the live ones to the renderer. The live flag ties pool and list
 * together, so it has to change whenever a shard is linked or unlinked.
 */
#include "arcade/Debris.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "arcade/App.h"
#include "arcade/FrameLoop.h"
#include "arcade/ImageCache.h"
#include "arcade/Maths.h"
#include "arcade/ModelRegistry.h"
#include "arcade/Random.h"
#include "render3d/Lights.h"
#include "render3d/Materials.h"
#include "render3d/ModelList.h"
#include "render3d/Surface.h"
#include "render3d/SurfaceBlits.h"

namespace {

// Runs during static initialisation, so the static initialisers of other source files cannot count
// on the pool being there yet.
std::span<DebrisShard, kDebrisPoolSize> MakePool() {
    // Deliberately never freed: the pool lives for the whole run.
    auto* pool = new std::array<DebrisShard, kDebrisPoolSize>();
    return std::span<DebrisShard, kDebrisPoolSize>(*pool);
}

struct Bank {
    const char* pattern;
    const char* colourImage;
    const char* maskImage;
};

// The row number is the bank number, and the explosion code picks banks by it, so rows cannot be
// reordered freely. Bank 8 shares the picture of bank 0 but has models of its own, which BankScale
// sizes differently.
constexpr Bank kBanks[kExplosionBanks] = {
    {"eb%d", "eb.bmp", "em.bmp"},     {"ed%d", "ed.bmp", "em.bmp"},   {"er%d", "er.bmp", "em.bmp"},
    {"eg%d", "eg.bmp", "em.bmp"},     {"ebl%d", "ebl.bmp", "em.bmp"}, {"ey%d", "ey.bmp", "em.bmp"},
    {"ep%d", "ep.bmp", "em.bmp"},     {"ec%d", "ec.bmp", "em.bmp"},   {"eb2%d", "eb.bmp", "em.bmp"},
    {"ed2%d", "ed2.bmp", "ed2m.bmp"},
};

// Bank 8 shrinks from 1.4 to 0.4625 over frames 0 to 15 and bank 9 from 3.0 to 0.5, while the
// other banks grow from 1.0 to 1.3125.
float BankScale(int bank, int f) {
    if (bank == 8) {
        return 1.4f - float(f) / 16.0f;
    }
    if (bank == 9) {
        return 3.0f - float(f) / 6.0f;
    }
    return 1.0f + float(f) / 48.0f;
}

// Set while a bank build has logged a problem, so that one build says it once.
bool paintProblemLogged = false;

void LogPaintProblem(const std::string& text) {
    if (paintProblemLogged) {
        return;
    }
    paintProblemLogged = true;
    LogWarning((text + "\n").c_str());
}

// Writes the pixels of the colour image (alpha from the mask's red byte, colour kept or
// replaced by tint) and blits the image into the first texture of the model. A missing
// picture, model or texture, or a texture that cannot be locked, skips the frame; a mask
// smaller than the colour image paints only where they overlap.
void PaintTexture(const char* modelName, const char* colourImage, const char* maskImage,
                  const std::uint32_t* tint, int alphaScale) {
    const int colour = FindCachedImage(colourImage);
    const int mask = FindCachedImage(maskImage);
    std::uint32_t* pixels = colour >= 0 ? r3d_SurfaceGet(colour) : nullptr;
    const std::uint32_t* maskPixels = mask >= 0 ? r3d_SurfaceGet(mask) : nullptr;
    if (pixels == nullptr || maskPixels == nullptr) {
        LogPaintProblem(std::string("Explosion picture missing for ") + modelName);
        return;
    }
    const int width = r3d_SurfaceGetWidth(colour);
    const int height = r3d_SurfaceGetHeight(colour);
    const int maskWidth = r3d_SurfaceGetWidth(mask);
    const int maskHeight = r3d_SurfaceGetHeight(mask);
    if (maskWidth < width || maskHeight < height) {
        LogPaintProblem(std::string("Explosion mask ") + maskImage + " is smaller than " +
                        colourImage + ": only the overlap is painted");
    }
    // Each image is indexed with its own width below, so the two may differ in size. Pixels of the
    // colour image outside the overlap keep the alpha they had.
    const int paintWidth = std::min(width, maskWidth);
    const int paintHeight = std::min(height, maskHeight);
    for (int y = 0; y < paintHeight; ++y) {
        for (int x = 0; x < paintWidth; ++x) {
            std::uint32_t& p = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            const std::uint32_t maskRed =
                maskPixels[std::size_t(y) * std::size_t(maskWidth) + std::size_t(x)] & 0xFFu;
            // A mask byte of 255 with alphaScale 128 gives 255 * 128 / 256 = 127. The scale has to
            // stay within 0 .. 256, or the result can outgrow the byte it is shifted into.
            const std::uint32_t alpha = (maskRed * std::uint32_t(alphaScale)) / 256u;
            const std::uint32_t rgb = tint != nullptr ? *tint : (p & 0x00FFFFFFu);
            // The old alpha is replaced, not multiplied, so one cached picture can serve the 16
            // frames of a bank in turn, and banks 0 and 8 as well.
            p = (alpha << 24) | rgb;
        }
    }
    const int index = FindModel(modelName);
    if (index < 0 || ModelRegistry[index].model < 0) {
        LogPaintProblem(std::string("Explosion frame model not loaded: ") + modelName);
        return;
    }
    int material = -1;
    if (r3d_Get3DModelMaterialHandle(ModelRegistry[index].model, 0, &material) != 1) {
        LogPaintProblem(std::string("Explosion frame model without material: ") + modelName);
        return;
    }
    int side = 0, format = 0, pitch = 0;
    void* bits = nullptr;
    if (r3d_TextureAnimateSurfaceLock(material, &side, &format, &bits, &pitch) != 1 ||
        bits == nullptr) {
        LogPaintProblem(std::string("Explosion frame texture cannot be locked: ") + modelName);
        return;
    }
    // The rectangles are inclusive: the whole picture goes onto the whole side by side texture.
    r3d_2DBlitToTexture(colour, side, format, bits, pitch, 0, width - 1, 0, height - 1, 0, side - 1,
                        0, side - 1);
    r3d_TextureAnimateSurfaceUnlock(material);
}

}  // namespace

const std::span<DebrisShard, kDebrisPoolSize> DebrisPool = MakePool();
std::int32_t DebrisRing = 0;
DebrisChain DebrisList;
std::int32_t DebrisEndedCount = 0;
std::int32_t FirstDebrisFrame = -1;
ExplosionStage* ExplosionStageState = nullptr;

DebrisShard::DebrisShard() {
    kind = KIND_DEBRIS;
}

// Damping comes before the move, so even the first step uses the reduced speed. A frame lasts
// frameTime + 1 ticks: with 48, age has to reach 49. A shard that starts at entry 19 shows entries
// 19 .. 31, 13 frames or 637 ticks, and ends when frame becomes 32, a multiple of 16. By then
// frame already names the next bank's first model, so the caller has to unlink the shard before
// drawing.
int DebrisShard::Update(bool lastTickOfFrame) {
    angle[0] += 0.001f;
    for (int i = 0; i < 3; ++i) {
        speed[i] *= decay;
    }
    *posX += speed[0];
    *posY += speed[1];
    *posZ += speed[2];
    bool ended = false;
    if (++age > frameTime) {
        ++frame;
        age = 0;
        ended = frame % kBankFrames == 0;
    }
    // One turn scaled by FrameTicks replaces a matrix rotation on every tick: 16 ticks give 0.064
    // radians in a single call.
    if (lastTickOfFrame) {
        r3d_MatrixRotateAxis(&matrix, 0.0f, 0.0f, 1.0f, 0.004f * float(FrameTicks));
    }
    return ended ? 0 : 1;
}

// The position is left to the caller, which writes it after this call. The ring advances whichever
// shard is passed, so passing anything but DebrisPool[DebrisRing] puts the two out of step.
int SpawnDebris(DebrisShard& s) {
    s.decay = kDebrisDamping;
    s.angle[0] = float(RandomBelow(360));
    const int a = RandomBelow(360);
    const float q = float(RandomBelow(100)) * 0.02f;
    // The speed is q * kDebrisSpeedScale * sin(a) along the direction a. The y part holds a
    // squared sine and so is not negative: 90 degrees goes straight up, 45 and 225 both go up and
    // right, and 0 stands still.
    s.speed[0] = q * kDebrisSpeedScale * CosTable[a] * SinTable[a];
    s.speed[1] = q * kDebrisSpeedScale * SinTable[a] * SinTable[a];
    s.speed[2] = 0.0f;
    // FirstDebrisFrame must not be -1 here; Explode checks that before it spawns. The varied start
    // frame makes the shards of one burst end at different times.
    s.frame = FirstDebrisFrame + RandomBelow(5);
    const int taken = DebrisRing;
    if (++DebrisRing >= kDebrisPoolSize) {
        DebrisRing = 0;
    }
    s.age = 0;
    s.frameTime = kDebrisFrameTime;
    // A shard still live when the ring comes back to it restarts in place.
    if (!s.live) {
        // Only an unlinked shard may be inserted, since linking one twice would break the chain.
        DebrisList.InsertBeforeCurrent(s);
        s.live = true;
    }
    // The next spawn is inserted before this shard, which puts the newer one in front.
    DebrisList.current = &s;
    return taken;
}

void UpdateDebris(bool lastTickOfFrame) {
    DebrisEndedCount = 0;
    // The callback returns true to keep a shard and false to unlink it. Clearing live in the same
    // step lets SpawnDebris link the shard again later.
    DebrisList.WalkDeleting([lastTickOfFrame](DebrisShard& s) {
        if (s.Update(lastTickOfFrame) != 0) {
            return true;
        }
        s.live = false;
        ++DebrisEndedCount;
        return false;
    });
}

// Only the linked shards need their flag cleared. The other fields keep old values until
// SpawnDebris or its caller overwrites them.
void ResetDebrisPool() {
    DebrisList.WalkDeleting([](DebrisShard& s) {
        s.live = false;
        return false;
    });
    DebrisList.count = 0;
    paintProblemLogged = false;  // a new configuration says its own problems
    DebrisRing = 0;
    DebrisEndedCount = 0;
}

void AddDebrisToDrawList() {
    // Remembered before anything is appended, so that the sort leaves the entries already in the
    // draw list where they are.
    const int firstEntry = DrawListCount;
    for (DebrisShard* s = DebrisList.first; s != nullptr; s = s->next) {
        const int handle = RegisteredModelHandle(s->frame);
        if (handle >= 0) {
            AddToDrawList(&s->matrix, handle, 2);
        }
    }
    SortDrawListFrom(firstEntry);
}

void PaintMaskedTexture(const char* modelName, const char* colourImage, const char* maskImage,
                        int alphaScale) {
    PaintTexture(modelName, colourImage, maskImage, nullptr, alphaScale);
}

void PaintTintedMaskTexture(const char* modelName, const char* colourImage, const char* maskImage,
                            int r, int g, int b, int alphaScale) {
    // Red sits in the low byte, as in the pictures: (255, 128, 0) becomes 0x000080FF. Clamping
    // keeps a large value from spilling into its neighbour, and the zero top byte leaves room for
    // the alpha.
    const std::uint32_t tint = (std::uint32_t(std::clamp(b, 0, 255)) << 16) |
                               (std::uint32_t(std::clamp(g, 0, 255)) << 8) |
                               std::uint32_t(std::clamp(r, 0, 255));
    PaintTexture(modelName, colourImage, maskImage, &tint, alphaScale);
}

void BuildExplosionBanks(int repaintOnly) {
    // The glyph materials' running count is reset by UnloadModels with the models.
    paintProblemLogged = false;
    for (int bank = 0; bank < kExplosionBanks; ++bank) {
        const Bank& b = kBanks[bank];
        for (int f = 0; f < kBankFrames; ++f) {
            char name[16];
            std::snprintf(name, sizeof name, b.pattern, f);
            // Frame 0 would give 256 and is held at 255, frame 1 gives 240 and frame 15 still 16,
            // so the last frame is faint but not gone.
            const int alpha = std::min(255, 256 - 16 * f);
            if (bank < 9) {
                PaintMaskedTexture(name, b.colourImage, b.maskImage, alpha);
            } else {
                // The tint cools from white through orange to dark red: frame 0 gives (255, 255,
                // 255), frame 8 gives (255, 96, 64) and frame 15 gives (48, 1, 1). Red stays at
                // 255 up to frame 10.
                const int left = 16 - f;
                const int r = std::min(255, 3 * (256 - 16 * f));
                const int g = std::min(255, int(1.5f * float(left * left)));
                const int bl = std::min(255, left * left);
                PaintTintedMaskTexture(name, b.colourImage, b.maskImage, r, g, bl, alpha);
            }
            const int model = FindModel(name);
            // Scaling and pre-lighting happen once per load: pre-lighting rewrites the
            // normals, so a repaint after lost surfaces must not do it again.
            if (repaintOnly == 0) {
                ScaleModel(model, BankScale(bank, f), 0.0f);
                if (model >= 0 && ModelRegistry[model].model >= 0) {
                    r3d_Prelight3DModel(ModelRegistry[model].model);
                }
            }
        }
    }
}

void LoadExplosionBanks() {
    BuildExplosionBanks(0);
    FirstDebrisFrame = FindModel("ed0");
    // The shards count frames by registry index: bank b must be entries 16 b .. 16 b + 15.
    for (int bank = 0; bank < kExplosionBanks; ++bank) {
        for (int f = 0; f < kBankFrames; ++f) {
            char name[16];
            std::snprintf(name, sizeof name, kBanks[bank].pattern, f);
            // DebrisShard::Update finds the end of a bank by frame % 16, which only works with
            // this layout. If "ed0" were entry 20, shards would stop at entry 32, which is "ed12".
            // The first mismatch is logged and ends the check, but the banks and FirstDebrisFrame
            // stay in use.
            if (FindModel(name) != bank * kBankFrames + f) {
                LogWarning((std::string("Explosion bank models do not lead the registry (") + name +
                            " is not entry " + std::to_string(bank * kBankFrames + f) + ")\n")
                               .c_str());
                return;
            }
        }
    }
}
