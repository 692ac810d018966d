#pragma once
// The creature base: every actor of the world, the hero as well as each monster, is a
// Creature. It holds the record every species shares, the grid probes all movement rests
// on (ground, walls, ceilings, ladders, gaps, line of sight), the root think that every
// species ends its own think with, and hurting, dying, targeting and the group alert.
// Coordinates are level pixels; a creature's (x, y) is the centre of its feet. Window
// thread only.
#include <array>
#include <cstdint>
#include <memory>

#include "Engine/AnimationSet.h"
#include "Engine/LevelCells.h"
#include "game/EpisodeData.h"

class Level;
struct Lift;

inline constexpr int kBeltSlots = 6;
inline constexpr int kVisitedRecords = 20;
inline constexpr std::uint32_t kRespawnDelayMs = 180000;

struct BeltSlot {
    std::int32_t isItem = 0;  // a belt item rather than a weapon
    char name[32] = {};
    std::int32_t level = 0;  // 1-based weapon level; 0 = empty
    std::int32_t ammo = 0;   // shots left, or an item's charge
    std::uint32_t nextFireTime = 0;
};

struct WeaponBelt {
    std::int32_t currentSlot = 0;  // 0..5
    std::array<BeltSlot, kBeltSlots> slots{};
};

enum CreatureState : std::int32_t {
    StateFixed = 0,
    StateIdle = 1,
    StateOnGround = 2,
    StateFalling = 3,
    StateJumping = 4,
    StateGapJump = 5,
    StateOnLadder = 6,
    StateDead = 7,
    StateFlying = 8,
    StateGliding = 9,
};

inline constexpr int kLadderUp = 2;
inline constexpr int kLadderDown = 3;
inline constexpr int kLadderNone = 4;

struct VisitedRecord {
    std::int32_t used = 0;
    std::uint32_t time = 0;
    std::int32_t x = 0, y = 0;
};

class Creature {
public:
    explicit Creature(int type);
    // Neither of the two dwarfs.
    bool IsMonster() const { return type != 1 && type != 2; }
    virtual ~Creature() = default;
    Creature(const Creature&) = delete;
    Creature& operator=(const Creature&) = delete;

    // Slot 0: one frame of behaviour. The root version is physics by state, hazards, idle
    // detection, level switching and the animation choice.
    virtual void Think(AnimationSet& set);
    // Slot 1: the current frame's sheet and source rectangle in the type's animation set.
    void GetFrame(AnimationState& state, Surface** surfaceOut, platform::Rect* rectOut);
    // Slot 2.
    virtual void Hurt(float damage);
    // Slot 3.
    virtual void Die();
    // Slot 6: the creature of the other side to attack, or none.
    Creature* ChooseTarget();
    // Slot 7.
    virtual bool CanSee(const Creature* other);

    // Grid probes.
    LevelCell ProbeCell(int row, int column);
    bool IsOnGround(int dy);
    bool WallAhead();
    bool CeilingAbove();
    bool FeetOnLadder();
    bool LadderHere();
    void EnterLadder();
    void FollowLadder();
    bool SnapToGround();
    int DropDepth();
    bool CanJumpGap();
    bool HeadroomForJump();
    bool HasLineOfSight(int x1, int y1, int x2, int y2);
    Lift* FindLiftUnder();
    void StepOntoLift();
    void SwitchLevelAtEdge();
    // The position in world pixels (the level's map position plus the level pixels).
    int WorldX() const;
    int WorldY() const;

    void NextWeapon();
    void TurnAround();
    int DirectionTo(const Creature* other) const;
    bool IsStuck();
    bool InAttackRange(const Creature* target);
    bool SameTypeHunting();
    void AlertGroup();
    void PickDestination();

    bool IsHeroType() const { return type == 1 || type == 2; }

