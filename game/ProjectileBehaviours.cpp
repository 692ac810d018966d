/*
 * Turns the effect names in a weapon's description into behaviour: how a shot is fired, how it
 * moves, what trail it leaves and what happens when it hits. Four name tables lead to the
 * functions. A fire pattern creates shots through Spawn and seeds their group, kind, phase and
 * heading, and the movement of the same shot later reads those fields as its private state, so a
 * pattern and its movement have to agree on their meaning. Storms also share a group counter
 * between pattern and movement. A movement or hit effect can end a shot while its function is
 * still running, so the record must be checked before further use.
 */
#include "game/ProjectileBehaviours.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Engine/Log.h"
#include "Engine/Particles.h"
#include "Engine/Random.h"
#include "Engine/SoundBank.h"
#include "game/Creature.h"
#include "game/CreatureTypes.h"
#include "game/GameState.h"
#include "game/Items.h"
#include "game/Level.h"
#include "game/Lighting.h"
#include "game/Panel.h"
#include "game/Projectile.h"
#include "game/Startup.h"
#include "platform/Paths.h"

// Group number of the current storm. StormStart raises it before creating the new shots, and
// StormStep lets a core carry only pieces bearing the current number.
std::int32_t StormGroupCounter = 0;
std::int32_t Storm99GroupCounter = 0;
float FanRotation = 0.0f;
// Which 40-pixel column holds an ice shot, rebuilt from the projectile table by each IceStart. The
// entries point into that table and own nothing.
std::array<Projectile*, 20> IceColumns{};

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;
constexpr int kBatType = 6;
constexpr int kHelicopterType = 20;
constexpr int kIceWeapon = 33;

// Wraps an angle into 0 up to but not including 360: 370 becomes 10 and -30 becomes 330.
float Normalise(float a) {
    while (a >= 360.0f) a -= 360.0f;
    while (a < 0.0f) a += 360.0f;
    return a;
}

// Expects a wrapped angle. Exactly 90 and exactly 270 count as left.
bool RightFacing(float a) {
    return a < 90.0f || a > 270.0f;
}

// One half-step along the angle. Level y grows downward, so a positive sine moves the shot down.
void StraightStep(Projectile& p) {
    p.x += std::cos(p.angle * kDegrees) * p.speed;
    p.y += std::sin(p.angle * kDegrees) * p.speed;
}

// Passes the opposite side's number: a shot of side 0 looks for side 1, a shot of any other side
// for side 0. None without a level.
Creature* Enemy(const Projectile& p) {
    if (!CurrentLevel)
        return nullptr;
    return FindNearestCreature(*CurrentLevel, ShotPixel(p.x), ShotPixel(p.y), p.side != 0 ? 0 : 1);
}

// Turns by `degrees` toward (tx, ty): clockwise when the target lies clockwise of the
// direction; keeps the whole-degree part.
void TurnToward(Projectile& p, float tx, float ty, float degrees) {
    const float dx = std::cos(p.angle * kDegrees);
    const float dy = std::sin(p.angle * kDegrees);
    // The sign of the cross product tells the turning direction. At angle 0 the direction is (1,
    // 0), so a target lower on the screen gives a positive value and the angle grows toward 90,
    // which is down. The turn has a fixed size, so a shot near its line swings from one side to
    // the other.
    const float cross = dx * (ty - p.y) - dy * (tx - p.x);
    p.angle = std::trunc(Normalise(p.angle + (cross > 0.0f ? degrees : -degrees)));
}

void Seek(Projectile& p) {
    if (Creature* enemy = Enemy(p)) {
        // A zero param1 means 10 degrees per step. The aim is the middle of the enemy: y is its
        // lower edge, so half the height is taken off.
        const float turn = p.movement.param1 != 0 ? static_cast<float>(p.movement.param1) : 10.0f;
        TurnToward(p, static_cast<float>(enemy->x),
                   static_cast<float>(enemy->y) - static_cast<float>(enemy->height / 2), turn);
    }
    StraightStep(p);
}

// Flies an arc by turning the angle toward straight down while the speed stays the same. Roller
// and Ball reuse it for their airborne part.
void Ballistic(Projectile& p) {
    const bool left = p.angle >= 90.0f && p.angle < 270.0f;
    // Steps taken at age 0 tilt the shot 5 to 9 degrees upward: with 7, a shot at 180 goes to 187
    // and one at 0 goes to 353.
    if (p.age == 0) {
        const float d = static_cast<float>(5 + Rand() % 5);
        p.angle = Normalise(left ? p.angle + d : p.angle - d);
    }
    const float p1 = static_cast<float>(p.movement.param1);
    if (left) {
        // The left side sinks to 95 and the right side to 85, both just short of straight down, so
        // a shot resting at its limit is still taken for the same side on the next step.
        p.angle = std::max(95.0f, p.angle - p1);
    } else {
        p.angle = Normalise(p.angle + p1);
        // The upper bound of 180 spares angles that are still climbing. With param1 4 a shot at
        // 350 goes 354, 358, 2 and on up to 85; without the bound 354 would be cut to 85 at once.
        if (p.angle > 85.0f && p.angle < 180.0f)
            p.angle = 85.0f;
    }
    StraightStep(p);
}

