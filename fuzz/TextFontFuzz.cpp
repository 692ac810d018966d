// TrueType font files as TextFont::Load reads them (FreeType over the file's bytes), and a
// line of text drawn with the font into a small 16-bit picture.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "Engine/DataFile.h"
#include "Engine/TextFont.h"
#include "FuzzSupport.h"
#include "QuietLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = [] {
        fuzzsupport::QuietLog();
        if (chdir(fuzzsupport::ScratchDir().c_str()) != 0)
            std::abort();
        DataSources.Clear();
        return true;
    }();
    (void)started;
    fuzzsupport::WriteScratchFile("font.ttf", std::span(data, size));
    TextFont font;
    if (font.Load("font.ttf") != 1)
        return 0;
    std::vector<std::uint16_t> pixels(64 * 32);
    font.SetTarget(pixels.data(), 64, 64, 32);
    font.SetSize(12);
    font.SetBlend(2, 0xFFFFFF);
    font.Printf(2, 20, 0xFFFF, "Kestrunde %d", 2);
    (void)font.GetTextWidth(u"Ab\u00e4");
    return 0;
}
