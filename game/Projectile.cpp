/*
 * Runs the shots of all creatures in one fixed table of records, where weaponIndex 0 marks a free
 * one. FireWeapon checks the belt slot and hands over to the weapon's fire pattern, while
 * SpawnProjectile fills a free record from a weapon description. UpdateProjectiles makes two
 * half-steps, each a hit test followed by movement, obstacle and border checks; ageing happens in
 * the first half only. Shots end through ApplyHitEffect, which wipes the record, so code that has
 * run a hit, movement or effect must check that the shot still exists before using it.
 */
#include "game/Projectile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Engine/Graphics/Blending.h"
#include "Engine/LevelCells.h"
#include "game/Creature.h"
#include "game/Deadline.h"
#include "game/GameState.h"
#include "game/Level.h"
#include "game/Lighting.h"
#include "game/ProjectileBehaviours.h"
#include "platform/Clock.h"
#include "platform/Paths.h"

std::array<Projectile, kProjectileCount> Projectiles{};
Projectile* LastSpawnedProjectile = nullptr;

namespace {

constexpr int kMaxColumn = kGridColumns - 1;
constexpr int kMaxRow = kGridRows - 1;

bool Free(const Projectile& p) {
    return p.weaponIndex == 0;
}
bool Has(const Projectile& p, std::uint32_t flag) {
    return (p.flags & flag) != 0;
}

// Null for an index outside the table. Such a shot has frame size 0 and is not drawn.
const AnimationSet* WeaponSet(const Projectile& p) {
    if (p.weaponIndex <= 0 || p.weaponIndex >= kWeaponSlots)
        return nullptr;
    return &WeaponAnimations[p.weaponIndex];
}

// Without a level nothing is solid.
bool SolidCell(int row, int column) {
    if (!CurrentLevel)
        return false;
    return (CurrentLevel->GetCell(row, column).flags & kCellSolid) != 0;
}

int Clamp(int v, int lo, int hi) {
    return std::min(hi, std::max(lo, v));
}

// Truncating like the grid's cell arithmetic: coordinates x 0.0625.
int CellOf(float v) {
    // Cells are 16 pixels wide and division goes toward zero: pixel 100 is in cell 6, and -5 gives
    // cell 0, not -1.
    return ShotPixel(v) / 16;
}

// Right and bottom edges lie outside the box, so boxes that merely touch do not share a point and
// an empty box holds none.
struct Box {
    int left, top, right, bottom;
    bool Holds(int px, int py) const {
        return left <= px && px < right && top <= py && py < bottom;
    }
};

// The shot's position is its centre. Without frames the box shrinks to a single point, which can
// still lie inside a creature.
Box ShotBox(const Projectile& p) {
    const int hw = ProjectileFrameWidth(p) / 2;
    const int hh = ProjectileFrameHeight(p) / 2;
    const int x = ShotPixel(p.x);
    const int y = ShotPixel(p.y);
    return {x - hw, y - hh, x + hw, y + hh};
}

// A creature's y is its bottom edge, so the centre lies half a height above it. The box is 80
// percent of the size: a width of 50 gives 25 x 80 / 100 = 20 pixels to each side.
Box CreatureBox(const Creature& c) {
    const int hw = c.width / 2 * 80 / 100;
    const int hh = c.height / 2 * 80 / 100;
    const int cy = c.y - c.height / 2;
    return {c.x - hw, cy - hh, c.x + hw, cy + hh};
}

bool CornerInside(const Box& a, const Box& b) {
    return b.Holds(a.left, a.top) || b.Holds(a.right, a.top) || b.Holds(a.left, a.bottom) ||
           b.Holds(a.right, a.bottom);
}

// The two-way test of shots against creatures: a shot corner inside the creature, or a
// creature edge crossing the shot's box.
bool Overlaps(const Box& shot, const Box& creature) {
    if (CornerInside(shot, creature))
        return true;
    // Catches a creature smaller than the shot. With the shot at 0..100 and the creature at 40..60
    // both ways, no shot corner is inside the creature, yet its edges lie within the shot on both
    // axes.
    const bool xIn = (shot.left <= creature.left && creature.left < shot.right) ||
                     (shot.left <= creature.right && creature.right < shot.right);
    const bool yIn = (shot.top <= creature.top && creature.top < shot.bottom) ||
                     (shot.top <= creature.bottom && creature.bottom < shot.bottom);
    return xIn && yIn;
}

// Hurts the creature at most once per game frame; true when a non-solid shot ended.
bool HitCreature(Projectile& p, Creature& c) {
    if (!Overlaps(ShotBox(p), CreatureBox(c)))
        return false;
    // The stamp belongs to the shot, not to the creature. A solid shot lying over two creatures
    // hurts only the first in the list during a frame, and the second half-step does not hurt
    // again while the counter stands still.
    if (p.lastHitFrame == GameFrameCounter)
        return false;
    p.lastHitFrame = GameFrameCounter;
    c.Hurt(static_cast<float>(p.strength));
    // A solid shot flies on through its victim. The others end here, after the damage, because
    // ApplyHitEffect wipes the strength.
    if (Has(p, kWeaponSolid))
        return false;
    ApplyHitEffect(p);
    return true;
}

bool HitHero(Projectile& p) {
    Creature* hero = HeroCreature;
    if (!hero || !hero->alive)
        return false;
    // The hero is tested by the shot's corners alone, a narrower test than Overlaps makes for
    // other creatures.
    if (!CornerInside(ShotBox(p), CreatureBox(*hero)))
        return false;
    hero->Hurt(static_cast<float>(p.strength));
    // Further hits do not extend a slowdown that is already running. The effect name has to be
    // read before ApplyHitEffect clears the record.
    if (std::strcmp(p.hitEffect.name, "SLOW") == 0 && !hero->slowed) {
        hero->slowed = 1;
        hero->slowedUntil = hero->now + 1000;
    }
    if (Has(p, kWeaponSolid))
        return false;
    ApplyHitEffect(p);
    return true;
}

void AnimateByDirection(Projectile& p) {
    AnimationSet* set = p.weaponIndex > 0 && p.weaponIndex < kWeaponSlots
                            ? &WeaponAnimations[p.weaponIndex]
                            : nullptr;
    // The set's first record is never used; its animations are "GO0" .. "GO<n-1>".
    const int n = set ? set->animationCount - 1 : 0;
    if (n <= 0)
        return;
    // Brings the angle into 0..359, negative ones included: -90 becomes 270.
    const int angle = ((static_cast<int>(p.angle) % 360) + 360) % 360;
    // Picks the nearest of n equal sectors by adding half a sector first. With 8 animations that
    // half is 22: angle 30 gives 52 x 8 / 360 = 1, and 350 wraps to 12 and gives 0.
    const int k = ((angle + (360 / n) / 2) % 360) * n / 360;
    char name[16];
    std::snprintf(name, sizeof name, "GO%d", k);
    set->Advance(p.anim, name);
    // The flight direction is already expressed by the chosen animation.
    p.anim.direction = 0;
}

bool OutsideBorder(const Projectile& p) {
    // Shots that ignore obstacles may travel one full screen beyond each edge before they end.
    if (Has(p, kWeaponIgnoreObstacles))
        return p.x < -800.0f || p.x >= 1600.0f || p.y < -600.0f || p.y >= 1200.0f;
    return p.x < 0.0f || p.x >= 800.0f || p.y < 0.0f || p.y >= 600.0f;
}

// One half-step of one flying record; false when it ended.
bool StepProjectile(Projectile& p, int pass) {
    if (!Has(p, kWeaponInvisible))
        AnimateByDirection(p);
    // A range of exactly twice the speed makes a standing shot. Speed 5 and range 10 give lifetime
    // 1, so the movement is skipped from the start and the shot ends in the same step that first
    // lowers its range.
    if (p.range != 2.0f * p.speed)
        RunMovement(p);
    if (Free(p))
        return false;  // a movement (the returning hammer) ended it
    if (Has(p, kWeaponShowHiddenItems) && CurrentLevel) {
        // The longer side of the frame serves as the search distance for hidden items.
        const int reach = std::max(ProjectileFrameWidth(p), ProjectileFrameHeight(p));
        CurrentLevel->PopGemsNear(std::trunc(p.x), std::trunc(p.y), static_cast<float>(reach));
    }
    if (CurrentLevel) {
        BlockProbe probe;
        probe.x = ShotPixel(p.x);
        probe.y = ShotPixel(p.y);
        probe.frameWidth = ProjectileFrameWidth(p);
        probe.frameHeight = ProjectileFrameHeight(p);
        probe.ignoresObstacles = Has(p, kWeaponIgnoreObstacles);
        // Only the hero's side breaks blocks.
        if (p.side == 0 && HitEmptyBlock(*CurrentLevel, probe) == 0) {
            // Shots that ignore obstacles are probed against blocks as well, but a hit does not
            // stop them.
            if (!Has(p, kWeaponIgnoreObstacles)) {
                ApplyHitEffect(p);
                return false;
            }
        }
    }
    if (!Has(p, kWeaponIgnoreObstacles)) {
        const int x = ShotPixel(p.x);
        const int y = ShotPixel(p.y);
        // The limits keep the lookup to columns 0..49 and rows 0..33. A shot outside them meets no
        // wall here and is left to the border test.
        if (x >= 0 && x < 800 && y >= 0 && y < 544 && SolidCell(y / 16, x / 16)) {
            ApplyHitEffect(p);
            return false;
        }
    }
    // Tested in the second half only, so a shot gets both half-steps of an update before it can
    // end at the border.
    if (pass == 1 && OutsideBorder(p)) {
        ApplyHitEffect(p);
        return false;
    }
    if (pass == 0) {
        // The first update costs no range and cannot expire the shot. With lifetime 10 it ages
        // through ten updates and ends in the eleventh.
        if (p.age != 0) {
            // At least 1 is taken, so a shot slower than one pixel still uses up its range.
            p.range -= static_cast<float>(std::max(1, ClampedInt(p.speed)));
            if (p.age >= p.lifetime) {
                ApplyHitEffect(p);
                return false;
            }
        }
        p.age += 1;
        RunMoveEffect(p);
        // The move effect may have ended the shot, and an ended shot must not leave a light.
        if (!Free(p) && p.dynamicRadius != 0)
            AddDynamicLight(ShotPixel(p.x), ShotPixel(p.y), p.dynamicRadius, p.dynamicColor,
                            p.dynamicDelay);
    }
    return true;
}

}  // namespace

