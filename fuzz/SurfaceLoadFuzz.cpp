// Archive pictures as r3d_SurfaceLoad and r3d_SurfaceLoadAlpha read them: the first byte
// picks the name the picture is asked for (a ".tga", a ".bmp" read from the ".tga" of the
// same name, or a name that is not read as a picture), the rest is the member.
// Every pixel of the surface made is read, and the picture is laid into its own alpha.
#include <cstdint>
#include <string>
#include <vector>

#include "render3d/MessageBox.h"
#include "render3d/ResourceArchive.h"
#include "render3d/Surface.h"
#include "render3d/SurfaceBlits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = [] {
        _wad_SetQuiet(true);
        _r3d_SetMessageBoxHook([](const char*, const char*, unsigned) { return 1; });
        return true;
    }();
    (void)started;
    if (size == 0)
        return 0;
    struct Choice {
        const char* member;
        const char* asked;
    };
    static constexpr Choice kChoices[] = {
        {"p.tga", "P.TGA"}, {"p.tga", "p.bmp"}, {"p.png", "p.png"}, {"p.icns", "p.icns"}};
    const Choice& choice = kChoices[data[0] % (sizeof kChoices / sizeof kChoices[0])];
    const std::vector<ArchiveMember> members = {
        {choice.member, std::vector<std::uint8_t>(data + 1, data + size)}};
    std::vector<std::uint8_t> index, bytes;
    if (!BuildArchive(members, index, bytes))
        return 0;
    _wad_UnloadArchive();
    _wad_Archive() = ParseArchive(index, bytes);

    _r3d_SurfaceTableReset();
    std::string name = choice.asked;
    int handle = -1;
    if (r3d_SurfaceLoad(&handle, name.data()) == 1) {
        const int w = r3d_SurfaceGetWidth(handle), h = r3d_SurfaceGetHeight(handle);
        const std::uint32_t* pixels = r3d_SurfaceGet(handle);
        if (!pixels || w <= 0 || h <= 0)
            __builtin_trap();
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < std::size_t(w) * std::size_t(h); ++i) sum += pixels[i];
        volatile std::uint32_t keep = sum;
        (void)keep;
        name = choice.asked;
        if (r3d_SurfaceLoadAlpha(handle, name.data()) != 1)
            __builtin_trap();
    }
    r3d_SurfaceDestroyAll();
    _wad_UnloadArchive();
    return 0;
}