// The velocity is per frame, hence the halves for each half-step. The position moves before the
// gravity is added, and BallisticSlStart computes its aim for exactly this order.
void BallisticSl(Projectile& p) {
    p.x += p.vx * 0.5f;
    p.y += p.vy * 0.5f;
    p.vy += static_cast<float>(p.movement.param1) * 0.5f;
}

// Without a hero to circle the shot flies straight on.
void Around(Projectile& p) {
    const Creature* hero = HeroCreature;
    if (!hero) {
        StraightStep(p);
        return;
    }
    p.angle += static_cast<float>(p.movement.param1);
    // The circle widens from 50 pixels at age 0 to 150 at age 20 and then keeps that size. Its
    // centre follows the hero, 20 pixels above the hero's y. The sine is subtracted, so a growing
    // angle runs anticlockwise on the screen.
    const float radius = std::min(150.0f, 5.0f * static_cast<float>(p.age + 10));
    p.x = static_cast<float>(hero->x) + std::cos(p.angle * kDegrees) * radius;
    p.y = static_cast<float>(hero->y - 20) - std::sin(p.angle * kDegrees) * radius;
}

// Without ground the shot only switches to falling; the fall itself starts with the next Roller
// call. After a sideways step it is lifted onto the ground unless a wall stands ahead.
void RollStep(Projectile& p) {
    if (!ProjectileOnGround(p)) {
        p.phase = 1;
        return;
    }
    p.x += p.heading == 0 ? -p.speed : p.speed;
    if (!ProjectileWallAhead(p))
        LiftProjectileOutOfGround(p);
}

// Phase 0 rolls, 1 falls, 2 flies an arc until it touches ground, and 3 rolls but turns round at
// walls. A non-zero group remembers that the shot came from phase 3, so that it returns there
// after a fall.
void Roller(Projectile& p) {
    switch (p.phase) {
        case 0:
            RollStep(p);
            break;
        case 1:
            // Here param1 is the fall in pixels per step, or the shot's speed when it is 0. In
            // phase 2 the same number is the turn in degrees.
            p.y += p.movement.param1 != 0 ? static_cast<float>(p.movement.param1)
                                          : static_cast<float>(ClampedInt(p.speed));
            if (ProjectileOnGround(p)) {
                p.phase = p.group != 0 ? 3 : 0;
                LiftProjectileOutOfGround(p);
            }
            break;
        case 2:
            Ballistic(p);
            if (ProjectileOnGround(p)) {
                // From the landing on, heading alone gives the direction, so the flight angle can
                // be cleared.
                p.phase = 0;
                p.angle = 0.0f;
            }
            break;
        case 3:
            if (ProjectileWallAhead(p))
                ReverseHeading(p);
            RollStep(p);
            break;
        default:
            break;
    }
}

void Ball(Projectile& p) {
    // A bounce mirrors a downward angle upward at two thirds of its steepness: 60 becomes 320 and
    // 120 becomes 220. Angles from 180 up are already rising and are left alone, so a shot still
    // touching the ground is not bounced twice. Ballistic then bends the new angle in the same
    // step.
    if (ProjectileOnGround(p) && !ProjectileWallAhead(p)) {
        if (p.angle >= 0.0f && p.angle < 90.0f)
            p.angle = 360.0f - p.angle * 2.0f / 3.0f;
        else if (p.angle >= 90.0f && p.angle < 180.0f)
            p.angle = 180.0f + (180.0f - p.angle) * 2.0f / 3.0f;
    }
    Ballistic(p);
}

// The flattened circle of an orbiting piece.
void Orbit(Projectile& p) {
    p.angle = Normalise(p.angle + static_cast<float>(p.movement.param1));
    p.y = p.orbitY;
    p.x += std::cos(p.angle * kDegrees) * p.speed;
    p.orbitY = p.orbitY + std::sin(p.angle * kDegrees) * p.speed;
    // orbitY follows the full circle and y shows it at half height: with centreY 200 and orbitY
    // 180 the shot is at 190. Code that moves a piece vertically must therefore change orbitY and
    // centreY, as y is recomputed from them.
    p.y = p.centreY - (p.centreY - p.orbitY) * 0.5f;
}

