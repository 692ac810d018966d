// What is live on the episode map: level switching with the neighbour preload and the list
// of levels that keep a grid, the per-frame level update, the level drawing, the empty and
// hidden blocks, and the ambient sounds.
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "Engine/Graphics/Blending.h"
#include "Engine/Log.h"
#include "Engine/Particles.h"
#include "Engine/Random.h"
#include "Engine/SoundBank.h"
#include "game/CreatureTypes.h"
#include "game/Elements.h"
#include "game/GameState.h"
#include "game/Items.h"
#include "game/Level.h"
#include "game/Lifts.h"
#include "game/Lighting.h"
#include "game/Panel.h"
#include "game/Projectile.h"
#include "game/Startup.h"
#include "platform/Clock.h"

// Keeps a short list of levels supplied with a collision grid and ticks those, while only the
// current one is the hero's. SwitchLevel puts the target and its neighbours at the front of the
// list, then moves the globals, the hero and his followers over, in that order. Each tick counts
// the empty blocks, lets the creatures think and then moves the items. Block changes and level
// switches ask for a new level picture through the two flags below, which Level::Draw and its
// caller act on. Sounds run on their own due times, apart from the level ticks.
std::array<Level*, kRecentLevelCount> RecentLevels{};
// Raised by SwitchLevel and RedrawBlock, and lowered at the start of TickCachedLevels.
std::int32_t PrerenderNeeded = 0;
// Nonzero while the redraw asked for is limited to a block's clip rectangle; SwitchLevel sets it
// back to 0 for a full picture.
std::int32_t PartialRedraw = 0;

namespace {

constexpr int kBlockReward = 50;
constexpr int kDefaultSpeed = 255;  // explosion pieces take their kind's own speed

// Time t has come at now; times compare by unsigned difference, so the clock may wrap.
bool TimeHasCome(std::uint32_t now, std::uint32_t t) {
    // With t = 0xFFFFFFF6 and now = 10 after the wrap, the difference is 20 and the time has come.
    // This holds only while the two lie less than 2^31 ms apart, about 24 days.
    return static_cast<std::int32_t>(now - t) >= 0;
}

// now + min + a random part below the spread plus extra (none when max is not above min).
// The periods come from files: the spread is formed in 64 bits and kept to what the
// generator's range takes, and a negative minimum counts as none.
std::uint32_t NextPlayTime(std::uint32_t now, const SoundEmitter& s, int extra) {
    // The spread uses the minimum as given, while the base below counts a negative one as 0: a
    // minimum of -500 and a maximum of 1000 give a spread of 1500 on top of now.
    const std::int64_t spread =
        std::int64_t{s.periodMax} - std::int64_t{s.periodMin} + std::int64_t{extra};
    const int random = spread > 0 ? RandomRange(0, static_cast<int>(std::min<std::int64_t>(
                                                       spread, std::numeric_limits<int>::max())))
                                  : 0;
    return now + static_cast<std::uint32_t>(std::max(s.periodMin, 0)) +
           static_cast<std::uint32_t>(random);
}

// x x 100 / 800, kept to the pan's 0..100 for positions off the screen.
int SoundPan(int x) {
    return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{x} * 100 / kLevelWidth, 0, 100));
}

// Returns 0 when there is no lookup table. As 0 also marks a free item slot, callers must not
// match slots against it.
int DefinitionOf(const char* name) {
    const ItemDefinitionLookup* defs = ItemDefinitions();
    return defs ? defs->Find(name) : 0;
}

// The far edges are excluded, so blocks that lie side by side never share a point.
bool Inside(const LevelBlock& b, int x, int y) {
    return x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height;
}

// Sets the instance's solid and visible flags together.
void SetBlockShown(Level& level, const LevelBlock& b, bool shown) {
    // A block without a valid instance is left alone here; its state still changes in the callers.
    if (b.instanceIndex < 0 || b.instanceIndex >= kLevelElementSlots)
        return;
    std::uint32_t& flags = level.elements[b.instanceIndex].flags;
    if (shown)
        flags |= kInstanceSolid | kInstanceVisible;
    else
        flags &= ~(kInstanceSolid | kInstanceVisible);
}

// The level picture must be drawn again, but only inside the block.
void RedrawBlock(const LevelBlock& b) {
    // The far corner is added in 64 bits, so a block near the int limit does not overflow.
    SetDrawClipRect(b.x, b.y, std::int64_t{b.x} + b.width, std::int64_t{b.y} + b.height);
    PrerenderNeeded = 1;
    PartialRedraw = 1;
}