    AnimationState anim{};
    Level* pParentLevel = nullptr;
    std::int32_t type = 0;  // 1..23; -1 asks the level tick to delete the creature
    std::int32_t width = 0, height = 0;
    std::int32_t direction = 0;  // 0 left, 1 right, 2 up, 3 down
    std::int32_t mode = 1;       // the hero: standing in water; monsters: behaviour toggle
    std::uint32_t modeToggleTime = 0;
    float speed = 0, savedSpeed = 0, alertSpeed = 0, normalSpeed = 0;
    float jumpPower = 0;
    std::int32_t x = 0, y = 0;
    std::int32_t prevX = 0, prevY = 0;
    std::int32_t spawnX = -1, spawnY = -1;
    std::int32_t destX = 0, destY = 0;
    std::int32_t pickX = 0, pickY = 0;
    float vSpeed = 0;
    float climbSpeed = 0;
    std::int32_t attackRange = 0;
    std::uint32_t respawnTime = 0;
    float hp = 0, maxHp = 0;
    std::int32_t striking = 0;
    std::int32_t readyToFire = 1;
    std::int32_t alive = 1;
    std::int32_t alertState = 0;  // 0 calm, 1 alerted, 2 hunting, -1 never alerted
    std::uint8_t summoned = 0;
    std::uint32_t summonExpiry = 0;
    std::uint32_t lastTurnTime = 0;
    WeaponBelt weapons{};
    WeaponBelt specialBelt{};
    std::int32_t fireOffsetX = 0, fireOffsetY = 0;
    std::int32_t side = 1;  // 0 the hero's side, 1 the monsters'
    std::int32_t jumpsWalls = 0, jumpsGaps = 0, climbsLadders = 0, dropsDown = 0;
    std::int32_t meleeFighter = 0, movesWhileAttacking = 0, rangedFighter = 0;
    std::int32_t tracksTarget = 0;
    std::int32_t walker = 1;
    std::int32_t groupAlert = 0;
    std::int32_t ridesLifts = 0;
    std::int32_t hazardImmune = 1;
    std::int32_t checkHead = 1;
    std::int32_t switchesLevels = 0;
    std::int32_t perches = 0;
    std::int32_t boss = 0;
    std::int32_t invulnerable = 0;
    std::int32_t alwaysAttacks = 0;
    std::int32_t ownAnimation = 0;
    std::int32_t ladderMode = kLadderNone;
    std::int32_t ladderSide = 0;  // 0 rises to the left, 1 to the right
    std::int32_t ladderAnchorX = 0, ladderAnchorY = 0;
    std::int32_t feetWidth = 32;
    std::int32_t state = StateFixed;
    std::int32_t stateBeforeIdle = StateFixed;
    std::int32_t initialState = StateFixed;
    std::int32_t fallCounter = 0;
    std::int32_t idleVariant = 0;
    const char* idleAnimation = "Stay";
    std::uint32_t now = 0;
    std::uint32_t hurtCooldownUntil = 0;
    std::int32_t hurtCooldown = 0;
    std::int32_t blinking = 0;
    std::int32_t slowed = 0;
    std::uint32_t slowedUntil = 0;
    std::int32_t onLift = 0;
    Lift* lift = nullptr;
    std::int32_t liftOffsetX = 0, liftOffsetY = 0;
    std::int32_t prevLiftOffsetX = 0, prevLiftOffsetY = 0;
    std::array<VisitedRecord, kVisitedRecords> visited{};
    // TurnAround has turned once: lastTurnTime holds a time.
    bool hasTurned = false;

protected:
    // Logs a broken invariant and hurts the thinking creature by its own hit points.
    void Assertion(const char* text);
};

// The hero (owned: CreateCreature replaces it, FreeHeroCreature deletes it).
extern Creature* HeroCreature;
// The creature whose think runs.
extern Creature* ThinkingCreature;
void SetHeroCreature(std::unique_ptr<Creature> hero);
void FreeHeroCreature();

// The 32 creature slots of a level (Level::creatures), which owns them.
using CreatureSlots = std::array<std::unique_ptr<Creature>, 32>;
CreatureSlots& LevelCreatures(Level& level);
// Deletes the creatures of every loaded level.
void FreeAllLevelCreatures();
// Among the level's living non-hero creatures of side, the one nearest to (x, y); with
// side 0 the hero (in this level and alive) is the starting candidate.
Creature* FindNearestCreature(Level& level, int x, int y, int side);
// One frame of a level's creatures: each living slot (and the hero when it is in this
// level) gets the frame time and thinks; creatures whose type became -1 are deleted.
void ThinkLevelCreatures(Level& level, std::uint32_t frameTime);
