// PNG decoding; a decoded picture is also encoded and decoded again.
#include <cstdint>
#include <span>

#include "platform/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto image = platform::DecodePng(std::span(data, size));
    if (!image)
        return 0;
    const std::size_t pixels =
        static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height);
    if (image->width <= 0 || image->height <= 0 || image->pixels.size() != pixels * 4)
        __builtin_trap();
    if (pixels <= 65536) {
        const auto again = platform::DecodePng(platform::EncodePng(*image));
        if (!again || again->pixels != image->pixels)
            __builtin_trap();  // RGBA survives a round trip unchanged
    }
    return 0;
}
