/*
 * Fills per-type tables from an episode's ini files and builds creatures on demand. LoadCreatures
 * walks the type numbers, and LoadCreatureType fills one index of the tables: hit points first,
 * then the animation set, then the belt and shot offsets. HeroTypeToLoad must be set before that
 * walk, since it names the one type that is loaded whether listed or not. CreateCreature calls the
 * builder registered for the type, so registration has to come first, and hands the result either
 * to the hero pointer or to a free slot of the level.
 */
#include "game/CreatureTypes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Engine/BlockText.h"
#include "Engine/DataFile.h"
#include "Engine/Log.h"
#include "game/Level.h"

// The position is the type number, so reordering entries changes what existing type numbers mean.
// An entry may hold a backslash and then names a nested folder: type 19 gives
// "Creatures\-bb-\Gribarus".
const char* const CreatureTypeNames[kCreatureTypeCount] = {
    "",      "Dwarf1",         "Dwarf2",     "Orc",         "Pikeman",      "Skeleton",
    "Bat",   "Fish",           "Archer",     "Dendroid",    "Zealot",       "Spider",
    "Snake", "Frog",           "Lepr",       "WoodArcher",  "Bee",          "Ghost",
    "Fly",   "-bb-\\Gribarus", "Helicopter", "-bb-\\Golem", "-bb-\\Knight", "-bb-\\Golem2",
};

std::array<std::int32_t, kCreatureTypeCount> TypeHitPoints{};
std::array<AnimationSet, kCreatureTypeCount> CreatureAnimations;
std::array<WeaponBelt, kCreatureTypeCount> DefaultWeapons{};
std::array<std::int32_t, kCreatureTypeCount> FireOffsetX{};
std::array<std::int32_t, kCreatureTypeCount> FireOffsetY{};

char MonstersIniPath[256] = {};
// 0 forces no type, because the loading loop starts at 1.
std::int32_t HeroTypeToLoad = 0;
IniFile CreaturesHpIni;

namespace {

std::array<CreatureBuilder, kCreatureTypeCount> Builders{};

// Guards the table indexes; it also turns away the -1 that marks a creature for deletion.
bool ValidType(int type) {
    return type > 0 && type < kCreatureTypeCount;
}

std::string TypeFolder(int type) {
    return std::string("Creatures\\") + CreatureTypeNames[type];
}

bool IsWordSeparator(char c) {
    return c == ' ' || c == ',' || c == '\t';
}

constexpr int kMaxSlotLevel = 3;  // weapons describe three levels

// The first word of value into name (cut to 31 characters) and the second as the level,
// 1 when there is none, held to 0..3. A value without a word leaves the slot empty.
void ApplySlot(const char* value, int slotNumber, BeltSlot& slot) {
    // "Axe, 2" gives the name "Axe" and level 2; "Axe" alone gives level 1. Blanks separate words,
    // so a weapon name cannot contain one.
    const char* p = value;
    while (*p && IsWordSeparator(*p)) ++p;
    if (!*p)
        return;
    std::size_t n = 0;
    while (*p && !IsWordSeparator(*p)) {
        // One byte stays free for the terminator. The rest of a longer word is still consumed, or
        // its tail would be read as the level.
        if (n + 1 < sizeof slot.name)
            slot.name[n++] = *p;
        ++p;
    }
    slot.name[n] = 0;
    while (*p && IsWordSeparator(*p)) ++p;
    // A second word that does not start with a number yields 0, which makes the slot count as
    // empty.
    const long level = *p ? std::strtol(p, nullptr, 10) : 1;
    // Clamped while still a long, so that a huge number cannot wrap into the valid range when
    // narrowed. "Axe 9" ends up at level 3 and is logged.
    slot.level = static_cast<std::int32_t>(std::clamp<long>(level, 0, kMaxSlotLevel));
    if (slot.level != level)
        LogPrint("SLOT%d level %ld set to %d\n", slotNumber, level, slot.level);
}

}  // namespace

void SetCreatureBuilder(int type, CreatureBuilder builder) {
    if (ValidType(type))
        Builders[type] = builder;
}

bool ParseDefaultWeapons(const char* text, WeaponBelt& belt, std::int32_t& offsetX,
                         std::int32_t& offsetY) {
    const char* record = blocktext::FindKey("DEFAULT_WEAPON", text, nullptr);
    if (!record)
        return false;
    const char* blockEnd = blocktext::FindBlock(record);
    if (!blockEnd)
        return false;
    const char* open = std::strchr(record, '{');
    if (!open || open >= blockEnd)
        return false;
    // The belt is cleared only once the block has been found, which keeps it intact on the false
    // returns above. Slots the record does not name end up empty, while an offset it does not name
    // keeps the caller's value.
    belt = WeaponBelt{};
    char key[blocktext::kMaxKeyword + 1];
    char value[256];
    for (const char* p = blocktext::NextKey(open + 1, blockEnd, key); p;
         p = blocktext::NextKey(p, blockEnd, key)) {
        // As every block-text value, a slot's value ends at the first tab.
        blocktext::ReadLineValue(p, value, 1);
        // Exactly one digit from 1 to 6 may follow, so "SLOT10" is ignored. "SLOT1" fills
        // slots[0].
        if (strncasecmp(key, "SLOT", 4) == 0 && key[4] >= '1' && key[4] <= '6' && !key[5]) {
            ApplySlot(value, key[4] - '0', belt.slots[static_cast<std::size_t>(key[4] - '1')]);
        } else if (strcasecmp(key, "OFFSETX") == 0) {
            offsetX = std::atoi(value);
        } else if (strcasecmp(key, "OFFSETY") == 0) {
            offsetY = std::atoi(value);
        }
    }
    return true;
}

