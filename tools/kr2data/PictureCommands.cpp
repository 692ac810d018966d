// Picture subcommand: decode a picture file as the game does and save it as PNG.
#include <cstdio>
#include <cstring>
#include <vector>

#include "Engine/Bitmap.h"
#include "Engine/Graphics/PixelFormat.h"
#include "platform/Video.h"
#include "tools/kr2data/Commands.h"

namespace kr2data {
namespace {

// Bitmap::Load, the conversion to 5-6-5 that LoadSurface makes, then each pixel widened
// to 8 bits per channel by bit replication.
int Picture(std::span<char* const> args) {
    Is555 = 0;
    ReportMissingBitmaps = 0;
    Bitmap image;
    if (!image.Load(args[0])) {
        std::fprintf(stderr, "kr2data picture: cannot decode '%s'\n", args[0]);
        return kFailed;
    }
    Bitmap display;
    display.Allocate(image.width, image.height, 16);
    display.Convert(image);
    std::vector<std::uint16_t> pixels(static_cast<std::size_t>(display.width) * display.height);
    std::memcpy(pixels.data(), display.pixels, pixels.size() * 2);
    if (!platform::WritePng16(args[1], pixels.data(), display.width, display.height, display.width,
                              false)) {
        std::fprintf(stderr, "kr2data picture: cannot write '%s'\n", args[1]);
        return kFailed;
    }
    std::printf("%dx%d %d bit\n", image.width, image.height, image.bits);
    return kOk;
}

const Registration pictureCommand({"picture", "IN OUT.png",
                                   "decode a PCX, BMP, TGA or JPEG picture as the game does, "
                                   "convert it to 5-6-5 and write it as PNG",
                                   2, Picture});

}  // namespace
}  // namespace kr2data
