// The credits text as the credits screen draws it: the input is the text file, drawn with
// and without colour escapes into an 800 x 600 target, then into a small one it overhangs.
// The font is DejaVu Sans from the system; without it the target only formats the text.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/TextFont.h"
#include "QuietLog.h"

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TextFont* Font() {
    static TextFont font;
    static const bool loaded = [] {
        fuzzsupport::QuietLog();
        if (!std::filesystem::exists(kFontPath) || !font.Load(kFontPath)) {
            std::fprintf(stderr, "credits_text: no font at %s\n", kFontPath);
            return false;
        }
        return true;
    }();
    return loaded ? &font : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TextFont* font = Font();
    if (!font)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::vector<std::uint16_t> screen(800 * 600);
    font->SetTarget(screen.data(), 800, 800, 600);
    font->SetClipRect(platform::Rect{0, 0, 800, 600});
    font->SetBlend(0, 0);
    font->SetSize(20);
    font->SetColorEscapes(0);
    font->Printf(301, 101, 0x000000, "%s", text.c_str());
    font->SetColorEscapes(1);
    font->Printf(300, 100, 0xFFFFFF, "%s", text.c_str());
    if (TextFont::LastTextLength() < 0 || TextFont::LastTextLength() >= TextFont::kSharedBytes)
        __builtin_trap();

    constexpr int kW = 37, kH = 23, kPitch = 40;
    std::vector<std::uint16_t> small(kPitch * (kH + 1), 0x5A5A);
    font->SetTarget(small.data(), kPitch, kW, kH);
    font->SetClipRect(platform::Rect{-20, -20, 60, 60});
    font->SetBlend(2, 0x808080);
    font->Printf(-7, 12, 0x00FF00, "%s", text.c_str());
    for (int y = 0; y <= kH; ++y)
        for (int x = 0; x < kPitch; ++x)
            if ((x >= kW || y >= kH) && small[static_cast<std::size_t>(y) * kPitch + x] != 0x5A5A)
                __builtin_trap();  // drawn outside the target
    font->SetTarget(nullptr, 0, 0, 0);
    return 0;
}