int ProjectileFrameWidth(const Projectile& p) {
    const AnimationSet* set = WeaponSet(p);
    return set ? set->frameWidth : 0;
}

int ProjectileFrameHeight(const Projectile& p) {
    const AnimationSet* set = WeaponSet(p);
    return set ? set->frameHeight : 0;
}

// Compares addresses only and never reads the creature, so it can be asked about a pointer whose
// creature may be gone. Recent levels count too, since a shot's owner can be in a level the hero
// has just left.
bool CreatureStillExists(const Creature* creature) {
    if (!creature)
        return false;
    if (creature == HeroCreature)
        return true;
    auto inLevel = [creature](Level* level) {
        if (!level)
            return false;
        for (const auto& slot : level->creatures)
            if (slot.get() == creature)
                return true;
        return false;
    };
    if (inLevel(CurrentLevel))
        return true;
    return std::any_of(RecentLevels.begin(), RecentLevels.end(), inLevel);
}

// Returns 1 once the reload has started, and 0 when nothing was fired. A weapon without a known
// pattern also returns 1 and has to reload, but spends no ammunition.
int FireWeapon(Creature* creature, float angle, WeaponBelt& belt, int* reloadTimeOut) {
    if (!creature)
        return 0;
    const std::uint32_t t = platform::TimeMs();
    if (belt.currentSlot < 0 || belt.currentSlot >= kBeltSlots)
        return 0;
    BeltSlot& slot = belt.slots[belt.currentSlot];
    // An unlimited weapon also needs ammo other than 0; it is just not reduced below.
    if (slot.name[0] == '\0' || slot.ammo == 0)
        return 0;
    const WeaponDesc* desc = FindWeaponDesc(slot.name, SlotDescLevel(slot.level));
    // A slot never fired (0) is ready at any clock value; a later time by the signed
    // difference, which holds across the clock's wrap.
    if (!desc || (slot.nextFireTime != 0 && !TimeReached(t, slot.nextFireTime)))
        return 0;
    slot.nextFireTime = t + static_cast<std::uint32_t>(desc->reloadTime);
    if (reloadTimeOut)
        *reloadTimeOut = desc->reloadTime;
    // The offset is mirrored with the facing: at x 100 with offset 12 the shot starts at 112 for a
    // non-zero direction and at 88 otherwise.
    const float x =
        static_cast<float>(creature->direction != 0 ? creature->x + creature->fireOffsetX
                                                    : creature->x - creature->fireOffsetX);
    const float y = static_cast<float>(creature->y + creature->fireOffsetY);
    const FirePatternFn pattern = FindFirePattern(desc->moveStart.name);
    if (!pattern)
        return 1;
    // The pattern may make the creature select another weapon: keep what is needed here.
    char name[kWeaponNameSize];
    std::memcpy(name, slot.name, sizeof name);
    name[sizeof name - 1] = '\0';
    const int level = SlotDescLevel(slot.level);
    const bool unlimited = desc->unlimited != 0;
    const EffectRef ref = desc->moveStart;
    pattern(name, level, x, y, angle, creature->side, ref, creature);
    PlayWeaponSound(name, level, x);
    // The reference still names the slot that fired, even if the pattern has switched currentSlot.
    if (!unlimited)
        slot.ammo -= 1;
    return 1;
}

