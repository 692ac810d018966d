/*
 * Keeps the tables of weapon descriptions, shot animations and icons, all indexed by a weapon's
 * place in the name table. LoadWeapons empties the tables and fills them again weapon by weapon;
 * for each level ParseWeaponDesc lays down defaults and passes every key of the file to ReadKey,
 * which converts the value and stores it in the matching field. The lookups below then scan the
 * filled descriptions by name. Releasing or reloading rewrites the same records in place, so a
 * pointer from a lookup describes its weapon just until then.
 */
#include "game/Weapons.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Engine/BlockText.h"
#include "Engine/DataFile.h"
#include "Engine/Log.h"
#include "Engine/SoundBank.h"
#include "game/DefinitionText.h"
#include "game/Projectile.h"
#include "platform/Paths.h"

// The position here is the weaponIndex stored in each description, and the text is also the stem
// of the file names. The order and kWeaponCount must therefore change together with anything that
// uses an index. "bt_crescent" is 1 and "bt_ice" is 33.
const char* const WeaponNames[kWeaponSlots] = {
    "",
    "bt_crescent",
    "bt_fireball",
    "bt_sabre",
    "bt_club",
    "bt_tooth",
    "bt_arrow",
    "bt_stardance",
    "bt_astralrain",
    "bt_summon_bat",
    "bt_charge",
    "bt_lepr",
    "bt_circular",
    "bt_barrel",
    "bt_roller",
    "bt_roller2",
    "bt_golem",
    "bt_explode",
    "bt_gribarus",
    "bt_helicopter1",
    "bt_helicopter2",
    "bt_summon_chopper",
    "bt_storm",
    "bt_storm1",
    "bt_storm2",
    "bt_storm3",
    "bt_hammer",
    "bt_stone_rain",
    "bt_stone",
    "bt_knight_foot",
    "bt_axe",
    "bt_ghost",
    "bt_storm99",
    "bt_ice",
};

AnimationSet WeaponAnimations[kWeaponSlots];
// LoadWeapons owns these surfaces; GetWeaponIcon lends them out.
Surface* WeaponIcons[kWeaponSlots] = {};
WeaponDesc WeaponDescs[kWeaponSlots][kWeaponLevels] = {};