// The group chooses the movement, and GribarusStart begins with the orbit. In any other group the
// shot stands still.
void Gribarus(Projectile& p) {
    switch (p.group) {
        case 100:
            Orbit(p);
            break;
        case 101:
            Ball(p);
            break;
        case 103:
            Seek(p);
            break;
        default:
            break;
    }
}

// The core, kind 0, moves first, and the distance it covered is added to the orbiting pieces of
// the current storm. Kind 1 turns by its own spin and then again by param1 inside Orbit.
void StormStep(Projectile& p, std::int32_t counter, bool seek) {
    if (p.kind == 0) {
        const float x0 = p.x;
        const float y0 = p.y;
        if (seek)
            Seek(p);
        const float dx = p.x - x0;
        const float dy = p.y - y0;
        for (Projectile& piece : Projectiles) {
            if (piece.weaponIndex != 0 && piece.group == counter && piece.kind == 1) {
                piece.x += dx;
                piece.orbitY += dy;
                piece.centreY += dy;
            }
        }
    } else if (p.kind == 1) {
        p.angle = Normalise(p.angle + p.spin);
        Orbit(p);
    }
}

// Without an enemy the core stands still, whereas Seek alone would let it fly straight on.
void Storm(Projectile& p) {
    StormStep(p, StormGroupCounter, Enemy(p) != nullptr);
}
// The condition is the hero's presence, though Seek still steers at the nearest enemy. With a hero
// but no enemy the core flies straight.
void Storm99(Projectile& p) {
    StormStep(p, Storm99GroupCounter, HeroCreature != nullptr);
}

// Group 0 is the flight out, group 1 the way back. The owner is looked up on each step because it
// may have been deleted, and a lost owner is forgotten; the hammer then flies on without turning.
void Hammer(Projectile& p) {
    Creature* owner = CreatureStillExists(p.owner) ? p.owner : nullptr;
    if (!owner)
        p.owner = nullptr;
    // kind holds the belt slot that threw the hammer. Moving its next fire time ahead on each step
    // keeps the slot reloading while the hammer is in the air.
    if (owner && p.kind >= 0 && p.kind < kBeltSlots)
        owner->weapons.slots[p.kind].nextFireTime = owner->now + 100;
    if (p.group == 0) {
        StraightStep(p);
        if (p.x <= 0.0f || p.x >= 800.0f || ProjectileWallAhead(p))
            p.group = 1;
        return;
    }
    if (owner)
        TurnToward(p, static_cast<float>(owner->x),
                   static_cast<float>(owner->y) - static_cast<float>(owner->height / 2), 10.0f);
    StraightStep(p);
    if (owner) {
        const float left = static_cast<float>(owner->x) - static_cast<float>(owner->width) / 2.0f;
        const float right = static_cast<float>(owner->x) + static_cast<float>(owner->width) / 2.0f;
        const float top = static_cast<float>(owner->y - owner->height);
        // Reaching the owner's box ends the hammer. ApplyHitEffect frees the record, so nothing
        // may touch p after it.
        if (left <= p.x && p.x < right && top <= p.y && p.y < static_cast<float>(owner->y))
            ApplyHitEffect(p);
    }
}

// Kind -1 is the hidden entry at double speed through obstacles, 0 the visible fall. The first
// contact draws 1 to 4: fly on, fly on with an explosion as hit effect, roll, or bounce.
void StoneRain(Projectile& p) {
    switch (p.kind) {
        case -1:
            StraightStep(p);
            StraightStep(p);
            if (!ProjectileOnGround(p) && !ProjectileWallAhead(p)) {
                p.kind = 0;
                p.flags &= ~(kWeaponInvisible | kWeaponIgnoreObstacles);
            }
            break;
        case 0:
            StraightStep(p);
            if (ProjectileOnGround(p) || ProjectileWallAhead(p)) {
                p.kind = 1 + Rand() % 4;
                if (p.kind == 2) {
                    std::strncpy(p.hitEffect.name, "explode", sizeof p.hitEffect.name - 1);
                } else if (p.kind == 3) {
                    // Roller reads both fields: this makes it a plain roller that goes back to
                    // phase 0 after a fall.
                    p.phase = 0;
                    p.group = 0;
                    LiftProjectileOutOfGround(p);
                } else if (p.kind == 4) {
                    // Ball passes param1 on to Ballistic, so the stone now bends by 1 degree per
                    // step.
                    p.movement.param1 = 1;
                }
            }
            break;
        case 1:
        case 2:
            StraightStep(p);
            break;
        case 3:
            Roller(p);
            break;
        case 4:
            Ball(p);
            break;
        default:
            break;
    }
}

