/*
 * Draws additive glow quads and animated fire, the fire being simulated as a field of heat bytes.
 * InitFlames builds textures, vertex buffers and index lists into resources and sets ready; until
 * then FlameStep and DrawEffects do nothing. Each DrawEffects call that finds a device draws the
 * Coronas table, lets FlameStep advance and upload the heat when enough time has passed, then
 * draws the Flames table, where all flames share that one texture. AddCorona and AddFlame only
 * fill free table slots, and both tables survive InitFlames and ReleaseFlames.
 */
#include "Engine/Flames.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "Engine/FramesHolder.h"
#include "Engine/Graphics/Blending.h"
#include "Engine/Graphics/Graphics.h"
#include "Engine/Graphics/PixelFormat.h"
#include "Engine/Log.h"
#include "Engine/Random.h"
#include "platform/Clock.h"
#include "platform/Raster.h"
#include "platform/RasterDevice.h"

std::array<Corona, kMaxCoronas> Coronas;
std::array<Flame, kMaxFlames> Flames;

namespace {

constexpr int kVertexCount = 1024;
constexpr int kIndexCount = 2048;
// Two rows more than the texture takes, because BlurFlame reads up to two rows below the cell it
// writes.
constexpr int kHeatBytes = kFlameSize * kFlameHeatRows;
constexpr int kCooling = 5;
constexpr float kFlameBottomV = 0.96875f;  // the two hidden heat rows stay off the quad

struct CoronaKind {
    int halfSize;
    int jitter;
};
// Indexed by corona type; other types have half size 0.
constexpr CoronaKind kCoronaKinds[] = {{0, 0}, {16, 2}, {0, 0}, {48, 2}, {0, 0}, {64, 0}};

CoronaKind KindOf(int type) {
    if (type < 0 || type >= static_cast<int>(std::size(kCoronaKinds))) {
        return {0, 0};
    }
    return kCoronaKinds[type];
}

// A texture surface, handed back to the graphics module when the owner goes.
struct TextureSurface {
    Surface* surface = nullptr;
    TextureSurface() = default;
    TextureSurface(const TextureSurface&) = delete;
    TextureSurface& operator=(const TextureSurface&) = delete;
    // A move leaves the source holding none, so one surface is not released twice.
    TextureSurface(TextureSurface&& o) noexcept : surface(std::exchange(o.surface, nullptr)) {}
    TextureSurface& operator=(TextureSurface&& o) noexcept {
        if (this != &o) {
            ReleaseSurface(surface);
            surface = std::exchange(o.surface, nullptr);
        }
        return *this;
    }
    ~TextureSurface() { ReleaseSurface(surface); }
};

platform::PixelFormat16 DisplayFormat() {
    return Is555 ? platform::PixelFormat16::Rgb555 : platform::PixelFormat16::Rgb565;
}

// Locks a texture for sampling for the length of one draw.
class TextureLock {
public:
    // A failed lock leaves locked_ false, and the destructor then does not unlock; callers must
    // test Locked before using View.
    explicit TextureLock(Surface* surface) : surface_(surface) {
        std::uint16_t* pixels = nullptr;
        int pitch = 0;
        if (surface_ && LockSurface(surface_, &pixels, &pitch)) {
            view_ = {pixels, pitch, surface_->Width(), surface_->Height(), DisplayFormat()};
            locked_ = true;
        }
    }
    TextureLock(const TextureLock&) = delete;
    TextureLock& operator=(const TextureLock&) = delete;
    ~TextureLock() {
        if (locked_) {
            UnlockSurface(surface_);
        }
    }
    bool Locked() const { return locked_; }
    const platform::RasterTexture& View() const { return view_; }

private:
    Surface* surface_;
    platform::RasterTexture view_;
    bool locked_ = false;
};

// The drawing side of the Direct3D device; none while Direct3D is not ready or the device
// cannot draw.
platform::RasterDraw* EffectsDevice() {
    if (!Direct3DReady || !D3DDevice) {
        return nullptr;
    }
    return platform::AsRasterDraw(D3DDevice);
}

struct EffectResources {
    TextureSurface flameTexture;
    TextureSurface coronaTexture;
    std::vector<std::uint8_t> heat;  // 64 x 66
    std::array<std::uint32_t, 256> ramp{};
    std::unique_ptr<platform::VertexBuffer> coronaVertices;
    std::unique_ptr<platform::VertexBuffer> flameVertices;
    std::vector<std::uint16_t> coronaIndices;
    std::vector<std::uint16_t> flameIndices;
};

int enabledFlag = 0;
bool ready = false;
// At program exit the surfaces go with the graphics module, whichever static dies first:
// the holder only forgets them. ReleaseFlames (engine release) hands them back in order.
struct ResourceHolder {
    EffectResources held;
    ~ResourceHolder() {
        held.flameTexture.surface = nullptr;
        held.coronaTexture.surface = nullptr;
    }
};
ResourceHolder holder;
EffectResources& resources = holder.held;
std::uint32_t lastStepMs = 0;
int frameCounter = 0;

// Red climbs one step per heat level and green more slowly: 40 gives (40, 10, 0), 100 gives (100,
// 50, 0), and 128 or more is white. DrawFlames brightens these colours fourfold with Modulate4x.
void BuildRamp(std::array<std::uint32_t, 256>& ramp) {
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t r = 255, g = 255, b = 255;
        if (i < 64) {
            r = i, g = i / 4, b = 0;
        } else if (i < 128) {
            r = i, g = i / 2, b = 0;
        }
        ramp[i] = (r << 16) | (g << 8) | b;
    }
}