void BurstInside(const LevelBlock& b) {
    for (int i = 0; i < 4; ++i)
        SpawnExplosionParticle(b.x + RandomRange(0, b.width), b.y + RandomRange(0, b.height), 255,
                               kDefaultSpeed);
}

// The living creatures of the hero's old level that change levels with it are built anew
// at the hero's position in the current level, keeping side, summons and hit points, and
// the one left behind is deleted: a follower is never in two levels at once. One that
// finds the new level full stays where it was.
void MoveFollowers(Level& old, int heroX, int heroY) {
    // The new creatures are made at CurrentMapColumn and CurrentMapRow, so the caller must have
    // set these to the new level already, and that level must not be old.
    for (std::unique_ptr<Creature>& c : old.creatures) {
        if (!c || !c->alive || c->type < 1 || !c->switchesLevels)
            continue;
        Creature* moved =
            CreateCreature(CurrentMapColumn, CurrentMapRow, heroX, heroY, c->type, c->direction);
        if (!moved)
            continue;
        moved->side = c->side;
        moved->summoned = c->summoned;
        moved->summonExpiry = c->summonExpiry;
        moved->hp = c->hp;
        // A switch can come while a creature is thinking. The pointer has to be cleared before the
        // reset, or it would be left pointing at a deleted creature.
        if (ThinkingCreature == c.get())
            ThinkingCreature = nullptr;
        c.reset();
    }
}

}  // namespace

// Puts the level in front and lets the last entry fall off, freeing its grid. An earlier entry of
// the same level is not removed, so call RemoveRecentLevel first to avoid listing it twice.
void PushRecentLevel(Level* level) {
    if (!level)
        return;
    Level* back = RecentLevels[kRecentLevelCount - 1];
    bool backListedTwice = false;
    // If the level falling off is also listed further up, it must keep its grid, since that entry
    // remains.
    for (int i = 0; i < kRecentLevelCount - 1; ++i)
        backListedTwice = backListedTwice || RecentLevels[i] == back;
    if (back && back != level && !backListedTwice)
        back->FreeGrid();
    level->BuildCollisionGrid();
    for (int i = kRecentLevelCount - 1; i > 0; --i) RecentLevels[i] = RecentLevels[i - 1];
    RecentLevels[0] = level;
}

// Frees the grid only if the level is listed, then closes the gaps: the other entries keep their
// order and the empty slots gather at the end, where the next push uses them up first.
void RemoveRecentLevel(Level* level) {
    if (!level)
        return;
    std::array<Level*, kRecentLevelCount> kept{};
    int count = 0;
    for (Level* entry : RecentLevels) {
        if (entry == level)
            level->FreeGrid();
        else if (entry)
            kept[count++] = entry;
    }
    RecentLevels = kept;
}

void TickCachedLevels() {
    // Lowered before the ticks, so a redraw asked for during them is still standing when they are
    // done.
    PrerenderNeeded = 0;
    // A tick may switch levels and so reorder the list; every level of it stays alive.
    const std::array<Level*, kRecentLevelCount> levels = RecentLevels;
    for (Level* level : levels) {
        if (level)
            level->Tick();
    }
}

void SwitchLevel(int column, int row, int heroX, int heroY) {
    // Fetched before anything changes, so a position off the map returns with the old level still
    // live.
    Level* level = GetOrLoadLevel(column, row);
    if (!level) {
        LogPrint("Level (%d,%d) lies outside the map; no switch\n", column, row);
        return;
    }
    Level* left = column > 0 ? GetOrLoadLevel(column - 1, row) : nullptr;
    Level* right = column < kMapColumns - 1 ? GetOrLoadLevel(column + 1, row) : nullptr;
    Level* up = row > 0 ? GetOrLoadLevel(column, row - 1) : nullptr;
    Level* down = row < kMapRows - 1 ? GetOrLoadLevel(column, row + 1) : nullptr;
    // The target goes last and so ends up in front, which makes it the last of the five to fall
    // off. Removing each one before its push keeps the list free of doubles.
    for (Level* l : {up, down, left, right, level}) {
        if (!l)
            continue;
        RemoveRecentLevel(l);
        PushRecentLevel(l);
    }

    CurrentMapColumn = column;
    CurrentMapRow = row;
    CurrentLevel = level;
    SetCurrentLevelCells(level);
    // Must follow the change of CurrentLevel, because ArmEmitters sets the times of the current
    // level's emitters, whichever level it is called on.
    level->ArmEmitters(1);

    SetupLevelLights();
    ClearFloatingNumbers();
    if (Creature* hero = HeroCreature) {
        hero->x = heroX;
        hero->y = heroY;
        // The hero's parent still names the level he comes from, so it is read before it is
        // overwritten below. A move within the same level leaves the followers where they are.
        Level* old = hero->pParentLevel;
        if (old && old != level)
            MoveFollowers(*old, heroX, heroY);
        hero->pParentLevel = level;
    }

    ClearProjectiles();
    ClearParticles();
    PrerenderNeeded = 1;
    // A block redraw still pending from the old level would otherwise confine the new picture to
    // that block's rectangle.
    PartialRedraw = 0;
    LogPrint("Level switched to (%d,%d)\n", column, row);
}

