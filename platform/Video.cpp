#include "platform/Video.h"

#include <SDL.h>
#include <png.h>

#include <cstdio>
#include <cstring>

#include "platform/FileIO.h"

namespace platform {

namespace {

RasterDeviceFactory& Factory() {
    static RasterDeviceFactory factory;
    return factory;
}

FrameCaptureHook& CaptureHook() {
    static FrameCaptureHook hook;
    return hook;
}

SDL_Window* g_window = nullptr;

// Reported as total video memory; "Used" is what the surfaces hold.
constexpr std::uint32_t kVideoMemoryTotal = 64u * 1024 * 1024;

void RunCaptureHook(const Surface* back) {
    if (back && CaptureHook()) {
        auto px = back->Pixels();
        CaptureHook()(px.data(), back->Width(), back->Height(), back->Pitch());
    }
}

class MemoryVideoDevice : public VideoDevice {
public:
    DxResult Flip(bool) override {
        if (!back_) {
            return DDERR_INVALIDOBJECT;
        }
        if (back_->IsLost()) {
            return DDERR_SURFACELOST;
        }
        RunCaptureHook(back_);
        return DD_OK;
    }
};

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
        RunCaptureHook(back_);
        if (g_window != window_) {
            Detach();
            if (g_window && !Attach(g_window)) {
                return DDERR_GENERIC;
            }
        }
        if (!renderer_) {
            return DD_OK;
        }
        if (vsync != vsync_) {
            SDL_RenderSetVSync(renderer_, vsync ? 1 : 0);
            vsync_ = vsync;
        }
        auto px = back_->Pixels();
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
    bool Attach(SDL_Window* window) {
        if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (!renderer_) {
            renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!renderer_) {
            std::fprintf(stderr, "SDL_CreateRenderer: %s\n", SDL_GetError());
            return false;
        }
        vsync_ = true;
        // Scaled to the window with the picture's aspect kept.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        SDL_RenderSetLogicalSize(renderer_, back_->Width(), back_->Height());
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

void SetFrameCaptureHook(FrameCaptureHook hook) {
    CaptureHook() = std::move(hook);
}

VideoDevice::~VideoDevice() = default;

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
    if (back_) {
        return 0x88760234;  // DDERR_PRIMARYSURFACEALREADYEXISTS
    }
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
    return back_->IsLost() ? DDERR_SURFACELOST : DD_OK;
}

DxResult VideoDevice::GetAvailableVidMem(std::uint32_t* total, std::uint32_t* free) {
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

void SetPresentationWindow(void* sdlWindow) {
    g_window = static_cast<SDL_Window*>(sdlWindow);
}

bool WritePng16(const std::string& path, const std::uint16_t* pixels, int width, int height,
                int pitch, bool is555) {
    if (!pixels || width <= 0 || height <= 0 || pitch < width) {
        return false;
    }
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    auto widen5 = [](unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); };
    auto widen6 = [](unsigned v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); };
    for (int y = 0; y < height; ++y) {
        const std::uint16_t* row = pixels + static_cast<std::size_t>(y) * pitch;
        std::uint8_t* out = rgb.data() + static_cast<std::size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            const unsigned p = row[x];
            if (is555) {
                out[0] = widen5((p >> 10) & 31);
                out[1] = widen5((p >> 5) & 31);
            } else {
                out[0] = widen5((p >> 11) & 31);
                out[1] = widen6((p >> 5) & 63);
            }
            out[2] = widen5(p & 31);
            out += 3;
        }
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
        return false;
    }
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr)) {
        return false;
    }
    bytes.resize(size);
    return WriteFileAtomic(path, bytes);
}

bool ReadPngRgb(const std::string& path, int* width, int* height,
                std::vector<std::uint32_t>* pixels) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint8_t> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    pixels->resize(static_cast<std::size_t>(*width) * *height);
    for (std::size_t i = 0; i < pixels->size(); ++i) {
        const std::uint8_t* p = buffer.data() + i * 4;
        (*pixels)[i] = std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }
    return true;
}

}  // namespace platform