// Group 1 is the slow forming at the top. From -50 at a quarter pixel per step the shot passes 10
// on step 241. Only then does it lose its two flags, gain strength, and start the lifetime that
// IceStart had saved in kind, counted from the present age.
void Ice(Projectile& p) {
    if (p.group == 1) {
        p.y += 0.25f;
        if (p.y > 10.0f) {
            p.flags &= ~(kWeaponSolid | kWeaponIgnoreObstacles);
            p.group = 0;
            p.lifetime = p.age + p.kind;
            p.strength = 30;
        }
    } else if (p.group == 0) {
        StraightStep(p);
    }
}

// ---- move effects ----

int Offset() {
    return Rand() % 16 - 8;
}

// Gives the particle a fraction f of the shot's own velocity. None is accepted, as the spawn calls
// may yield no particle.
void Drift(Particle* particle, const Projectile& p, float f) {
    if (!particle)
        return;
    particle->vx = std::cos(p.angle * kDegrees) * p.speed * f;
    particle->vy = std::sin(p.angle * kDegrees) * p.speed * f;
}

// A trail's particle count from the file, held to the particle pool.
int TrailCount(const Projectile& p) {
    return std::clamp(p.moveEffect.param1, 0, kParticleCount);
}

void SparkParticles(Projectile& p, int type) {
    for (int i = 0; i < TrailCount(p); ++i) {
        const int x = ShotPixel(p.x) + Offset();
        const int y = ShotPixel(p.y) + Offset();
        Drift(SpawnParticle(x, y, type, 3), p, 0.125f);
    }
}

void RedParticles(Projectile& p) {
    SparkParticles(p, 4);
}
void BlueParticles(Projectile& p) {
    if (p.age % 2 == 0)
        SparkParticles(p, 5);
}
void GreenParticles(Projectile& p) {
    if (p.age % 2 == 0)
        SparkParticles(p, 6);
}
void WhiteParticles(Projectile& p) {
    if (p.age % 4 != 0)
        return;
    constexpr int kMaxSpread = 1 << 20;  // keeps 2 x s inside the int range
    // s can't be 0 here, which the remainder below relies on. The default 16 spreads x from -16 to
    // 15 around the shot.
    const int s =
        p.moveEffect.param2 != 0 ? std::clamp(p.moveEffect.param2, -kMaxSpread, kMaxSpread) : 16;
    for (int i = 0; i < TrailCount(p); ++i) {
        const int x = ShotPixel(p.x) + Rand() % (2 * s) - s;
        const int y = ShotPixel(p.y) + Rand() % 32 - 16;
        Drift(SpawnExplosionParticle(x, y, kParticleExplosion8, 0), p, 0.25f);
    }
}

// ---- hit effects ----

void Flash(Projectile& p) {
    AddDynamicLight(ShotPixel(p.x), ShotPixel(p.y), 2 * p.dynamicRadius, p.dynamicColor, 25);
}

void Explode(Projectile& p) {
    const int x = ShotPixel(p.x);
    const int y = ShotPixel(p.y);
    // The record is still in use here, so the explosion takes another one.
    SpawnProjectile("bt_explode", 0, static_cast<float>(x), static_cast<float>(y), 0.0f, p.side,
                    true);
    ResetParticles(170);
    for (int i = 0; i < 170; ++i) {
        Particle* particle = SpawnParticle(x, y, 4, 3);
        if (!particle)
            break;
        // Speeds run from 0.5 to just under 4, in a random whole-degree direction.
        const float length = static_cast<float>(100 + Rand() % 700) * 0.005f;
        const float direction = static_cast<float>(Rand() % 360) * kDegrees;
        particle->vx = std::cos(direction) * length;
        particle->vy = std::sin(direction) * length;
    }
}

// Takes gold only when the nearest enemy is a hero type whose middle lies within 50 pixels of the
// shot. The distance is compared squared, which saves the root.
void DrainGold(Projectile& p) {
    Creature* enemy = Enemy(p);
    if (!enemy || !enemy->IsHeroType())
        return;
    const float dx = static_cast<float>(enemy->x) - p.x;
    const float dy = static_cast<float>(enemy->y - enemy->height / 2) - p.y;
    if (dx * dx + dy * dy > 50.0f * 50.0f)
        return;
    const int p1 = p.hitEffect.param1;
    // With param1 10 the loss is 1 to 9. Below 2 it is 1, which also keeps the remainder from
    // dividing by zero.
    const int amount = p1 >= 2 ? 1 + Rand() % (p1 - 1) : 1;
    if (GameState.score > 0) {
        SpawnFloatingNumber(ShotPixel(p.x), ShotPixel(p.y), -amount);
    }
    GameState.score = std::max(0, GameState.score - amount);
}

// ---- fire patterns ----

Projectile* Spawn(const char* weapon, int level, float x, float y, float angle, int side,
                  Creature* shooter) {
    Projectile* p = SpawnProjectile(weapon, level, x, y, angle, side, false);
    if (!p)
        return nullptr;
    p->owner = shooter;
    LastSpawnedProjectile = p;
    return p;
}