// Looks in the table without loading anything. A position off the map and a level not yet loaded
// both count as not visited.
int LevelVisited(int column, int row) {
    if (column < 0 || column >= kMapColumns || row < 0 || row >= kMapRows)
        return 0;
    const Level* level = LevelTable[column + row * kMapColumns].get();
    return level ? level->visited : 0;
}

void Level::Tick() {
    // In the other listed levels creatures still think and items still move and expire, but item
    // animation, respawn and teleport switches stand still.
    if (this == CurrentLevel)
        TickItems();
    // Counted before the items are handled, as the ArrowDig item below is placed by the count and
    // rectangle left here.
    CountEmptyBlocks();
    ThinkLevelCreatures(*this, CoarseClock);

    const int arrowDig = DefinitionOf("ArrowDig");
    const std::uint32_t now = platform::TimeMs();
    for (ItemInstance& item : items) {
        if (item.definition == 0)
            continue;
        MoveItem(item);
        // Checked again because the move may have freed the slot.
        if (item.definition == 0)
            continue;
        if (TimeHasCome(now, item.expiryTime)) {
            item.definition = 0;
            continue;
        }
        if (item.definition != arrowDig)
            continue;
        // While an intact block is left, the arrow is held 40 pixels right of its centre: a block
        // from x 100 to 164 puts it at 132 + 40 = 172. When the last one is gone, the arrow pays
        // its value once and frees its slot.
        if (intactEmptyBlocks > 0) {
            item.x = static_cast<float>((emptyBlockRect[0] + emptyBlockRect[2]) / 2 + 40);
            item.y = static_cast<float>((emptyBlockRect[1] + emptyBlockRect[3]) / 2);
        } else {
            SpawnFloatingNumber(static_cast<int>(item.x), static_cast<int>(item.y), item.value);
            GameState.score += item.value;
            item.definition = 0;
        }
    }
}

int Level::CountEmptyBlocks() {
    intactEmptyBlocks = 0;
    for (const LevelBlock& b : blocks) {
        if (b.kind != kBlockEmpty || b.state != 1)
            continue;
        ++intactEmptyBlocks;
        // Each match overwrites the one before, so the rectangle is that of the last intact block
        // in the list. With none intact it keeps its old numbers, so read it only when the count
        // is above 0.
        emptyBlockRect[0] = b.x;
        emptyBlockRect[1] = b.y;
        emptyBlockRect[2] = b.x + b.width;
        emptyBlockRect[3] = b.y + b.height;
    }
    return intactEmptyBlocks;
}

// An unknown name must return early, since its 0 would match the free slots. The reach is a
// square, not a circle, and an item exactly at the distance stays.
void Level::RemoveItemsNear(const char* itemName, float x, float y, float distance) {
    const int definition = DefinitionOf(itemName);
    if (!definition)
        return;
    for (ItemInstance& item : items) {
        if (item.definition == definition && std::abs(item.x - x) < distance &&
            std::abs(item.y - y) < distance)
            item.definition = 0;
    }
}