namespace {

// The old reference is wiped first, so parameters left out become 0 and a default name does not
// survive: MOVEMENT with no words leaves an empty name, not "straight". "abc 3 20" gives the name
// abc with param1 3 and param2 20.
void ReadEffectRef(const char* value, EffectRef& ref) {
    ref = EffectRef{};
    char words[3][64] = {};
    const int count = deftext::SplitWords(value, " ,\t", words);
    if (count > 0)
        deftext::CopyCut(ref.name, words[0]);
    if (count > 1)
        ref.param1 = deftext::ParseInt(words[1]);
    if (count > 2)
        ref.param2 = deftext::ParseInt(words[2]);
}

// The first word of a text value.
void ReadWord(const char* value, char (&field)[32]) {
    char words[1][64] = {};
    deftext::SplitWords(value, " ,", words);
    deftext::CopyCut(field, words[0]);
}

// Takes the first word of the value; words after it are ignored.
std::int32_t ReadNumber(const char* value) {
    char words[1][64] = {};
    deftext::SplitWords(value, " ,", words);
    return deftext::ParseInt(words[0]);
}

// The lowest bit of the number decides: 1 and 3 set the flag, 0 and 2 clear it. Because it also
// clears, a repeated key in the file lets the last line win.
void SetFlag(WeaponDesc& desc, std::uint32_t bit, const char* value) {
    if (ReadNumber(value) & 1)
        desc.flags |= bit;
    else
        desc.flags &= ~bit;
}

// Packs red, green and blue under a full top byte; a missing channel counts as 0. "255 128 0"
// gives 0xFFFF8000, and a channel of 300 (0x12C) keeps 0x2C, which is 44.
std::uint32_t ReadColor(const char* value) {
    char words[3][64] = {};
    const int count = deftext::SplitWords(value, " ,\t", words);
    std::uint32_t colour = 0xFF000000u;
    for (int i = 0; i < 3; ++i) {
        const std::int32_t c = i < count ? deftext::ParseInt(words[i]) : 0;
        // Each channel keeps its low byte only, so it cannot spill into its neighbour.
        colour |= (static_cast<std::uint32_t>(c) & 0xFFu) << (16 - 8 * i);
    }
    return colour;
}

// Keys match in any letter case, and an unknown key changes nothing. A NAME read here is replaced
// later by LoadWeapons.
void ReadKey(WeaponDesc& desc, const char* key, const char* value) {
    using platform::EqualsNoCase;
    if (EqualsNoCase(key, "NAME"))
        ReadWord(value, desc.name);
    else if (EqualsNoCase(key, "STRENGTH"))
        desc.strength = ReadNumber(value);
    else if (EqualsNoCase(key, "SOLID"))
        SetFlag(desc, kWeaponSolid, value);
    else if (EqualsNoCase(key, "INVISIBLE"))
        SetFlag(desc, kWeaponInvisible, value);
    else if (EqualsNoCase(key, "RANGE"))
        desc.range = static_cast<float>(ReadNumber(value));
    else if (EqualsNoCase(key, "SPEED")) {
        char words[1][64] = {};
        deftext::SplitWords(value, " ,", words);
        const float speed = deftext::ParseFloat(words[0]);
        // SPEED 8 is stored as 4.0; SPEED 0 is taken as 1 and stored as 0.5, so a zero in the file
        // cannot make a shot stand still.
        desc.speed = (speed == 0.0f ? 1.0f : speed) * 0.5f;
    } else if (EqualsNoCase(key, "IGNORE_OBSTACLES"))
        SetFlag(desc, kWeaponIgnoreObstacles, value);
    else if (EqualsNoCase(key, "RELOADTIME"))
        desc.reloadTime = ReadNumber(value);
    else if (EqualsNoCase(key, "UNLIMITED"))
        desc.unlimited = 1;  // the key's presence counts, whatever its value
    else if (EqualsNoCase(key, "DYNAMIC_COLOR"))
        desc.dynamicColor = ReadColor(value);
    else if (EqualsNoCase(key, "DYNAMIC_RADIUS"))
        desc.dynamicRadius = ReadNumber(value);
    else if (EqualsNoCase(key, "DYNAMIC_DELAY"))
        desc.dynamicDelay = ReadNumber(value);
    else if (EqualsNoCase(key, "MOVEMENT"))
        ReadEffectRef(value, desc.movement);
    else if (EqualsNoCase(key, "MOVE_EFFECT"))
        ReadEffectRef(value, desc.moveEffect);
    else if (EqualsNoCase(key, "MOVE_START"))
        ReadEffectRef(value, desc.moveStart);
    else if (EqualsNoCase(key, "HIT_EFFECT"))
        ReadEffectRef(value, desc.hitEffect);
    else if (EqualsNoCase(key, "SOUND"))
        ReadWord(value, desc.sound);
    else if (EqualsNoCase(key, "SHOW_HIDDEN_ITEMS"))
        SetFlag(desc, kWeaponShowHiddenItems, value);
}

void ClearProjectileTable() {
    ClearProjectiles();
}

}  // namespace

// Both failure returns come before desc is touched. A WEAPON record without a readable block still
// counts as success and yields the plain defaults.
int ParseWeaponDesc(const char* path, WeaponDesc& desc) {
    DataFilePtr text(LoadDataFile(path));
    if (!text)
        return 0;
    const char* record = blocktext::FindKey("WEAPON", text.get(), nullptr);
    if (!record)
        return 0;
    // The defaults go in before the keys are read, so a key in the file overrides them.
    desc = WeaponDesc{};
    deftext::CopyCut(desc.movement.name, "straight");
    deftext::CopyCut(desc.moveStart.name, "direct");
    deftext::CopyCut(desc.hitEffect.name, "flash");
    const char* open = nullptr;
    const char* end = nullptr;
    if (!deftext::RecordBlock(record, &open, &end))
        return 1;
    char key[blocktext::kMaxKeyword + 1];
    for (const char* p = blocktext::NextKey(open, end, key); p;
         p = blocktext::NextKey(p, end, key)) {
        char value[256];
        blocktext::ReadLineValue(p, value, 1);
        ReadKey(desc, key, value);
    }
    return 1;
}

