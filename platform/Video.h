#pragma once
// Stand-in for the DirectDraw 7 display and the Direct3D 7 device of the main game.
//
// VideoDevice is the DirectDraw object: it owns all surfaces (SurfaceHost), one back buffer
// that the game draws into, and presents that back buffer. The SDL device uploads it to an
// SDL_PIXELFORMAT_RGB565 streaming texture of the game window, scaled to the window with
// 4:3 kept (black bars), with vertical sync when asked; without a window (unit tests, or
// before the window exists) presenting only records the frame. The display is
// always 5-6-5; test devices may report a 5-5-5 green mask.
//
// Every presented frame is kept so that a scripted session's capture (Script.h) saves the
// picture the player saw; the device installs that capture hook while it exists.
//
// The Direct3D device is a RasterDevice drawing into the back buffer. The software
// rasteriser registers its factory with SetRasterDeviceFactory; until then a device that
// records its render states stands in, so start-up and the detail-level fallback run.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Png.h"
#include "platform/Surface.h"

namespace platform {

// Render states the game sets on the device (Direct3D 7 names).
enum class RenderState {
    ZEnable,
    DitherEnable,
    EdgeAntialias,
    AlphaTestEnable,
    AlphaBlendEnable,
    SpecularEnable,
    Lighting,
    Ambient,
    ShadeMode,
    Count
};
enum class TextureStageState { MagFilter, MinFilter, AddressU, AddressV, Count };
inline constexpr std::uint32_t kShadeGouraud = 2;
inline constexpr std::uint32_t kFilterLinear = 2;
inline constexpr std::uint32_t kAddressMirror = 2;
inline constexpr int kTextureStages = 8;

// The Direct3D 7 device over a 16-bit target surface.
class RasterDevice {
public:
    virtual ~RasterDevice() = default;
    virtual DxResult SetRenderState(RenderState state, std::uint32_t value);
    virtual DxResult SetTextureStageState(int stage, TextureStageState state, std::uint32_t value);
    std::uint32_t GetRenderState(RenderState state) const;
    std::uint32_t GetTextureStageState(int stage, TextureStageState state) const;

private:
    std::uint32_t renderStates_[static_cast<int>(RenderState::Count)] = {};
    std::uint32_t stageStates_[kTextureStages][static_cast<int>(TextureStageState::Count)] = {};
};

// Makes the device for a target surface; a failure code leaves out empty.
using RasterDeviceFactory =
    std::function<DxResult(Surface& target, std::unique_ptr<RasterDevice>& out)>;
// Installs the rasteriser's factory (none restores the recording stand-in).
void SetRasterDeviceFactory(RasterDeviceFactory factory);

class VideoDevice : public SurfaceHost {
public:
    ~VideoDevice() override;

    // Exclusive/normal cooperative levels mean nothing here; kept for the call order.
    virtual DxResult SetCooperativeLevel(bool fullscreen);
    virtual DxResult SetDisplayMode(int width, int height, int bits);
    virtual DxResult RestoreDisplayMode();
    // Green mask of the display's pixel format: 0x07E0 (5-6-5) or 0x03E0 (5-5-5).
    virtual std::uint32_t GreenMask() const { return 0x07E0; }
    // Creates the primary surface with its one back buffer of the display size.
    virtual DxResult CreatePrimary(int width, int height, Surface** backBuffer);
    // Presents the back buffer; DD_OK, DDERR_SURFACELOST or another failure.
    virtual DxResult Flip(bool vsync);
    // Video memory: a fixed total against the bytes all surfaces hold.
    virtual DxResult GetAvailableVidMem(std::uint32_t* total, std::uint32_t* free);
    // The Direct3D interface, then the device on the back buffer.
    virtual DxResult QueryDirect3D();
    virtual DxResult CreateRasterDevice(Surface& target, std::unique_ptr<RasterDevice>& out);
    virtual bool WideSurfaces() const { return true; }

    Surface* BackBuffer() const { return back_; }

protected:
    VideoDevice();
    // Keeps a copy of the back buffer as the last presented frame.
    void RecordPresentedFrame();

    Surface* back_ = nullptr;
    std::vector<std::uint16_t> presented_;
    int presentedPitch_ = 0;
};

// Memory-only device: presenting only records the frame for captures.
std::unique_ptr<VideoDevice> CreateMemoryVideoDevice();
// The SDL device: presents into the program's window (Window.h) once there is one.
std::unique_ptr<VideoDevice> CreateSdlVideoDevice();

// 16-bit pixels as an opaque RGBA image, each field widened to 8 bits by bit replication
// (5-6-5, or 5-5-5 when is555; bit 15 of a 5-5-5 pixel is ignored).
RgbaImage Expand16ToRgba(const std::uint16_t* pixels, int width, int height, int pitch, bool is555);
// The same written as a PNG file (atomically); false on any failure.
bool WritePng16(const std::string& path, const std::uint16_t* pixels, int width, int height,
                int pitch, bool is555);

}  // namespace platform
