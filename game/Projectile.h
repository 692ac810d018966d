#pragma once
// Shots in flight: one table of 100 projectiles. A creature fires through FireWeapon, which
// hands the shot to the weapon level's fire pattern (ProjectileBehaviours.h); the pattern
// creates projectiles with SpawnProjectile. Every game frame UpdateProjectiles moves each
// shot in two half-steps, tests its hits, and ends it at walls, borders or the end of its
// flight. Window thread only.
#include <array>
#include <cstdint>

#include "Engine/AnimationSet.h"
#include "Engine/Graphics/Graphics.h"
#include "game/Weapons.h"

class Creature;
struct WeaponBelt;

inline constexpr int kProjectileCount = 100;

// One shot. A record with weaponIndex 0 is free. weaponIndex .. sound copy the weapon
// level's description; movements may change them.
struct Projectile {
    std::int32_t weaponIndex;
    std::int32_t strength;
    float range;
    float speed;  // pixels per half-step
    std::uint32_t dynamicColor;
    std::int32_t dynamicDelay;
    std::int32_t dynamicRadius;
    std::uint32_t flags;
    EffectRef movement;
    EffectRef moveEffect;
    EffectRef moveStart;
    EffectRef hitEffect;
    char sound[32];
    std::int32_t side;  // 0 the hero's side, 1 the monsters'; hurts only the other side
    float x, y;         // centre, level pixels
    float angle;        // degrees: 0 right, 90 down, 180 left, 270 up
    float spin;         // degrees added per step by orbiting pieces
    float orbitY;       // unsquashed height of an orbiting piece
    float centreY;      // height of the orbit's centre line
    AnimationState anim;
    std::int32_t age;       // frames lived
    std::int32_t lifetime;  // frames to live
    std::uint32_t lastHitFrame;
    float vx, vy;  // "ballistic_sl" velocity
    Creature* owner;
    std::int32_t group;    // read and set by the movement
    std::int32_t kind;     // read and set by the movement
    std::int32_t phase;    // rolling state 0..3
    std::int32_t heading;  // 0 left, 1 right
};

extern std::array<Projectile, kProjectileCount> Projectiles;
// The projectile the last fire pattern created, or none.
extern Projectile* LastSpawnedProjectile;

// Fires the belt's selected slot for the creature: 1 when fired (also when the fire pattern
// is unknown or the table is full: the reload and the shot are spent), 0 when the slot is
// empty, out of ammo, undescribed or still reloading.
int FireWeapon(Creature* creature, float angle, WeaponBelt& belt, int* reloadTimeOut);
// The first free record filled from the weapon level; none when the table is full or the
// weapon level has no description.
Projectile* SpawnProjectile(const char* weaponName, int level, float x, float y, float angle,
                            int side, bool playSound);
// Once per game frame: two half-steps of hit tests and movement, then ageing.
void UpdateProjectiles();
// The collision pass against the hero and the current level's creatures.
void HitTestProjectiles();
// Draws the visible shots clipped to the playfield.
void DrawProjectiles(Surface* target);
// Frees every record.
void ClearProjectiles();
// Runs the shot's hit effect and frees the record.
void ApplyHitEffect(Projectile& p);

// Grid tests of the current level against the shot's frame box.
bool ProjectileOnGround(const Projectile& p);
void LiftProjectileOutOfGround(Projectile& p);
bool ProjectileWallAhead(const Projectile& p);
void ReverseHeading(Projectile& p);

// The frame size of the shot's weapon animation (0 for an unknown weapon).
// A shot coordinate as whole pixels, held far outside the screen first: a shot flung by a huge
// file speed still converts to a valid number with room for box arithmetic.
inline int ShotPixel(float v) {
    constexpr float kFar = 1.0e7f;
    return ClampedInt(v < -kFar ? -kFar : (v > kFar ? kFar : v));
}
int ProjectileFrameWidth(const Projectile& p);
int ProjectileFrameHeight(const Projectile& p);
// Whether the creature is still the hero or in a slot of a level with a grid: owners are
// looked up before use, as creatures are deleted while their shots fly on.
bool CreatureStillExists(const Creature* creature);
