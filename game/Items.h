#pragma once
// Item definitions: the table read from the block-text file "Items\items.ini", one record
// per top-level "*ITEM name { ... }", each with its animation set ("Items\<file>.anm"), its
// pickup sound and its pickup effect. Level items, gems and keys are instances that refer to
// a definition by its index (1..63, 0 = none), so the order of the definitions must stay the
// same between loads. The table is loaded at start-up and on window activation and cleared
// on deactivation, which rebuilds the surfaces of the sets.
//
// The operations on an instance are templates over the instance record (the level's item
// record: level, active, definition, x, y, column, row, pickupCount, respawnTime, animation,
// eventName, motion, speedX, speedY, insideSolid) and, for a pickup, over the creature (hp,
// maxHp). Window thread only.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Engine/AnimationSet.h"
#include "Engine/LevelCells.h"
#include "Engine/Random.h"
#include "Engine/SoundBank.h"
#include "game/GameState.h"
#include "platform/Clock.h"

inline constexpr int kItemDefSlots = 64;  // index 0 is never used: 0 means none

struct ItemPickupEffect {
    char name[32];  // "HEALTH", "ADD_EPISODE_KEY", "SURPRISE" or any other (no effect)
    std::int32_t a, b, c, d;
};

struct ItemDef {
    std::int32_t index;
    char name[32];             // the value of the *ITEM line
    char animationFile[32];    // ANIMATION_FILE, loaded as "Items\%s.anm"
    char sound[32];            // SOUND, "Group.Name" played on pickup; empty: none
    std::int32_t score;        // SCORE; a definition with score 0 is not stored
    std::int32_t fly;          // FLY: non-zero makes instances bob
    std::int32_t shine;        // SHINE: a star every SHINE frames; 0 none
    std::int32_t notTouch;     // NOT_TOUCH: non-zero makes instances untouchable
    AnimationSet animation;    // pictures under "Items\"
    std::int32_t respawnTime;  // RESPAWNTIME, seconds; 0: a picked instance stays gone
    ItemPickupEffect pickupEffect;
};

extern ItemDef ItemDefs[kItemDefSlots];
extern std::int32_t NextItemDef;  // next free index, from 1

// Reads "Items\items.ini" into a fresh table. 1 when done (also when the file is missing:
// nothing is defined); 0 when a definition's animation set cannot be loaded, which ends the
// loading with the definitions read before kept.
int LoadItems();
// Parses the keys of one *ITEM block (the text from its '{' to just behind its '}'; none
// for a record without a block) and stores the result through LoadItemAnimation.
int ParseItemDef(const char* name, const char* block, const char* blockEnd);
// Stores a parsed record in slot NextItemDef and loads its animation set. A record with
// score 0, or one that no longer fits the table (logged), is dropped with result 1; 0 (logged)
// when the animation set cannot be loaded, and the slot stays free.
int LoadItemAnimation(const ItemDef& record);
// Resets every defined slot's animation set and empties the table.
void ClearItemDefs();
// LoadItems when active, else ClearItemDefs.
void ActivateItemDefs(int active);

// The first definition whose name matches ignoring case; none when there is none.
ItemDef* FindItemDef(const char* name);
// The definition at a table index; none for 0, an index outside the table or a free slot.
ItemDef* GetItemDef(int index);

// Calls of a pickup into the modules that act on it; they install them once they exist,
// and an unset hook does nothing.
struct ItemPickupHooks {
    // ADD_EPISODE_KEY: every episode key in the level at (column, row) becomes found.
    void (*keyFound)(int column, int row) = nullptr;
    // SURPRISE: runs the fire pattern of a weapon level with no shooter.
    void (*runFirePattern)(const char* weapon, int level, float x, float y, float angle,
                           int side) = nullptr;
};
extern ItemPickupHooks PickupHooks;

// SURPRISE summons with the weapon "bt_summon_bat" at description level 1, for the
// monsters' side (every creature starts on side 1).
inline constexpr const char* kSurpriseWeapon = "bt_summon_bat";
inline constexpr int kSurpriseLevel = 1;
inline constexpr int kSurpriseSide = 1;

// ---- operations on an instance ----

// Advances the instance's animation "GO" and copies the current frame's event name.
template <class Instance>
void AdvanceItemAnimation(Instance& item) {
    ItemDef* def = GetItemDef(item.definition);
    if (!def)
        return;
    def->animation.Advance(item.animation, "GO");
    const AnimationEvent* event = def->animation.GetFrameRecord(item.animation);
    std::memcpy(item.eventName, event->name, sizeof item.eventName);
    item.eventName[sizeof item.eventName - 1] = '\0';
}