void Level::Draw(std::uint16_t* buffer, int pitch) {
    BuildCollisionGrid();
    // A partial redraw keeps the clip rectangle set by RedrawBlock and rebuilds the static
    // lighting. A full one must open the clip again, or the last block would still limit it.
    if (PartialRedraw) {
        RebuildStaticLighting();
    } else {
        SetDrawClipRect(0, 0, PlayfieldWidth, PlayfieldHeight);
    }
    // Tested only now, so a call without a buffer still brings the grid and the lighting or clip
    // up to date.
    if (!buffer)
        return;

    int back = FindElement(background);
    if (!back)
        back = FindElement("Back01");
    if (back) {
        const Bitmap& picture = Elements[back].picture;
        // A picture without size would never advance the tiling.
        if (picture.width > 0 && picture.height > 0) {
            for (int y = 0; y < PlayfieldHeight; y += picture.height) {
                for (int x = 0; x < PlayfieldWidth; x += picture.width)
                    DrawElement(picture, x, y, buffer, pitch, 0);
            }
        }
    }

    bool gateLevel = false;
    for (int i = 0; i < GateList.count && i < kGateListSize; ++i)
        gateLevel = gateLevel || (GateList.columns[i] == column && GateList.rows[i] == row);
    // With 3 main keys the gate is drawn shut at 0 to 2 keys found and open from the third on.
    const bool gateShut = gateLevel && GameState.keysFound < EpisodeSettings.mainKeys;
    const int gateClosed = gateShut ? FindElement(EpisodeSettings.gateClosed) : 0;

    for (const std::uint16_t i : drawOrder) {
        if (i >= kLevelElementSlots)
            continue;
        const ElementInstance& e = elements[i];
        if (!(e.flags & kInstanceInUse) || !(e.flags & kInstanceVisible))
            continue;
        if ((e.flags & kInstanceTerrific) && FXChildMode())
            continue;
        int element = FindElement(e.name);
        // The level holds the opened gate, and while keys are missing the closed picture is drawn
        // in its place with the same position and instance. The first test keeps an unset name
        // from matching anything.
        if (gateShut && EpisodeSettings.gateOpened[0] &&
            strcasecmp(e.name, EpisodeSettings.gateOpened) == 0)
            element = gateClosed;
        DrawElementByIndex(element, e.x, e.y, buffer, pitch, &e);
    }
}

void Level::DrawCreatures(Surface* target) {
    if (!target)
        return;
    auto draw = [&](Creature& c) {
        // A blinking creature is hidden for four frames and shown for the next four.
        if (c.state == StateDead || (c.blinking && (GameFrameCounter & 4) == 0))
            return;
        Surface* picture = nullptr;
        platform::Rect source{};
        c.GetFrame(c.anim, &picture, &source);
        if (!picture)
            return;
        // The frame is centred on x and stands on y, sunk by 2 pixels: one 40 high at y 200 spans
        // 162 to 202.
        int x = c.x - (source.right - source.left) / 2;
        int y = c.y - (source.bottom - source.top) + 2;
        if (ClipBlitRect(x, y, source))
            target->BltFast(x, y, *picture, &source, true);
    };
    for (std::unique_ptr<Creature>& c : creatures) {
        if (c)
            draw(*c);
    }
    // Drawn last, so the hero lies over the other creatures.
    if (this == CurrentLevel && HeroCreature && HeroCreature->pParentLevel == this)
        draw(*HeroCreature);
}

Creature* Level::FindNearestCreature(int x, int y, int side) {
    return ::FindNearestCreature(*this, x, y, side);
}

// Adds up the bosses without asking whether they are alive, so a dead one still in the list keeps
// its share of the maximum. When false is returned both sums are 0, so do not divide by the
// maximum then.
bool Level::SumBossHp(float& outHp, float& outMaxHp) const {
    outHp = 0;
    outMaxHp = 0;
    bool found = false;
    for (const std::unique_ptr<Creature>& c : creatures) {
        if (!c || !c->boss)
            continue;
        outHp += c->hp;
        outMaxHp += c->maxHp;
        found = true;
    }
    return found;
}

Creature* HeroIfSameLevel(const Creature* creature) {
    if (!creature || !HeroCreature || HeroCreature->pParentLevel != creature->pParentLevel)
        return nullptr;
    return HeroCreature;
}

// The leading colons pick the free function; without them the method would call itself without
// end.
void Level::DrawLifts(Surface* target) {
    ::DrawLifts(target);
}

// Marks this level as visited but arms the emitters of CurrentLevel, so the two must be the same
// level when it is called. An argument of 0 changes nothing.
void Level::ArmEmitters(int armed) {
    if (!armed)
        return;
    visited = 1;
    if (!CurrentLevel)
        return;
    const std::uint32_t now = platform::TimeMs();
    for (SoundEmitter& s : CurrentLevel->emitters) {
        if (s.volume == 0)
            continue;
        // With both periods set the first sound waits a random time; if either is 0 it is due at
        // once.
        s.nextPlayTime = s.periodMin && s.periodMax ? NextPlayTime(now, s, 0) : now;
    }
}

