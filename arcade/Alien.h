#pragma once
// Alien definitions: the Alien record with its three flight paths of points and its two
// step tracks, the reader of an ALIEN tag with its STAGE and POINT children, and the copy
// that lets a definition start from an earlier one and then shift, rotate or mirror it.
//
// The loader appends a new Alien to the current stage's alien list and calls
// ReadDefinition on it; the earlier aliens of an alien are those before it in that list
// (its prev chain). Reading keeps two counts of the current stage, the alien count and the
// member count of each cluster, which the stage hands over through SetAlienStageHooks.
//
// One game thread uses all of this; nothing is locked.
#include <cstdint>
#include <string_view>

#include "arcade/CursorList.h"
#include "arcade/GameObject.h"
#include "arcade/MarkupTag.h"

// The step flags: bit n of a step's 64-bit flag word (bits 32 .. 39 in flagsHigh).
enum AlienStepBit : int {
    ALIEN_DELETING = 0,
    ALIEN_WAITING = 1,
    ALIEN_NULL = 2,
    ALIEN_ATTACKING = 3,
    ALIEN_SETTLING = 4,
    ALIEN_DIVING = 5,
    ALIEN_DRIFTING = 6,
    ALIEN_EXPLODING = 7,
    ALIEN_BOUNCING = 8,
    ALIEN_BULLET_BOUNCING = 9,
    ALIEN_AVOIDING = 10,
    ALIEN_DODGING = 11,
    ALIEN_SUCKING = 12,
    ALIEN_DEPENDING = 13,
    ALIEN_FLASH = 14,
    ALIEN_DEADLY = 15,
    ALIEN_HIT_OTHER_ALIENS = 16,
    ALIEN_KILL_SHIP = 17,
    ALIEN_KILLED_BY_SHIP = 18,
    ALIEN_INVINCIBLE = 19,
    ALIEN_PASS_THROUGH = 20,
    ALIEN_ALLIED = 21,
    ALIEN_HARMLESS = 22,
    ALIEN_INERT = 23,
    ALIEN_BACK_1 = 24,
    ALIEN_BACK_2 = 25,
    ALIEN_BACK_3 = 26,
    ALIEN_BACK_4 = 27,
    ALIEN_BACK_5 = 28,
    ALIEN_DEFORMING = 29,
    ALIEN_FANNING = 30,
    ALIEN_DEC_MODEL_3 = 31,  // model index - 4
    ALIEN_DEC_MODEL = 32,
    ALIEN_INC_MODEL = 33,
    ALIEN_INC_MOVEMENT = 34,
    ALIEN_ADVANCE_PARENT = 35,
    ALIEN_FIRING_AT_SHIP = 36,
    ALIEN_FIRING_BOMBS = 37,
    ALIEN_FIRING_DOWN = 38,
    ALIEN_FIRING_DIRECTIONAL = 39,
};
inline constexpr int kStepFlagCount = 40;

// The mask of one step flag.
constexpr std::uint64_t StepFlag(AlienStepBit bit) {
    return std::uint64_t{1} << bit;
}
// A step's flag word, and setting it.
inline std::uint64_t StepFlags(const AlienStep& step) {
    return (std::uint64_t{step.flagsHigh} << 32) | step.flagsLow;
}
inline void SetStepFlags(AlienStep& step, std::uint64_t flags) {
    step.flagsLow = static_cast<std::uint32_t>(flags);
    step.flagsHigh = static_cast<std::uint32_t>(flags >> 32);
}

// The bit of a flag name ("ALIEN_ATTACKING" ...), exact comparison; -1 for any other text
// and for null.
int StepFlagBit(const char* name);

// How a path point rolls the alien (GameObject::Orient). 6 has no name: the ship's roll.
enum RotateType : std::int32_t {
    ROTATE_X_TWIST = 0,
    ROTATE_X_SIN = 1,
    ROTATE_X_MATCH_Z = 2,
    ROTATE_FACE_USER = 3,
    ROTATE_FACE_SHIP = 4,
    ROTATE_SIN = 5,
    ROTATE_SHIP = 6,
    ROTATE_X_NONE = 7,
};
// The value of a ROTATE_TYPE name, exact comparison; -1 for any other text and for null.
int RotateTypeValue(const char* name);

inline constexpr float AlienMaxSpeed = 9.5f;
inline constexpr float kDefaultRotationSpeed = 0.005f;  // radians per tick of the spin phase
inline constexpr int kAlienNameSize = 32;               // terminating zero included
inline constexpr int kClusterLimit = 31;                // cluster numbers 1 .. 31
inline constexpr float kNormalDifficultyFactor = 4.0f;

struct PathPoint {
    PathPoint* next = nullptr;
    PathPoint* prev = nullptr;
    float x = 0, y = 0, z = 0;
    float radius = 0;        // how close counts as arrived, per axis
    float acceleration = 0;  // steering strength toward the point
    float speed = 0;         // the flight speed
    float rotationSpeed = kDefaultRotationSpeed;
    std::int32_t rotateType = ROTATE_X_TWIST;
};