// A volley's shot count from the file, held to the table's size: more shots could never fly,
// and a huge count would keep the game in one frame.
int ShotCount(const EffectRef& r) {
    return std::clamp(r.param1, 0, kProjectileCount);
}

int Heading(float angle) {
    return RightFacing(angle) ? 1 : 0;
}

// Group and kind are cleared because the movements choose their state by them.
void Direct(const char* w, int l, float x, float y, float a, int s, const EffectRef&, Creature* c) {
    if (Projectile* p = Spawn(w, l, x, y, a, s, c)) {
        p->heading = Heading(p->angle);
        p->group = 0;
        p->kind = 0;
    }
}

void Fan(const char* w, int l, float x, float y, float first, int s, const EffectRef& r,
         Creature* c) {
    for (int i = 0; i < ShotCount(r); ++i)
        Spawn(w, l, x, y, first + static_cast<float>(r.param2) * static_cast<float>(i), s, c);
}

// Centres the fan on the aim. Five shots 10 degrees apart at 90 start at 70 and end at 110; four
// run from 75 to 105 with none on the aim itself.
float FanStart(float a, const EffectRef& r) {
    return a - static_cast<float>(r.param2) * static_cast<float>(ShotCount(r) - 1) / 2.0f;
}

void Multi(const char* w, int l, float x, float y, float a, int s, const EffectRef& r,
           Creature* c) {
    Fan(w, l, x, y, FanStart(a, r), s, r, c);
}

// First ends the flying shots with the same weapon index, whoever fired them, running their hit
// effects. This also frees their records for the new volley.
void MultiNew(const char* w, int l, float x, float y, float a, int s, const EffectRef& r,
              Creature* c) {
    if (const WeaponDesc* desc = FindWeaponDesc(w, l))
        for (Projectile& p : Projectiles)
            if (p.weaponIndex != 0 && p.weaponIndex == desc->weaponIndex)
                ApplyHitEffect(p);
    Multi(w, l, x, y, a, s, r, c);
}

void MultiRotate(const char* w, int l, float x, float y, float a, int s, const EffectRef& r,
                 Creature* c) {
    // The rotation is shared by all shooters, so each volley of this pattern turns the next one by
    // 10 degrees.
    FanRotation += 10.0f;
    Fan(w, l, x, y, FanStart(a + FanRotation, r), s, r, c);
}

void Rain(const char* w, int l, float, float, float a, int s, const EffectRef& r, Creature* c) {
    // The aim only selects the slant: with param2 15 an angle of 0 gives 75, down to the right,
    // and any other gives 105, down to the left.
    const float direction =
        a != 0.0f ? 90.0f + static_cast<float>(r.param2) : 90.0f - static_cast<float>(r.param2);
    for (int i = 0; i < ShotCount(r); ++i) {
        // x runs from -200 to 999, wider than the 800-pixel field, so slanted shots also reach its
        // edges.
        const float x = static_cast<float>(Rand() % 1200 - 200);
        if (Projectile* p = Spawn(w, l, x, -10.0f, direction, s, c)) {
            p->heading = Heading(p->angle);
            p->group = 0;
            p->kind = 0;
        }
    }
}

void Summon(const char* w, int l, float x, float y, float, int s, const EffectRef& r, Creature*) {
    // A summoned hero type would replace the player's hero.
    if (r.param1 == 1 || r.param1 == 2) {
        LogPrint("Weapon '%s' can't summon creature type %d: a hero type\n", w, r.param1);
        return;
    }
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    Creature* c = CreateCreature(CurrentMapColumn, CurrentMapRow, ix, iy, r.param1, 0);
    if (!c)
        return;
    c->summoned = 1;
    c->side = s;
    if (c->type == kBatType) {
        c->pickX = ix;
        c->pickY = iy;
        PlayWeaponSound(w, l, x);
        c->alertState = -1;
        c->summonExpiry = CoarseClock + 5000 + static_cast<std::uint32_t>(Rand() % 10000);
        c->speed = c->alertSpeed;
        Creature* enemy =
            CurrentLevel ? FindNearestCreature(*CurrentLevel, ix, iy, s != 0 ? 0 : 1) : nullptr;
        if (enemy) {
            // The target is shifted by one pixel where it equals the start, so that it differs on
            // both axes. The random choice below repeats until the same holds.
            c->destX = enemy->x == ix ? enemy->x + 1 : enemy->x;
            c->destY = enemy->y == iy ? enemy->y + 1 : enemy->y;
        } else {
            do {
                c->destX = 50 + Rand() % 700;
                c->destY = 50 + Rand() % 444;
            } while (c->destX == ix || c->destY == iy);
        }
        // Maps x 0 to 800 onto a pan of 0 to 100: 200 gives 25.
        const float pan = std::clamp(static_cast<float>(c->x) * 100.0f / 800.0f, 0.0f, 100.0f);
        FXPlaySound("Creatures.Bat", 100, static_cast<int>(pan));
    } else if (c->type == kHelicopterType) {
        c->summonExpiry = CoarseClock + 25000 + static_cast<std::uint32_t>(Rand() % 10000);
        c->speed = c->normalSpeed;
        c->pickX = 0;
        c->pickY = 0;
    }
    if (c->walker)
        c->direction = c->destX < c->x ? 0 : 1;
}

