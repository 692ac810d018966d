// A creature type's Defweapon.ini as the creature loader reads it: the DEFAULT_WEAPON
// record's slot words, levels and shot offsets.
#include <cstdint>
#include <cstring>
#include <string>

#include "game/CreatureTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // LoadDataFile hands out the text with two trailing zero bytes.
    std::string text(reinterpret_cast<const char*>(data), size);
    text.push_back('\0');
    WeaponBelt belt;
    std::int32_t offsetX = 0, offsetY = 0;
    if (ParseDefaultWeapons(text.c_str(), belt, offsetX, offsetY)) {
        for (const BeltSlot& slot : belt.slots)
            if (std::strlen(slot.name) >= sizeof slot.name)
                __builtin_trap();
        if (belt.currentSlot != 0)
            __builtin_trap();
    }
    return 0;
}
