/*
 * Presents a 16-bit back buffer and keeps a copy of each flipped frame for captures. CreatePrimary
 * makes the back buffer and must come before Flip. The base Flip merely records the frame, while
 * the SDL device also uploads it to a texture and draws it in the window. The capture hook
 * installed by the VideoDevice constructor reads the recorded copy through g_presenting and widens
 * it to RGBA. The raster device here just stores render and texture stage states, unless a factory
 * supplies another.
 */
#include "platform/Video.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/Script.h"
#include "platform/Window.h"

namespace platform {

namespace {

RasterDeviceFactory& Factory() {
    // Built on first use, so a factory can be set during static initialisation in any order.
    static RasterDeviceFactory factory;
    return factory;
}

// The device whose last presented frame a capture saves.
VideoDevice* g_presenting = nullptr;

// Reported as total video memory; "Used" is what the surfaces hold.
constexpr std::uint32_t kVideoMemoryTotal = 64u * 1024 * 1024;

// Presents nothing: the base class keeps each flipped frame for captures.
class MemoryVideoDevice : public VideoDevice {};

// Draws into the window through a renderer and texture that are made at the first flip that finds
// a window, and made again when the window changes.
class SdlVideoDevice : public VideoDevice {
public:
    ~SdlVideoDevice() override { Detach(); }

    DxResult Flip(bool vsync) override {
        if (!back_) {
            return DDERR_INVALIDOBJECT;
        }
        if (back_->IsLost()) {
            return DDERR_SURFACELOST;
        }
        // Recorded before SDL is involved, so captures work even with no window or when rendering
        // fails.
        RecordPresentedFrame();
        SDL_Window* window = NativeWindow();
        // Covers a new window, a replaced one and one that has gone. After a failed Attach window_
        // stays null, so the next flip tries again.
        if (window != window_) {
            Detach();
            if (window && !Attach(window)) {
                return DDERR_GENERIC;
            }
        }
        // Without a window there is nothing to draw, and the flip counts as done.
        if (!renderer_) {
            return DD_OK;
        }
        if (vsync != vsync_) {
            SDL_RenderSetVSync(renderer_, vsync ? 1 : 0);
            vsync_ = vsync;
        }
        auto px = back_->Pixels();
        // SDL wants the row length in bytes, so the pitch in pixels is doubled.
        if (SDL_UpdateTexture(texture_, nullptr, px.data(), back_->Pitch() * 2) != 0) {
            return DDERR_GENERIC;
        }
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
        return DD_OK;
    }

private:
    // Needs back_, whose size fixes the texture and logical size; Flip has checked it. On failure
    // nothing stays attached.
    bool Attach(SDL_Window* window) {
        // Must precede SDL_CreateTexture, because a texture takes its scale quality from the hint
        // when it is created.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        // Headless drivers show nothing: the software renderer spares loading a GL driver.
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool headless =
            driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
        if (headless) {
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        } else {
            renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
        }
        // Reached without a renderer in two cases: on a headless driver, and when the default
        // renderer could not be created.
        if (!renderer_) {
            renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!renderer_) {
            std::fprintf(stderr, "SDL_CreateRenderer: %s\n", SDL_GetError());
            return false;
        }
        vsync_ = true;
        // Scaled to the window with the picture's aspect kept (black bars).
        SDL_RenderSetLogicalSize(renderer_, back_->Width(), back_->Height());
        // RGB565 takes the back buffer's words as they are, so Flip uploads without converting.
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                     back_->Width(), back_->Height());
        if (!texture_) {
            std::fprintf(stderr, "SDL_CreateTexture: %s\n", SDL_GetError());
            Detach();
            return false;
        }
        window_ = window;
        return true;
    }

