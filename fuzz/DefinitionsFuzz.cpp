// Item and weapon definitions: the input's first byte chooses the reader; the rest is an
// "Items\items.ini" (read by LoadItems from the scratch folder, where a small animation set
// "Set.anm" lies for its ANIMATION_FILE keys) or one weapon description file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Engine/DataFile.h"
#include "Engine/Graphics/Graphics.h"
#include "FuzzSupport.h"
#include "QuietLog.h"
#include "game/Items.h"
#include "game/Weapons.h"
#include "tools/picture/PictureWriter.h"

namespace {

// Runs once per process, through the static in the entry point. The working folder stays on the
// scratch folder afterwards, which LoadItems needs because it takes no path.
bool Start() {
    fuzzsupport::QuietLog();
    // This comes before the folder is made, because "Items" is a relative name.
    if (chdir(fuzzsupport::ScratchDir().c_str()) != 0)
        std::abort();
    std::filesystem::create_directories("Items");
    picture::RgbPicture p = picture::MakeRgb(8, 8, 0xFF00FF);
    fuzzsupport::WriteScratchFile("Items/f0.bmp", picture::WriteBmp24(p));
    // One sheet of a single 8 x 8 cell, the same size as f0.bmp, and one animation that shows it,
    // so an item can name a set that really loads.
    const char* set =
        "*PARAMS\n{\n *BITMAP_SIZE 8, 8\n}\n*SURFACE S\n{\n *SIZE 1, 1\n *FILES f0\n}\n"
        "*ANIMATION GO\n{\n *FRAME S, 0, 100\n}\n";
    fuzzsupport::WriteScratchFile("Items/Set.anm",
                                  {reinterpret_cast<const std::uint8_t*>(set), std::strlen(set)});
    DataSources.Clear();
    // The memory device has to be handed over before Init, which is the call that picks it up.
    SetVideoDeviceForNextInit(platform::CreateMemoryVideoDevice());
    if (!Graphics::Init(800, 600, 0, 0))
        std::abort();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = Start();
    (void)started;
    fuzzsupport::Input in(data, size);
    // An even byte picks the items. Empty input reads as 0, so it runs LoadItems on an empty file.
    const bool items = (in.Byte() & 1) == 0;
    if (items) {
        fuzzsupport::WriteScratchFile("Items/items.ini", in.Rest());
        LoadItems();
        // NextItemDef is one past the last taken slot and slot 0 is not used, so 1 means that no
        // item was read.
        if (NextItemDef < 1 || NextItemDef > kItemDefSlots)
            __builtin_trap();
        for (int i = 1; i < NextItemDef; ++i) {
            const ItemDef* def = GetItemDef(i);
            if (!def || def->score == 0)
                __builtin_trap();  // every taken slot holds a scored definition
            fuzzsupport::CheckTerminated(def->name);
            fuzzsupport::CheckTerminated(def->animationFile);
            fuzzsupport::CheckTerminated(def->sound);
            fuzzsupport::CheckTerminated(def->pickupEffect.name);
            // Only asks that the name is found, not that it leads back to slot i, so two items
            // sharing a name pass.
            if (FindItemDef(def->name) == nullptr)
                __builtin_trap();
        }
        // The table is global and the next input runs in the same process, so it is emptied here.
        ClearItemDefs();
    } else {
        const std::string path = fuzzsupport::WriteScratchFile("w0.ini", in.Rest());
        WeaponDesc desc{};
        // The fields are checked only when the parser accepts the file.
        if (ParseWeaponDesc(path.c_str(), desc)) {
            fuzzsupport::CheckTerminated(desc.name);
            fuzzsupport::CheckTerminated(desc.sound);
            for (const EffectRef* ref :
                 {&desc.movement, &desc.moveEffect, &desc.moveStart, &desc.hitEffect})
                fuzzsupport::CheckTerminated(ref->name);
            // A colour of 0 is exempt; 0x0000FF00 has a top byte of 0 and traps. A value that
            // differs from itself is NaN, so the speed test catches NaN but lets infinity through.
            if ((desc.dynamicColor != 0 && (desc.dynamicColor >> 24) != 0xFF) ||
                desc.speed != desc.speed)
                __builtin_trap();  // colours carry alpha, speeds are numbers
        }
    }
    return 0;
}
