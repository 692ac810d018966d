// The weapons a ship carries: the wrecking ball (a chain of nine links and a mace hanging on
// a rope of four ship radii) and the atoms orbiting the ship, with their hits on aliens.
#include <cmath>
#include <cstring>

#include "arcade/AlienSteps.h"
#include "arcade/FrameLoop.h"
#include "arcade/LevelStage.h"
#include "arcade/Maths.h"
#include "arcade/ModelRegistry.h"
#include "arcade/PlayerShip.h"
#include "arcade/Random.h"

namespace {

constexpr int kChainLinks = 10;
constexpr int kMaceIndex = kChainLinks - 1;
constexpr float kRopeRadii = 4.0f;  // the rope's length in ship radii
constexpr float kMaceGravity = 5.0f * Gravity;
constexpr float kSpeedPerMove = 1023.1f;
constexpr float kDegreesToRadians = 3.14159265f / 180.0f;
constexpr int kAtomsPerCatch = 3;
constexpr float kAtomDegreesPerTick = 1.5f;
constexpr const char* kAtomModels[] = {"atomr", "atomg", "atomb"};

bool LastTickOfFrame() {
    return TickIndex == FrameTicks - 1;
}

// -1.0 .. 0.98 from one runtime draw.
float RandomTilt() {
    return static_cast<float>(RuntimeRand() % 100 - 50) * 0.02f;
}

// Every alien the weapon touches dies on its next tick, unless it is exploding or being
// deleted already, invincible, or the red boing. The alien list's cursor ends on the first.
void KillTouchedAliens(const GameObject& weapon, float scaleWeapon, float scaleAlien) {
    for (Alien* alien = AlienList.first; alien != nullptr; alien = alien->next) {
        if (weapon.Collides(*alien, scaleWeapon, scaleAlien) == 0)
            continue;
        if (StepHas(*alien, 1, ALIEN_DELETING) || StepHas(*alien, 1, ALIEN_INVINCIBLE) ||
            StepHas(*alien, 1, ALIEN_EXPLODING))
            continue;
        if (std::strncmp(alien->name, "red boing", kAlienNameSize) == 0)
            continue;
        alien->Kill(1);
    }
    AlienList.GoHead();
}

}  // namespace

bool ChainLink::Update() {
    speed[1] -= kMaceGravity;
    const float oldX = *posX;
    const float oldY = *posY;
    *posX += speed[0] / 1024.0f;
    *posY += speed[1] / 1024.0f;

    if (this == mace && anchor != nullptr && SpheresTouch(*anchor, 0.0f, kRopeRadii) == 0) {
        // Outside the rope: back onto its circle, moving as it actually moved.
        const GameObject& ship = *anchor;
        const float a = VectorAngleDeg(*posX - *ship.posX, *posY - *ship.posY) * kDegreesToRadians;
        const float rope = kRopeRadii * ship.radius;
        *posX = *ship.posX + rope * std::cos(a);
        *posY = *ship.posY + rope * std::sin(a);
        const float moved = VectorLength(*posX - oldX, *posY - oldY);
        const float b = VectorAngleDeg(*posX - oldX, *posY - oldY) * kDegreesToRadians;
        speed[0] = moved * kSpeedPerMove * std::cos(b);
        speed[1] = moved * kSpeedPerMove * std::sin(b);
    }
    if (this == firstLink && anchor != nullptr) {
        *posX = *anchor->posX;
        *posY = *anchor->posY;
    }
    const int i = Index();
    if (i < 1 || i >= kMaceIndex || anchor == nullptr || next == nullptr || mace == nullptr ||
        firstLink == nullptr)
        return true;

    // Hung between its neighbours, one own radius from each.
    const GameObject& previous = *anchor;
    const int a1 = DegreeIndex(VectorAngleDeg(*posX - *previous.posX, *posY - *previous.posY));
    const int a2 = DegreeIndex(VectorAngleDeg(*posX - *next->posX, *posY - *next->posY));
    const float p1x = *previous.posX + radius * CosTable[a1];
    const float p1y = *previous.posY + radius * SinTable[a1];
    const float p2x = *next->posX + radius * CosTable[a2];
    const float p2y = *next->posY + radius * SinTable[a2];
    *posX = (p1x + p2x) / 2.0f;
    *posY = (p1y + p2y) / 2.0f;
    speed[0] = mace->speed[0];
    speed[1] = mace->speed[1];

    // Drawn toward the line from the first link to the mace, the more the tighter the rope.
    // A ship without a radius has no rope to compare with: the links stay where they hang.
    const GameObject* ship = mace->anchor;
    const double rope = ship != nullptr ? double(kRopeRadii) * ship->radius : 0.0;
    const double whole = std::pow(rope, 6.0);
    if (!(whole > 0.0) || !std::isfinite(whole))
        return true;
    const double d = VectorLength(*mace->posX - *firstLink->posX, *mace->posY - *firstLink->posY);
    const double w = std::pow(d, 6.0) / 48.0;
    const double lineX =
        (i * double(*mace->posX) + (kMaceIndex - i) * double(*firstLink->posX)) / kMaceIndex;
    const double lineY =
        (i * double(*mace->posY) + (kMaceIndex - i) * double(*firstLink->posY)) / kMaceIndex;
    *posX = static_cast<float>((w * lineX + (whole - w) * *posX) / whole);
    *posY = static_cast<float>((w * lineY + (whole - w) * *posY) / whole);
    return true;
}