// The shared quad pattern: corners top-left, top-right, bottom-left, bottom-right.
void FillQuadIndices(std::vector<std::uint16_t>& indices) {
    // 2048 indices hold 341 whole quads; the last two entries stay 0. Quad 2 uses vertices 8 to
    // 11, as triangles 8, 9, 10 and 9, 11, 10.
    indices.resize(kIndexCount);
    for (int q = 0; q < kIndexCount / 6; ++q) {
        const int v = 4 * q;
        const int pattern[6] = {v, v + 1, v + 2, v + 1, v + 3, v + 2};
        for (int i = 0; i < 6; ++i) {
            indices[static_cast<std::size_t>(6 * q + i)] = static_cast<std::uint16_t>(pattern[i]);
        }
    }
}

void PutQuad(platform::TLVertex* v, float left, float top, float right, float bottom,
             std::uint32_t diffuse, float u0, float v0, float u1, float v1) {
    v[0] = {left, top, 1.0f, 0.5f, diffuse, u0, v0};
    v[1] = {right, top, 1.0f, 0.5f, diffuse, u1, v0};
    v[2] = {left, bottom, 1.0f, 0.5f, diffuse, u0, v1};
    v[3] = {right, bottom, 1.0f, 0.5f, diffuse, u1, v1};
}

void DrawCoronas(platform::RasterDraw& device) {
    platform::TLVertex* v = resources.coronaVertices->Lock();
    if (!v) {
        return;
    }
    int quads = 0;
    for (std::size_t i = 0; i < Coronas.size(); ++i) {
        Corona& c = Coronas[i];
        // Colour 0 marks a free slot. Used slots are packed together in the vertex buffer, so the
        // draw covers just the first 4 * quads vertices.
        if (c.colour == 0) {
            continue;
        }
        const CoronaKind kind = KindOf(c.type);
        const int jitter = kind.jitter ? Rand() % kind.jitter : 0;
        int h = kind.halfSize;
        if (c.type == 5) {
            // A triangle wave of period 64, each record 32 frames on from the one before.
            const int phase = 32 * static_cast<int>(i) + frameCounter;
            // h falls from 32 to 1 over phases 0 to 31, is 0 at phase 32 and climbs to 31 at phase
            // 63.
            h = phase & 31;
            if ((phase & 32) == 0) {
                h = 32 - h;
            }
            // The centre jumps only while the quad has no area, so the move is not seen. It is
            // taken from baseX and baseY, so repeated jumps do not add up to a drift.
            if (h == 0) {
                c.x = c.baseX + (Rand() % 32 - 16);
                c.y = c.baseY + (Rand() % 32 - 16);
            }
        }
        platform::Rect r{};
        // Types count from 1 and frame indices from 0. The division by 256 below turns texels into
        // texture coordinates, so a left edge of 64 becomes 0.25.
        CoronaFrames.GetRectByIndex(c.type - 1, &r);
        PutQuad(v + 4 * quads, static_cast<float>(c.x - h), static_cast<float>(c.y + jitter - h),
                static_cast<float>(c.x + h), static_cast<float>(c.y + jitter + h), c.colour,
                r.left / 256.0f, r.top / 256.0f, r.right / 256.0f, r.bottom / 256.0f);
        ++quads;
    }
    resources.coronaVertices->Unlock();
    if (quads == 0) {
        return;
    }
    const TextureLock texture(resources.coronaTexture.surface);
    if (!texture.Locked()) {
        return;
    }
    platform::RasterState state;
    state.texture = &texture.View();
    state.colorOp = platform::TextureOp::Modulate;
    // One and One add the texel colour to what is on the screen, so black texels change nothing.
    state.srcBlend = platform::BlendFactor::One;
    state.dstBlend = platform::BlendFactor::One;
    device.DrawIndexedPrimitiveVB(state, *resources.coronaVertices, 0, 4 * quads,
                                  std::span(resources.coronaIndices).first(6u * quads));
}