// The icons stay loaded here; LoadWeapons frees them before it loads new ones. Slot 0 has no
// animation set to reset because loading starts at 1.
void ReleaseWeapons() {
    for (int i = 1; i <= kWeaponCount; ++i) WeaponAnimations[i].Reset();
    for (auto& levels : WeaponDescs)
        for (WeaponDesc& desc : levels) desc = WeaponDesc{};
    ClearProjectileTable();
}

// Stops at the first missing required file, leaving the weapons before it loaded and the later
// ones cleared.
int LoadWeapons() {
    ReleaseWeapons();
    // Icons of an earlier load are released, not only forgotten: every window activation
    // reloads them.
    for (Surface*& icon : WeaponIcons) ReleaseSurface(icon);
    LogPrint("\nLoading weapon...\n");
    char path[96];
    for (int index = 1; index <= kWeaponCount; ++index) {
        const char* name = WeaponNames[index];
        for (int level = 0; level < kWeaponLevels; ++level) {
            // Animations and icon belong to the weapon, not to a level, so they are loaded once,
            // on the first pass.
            if (level == 0) {
                LogPrint("Weapon '%s'\n", name);
                std::snprintf(path, sizeof path, "Weapon\\Images\\%s.anm", name);
                if (!WeaponAnimations[index].Load("Weapon\\Images\\", path)) {
                    LogPrint("Error loading animation file '%s'\n", path);
                    return 0;
                }
                std::snprintf(path, sizeof path, "Weapon\\Icons\\%s.bmp", name);
                if (!LoadSurface(path, &WeaponIcons[index], 0))
                    WeaponIcons[index] = nullptr;
            }
            std::snprintf(path, sizeof path, "Weapon\\%s%d.ini", name, level);
            WeaponDesc& desc = WeaponDescs[index][level];
            if (!ParseWeaponDesc(path, desc)) {
                if (level == 0) {
                    LogPrint("Can't load weapon description '%s%d'\n", name, 0);
                    return 0;
                }
                // Levels run upwards, so level 0 is already complete when a higher level copies
                // it.
                desc = WeaponDescs[index][0];
            }
            // Set after parsing or copying, so the table's name always wins over the file's and
            // the lookups by name agree with WeaponNames.
            deftext::CopyCut(desc.name, name);
            desc.weaponIndex = index;
        }
    }
    return 1;
}

void ActivateWeaponResources(int reload) {
    if (reload) {
        LoadWeapons();
        ClearProjectileTable();
    } else {
        ReleaseWeapons();
    }
}

// Weapons that are not loaded have cleared names and so are not found.
WeaponDesc* FindWeaponDesc(const char* name, int level) {
    // An empty name would match the unused rows.
    if (!name || !name[0] || level < 0 || level >= kWeaponLevels)
        return nullptr;
    for (auto& levels : WeaponDescs) {
        if (platform::EqualsNoCase(levels[level].name, name))
            return &levels[level];
    }
    return nullptr;
}

// Searches the level-0 names. When nothing matches, *out is left as it was; when the weapon has no
// icon, *out becomes null and the result is 0. The surface stays owned by the table, so the caller
// must not release it.
int GetWeaponIcon(const char* name, Surface** out) {
    if (!name || !out)
        return 0;
    for (int i = 0; i < kWeaponSlots; ++i) {
        if (platform::EqualsNoCase(WeaponDescs[i][0].name, name)) {
            *out = WeaponIcons[i];
            return WeaponIcons[i] ? 1 : 0;
        }
    }
    return 0;
}

// The pan follows the horizontal position on an 800-pixel screen: x 400 gives 50, x 1200 would
// give 150 and is held to 100, and a negative x gives 0.
void PlayWeaponSound(const char* name, int level, float x) {
    const WeaponDesc* desc = FindWeaponDesc(name, level);
    if (!desc || !desc->sound[0])
        return;
    // Held to the pan range before the conversion: a shot far outside the screen still
    // converts to a valid number.
    const float pan = std::clamp(x * 100 / 800, 0.0f, 100.0f);
    FXPlaySound(desc->sound, 100, static_cast<int>(pan));
}
