/*
 * Keeps the raster device, the display format and the picture loader that the flame and corona
 * effects draw on. SetEffectsDevice stores device and format together, and both
 * CreateEffectsTexture and EffectsRgbTo16 read that format, so it has to be set before textures
 * are created or colours packed. A texture is a block of 16-bit texels that Lock opens for writing
 * and View describes to the rasteriser.
 */
#include "Engine/FlamesGraphics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Engine/IniFile.h"
#include "Engine/Log.h"

namespace {

platform::RasterDevice* effectsDevice = nullptr;
platform::PixelFormat16 displayFormat = platform::PixelFormat16::Rgb565;
std::function<bool(const char*, EffectsTexture&)> pictureLoader;

}  // namespace

// The pitch counts texels, not bytes, and equals the width because rows are stored without
// padding. Before Create it returns false and leaves both outputs alone.
bool EffectsTexture::Lock(std::uint16_t*& texels, int& pitch) {
    if (texels_.empty()) {
        return false;
    }
    texels = texels_.data();
    pitch = width_;
    return true;
}

// The view borrows the texel memory, so a later Create or the end of the texture leaves it
// dangling.
platform::RasterTexture EffectsTexture::View() const {
    return {texels_.empty() ? nullptr : texels_.data(), width_, width_, height_, format_};
}

void EffectsTexture::Create(int width, int height, platform::PixelFormat16 format) {
    width_ = width;
    height_ = height;
    format_ = format;
    texels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

platform::RasterDevice* EffectsDevice() {
    return effectsDevice;
}

// Textures created earlier keep the format they were made with; only new ones and colour packing
// follow the change.
void SetEffectsDevice(platform::RasterDevice* device, platform::PixelFormat16 format) {
    effectsDevice = device;
    displayFormat = format;
}

bool CreateEffectsTexture(int width, int height, EffectsTexture& out, std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "DDERR_INVALIDPARAMS";
        return false;
    }
    out.Create(width, height, displayFormat);
    return true;
}

bool LoadEffectsTexture(const char* path, EffectsTexture& out) {
    // The empty test comes first because calling an empty std::function throws.
    if (!pictureLoader || !pictureLoader(path, out)) {
        LogPrint("Can't load file '%s'\n", path);
        return false;
    }
    return true;
}

bool LoadEffectsRects(const char* path, std::vector<EffectsRect>& out) {
    IniFile ini;
    out.clear();
    if (!ini.Open(path)) {
        LogPrint("Can't load FramesHolder::Init('%s')\n", path);
        return false;
    }
    char section[32];
    int count = 0;
    // Counting stops at the first missing number: with sections 1, 2 and 4 only two rectangles are
    // read.
    for (;;) {
        std::snprintf(section, sizeof section, "Sprite %d", count + 1);
        if (!ini.SelectSection(section)) {
            break;
        }
        ++count;
    }
    for (int i = 1; i <= count; ++i) {
        std::snprintf(section, sizeof section, "Sprite %d", i);
        char value[256];
        int n[4] = {0, 0, 0, 0};
        const bool sized = ini.GetString(section, "rectsx", nullptr, value, sizeof value) > 0;
        if (!sized) {
            ini.GetString(section, "rect", nullptr, value, sizeof value);
        }
        const char* p = value;
        for (int k = 0; k < 4 && *p; ++k) {
            while (*p == ' ' || *p == ',' || *p == '\t') {
                ++p;
            }
            char* end = nullptr;
            n[k] = static_cast<int>(std::strtol(p, &end, 10));
            if (end == p) {
                break;
            }
            p = end;
        }
        // A "rectsx" of 10, 20, 30, 40 becomes left 10, top 20, right 40, bottom 60.
        out.push_back(sized ? EffectsRect{n[0], n[1], n[0] + n[2], n[1] + n[3]}
                            : EffectsRect{n[0], n[1], n[2], n[3]});
    }
    return true;
}

std::uint16_t EffectsRgbTo16(std::uint32_t colour) {
    const std::uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    if (displayFormat == platform::PixelFormat16::Rgb565) {
        // In 5-6-5, 0xFF8040 packs as 0xF800 | 0x0400 | 0x0008 = 0xFC08; the 5-5-5 line below
        // gives 0x7E08.
        return static_cast<std::uint16_t>(((r & ~7u) << 8) | ((g & ~3u) << 3) | (b >> 3));
    }
    return static_cast<std::uint16_t>(((r & ~7u) << 7) | ((g & ~7u) << 2) | (b >> 3));
}

void SetEffectsPictureLoaderForTest(
    std::function<bool(const char* path, EffectsTexture& out)> loader) {
    pictureLoader = std::move(loader);
}
