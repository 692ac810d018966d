// Monsters over small hand-made grids: each species' settings, respawning and healing,
// wall and ledge decisions, flying, the bat's wake-up and the knight's block.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Engine/Log.h"
#include "Engine/Random.h"
#include "MonsterFixture.h"
#include "game/CreatureGrid.h"
#include "game/CreatureTypes.h"
#include "game/GameState.h"
#include "game/Level.h"
#include "game/Monster.h"

namespace {

using MonsterTest = monsterfixture::MonsterGridTest;

// Creatures are built directly here, without a grid or a Think, so the values are those the
// constructors leave. initialState is compared with the same column as state because a new
// creature must start with both equal.
TEST_F(MonsterTest, EachSpeciesStartsInItsStateWithItsFlags) {
    struct Row {
        // The row owns its creature, which is freed when the array goes out of scope. The
        // remaining numbers are matched by position, so a new flag column has to be added in the
        // same place in the struct and in each row.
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
    // The trace prints the type number with a failure, which tells the rows apart since types run
    // from 3 to 23 without a repeat.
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
        // No column exists for this value because it is the same for each species in the table:
        // slot 5 starts with 99999999 rounds.
        EXPECT_EQ(r.c->weapons.slots[5].ammo, 99999999);
    }
    Fly fly;
    // Taking 1 - currentSlot as the other slot works only while the current slot is 0 or 1. The
    // pair shows that exactly one of these two slots starts at level 1.
    EXPECT_EQ(fly.weapons.slots[static_cast<std::size_t>(fly.weapons.currentSlot)].level, 1);
    EXPECT_EQ(fly.weapons.slots[static_cast<std::size_t>(1 - fly.weapons.currentSlot)].level, 0);
    Gribarus boss;
    // Only a range is checked, both ends included: 3 and 7 pass, 2 and 8 fail.
    EXPECT_GE(boss.explodeThreshold, 3);
    EXPECT_LE(boss.explodeThreshold, 7);
    EXPECT_EQ(boss.maxHp, 100000.0f);
}

TEST_F(MonsterTest, TheDeadRespawnAndHealOnlyWhileTheHeroIsAway) {
    // Cells are 16 pixels wide and high, so row 20 begins at y 320 and a creature placed at y 319
    // stands right on top of it. The 50 columns give a floor from x 0 to 799.
    Solid(0, 20, 49, 20);
    Orc& orc = Add<Orc>(100, 319);
    orc.maxHp = 50;
    orc.state = StateDead;
    orc.alive = 0;
    // The body is moved 200 pixels from where it was added. The later check that spawnX is still
    // 100 shows that a respawn does not take the place of death as the new spawn point.
    orc.x = 300;
    // This time has already passed on the fixture's clock: the second Think below respawns the orc
    // with no change but the hero's removal. The first refusal is therefore down to the hero
    // alone.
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

    // Starting at 10 with a maximum of 50 leaves room for three frames of healing, so the result
    // of 13 comes from the rate and not from the cap.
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
    // State, respawn time and the lack of a hero are as in the respawn test above, where the orc
    // came back. The spawn point of -1, -1 is the one thing that holds this orc down.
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
    // From 0xFFFFFF00 to 0x10 is 0x110, or 272 ms, once the clock wraps. A plain "now >= time"
    // would find 0x10 far smaller and leave the toggle waiting for almost a whole turn of the
    // clock.
    toggler.modeToggleTime = 0xFFFFFF00u;
    toggler.now = 0x10;
    // The starting mode is read and not assumed, so the check below holds whether the orc begins
    // with 0 or 1.
    const int mode = toggler.mode;
    Think(toggler);
    EXPECT_EQ(toggler.mode, !mode) << "the toggle";
    EXPECT_EQ(toggler.modeToggleTime - 0x10u >= 3000u, true);

    // This part has to run before the hero is added further down, because a hero who watches holds
    // back the respawn even when its time has come.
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
    // Clearing the flag first makes the check meaningful: Think itself has to find that the reload
    // time has passed and set it to 1 again.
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
    // Measured from 0, this clock value is above 0x7FFFFFFF, so a signed difference would turn
    // negative and place time 0 in the future. An unset time needs to count as due all the same.
    // The slot's nextFireTime is left as it was created for this reason.
    fresh.now = 0x90000000u;
    const int freshMode = fresh.mode;
    Think(fresh);
    EXPECT_EQ(fresh.mode, !freshMode);
    EXPECT_EQ(fresh.readyToFire, 1);
}

TEST_F(MonsterTest, AHangingSpiderDropsOnceItSeesTheHero) {
    Solid(0, 20, 49, 20);
    // The first two frames run without a hero and must leave y at 100. The hero is then put at the
    // same x, straight below on the floor, and one frame is enough to start the drop; after six
    // frames it has passed 10 pixels.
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
    // Every cell from column 0 to 49 and row 0 to 33 is water, including those under the
    // helicopter and its destination. No dry place is left to pick, so Think has to finish with
    // the old destination intact.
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
    // A box check alone would accept the position, as (200, 100) lies between (0, 0) and (400,
    // 300). The zero pick point has to be noticed by itself. On the line between those corners x
    // 200 belongs to y 150, so following it would shift the flyer by 50 pixels.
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
    struct Case {
        const char* what;
        bool orc;  // else a pikeman, which never jumps walls
        int mode;
        // A visit to the same place counts as being stuck even with mode 0; mode 1 counts as stuck
        // without any visit. Either one makes an orc jump, while a pikeman with both still turns.
        bool visitedHere;  // was at this spot a second ago
        bool jumps;
    } cases[] = {
        {"orc, free to turn", true, 0, false, false},
        {"orc, back at the same spot", true, 0, true, true},
        {"orc, toggle set", true, 1, false, true},
        {"pikeman, stuck", false, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllLevelCreatures();
        Monster& m = c.orc ? static_cast<Monster&>(Add<Orc>(150, 319))
                           : static_cast<Monster&>(Add<Pikeman>(150, 319));
        m.direction = 1;
        m.mode = c.mode;
        // The last two numbers repeat the position given to Add, so the record is of this very
        // spot.
        if (c.visitedHere)
            m.visited[0] = {1, 9000, 150, 319};
        Think(m);
        if (c.jumps) {
            EXPECT_EQ(m.direction, 1);
            EXPECT_EQ(m.state, StateJumping);
            EXPECT_LT(m.y, 319) << "rising";
        } else {
            EXPECT_EQ(m.direction, 0) << "turned";
            // A walker that has turned may go idle in the same frame, so both states pass. The
            // state is printed on failure since the expression itself shows only true or false.
            EXPECT_TRUE(m.state == StateOnGround || m.state == StateIdle) << m.state;
            EXPECT_EQ(m.y, 319);
            EXPECT_FALSE(m.WallAhead()) << "backed out of the wall";
        }
    }
}

// At a ledge a walker turns unless it drops down when stuck, or jumps a gap it can clear;
// water or a bottomless drop always turns it.
TEST_F(MonsterTest, AWalkerAtALedgeTurnsDropsOrJumps) {
    // Floor lies four cells lower, a drop of 64 pixels. Gap resumes the floor at the same height
    // from column 19, which leaves columns 16 to 18 open, 48 pixels in all. Nothing adds no cells
    // beyond the edge.
    enum class Below { Floor, Water, Nothing, Gap };
    struct Case {
        const char* what;
        bool orc;  // else a pikeman, which neither drops down nor jumps
        Below below;
        int mode;  // 1 counts as stuck
        int state, direction;
    } cases[] = {
        {"a drop, free to turn", true, Below::Floor, 0, StateOnGround, 0},
        {"a drop, stuck", true, Below::Floor, 1, StateOnGround, 1},
        {"water below, stuck", true, Below::Water, 1, StateOnGround, 0},
        {"bottomless, stuck", true, Below::Nothing, 1, StateOnGround, 0},
        {"a gap of three cells, stuck", true, Below::Gap, 1, StateGapJump, 1},
        {"a gap of three cells, free to turn", true, Below::Gap, 0, StateOnGround, 0},
        {"a pikeman at a drop, stuck", false, Below::Floor, 1, StateOnGround, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeAllLevelCreatures();
        // Freeing the creatures leaves the cells alone, so the grid is emptied by hand. Otherwise
        // the lower floor of one case would still lie under the water or the bottomless drop of
        // the next.
        for (ElementInstance& e : level->elements) e = ElementInstance{};
        Solid(0, 20, 15, 20);  // the floor ends at x 256
        if (c.below == Below::Floor)
            Solid(16, 24, 49, 24);
        if (c.below == Below::Water)
            creaturegrid::Fill(*level, creaturegrid::Cell::Water, 16, 22, 49, 33);
        if (c.below == Below::Gap)
            Solid(19, 20, 49, 20);
        Monster& m = c.orc ? static_cast<Monster&>(Add<Orc>(248, 319))
                           : static_cast<Monster&>(Add<Pikeman>(248, 319));
        m.direction = 1;
        m.mode = c.mode;
        Think(m);
        // Going idle replaces the state, so the one saved before it is compared. Without this a
        // walker that pauses after its decision would fail though it decided correctly.
        const int state = m.state == StateIdle ? m.stateBeforeIdle : m.state;
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(m.direction, c.direction);
    }
}

// The box of pick point and destination is inclusive: a destination in line with the pick
// point on one axis leaves the flyer standing; one off both axes moves it.
TEST_F(MonsterTest, AFlyerWithAStraightDestinationStandsStill) {
    struct Case {
        int x, y, destX, destY;
        bool moves;
    } cases[] = {
        {100, 200, 100, 300, false},  // same x as the pick point
        {200, 100, 300, 100, false},  // same y
        {200, 200, 300, 300, true},
    };
    // Each start lies halfway between the pick point (100, 100) and the destination, for example
    // (200, 200) on the way to (300, 300). The flyer is thus inside its box from the outset, and
    // standing still cannot be blamed on a new pick.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.destX << "," << c.destY);
        FreeAllLevelCreatures();
        Helicopter& h = Add<Helicopter>(c.x, c.y);
        h.mode = 1;  // keeps it at its normal speed
        h.pickX = 100;
        h.pickY = 100;
        h.destX = c.destX;
        h.destY = c.destY;
        Think(h);
        EXPECT_EQ(h.pickX, 100) << "still inside its box";
        EXPECT_EQ(h.x != c.x || h.y != c.y, c.moves);
    }
}

TEST_F(MonsterTest, ASleepingBatWakesWhenTheTargetComesNear) {
    Bat& bat = Add<Bat>(300, 100);
    bat.alertState = -1;
    bat.speed = 0;
    bat.alertSpeed = 4;
    // Pick point and destination both sit on the bat, and its speed is 0, so it has no journey of
    // its own under way while it sleeps.
    bat.pickX = bat.destX = 300;
    bat.pickY = bat.destY = 100;
    Creature& hero = AddHero(600, 100);
    Think(bat);
    EXPECT_EQ(bat.alertState, -1) << "300 pixels away";
    // The distance shrinks from 300 to 150 pixels. Waking moves alertState from -1 to 2 and copies
    // alertSpeed, here 4, into speed.
    hero.x = 450;
    Think(bat);
    EXPECT_EQ(bat.alertState, 2);
    EXPECT_EQ(bat.speed, 4.0f);
}

// Bats and bees wake below 200 pixels and alert their kind.
TEST_F(MonsterTest, BatsAndBeesWakeTheirKindBelowTwoHundredPixels) {
    struct Case {
        bool bee;
        int heroX;
        bool wakes;
    } cases[] = {{false, 499, true}, {false, 500, false}, {false, 300 + 141, true},
                 {true, 499, true},  {true, 500, false}};  // 199, 200 and 141 px
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.bee ? "bee " : "bat ") << c.heroX - 300);
        FreeHeroCreature();
        FreeAllLevelCreatures();
        Monster& m = c.bee ? static_cast<Monster&>(Add<Bee>(300, 100))
                           : static_cast<Monster&>(Add<Bat>(300, 100));
        // The second creature is about 283 pixels or more from the hero in each case, and its
        // Think is never called. When its alertState changes, the change can only have come from
        // the first one's Think.
        Monster& other = c.bee ? static_cast<Monster&>(Add<Bee>(700, 300))
                               : static_cast<Monster&>(Add<Bat>(700, 300));
        for (Monster* b : {&m, &other}) {
            b->alertState = -1;
            b->speed = 0;
            b->pickX = b->destX = b->x;
            b->pickY = b->destY = b->y;
        }
        m.alertSpeed = 4;
        AddHero(c.heroX, 100);
        Think(m);
        EXPECT_EQ(m.alertState, c.wakes ? 2 : -1);
        EXPECT_EQ(m.speed, c.wakes ? 4.0f : 0.0f);
        // The alerted creature gets 1, not the 2 of the one that noticed the hero itself.
        EXPECT_EQ(other.alertState, c.wakes ? 1 : -1) << "its kind";
    }
}