void BallisticStart(const char* w, int l, float x, float y, float a, int s, const EffectRef& r,
                    Creature* c) {
    const int d = r.param1 != 0 ? r.param1 : Rand() % 10;
    // Splits left and right as Ballistic does, so exactly 270 counts as right here. With d 20 the
    // shot starts at 340 or 200, both upward.
    const bool right = a < 90.0f || a >= 270.0f;
    const float start = right ? 360.0f - static_cast<float>(d) : 180.0f + static_cast<float>(d);
    if (Projectile* p = Spawn(w, l, x, y, start, s, c)) {
        // Phase 2 matters when the movement is "roller": the shot flies an arc first and rolls
        // once it lands.
        p->phase = 2;
        p->heading = right ? 1 : 0;
    }
}

void BallisticSlStart(const char* w, int l, float x, float y, float, int s, const EffectRef& r,
                      Creature* c) {
    if (!CurrentLevel || r.param2 <= 0)
        return;  // without a horizontal speed the flight time is undefined
    Creature* enemy = FindNearestCreature(*CurrentLevel, static_cast<int>(x), static_cast<int>(y),
                                          s != 0 ? 0 : 1);
    if (!enemy)
        return;
    const float vx = static_cast<float>(r.param2);
    // At least one step, so an enemy straight above or below gives a finite speed.
    const float h = std::max(1.0f, std::fabs(x - static_cast<float>(enemy->x)) / vx);
    // Adds up the drop gravity causes over the 2h half-steps of BallisticSl. For an enemy 100
    // pixels away at the same height, with vx 10 and param1 2, h is 10, steps 1 to 19 sum to 95
    // and vy becomes -9.5. Twenty half-steps then rise 95 and fall 95. The gravity here is the
    // pattern's param1 while the flight uses the movement's, so both must be equal for a hit.
    float sum = 0.0f;
    for (int step = 1; static_cast<float>(step) < 2.0f * h; ++step)
        sum += static_cast<float>(r.param1) * static_cast<float>(step) / 4.0f;
    if (Projectile* p = Spawn(w, l, x, y, 0.0f, s, c)) {
        p->vx = static_cast<float>(enemy->x) < x ? -vx : vx;
        p->vy = (static_cast<float>(enemy->y) - y - sum) / h;
    }
}

void RollerStart(const char* w, int l, float x, float y, float a, int s, const EffectRef&,
                 Creature* c) {
    if (Projectile* p = Spawn(w, l, x, y, a, s, c)) {
        p->heading = Heading(p->angle);
        p->phase = 0;
        p->group = 0;
        LiftProjectileOutOfGround(*p);
    }
}

// Starts in phase 3 with group 1, so the shot turns at walls and keeps doing so after a fall.
void GolemStart(const char* w, int l, float x, float y, float a, int s, const EffectRef&,
                Creature* c) {
    if (Projectile* p = Spawn(w, l, x, y, a, s, c)) {
        p->phase = 3;
        p->heading = Heading(p->angle);
        p->group = 1;
        LiftProjectileOutOfGround(*p);
    }
}

void GribarusStart(const char* w, int l, float x, float y, float a, int s, const EffectRef& r,
                   Creature* c) {
    if (Projectile* p = Spawn(w, l, x, y, a, s, c)) {
        p->group = 100;
        // The pattern's param1 is the starting angle; the turn per step comes from the movement's
        // own param1.
        p->angle = Normalise(static_cast<float>(r.param1));
        p->centreY = p->orbitY = y;
    }
}

void HelicopterStart(const char* w, int l, float x, float y, float a, int s, const EffectRef& r,
                     Creature* c) {
    // A zero spread adds nothing random rather than dividing by zero.
    // In 64 bits: the file's numbers may be anywhere in the int range.
    const std::int64_t p2 = r.param2;
    const std::int64_t spread = p2 > 0 ? static_cast<std::int64_t>(Rand()) % (2 * p2) : 0;
    // Varies the angle around param1: 30 with param2 10 gives 20 to 39. A result of 0 is replaced
    // by a random 0 to 9. For a left aim it is mirrored, so 25 becomes 155.
    std::int64_t d = static_cast<std::int64_t>(r.param1) - p2 + spread;
    if (d == 0)
        d = Rand() % 10;
    const float direction =
        a >= 90.0f && a < 270.0f ? 180.0f - static_cast<float>(d) : static_cast<float>(d);
    Spawn(w, l, x, y, direction, s, c);
}

