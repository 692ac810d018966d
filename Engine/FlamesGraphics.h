#pragma once
// What the flame and corona effects take from the graphics module: the Direct3D device,
// texture surfaces in the display's 16-bit format, the corona picture and rectangles, and
// the colour conversion to the display format.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Raster.h"

// A texture surface of the display's format owned by the effects.
class EffectsTexture {
public:
    bool Valid() const { return !texels_.empty(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Lock(std::uint16_t*& texels, int& pitch);
    void Unlock() {}
    platform::RasterTexture View() const;
    void Create(int width, int height, platform::PixelFormat16 format);

private:
    std::vector<std::uint16_t> texels_;
    int width_ = 0, height_ = 0;
    platform::PixelFormat16 format_ = platform::PixelFormat16::Rgb565;
};

struct EffectsRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The Direct3D device while Direct3D is ready, else none.
platform::RasterDevice* EffectsDevice();
// Set by the Direct3D start-up (none when it failed or was released).
void SetEffectsDevice(platform::RasterDevice* device, platform::PixelFormat16 format);

bool CreateEffectsTexture(int width, int height, EffectsTexture& out, std::string& error);
// Loads a picture file as a texture; false (logged) when it cannot be read.
bool LoadEffectsTexture(const char* path, EffectsTexture& out);
// Reads the rectangles of a sprite rectangle file; false when the file is missing.
bool LoadEffectsRects(const char* path, std::vector<EffectsRect>& out);
// A 0x00RRGGBB colour in the display's 16-bit format.
std::uint16_t EffectsRgbTo16(std::uint32_t colour);

// Test seam: decodes picture files for LoadEffectsTexture (none: pictures fail to load).
void SetEffectsPictureLoaderForTest(
    std::function<bool(const char* path, EffectsTexture& out)> loader);