TEST_F(MonsterTest, AKnightHitWhileBlockingTakesATenth) {
    Solid(0, 20, 49, 20);
    Knight& k = Add<Knight>(300, 319);
    k.hp = k.maxHp = 1000;
    // No Think runs between the two hits, so Hurt itself starts the block. The hit that starts it
    // still costs the full 100, from 1000 to 900; the next costs 10.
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
        // Neighbouring distances probe where the rule changes: 119 gives 103 but 120 gives 102,
        // and 309 gives 202 but 310 gives 201. At 449, 450 and 480 the power is 251. The farthest
        // hero stands at x 680, still on the floor.
        int d, power;  // the hero's distance and the leap's upward speed
    } cases[] = {{60, 57},   {119, 103}, {120, 102}, {209, 152}, {210, 152},
                 {309, 202}, {310, 201}, {449, 251}, {450, 251}, {480, 251}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        FreeAllLevelCreatures();
        Knight& k = Add<Knight>(200, 319);
        // Mode 1 is what allows the leap, and the leap uses it up: it must read 0 afterwards.
        k.mode = 1;
        AddHero(200 + c.d, 319);
        Think(k);
        EXPECT_EQ(k.direction, 1);
        EXPECT_EQ(k.mode, 0);
        EXPECT_EQ(k.state == StateJumping || k.state == StateFalling, true);
        // One Think both starts the leap and applies the first pull of 8, so at distance 60 a
        // power of 57 is seen as 49.
        EXPECT_EQ(k.vSpeed, static_cast<float>(c.power - 8)) << "the power less one frame's pull";
    }
    // The last case places the hero 40 pixels away. Mode staying at 1 shows that no leap was made,
    // since a leap would have cleared it.
    FreeAllLevelCreatures();
    Knight& k = Add<Knight>(300, 319);
    k.mode = 1;
    AddHero(340, 319);
    Think(k);
    EXPECT_EQ(k.mode, 1) << "a hero within 55 pixels is no reason to leap";
}

}  // namespace
