#pragma once
// The 23 creature types: the type table, the per-type data every creature of a type copies
// (hit points, default weapons, shot offsets, animation set), its loading when an episode
// starts from the episode's "Monsters.ini" (the hero's type always), and CreateCreature,
// the factory. Window thread only.
#include <array>
#include <cstdint>
#include <memory>

#include "Engine/AnimationSet.h"
#include "Engine/IniFile.h"
#include "game/Creature.h"

inline constexpr int kCreatureTypeCount = 24;  // entry 0 stands for no type
inline constexpr int kDefaultTypeHitPoints = 100;

// Folder names under "Creatures", indexed by type; also the keys of "Monsters.ini" and
// "CreaturesHP.ini".
extern const char* const CreatureTypeNames[kCreatureTypeCount];

extern std::array<std::int32_t, kCreatureTypeCount> TypeHitPoints;
extern std::array<AnimationSet, kCreatureTypeCount> CreatureAnimations;
extern std::array<WeaponBelt, kCreatureTypeCount> DefaultWeapons;
extern std::array<std::int32_t, kCreatureTypeCount> FireOffsetX;
extern std::array<std::int32_t, kCreatureTypeCount> FireOffsetY;

extern char MonstersIniPath[256];
extern std::int32_t HeroTypeToLoad;
extern IniFile CreaturesHpIni;

// 1 on success, 0 when "Monsters.ini" or "Creatures\CreaturesHP.ini" cannot be read or the
// hero's own type (HeroTypeToLoad) fails to load; other types that fail are logged and
// skipped. With none the remembered MonstersIniPath is used again.
int LoadCreatures(const char* path);
// 1 on success, 0 when the animation file cannot be loaded (or the type is out of range).
int LoadCreatureType(int type);
// 1 when "Creatures\<folder>\Defweapon.ini" was read, 0 when it is missing.
int LoadDefaultWeapons(int type);
// Reads a Defweapon.ini text (zero-terminated) into a belt and offsets; false when it has
// no "DEFAULT_WEAPON" record, which leaves them untouched.
bool ParseDefaultWeapons(const char* text, WeaponBelt& belt, std::int32_t& offsetX,
                         std::int32_t& offsetY);

// A new creature in the level at map position (mapX, mapY); none when that level is not
// loaded, the type is unknown, or the level's 32 slots are full. Types 1 and 2 replace
// HeroCreature instead of taking a slot.
Creature* CreateCreature(int mapX, int mapY, int x, int y, int type, int direction);
void ReleaseCreatureAnimations();
// Window (de)activation while an episode is loaded: reload, or release the surfaces.
void ActivateCreatureResources(int reload);

// Each type's class is built by its builder. Species and heroes register theirs here;
// a type without one is built as the plain base creature.
using CreatureBuilder = std::unique_ptr<Creature> (*)(int type);
void SetCreatureBuilder(int type, CreatureBuilder builder);
