#pragma once
// The files every episode start reads besides the episode's own: the weapons and the
// creature lists, as a data folder holds them.
#include <filesystem>
#include <string>

#include "game/ScreenTestFixture.h"
#include "game/Weapons.h"
#include "support/TestSupport.h"

namespace startfiles {

inline const char* const kShotSet =
    "*PARAMS\n{\n *BITMAP_SIZE 8, 4\n}\n"
    "*SURFACE Shot\n{\n *SIZE 1, 1\n *FILES shot\n}\n"
    "*ANIMATION GO0\n{\n *FRAME Shot, 0, 100\n}\n";

// Every weapon's shot animation set and level-0 description; the weapon's index is its
// strength.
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

// The creature types the episode in Levels/<folder> uses (none besides the hero), their
// hit points, and the two heroes' animation sets, which a start cannot do without.
inline void WriteCreatureLists(const std::string& folder) {
    std::filesystem::create_directories("Levels/" + folder);
    std::filesystem::create_directories("Creatures");
    testsupport::WriteFile("Levels/" + folder + "/Monsters.ini", "[Monsters]\n");
    testsupport::WriteFile("Creatures/CreaturesHP.ini", "[Hit points]\n");
    for (const char* hero : {"Dwarf1", "Dwarf2"})
        testsupport::WriteFile(std::string("Creatures/") + hero + "/Creature.ini",
                               "*PARAMS\n{\n *BITMAP_SIZE 32, 48\n *WIDTH 20\n *HEIGHT 40\n}\n"
                               "*ANIMATION Stay\n{\n *FRAME None, 0, 100\n}\n");
}

}  // namespace startfiles
