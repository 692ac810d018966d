/*
 * Joins the arena's object lists to the parts of the game that drive them, through tables of
 * function pointers. ConnectArena installs the callbacks; the loader then fills a stage's own
 * alien list, and activating the stage moves those aliens into AlienList, where ticking, drawing
 * and removal find them. Explosions reach the stage's counters through the single runningStage
 * record, which counts only while ExplosionStageState points at it. That record holds pointers
 * into the stage, so draining the stage detaches it again.
 */
#include "arcade/ArenaLists.h"

#include "arcade/AlienSteps.h"
#include "arcade/Bullet.h"
#include "arcade/Debris.h"
#include "arcade/FrameLoop.h"
#include "arcade/Geometry.h"
#include "arcade/InputPoll.h"
#include "arcade/LevelStage.h"
#include "arcade/ModelRegistry.h"
#include "arcade/PlayerShip.h"
#include "arcade/PowerUp.h"
#include "arcade/SceneObject.h"
#include "arcade/ScreenConfig.h"
#include "arcade/TextEffect.h"

namespace {

// Points at the running stage's counters.
ExplosionStage runningStage;

// Looked up through the cursor on every call, because another stage may be current by then; null
// while there is no stage.
std::int32_t* StageAlienCount() {
    return StageList.current ? &StageList.current->alienCount : nullptr;
}

std::int32_t* StageClusterMembers() {
    return StageList.current ? StageList.current->clusterMembers : nullptr;
}

float CurrentDifficulty() {
    return DifficultyFactor;
}

// One alien without the inert flag is enough for true; an empty list gives false. The walk follows
// the links and leaves the cursor alone.
bool AliensGoOn() {
    for (const Alien* alien = AlienList.first; alien != nullptr; alien = alien->next) {
        if (!StepHas(*alien, 0, ALIEN_INERT))
            return true;
    }
    return false;
}

// Waiting aliens vanish without an explosion; the others explode first and are then deleted.
void RemoveAliens() {
    while (AlienList.GoHead()) {
        Alien& alien = *AlienList.current;
        if (!StepHas(alien, 0, ALIEN_WAITING))
            alien.Explode(1.0f);
        // DeleteCurrent takes whatever the cursor rests on, so the cursor returns to the first
        // alien in case Explode moved it.
        AlienList.GoHead();
        AlienList.DeleteCurrent();
    }
}

bool OthersAlive() {
    return DebrisEndedCount != 0 || !CapsuleList.Empty() || !BulletList.Empty();
}

// The ships outlive this call, which is why their bullet counts are set by hand.
void DrainGlobalLists() {
    AlienList.Clear();
    CapsuleList.Clear();
    BulletList.Clear();
    // Bullets removed here never reach the bullet pass that counts them back.
    for (PlayerShip* ship = ShipList.first; ship != nullptr; ship = ship->next)
        ship->liveBullets = 0;
}

void DrainStageLists(LevelStage& stage) {
    stage.aliens.Clear();
    // The killCount address tells which stage the record serves. If another stage was activated
    // before this one is drained, the record already belongs to that stage and must stay.
    if (ExplosionStageState == &runningStage && runningStage.killCount == &stage.killCount) {
        ExplosionStageState = nullptr;
        runningStage = ExplosionStage{};
    }
}

// On false, x and y keep the caller's values.
bool CurrentShipPosition(float& x, float& y) {
    const PlayerShip* ship = ShipList.current;
    if (ship == nullptr)
        return false;
    x = *ship->posX;
    y = *ship->posY;
    return true;
}

void ClearStage() {
    AlienList.Clear();
    TextList.Clear();
}

bool ShipPresent() {
    return ShipList.current != nullptr;
}

// Power-up 17, for example, sets bit 17 (0x20000) before ApplyPowerUp runs, so that call already
// finds it in powerUps. Without a ship nothing happens.
void GiveWeapon(int powerUp) {
    if (PlayerShip* ship = ShipList.current) {
        ship->powerUps |= PowerUpMask(powerUp);
        ship->ApplyPowerUp(powerUp);
    }
}

bool SceneObjectsEmpty() {
    return SceneObjectList.Empty();
}

}  // namespace

void AddStageAlien(std::string_view position, MarkupTag& tag) {
    LevelStage* stage = StageList.current;
    if (stage == nullptr)
        return;  // no stage to hold it
    stage->aliens.AddTail();
    // AddTail left the cursor on the new alien, so current is the one to fill.
    stage->aliens.current->ReadDefinition(position, tag);
}

void AddShip(std::string_view position, MarkupTag& tag) {
    ShipList.AddTail();
    ShipList.current->ReadDefinition(position, tag);
}