Projectile* SpawnProjectile(const char* weaponName, int level, float x, float y, float angle,
                            int side, bool playSound) {
    // The first free record is taken. When the table is full the shot is dropped and the caller
    // gets null.
    auto it = std::find_if(Projectiles.begin(), Projectiles.end(), Free);
    if (it == Projectiles.end())
        return nullptr;
    Projectile& p = *it;
    // Old values are cleared before the lookup, so an unknown weapon leaves the record free.
    p = Projectile{};
    const WeaponDesc* desc = FindWeaponDesc(weaponName, level);
    if (!desc)
        return nullptr;
    if (playSound)
        PlayWeaponSound(weaponName, level, x);
    // Angles are kept in 0..360: 725 becomes 5, and -90 becomes 270.
    angle = std::fmod(angle, 360.0f);
    if (angle < 0.0f)
        angle += 360.0f;
    p.weaponIndex = desc->weaponIndex;
    p.strength = desc->strength;
    p.range = desc->range;
    p.speed = desc->speed;
    p.dynamicColor = desc->dynamicColor;
    p.dynamicDelay = desc->dynamicDelay;
    p.dynamicRadius = desc->dynamicRadius;
    p.flags = desc->flags;
    p.movement = desc->movement;
    p.moveEffect = desc->moveEffect;
    p.moveStart = desc->moveStart;
    p.hitEffect = desc->hitEffect;
    std::memcpy(p.sound, desc->sound, sizeof p.sound);
    p.x = x;
    p.y = y;
    p.angle = angle;
    p.side = side;
    // Two half-steps per update cover twice the speed, so range 400 at speed 5 lasts 40 updates.
    // Speed 0 gets lifetime 0, which avoids the division and ends the shot in its second update.
    p.lifetime = p.speed != 0.0f ? ClampedInt(p.range / (p.speed * 2.0f)) : 0;
    return &p;
}

