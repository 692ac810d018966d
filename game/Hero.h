#pragma once
// The hero: the creature the player steers, a Dwarf1 or a Dwarf2 (types 1 and 2), held by
// HeroCreature. Its think turns the player's actions into walking, jumping, climbing,
// riding lifts, switching belt slots and firing, then runs the root think of every
// creature. A hit gives it a second of protection. Window thread only.
#include <cstdint>

#include "Engine/AnimationSet.h"
#include "game/Creature.h"

inline constexpr float kHeroSpeed = 3.0f;
inline constexpr float kHeroClimbSpeed = 2.0f;
inline constexpr float kHeroJumpPower = 288.0f;
inline constexpr int kHeroFeetWidth = 32;
inline constexpr int kHeroAttackRange = 48;
inline constexpr int kHeroFirstWeaponAmmo = 500;
inline constexpr std::uint32_t kHeroHurtProtectionMs = 1000;

// Set by the game tick every frame the hero wears an active Ring5: the hero's special belt
// ("bt_stardance") then fires whenever its reload allows.
extern std::int32_t Ring5Active;

// The player's actions for one hero think: the directions, jump and fire held now, next on
// its press edge.
struct PlayerActions {
    bool left = false, right = false, up = false, down = false;
    bool jump = false, fire = false, next = false;
};
// Reads the actions through the configured bindings: keys from the input poll's tables, or
// with the gamepad switch the joystick (next on the button's press edge since the previous
// query).
PlayerActions ReadPlayerActions();

// Fires the selected slot of belt for the creature at angle degrees; 1 when it fired, 0
// otherwise; the reload time goes to reloadOut when there is one.
using HeroFireFunction = int (*)(Creature* creature, float angle, WeaponBelt& belt, int* reloadOut);
// The hero's shots go through this seam; none restores the default, the projectile table's
// FireWeapon.
void SetHeroFireFunction(HeroFireFunction fire);

class Hero : public Creature {
public:
    // type 1 (Dwarf1) or 2 (Dwarf2).
    explicit Hero(int type);

    // The player's steering, then the root think.
    void Think(AnimationSet& set) override;
    // Nothing while invulnerable, protected, or for damage <= 0; otherwise one second of
    // protection (blinking) and the hit of the base.
    void Hurt(float damage) override;

protected:
    // Both dwarfs' think: the hero's think, then a hidden block under the hero appears and
    // the hero stands on it.
    void ThinkRevealingBlocks(AnimationSet& set);

private:
    void WalkSideways(const PlayerActions& actions, int walkStep);
    void Climb(const PlayerActions& actions, int climbStep);
};

class Dwarf1 : public Hero {
public:
    Dwarf1() : Hero(1) {}
    void Think(AnimationSet& set) override { ThinkRevealingBlocks(set); }
};

class Dwarf2 : public Hero {
public:
    Dwarf2() : Hero(2) {}
    void Think(AnimationSet& set) override { ThinkRevealingBlocks(set); }
};

// Registers the builders of types 1 and 2 with SetCreatureBuilder; start-up calls it once
// before any episode loads.
void RegisterHeroCreatures();