void ActivateArenaLists(LevelStage& stage) {
    // Appends behind any aliens still in AlienList and leaves the stage's own list empty.
    AlienList.TakeChain(stage.aliens);
    for (const Alien* alien = AlienList.first; alien != nullptr; alien = alien->next) {
        const int m = alien->model;
        // An index outside the registry names no model to rescale.
        if (m < 0 || m >= ModelRegistryCount)
            continue;
        const ModelRegistryEntry& entry = ModelRegistry[m];
        // The factor undoes the present scale: at scaleFactor 2.0 with startScale 1.0 it is 0.5. A
        // scaleFactor of 0 is left out because it would be the divisor.
        if (entry.scaleFactor != entry.startScale && entry.scaleFactor != 0.0f)
            ScaleModel(m, entry.startScale / entry.scaleFactor, 0.0f);
    }
    // An empty AlienList takes over the stage's cursor, which AddStageAlien left on the last alien
    // added.
    AlienList.GoHead();
    runningStage.clusterMembers = stage.clusterMembers;
    // Points into the stage, which must therefore stay alive until DrainStageLists lets go of it.
    runningStage.killCount = &stage.killCount;
    runningStage.scoreFontName = stage.scoreFont ? stage.scoreFont->name : nullptr;
    ExplosionStageState = &runningStage;
}

void AddArenaToDrawList() {
    for (Alien* alien = AlienList.first; alien != nullptr; alien = alien->next) {
        if (!StepHas(*alien, 0, ALIEN_WAITING))
            alien->AddToDrawList();
    }
    for (PlayerShip* ship = ShipList.first; ship != nullptr; ship = ship->next) {
        // A ship in any other blink phase takes its atoms and chain links out of the picture with
        // it.
        if (ship->blinkPhase != 0)
            continue;
        ship->AddToDrawList();
        for (GameObject* atom = ship->atoms.first; atom != nullptr; atom = atom->next)
            atom->AddToDrawList();
        for (ChainLink* link = ship->children.first; link != nullptr; link = link->next)
            link->AddToDrawList();
    }
    for (PowerUpCapsule* capsule = CapsuleList.first; capsule != nullptr; capsule = capsule->next)
        capsule->AddToDrawList();
    for (Bullet* bullet = BulletList.first; bullet != nullptr; bullet = bullet->next)
        bullet->AddToDrawList();
    AddDebrisToDrawList();
}

void ConnectArena() {
    AlienStageHooks alienHooks;
    alienHooks.alienCount = StageAlienCount;
    alienHooks.clusterMembers = StageClusterMembers;
    alienHooks.difficultyFactor = CurrentDifficulty;
    SetAlienStageHooks(alienHooks);

    // Read, changed and written back, so entries that were installed earlier and are not named
    // here survive. The frame, loader and input tables below are treated the same way.
    LevelStageHooks stage = GetLevelStageHooks();
    stage.tickShips = TickShips;
    stage.updateAliens = UpdateAliens;
    stage.updateBullets = UpdateBullets;
    stage.tickSceneObjects = TickSceneObjects;
    stage.activateLists = ActivateArenaLists;
    stage.aliensGoOn = AliensGoOn;
    stage.removeAliens = RemoveAliens;
    stage.othersAlive = OthersAlive;
    stage.drainGlobalLists = DrainGlobalLists;
    stage.drainStageLists = DrainStageLists;
    stage.drainShips = ClearShipsAndSounds;
    stage.updateCapsules = UpdateCapsules;
    SetLevelStageHooks(stage);

    FrameLoopHooks frame = GetFrameLoopHooks();
    frame.buildDrawList = AddArenaToDrawList;
    SetFrameLoopHooks(frame);

    ScreenConfigHandlers loader = GetScreenConfigHandlers();
    loader.alien = AddStageAlien;
    loader.ship = AddShip;
    loader.powerUps = ReadPowerUpList;
    SetScreenConfigHandlers(loader);

    SetGeometryHooks({CurrentShipPosition});

    InputPollHooks input = GetInputPollHooks();
    input.clearStage = ClearStage;
    input.shipPresent = ShipPresent;
    input.giveWeapon = GiveWeapon;
    input.sceneObjectsEmpty = SceneObjectsEmpty;
    SetInputPollHooks(input);
}

// Puts the alien and geometry hooks back to their defaults; the stage, frame, loader and input
// hooks stay installed.
void ResetArena() {
    AlienList.Clear();
    CapsuleList.Clear();
    BulletList.Clear();
    ShipList.Clear();
    ShipDefaults = ShipDefaultValues{};
    ResetPowerUpDefs();
    ExplosionStageState = nullptr;
    runningStage = ExplosionStage{};
    SetShipClock(nullptr);
    SetAlienStageHooks({});
    SetGeometryHooks({});
}
