// The glyph list reader of the bitmap fonts: the input is the list file "fonts\f.font". Every
// declared character must get one registered material and one tint, in ascending order of
// character. The same bytes then serve as the letters of a text effect in that font, which
// is laid out and run for a few frames (nothing is loaded, so nothing is drawn).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "arcade/Font.h"
#include "arcade/FrameLoop.h"
#include "arcade/TextEffect.h"
#include "render3d/MessageBox.h"
#include "render3d/ModelList.h"
#include "render3d/ResourceArchive.h"
#include "render3d/WadFile.h"

namespace {

int NoBox(const char*, const char*, unsigned) {
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (_r3d_SetMessageBoxHook(NoBox), true);
    (void)ready;
    std::vector<ArchiveMember> members = {
        {"fonts\\f.font", std::vector<std::uint8_t>(data, data + size)}};
    std::vector<std::uint8_t> index, archive;
    BuildArchive(members, index, archive);
    _wad_Archive() = ParseArchive(index, archive);
    _wad_Archive().loaded = true;

    Font font;
    font.LoadGlyphs("f", 0.5f, 1, 1, 1, 1, 1, 1, "RAINBOW", 0, 0);
    int declared = 0;
    int previous = -1;
    for (int c = 0; c < kFontGlyphCount; ++c) {
        if (font.glyphs[c] < 0)
            continue;
        if (font.glyphs[c] <= previous)
            __builtin_trap();  // indices follow the character order
        previous = font.glyphs[c];
        ++declared;
    }
    if (declared != GlyphTintList.count || declared != _r3d_MaterialListSize())
        __builtin_trap();

    auto text = std::make_unique<TextEffect>();
    const std::string letters(reinterpret_cast<const char*>(data),
                              std::min<std::size_t>(size, 200));
    text->Start(letters.c_str(), &font, "SCRAMBLE", "RANDOM", "STAGGERED", 50, 50, 0, 50, "X_SIN",
                "Y_SIN", "SQUARED", "ROTATE_X", "ROTATE_Y", "ROTATE_Z", 0, 0, 0);
    if (text->letterCount != int(std::strlen(letters.c_str())))
        __builtin_trap();
    FrameTicks = 64;
    for (int frame = 0; frame < 8; ++frame) text->Update();

    GlyphTintList.Clear();
    r3d_ListUnload();
    _wad_CloseAll();
    return 0;
}
