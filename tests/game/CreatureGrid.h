#pragma once
// Hand-made collision grids for creature tests: rectangles of one kind of cell placed as
// element instances of a level, the grid rebuilt after each.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/AnimationSet.h"
#include "Engine/Log.h"
#include "Engine/Random.h"
#include "game/Creature.h"
#include "game/GameState.h"
#include "game/Level.h"
#include "game/Panel.h"

namespace creaturegrid {

enum class Cell { Solid, Ladder, Water, Hazard };

// Columns c0..c1 and rows r0..r1 of level, inclusive, become kind.
inline void Fill(Level& level, Cell kind, int c0, int r0, int c1, int r1) {
    for (ElementInstance& e : level.elements) {
        if (e.flags & kInstanceInUse)
            continue;
        e.flags = kInstanceInUse;
        e.x = c0 * 16;
        e.y = r0 * 16;
        e.width = (c1 - c0 + 1) * 16;
        e.height = (r1 - r0 + 1) * 16;
        if (kind == Cell::Solid)
            e.flags |= kInstanceSolid;
        if (kind == Cell::Ladder)
            e.flags |= kInstanceLadder;
        if (kind == Cell::Water)
            e.water = 1;
        if (kind == Cell::Hazard)
            e.water = 1, e.hazard = 10;  // lava
        level.BuildCollisionGrid();
        return;
    }
    FAIL() << "no free element";
}

// Level 0 as an empty grid with the log captured; creatures, the hero and the levels are
// freed afterwards.
class CreatureGridTest : public ::testing::Test {
protected:
    Level* level = nullptr;
    std::string log;
    AnimationSet set;

    void SetUp() override {
        LogSetDebugSinkForTest([this](const char* text) { log += text; });
        LevelTable[0] = std::make_unique<Level>(0);
        level = LevelTable[0].get();
        CurrentLevel = nullptr;
        GameState = GameStateRecord{};
        ClearFloatingNumbers();
        SeedRand(1);
    }
    void TearDown() override {
        ClearFloatingNumbers();
        FreeHeroCreature();
        FreeAllLevelCreatures();
        FreeAllLevels();
        LogSetDebugSinkForTest(nullptr);
    }
};

}  // namespace creaturegrid