// The current frame's surface and rectangle; *surface is none when there is nothing to draw.
template <class Instance>
void GetItemFrame(const Instance& item, Surface** surface, platform::Rect* rect) {
    *surface = nullptr;
    if (const ItemDef* def = GetItemDef(item.definition))
        def->animation.GetFrame(item.animation, surface, rect);
}

// Plays the definition's sound at volume 100, panned by the instance's x (0..799 -> 0..99).
template <class Instance>
void PlayItemSound(const Instance& item) {
    const ItemDef* def = GetItemDef(item.definition);
    if (def && def->sound[0])
        FXPlaySound(def->sound, 100,
                    static_cast<int>(std::clamp(static_cast<float>(item.x) / 8, 0.0f, 100.0f)));
}

// The effect of picking the instance up on `creature` (a record with hp and maxHp). Counts
// the pickup, sounds it and makes the instance inactive (with a respawn time when the
// definition has one); a "HEALTH" item at full hit points stays as it is.
template <class Instance, class Creature>
void ApplyPickupEffect(Instance& item, Creature* creature) {
    const ItemDef* def = GetItemDef(item.definition);
    if (!creature || !def)
        return;
    const ItemPickupEffect& effect = def->pickupEffect;
    if (std::strcmp(effect.name, "HEALTH") == 0) {
        if (creature->hp >= creature->maxHp)
            return;
        const std::int64_t hp = static_cast<std::int64_t>(creature->hp) + effect.a;
        creature->hp =
            static_cast<decltype(creature->hp)>(hp > creature->maxHp ? creature->maxHp : hp);
    } else if (std::strcmp(effect.name, "ADD_EPISODE_KEY") == 0) {
        GameState.keysFound += effect.a;
        // Pickups happen on the current level, so the instance's map position is it.
        if (PickupHooks.keyFound)
            PickupHooks.keyFound(item.column, item.row);
    } else if (std::strcmp(effect.name, "SURPRISE") == 0) {
        const int bats = 1 + RandomRange(0, 4);
        for (int i = 0; i < bats; ++i) {
            if (PickupHooks.runFirePattern)
                PickupHooks.runFirePattern(kSurpriseWeapon, kSurpriseLevel, item.x, item.y, 0.0f,
                                           kSurpriseSide);
        }
    }
    ++item.pickupCount;
    PlayItemSound(item);
    item.active = 0;
    // Respawn times are compared with the wrapping clock by their signed difference, so a
    // delay is held below 2^31 ms (about 24 days); a longer RESPAWNTIME would wrap to now.
    const std::int64_t delay =
        std::min<std::int64_t>(std::int64_t{def->respawnTime} * 1000, INT32_MAX);
    item.respawnTime =
        def->respawnTime > 0 ? platform::TimeMs() + static_cast<std::uint32_t>(delay) : 0u;
}

// One tick of the instance's motion: at rest an instance outside the 800 x 544 level is
// removed; a falling one moves, speeds up to 15 and, once faster than 10, lands on the first
// solid cell it meets after it has left the solid cells it started in.
template <class Instance>
void MoveItem(Instance& item) {
    if (item.motion == 0) {
        if (item.x < 0 || item.x > 799 || item.y < 0 || item.y > 543)
            item.definition = 0;
        return;
    }
    if (item.motion != 2)
        return;
    item.x += item.speedX;
    item.y += item.speedY;
    if (item.speedY < 15)
        ++item.speedY;
    if (item.speedY <= 10 || !item.level)
        return;
    // Floor, not truncation: a point just above or left of the level is outside the grid.
    const double cellY = std::floor(static_cast<double>(item.y) / 16);
    const double cellX = std::floor(static_cast<double>(item.x) / 16);
    if (!(cellY >= 0 && cellY < kGridRows && cellX >= 0 && cellX < kGridColumns))
        return;
    const int row = static_cast<int>(cellY);
    const int column = static_cast<int>(cellX);
    const LevelCell cell = item.level->GetCell(row, column);
    if (cell.flags & kCellSolid) {
        if (!item.insideSolid) {
            item.y = static_cast<decltype(item.y)>(16 * row - 16);
            item.motion = 0;
        }
    } else {
        item.insideSolid = 0;
    }
}

// Sends the instance falling out of a block or gem, toward the middle of the screen.
template <class Instance>
void PopItem(Instance& item) {
    item.motion = 2;
    item.speedY = -10 - RandomRange(0, 5);
    item.insideSolid = 1;
    item.speedX = item.x > 400 ? -1 - RandomRange(0, 5) : 1 + RandomRange(0, 5);
}

template <class Instance>
void ClearItemInstance(Instance& item) {
    item.animation = AnimationState{};
    item.level = nullptr;
}
