// The image rescaler with sizes from the input: a loaded picture of any size is stretched
// onto a texture of up to 1024 x 1024. Eight bytes give the source and destination sizes
// (the source's bounded so that one run stays fast), the rest fills the source plane.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "render3d/SmoothStretch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Input in(data, size);
    int sw = in.U16() % 4097;
    int sh = in.U16() % 4097;
    int dw = in.U16() % 1025;
    int dh = in.U16() % 1025;
    // The work grows with each plane's area and with the intermediate plane (destination
    // width x source height); empty sides count as 1.
    auto area = [](int a, int b) { return static_cast<long>(std::max(a, 1)) * std::max(b, 1); };
    while (area(sw, sh) > 16384) sw > sh ? sw /= 2 : sh /= 2;
    while (area(dw, dh) > 16384) dw > dh ? dw /= 2 : dh /= 2;
    while (area(dw, sh) > 65536) dw > sh ? dw /= 2 : sh /= 2;
    const int sspan = sw + in.Byte() % 4;
    const int dspan = dw + in.Byte() % 4;

    const auto fill = in.Rest();
    std::vector<std::uint8_t> src(static_cast<std::size_t>(sspan) * static_cast<std::size_t>(sh));
    for (std::size_t i = 0; i < src.size() && !fill.empty(); ++i) src[i] = fill[i % fill.size()];
    std::vector<std::uint8_t> dst(static_cast<std::size_t>(dspan) * static_cast<std::size_t>(dh),
                                  0xEE);
    R3dPlaneImage source{sw, sh, src.data(), sspan};
    R3dPlaneImage destination{dw, dh, dst.data(), dspan};
    if (_r3d_Zoom(&destination, &source) != 1)
        __builtin_trap();
    for (int y = 0; y < dh; ++y) {
        for (int x = dw; x < dspan; ++x) {
            if (dst[static_cast<std::size_t>(y) * dspan + x] != 0xEE)
                __builtin_trap();  // written outside the destination's rows
        }
    }
    return 0;
}
