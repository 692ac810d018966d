#pragma once
// The display's 16-bit pixel format, decided once by Graphics::Init and read by the image
// decoders, the colour tables and the screenshot writer.
#include <cstdint>

// 1 when the display is 5-5-5, 0 for 5-6-5.
extern int Is555;

// The format flag for a display's green mask: 1 unless the mask is 0x07E0.
inline int Is555FromGreenMask(std::uint32_t greenMask) {
    return greenMask != 0x07E0 ? 1 : 0;
}