int LoadDefaultWeapons(int type) {
    if (!ValidType(type))
        return 0;
    const std::string path = TypeFolder(type) + "\\Defweapon.ini";
    const DataFilePtr file{LoadDataFile(path.c_str())};
    if (!file)
        return 0;
    // A file without the record still counts as read; the type then has no weapons.
    if (!ParseDefaultWeapons(file.get(), DefaultWeapons[type], FireOffsetX[type],
                             FireOffsetY[type]))
        DefaultWeapons[type] = WeaponBelt{};
    return 1;
}

int LoadCreatureType(int type) {
    if (!ValidType(type))
        return 0;
    const char* name = CreatureTypeNames[type];
    LogPrint("Loading creature: %s\n", name);
    // Relies on CreaturesHpIni being open already, which LoadCreatures sees to before its loop.
    TypeHitPoints[type] = CreaturesHpIni.GetInt("Hit points", name, kDefaultTypeHitPoints);
    LogPrint("Default HP: %d\n", TypeHitPoints[type]);
    const std::string folder = TypeFolder(type) + "\\";
    const std::string animPath = folder + "Creature.ini";
    AnimationSet& set = CreatureAnimations[static_cast<std::size_t>(type)];
    // The animation set is required: a failure here ends the load before the weapons are read. A
    // missing weapon file further down only logs a warning.
    if (!set.Load(folder.c_str(), animPath.c_str())) {
        LogPrint("Error loading animation file '%s'\n", name);
        return 0;
    }
    LogPrint("Height = %d\n", set.height);
    if (!LoadDefaultWeapons(type))
        LogPrint("Warning: default weapon absent for creature %s\n", name);
    LogPrint("\n");
    return 1;
}

int LoadCreatures(const char* path) {
    LogPrint("Loading animation and weapon for creatures...\n");
    // Reloading may pass MonstersIniPath itself; snprintf must not read from the buffer it writes
    // to.
    if (path && path != MonstersIniPath)
        std::snprintf(MonstersIniPath, sizeof MonstersIniPath, "%s", path);
    IniFile monsters;
    if (!monsters.Open(MonstersIniPath))
        return 0;
    if (!CreaturesHpIni.Open("Creatures\\CreaturesHP.ini")) {
        LogPrint("Can't find 'Creatures\\CreaturesHP.ini' file\n");
        return 0;
    }
    // Without its own type the hero would be invisible with a stale size: that fails.
    int heroLoaded = 1;
    for (int type = 1; type < kCreatureTypeCount; ++type) {
        LogPrint("---------------------------------\n");
        if (monsters.GetInt("Monsters", CreatureTypeNames[type], 0) != 0 ||
            type == HeroTypeToLoad) {
            // A failed monster type is tolerated and the walk goes on; only the hero's own type
            // decides the result.
            if (!LoadCreatureType(type) && type == HeroTypeToLoad)
                heroLoaded = 0;
        } else {
            LogPrint("Skip creature: %s\n", CreatureTypeNames[type]);
        }
    }
    return heroLoaded;
}

// Only the animation sets are reset. Hit points, belts and offsets stay in their tables.
void ReleaseCreatureAnimations() {
    for (int type = 1; type < kCreatureTypeCount; ++type)
        CreatureAnimations[static_cast<std::size_t>(type)].Reset();
}

// The reload passes no path, so it depends on an earlier LoadCreatures having stored one.
void ActivateCreatureResources(int reload) {
    if (reload)
        LoadCreatures(nullptr);
    else
        ReleaseCreatureAnimations();
}

Creature* CreateCreature(int mapX, int mapY, int x, int y, int type, int direction) {
    if (mapX < 0 || mapX >= kMapColumns || mapY < 0 || mapY >= kMapRows)
        return nullptr;
    // Levels lie row by row: map position (2, 1) is index 2 + kMapColumns. An empty entry is a
    // level that is not loaded.
    Level* level = LevelTable[static_cast<std::size_t>(mapX + mapY * kMapColumns)].get();
    if (!level || !ValidType(type))
        return nullptr;
    // A builder may return nothing, hence the check that follows.
    std::unique_ptr<Creature> creature =
        Builders[type] ? Builders[type](type) : std::make_unique<Creature>(type);
    if (!creature)
        return nullptr;
    creature->x = x;
    creature->y = y;
    creature->direction = direction;
    creature->pParentLevel = level;
    // Taken before the moves below, which leave the unique_ptr empty.
    Creature* result = creature.get();
    // The hero goes through SetHeroCreature and never enters a level's slots, though its
    // pParentLevel is set like that of the others.
    if (creature->IsHeroType()) {
        SetHeroCreature(std::move(creature));
        return result;
    }
    // The first empty slot is used, so a creature's slot index says nothing about its age.
    for (std::unique_ptr<Creature>& slot : LevelCreatures(*level)) {
        if (!slot) {
            slot = std::move(creature);
            return result;
        }
    }
    return nullptr;  // a full level refuses the creature, which is deleted here
}
