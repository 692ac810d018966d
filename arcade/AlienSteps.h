#pragma once
// The running aliens: AlienList, the per-tick step interpreter over it (the members of Alien
// declared in Alien.h, code in AlienSteps.cpp) and the small step queries that bullets, ships
// and the stage share.
//
// Random draws go through the runtime generator (Random.h). One game thread uses all of
// this; nothing is locked.
#include <cstdint>

#include "arcade/Alien.h"
#include "arcade/CursorList.h"

// The aliens of the running stage; LevelStage::Activate moves the stage's aliens here.
extern CursorList<Alien> AlienList;

// Most restarts of one track's pass within one tick by its back-jumps; further back-jumps
// wait for the next tick.
inline constexpr int kMaxPassRestarts = 24;

// One logic tick of every alien, in list order; an alien whose steps say so is deleted and
// the walk goes on with the one that followed it. The cursor ends on the first alien.
void UpdateAliens();

// The current step of a track (its index held to 0 .. 23).
const AlienStep& CurrentStep(const GameObject& object, int track);
AlienStep& CurrentStep(GameObject& object, int track);
// The current step of the track has the flag.
bool StepHas(const GameObject& object, int track, AlienStepBit bit);
// Sets the advance bit of the track: it moves on at its next pass.
void AdvanceTrack(GameObject& object, int track);

// Whole degrees for the sine and cosine tables: truncated toward zero, then brought into
// 0 .. 359 (a non-finite angle gives 0).
int TableDegrees(float degrees);