void HitTestProjectiles() {
    Level* level = CurrentLevel;
    if (!level || !level->hasData)
        return;
    for (Projectile& p : Projectiles) {
        // A visible shot cannot hit until its age is 2, which is reached in the first half of its
        // second update. Invisible ones can hit at once.
        if (Free(p) || !(Has(p, kWeaponInvisible) || p.age >= 2))
            continue;
        // Shots from side 0 hit creatures of other sides; the rest try the hero first and then the
        // creatures of side 0. A solid shot that hit the hero goes on to those creatures, as
        // HitHero returns false for it.
        if (p.side != 0) {
            if (HitHero(p))
                continue;
            for (auto& slot : level->creatures) {
                if (Free(p))
                    break;
                Creature* c = slot.get();
                if (c && c->alive && c->side == 0 && HitCreature(p, *c))
                    break;
            }
        } else {
            for (auto& slot : level->creatures) {
                // Hurting the previous creature may have ended this shot, so the record is checked
                // again before each one.
                if (Free(p))
                    break;
                Creature* c = slot.get();
                if (c && c->alive && c->side != 0 && HitCreature(p, *c))
                    break;
            }
        }
    }
}

void UpdateProjectiles() {
    // Testing before each half-step shortens the distance a fast shot covers between two tests. A
    // shot spawned into a later record during the loop is already stepped in the same pass.
    for (int pass = 0; pass < 2; ++pass) {
        HitTestProjectiles();
        for (Projectile& p : Projectiles) {
            if (!Free(p))
                StepProjectile(p, pass);
        }
    }
}