    void Detach() {
        // The texture goes first, since destroying a renderer also frees its textures. The
        // pointers are nulled so that a repeated Detach does nothing.
        if (texture_) {
            SDL_DestroyTexture(texture_);
            texture_ = nullptr;
        }
        if (renderer_) {
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
        window_ = nullptr;
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool vsync_ = true;
};

}  // namespace

DxResult RasterDevice::SetRenderState(RenderState state, std::uint32_t value) {
    // The state becomes an array index, so values outside the enum are refused before the write.
    const int i = static_cast<int>(state);
    if (i < 0 || i >= static_cast<int>(RenderState::Count)) {
        return DDERR_INVALIDPARAMS;
    }
    renderStates_[i] = value;
    return DD_OK;
}

DxResult RasterDevice::SetTextureStageState(int stage, TextureStageState state,
                                            std::uint32_t value) {
    const int i = static_cast<int>(state);
    if (stage < 0 || stage >= kTextureStages || i < 0 ||
        i >= static_cast<int>(TextureStageState::Count)) {
        return DDERR_INVALIDPARAMS;
    }
    stageStates_[stage][i] = value;
    return DD_OK;
}

std::uint32_t RasterDevice::GetRenderState(RenderState state) const {
    const int i = static_cast<int>(state);
    // An unknown state reads as 0, which a caller cannot tell from a stored 0.
    return (i >= 0 && i < static_cast<int>(RenderState::Count)) ? renderStates_[i] : 0;
}

std::uint32_t RasterDevice::GetTextureStageState(int stage, TextureStageState state) const {
    const int i = static_cast<int>(state);
    if (stage < 0 || stage >= kTextureStages || i < 0 ||
        i >= static_cast<int>(TextureStageState::Count)) {
        return 0;
    }
    return stageStates_[stage][i];
}

void SetRasterDeviceFactory(RasterDeviceFactory factory) {
    Factory() = std::move(factory);
}

VideoDevice::VideoDevice() {
    g_presenting = this;
    // The lambda looks up g_presenting when a capture is due, so it follows whichever device
    // flipped last. Before the first flip it returns false, and CaptureFrame then supplies a black
    // frame.
    SetFrameCaptureHook([](RgbaImage& out) {
        const VideoDevice* d = g_presenting;
        if (!d || !d->back_ || d->presented_.empty()) {
            return false;
        }
        // 0x07E0 is the six-bit green mask of 5-6-5; any other mask is read as 5-5-5.
        out = Expand16ToRgba(d->presented_.data(), d->back_->Width(), d->back_->Height(),
                             d->presentedPitch_, d->GreenMask() != 0x07E0);
        return true;
    });
}

VideoDevice::~VideoDevice() {
    // A device that is no longer the presenting one leaves the hook alone, so destroying an old
    // device after a new one was made does not stop captures.
    if (g_presenting == this) {
        g_presenting = nullptr;
        SetFrameCaptureHook({});
    }
}

void VideoDevice::RecordPresentedFrame() {
    if (!back_) {
        return;
    }
    auto px = back_->Pixels();
    // A full copy, row padding included, so drawing into the back buffer afterwards does not alter
    // what a capture saves.
    presented_.assign(px.begin(), px.end());
    presentedPitch_ = back_->Pitch();
    g_presenting = this;
}

DxResult VideoDevice::SetCooperativeLevel(bool) {
    return DD_OK;
}
DxResult VideoDevice::SetDisplayMode(int, int, int bits) {
    return bits == 16 ? DD_OK : DDERR_UNSUPPORTED;
}
DxResult VideoDevice::RestoreDisplayMode() {
    return DD_OK;
}

DxResult VideoDevice::CreatePrimary(int width, int height, Surface** backBuffer) {
    // A device gets one back buffer; a second call fails and leaves the caller's pointer as it
    // was.
    if (back_) {
        return 0x88760234;  // DDERR_PRIMARYSURFACEALREADYEXISTS
    }
    // SurfaceHost::CreateSurface nulls back_ on failure, so the call can be repeated, and the
    // caller then receives null.
    const DxResult r = CreateSurface(width, height, SurfaceKind::BackBuffer, &back_);
    if (backBuffer) {
        *backBuffer = back_;
    }
    return r;
}

DxResult VideoDevice::Flip(bool) {
    if (!back_) {
        return DDERR_INVALIDOBJECT;
    }
    if (back_->IsLost()) {
        return DDERR_SURFACELOST;
    }
    RecordPresentedFrame();
    return DD_OK;
}

DxResult VideoDevice::GetAvailableVidMem(std::uint32_t* total, std::uint32_t* free) {
    // Counts surfaces of all kinds, system-memory ones included. With 1 MB held, 63 MB is reported
    // free; at 64 MB or more the answer is 0 instead of wrapping round.
    const std::size_t used = BytesHeld();
    if (total) {
        *total = kVideoMemoryTotal;
    }
    if (free) {
        *free =
            used >= kVideoMemoryTotal ? 0u : kVideoMemoryTotal - static_cast<std::uint32_t>(used);
    }
    return DD_OK;
}

DxResult VideoDevice::QueryDirect3D() {
    return DD_OK;
}

DxResult VideoDevice::CreateRasterDevice(Surface& target, std::unique_ptr<RasterDevice>& out) {
    // Frees whatever device the caller still held before a new one is made.
    out.reset();
    if (Factory()) {
        return Factory()(target, out);
    }
    out = std::make_unique<RasterDevice>();
    return DD_OK;
}

std::unique_ptr<VideoDevice> CreateMemoryVideoDevice() {
    return std::make_unique<MemoryVideoDevice>();
}

std::unique_ptr<VideoDevice> CreateSdlVideoDevice() {
    return std::make_unique<SdlVideoDevice>();
}

RgbaImage Expand16ToRgba(const std::uint16_t* pixels, int width, int height, int pitch,
                         bool is555) {
    RgbaImage image;
    // Bad sizes or a null pointer give an empty image with width 0, which WritePng16 takes as
    // failure.
    if (!pixels || width <= 0 || height <= 0 || pitch < width) {
        return image;
    }
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    // Repeats the top bits in the low ones so that the full range is reached: 31 becomes 248 | 7 =
    // 255, 16 becomes 128 | 4 = 132, and 0 stays 0. A plain shift would stop at 248.
    auto widen5 = [](unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); };
    // The same for six bits: 63 becomes 252 | 3 = 255.
    auto widen6 = [](unsigned v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); };
    std::uint8_t* out = image.pixels.data();
    for (int y = 0; y < height; ++y) {
        const std::uint16_t* row = pixels + static_cast<std::size_t>(y) * pitch;
        for (int x = 0; x < width; ++x, out += 4) {
            const unsigned p = row[x];
            // In 5-5-5 red starts at bit 10 and green has five bits; in 5-6-5 red starts at bit 11
            // and green has six. Blue is the low five bits in both.
            if (is555) {
                out[0] = widen5((p >> 10) & 31);
                out[1] = widen5((p >> 5) & 31);
            } else {
                out[0] = widen5((p >> 11) & 31);
                out[1] = widen6((p >> 5) & 63);
            }
            out[2] = widen5(p & 31);
            out[3] = 255;
        }
    }
    return image;
}

bool WritePng16(const std::string& path, const std::uint16_t* pixels, int width, int height,
                int pitch, bool is555) {
    const RgbaImage image = Expand16ToRgba(pixels, width, height, pitch, is555);
    return image.width > 0 && WritePng(path, image);
}

}  // namespace platform