// Ends the previous storm of this movement, then a core and 30 orbiting pieces.
void StormStart(const char* w, int l, float x, float y, int s, Creature* c, std::int32_t& counter,
                const char* movement, bool ownPieces) {
    // The old storm must end before the counter rises, since its shots are found by the old
    // number. The movement name keeps the other storm type's shots out.
    for (Projectile& p : Projectiles)
        if (p.weaponIndex != 0 && p.group == counter &&
            platform::EqualsNoCase(p.movement.name, movement))
            ApplyHitEffect(p);
    counter += 1;
    if (Projectile* core = Spawn(w, l, x, y, 0.0f, s, c)) {
        core->flags |= kWeaponSolid | kWeaponInvisible | kWeaponIgnoreObstacles;
        core->group = counter;
        core->kind = 0;
    }
    static const char* const kPieces[3] = {"bt_storm1", "bt_storm2", "bt_storm3"};
    for (int i = 0; i < 30; ++i) {
        const char* name = ownPieces ? w : kPieces[Rand() % 3];
        Projectile* piece = Spawn(name, l, x, y, 0.0f, s, c);
        if (!piece)
            continue;
        // Shapes the funnel: from piece 0 to 29 the height rises by 145 pixels, the spin falls
        // from 14 to 8.2 and the speed grows from 6 to 10, so upper pieces circle wider.
        piece->centreY = piece->orbitY = y - 5.0f * static_cast<float>(i);
        piece->spin = 14.0f - 0.2f * static_cast<float>(i);
        piece->speed = 6.0f + static_cast<float>(i / 6);
        piece->group = counter;
        piece->kind = 1;
        if (ownPieces)
            piece->flags |= kWeaponSolid | kWeaponIgnoreObstacles;
        // Runs the piece ahead by a random number of steps so the pieces don't start at one point.
        // Group, kind and orbit heights must be set before this.
        for (int n = 0; n < Rand() % 300; ++n) RunMovement(*piece);
    }
}

void StormPattern(const char* w, int l, float x, float y, float, int s, const EffectRef&,
                  Creature* c) {
    StormStart(w, l, x, y, s, c, StormGroupCounter, "storm", false);
}

void Storm99Pattern(const char* w, int l, float x, float y, float, int s, const EffectRef&,
                    Creature* c) {
    // Unlike "storm", the pieces are shots of the weapon itself, and the shooter moves on to the
    // next weapon afterwards.
    StormStart(w, l, x, y, s, c, Storm99GroupCounter, "storm99", true);
    if (c)
        c->NextWeapon();
}

void HammerStart(const char* w, int l, float x, float y, float a, int s, const EffectRef&,
                 Creature* c) {
    if (Projectile* p = Spawn(w, l, x, y, a, s, c)) {
        p->heading = Heading(p->angle);
        p->group = 0;
        // Hammer uses kind as the belt slot to hold back. Without a shooter the value has no
        // effect.
        p->kind = c ? c->weapons.currentSlot : 0;
    }
}

void StoneRainStart(const char* w, int l, float, float, float a, int s, const EffectRef& r,
                    Creature* c) {
    const float direction =
        a != 0.0f ? 90.0f + static_cast<float>(r.param2) : 90.0f - static_cast<float>(r.param2);
    for (int i = 0; i < ShotCount(r); ++i) {
        // Spaces the stones evenly: four stand at 200, 400, 600 and 800. The random height
        // staggers their arrival.
        const float x = static_cast<float>((i + 1) * 800 / ShotCount(r));
        const float y = static_cast<float>(-(Rand() % 100));
        if (Projectile* p = Spawn(w, l, x, y, direction, s, c)) {
            p->heading = Heading(p->angle);
            p->group = 0;
            p->kind = -1;
            p->flags |= kWeaponInvisible | kWeaponIgnoreObstacles;
        }
    }
}

void IceStart(const char* w, int l, float, float, float, int s, const EffectRef& r, Creature* c) {
    IceColumns.fill(nullptr);
    for (Projectile& p : Projectiles) {
        if (p.weaponIndex != kIceWeapon || p.x < 0.0f)
            continue;
        const int column = ShotPixel(p.x) / 40;
        if (column < static_cast<int>(IceColumns.size()))
            IceColumns[column] = &p;
    }
    for (int i = 0; i < 19; ++i) {
        // The chance in percent is param1 times the column divided by 10: with param1 50, column
        // 10 gets 50 and column 0 none. Occupied columns are skipped.
        if (IceColumns[i] || !(Rand() % 100 < static_cast<std::int64_t>(r.param1) * i / 10))
            continue;
        Projectile* p = Spawn(w, l, static_cast<float>(40 * i + 20), -50.0f, 90.0f, s, c);
        if (!p)
            continue;
        p->group = 1;
        // Saves the real lifetime for Ice to restore and sets a huge one, so the shot doesn't
        // expire while it forms. Strength stays 0 until then.
        p->kind = p->lifetime;
        p->lifetime = 1000000;
        p->flags |= kWeaponSolid | kWeaponIgnoreObstacles;
        p->strength = 0;
        IceColumns[i] = p;
    }
}

