#pragma once
// Power-ups: their definitions (the POWER_UPS section of a screen configuration, one record
// per id for the whole run), the running stage's drop bag that exploding aliens draw from,
// and the falling capsules that ships catch. The effect of a catch is
// PlayerShip::ApplyPowerUp; the chain and the atoms it builds run in WreckingBall.cpp.
//
// Random draws go through the runtime generator (Random.h). One game thread uses all of
// this; nothing is locked.
#include <cstdint>
#include <string_view>

#include "arcade/Audio.h"
#include "arcade/Bullet.h"
#include "arcade/CursorList.h"
#include "arcade/GameObject.h"
#include "arcade/MarkupTag.h"

inline constexpr int kPowerUpDefCount = 22;  // indexed by id, 0 .. 21
inline constexpr int kPowerUpTextSize = 32;  // terminating zero included
inline constexpr int kMaxShipBullets = 10;
inline constexpr int kMaxLives = 8;
inline constexpr float kCapsuleFloorY = -5.774741f;  // a capsule below it has fallen out

struct PowerUpDef {
    std::int32_t id = 0;
    std::int32_t model = 0;  // of the falling capsule
    std::int32_t bulletModel = 0;
    std::int32_t points = 0;
    SampleEntry* spawnSound = nullptr;
    SampleEntry* catchSound = nullptr;
    SampleEntry* bounceSound = nullptr;
    char fontName[kPowerUpTextSize] = {};
    char text[kPowerUpTextSize] = {};
};

// Zeroed at start; each POWER_UPS section overwrites the records it names.
extern PowerUpDef PowerUpDefs[kPowerUpDefCount];
// The record of an id; null outside 0 .. 21.
PowerUpDef* FindPowerUpDef(int id);
// The sound fields of every record become null: the sample cache is about to be freed, or
// has been.
void ClearPowerUpSounds();
// Every record zeroed again (tests).
void ResetPowerUpDefs();

// The loader's POWER_UPS tag: reads the power-up tags after position up to "/POWER_UPS" or
// the end of the text, filling the current stage's bag from slot 0. Without a stage only the
// records are filled.
void ReadPowerUpList(std::string_view position, MarkupTag& tag);
// When tag's name is name: fills record id from the tag and puts it into up to FREQUENCY
// further bag slots of the current stage from slot count on (count counts them), true.
// False, and nothing changed, for another name.
bool ReadPowerUpDef(const MarkupTag& tag, std::string_view name, int id, int& count);

// A falling capsule: its GameObject part first, then its links and its power-up.
struct PowerUpCapsule : GameObject {
    PowerUpCapsule* next = nullptr;  // links in CapsuleList
    PowerUpCapsule* prev = nullptr;
    std::int32_t powerUpId = 1;

    // kind 3, thrown up to 2.5 sideways and up to 4.95 upward (two runtime draws, x first).
    PowerUpCapsule();
    // One tick: gravity, motion, the side walls (with the bounce sound) and the spin; false
    // when the capsule has fallen out of the arena.
    bool Update();
};

extern CursorList<PowerUpCapsule> CapsuleList;

// One tick of every capsule; those fallen out are deleted. The cursor ends on the first.
void UpdateCapsules();
