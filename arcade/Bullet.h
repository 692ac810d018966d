#pragma once
// Every shot in the arena: the ship's bullets with their power-up variants and the aliens'
// shots and bombs, all in BulletList. UpdateBullets ticks each once per logic tick: hits on
// aliens (homing, bursting, capture, piercing), movement, leaving the arena, orientation and
// the trail of debris shards.
//
// Random draws go through the runtime generator (Random.h). One game thread uses all of
// this; nothing is locked.
#include <cstdint>

#include "arcade/CursorList.h"
#include "arcade/GameObject.h"

struct Alien;

// The power-up ids (0, 12 and 13 have none), also the bits of a bullet's flags: the firing
// ship's powerUps word (bit n = power-up n) or, for an alien's shot, bit 22 alone (a bomb:
// bit 23).
enum PowerUpBit : int {
    POWER_UP_GUIDED = 1,
    POWER_UP_CAPTURE = 2,
    POWER_UP_BOING = 3,
    POWER_UP_GROW_ALIENS = 4,
    POWER_UP_SHRINK_ALIENS = 5,
    POWER_UP_DIRECTIONAL = 6,
    POWER_UP_ACCELLERATION = 7,
    POWER_UP_DECELLERATION = 8,
    POWER_UP_ADD_BULLET = 9,
    POWER_UP_SUBTRACT_BULLET = 10,
    POWER_UP_EXTRA_LIFE = 11,
    POWER_UP_WRECKING_BALL = 14,
    POWER_UP_ATOMS = 15,
    POWER_UP_SPINNER = 16,
    POWER_UP_FIREBALL = 17,
    POWER_UP_TRIPLE_SHOT = 18,
    POWER_UP_GUIDED_ROCKETS = 19,
    POWER_UP_RAILGUN = 20,
    POWER_UP_BURST_BOMB = 21,
    BULLET_ALIEN_SHOT = 22,
    BULLET_ALIEN_BOMB = 23,
};
constexpr std::uint32_t PowerUpMask(int bit) {
    return bit >= 0 && bit < 32 ? std::uint32_t{1} << bit : 0u;
}

// The arena's edges a bullet leaves by.
inline constexpr float kArenaHalfHeight = 5.774741f;
inline constexpr float kBurstHeight = 1.0f;
inline constexpr int kBurstFragments = 8;
inline constexpr float kHomingRange = 9.0f;  // squared distance

struct Bullet : GameObject {
    Bullet* next = nullptr;  // links in BulletList
    Bullet* prev = nullptr;
    GameObject* owner = nullptr;  // null once the owner is destroyed
    std::int32_t enemy = 0;       // 1: fired by an alien
    std::uint32_t flags = 0;
    std::int32_t trailToggle = 0;
    std::int32_t spiralAngle = 0;  // degrees 0 .. 359
    float yAcceleration = 0;       // added to the y speed every tick (bombs)

    // kind 2, y speed and maxSpeed BulletSpeed, orange debris.
    Bullet();

    // One tick; false when the bullet has ended.
    bool Tick();
    // False when the bullet ended by a hit, a capture or a burst.
    bool HitAliens();
    // False when the bullet left the arena.
    bool Move();
};

extern CursorList<Bullet> BulletList;

// One tick of every bullet from the first, fragments appended during the walk included; an
// ended bullet lowers its owner's liveBullets (not below 0) and is freed. The cursor ends on
// the first bullet.
void UpdateBullets();

// Turns the alien into an ally of the player's ship (when there is one) and deletes it from
// AlienList.
void CaptureAlien(Alien& alien);
