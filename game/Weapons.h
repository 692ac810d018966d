#pragma once
// Weapons: the 33 weapons by name, each with three levels described by the block-text files
// "Weapon\<name><level>.ini", one animation set for its shots ("Weapon\Images\<name>.anm")
// and one belt icon ("Weapon\Icons\<name>.bmp"). Loaded when an episode starts, released
// when it ends, reloaded and released with the window's activation. Belts refer to weapons
// by name, so they survive a reload. Window thread only.
#include <cstdint>

#include "Engine/AnimationSet.h"
#include "Engine/Graphics/Graphics.h"

inline constexpr int kWeaponCount = 33;  // indices 1..33; 0 means no weapon
inline constexpr int kWeaponSlots = 34;  // entry 0 stays empty
inline constexpr int kWeaponLevels = 3;  // description levels 0..2
inline constexpr int kWeaponNameSize = 32;

// Weapon flag bits.
inline constexpr std::uint32_t kWeaponSolid = 1;            // survives hitting a creature
inline constexpr std::uint32_t kWeaponInvisible = 2;        // not drawn, collides at once
inline constexpr std::uint32_t kWeaponIgnoreObstacles = 4;  // passes walls and blocks
inline constexpr std::uint32_t kWeaponShowHiddenItems = 8;  // reveals hidden gems near it

// A behaviour row chosen by name, with the two parameters the row reads.
struct EffectRef {
    char name[32];
    std::int32_t param1;
    std::int32_t param2;
};

// One level of a weapon. A projectile starts with a copy of weaponIndex .. sound.
struct WeaponDesc {
    char name[32];            // the weapon's name from WeaponNames
    std::int32_t reloadTime;  // ms between two shots
    std::int32_t unlimited;   // 1: firing does not use up the slot's ammo
    std::int32_t weaponIndex;
    std::int32_t strength;       // hit points taken per hit
    float range;                 // flight distance in pixels
    float speed;                 // pixels per half-step: half the file's SPEED (0 counts as 1)
    std::uint32_t dynamicColor;  // 0xFFRRGGBB
    std::int32_t dynamicDelay;
    std::int32_t dynamicRadius;  // 0: no light
    std::uint32_t flags;         // kWeapon... bits
    EffectRef movement;          // "straight" by default
    EffectRef moveEffect;        // empty by default
    EffectRef moveStart;         // fire pattern, "direct" by default
    EffectRef hitEffect;         // "flash" by default
    char sound[32];              // "Group.Name" played when the weapon fires
};

extern const char* const WeaponNames[kWeaponSlots];
extern AnimationSet WeaponAnimations[kWeaponSlots];
extern Surface* WeaponIcons[kWeaponSlots];
extern WeaponDesc WeaponDescs[kWeaponSlots][kWeaponLevels];

// Loads all 33 weapons: 1 on success; 0 (logged) when a shot animation set or a level-0
// description is missing. Missing level-1 and level-2 descriptions copy level 0; a missing
// icon leaves the belt picture empty.
int LoadWeapons();
// Resets the 33 animation sets and clears the descriptions (and the projectiles in flight).
void ReleaseWeapons();
// Non-zero: LoadWeapons and clear the projectiles; zero: ReleaseWeapons.
void ActivateWeaponResources(int reload);
// Reads one description file: the record is cleared, given the defaults and then the keys of
// the file's WEAPON record. 0 when the file or its WEAPON record is missing.
int ParseWeaponDesc(const char* path, WeaponDesc& desc);
// The description of the weapon named `name` (ignoring case) at level 0..2; none for any
// other level or an unknown name.
WeaponDesc* FindWeaponDesc(const char* name, int level);
// 1 and the icon surface of the named weapon; 0 when no weapon has that name or it has no
// icon.
int GetWeaponIcon(const char* name, Surface** out);
// Plays the description's firing sound with volume 100 and pan x x 100 / 800; nothing when
// the description is missing.
void PlayWeaponSound(const char* name, int level, float x);

// The description level of a belt slot's 1-based level: -1 (no description) for an empty slot
// or any level beyond the descriptions, without subtracting from a stored extreme value.
inline int SlotDescLevel(std::int32_t level) {
    return level >= 1 && level <= kWeaponLevels ? level - 1 : -1;
}

// A float from a file value as an int, held to the int range first (NaN gives 0).
inline int ClampedInt(float v) {
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0f)
        return 2147483647;
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(v);
}

// The flight distance (truncated) of a belt's selected slot, whose level is 1-based (0 =
// empty). Belt: the creature's weapon belt (currentSlot and its six slots with name and
// level). 0 when there is no description.
template <class Belt>
int WeaponRange(const Belt& belt) {
    constexpr int kSlots = static_cast<int>(sizeof belt.slots / sizeof belt.slots[0]);
    if (belt.currentSlot < 0 || belt.currentSlot >= kSlots)
        return 0;
    const auto& slot = belt.slots[belt.currentSlot];
    const WeaponDesc* desc = FindWeaponDesc(slot.name, SlotDescLevel(slot.level));
    return desc ? ClampedInt(desc->range) : 0;
}
