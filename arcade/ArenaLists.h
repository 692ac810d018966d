#pragma once
// The lists of the arena (aliens, ships, bullets, capsules, scene objects) joined to the
// level stage, the frame loop's draw list, the configuration loader, the input poll and the
// explosions.
//
// One game thread uses all of this; nothing is locked.
#include <string_view>

#include "arcade/MarkupTag.h"

struct LevelStage;

// The loader's ALIEN tag: a new alien at the end of the current stage's alien list reads its
// definition; skipped before the first LEVEL.
void AddStageAlien(std::string_view position, MarkupTag& tag);
// The loader's SHIP tag: a new ship at the end of ShipList reads its definition.
void AddShip(std::string_view position, MarkupTag& tag);

// The stage's aliens move into AlienList, their models go back to their start scale, and the
// explosions count into the stage's own fields.
void ActivateArenaLists(LevelStage& stage);

// The draw list's groups after the scene objects: aliens that are not waiting, ships in blink
// phase 0 with their atoms and chains, capsules, bullets, then the debris shards.
void AddArenaToDrawList();

// Connects everything above; after ConnectLevelStages.
void ConnectArena();

// Empties every arena list and forgets the ship defaults (tests).
void ResetArena();
