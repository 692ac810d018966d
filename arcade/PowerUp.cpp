#include "arcade/PowerUp.h"

CursorList<PowerUpCapsule> CapsuleList;
PowerUpDef* PowerUpDefs[kPowerUpIds] = {};

PowerUpCapsule::PowerUpCapsule() {
    kind = KIND_CAPSULE;
}

PowerUpDef* FindPowerUpDef(int id) {
    return id >= 0 && id < kPowerUpIds ? PowerUpDefs[id] : nullptr;
}
