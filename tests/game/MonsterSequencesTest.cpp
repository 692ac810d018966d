// The special species' own sequences, seen through the events their animations fire: the
// archer rising and sinking, the ghost's eye and flight, the Gribarus bursting its orbiting
// shots, bees and bats waking, and the lepr's hover. Animations are built in memory with long
// frames, and a test places the animation on the frame whose event it wants to fire.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "Engine/Particles.h"
#include "Engine/Random.h"
#include "MonsterFixture.h"
#include "game/CreatureGrid.h"
#include "game/CreatureTypes.h"
#include "game/GameState.h"
#include "game/GameTick.h"
#include "game/Level.h"
#include "game/Lighting.h"
#include "game/Monster.h"
#include "game/Projectile.h"
#include "game/Startup.h"
#include "game/Weapons.h"
#include "platform/Clock.h"

namespace {

// Weapon index that Orbiting gives its shots and that InGroup matches, so shots of other weapons
// are not counted.
constexpr int kGribarusWeapon = 18;

// Base of the species tests. A test builds the animations it needs, adds creatures, then
// alternates AtEvent and Think: the first puts a creature on an event's frame, the second lets it
// react. Projectiles, particles, the pin flag and the frame counter are globals, so they are
// cleared here rather than left to the level's setup.
class MonsterSpeciesTest : public monsterfixture::MonsterGridTest {
protected:
    void SetUp() override {
        MonsterGridTest::SetUp();
        RegisterMonsterCreatures();
        ClearProjectiles();
        ClearParticles();
        ItemPinActive = 0;
        GameFrameCounter = 0;
    }
    void TearDown() override {
        ClearProjectiles();
        ClearParticles();
        GameFrameCounter = 0;
        // The builders are registered outside the fixture and would outlast it, so each is set
        // back to null. The loop starts at 1 and leaves type 0 alone.
        for (int t = 1; t < kCreatureTypeCount; ++t) SetCreatureBuilder(t, nullptr);
        MonsterGridTest::TearDown();
    }

    // An animation whose frames carry these events ("" for none), each frame lasting far
    // longer than a test runs.
    void AddAnimation(const char* name, std::initializer_list<const char*> events) {
        // Index 0 stays unused because AtEvent takes a 0 from FindAnimation as not found. The
        // first animation added to an empty set therefore lands at index 1.
        if (set.animationCount < 1)
            set.animationCount = 1;
        Animation& a = set.animations[set.animationCount++];
        std::strcpy(a.name, name);
        a.frameCount = 0;
        for (const char* event : events) {
            AnimationFrame& f = a.frames[a.frameCount++];
            f.delay = 100000000;
            std::strcpy(f.event.name, event);
        }
    }
    // Puts the creature's animation on the frame of `name` that fires `event`.
    void AtEvent(Creature& c, const char* name, const char* event) {
        // ASSERT_NE and FAIL return from this helper only. The calling test records the failure
        // but carries on with its next line.
        const int index = set.FindAnimation(name);
        ASSERT_NE(index, 0) << name;
        const Animation& a = set.animations[index];
        for (int f = 0; f < a.frameCount; ++f)
            if (std::strcmp(a.frames[f].event.name, event) == 0) {
                // The frame starts at the current clock time, so its long delay keeps the
                // animation there for the next think. With RISE holding RiseEnd on its second
                // frame, f is 1. The first matching frame wins.
                c.anim = AnimationState{index, platform::TimeMs(), f, 0};
                return;
            }
        FAIL() << event;
    }
    std::string AnimationName(const Creature& c) const {
        return set.animations[c.anim.animation].name;
    }

