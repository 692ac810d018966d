// The picture decoders: the input is one picture file, given to the decoder its first bytes
// choose and to each decoder directly. A decoded picture is also converted to the other
// depths, as the game does when it loads sheets and alpha maps.
#include <cstdint>

#include "Engine/Bitmap.h"

namespace {

void CheckDecoded(int result, const Bitmap& b) {
    if (!result) {
        if (b.pixels || b.palette || b.width || b.height || b.byteCount)
            __builtin_trap();  // a failure leaves the Bitmap empty
        return;
    }
    if (b.width < 1 || b.width > MaxBitmapSide || b.height < 1 || b.height > MaxBitmapSide ||
        (b.bits != 8 && b.bits != 16 && b.bits != 32) || !b.pixels ||
        static_cast<long long>(b.byteCount) !=
            static_cast<long long>(b.width) * b.height * (b.bits / 8) ||
        (b.bits == 8) != (b.palette != nullptr))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bitmap image;
    const int ok = DecodeImage(data, size, image);
    CheckDecoded(ok, image);
    if (ok && static_cast<long long>(image.width) * image.height <= 65536) {
        for (const int bits : {16, 32}) {
            Bitmap converted;
            converted.Allocate(image.width / 2 + 1, image.height, bits);
            converted.Convert(image);
            if (bits == 32)
                converted.SetAlpha(image);
        }
    }
    for (auto decode : {DecodePcx, DecodeBmp, DecodeTga, DecodeJpeg}) {
        Bitmap b;
        CheckDecoded(decode(data, size, b), b);
    }
    return 0;
}