// A flight path: its points, the cursor on the point being flown to, and a direction that
// path following adds into the alien's heading.
struct AlienPath {
    CursorList<PathPoint> points;
    float xdir = 0, ydir = 0, zdir = 0;

    // Rotates x and y of every point about the origin by whole degrees; the directions and
    // the cursor stay.
    void Rotate(int degrees);
    // Adds dx, dy to x and y of every point; the cursor stays.
    void Offset(float dx, float dy);
};

struct Alien : GameObject {
    Alien* next = nullptr;  // the stage's alien list, later the AlienList
    Alien* prev = nullptr;
    Alien* parent = nullptr;  // PARENT: the alien this one rides on, or null
    std::int32_t hasChildren = 0;
    std::uint32_t settleDuration = 0;  // ticks the current settling step lasts
    std::uint32_t dormantTicks = 0;
    std::int32_t settleTime = 0;  // 0: settle forever
    std::int32_t settleVariance = 1;
    std::int32_t fireFrequency = 0;  // 0: never fires
    std::int32_t rotated = 0;        // degrees applied to every point read after ROTATED
    std::int32_t xFlip = 0;
    std::int32_t yFlip = 0;
    std::int32_t diveFrequency = 0;  // stored and copied only
    std::int32_t track = 0;          // the track the step interpreter runs
    std::uint32_t avoidSoundTick = 0;
    AlienPath attackPath;
    AlienPath settlePath;
    AlienPath divePath;
    char name[kAlienNameSize] = {};
    // Every alien in existence is on one chain of its own, apart from the lists, so that a
    // parent going away can clear its children's `parent` whichever list they are on: the
    // lists unlink an element before destroying it, so its own links lead nowhere then.
    Alien* liveNext = nullptr;
    Alien* livePrev = nullptr;

    Alien();
    // Every alien that rides on this one loses its parent; then the paths are emptied and
    // the GameObject part goes.
    ~Alien();
    Alien(const Alien&) = delete;
    Alien& operator=(const Alien&) = delete;

    // Reads the ALIEN tag in tag, then its children from cursor (the text behind the tag)
    // up to "/ALIEN" or the end of the text; tag is reused for the children.
    void ReadDefinition(std::string_view cursor, MarkupTag& tag);
    // One STAGE child: sets cluster, sound and a flag of steps[BANK][NUMBER].
    void ReadStep(const MarkupTag& tag);
    // Going back from prev, the first alien named name (case-sensitive); null when none.
    Alien* FindEarlierByName(const char* name) const;

    // One logic tick of flight toward the path's current point (Geometry.cpp). 0 when the
    // last point was reached (the cursor is then on the first point again) or the path has
    // no points; else 1.
    int FollowPath(AlienPath& path);

    // The step interpreter (AlienSteps.cpp). RunSteps: one tick of both tracks, track 1
    // first; 0 when the alien is to be deleted. Kill(0) explodes it now, Kill(1) on its next
    // tick. FireBullet: one enemy bullet in front of BulletList's cursor, 1 when made.
    int RunSteps();
    void Kill(int mode);
    int FireBullet();
    void StepAttacking();
    void StepSettling();
    void StepDiving();
    void StepDrifting();
    void StepWaiting();
    void StepExploding();
    void StepBouncing();
    void StepAvoiding();
    void StepDodging(int mode);
    void StepBulletBouncing();
    void StepDepending();
    void StepDeforming();
    void StepTouchAliens(int mode);
    void StepKillShip();
    void StepFanning();
    void StepFiringAtShip();
    void StepFiringBombs();
    void StepFiringDown();
    void StepFiringDirectional();
};

// Deep copy of a definition: the object fields, the alien fields and the three paths; the
// copied steps' clusters are counted in the current stage. Not copied: name,
// avoidSoundTick, the links, and the object's pointer, angle speeds, sinus, highlight,
// link, rest vertices and chain.
void CopyAlien(const Alien& source, Alien& target);
void CopyAlienFields(const Alien& source, Alien& target);
void CopyAlienPath(const AlienPath& source, AlienPath& target);
void CopyPathPoint(const PathPoint& source, PathPoint& target);

// What alien reading needs of the level stage: the current stage's alien count and its
// cluster member counts (32 entries, index = cluster number), and the game's
// DifficultyFactor. An unset entry, or a null answer, means no stage (nothing is counted)
// or a factor of 4.0.
struct AlienStageHooks {
    std::int32_t* (*alienCount)() = nullptr;
    std::int32_t* (*clusterMembers)() = nullptr;
    float (*difficultyFactor)() = nullptr;
};
void SetAlienStageHooks(const AlienStageHooks& hooks);
