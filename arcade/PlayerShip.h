#pragma once
// The player's ship and its allies (captured aliens), all in ShipList; the first ship is the
// player's. Each logic tick TickShips updates every ship: controls, movement toward the
// control point, firing with the weapon modifiers, capsules, alien scaling, collisions; it
// replaces a lost ship, counts lives and starts the game-over sequence.
//
// One game thread uses all of this; nothing is locked.
#include <cstdint>
#include <string_view>

#include "arcade/Alien.h"
#include "arcade/Audio.h"
#include "arcade/CursorList.h"
#include "arcade/GameObject.h"
#include "arcade/MarkupTag.h"

// Tuning constants.
inline constexpr float ShipSpeed = 5.0f;
inline constexpr std::int32_t DefaultMaxBullets = 3;
inline constexpr float BulletSpeed = 11.7f;
inline constexpr float Gravity = 0.003f;

inline constexpr float kShipFloorY = -4.774741f;  // the control point's y
inline constexpr float kShipStartZ = -20.0f;
inline constexpr float kJumpBelowY = -4.56f;
inline constexpr float kJumpBelowSpeed = 3.0f;
inline constexpr std::uint32_t kShipInvulnerableTicks = 3000;
inline constexpr std::uint32_t kShipSpawnSoundAge = 1000;
inline constexpr std::uint32_t kFireInterval = 300;  // clock ticks between held shots
inline constexpr std::int32_t kRailgunLock = 500;
inline constexpr std::int32_t kBurstBombLock = 650;
inline constexpr int kTripleShotSpread = 15;  // degrees
inline constexpr std::uint32_t kGrowShrinkTicks = 1000;

struct PlayerShip : GameObject {
    PlayerShip* next = nullptr;  // links in ShipList
    PlayerShip* prev = nullptr;
    CursorList<GameObject> atoms;
    CursorList<PathPoint> controlPoints;  // exactly one: the point the ship flies toward
    float headingBias[3] = {0, 10, 0};
    std::int32_t maxBullets = DefaultMaxBullets;
    std::uint32_t powerUps = 0;
    std::uint32_t growShrinkTicks = 0;
    float formationOffset = 0;
    std::int32_t formationSide = 0;
    std::uint32_t invulnerableTicks = kShipInvulnerableTicks;
    std::int32_t blinkPhase = 0;
    std::int32_t fireLockTicks = 0;
    std::uint32_t lastFireTime = 0;
    std::int32_t alive = 1;

    PlayerShip();
    // The control point and the atoms go with the ship, then its GameObject part.
    ~PlayerShip() = default;
    PlayerShip(const PlayerShip&) = delete;
    PlayerShip& operator=(const PlayerShip&) = delete;

    // The SHIP tag: the object keys, then the ship defaults are taken from the result.
    void ReadDefinition(std::string_view cursor, MarkupTag& tag);
    // One logic tick; false when the ship died in it.
    bool Update();
    bool HandleControls();  // always true
    void MoveTowardControl(CursorList<PathPoint>& controlList);
    bool FireBullet();
    void ApplyWeaponFlags();
    void SetWeapon(int id);
    void ApplyPowerUp(int id);
    void CatchCapsules();
    void UpdateGrowShrink();
    void ScaleAliens(float factor);
    bool CheckAlienCollisions();  // true while the ship survives
    bool CheckBulletHits();       // true while the ship survives
    // The carried weapons (WreckingBall.cpp): a chain of ten links appended to children, or
    // three atoms to atoms; their tick; their hits on aliens.
    void AddWreckingBall();
    void AddAtoms();
    void UpdateAtoms();
    void UpdateWreckingBall();
};

extern CursorList<PlayerShip> ShipList;

// What a SHIP tag set: a replacement ship and the fire-sound resets use these.
struct ShipDefaultValues {
    std::int32_t model = 0;
    std::int32_t bulletModel = -1;
    SampleEntry* fireSound = nullptr;
    SampleEntry* exploSound = nullptr;
};
extern ShipDefaultValues ShipDefaults;

// Every ship of ShipList once; replacement, lives and game over; then the formation.
void TickShips();
void ArrangeShipFormation();

// Empties ShipList and forgets every sample pointer the ships and the object definitions
// keep (ship defaults and the game-wide sounds): the sample cache is about to be freed.
void ClearShipsAndSounds();

// The firing cadence clock, in ticks of 1/1024 s; unset reads r3d_GetTime.
void SetShipClock(std::uint32_t (*clock)());