void DrawFlames(platform::RasterDraw& device) {
    platform::TLVertex* v = resources.flameVertices->Lock();
    if (!v) {
        return;
    }
    int quads = 0;
    for (const Flame& f : Flames) {
        if (f.inUse == 0) {
            continue;
        }
        // The flame's x and y are the middle of its foot, and the quad rises by twice the height:
        // y 100 with height 20 spans 60 to 100.
        PutQuad(v + 4 * quads, static_cast<float>(f.x - f.halfWidth),
                static_cast<float>(f.y - 2 * f.height), static_cast<float>(f.x + f.halfWidth),
                static_cast<float>(f.y), 0xFFFFFFFFu, 0.0f, 0.0f, 1.0f, kFlameBottomV);
        ++quads;
    }
    resources.flameVertices->Unlock();
    if (quads == 0) {
        return;
    }
    const TextureLock texture(resources.flameTexture.surface);
    if (!texture.Locked()) {
        return;
    }
    platform::RasterState state;
    state.texture = &texture.View();
    state.colorOp = platform::TextureOp::Modulate4x;
    state.srcBlend = platform::BlendFactor::One;
    state.dstBlend = platform::BlendFactor::One;
    device.DrawIndexedPrimitiveVB(state, *resources.flameVertices, 0, 4 * quads,
                                  std::span(resources.flameIndices).first(6u * quads));
}

}  // namespace

int InitFlames(int enabled) {
    ReleaseFlames();
    enabledFlag = enabled;
    // Being switched off or having no device counts as success although ready stays false;
    // FlamesReady tells the difference.
    if (!enabled || !EffectsDevice()) {
        return 1;
    }
    // Everything is gathered in a local object, so each early return below hands back the surfaces
    // made so far and leaves resources empty.
    EffectResources fresh;
    platform::VideoDevice* video = GetVideoDevice();
    const platform::DxResult created =
        video ? video->CreateSurface(kFlameSize, kFlameSize, platform::SurfaceKind::Texture,
                                     &fresh.flameTexture.surface)
              : platform::DDERR_INVALIDOBJECT;
    if (created != platform::DD_OK || !fresh.flameTexture.surface) {
        const char* name =
            DxErrorName(created != platform::DD_OK ? created : platform::DDERR_GENERIC);
        LogPrint("Couldn't create 8bit texture for flame '%s'\n", name ? name : "");
        return 0;
    }
    fresh.heat.assign(kHeatBytes, 0);
    BuildRamp(fresh.ramp);
    if (!LoadTexture("D3D\\corona32.bmp", &fresh.coronaTexture.surface) ||
        !CoronaFrames.Init("D3D\\Corona.ini")) {
        return 0;
    }
    fresh.coronaVertices = std::make_unique<platform::VertexBuffer>(kVertexCount);
    fresh.flameVertices = std::make_unique<platform::VertexBuffer>(kVertexCount);
    FillQuadIndices(fresh.coronaIndices);
    FillQuadIndices(fresh.flameIndices);
    resources = std::move(fresh);
    ready = true;
    return 1;
}

void ReleaseFlames() {
    ready = false;
    resources = EffectResources{};
}

void EnableFlames(int active) {
    if (active) {
        // ReleaseFlames leaves enabledFlag alone, so the effects come back with the setting last
        // given to InitFlames.
        InitFlames(enabledFlag);
    } else {
        ReleaseFlames();
    }
}

void ClearEffectTables() {
    Coronas.fill(Corona{});
    Flames.fill(Flame{});
}

void AddCorona(int x, int y, std::uint32_t colour, int type) {
    for (Corona& c : Coronas) {
        // The first free slot is taken; with a full table the request is dropped. A corona added
        // with colour 0 would leave its slot free.
        if (c.colour == 0) {
            c = {colour, x, y, x, y, type};
            return;
        }
    }
}

void AddFlame(int x, int y, FlameSize size) {
    for (Flame& f : Flames) {
        if (f.inUse == 0) {
            f = {-1, x, y, size.halfWidth, size.height};
            return;
        }
    }
}

void SeedFlameRows(std::span<std::uint8_t> heat) {
    if (heat.size() < static_cast<std::size_t>(kFlameSize * kFlameSize)) {
        return;
    }
    // With a non-negative Rand() this gives 24, 26, 28 or 30 sparks in columns 16 to 47 of the
    // bottom row, each with heat 200 to 254; a column may be hit more than once.
    const int bottomSeeds = (Rand() % 4) * 2 + 24;
    for (int i = 0; i < bottomSeeds; ++i) {
        const int column = 32 + Rand() % 32 - 16;
        heat[static_cast<std::size_t>(63 * kFlameSize + column)] =
            static_cast<std::uint8_t>(200 + Rand() % 55);
    }
    // 12 to 15 halved gives 6 or 7 sparks, kept to columns 24 to 39 of the row above.
    const int upperSeeds = ((Rand() % 4) + 12) / 2;
    for (int i = 0; i < upperSeeds; ++i) {
        const int column = 32 + Rand() % 16 - 8;
        heat[static_cast<std::size_t>(62 * kFlameSize + column)] =
            static_cast<std::uint8_t>(200 + Rand() % 55);
    }
}

