/*
 * Converts between RgbaImage and PNG bytes through libpng's simplified png_image interface.
 * Encoding and decoding both fix the layout as tightly packed RGBA, and failures come back as an
 * empty result, with png_image_free releasing libpng's state on the error paths.
 */
#include "platform/Png.h"

#include <png.h>

#include <cstring>

#include "platform/FileIO.h"

namespace platform {
namespace {

// libpng receives only a pointer to the pixels, so a short buffer would be read past its end. A 2
// x 3 image must hold exactly 24 bytes; the product is formed in size_t to avoid int overflow.
bool Consistent(const RgbaImage& image) {
    if (image.width <= 0 || image.height <= 0)
        return false;
    const auto count =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    return image.pixels.size() == count * 4;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const RgbaImage& image) {
    if (!Consistent(image))
        return {};
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;

    // The first call measures, the second writes.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return {};
    }
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return {};
    }
    // The second call stores the number of bytes it wrote in size.
    out.resize(size);
    return out;
}

bool WritePng(const std::string& path, const RgbaImage& image) {
    std::vector<std::uint8_t> bytes = EncodePng(image);
    // An empty encoding stops here, before the target file is touched.
    return !bytes.empty() && WriteFileAtomic(path, bytes);
}

std::optional<RgbaImage> DecodePng(std::span<const std::uint8_t> bytes) {
    if (bytes.empty())
        return std::nullopt;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        png_image_free(&png);
        return std::nullopt;
    }
    // Refuse absurd dimensions before allocating (a hostile header can claim 2^31 rows).
    constexpr png_uint_32 kMaxSide = 16384;
    if (png.width == 0 || png.height == 0 || png.width > kMaxSide || png.height > kMaxSide) {
        png_image_free(&png);
        return std::nullopt;
    }
    // Set between the header read and the final read, this makes libpng convert grey, palette and
    // other layouts to RGBA.
    png.format = PNG_FORMAT_RGBA;
    RgbaImage image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    // At the side limit this is 16384 x 16384 x 4 bytes, or 1 GiB.
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

}  // namespace platform