// An empty table name matches nothing, so a weapon without an effect name runs none.
bool NameMatches(const char* row, const char* name) {
    return row[0] != '\0' && name && platform::EqualsNoCase(row, name);
}

}  // namespace

// Row 0 of each table is empty; the named rows follow from 1.
const std::array<ProjectileRow, 14> MovementTable = {{
    {"", nullptr},
    {"straight", StraightStep},
    {"seek", Seek},
    {"ballistic", Ballistic},
    {"ballistic_sl", BallisticSl},
    {"around", Around},
    {"roller", Roller},
    {"ball", Ball},
    {"gribarus", Gribarus},
    {"storm", Storm},
    {"storm99", Storm99},
    {"hammer", Hammer},
    {"stone_rain", StoneRain},
    {"ice", Ice},
}};

const std::array<ProjectileRow, 5> MoveEffectTable = {{
    {"", nullptr},
    {"red_particles", RedParticles},
    {"blue_particles", BlueParticles},
    {"white_particles", WhiteParticles},
    {"green_particles", GreenParticles},
}};

const std::array<ProjectileRow, 5> HitEffectTable = {{
    {"", nullptr},
    {"SLOW", nullptr},  // the hit test slows the hero itself
    {"flash", Flash},
    {"explode", Explode},
    {"drainGold", DrainGold},
}};

// Names such as "storm" or "roller" also stand in the movement table, but the two look-ups are
// separate: this one uses the description's moveStart, the other the shot's movement.
const std::array<FirePatternRow, 18> FirePatternTable = {{
    {"", nullptr},
    {"direct", Direct},
    {"multi", Multi},
    {"multinew", MultiNew},
    {"multirotate", MultiRotate},
    {"rain", Rain},
    {"summon", Summon},
    {"ballistic", BallisticStart},
    {"ballistic_sl", BallisticSlStart},
    {"roller", RollerStart},
    {"golem", GolemStart},
    {"gribarus", GribarusStart},
    {"helicopter", HelicopterStart},
    {"storm", StormPattern},
    {"storm99", Storm99Pattern},
    {"hammer", HammerStart},
    {"stone_rain", StoneRainStart},
    {"ice", IceStart},
}};

void RunMovement(Projectile& p) {
    // Copied: a movement may rewrite or free the record.
    char name[sizeof p.movement.name];
    std::memcpy(name, p.movement.name, sizeof name);
    name[sizeof name - 1] = '\0';
    for (const ProjectileRow& row : MovementTable) {
        // Checked before each row because the movement that just ran may have freed the record.
        if (p.weaponIndex == 0)
            return;
        if (row.fn && NameMatches(row.name, name))
            row.fn(p);
    }
}

void RunMoveEffect(Projectile& p) {
    for (const ProjectileRow& row : MoveEffectTable) {
        if (row.fn && NameMatches(row.name, p.moveEffect.name)) {
            row.fn(p);
            return;
        }
    }
}

void RunHitEffect(Projectile& p) {
    for (const ProjectileRow& row : HitEffectTable) {
        if (row.fn && NameMatches(row.name, p.hitEffect.name)) {
            row.fn(p);
            return;
        }
    }
}

FirePatternFn FindFirePattern(const char* name) {
    for (const FirePatternRow& row : FirePatternTable)
        if (row.fn && NameMatches(row.name, name))
            return row.fn;
    return nullptr;
}

// Fires a pattern without a creature: the shots have no owner, so a hammer doesn't return and
// "storm99" switches no weapon. An unknown weapon or pattern does nothing.
void RunFirePattern(const char* weaponName, int level, float x, float y, float angle, int side) {
    const WeaponDesc* desc = FindWeaponDesc(weaponName, level);
    if (!desc)
        return;
    const EffectRef ref = desc->moveStart;
    if (FirePatternFn pattern = FindFirePattern(ref.name))
        pattern(weaponName, level, x, y, angle, side, ref, nullptr);
}

void InstallFirePatternHook() {
    PickupHooks.runFirePattern = RunFirePattern;
}

namespace {
// The item pickups reach the fire patterns from program start.
[[maybe_unused]] const bool kFirePatternHookInstalled = (InstallFirePatternHook(), true);
}  // namespace