void PlayerShip::AddWreckingBall() {
    ChainLink* first = nullptr;
    ChainLink* previous = nullptr;
    for (int i = 0; i < kChainLinks; ++i) {
        children.AddTail();
        ChainLink& link = *children.current;
        *link.posX = *posX;
        *link.posY = *posY;
        *link.posZ = *posZ;
        link.model = FindModel("link");
        link.ComputeRadius();
        link.anchor = previous != nullptr ? static_cast<GameObject*>(previous) : this;
        link.SetIndex(i);
        if (i == kMaceIndex) {
            link.model = FindModel("mace");
            link.anchor = this;
            // The mace's own sphere and mesh are what hit the aliens.
            link.ComputeRadius();
        }
        if (first == nullptr)
            first = &link;
        previous = &link;
    }
    for (ChainLink* link = first; link != nullptr; link = link->next) {
        link->firstLink = first;
        link->mace = previous;
    }
}

void PlayerShip::AddAtoms() {
    for (int i = 0; i < kAtomsPerCatch; ++i) {
        atoms.AddTail();
        GameObject& atom = *atoms.current;
        atom.model = FindModel(kAtomModels[i % 3]);
        atom.temp2[0] = static_cast<float>(i);
        const float a = RandomTilt();
        atom.temp1[0] = a;
        atom.temp1[1] = 1.0f - std::fabs(a);
        atom.temp1[2] = RandomTilt();
        atom.ComputeRadius();
    }
}

void PlayerShip::UpdateWreckingBall() {
    for (ChainLink* link = children.first; link != nullptr; link = link->next) link->Update();
    if (!LastTickOfFrame())
        return;
    for (ChainLink* link = children.first; link != nullptr; link = link->next) {
        const GameObject& anchor = link->anchor != nullptr ? *link->anchor : *this;
        if (link->next != nullptr) {
            link->Orient(*link->next->posX - *anchor.posX, *link->next->posY - *anchor.posY, 0.0f,
                         0.0f, 0, 0.5f);
            continue;
        }
        // Only the last link of the list hits.
        link->Orient(*link->posX - *anchor.posX, *link->posY - *anchor.posY, 0.0f, 0.006f, 0, 0.5f);
        KillTouchedAliens(*link, 0.6f, 0.6f);
    }
}

void PlayerShip::UpdateAtoms() {
    if (!LastTickOfFrame())
        return;
    for (GameObject* atom = atoms.first; atom != nullptr; atom = atom->next) {
        // A long frame adds many turns at once: the whole angle is brought back into range.
        float angle = std::fmod(
            atom->angle[0] + static_cast<float>(FrameTicks - 1) * kAtomDegreesPerTick, 360.0f);
        if (!std::isfinite(angle))
            angle = 0.0f;
        if (angle < 0.0f)
            angle += 360.0f;
        atom->angle[0] = angle;
        const int t = DegreeIndex(angle);
        const float s = SinTable[t];
        const float k = CosTable[t];
        *atom->posX = *posX + (k - s) * atom->temp1[0];
        *atom->posY = *posY + (s + k) * atom->temp1[1];
        *atom->posZ = *posZ + (s + k) * atom->temp1[2];
        KillTouchedAliens(*atom, 1.0f, 0.8f);
    }
}