void BlurFlame(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination, int width,
               int rows, int cooling) {
    const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(rows);
    if (width < 1 || rows < 1 || source.size() < cells + 2 * static_cast<std::size_t>(width) ||
        destination.size() < cells) {
        return;
    }
    const std::ptrdiff_t w = width;
    // Each target cell takes the mean of the eight neighbours of the cell one row further down, so
    // heat rises a row. The first and last cells are skipped because their neighbours would lie
    // outside the required source: k = 0 would read source[-1]. Rows are not treated separately,
    // so at the side columns some neighbours come from the adjoining row's other edge.
    for (std::ptrdiff_t k = 1; k + 2 <= static_cast<std::ptrdiff_t>(cells); ++k) {
        const std::ptrdiff_t c = k + w;
        const int sum = source[c - w - 1] + source[c - w] + source[c - w + 1] + source[c - 1] +
                        source[c + 1] + source[c + w - 1] + source[c + w] + source[c + w + 1];
        const int mean = sum >> 3;
        // With cooling 5 a mean of 100 becomes 95, while a mean of 5 or less is kept, so the
        // subtraction cannot wrap the byte.
        destination[k] = static_cast<std::uint8_t>(mean > cooling ? mean - cooling : mean);
    }
}

void UploadFlameTexture(std::span<const std::uint8_t> heat, int width, int rows) {
    Surface* texture = resources.flameTexture.surface;
    if (!texture || width < 1 || rows < 1 ||
        heat.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(rows)) {
        return;
    }
    std::uint16_t* texels = nullptr;
    int pitch = 0;
    if (!LockSurface(texture, &texels, &pitch)) {
        return;
    }
    const int w = std::min(width, texture->Width());
    const int h = std::min(rows, texture->Height());
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < w; ++j) {
            texels[i * pitch + j] =
                RgbTo16(resources.ramp[heat[static_cast<std::size_t>(j + i * width)]]);
        }
    }
    UnlockSurface(texture);
}

void FlameStep() {
    if (!ready) {
        return;
    }
    const std::uint32_t now = platform::TimeMs();
    // Unsigned subtraction stays right when the millisecond clock wraps: a last step at 0xFFFFFFFB
    // and now at 5 gives 10. A late call makes one step, not several to catch up.
    if (now - lastStepMs < kFlameStepMs) {
        return;
    }
    lastStepMs = now;
    std::vector<std::uint8_t>& heat = resources.heat;
    // Moves rows 1 to 63 up by one, and the blur lifts them another row, so heat rises two rows a
    // step. Seeding must follow the shift, or the sparks would leave rows 62 and 63 before the
    // blur.
    std::memmove(heat.data(), heat.data() + kFlameSize, (kFlameSize - 1) * kFlameSize);
    SeedFlameRows(heat);
    // The blur needs its input unchanged while it writes, hence a second buffer. Its zero fill
    // keeps rows 64 and 65 cold, which the blur reads but does not write.
    std::vector<std::uint8_t> next(kHeatBytes, 0);
    BlurFlame(heat, next, kFlameSize, kFlameSize, kCooling);
    heat.swap(next);
    UploadFlameTexture(heat, kFlameSize, kFlameSize);
}

void DrawEffects() {
    if (!ready) {
        return;
    }
    platform::RasterDraw* device = EffectsDevice();
    if (!device) {
        return;
    }
    // Drives the pulse of type 5 coronas by one phase per drawn frame, whereas the fire follows
    // the clock.
    ++frameCounter;
    DrawCoronas(*device);
    FlameStep();
    DrawFlames(*device);
}

int FlamesEnabledFlag() {
    return enabledFlag;
}
int FlamesReady() {
    return ready ? 1 : 0;
}
int EffectsFrameCounter() {
    return frameCounter;
}
// The view goes stale with the next step, which swaps in a new buffer, and with ReleaseFlames.
std::span<const std::uint8_t> FlameHeat() {
    return resources.heat;
}

void ResetFlameCountersForTest() {
    frameCounter = 0;
    lastStepMs = 0;
}

void InstallEffectsRasteriser() {
    platform::InstallSoftwareRasteriser(DisplayFormat);
}
