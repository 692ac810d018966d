#pragma once
// Power-up definitions and the falling capsules that carry them: the records the aliens,
// the ships and the stage share. Only the fields those use so far are here; capsules are
// made by exploding aliens from the stage's drop bag.
#include <cstdint>

#include "arcade/Audio.h"
#include "arcade/CursorList.h"
#include "arcade/GameObject.h"

inline constexpr int kPowerUpIds = 32;

struct PowerUpDef {
    PowerUpDef* next = nullptr;
    PowerUpDef* prev = nullptr;
    std::int32_t id = 0;  // the power-up's bit in a ship's powerUps
    std::int32_t model = -1;
    std::int32_t bulletModel = -1;  // the bullets of a weapon power-up; -1 none
    std::int32_t points = 0;
    SampleEntry* spawnSound = nullptr;
    SampleEntry* catchSound = nullptr;
};

// A falling capsule: its GameObject part first, then its links and its power-up.
struct PowerUpCapsule : GameObject {
    PowerUpCapsule* next = nullptr;
    PowerUpCapsule* prev = nullptr;
    std::int32_t id = 0;
    PowerUpDef* def = nullptr;

    PowerUpCapsule();  // kind 3
};

extern CursorList<PowerUpCapsule> CapsuleList;

// The definition of each power-up id, or null while none is known.
extern PowerUpDef* PowerUpDefs[kPowerUpIds];
PowerUpDef* FindPowerUpDef(int id);
