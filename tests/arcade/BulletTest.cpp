// Bullets: hits and piercing, captures, the burst of a burst bomb, leaving the arena, the
// owners' counts, homing at the centre, guided shots and the railgun's spiral trail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ArenaFixture.h"

namespace {

using arenatest::ArenaFake;

class Bullets : public ArenaFake {
protected:
    // A ship's bullet at (x, y) with the given flags, flying up.
    Bullet& Shot(float x, float y, std::uint32_t flags = 0) {
        // AddTail leaves the cursor on the new bullet, which is how the next line gets hold of it.
        BulletList.AddTail();
        Bullet& b = *BulletList.current;
        *b.posX = x;
        *b.posY = y;
        b.flags = flags;
        GiveSquare(b, 0.1f);
        return b;
    }
    // An alien that the bullet tests can hit. track0 carries the flags of its step 0, such as
    // ALIEN_INVINCIBLE, and the tests read advance[1] as the number of hits taken.
    Alien& Target(float x, float y, std::uint64_t track0 = 0) {
        Alien& a = AddAlien(x, y);
        GiveSquare(a, 0.5f);
        SetStep(a, 0, 0, track0);
        return a;
    }
};

// HitAliens returns whether the bullet flies on. The three aliens share one spot, so an ordinary
// shot touches them all, yet only the first in the list may count a hit.
TEST_F(Bullets, AnOrdinaryShotStopsAtTheFirstAlienAndPiercingShotsHitThemAll) {
    struct Row {
        std::uint32_t flags;
        bool goesOn;
    };
    for (const Row& row : {Row{0, false}, Row{PowerUpMask(POWER_UP_FIREBALL), true},
                           Row{PowerUpMask(POWER_UP_RAILGUN), true}}) {
        Alien* aliens[3] = {&Target(0, 0), &Target(0, 0), &Target(0, 0)};
        Bullet& b = Shot(0, 0, row.flags);
        EXPECT_EQ(b.HitAliens(), row.goesOn) << row.flags;
        EXPECT_EQ(aliens[0]->advance[1], 1u) << row.flags;
        for (int i = 1; i < 3; ++i)
            EXPECT_EQ(aliens[i]->advance[1], row.goesOn ? 1u : 0u) << row.flags << " alien " << i;
        EXPECT_FLOAT_EQ(aliens[0]->temp2[1], BulletSpeed) << "the hit's velocity";
        // Aliens left over from this row would be first in the list for the next one and take its
        // hits.
        AlienList.Clear();
        BulletList.Clear();
    }
}

TEST_F(Bullets, CaptureEnemyShotsAndPassThroughAliens) {
    ShipList.AddTail();
    const std::uint32_t capture = PowerUpMask(POWER_UP_CAPTURE);

    Alien& red = Target(0, 0);
    std::strcpy(red.name, "red boing");
    EXPECT_FALSE(Shot(0, 0, capture).HitAliens());
    EXPECT_EQ(red.advance[1], 1u) << "hit like an ordinary shot";
    EXPECT_EQ(AlienList.count, 1);
    AlienList.Clear();

    // The shot is spent, as the false result shows, but the alien stays and no ship is added.
    Target(0, 0, StepFlag(ALIEN_INVINCIBLE));
    EXPECT_FALSE(Shot(0, 0, capture).HitAliens());
    EXPECT_EQ(AlienList.count, 1) << "nothing captured";
    EXPECT_EQ(ShipList.count, 1);
    AlienList.Clear();

    Alien& prey = Target(2, 1);
    prey.model = 7;
    EXPECT_FALSE(Shot(2, 1, capture).HitAliens());
    // A capture moves the alien from one list to the other: it leaves AlienList, and a new ship
    // with its position and model is appended to ShipList.
    EXPECT_TRUE(AlienList.Empty());
    ASSERT_EQ(ShipList.count, 2);
    EXPECT_FLOAT_EQ(*ShipList.last->posX, 2.0f) << "where the alien was";
    EXPECT_EQ(ShipList.last->model, 7);

    // The ghost is tested before the plain alien is added, since the ordinary shot would stop at
    // the plain one. The enemy's bullet then passes both.
    Alien& ghost = Target(0, 0, StepFlag(ALIEN_PASS_THROUGH));
    EXPECT_TRUE(Shot(0, 0).HitAliens());
    Bullet& enemy = Shot(0, 0);
    enemy.enemy = 1;
    Alien& plain = Target(0, 0);
    EXPECT_TRUE(enemy.HitAliens());
    EXPECT_EQ(ghost.advance[1] | plain.advance[1], 0u);
}

// A bomb bursts when it starts a tick at 1.0 or higher and there is an alien. From 0.99 the first
// tick takes it to 1.01, so the second one bursts it. The alien stands well aside at (5, 3).
TEST_F(Bullets, ABurstMakesEightFragmentsThatFlyInTheSameTick) {
    ShipList.AddTail();
    PlayerShip& ship = *ShipList.current;
    ship.liveBullets = 1;
    Target(5, 3);
    Bullet& bomb = Shot(0, 0.99f, PowerUpMask(POWER_UP_BURST_BOMB));
    bomb.owner = &ship;
    bomb.speed[1] = 20.48f;  // 0.02 per tick
    UpdateBullets();
    ASSERT_EQ(BulletList.count, 1) << "below 1.0 at the start of the tick";
    UpdateBullets();
    ASSERT_EQ(BulletList.count, 8) << "the bomb is gone";
    // The bomb's end lowers the count from 1 to 0. The fragments keep the ship as owner but are
    // not added to its count.
    EXPECT_EQ(ship.liveBullets, 0);
    int k = 0;
    for (const Bullet* f = BulletList.first; f != nullptr; f = f->next, ++k) {
        // The angles run 22, 67, 112 and on to 337 degrees. None is straight up or down, so each
        // fragment has some sideways speed and the test of posX below can tell that it moved.
        const int a = 22 + 45 * k;
        EXPECT_NEAR(f->speed[0], BulletSpeed * 0.8f * CosTable[a], 1e-4f) << k;
        EXPECT_NEAR(f->speed[1], BulletSpeed * 0.8f * SinTable[a], 1e-4f) << k;
        EXPECT_NEAR(VectorLength(f->speed[0], f->speed[1]), 9.36f, 1e-3f);
        EXPECT_NE(*f->posX, 0.0f) << "moved in the same tick " << k;
        EXPECT_EQ(f->owner, &ship);
    }
    // Without an alien to burst at, a bomb climbs out of the top.
    AlienList.Clear();
    BulletList.Clear();
    Bullet& lone = Shot(0, 5.7f, PowerUpMask(POWER_UP_BURST_BOMB));
    // 1024 is one unit per tick, so a single update carries the bomb from 5.7 to about 6.7, past
    // the edge at 5.774741.
    lone.speed[1] = 1024.0f;
    UpdateBullets();
    EXPECT_TRUE(BulletList.Empty());
}

TEST_F(Bullets, LeavingTheArenaABombExplodesAndTheEdgeItselfIsInside) {
    Bullet& edge = Shot(0, 5.774741f);
    edge.speed[1] = 0.0f;
    EXPECT_TRUE(edge.Move());
    Bullet& plain = Shot(0, 5.774741f);
    EXPECT_FALSE(plain.Move());
    EXPECT_TRUE(DebrisList.Empty());
    // This bomb has no power-up flag; its acceleration and radius set it apart from the plain
    // shot, which left without debris. At -10 / 1024 per tick, about -0.0098, it crosses the lower
    // edge at once.
    Bullet& bomb = Shot(0, -5.77f);
    bomb.speed[1] = -10.0f;
    bomb.yAcceleration = -4 * Gravity;
    bomb.radius = 0.2f;
    EXPECT_FALSE(bomb.Move());
    EXPECT_FALSE(DebrisList.Empty()) << "the bomb exploded";
}

TEST_F(Bullets, EndedBulletsCountBackToTheirOwnersAndADrainedListFreesTheShip) {
    ShipList.AddTail();
    PlayerShip& ship = *ShipList.current;
    ship.liveBullets = 1;
    // Two owned bullets end against a count of 1, so the second one finds it at 0 already.
    for (int i = 0; i < 2; ++i) {
        Bullet& b = Shot(0, 6.0f);  // outside: ends at once
        b.owner = &ship;
    }
    Shot(0, 6.0f);  // no owner
    UpdateBullets();
    EXPECT_EQ(ship.liveBullets, 0) << "lowered per bullet, never below 0";

    ship.liveBullets = ship.maxBullets;
    Shot(0, 0).owner = &ship;
    GetLevelStageHooks().drainGlobalLists();
    EXPECT_EQ(ship.liveBullets, 0) << "a stage change with bullets in flight";

    // A bullet whose owner goes keeps flying without one.
    AlienList.AddTail();
    Bullet& orphan = Shot(0, 0);
    orphan.owner = AlienList.current;
    // The owner's end must clear the bullet's pointer, or the bullet would go on pointing at a
    // freed alien.
    AlienList.Clear();
    EXPECT_EQ(orphan.owner, nullptr);
}

// The distance to the target is 0 here, and scaling a direction by it would be 0 / 0, which is NaN
// and would spread into the position.
TEST_F(Bullets, ARocketOnAnAlienCentreGetsNoNaN) {
    Target(1, 1);
    Bullet& rocket = Shot(1, 1, PowerUpMask(POWER_UP_GUIDED_ROCKETS));
    rocket.parts.Clear();  // passes the mesh test by, so only the homing acts
    rocket.HitAliens();
    EXPECT_TRUE(std::isfinite(rocket.speed[0]));
    EXPECT_FLOAT_EQ(rocket.speed[0], 0.0f);
}

TEST_F(Bullets, GuidedShotsFollowTheShipAndRailgunTrailsAlternate) {
    ShipList.AddTail();
    PlayerShip& ship = *ShipList.current;
    // The power-up is on the ship and not on the bullet, whose flags are 0. Move takes over the
    // owner's sideways speed, and without an owner the last value stays.
    ship.powerUps = PowerUpMask(POWER_UP_GUIDED);
    ship.speed[0] = 3.0f;
    Bullet& guided = Shot(0, 0);
    guided.owner = &ship;
    guided.Move();
    EXPECT_FLOAT_EQ(guided.speed[0], 3.0f);
    ShipList.Clear();
    EXPECT_EQ(guided.owner, nullptr);
    guided.Move();
    EXPECT_FLOAT_EQ(guided.speed[0], 3.0f) << "straight on";

    FirstDebrisFrame = kBankFrames;
    Bullet& rail = Shot(0, -5.0f, PowerUpMask(POWER_UP_RAILGUN));
    // Slow enough, at about 0.0001 per tick, to stay inside the arena for all eight ticks.
    rail.speed[1] = 0.1f;
    int shards = 0, lastBank = -1;
    for (int i = 0; i < 8; ++i) {
        // A new shard goes into the slot the ring index pointed to before the tick, so the old
        // value finds it. An unchanged index means no shard was made.
        const int before = DebrisRing;
        rail.Tick();
        if (DebrisRing == before)
            continue;
        const DebrisShard& s = DebrisPool[std::size_t(before)];
        // Whole-number division drops the frame's place within its bank: from 7 * kBankFrames up
        // to just below 8 * kBankFrames the result is 7.
        const int bank = s.frame / kBankFrames;
        EXPECT_TRUE(bank == 7 || bank == 2) << bank;
        EXPECT_EQ(bank == 7, rail.spiralAngle % 2 != 0);
        EXPECT_EQ(s.speed[1], 0.0f);
        // lastBank starts at -1, which matches neither bank, so the first shard passes.
        EXPECT_NE(bank, lastBank) << "successive shards alternate " << i;
        lastBank = bank;
        ++shards;
    }
    EXPECT_GE(shards, 4) << "every other tick";
}

}  // namespace