void TickAmbientSounds() {
    const std::uint32_t now = platform::TimeMs();
    if (CurrentLevel) {
        for (SoundEmitter& s : CurrentLevel->emitters) {
            if (s.volume == 0 || !TimeHasCome(now, s.nextPlayTime))
                continue;
            FXPlaySound(s.sampleName, s.volume, SoundPan(s.x));
            // Counted from now and not from the missed due time, so a long pause is followed by
            // one sound and not by a burst.
            s.nextPlayTime = NextPlayTime(now, s, 0);
        }
    }
    for (GlobalSound& s : GlobalSounds) {
        // A global sound that never played is due at once.
        if (!s.inUse || (s.nextPlayTime != 0 && !TimeHasCome(now, s.nextPlayTime)))
            continue;
        // Set before the silencing is looked at, so a silenced sound keeps its rhythm and this
        // turn is dropped, not put off. The extra 1 leaves a spread of 1 even when both periods
        // are equal.
        s.nextPlayTime = NextPlayTime(now, s, 1);
        bool silenced = false;
        if (CurrentLevel) {
            for (std::uint32_t key : CurrentLevel->silencedKeys)
                silenced = silenced || (key != 0 && key == static_cast<std::uint32_t>(s.key));
        }
        if (!silenced)
            FXPlaySound(s.sampleName, s.volume, SoundPan(s.x));
    }
}

// Returns 1 when the probe may go on and 0 when a block stopped it. At most one block takes a hit
// per call: the first intact one in list order that any test point touches.
int HitEmptyBlock(Level& level, const BlockProbe& probe) {
    if (probe.ignoresObstacles)
        return 1;
    const int px = probe.x, py = probe.y;
    std::array<std::array<int, 2>, 17> points{
        {{px, py}, {px, py + 16}, {px, py - 16}, {px + 16, py}, {px - 16, py}}};
    int n = 5;
    // Adds the corners of boxes reaching a half, a quarter and an eighth of the frame from the
    // centre; a 64 by 32 frame gives offsets (32, 16), (16, 8) and (8, 4). With the first five
    // points this fills the array exactly, so another divisor needs a larger array.
    for (int div : {2, 4, 8}) {
        const int w = probe.frameWidth / div, h = probe.frameHeight / div;
        points[n++] = {px - w, py - h};
        points[n++] = {px + w, py - h};
        points[n++] = {px - w, py + h};
        points[n++] = {px + w, py + h};
    }
    for (LevelBlock& b : level.blocks) {
        if (b.kind != kBlockEmpty || b.state != 1)
            continue;
        bool hit = false;
        for (const auto& p : points) hit = hit || Inside(b, p[0], p[1]);
        if (!hit)
            continue;
        // A block with 3 hits left survives two hits and breaks on the third; one that starts at 1
        // or less breaks at once.
        if (--b.hitsLeft > 0) {
            SpawnExplosionParticle(px, py, 254, kDefaultSpeed);
            FXPlaySound("Level.EmptyBlockHit", 100, 50);
            return 0;
        }
        SetBlockShown(level, b, false);
        RedrawBlock(b);
        // State 0 takes the block out of CountEmptyBlocks and of later probes, so the reward is
        // paid only once.
        b.state = 0;
        BurstInside(b);
        FXPlaySound("Level.EmptyBlockBlow", 100, 50);
        SpawnFloatingNumber(b.x, b.y, kBlockReward);
        GameState.score += kBlockReward;
        return 0;
    }
    return 1;
}

// Hidden blocks use the states the other way round from their start: 0 is still hidden and 1 is
// shown, so a block is revealed once. Returns 1 if a block appeared.
int RevealHiddenBlock(Level& level, int x, int y) {
    for (LevelBlock& b : level.blocks) {
        if (b.kind != kBlockHidden || b.state != 0)
            continue;
        // Only the upper half answers: a block at y 200 with height 32 reacts from 200 to 215.
        if (x < b.x || x >= b.x + b.width || y < b.y || y >= b.y + b.height / 2)
            continue;
        SetBlockShown(level, b, true);
        RedrawBlock(b);
        b.state = 1;
        BurstInside(b);
        // The search is centred 100 pixels below the block's top edge, so it clears the hint
        // arrows under the block down to just short of 200 pixels.
        level.RemoveItemsNear("ArrowJump", static_cast<float>(b.x + b.width / 2),
                              static_cast<float>(b.y + 100), 100.0f);
        FXPlaySound("Level.BlockShow", 100, 50);
        return 1;
    }
    return 0;
}
