// The ships: lives and game over, the firing cadence and the weapons, the physics of the
// floor and the walls, alien scaling, collisions, and the sounds forgotten with the samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ArenaFixture.h"

namespace {

using arenatest::ArenaFake;
using arenatest::ClockValue;

// The ships live in the global ShipList and take their orders from ControlState. Tests step them
// by hand, with the clock in ClockValue or FrameClock, and read the results from the global
// bullet, text, debris and player lists.
class Ships : public ArenaFake {
protected:
    PlayerShip& NewShip() {
        // AddTail also makes the new ship current, which is how the reference is found.
        ShipList.AddTail();
        PlayerShip& s = *ShipList.current;
        s.bulletModel = 0;
        return s;
    }
    // A ship that has outlived its invulnerability, at rest on the floor.
    PlayerShip& GrownShip() {
        PlayerShip& s = NewShip();
        // One more than the limit, since a ship at exactly kShipInvulnerableTicks is still spared,
        // as the collision test shows.
        s.tickCount = kShipInvulnerableTicks + 1;
        *s.posZ = 0.0f;
        GiveSquare(s, 0.4f);
        return s;
    }
};

TEST_F(Ships, TheFourthLossEndsTheGameAndAnAllyCoversForThePlayer) {
    PlayerShip& first = NewShip();
    first.alive = 0;
    // Lives left after each loss. Zero still brings a ship, the last one; the game ends only at
    // -1.
    const int expected[] = {2, 1, 0, -1};
    for (int lives : expected) {
        ASSERT_FALSE(ShipList.Empty());
        ShipList.first->alive = 0;
        // Neither value is a default: 5000 shows that the delay is set back to 0, and 777 turns up
        // again as the time the game ended.
        ShipDelayTicks = 5000;
        FrameClock = 777;
        TickShips();
        EXPECT_EQ(PlayerList.current->lives, lives);
        if (lives >= 0) {
            ASSERT_EQ(ShipList.count, 1);
            EXPECT_EQ(ShipDelayTicks, 0u);
            EXPECT_EQ(ShipList.first->tickCount, 0u) << "the replacement waits a tick";
        }
    }
    EXPECT_TRUE(ShipList.Empty());
    ASSERT_EQ(TextList.count, 1);
    EXPECT_STREQ(TextList.first->text, "B");
    EXPECT_EQ(GameEndTime, 777u);
    EXPECT_EQ(NextConfigName, "highscores.xml");

    // A dead player with an ally: the ally takes over, no life is lost.
    TextList.Clear();
    PlayerList.current->lives = 2;
    NewShip().alive = 0;
    // The player's ship is taken out of the list but the ally stays the same object, so its
    // address can be compared afterwards.
    PlayerShip& ally = NewShip();
    TickShips();
    EXPECT_EQ(PlayerList.current->lives, 2);
    ASSERT_EQ(ShipList.count, 1);
    EXPECT_EQ(ShipList.first, &ally);
}

TEST_F(Ships, HeldFireShootsAtTheCadenceUpToMaxBulletsAndWeaponsLock) {
    PlayerShip& ship = NewShip();
    ControlState.fire = 1;
    std::vector<std::uint32_t> shots;
    // One pass is one tick of the clock. The bullets are not moved, so none ends, and after the
    // third the ship stays at its limit for the rest of the 2000 ticks.
    for (int t = 0; t < 2000; ++t, ++ClockValue()) {
        const int before = BulletList.count;
        ship.HandleControls();
        if (BulletList.count > before)
            shots.push_back(ClockValue());
    }
    ASSERT_EQ(shots.size(), 3u) << "the fourth waits for one to end";
    for (std::size_t i = 1; i < shots.size(); ++i) EXPECT_GE(shots[i] - shots[i - 1], 301u);
    EXPECT_EQ(ship.liveBullets, 3);

    // The triple shot: A and A +- 15 degrees at the same length.
    BulletList.Clear();
    // Set back together with the list, so that the three counted below are those of the triple
    // shot alone.
    ship.liveBullets = 0;
    ship.powerUps = PowerUpMask(POWER_UP_TRIPLE_SHOT);
    ship.speed[0] = 16.0f;  // the bullet takes 1.0 sideways
    ASSERT_TRUE(ship.FireBullet());
    ASSERT_EQ(BulletList.count, 3);
    EXPECT_EQ(ship.liveBullets, 3);
    const Bullet& middle = *BulletList.current;
    // The ship's sideways speed tilts the middle shot, so the other two are measured from its
    // angle and not from straight up.
    const float a = VectorAngleDeg(middle.speed[0], middle.speed[1]);
    const float length = VectorLength(middle.speed[0], middle.speed[1]);
    for (const Bullet* b = BulletList.first; b != nullptr; b = b->next) {
        EXPECT_NEAR(VectorLength(b->speed[0], b->speed[1]), length, 1e-3f);
        const float d = VectorAngleDeg(b->speed[0], b->speed[1]) - a;
        EXPECT_TRUE(std::fabs(d) < 1.0f || std::fabs(std::fabs(d) - 15.0f) < 1.0f) << d;
    }
    EXPECT_EQ(ship.powerUps, PowerUpMask(POWER_UP_TRIPLE_SHOT));

    for (const auto& [bit, lock] : {std::pair{POWER_UP_RAILGUN, kRailgunLock},
                                    std::pair{POWER_UP_BURST_BOMB, kBurstBombLock}}) {
        // Lifts the lock of the weapon before. Three bullets still count as live here, so the
        // limit that stopped the held fire does not hold back a direct call; only the lock does.
        ship.fireLockTicks = 0;
        ship.powerUps = PowerUpMask(bit);
        ASSERT_TRUE(ship.FireBullet());
        EXPECT_EQ(ship.fireLockTicks, lock) << bit;
        EXPECT_FALSE(ship.FireBullet()) << "locked";
    }
}

TEST_F(Ships, TheShipRestsOnTheFloorJumpsFliesInAndStopsAtTheWalls) {
    PlayerShip& ship = NewShip();
    EXPECT_FLOAT_EQ(*ship.posZ, kShipStartZ);
    for (int t = 0; t < 3000; ++t) ship.MoveTowardControl(ship.controlPoints);
    EXPECT_NEAR(*ship.posY, kShipFloorY, 0.01f);
    EXPECT_NEAR(*ship.posZ, 0.0f, 0.05f) << "flown in to the playing plane";

    // Clears what is left of the landing, so the speed read below is the jump's alone.
    ship.speed[1] = 0.0f;
    ControlState.up = 1.0f;
    ship.HandleControls();
    // The jump uses up the input, so one press gives one jump.
    EXPECT_EQ(ControlState.up, 0.0f);
    EXPECT_GT(ship.speed[1], 5.0f) << "5.85 less one tick of gravity";

    ControlState = {};
    ControlState.right = 1.0f;
    for (int t = 0; t < 3000; ++t) ship.HandleControls();
    EXPECT_LE(*ship.posX, 7.6736264f);
    // A control point that ran on past the wall would have to come all the way back before the
    // ship could follow it again.
    EXPECT_LT(ship.controlPoints.current->x, 8.0f) << "pinned at the wall, not run away";
}

TEST_F(Ships, GrowingScalesEachModelOnceForAThousandTicksAndSkipsAliensWithoutOne) {
    ModelRegistryCount = 2;
    ModelRegistry[1].scaleFactor = 1.0f;
    ModelRegistry[1].model = -1;
    PlayerShip& ship = NewShip();
    ship.powerUps = PowerUpMask(POWER_UP_GROW_ALIENS);
    // Two aliens share model 1. Scaled once a tick by 1.0004 it reaches 1.4917 after 1000 ticks;
    // scaled once for each alien it would reach about 2.23.
    AddAlien(0, 0).model = 1;
    AddAlien(0, 0).model = 1;
    Alien& none = AddAlien(0, 0);
    none.model = -1;
    none.radius = 0.5f;
    // The thousand scaling ticks and one more, after which the power-up's bit must be gone.
    for (int t = 0; t < 1001; ++t) ship.UpdateGrowShrink();
    EXPECT_NEAR(ModelRegistry[1].scaleFactor, 1.4917f, 1e-3f);
    EXPECT_EQ(ship.powerUps, 0u);
    EXPECT_EQ(none.radius, 0.5f);
    // Slot 1 was filled by hand, so the count is set back by hand too.
    ModelRegistryCount = 0;
}

TEST_F(Ships, KilledByShipAliensAreHitAndTwoOrdinaryAliensExplodeTheShipFourTimes) {
    PlayerShip& ship = GrownShip();
    ship.radius = 1.0f;  // 36 shards per explosion
    Alien& soft = AddAlien(0, -4.77f);
    GiveSquare(soft, 0.5f);
    // The flag sits on the step the alien is at. The ship survives this contact (true), and the
    // hit is recorded in the alien's advance[1].
    SetStep(soft, 0, 0, StepFlag(ALIEN_KILLED_BY_SHIP));
    *ship.posY = -4.77f;
    EXPECT_TRUE(ship.CheckAlienCollisions());
    EXPECT_EQ(soft.advance[1], 1u);
    AlienList.Clear();

    for (int i = 0; i < 2; ++i) GiveSquare(AddAlien(0, -4.77f), 0.5f);
    const int before = DebrisRing;
    EXPECT_FALSE(ship.CheckAlienCollisions());
    // Two explosions for each alien, 4 * 36 = 144 shards in all.
    EXPECT_EQ(DebrisRing - before, 4 * 36);

    // The last tick of the protection: the same two aliens now do nothing, and neither does the
    // enemy bullet. One tick later that bullet hits.
    ship.tickCount = kShipInvulnerableTicks;
    EXPECT_TRUE(ship.CheckAlienCollisions()) << "not tested while invulnerable";
    BulletList.AddTail();
    BulletList.current->enemy = 1;
    *BulletList.current->posY = -4.77f;
    GiveSquare(*BulletList.current, 0.1f);
    EXPECT_TRUE(ship.CheckBulletHits());
    ship.tickCount = kShipInvulnerableTicks + 1;
    EXPECT_FALSE(ship.CheckBulletHits());
    EXPECT_TRUE(BulletList.Empty()) << "the hitting bullet is gone";
}

TEST_F(Ships, AlliesTakeAlternateSidesAndClearingForgetsEverySound) {
    NewShip();
    for (int i = 0; i < 3; ++i) {
        NewShip();
        ArrangeShipFormation();  // allies join one at a time
    }
    // The sides alternate and the distance grows with every second ally. The walk starts behind
    // the first ship, which is the one they follow.
    const float expected[] = {-1.0f, 1.0f, -2.0f};
    int i = 0;
    for (const PlayerShip* ally = ShipList.first->next; ally != nullptr; ally = ally->next)
        EXPECT_EQ(ally->formationOffset, expected[i++]);

    // Only its address matters: five globals point at this local, and clearing must reset them
    // all.
    SampleEntry sample;
    ShipDefaults.fireSound = ShipDefaults.exploSound = &sample;
    ShipSpawnSound = CaptureSound = RailgunFireSound = &sample;
    ClearConfiguration();
    EXPECT_TRUE(ShipList.Empty());
    EXPECT_EQ(ShipDefaults.fireSound, nullptr);
    EXPECT_EQ(ShipDefaults.exploSound, nullptr);
    EXPECT_EQ(ShipSpawnSound, nullptr);
    EXPECT_EQ(CaptureSound, nullptr);
    EXPECT_EQ(RailgunFireSound, nullptr);
}

}  // namespace
