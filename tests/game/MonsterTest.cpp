// Monsters over small hand-made grids: each species' settings, respawning and healing,
// wall and ledge decisions, flying, the bat's wake-up and the knight's block.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Engine/Log.h"
#include "Engine/Random.h"
#include "game/CreatureGrid.h"
#include "game/CreatureTypes.h"
#include "game/GameState.h"
#include "game/Level.h"
#include "game/Monster.h"

namespace {

class MonsterTest : public creaturegrid::CreatureGridTest {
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
            ThinkingCreature = &c;
            c.Think(set);
        }
    }
};

TEST_F(MonsterTest, EachSpeciesStartsInItsStateWithItsFlags) {
    struct Row {
        std::unique_ptr<Creature> c;
        int type, state;
        int jumpsWalls, meleeFighter, rangedFighter, tracksTarget, walker, alwaysAttacks;
    };
    Row rows[] = {
        {std::make_unique<Orc>(), 3, 2, 1, 1, 0, 1, 1, 0},
        {std::make_unique<Pikeman>(), 4, 2, 0, 1, 0, 0, 1, 0},
        {std::make_unique<Skeleton>(), 5, 2, 1, 1, 0, 0, 1, 0},
        {std::make_unique<Bat>(), 6, 8, 0, 0, 0, 1, 1, 0},
        {std::make_unique<Fish>(), 7, 9, 0, 1, 0, 0, 1, 0},
        {std::make_unique<Archer>(), 8, 0, 0, 0, 1, 0, 1, 0},
        {std::make_unique<Dendroid>(), 9, 2, 0, 0, 0, 0, 1, 0},
        {std::make_unique<Zealot>(), 10, 9, 0, 0, 1, 1, 1, 0},
        {std::make_unique<Spider>(), 11, 12, 0, 0, 0, 0, 0, 0},
        {std::make_unique<Snake>(), 12, 2, 0, 1, 0, 0, 1, 0},
        {std::make_unique<Frog>(), 13, 2, 0, 0, 0, 0, 1, 0},
        {std::make_unique<Lepr>(), 14, 9, 0, 0, 1, 1, 1, 0},
        {std::make_unique<WoodArcher>(), 15, 2, 0, 0, 1, 0, 1, 0},
        {std::make_unique<Bee>(), 16, 8, 0, 0, 0, 1, 1, 0},
        {std::make_unique<Ghost>(), 17, 0, 0, 0, 0, 0, 1, 0},
        {std::make_unique<Fly>(), 18, 8, 0, 0, 0, 0, 1, 0},
        {std::make_unique<Gribarus>(), 19, 2, 0, 0, 1, 0, 0, 1},
        {std::make_unique<Helicopter>(), 20, 8, 0, 0, 1, 1, 1, 0},
        {std::make_unique<Golem>(), 21, 2, 0, 0, 1, 0, 0, 1},
        {std::make_unique<Knight>(), 22, 2, 0, 0, 1, 0, 1, 0},
        {std::make_unique<Golem2>(), 23, 2, 0, 0, 1, 0, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        EXPECT_EQ(r.c->type, r.type);
        EXPECT_EQ(r.c->state, r.state);
        EXPECT_EQ(r.c->initialState, r.state);
        EXPECT_EQ(r.c->jumpsWalls, r.jumpsWalls);
        EXPECT_EQ(r.c->meleeFighter, r.meleeFighter);
        EXPECT_EQ(r.c->rangedFighter, r.rangedFighter);
        EXPECT_EQ(r.c->tracksTarget, r.tracksTarget);
        EXPECT_EQ(r.c->walker, r.walker);
        EXPECT_EQ(r.c->alwaysAttacks, r.alwaysAttacks);
        EXPECT_EQ(r.c->weapons.slots[5].ammo, 99999999);
    }
    Fly fly;
    EXPECT_EQ(fly.weapons.slots[static_cast<std::size_t>(fly.weapons.currentSlot)].level, 1);
    EXPECT_EQ(fly.weapons.slots[static_cast<std::size_t>(1 - fly.weapons.currentSlot)].level, 0);
    Gribarus boss;
    EXPECT_GE(boss.explodeThreshold, 3);
    EXPECT_LE(boss.explodeThreshold, 7);
    EXPECT_EQ(boss.maxHp, 100000.0f);
}

TEST_F(MonsterTest, TheDeadRespawnAndHealOnlyWhileTheHeroIsAway) {
    Solid(0, 20, 49, 20);
    Orc& orc = Add<Orc>(100, 319);
    orc.maxHp = 50;
    orc.state = StateDead;
    orc.alive = 0;
    orc.x = 300;
    orc.respawnTime = 5000;
    AddHero(600, 319);
    Think(orc);
    EXPECT_EQ(orc.state, StateDead) << "the hero watches";
    FreeHeroCreature();
    Think(orc);
    EXPECT_EQ(orc.state, StateOnGround);
    EXPECT_EQ(orc.spawnX, 100);
    EXPECT_EQ(orc.hp, 50.0f);
    EXPECT_EQ(orc.alive, 1);

    orc.hp = 10;
    Think(orc, 3);
    EXPECT_EQ(orc.hp, 13.0f) << "one point a frame while unwatched";
    AddHero(600, 319);
    Think(orc, 3);
    EXPECT_EQ(orc.hp, 13.0f);
}

TEST_F(MonsterTest, AFollowerWithoutASpawnPointStaysDead) {
    Solid(0, 20, 49, 20);
    Orc& orc = Add<Orc>(300, 319);
    orc.spawnX = orc.spawnY = -1;  // came with the hero from another level
    orc.state = StateDead;
    orc.alive = 0;
    orc.respawnTime = 5000;
    Think(orc, 2);
    EXPECT_EQ(orc.state, StateDead);
    EXPECT_EQ(orc.alive, 0);
    EXPECT_EQ(orc.x, 300);
}

// Every timed rule across the wrap of the 32-bit ms clock: a time set just before the wrap
// has passed just after it.
TEST_F(MonsterTest, TimesSetBeforeTheClocksWrapPassAfterIt) {
    Solid(0, 20, 49, 20);
    Orc& toggler = Add<Orc>(100, 319);
    toggler.modeToggleTime = 0xFFFFFF00u;
    toggler.now = 0x10;
    const int mode = toggler.mode;
    Think(toggler);
    EXPECT_EQ(toggler.mode, !mode) << "the toggle";
    EXPECT_EQ(toggler.modeToggleTime - 0x10u >= 3000u, true);

    Orc& dead = Add<Orc>(200, 319);
    dead.state = StateDead;
    dead.alive = 0;
    dead.respawnTime = 0xFFFFFF00u;
    dead.now = 0x10;
    Think(dead);
    EXPECT_EQ(dead.alive, 1) << "the respawn";

    Orc& summoned = Add<Orc>(300, 319);
    summoned.summoned = 1;
    summoned.summonExpiry = 0xFFFFFF00u;
    summoned.now = 0x10;
    AddHero(600, 319);
    Think(summoned);
    EXPECT_EQ(summoned.alive, 0) << "the summon's expiry";

    Orc& fighter = Add<Orc>(400, 319);
    std::strcpy(fighter.weapons.slots[0].name, "bt_arrow");
    fighter.weapons.slots[0].level = 1;
    fighter.weapons.slots[0].nextFireTime = 0xFFFFFF00u;
    fighter.readyToFire = 0;
    fighter.now = 0x10;
    Think(fighter);
    EXPECT_EQ(fighter.readyToFire, 1) << "the reload";

    // Times never set are due late in the clock's range too.
    Orc& fresh = Add<Orc>(500, 319);
    std::strcpy(fresh.weapons.slots[0].name, "bt_arrow");
    fresh.weapons.slots[0].level = 1;
    fresh.modeToggleTime = 0;
    fresh.readyToFire = 0;
    fresh.now = 0x90000000u;
    const int freshMode = fresh.mode;
    Think(fresh);
    EXPECT_EQ(fresh.mode, !freshMode);
    EXPECT_EQ(fresh.readyToFire, 1);
}

TEST_F(MonsterTest, AHangingSpiderDropsOnceItSeesTheHero) {
    Solid(0, 20, 49, 20);
    Spider& spider = Add<Spider>(300, 100);
    Think(spider, 2);  // hanging still: idle after hanging
    EXPECT_EQ(spider.y, 100);
    AddHero(300, 319);
    Think(spider);
    EXPECT_GT(spider.y, 100) << "dropping on its thread";
    Think(spider, 5);
    EXPECT_GT(spider.y, 110);
}

TEST_F(MonsterTest, AHelicopterInALevelOfWaterKeepsItsDestination) {
    creaturegrid::Fill(*level, creaturegrid::Cell::Water, 0, 0, 49, 33);
    Helicopter& h = Add<Helicopter>(200, 200);
    h.destX = 300;
    h.destY = 250;
    Think(h);
    EXPECT_EQ(h.destX, 300);
    EXPECT_EQ(h.destY, 250);
    EXPECT_EQ(h.pickX, 200);
    EXPECT_EQ(h.pickY, 200);
}

TEST_F(MonsterTest, AFlyerWithoutAPickPointPicksAgain) {
    Helicopter& h = Add<Helicopter>(200, 100);  // inside the box from (0, 0) to its destination
    h.pickX = h.pickY = 0;
    h.destX = 400;
    h.destY = 300;
    Think(h);
    EXPECT_EQ(h.pickX, 200) << "a new pick point at its place, no jump onto the old line";
    EXPECT_EQ(h.pickY, 100);
    EXPECT_EQ(h.x, 200);
}

TEST_F(MonsterTest, AWalkerAtAWallBacksOutAndTurnsUnlessStuck) {
    Solid(0, 20, 49, 20);
    Solid(10, 17, 10, 19);  // a wall at x 160..175
    Pikeman& p = Add<Pikeman>(150, 319);
    p.direction = 1;
    Think(p);
    EXPECT_EQ(p.direction, 0) << "turned";
    EXPECT_EQ(p.state == StateOnGround || p.state == StateIdle, true);
    EXPECT_FALSE(p.WallAhead());

    Orc& orc = Add<Orc>(150, 319);
    orc.direction = 1;
    orc.visited[0] = {1, 9000, 150, 319};  // was here a second ago
    Think(orc);
    EXPECT_EQ(orc.direction, 1) << "stuck: it jumps rather than turning";
    EXPECT_TRUE(orc.state == StateJumping || orc.vSpeed != 0);
}

TEST_F(MonsterTest, AFlyerWithAStraightDestinationStandsStill) {
    Helicopter& h = Add<Helicopter>(200, 200);
    h.speed = 3;
    h.pickX = 100;
    h.pickY = 100;
    h.destX = 100;  // same x as the pick point
    h.destY = 300;
    h.mode = 0;
    Think(h);
    EXPECT_EQ(h.x, 200);
    EXPECT_EQ(h.y, 200);
}

TEST_F(MonsterTest, ASleepingBatWakesWhenTheTargetComesNear) {
    Bat& bat = Add<Bat>(300, 100);
    bat.alertState = -1;
    bat.speed = 0;
    bat.alertSpeed = 4;
    bat.pickX = bat.destX = 300;
    bat.pickY = bat.destY = 100;
    Creature& hero = AddHero(600, 100);
    Think(bat);
    EXPECT_EQ(bat.alertState, -1) << "300 pixels away";
    hero.x = 450;
    Think(bat);
    EXPECT_EQ(bat.alertState, 2);
    EXPECT_EQ(bat.speed, 4.0f);
}

TEST_F(MonsterTest, AKnightHitWhileBlockingTakesATenth) {
    Solid(0, 20, 49, 20);
    Knight& k = Add<Knight>(300, 319);
    k.hp = k.maxHp = 1000;
    k.Hurt(100);
    EXPECT_EQ(k.state, StateBlocking) << "a hit while standing starts the block";
    EXPECT_FLOAT_EQ(k.hp, 900);
    k.Hurt(100);
    EXPECT_FLOAT_EQ(k.hp, 890);
}

}  // namespace

namespace {

TEST_F(MonsterTest, AKnightLeapsTowardADistantHeroByDistance) {
    Solid(0, 20, 49, 20);
    struct Case {
        int heroX, power;
    } cases[] = {{300 + 100, (100 - 50) * 50 / 65 + 50},
                 {300 + 250, (250 - 205) * 50 / 100 + 150},
                 {300 + 480, 251}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heroX);
        FreeAllLevelCreatures();
        Knight& k = Add<Knight>(300, 319);
        k.mode = 1;
        AddHero(c.heroX, 319);
        Think(k);
        EXPECT_EQ(k.direction, 1);
        EXPECT_EQ(k.mode, 0);
        EXPECT_EQ(k.state == StateJumping || k.state == StateFalling, true);
        EXPECT_LE(k.vSpeed, static_cast<float>(c.power)) << "the leap's power, less one frame";
        EXPECT_GT(k.vSpeed, static_cast<float>(c.power - 20));
    }
    FreeAllLevelCreatures();
    Knight& k = Add<Knight>(300, 319);
    k.mode = 1;
    AddHero(340, 319);
    Think(k);
    EXPECT_EQ(k.mode, 1) << "a hero within 55 pixels is no reason to leap";
}

}  // namespace
