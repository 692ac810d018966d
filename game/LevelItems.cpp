// The instances of items, gems and keys in the levels, and the level messages: drawing,
// animation and respawn, the hero's pickups with their score and counters, gems popping
// out of the walls, the episode's key table, and the messages shown where the hero stands.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Engine/Graphics/Blending.h"
#include "Engine/Log.h"
#include "Engine/Particles.h"
#include "Engine/Random.h"
#include "game/CreatureTypes.h"
#include "game/Deadline.h"
#include "game/GameState.h"
#include "game/Items.h"
#include "game/Level.h"
#include "game/Panel.h"
#include "game/Teleports.h"
#include "platform/Clock.h"

// Runs two stores of item instances side by side: a level's own slots, and this table, which holds
// the keys of the whole map tagged with column and row. ShuffleKeys fills the table from the key
// positions, so those must be known first; drawing, pickup and KeyAt then filter it by map
// position. What PickUpItems finds under the hero goes through PickUp, which settles score and
// found counters together. A definition of 0 marks a free slot, and active tells whether a used
// one can be seen and taken.
std::array<ItemInstance, kEpisodeKeySlots> EpisodeKeyTable{};

namespace {

constexpr int kRing2BonusPercent = 20;
constexpr std::uint32_t kGemItemLifetime = 30000;
constexpr int kKeyShuffleSwaps = 20000;
constexpr int kMessageReach = 32;

// The score and the bonus in 64 bits, held to the range of the score.
std::int32_t HeldScore(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Keys of different levels share one table, so this test keeps a key of another level from being
// drawn or picked up here.
bool AtCurrentMapPosition(const ItemInstance& item) {
    return item.column == CurrentMapColumn && item.row == CurrentMapRow;
}

// Draws the instance's current frame centred on its position (bobbing when it flies) and
// now and then a star on it when it shines. `slot` staggers both among the instances.
void DrawOneItem(const ItemInstance& item, int slot, Surface* target) {
    const ItemDef* def = GetItemDef(item.definition);
    if (!def)
        return;
    float y = item.y;
    if (def->fly > 0) {
        // Formed in 64 bits and then capped, so a large fly cannot overflow. Slot 21 with fly 3
        // gives 21 % 16 + 30 = 35; the next slot gets 36, so neighbours swing out of step.
        const std::int64_t period = slot % 16 + std::int64_t{10} * def->fly;
        y -= static_cast<float>(
            OscillateGameCounter(static_cast<int>(std::min<std::int64_t>(period, INT32_MAX))) /
            def->fly);
    }
    Surface* picture = nullptr;
    platform::Rect source{};
    GetItemFrame(item, &picture, &source);
    if (!picture)
        return;
    const int left = static_cast<int>(item.x) - (source.right - source.left) / 2;
    const int top = static_cast<int>(y) - (source.bottom - source.top) / 2;
    // Clipping gets these copies, so left and top still give the unclipped corner for the star
    // below.
    int drawX = left, drawY = top;
    if (target && ClipBlitRect(drawX, drawY, source))
        target->BltFast(drawX, drawY, *picture, &source, true);
    const int w = def->animation.frameWidth, h = def->animation.frameHeight;
    // One star comes every shine frames: with shine 50, slot 3 sparkles at frames 47, 97 and so
    // on. It does not depend on the blit, so it also comes when target is null. A frame one pixel
    // wide or high is left out, because half of it leaves no range to pick from.
    if (def->shine > 0 &&
        (static_cast<std::uint32_t>(slot) + GameFrameCounter) %
                static_cast<std::uint32_t>(def->shine) ==
            0 &&
        w > 1 && h > 1)
        SpawnStarParticle(left + w / 4 + RandomRange(0, w / 2),
                          top + h / 4 + RandomRange(0, h / 2));
}

// The hero picks up one instance: the effect, then the value (and the Ring2 bonus) and the
// found counters on the first pickup.
void PickUp(ItemInstance& item, Creature& hero) {
    // Worked out before the effect runs, so a ring state or value that the effect changes does not
    // alter the bonus. A value of 250 gives 50; a value of 4 gives 80 / 100 = 0, and then no
    // second number is shown.
    const std::int32_t bonus =
        GameState.ring2Worn ? HeldScore(std::int64_t{item.value} * kRing2BonusPercent / 100) : 0;
    ApplyPickupEffect(item, &hero);
    // An instance that is still active after the effect was not taken, so it earns no score and is
    // not counted.
    if (item.active)
        return;
    GameState.score = HeldScore(std::int64_t{GameState.score} + item.value);
    SpawnFloatingNumber(static_cast<int>(item.x), static_cast<int>(item.y), item.value);
    if (bonus != 0) {
        SpawnFloatingNumber(static_cast<int>(item.x), static_cast<int>(item.y), bonus);
        GameState.score = HeldScore(std::int64_t{GameState.score} + bonus);
    }
    // Read after the effect, which has to have counted this pickup by now. An item that respawns
    // scores again but enters the found counters once.
    if (item.pickupCount == 1) {
        if (item.secret)
            ++GameState.secretItemsFound;
        else
            ++GameState.itemsFound;
    }
}

}  // namespace

// The old text is dropped before newText is read, so newText must not point into it. A null text
// leaves the message active but empty, and FindMessageAt passes over it.
void LevelMessage::SetText(const char* newText) {
    text.reset();
    if (newText)
        text = newText;
    active = 1;
}

void LevelMessage::Init(int atX, int atY, const char* newText) {
    x = atX;
    y = atY;
    SetText(newText);
}

void Level::DrawItems(Surface* target) {
    for (int i = 0; i < kLevelItemSlots; ++i) {
        const ItemInstance& item = items[static_cast<std::size_t>(i)];
        if (item.definition != 0 && item.active)
            DrawOneItem(item, i, target);
    }
    for (int i = 0; i < kEpisodeKeySlots; ++i) {
        ItemInstance& key = EpisodeKeyTable[static_cast<std::size_t>(i)];
        if (key.definition == 0 || !key.active || !AtCurrentMapPosition(key))
            continue;
        // TickItems does not walk the key table, so drawing is what moves the keys' animation on;
        // a second draw in a frame would run it at double speed.
        AdvanceItemAnimation(key);
        DrawOneItem(key, i, target);
    }
}

void Level::TickItems() {
    const std::uint32_t now = platform::TimeMs();
    for (ItemInstance& item : items) {
        if (item.definition == 0)
            continue;
        if (item.active) {
            AdvanceItemAnimation(item);
            // An active item with one of these event names works as a switch on the teleport found
            // at its own position.
            const bool open = std::strcmp(item.eventName, "OpenTeleport") == 0;
            const bool close = std::strcmp(item.eventName, "CloseTeleport") == 0;
            if (!open && !close)
                continue;
            Teleport* teleport =
                FindTeleportAt(column, row, static_cast<int>(item.x), static_cast<int>(item.y));
            // Written again on each tick while the item is active. Once the item is gone the
            // teleport keeps the last state written.
            if (teleport && teleport->activationType != kTeleportExit)
                teleport->disabled = close ? 1 : 0;
        } else if (item.respawnTime != 0 && TimeReached(now, item.respawnTime)) {
            // A respawn time of 0 means that none is pending, so an item taken for good stays
            // inactive. Clearing it here ends this respawn.
            item.respawnTime = 0;
            item.active = 1;
        }
    }
}

void PickUpItems() {
    Creature* hero = HeroCreature;
    if (!hero || !CurrentLevel)
        return;
    // For a type outside the table both sizes stay 0. The box is then empty, since its right and
    // bottom edges are exclusive, and nothing is picked up.
    int w = 0, h = 0;
    if (hero->type > 0 && hero->type < kCreatureTypeCount) {
        const AnimationSet& set = CreatureAnimations[static_cast<std::size_t>(hero->type)];
        w = set.frameWidth;
        h = set.frameHeight;
    }
    // The box is centred on x and rises from y, the hero's feet. A 32 by 41 frame at (100, 200)
    // covers x 84 to 116 and y 160 to 200, the odd pixel of height being lost in the halving.
    const float left = static_cast<float>(hero->x - w / 2);
    const float right = static_cast<float>(hero->x + w / 2);
    const float top = static_cast<float>(hero->y - 2 * (h / 2));
    const float bottom = static_cast<float>(hero->y);
    auto touches = [&](const ItemInstance& item) {
        const ItemDef* def = GetItemDef(item.definition);
        return def && item.active && def->notTouch == 0 && item.x >= left && item.x < right &&
               item.y >= top && item.y < bottom;
    };
    for (ItemInstance& item : CurrentLevel->items) {
        if (touches(item))
            PickUp(item, *hero);
    }
    for (ItemInstance& key : EpisodeKeyTable) {
        if (AtCurrentMapPosition(key) && touches(key))
            PickUp(key, *hero);
    }
}

// Each gem in reach, the rim of the circle included, is used up, whether or not it turns into an
// item.
void Level::PopGemsNear(float x, float y, float radius) {
    for (ItemInstance& gem : gems) {
        if (gem.definition == 0)
            continue;
        const float dx = gem.x - x, dy = gem.y - y;
        if (std::sqrt(dx * dx + dy * dy) > radius)
            continue;
        const ItemDef* def = GetItemDef(gem.definition);
        // The cell is kept as a double until its range is checked, because converting a value that
        // does not fit an int is undefined. The floor puts x = -1 in column -1, which is rejected;
        // a plain cast would give 0.
        const double cellX = std::floor(static_cast<double>(gem.x) / 16);
        const double cellY = std::floor(static_cast<double>(gem.y) / 16);
        if (def && cellX >= 0 && cellX < kGridColumns && cellY < kGridRows) {
            const int c = static_cast<int>(cellX);
            bool leftStart = false;
            // Walks down the gem's column for open space with a floor under it. With the gem in
            // row 2, rows 2 and 3 solid, row 4 open and row 6 solid, the walk succeeds at row 6. A
            // column that stays solid, or stays open to the bottom, yields no item.
            for (int r = cellY < 0 ? 0 : static_cast<int>(cellY); r < kGridRows; ++r) {
                const bool solid = GetCell(r, c).flags & kCellSolid;
                if (!solid) {
                    leftStart = true;
                    continue;
                }
                if (!leftStart)
                    continue;
                if (ItemInstance* item =
                        AddItem(gem.x, gem.y, def->name, def->score, kGemItemLifetime)) {
                    // The mark makes PickUp count the gem among the secret items instead of the
                    // ordinary ones.
                    item->secret = 1;
                    PopItem(*item);
                    PlayItemSound(*item);
                }
                break;
            }
        }
        gem.definition = 0;
    }
}

// Shuffles the whole list of positions and then gives the first ones to the keys, so each key gets
// its own entry.
void ShuffleKeys() {
    LevelsLoading = 0;
    EpisodeKeyTable.fill(ItemInstance{});
    const int count = KeyPositions.count;
    if (count > 1) {
        // A swap only exchanges two neighbours, so an entry moves one place at a time and good
        // mixing needs many rounds. A single position has no neighbour to swap with.
        for (int i = 0; i < kKeyShuffleSwaps; ++i) {
            const int a = RandomRange(0, count - 1);
            std::swap(KeyPositions.positions[static_cast<std::size_t>(a)],
                      KeyPositions.positions[static_cast<std::size_t>(a + 1)]);
        }
    }
    // The keys placed become the episode's main keys, so that the exit and the gate still
    // open when the table, the positions or the "KeyMain" item fall short.
    const ItemDef* def = FindItemDef("KeyMain");
    int keys = EpisodeSettings.mainKeys < 0 ? 0 : EpisodeSettings.mainKeys;
    if (keys > kEpisodeKeySlots) {
        LogPrint("%d keys do not fit the key table of %d\n", keys, kEpisodeKeySlots);
        keys = kEpisodeKeySlots;
    }
    if (keys > 0 && !def) {
        LogPrint("No \"KeyMain\" item: the episode's keys are not placed\n");
        keys = 0;
    }
    // Each key needs a position of its own; an episode that offers fewer gets fewer keys.
    if (keys > count) {
        LogPrint("Only %d key positions for %d keys\n", count, keys);
        keys = count;
    }
    // Stored after all the cuts above: with 5 keys asked for and 3 positions, the episode goes on
    // with 3. Level::Draw compares the keys found with this number to show the gate shut.
    EpisodeSettings.mainKeys = keys;
    for (int i = 0; i < keys; ++i) {
        const KeyPosition& p = KeyPositions.positions[static_cast<std::size_t>(i)];
        ItemInstance& key = EpisodeKeyTable[static_cast<std::size_t>(i)];
        // def cannot be null here, because a missing item set keys to 0 and the loop does not run.
        key.definition = def->index;
        key.x = static_cast<float>(p.x);
        key.y = static_cast<float>(p.y);
        key.column = p.column;
        key.row = p.row;
        key.value = def->score;
        key.active = 1;
    }
}

bool KeyAt(int column, int row) {
    for (const ItemInstance& key : EpisodeKeyTable) {
        if (key.definition != 0 && key.active && key.column == column && key.row == row)
            return true;
    }
    return false;
}

// Switches off each key at that map position, not just the first. The entry keeps its definition,
// but KeyAt, drawing and pickup skip it once it is inactive. The cap keeps the loop inside the
// table if mainKeys is larger.
void KeyFound(int column, int row) {
    const int keys =
        EpisodeSettings.mainKeys < kEpisodeKeySlots ? EpisodeSettings.mainKeys : kEpisodeKeySlots;
    for (int i = 0; i < keys; ++i) {
        ItemInstance& key = EpisodeKeyTable[static_cast<std::size_t>(i)];
        if (key.column == column && key.row == row)
            key.active = 0;
    }
}

// The first message in list order wins where two overlap. The reach is a square with its far edges
// excluded: a message at x 100 answers from 68 to 131.
LevelMessage* FindMessageAt(const Creature& creature) {
    if (!CurrentLevel)
        return nullptr;
    for (LevelMessage& m : CurrentLevel->messages) {
        if (!m.active || !m.text)
            continue;
        if (creature.x >= m.x - kMessageReach && creature.x < m.x + kMessageReach &&
            creature.y >= m.y - kMessageReach && creature.y < m.y + kMessageReach)
            return &m;
    }
    return nullptr;
}
