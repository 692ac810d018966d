/*
 * Places creatures on a level by hand and steps their thinking directly. Add and AddHero give
 * ownership to a level slot or the hero slot and return a reference, valid only while that
 * creature stays there. Think then runs the creature against the shared animation set.
 */
#pragma once
// Monsters over a hand-made grid: species added to level 0 with a small body at a spawn
// point, a plain hero, and thinks run through the fixture's animation set.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "game/CreatureGrid.h"
#include "game/Monster.h"

namespace monsterfixture {

class MonsterGridTest : public creaturegrid::CreatureGridTest {
protected:
    void Solid(int c0, int r0, int c1, int r1) {
        creaturegrid::Fill(*level, creaturegrid::Cell::Solid, c0, r0, c1, r1);
    }
    template <class T>
    T& Add(int x, int y) {
        for (auto& slot : LevelCreatures(*level)) {
            if (slot)
                continue;
            auto c = std::make_unique<T>();
            c->width = 16;
            c->height = 32;
            c->x = c->prevX = c->spawnX = x;
            c->y = c->prevY = c->spawnY = y;
            c->pParentLevel = level;
            c->now = 10000;
            // The toggle time starts 90000 past now; a test that wants the toggle to come due sets
            // it below now, for example to 5000.
            c->modeToggleTime = 100000;
            T& ref = *c;
            slot = std::move(c);
            return ref;
        }
        throw std::runtime_error("level full");
    }
    Creature& AddHero(int x, int y) {
        auto hero = std::make_unique<Creature>(1);
        hero->width = 16;
        hero->height = 32;
        hero->x = hero->prevX = x;
        hero->y = hero->prevY = y;
        hero->pParentLevel = level;
        hero->side = 0;
        hero->hp = hero->maxHp = 100;
        Creature& ref = *hero;
        SetHeroCreature(std::move(hero));
        return ref;
    }
    void Think(Creature& c, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // Set again on each pass, so the global names this creature for every think.
            ThinkingCreature = &c;
            c.Think(set);
        }
    }
};

}  // namespace monsterfixture
