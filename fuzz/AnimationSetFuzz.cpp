// Animation sets: the input is an ".anm" file, loaded on a memory video device from the
// scratch folder, where a few small pictures lie for its FILES lists ("a", "b" BMP, "t" a TGA
// and "p" a PCX under the ".bmp" name). Every animation is then stepped through and drawn.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Engine/AnimationSet.h"
#include "Engine/DataFile.h"
#include "Engine/Graphics/Graphics.h"
#include "FuzzSupport.h"
#include "QuietLog.h"
#include "tools/picture/PictureWriter.h"

namespace {

bool Start() {
    fuzzsupport::QuietLog();
    picture::RgbPicture p = picture::MakeRgb(8, 8, 0xFF00FF);
    picture::Checker(p, 2, 0x00FF00, 0x0000FF);
    picture::IndexedPicture ip = picture::MakeIndexed(5, 3);
    fuzzsupport::WriteScratchFile("a.bmp", picture::WriteBmp24(p));
    fuzzsupport::WriteScratchFile("b.bmp", picture::WriteBmp8(ip));
    fuzzsupport::WriteScratchFile("t.bmp",
                                  picture::WriteTga(picture::MakeRgb(3, 9, 0x123456), 10, 32));
    fuzzsupport::WriteScratchFile("p.bmp", picture::WritePcx8(ip));
    DataSources.Clear();
    SetVideoDeviceForNextInit(platform::CreateMemoryVideoDevice());
    if (!Graphics::Init(800, 600, 0, 0))
        std::abort();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = Start();
    (void)started;
    const std::string path = fuzzsupport::WriteScratchFile("set.anm", {data, size});
    const std::string dir = fuzzsupport::ScratchDir() + "/";

    auto set = std::make_unique<AnimationSet>();
    if (set->Load(dir.c_str(), path.c_str()) != 1)
        __builtin_trap();
    if (set->surfaceCount < 0 || set->surfaceCount > kAnimSurfaces || set->animationCount < 1 ||
        set->animationCount > kAnimAnimations)
        __builtin_trap();
    for (int a = 0; a <= set->animationCount; ++a) {
        for (const int direction : {0, 1, -1, 3}) {
            AnimationState state{a, 0, 0, direction};
            for (int step = 0; step < 70; ++step) {
                Surface* surface = nullptr;
                platform::Rect rect{};
                set->GetFrame(state, &surface, &rect);
                if (surface && (rect.left < 0 || rect.top < 0 || rect.right > surface->Width() ||
                                rect.bottom > surface->Height()))
                    __builtin_trap();  // the cell lies on its sheet
                (void)set->GetFrameRecord(state);
                state.startTime -= 1u << 20;  // the frame's time is up
                set->Advance(state, nullptr);
            }
        }
        if (a < kAnimAnimations) {
            AnimationState byName{0, 0, 0, 0};
            set->Advance(byName, set->animations[a].name);  // switches by name
        }
    }
    set.reset();
    return 0;
}
