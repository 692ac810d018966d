#pragma once
// Every weapon's shot animation set and level-0 description, as a data folder holds them.
#include <string>

#include "game/ScreenTestFixture.h"
#include "game/Weapons.h"
#include "support/TestSupport.h"

namespace weapontest {

inline const char* const kShotSet =
    "*PARAMS\n{\n *BITMAP_SIZE 8, 4\n}\n"
    "*SURFACE Shot\n{\n *SIZE 1, 1\n *FILES shot\n}\n"
    "*ANIMATION GO0\n{\n *FRAME Shot, 0, 100\n}\n";

// The weapon's index is its strength.
inline void WriteAllWeapons() {
    testsupport::WriteFile("Weapon/Images/shot.bmp", screentest::SolidBmp(8, 4, 0x00FF00));
    for (int i = 1; i <= kWeaponCount; ++i) {
        const std::string name = WeaponNames[i];
        testsupport::WriteFile("Weapon/Images/" + name + ".anm", kShotSet);
        testsupport::WriteFile(
            "Weapon/" + name + "0.ini",
            "*WEAPON\n{\n *STRENGTH " + std::to_string(i) + "\n *RANGE 300\n}\n");
    }
}

}  // namespace weapontest