void DrawProjectiles(Surface* target) {
    if (!target)
        return;
    for (const Projectile& p : Projectiles) {
        if (Free(p) || Has(p, kWeaponInvisible))
            continue;
        const AnimationSet* set = WeaponSet(p);
        if (!set)
            continue;
        Surface* sheet = nullptr;
        platform::Rect rect{};
        set->GetFrame(p.anim, &sheet, &rect);
        if (!sheet)
            continue;
        // The position is the centre of the frame, while the blit needs its top left corner.
        int x = ShotPixel(p.x - static_cast<float>(set->frameWidth) / 2.0f);
        int y = ShotPixel(p.y - static_cast<float>(set->frameHeight) / 2.0f);
        if (!ClipBlitRect(x, y, rect))
            continue;
        target->BltFast(x, y, *sheet, &rect, true);
    }
}

void ClearProjectiles() {
    for (Projectile& p : Projectiles) p = Projectile{};
    // A pointer into the table would now name a free record, so it is dropped as well.
    LastSpawnedProjectile = nullptr;
}

// The effect runs while the record is still filled, since it needs the position and side.
// Afterwards the shot is gone, and callers must not go on using its values.
void ApplyHitEffect(Projectile& p) {
    RunHitEffect(p);
    p = Projectile{};
}

bool ProjectileOnGround(const Projectile& p) {
    const float hw = static_cast<float>(ProjectileFrameWidth(p) / 2);
    const float hh = static_cast<float>(ProjectileFrameHeight(p) / 2);
    const int c0 = std::max(0, CellOf(p.x - hw));
    const int c1 = std::min(kMaxColumn, CellOf(p.x + hw));
    // Looks at the pixel just below the frame: y 100 with half height 12 gives 113 / 16 = row 7.
    // Any solid cell under the width counts as ground.
    const int row = std::min(kMaxRow, std::max(0, CellOf(p.y + hh + 1.0f)));
    for (int c = c0; c <= c1; ++c)
        if (SolidCell(row, c))
            return true;
    return false;
}

void LiftProjectileOutOfGround(Projectile& p) {
    const float hw = static_cast<float>(ProjectileFrameWidth(p) / 2);
    const int hh = ProjectileFrameHeight(p) / 2;
    const int c0 = std::max(0, CellOf(p.x - hw));
    const int c1 = std::min(kMaxColumn, CellOf(p.x + hw));
    // Moves the bottom edge up pixel by pixel until no cell across the width is solid. From y 100
    // with half height 8, a solid row 6 is left at pixel 95, so y becomes 87.
    for (int b = static_cast<int>(p.y + static_cast<float>(hh)); b >= 0; --b) {
        bool solid = false;
        for (int c = c0; c <= c1 && !solid; ++c) solid = SolidCell(b / 16, c);
        if (!solid) {
            p.y = static_cast<float>(b - hh);
            return;
        }
    }
    // No free place was found up to the top. The shot is put above the screen, where the border
    // test ends it unless it ignores obstacles.
    p.y = -1.0f;
}

// Checks the column one cell beyond the leading edge: at x 100 with half width 10, heading 1 looks
// at column 6 + 1 = 7. Headings other than 0 (left) and 1 (right) meet no wall.
bool ProjectileWallAhead(const Projectile& p) {
    const float hw = static_cast<float>(ProjectileFrameWidth(p) / 2);
    const float hh = static_cast<float>(ProjectileFrameHeight(p) / 2);
    int column;
    if (p.heading == 0)
        column = CellOf(p.x - hw) - 1;
    else if (p.heading == 1)
        column = CellOf(p.x + hw) + 1;
    else
        return false;
    column = Clamp(column, 0, kMaxColumn);
    const int r0 = std::max(0, CellOf(p.y - hh));
    // The row of the bottom edge is left out, so the floor under a rolling shot is not taken for a
    // wall. With y 100 and half height 12, rows 5 and 6 are tested and row 7 is not.
    const int r1 = std::min(kMaxRow, CellOf(p.y + hh) - 1);
    for (int r = r0; r <= r1; ++r)
        if (SolidCell(r, column))
            return true;
    return false;
}

void ReverseHeading(Projectile& p) {
    // Angle and heading must turn together, as ProjectileWallAhead reads only the heading. Any
    // angle other than 180, even 90, becomes 180.
    p.angle = static_cast<int>(p.angle) == 180 ? 0.0f : 180.0f;
    if (p.heading == 0)
        p.heading = 1;
    else if (p.heading == 1)
        p.heading = 0;
}
