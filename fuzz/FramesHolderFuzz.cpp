// Sprite rectangles: the first input line is a name to look up, the rest an INI file of
// "Sprite %d" sections, read from a loose file.
#include <cstdint>
#include <string>

#include "Engine/DataFile.h"
#include "Engine/FramesHolder.h"
#include "FuzzSupport.h"
#include "QuietLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        fuzzsupport::QuietLog();
        DataSources.Clear();
        return true;
    }();
    (void)quiet;
    fuzzsupport::Input in(data, size);
    const std::string name(in.Line());
    const std::string path = fuzzsupport::WriteScratchFile("fuzz.frm", in.Rest());

    FramesHolder h;
    if (h.Init(path.c_str()) != 1)
        __builtin_trap();
    if (h.count < 0 || h.Count() != h.count)
        __builtin_trap();
    platform::Rect r{};
    for (int i = -1; i <= h.count; ++i) {
        if (h.GetRectByIndex(i, &r) != (i >= 0 && i < h.count ? 1 : 0))
            __builtin_trap();
    }
    const int index = h.FindIndex(name.c_str());
    if (h.GetRect(name.c_str(), &r) != (index >= 0 ? 1 : 0) || index >= h.count)
        __builtin_trap();
    return 0;
}