    int CountOfType(int type) const {
        int n = 0;
        // An empty slot adds 0, since the pointer is tested before the type is read.
        for (const auto& slot : LevelCreatures(*level)) n += slot && slot->type == type;
        return n;
    }
};

// ---- archer ----

TEST_F(MonsterSpeciesTest, AnArcherRisesShootsAndSinksWithItsToggle) {
    AddAnimation("Wait", {""});
    AddAnimation("RISE", {"", "RiseEnd"});
    AddAnimation("Down", {"", "DownEnd"});
    AddAnimation("Stay1", {""});
    // Cells are 16 pixels, so row 20 covers y 320 to 335 and y 319 is the last pixel row above the
    // floor.
    creaturegrid::Fill(*level, creaturegrid::Cell::Solid, 0, 20, 49, 20);
    Archer& archer = Add<Archer>(300, 319);
    archer.mode = 1;
    archer.direction = 1;

    Think(archer, 2);
    // A creature that has gone idle keeps its former state in stateBeforeIdle, so StateFixed may
    // be found in either field.
    EXPECT_EQ(archer.state == StateFixed || archer.stateBeforeIdle == StateFixed, true)
        << "no target: it stays in the ground";
    EXPECT_EQ(AnimationName(archer), "Wait");
    archer.hp = 50;
    archer.Hurt(10);
    EXPECT_EQ(archer.hp, 50.0f) << "a hidden archer cannot be hurt";

    AddHero(100, 319);
    // One think is given for turning to the hero and a second for the RISE animation to show. The
    // archer's alive flag stays 0 through both and changes only when RiseEnd fires.
    Think(archer);
    EXPECT_EQ(archer.direction, 0) << "faces the target";
    Think(archer);
    EXPECT_EQ(AnimationName(archer), "RISE");
    EXPECT_EQ(archer.alive, 0) << "still rising";
    AtEvent(archer, "RISE", "RiseEnd");
    Think(archer);
    EXPECT_EQ(archer.alive, 1);
    EXPECT_EQ(archer.rangedFighter, 1);
    Think(archer);
    EXPECT_EQ(archer.ownAnimation, 0) << "standing, the generic animations";
    archer.Hurt(10);
    EXPECT_EQ(archer.hp, 40.0f) << "a risen archer can be hurt";

    // Clearing the toggle reverses the sequence: alive remains 1 while Down plays and drops to 0
    // at DownEnd, the mirror image of the rise.
    archer.mode = 0;
    Think(archer, 2);
    EXPECT_EQ(AnimationName(archer), "Down");
    EXPECT_EQ(archer.alive, 1) << "sinking";
    AtEvent(archer, "Down", "DownEnd");
    Think(archer);
    EXPECT_EQ(archer.alive, 0);
    EXPECT_EQ(archer.state == StateFixed || archer.stateBeforeIdle == StateFixed, true);
    Think(archer);
    EXPECT_EQ(AnimationName(archer), "Wait") << "back in the ground while the toggle is clear";
}

// ---- ghost ----

class GhostTest : public MonsterSpeciesTest {
protected:
    void SetUp() override {
        MonsterSpeciesTest::SetUp();
        AddAnimation("EMPTY", {""});
        AddAnimation("EYE_RISE", {"", "END_EYE_RISE"});
        // The three events sit on separate frames, so a test can fire any one of them without
        // setting off the others.
        AddAnimation("EYE_LOOK", {"BEGIN_EYE_LOOK", "SEEK", "END_EYE_LOOK"});
        AddAnimation("EYE_DOWN", {"", "END_EYE_DOWN"});
        AddAnimation("RISE", {"", "END_RISE"});
        AddAnimation("DOWN", {"", "END_DOWN"});
        AddAnimation("Go1", {""});
    }
    // A ghost whose own toggle flips only when a test says so.
    Ghost& AddGhost(int x, int y) {
        Ghost& g = Add<Ghost>(x, y);
        g.modeToggleTime = 1000000;
        return g;
    }
};

TEST_F(GhostTest, WithoutAHeroTheGhostStaysHidden) {
    Ghost& g = AddGhost(300, 200);
    // Starting in StateEyeLook instead of StateFixed makes the test prove that the ghost goes back
    // into hiding, not just that it never left.
    g.state = StateEyeLook;
    Think(g, 3);
    EXPECT_EQ(g.state, StateFixed);
}

TEST_F(GhostTest, TheEyeRisesLooksBothWaysAndSinksElsewhere) {
    AddHero(700, 300);
    // Column 30 covers x 480 to 495 over the rows 0 to 33, which puts it between the ghost at x
    // 300 and the hero at x 700.
    creaturegrid::Fill(*level, creaturegrid::Cell::Solid, 30, 0, 30, 33);  // no clear line
    Ghost& g = AddGhost(300, 200);
    g.mode = 0;
    Think(g);
    EXPECT_EQ(g.state, StateFixed) << "the toggle is clear";
    EXPECT_EQ(AnimationName(g), "EMPTY");
    g.mode = 1;
    Think(g);
    EXPECT_EQ(g.state, StateEyeRise);
    Think(g);
    EXPECT_EQ(AnimationName(g), "EYE_RISE");
    AtEvent(g, "EYE_RISE", "END_EYE_RISE");
    Think(g);
    EXPECT_EQ(g.state, StateEyeLook);
    EXPECT_EQ(g.readyToFire, 0);
    const int firstFacing = g.direction;

    // readyToFire serves here as the memory of having looked one way. BEGIN_EYE_LOOK changes
    // nothing while it is 0, END_EYE_LOOK sets it to 1, and the next BEGIN_EYE_LOOK then turns the
    // ghost round into StateEyeLookBack. The same END_EYE_LOOK in that state leads on to
    // StateEyeDown.
    AtEvent(g, "EYE_LOOK", "BEGIN_EYE_LOOK");
    Think(g);
    EXPECT_EQ(g.state, StateEyeLook) << "it has not looked one way yet";
    AtEvent(g, "EYE_LOOK", "SEEK");
    Think(g);
    EXPECT_EQ(g.state, StateEyeLook) << "a wall hides the hero";
    AtEvent(g, "EYE_LOOK", "END_EYE_LOOK");
    Think(g);
    EXPECT_EQ(g.readyToFire, 1);
    AtEvent(g, "EYE_LOOK", "BEGIN_EYE_LOOK");
    Think(g);
    EXPECT_EQ(g.state, StateEyeLookBack);
    EXPECT_NE(g.direction, firstFacing) << "looks the other way";
    AtEvent(g, "EYE_LOOK", "END_EYE_LOOK");
    Think(g);
    EXPECT_EQ(g.state, StateEyeDown);
    AtEvent(g, "EYE_DOWN", "END_EYE_DOWN");
    Think(g);
    EXPECT_EQ(g.state, StateFixed);
    EXPECT_EQ(g.mode, 0);
    // Columns 0 to 49 and rows 0 to 33 at 16 pixels span 800 by 544, so these bounds keep the new
    // hiding place 50 pixels from each edge. With mode back at 0 the ghost waits there for its
    // next toggle.
    EXPECT_TRUE(g.x >= 50 && g.x <= 750 && g.y >= 50 && g.y <= 494) << g.x << "," << g.y;
}

TEST_F(GhostTest, TheEyeSeesTheHeroOnAClearLineUnlessThePinHolds) {
    struct Case {
        const char* what;
        bool wall, pin;
        bool rises;
    } cases[] = {
        {"clear line", false, false, true},
        {"a wall between", true, false, false},
        {"the pin holds the monsters", false, true, false},
    };
    AddHero(600, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The hero was added once before the loop and stays, because this call empties only the
        // level's creature slots.
        FreeAllLevelCreatures();
        // Takes away the wall of the second case. Left standing, it would hide the hero in the
        // third case as well, and the test could no longer tell what the pin does.
        for (ElementInstance& e : level->elements) e = ElementInstance{};
        level->BuildCollisionGrid();
        if (c.wall)
            creaturegrid::Fill(*level, creaturegrid::Cell::Solid, 30, 0, 30, 33);
        ItemPinActive = c.pin ? 1 : 0;
        Ghost& g = AddGhost(300, 200);
        g.state = StateEyeLook;
        AtEvent(g, "EYE_LOOK", "SEEK");
        Think(g);
        EXPECT_EQ(g.state, c.rises ? StateRising : StateEyeLook);
        ItemPinActive = 0;
    }
}

TEST_F(GhostTest, TheRisenGhostFliesThroughTheHerosPlaceAndSinks) {
    Creature& hero = AddHero(500, 300);
    Ghost& g = AddGhost(300, 200);
    g.state = StateRising;
    Think(g);
    EXPECT_EQ(AnimationName(g), "RISE");
    EXPECT_EQ(g.state, StateRising);
    AtEvent(g, "RISE", "END_RISE");
    Think(g);
    ASSERT_EQ(g.state, StateFlying);
    EXPECT_EQ(g.speed, 3.0f);
    // The pick point holds where the flight began and the destination lies within 5 pixels of the
    // hero on each axis. Together they span the box that the ghost must leave before it sinks.
    EXPECT_EQ(g.pickX, 300);
    EXPECT_EQ(g.pickY, 200);
    EXPECT_LE(std::abs(g.destX - hero.x), 5);
    EXPECT_LE(std::abs(g.destY - hero.y), 5);
    EXPECT_EQ(g.direction, 1) << "faces its destination";

    int frames = 0;
    // The limit of 200 ends a flight that would never reach its goal. The destination is at least
    // 195 pixels to the right, about 65 frames at 3 pixels each, so a true flight falls between
    // the two bounds.
    while (g.state != StateSinking && frames < 200) {
        Think(g);
        ++frames;
    }
    EXPECT_EQ(g.state, StateSinking) << "left its box at the far corner";
    EXPECT_GT(frames, 50) << "three pixels a frame over 200";
    EXPECT_NEAR(g.x, g.destX, 4);
    EXPECT_EQ(g.speed, 0.0f);
    AtEvent(g, "DOWN", "END_DOWN");
    Think(g);
    EXPECT_EQ(g.state, StateFixed);
    EXPECT_TRUE(g.x >= 50 && g.x <= 750 && g.y >= 50 && g.y <= 494);
}

TEST_F(GhostTest, AGhostWithoutWeaponsTogglesAndReturns) {
    AddHero(500, 300);
    Ghost& g = AddGhost(300, 200);
    for (BeltSlot& s : g.weapons.slots) s.level = 0;
    // 5000 lies before the 10000 that Add stores in now, so the toggle is due on the first think.
    // The next one must then be set no more than 10000 ahead.
    g.modeToggleTime = 5000;
    const int mode = g.mode;
    Think(g);
    EXPECT_EQ(g.mode, !mode);
    EXPECT_LE(g.modeToggleTime - g.now, 10000u);
}

// ---- Gribarus ----

class GribarusTest : public MonsterSpeciesTest {
protected:
    void SetUp() override {
        MonsterSpeciesTest::SetUp();
        AddAnimation("Stay1", {"", "End"});
        AddAnimation("Stay2", {""});
        AddAnimation("Explode", {""});
        // The lights start empty because tests read the slots in use to tell whether a shot ended
        // with its hit effect.
        DynamicLights.fill(DynamicLightSlot{});
    }
    void TearDown() override {
        DynamicLights.fill(DynamicLightSlot{});
        MonsterSpeciesTest::TearDown();
    }
    // n shots of the boss's weapon orbiting around (400, 200).
    static void Orbiting(int n, int group = 100) {
        // Fills the slots 0 to n - 1, overwriting what they held. The shots stand 40 pixels apart,
        // so four of them are at x 300, 340, 380 and 420.
        for (int i = 0; i < n; ++i) {
            Projectile& p = Projectiles[static_cast<std::size_t>(i)];
            p = Projectile{};
            p.weaponIndex = kGribarusWeapon;
            p.group = group;
            p.side = 1;
            p.x = 300.0f + 40.0f * static_cast<float>(i);
            p.y = 200.0f;
            p.dynamicRadius = 10;
            p.dynamicColor = 0xFF80FF80;
            std::strcpy(p.hitEffect.name, "flash");
        }
    }
    // The group tells what a shot has become: 100 while it orbits, 101 for a ball and 103 for a
    // seeker.
    static int InGroup(int group) {
        int n = 0;
        for (const Projectile& p : Projectiles)
            n += p.weaponIndex == kGribarusWeapon && p.group == group;
        return n;
    }
    // A seed whose first draw gives r in rand() mod 4.
    static unsigned SeedFor(int r) {
        // Needs r from 0 to 3, or the search never ends. Finding the seed uses up its first draw,
        // so callers pass the result to SeedRand again before the think.
        for (unsigned seed = 1;; ++seed) {
            SeedRand(seed);
            if (Rand() % 4 == r)
                return seed;
        }
    }
};

TEST_F(GribarusTest, TheEndOfAnAnimationPicksTheNextVariant) {
    AddHero(100, 319);
    Gribarus& boss = Add<Gribarus>(600, 319);
    AtEvent(boss, "Stay1", "End");
    // Seeds, takes the draw the boss should get, then seeds alike again. This holds only while
    // picking the variant is the first draw in that think.
    SeedRand(3);
    const int expected = Rand() % 3;
    SeedRand(3);
    Think(boss);
    EXPECT_EQ(boss.animVariant, expected);
    const char* names[] = {"Stay1", "Stay2", "Explode"};
    EXPECT_EQ(AnimationName(boss), names[expected]);
}

TEST_F(GribarusTest, EnoughOrbitingShotsBurstAllAlike) {
    // r is the remainder of the draw by 4 that picks the kind of burst. One draw decides for the
    // whole ring, so four shots give four of a single kind and none of the others.
    struct Case {
        int r;
        int balls, seekers, bees, bats;
    } cases[] = {
        {0, 4, 0, 0, 0},
        {1, 0, 0, 4, 0},
        {2, 0, 4, 0, 0},
        {3, 0, 0, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r);
        // The hero is held apart from the level's slots and needs a call of its own to be freed.
        FreeHeroCreature();
        FreeAllLevelCreatures();
        ClearProjectiles();
        AddHero(100, 319);
        Gribarus& boss = Add<Gribarus>(600, 319);
        boss.animVariant = 2;
        // Four shots against a threshold of 4 show that reaching it is enough. A burst then picks
        // a new threshold from 3 to 7.
        boss.explodeThreshold = 4;
        Orbiting(4);
        CoarseClock = 1000;
        // Seeded last, after the creatures are added, so that the burst gets the first draw.
        SeedRand(SeedFor(c.r));
        Think(boss);
        EXPECT_EQ(InGroup(100), 0) << "none orbits on";
        EXPECT_EQ(InGroup(101), c.balls);
        EXPECT_EQ(InGroup(103), c.seekers);
        EXPECT_EQ(CountOfType(16), c.bees);
        EXPECT_EQ(CountOfType(6), c.bats);
        EXPECT_GE(boss.explodeThreshold, 3);
        EXPECT_LE(boss.explodeThreshold, 7);
        for (const Projectile& p : Projectiles)
            if (p.group == 101) {
                EXPECT_GE(p.movement.param1, 1);
                EXPECT_LE(p.movement.param1, 3);
            }
        // The boss sits in the same slots as the creatures it summons and has to be skipped.
        for (const auto& slot : LevelCreatures(*level)) {
            if (!slot || slot.get() == &boss)
                continue;
            EXPECT_EQ(slot->summoned, 1);
            EXPECT_EQ(slot->side, 1);
            // With CoarseClock at 1000, the summoned creatures last from 5000 to 14999 beyond it.
            EXPECT_GE(slot->summonExpiry, 6000u);
            EXPECT_LT(slot->summonExpiry, 16000u);
            EXPECT_EQ(slot->destX, 0);
            EXPECT_EQ(slot->pickY, 0);
            EXPECT_EQ(slot->alive, 1);
            if (slot->type == 6) {
                EXPECT_EQ(slot->meleeFighter, 0);
            }
        }
        if (c.bees || c.bats) {
            bool lit = false;
            for (const DynamicLightSlot& l : DynamicLights) lit = lit || l.inUse;
            EXPECT_FALSE(lit) << "the shots vanish without their hit effect";
        }
    }
    // Neither TearDown in this group resets the clock, so the test does it.
    CoarseClock = 0;
}

TEST_F(GribarusTest, FewShotsOrOtherVariantsLeaveTheOrbitAlone) {
    // Each case breaks one condition of the burst and keeps the other two, so a condition that is
    // no longer checked fails its own case.
    struct Case {
        const char* what;
        int variant, shots, threshold;
        bool hero;
    } cases[] = {
        {"below the threshold", 2, 3, 4, true},
        {"another variant", 1, 6, 4, true},
        {"no hero in the level", 2, 6, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeHeroCreature();
        FreeAllLevelCreatures();
        ClearProjectiles();
        if (c.hero)
            AddHero(100, 319);
        Gribarus& boss = Add<Gribarus>(600, 319);
        boss.animVariant = c.variant;
        boss.explodeThreshold = c.threshold;
        Orbiting(c.shots);
        Think(boss);
        // The shot count is the firm proof that nothing burst, as a newly picked threshold could
        // be 4 again.
        EXPECT_EQ(InGroup(100), c.shots);
        EXPECT_EQ(boss.explodeThreshold, c.threshold);
    }
}

TEST_F(GribarusTest, ASummonIntoAFullLevelOnlyEndsTheShots) {
    AddHero(100, 319);
    // The boss and 31 creatures of type 3 make 32, which leaves no slot for a summon. SeedFor(1)
    // below picks the bees, so the burst does try to add some.
    Gribarus& boss = Add<Gribarus>(600, 319);
    while (CountOfType(3) < 31) Add<Orc>(50, 319);
    boss.animVariant = 2;
    boss.explodeThreshold = 3;
    Orbiting(5);
    SeedRand(SeedFor(1));
    Think(boss);
    EXPECT_EQ(InGroup(100), 0);
    EXPECT_EQ(CountOfType(16), 0);
}

TEST_F(GribarusTest, DyingEndsTheOrbitingShotsWithTheirHitEffect) {
    Gribarus& boss = Add<Gribarus>(600, 319);
    Orbiting(3);
    // Slot 5 lies outside the three that Orbiting filled. The copy differs from the orbiting shots
    // in its group alone, so the group must be what spares it.
    Projectiles[5] = Projectiles[0];
    Projectiles[5].group = 103;  // a seeker flies on
    boss.Die();
    EXPECT_EQ(InGroup(100), 0);
    EXPECT_EQ(InGroup(103), 1);
    int lights = 0;
    for (const DynamicLightSlot& l : DynamicLights) lights += l.inUse;
    EXPECT_EQ(lights, 3) << "each orbiting shot flashes as it ends";
    EXPECT_EQ(boss.state, StateDead);
}

// ---- bats and bees ----

TEST_F(MonsterSpeciesTest, AHuntingBeeChasesAndACalmOnePausesBetweenFlights) {
    // The first bee starts 400 pixels to the left of the hero and stays calm, while the hunter
    // starts only 100 away.
    AddHero(700, 300);
    Bee& bee = Add<Bee>(300, 100);
    bee.pickX = bee.pickY = 0;  // no destination yet
    bee.mode = 1;
    bee.speed = 2;
    Think(bee);
    EXPECT_EQ(bee.mode, 0) << "a moving bee clears its toggle";
    EXPECT_EQ(bee.speed, 0.0f) << "and pauses";
    EXPECT_EQ(bee.direction, 1) << "a standing bee faces the target";

    Bee& hunter = Add<Bee>(600, 250);  // near the hero: wakes and hunts
    Think(hunter);
    EXPECT_EQ(hunter.alertState, 2);
    // Clearing the destination again makes the bee choose anew. It is still far from the hero, so
    // its alertSpeed comes from the hunter being alert.
    bee.pickX = bee.pickY = 0;
    Think(bee);
    EXPECT_EQ(bee.speed, bee.alertSpeed) << "its kind hunts";
}

// ---- lepr ----

TEST_F(MonsterSpeciesTest, ALeprHoversWhileStandingWithoutFlicker) {
    AddAnimation("Stay1", {""});
    AddAnimation("Go1", {""});
    Lepr& lepr = Add<Lepr>(300, 200);
    lepr.modeToggleTime = 100000000;
    int lowest = 200, highest = 200;
    for (int frame = 0; frame < 200; ++frame) {
        // The fixture's Think does not advance this counter, so the test moves it on by hand for
        // the hover.
        GameFrameCounter = static_cast<std::uint32_t>(frame);
        Think(lepr);
        // The first think is exempt, as it settles the state and animation that must then hold
        // without a break.
        if (frame > 0) {
            ASSERT_EQ(lepr.state, StateIdle) << "frame " << frame;
            ASSERT_EQ(AnimationName(lepr), "Stay1") << "frame " << frame;
        }
        // y grows downward, so the largest value is the lowest point on screen. The hover reaches
        // 20 pixels to either side of the spawn at y 200.
        lowest = std::min(lowest, lepr.y);
        highest = std::max(highest, lepr.y);
    }
    EXPECT_EQ(highest, 220) << "down to its lower bound";
    EXPECT_EQ(lowest, 180) << "and back up past its start";
    EXPECT_EQ(lepr.x, 300);
}

TEST_F(MonsterSpeciesTest, ALeprFacesItsTargetOrRightWhenCalm) {
    Lepr& lepr = Add<Lepr>(300, 200);
    lepr.direction = 0;
    lepr.mode = 0;
    Think(lepr);
    EXPECT_EQ(lepr.direction, 1) << "no target, toggle clear";
    // The hero at x 100 is to the left of the lepr at 300, so facing it means direction 0.
    AddHero(100, 200);
    Think(lepr);
    EXPECT_EQ(lepr.direction, 0);
}

// ---- frog, snake, wood archer, fly ----

// A walking frog stops at the start of a hop ("GoBegin") once its toggle is clear, and
// hops on once the toggle is set again.
TEST_F(MonsterSpeciesTest, AFrogStopsAtTheStartOfAHopWhileItsToggleIsClear) {
    AddAnimation("Go1", {"GoBegin", ""});
    AddAnimation("Stay1", {""});
    struct Case {
        int mode;
        const char* event;
        float speed;
    } cases[] = {{0, "GoBegin", 0.0f}, {1, "GoBegin", 2.0f}, {0, "", 2.0f}};
    // Both conditions are needed to stop: the toggle clear and the frame at GoBegin. The third
    // case has the toggle clear in mid-hop, and the frog keeps its speed of 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " '" << c.event << "'");
        FreeAllLevelCreatures();
        for (ElementInstance& e : level->elements) e = ElementInstance{};
        Solid(0, 20, 49, 20);
        Frog& frog = Add<Frog>(300, 319);
        frog.mode = c.mode;
        AtEvent(frog, "Go1", c.event);
        Think(frog);
        EXPECT_EQ(frog.speed, c.speed);
    }
    Frog& frog = Add<Frog>(500, 319);
    frog.speed = 0;
    // Idle with StateOnGround kept beneath it is how a frog rests between hops.
    frog.state = StateIdle;
    frog.stateBeforeIdle = StateOnGround;
    frog.mode = 1;
    Think(frog);
    EXPECT_EQ(frog.speed, 2.0f) << "the toggle sets it going again";
}

TEST_F(MonsterSpeciesTest, ASnakeCrawlsOnlyWhileItsToggleIsSetAndItHasATarget) {
    Solid(0, 20, 49, 20);
    // The starting speed of 0.5 differs from both 2 and 0, so the last case can tell a speed left
    // alone from one that was set.
    struct Case {
        bool hero;
        int mode;
        float speed;
    } cases[] = {{true, 1, 2.0f}, {true, 0, 0.0f}, {false, 1, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hero << " " << c.mode);
        FreeHeroCreature();
        FreeAllLevelCreatures();
        if (c.hero)
            AddHero(100, 319);
        Snake& snake = Add<Snake>(400, 319);
        snake.speed = 0.5f;  // left alone without a target
        snake.mode = c.mode;
        Think(snake);
        EXPECT_EQ(snake.speed, c.speed);
    }
}

TEST_F(MonsterSpeciesTest, AWoodArcherTurnsToATargetBehindItUnlessStriking) {
    Solid(0, 20, 49, 20);
    AddHero(100, 319);
    for (int striking : {0, 1}) {
        SCOPED_TRACE(striking);
        FreeAllLevelCreatures();
        WoodArcher& archer = Add<WoodArcher>(400, 319);
        // Direction 1 turns the archer's back to the hero, who is 300 pixels to its left.
        archer.direction = 1;
        archer.striking = striking;
        Think(archer);
        EXPECT_EQ(archer.direction, striking ? 1 : 0);
    }
}

TEST_F(MonsterSpeciesTest, AFlyPausesBetweenFlightsUntilItsToggleIsSet) {
    Fly& fly = Add<Fly>(300, 200);
    fly.mode = 1;
    fly.pickX = fly.pickY = 0;  // no destination yet: it picks one
    fly.speed = 2;
    Think(fly);
    EXPECT_EQ(fly.mode, 0) << "a moving fly clears its toggle when it picks";
    EXPECT_EQ(fly.speed, 0.0f);
    // Taken after the fly has paused, so the three thinks that follow must leave it exactly here.
    const int x = fly.x, y = fly.y;
    Think(fly, 3);
    EXPECT_EQ(fly.x, x);
    EXPECT_EQ(fly.y, y);
    fly.mode = 1;
    Think(fly);
    EXPECT_EQ(fly.speed, 2.0f);
    EXPECT_TRUE(fly.x != x || fly.y != y) << "on its way again";
}

// Fish and zealots glide: sideways without gravity, turning at a wall.
TEST_F(MonsterSpeciesTest, GlidersMoveSidewaysWithoutFallingAndTurnAtWalls) {
    Solid(20, 0, 20, 33);  // a wall at x 320..335
    for (bool fish : {true, false}) {
        SCOPED_TRACE(fish ? "fish" : "zealot");
        FreeAllLevelCreatures();
        // Both arms are cast to Monster& so that they share a type and m refers to the creature in
        // the level, not to a copy.
        Monster& m = fish ? static_cast<Monster&>(Add<Fish>(250, 200))
                          : static_cast<Monster&>(Add<Zealot>(250, 200));
        m.direction = 1;
        m.speed = 2;
        Think(m);
        EXPECT_EQ(m.x, 252);
        EXPECT_EQ(m.y, 200) << "no gravity";
        int frames = 0;
        // With a half width of 8 the glider touches the wall at x 312, 30 frames on from 252 at 2
        // pixels each, well within the limit of 100.
        while (m.direction == 1 && frames < 100) {
            Think(m);
            ++frames;
        }
        EXPECT_EQ(m.direction, 0) << "turned at the wall";
        EXPECT_LE(m.x + m.width / 2, 320);
        EXPECT_EQ(m.y, 200);
    }
}

}  // namespace
