#pragma once
// The four behaviour tables a weapon level names by row: fire patterns create the shots,
// movements run every half-step, move effects once per frame, hit effects when a shot ends.
// Names are compared without regard to case; row 0 of each table is empty and never matches.
#include <array>
#include <cstdint>

#include "game/Weapons.h"

class Creature;
struct Projectile;

using ProjectileFn = void (*)(Projectile&);
// (weapon name, description level, x, y, angle, side, the pattern's reference, shooter).
using FirePatternFn = void (*)(const char* weapon, int level, float x, float y, float angle,
                               int side, const EffectRef& ref, Creature* shooter);

struct ProjectileRow {
    char name[32];
    ProjectileFn fn;
};
struct FirePatternRow {
    char name[36];
    FirePatternFn fn;
};

extern const std::array<ProjectileRow, 14> MovementTable;
extern const std::array<ProjectileRow, 5> MoveEffectTable;
extern const std::array<ProjectileRow, 5> HitEffectTable;
extern const std::array<FirePatternRow, 18> FirePatternTable;

// Pattern state kept for the whole run.
extern std::int32_t StormGroupCounter;
extern std::int32_t Storm99GroupCounter;
extern float FanRotation;
extern std::array<Projectile*, 20> IceColumns;

// Every movement row named like the shot's movement.
void RunMovement(Projectile& p);
// The move effect row of the shot, once per frame.
void RunMoveEffect(Projectile& p);
// The hit effect row of the shot (the record is freed by ApplyHitEffect).
void RunHitEffect(Projectile& p);
// The first fire pattern row of that name with a function; none when there is none.
FirePatternFn FindFirePattern(const char* name);
// Runs the weapon level's fire pattern with no shooter; nothing without a description.
void RunFirePattern(const char* weaponName, int level, float x, float y, float angle, int side);
// Lets the item pickups (SURPRISE) run fire patterns.
void InstallFirePatternHook();
