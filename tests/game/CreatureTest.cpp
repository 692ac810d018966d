// The creature base over small hand-made grids: falling, jumping, ceilings, ladders, water,
// hazards, idle detection, turning, sight, targets, hurt and death.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "Engine/Log.h"
#include "Engine/Random.h"
#include "game/Creature.h"
#include "game/CreatureGrid.h"
#include "game/CreatureTypes.h"
#include "game/GameState.h"
#include "game/Level.h"
#include "support/TestSupport.h"

namespace {

// Most monsters here share this type number. It differs from the hero's 1, and from the 5 that the
// group alert test uses for an outsider.
constexpr int kOrc = 3;

// A creature whose think resumes the state idle interrupted, as every species does first.
class Walker : public Creature {
public:
    // With y at the feet, the body reaches 32 pixels up. A creature standing on a floor whose top
    // is at y 320 has y 319.
    explicit Walker(int t) : Creature(t) {
        width = 16;
        height = 32;
        hp = maxHp = 100;
        state = StateOnGround;
    }
    // The resume must come before the base think, which may set StateIdle again at its end. That
    // way the base moves the creature by its real state, and stateBeforeIdle records that state
    // and not StateIdle.
    void Think(AnimationSet& set) override {
        if (state == StateIdle)
            state = stateBeforeIdle;
        Creature::Think(set);
    }
};

using creaturegrid::Cell;

class CreatureTest : public creaturegrid::CreatureGridTest {
protected:
    // Columns c0..c1 and rows r0..r1, inclusive.
    void Fill(Cell kind, int c0, int r0, int c1, int r1) {
        creaturegrid::Fill(*level, kind, c0, r0, c1, r1);
    }
    // Takes the first free slot, so creatures added earlier have lower indexes. Position and
    // previous position start equal, which makes a creature that does not move count as standing
    // still. The returned reference stays good while the slot keeps the object, since moving the
    // pointer does not move the creature.
    Walker& Add(int type, int x, int y, int state = StateOnGround) {
        auto& slots = LevelCreatures(*level);
        for (auto& slot : slots) {
            if (slot)
                continue;
            auto c = std::make_unique<Walker>(type);
            c->x = c->prevX = x;
            c->y = c->prevY = y;
            c->state = state;
            c->pParentLevel = level;
            c->now = 10000;
            Walker& ref = *c;
            slot = std::move(c);
            return ref;
        }
        throw std::runtime_error("level full");
    }
    // The hero is handed to SetHeroCreature and takes no slot in the level. Unlike Add, this
    // leaves now at its initial value and the state at the constructor's StateOnGround.
    Walker& AddHero(int x, int y) {
        auto hero = std::make_unique<Walker>(1);
        hero->x = hero->prevX = x;
        hero->y = hero->prevY = y;
        hero->pParentLevel = level;
        hero->side = 0;
        Walker& ref = *hero;
        SetHeroCreature(std::move(hero));
        return ref;
    }
    // ThinkingCreature must name the creature before its think, because a probe outside the grid
    // kills whichever creature that global points to. The clock is not advanced here; a test that
    // needs time to pass sets now itself.
    void Think(Creature& c, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            ThinkingCreature = &c;
            c.Think(set);
        }
    }
};

TEST_F(CreatureTest, FallingIsFivePixelsAFrameAndLandsOnTheFloor) {
    Fill(Cell::Solid, 0, 20, 49, 20);  // floor top at y 320
    Walker& c = Add(kOrc, 100, 100, StateFalling);
    Think(c);
    EXPECT_EQ(c.y, 105);
    EXPECT_EQ(c.fallCounter, 5);
    // 43 frames of 5 pixels make 215, so y is 315. The next step would reach 320, inside the
    // floor, and is pulled back to 319.
    Think(c, 42);
    EXPECT_EQ(c.y, 315);
    EXPECT_EQ(c.state, StateFalling);
    Think(c);
    EXPECT_EQ(c.y, 319) << "snapped onto the floor";
    EXPECT_EQ(c.state, StateOnGround);
    EXPECT_EQ(c.fallCounter, 0);

    Walker& slow = Add(kOrc, 300, 100, StateFalling);
    slow.slowed = 1;
    slow.slowedUntil = 20000;
    Think(slow);
    EXPECT_EQ(slow.y, 103) << "3 pixels while slowed";
    // Past slowedUntil by 1 ms, yet this think still moves 3 pixels: the flag is cleared too late
    // to affect the step, and 5 pixels return one frame later.
    slow.now = 20001;
    Think(slow);
    EXPECT_EQ(slow.y, 106) << "the last slowed frame";
    EXPECT_EQ(slow.slowed, 0);
    Think(slow);
    EXPECT_EQ(slow.y, 111);
}

TEST_F(CreatureTest, WalkingOffALedgeFallsAndStandingStillTurnsIdle) {
    Fill(Cell::Solid, 0, 20, 9, 20);
    Walker& c = Add(kOrc, 100, 319);
    // Nothing changes x or y between frames, so the think finds no movement and ends idle.
    Think(c);
    EXPECT_EQ(c.state, StateIdle) << "not moved: idle at the end of the think";
    EXPECT_EQ(c.stateBeforeIdle, StateOnGround);
    Think(c);
    EXPECT_EQ(c.state, StateIdle);
    EXPECT_EQ(c.stateBeforeIdle, StateOnGround) << "resumed, then idle again";
    c.x = 200;  // walked past the ledge's end (column 12)
    Think(c);
    EXPECT_EQ(c.state, StateFalling);
}

TEST_F(CreatureTest, WallAheadProbesTheColumnInFrontOfTheBody) {
    Fill(Cell::Solid, 0, 20, 49, 20);
    Fill(Cell::Solid, 10, 17, 10, 19);  // a wall three cells high at x 160..175
    Walker& c = Add(kOrc, 100, 319);
    c.direction = 1;
    struct Row {
        int x, direction;
        bool wall;
    };
    // The rows fit a probe 24 pixels ahead of x, half the body's width plus one cell. From 136 it
    // reaches 160, the wall's first pixel; from 190 facing left it reaches 166; from 200 it
    // reaches 176, just past the wall. Facing up probes no wall.
    for (const Row r :
         {Row{100, 1, false}, Row{136, 1, true}, Row{150, 1, true}, Row{150, 0, false},
          Row{190, 0, true}, Row{200, 0, false}, Row{136, 2, false}}) {
        c.x = r.x;
        c.direction = r.direction;
        EXPECT_EQ(c.WallAhead(), r.wall) << "x " << r.x << " facing " << r.direction;
    }
    // Walking into the wall one pixel a frame stops where the probe first sees it.
    c.x = 100;
    c.direction = 1;
    while (!c.WallAhead() && c.x < 400) ++c.x;
    EXPECT_EQ(c.x, 136);
    // A wall at most four cells high can be jumped.
    EXPECT_TRUE(c.HeadroomForJump());
    // The feet are in row 19 and rows 15 and 16 stay open. A solid cell in row 14, five rows above
    // the feet, is enough to refuse the jump.
    Fill(Cell::Solid, 10, 14, 10, 14);
    EXPECT_FALSE(c.HeadroomForJump()) << "a fifth cell above the wall";
}

TEST_F(CreatureTest, AJumpRisesByLessEachFrameAndFallsAtItsApex) {
    Fill(Cell::Solid, 0, 33, 49, 33);
    Walker& c = Add(kOrc, 400, 527, StateJumping);
    c.jumpPower = c.vSpeed = 288;
    Think(c);
    EXPECT_EQ(c.y, 519) << "8 pixels in the first frame";
    // last holds the previous frame's rise. Equal rises are accepted, since whole pixels can hide
    // a small loss of speed. The limit of 100 frames turns a jump without an apex into a failure
    // instead of a hang.
    int frames = 1, last = 8, previous = c.y;
    while (c.state == StateJumping && frames < 100) {
        Think(c);
        ++frames;
        EXPECT_LE(previous - c.y, last);
        last = previous - c.y;
        previous = c.y;
    }
    // Fits a speed that drops by 8 a frame: 288 / 8 = 36.
    EXPECT_EQ(frames, 36);
    EXPECT_EQ(c.state, StateFalling);
}

TEST_F(CreatureTest, CeilingsStopHeroJumpsButOnlyRowZeroStopsAMonster) {
    Fill(Cell::Solid, 0, 10, 49, 10);  // a ceiling at y 160..175
    // The head starts at 215 - 32 = 183, in row 11, directly under the ceiling in row 10.
    Walker& monster = Add(kOrc, 100, 215, StateJumping);
    monster.checkHead = 0;
    monster.jumpPower = monster.vSpeed = 160;
    Think(monster);
    EXPECT_EQ(monster.state, StateJumping) << "no checkHead: jumps into the ceiling";
    Walker& checked = Add(kOrc, 300, 215, StateJumping);
    checked.jumpPower = checked.vSpeed = 160;
    Think(checked);
    EXPECT_EQ(checked.state, StateFalling);
    Fill(Cell::Solid, 30, 0, 35, 0);
    // The head is at 40 - 32 = 8, so it is in row 0 from the start.
    Walker& top = Add(kOrc, 520, 40, StateJumping);
    top.checkHead = 0;
    top.jumpPower = top.vSpeed = 160;
    Think(top);
    EXPECT_EQ(top.state, StateFalling) << "a head row of 0 stops it";
}

TEST_F(CreatureTest, HeroFallsThroughASolidCellWithSolidAboveAMonsterStands) {
    // The pillar covers y 304 to 335. The results fit a probe one pixel below the feet: 320 is in
    // row 20 with solid row 19 above it, while an offset of -16 gives 304, in row 19 with open row
    // 18 above.
    Fill(Cell::Solid, 5, 19, 5, 20);
    Walker& monster = Add(kOrc, 88, 319);
    EXPECT_TRUE(monster.IsOnGround(0));
    Walker& hero = AddHero(88, 319);
    EXPECT_FALSE(hero.IsOnGround(0)) << "solid with solid above is no ground for the hero";
    EXPECT_TRUE(hero.IsOnGround(-16)) << "the pillar's top is";
    hero.state = StateFalling;
    Think(hero);
    // The plain 5 pixel falling step, with no snap onto the cell.
    EXPECT_EQ(hero.y, 324);
    EXPECT_EQ(hero.state, StateFalling);
}

TEST_F(CreatureTest, ClimbingALadderFollowsItsDiagonal) {
    Fill(Cell::Solid, 0, 21, 49, 21);
    // Stairs rising to the right: a ladder cell one row higher per column.
    for (int i = 0; i < 5; ++i) Fill(Cell::Ladder, 10 + i, 20 - i, 10 + i, 20 - i);
    Walker& c = Add(kOrc, 168, 335);
    c.direction = 1;
    // Has to run before the mode and side are read and before EnterLadder, because the lookup also
    // leaves its findings in ladderMode and ladderSide.
    ASSERT_TRUE(c.LadderHere());
    EXPECT_EQ(c.ladderMode, kLadderUp) << "a ladder cell at the feet";
    EXPECT_EQ(c.ladderSide, 1) << "the next cell is up and to the right";
    c.EnterLadder();
    c.state = StateOnLadder;
    int lastY = c.y;
    int climbed = 0;
    // The test supplies the sideways steps and the think supplies the height. The last ladder
    // column ends at x 239, 71 pixels from the start, so the limit of 200 is reached only if the
    // creature fails to leave the ladder.
    while (c.state == StateOnLadder && climbed < 200) {
        ++c.x;
        Think(c);
        if (c.state != StateOnLadder)
            break;
        EXPECT_LE(c.y, lastY) << "x " << c.x;
        lastY = c.y;
        ++climbed;
    }
    EXPECT_GT(climbed, 40);
    EXPECT_LT(c.y, 300) << "climbed up the stairs";
    EXPECT_EQ(c.state, StateOnGround) << "feet off the ladder";
    EXPECT_EQ(c.ladderMode, kLadderNone);
}

TEST_F(CreatureTest, LaddersClosedToMonstersAreNotLaddersForThem) {
    Fill(Cell::Ladder, 10, 18, 10, 20);
    for (ElementInstance& e : level->elements)
        if (e.flags & kInstanceLadder)
            e.flags |= kInstanceLadderVariant;
    // Fill built the grid before the variant flag was set, so it must be built again for the
    // lookup to see the flag.
    level->BuildCollisionGrid();
    Walker& monster = Add(kOrc, 168, 319);
    EXPECT_FALSE(monster.LadderHere());
    Walker& hero = AddHero(168, 319);
    EXPECT_TRUE(hero.LadderHere());
}

TEST_F(CreatureTest, SwimmingGlidesWithoutGravityAndWaterIsNoPlaceToDrop) {
    Fill(Cell::Solid, 0, 30, 49, 30);
    Fill(Cell::Water, 0, 20, 49, 29);
    Walker& fish = Add(7, 300, 400, StateGliding);
    fish.x = 310;  // it moved: not idle
    Think(fish, 1);
    EXPECT_EQ(fish.y, 400) << "no gravity while gliding";
    EXPECT_EQ(fish.state, StateGliding);
    Walker& c = Add(kOrc, 100, 300);
    EXPECT_EQ(c.DropDepth(), INT_MAX) << "water below";
    Fill(Cell::Solid, 20, 22, 22, 22);
    c.x = 340;
    c.y = 300;
    EXPECT_EQ(c.DropDepth(), INT_MAX) << "the probe reaches water before the ledge";
    Fill(Cell::Solid, 40, 10, 49, 10);
    c.x = 700;
    c.y = 100;
    // From y 100 in row 6, steps of 16 reach 148 in row 9 and then 164 in row 10, the solid one.
    // The result is the distance probed, 64, and not the exact gap to the floor's top at 160.
    EXPECT_EQ(c.DropDepth(), 64) << "probed in steps of one cell";
}

TEST_F(CreatureTest, HazardColumnsAddUpAndEachTotalHurts) {
    Fill(Cell::Solid, 0, 20, 49, 20);
    Fill(Cell::Hazard, 1, 18, 2, 18);
    Walker& c = Add(kOrc, 40, 319);
    // At x 40 a body 32 wide spans 24 to 56 and so touches both hazard columns. The running total
    // is applied after each of them: 1, then 2, leaving 97.
    c.width = 32;
    // Has to be switched off by hand; the second creature shows that immunity is the default.
    c.hazardImmune = 0;
    Think(c);
    EXPECT_FLOAT_EQ(c.hp, 97.0f) << "1 after the first column and 2 after the second";
    Walker& immune = Add(kOrc, 40, 319);
    immune.width = 32;
    Think(immune);
    EXPECT_FLOAT_EQ(immune.hp, 100.0f);
}

TEST_F(CreatureTest, TurnAroundTwiceWithin500msTurnsOnce) {
    Walker& c = Add(kOrc, 100, 100);
    c.direction = 0;
    c.now = 10000;
    c.TurnAround();
    EXPECT_EQ(c.direction, 1);
    c.now = 10400;
    c.TurnAround();
    EXPECT_EQ(c.direction, 1);
    // 501 ms after the accepted turn but only 101 ms after the refused one, so a refused turn must
    // not restart the timer.
    c.now = 10501;
    c.TurnAround();
    EXPECT_EQ(c.direction, 0);
    c.direction = 2;
    c.now = 20000;
    c.TurnAround();
    EXPECT_EQ(c.direction, 2) << "up and down stay";

    // In the first second of the clock the first turn is allowed, the second is not; the
    // timer holds across the clock's wrap.
    for (std::uint32_t start : {100u, 0xFFFFFF00u}) {
        Walker& d = Add(kOrc, 100, 100);
        d.direction = 0;
        d.now = start;
        d.TurnAround();
        EXPECT_EQ(d.direction, 1) << start;
        // For the second start, adding 400 wraps the clock to 144. Unsigned subtraction still
        // gives 400 ms elapsed, so the turn is refused.
        d.now = start + 400;
        d.TurnAround();
        EXPECT_EQ(d.direction, 1) << start;
        d.now = start + 501;
        d.TurnAround();
        EXPECT_EQ(d.direction, 0) << start;
    }
}

TEST_F(CreatureTest, SightByFacingWallsAndTracking) {
    Fill(Cell::Solid, 20, 10, 20, 21);  // a wall between x 320 and 335
    Walker& c = Add(kOrc, 200, 300);
    Walker& near = Add(kOrc, 280, 300);
    Walker& behindWall = Add(kOrc, 400, 300);
    c.direction = 1;
    EXPECT_TRUE(c.CanSee(&near));
    EXPECT_FALSE(c.CanSee(&behindWall));
    c.walker = 0;
    EXPECT_TRUE(c.CanSee(&behindWall)) << "non-walkers see through walls";
    c.walker = 1;
    c.direction = 0;
    EXPECT_FALSE(c.CanSee(&near)) << "behind it";
    c.direction = 2;
    EXPECT_FALSE(c.CanSee(&near)) << "facing up sees nothing";
    // Tracking lifts the need to face the target, but the wall still blocks the view.
    c.tracksTarget = 1;
    EXPECT_TRUE(c.CanSee(&near));
    EXPECT_FALSE(c.CanSee(&behindWall));
    EXPECT_FALSE(c.CanSee(nullptr));
}

TEST_F(CreatureTest, MonstersTargetTheHeroInTheirLevel) {
    Walker& orc = Add(kOrc, 200, 300);
    orc.attackRange = 100;
    orc.direction = 1;
    EXPECT_EQ(orc.ChooseTarget(), nullptr);
    Walker& hero = AddHero(260, 300);
    EXPECT_EQ(orc.ChooseTarget(), &hero);
    EXPECT_TRUE(orc.InAttackRange(&hero));
    // The distance grows from 60 to 200, past the range of 100.
    hero.x = 400;
    EXPECT_FALSE(orc.InAttackRange(&hero));
    hero.alive = 0;
    EXPECT_EQ(orc.ChooseTarget(), nullptr);
    // Direction depends on position alone and still works for a dead hero; 4 is the answer for no
    // target.
    EXPECT_EQ(orc.DirectionTo(&hero), 1);
    EXPECT_EQ(orc.DirectionTo(nullptr), 4);
}

TEST_F(CreatureTest, HurtKillsPaysHalfTheMaximumAndAlertsTheGroup) {
    Walker& c = Add(kOrc, 100, 100);
    Walker& mate = Add(kOrc, 300, 100);
    Walker& other = Add(5, 500, 100);
    c.groupAlert = 1;
    c.alertSpeed = 4;
    c.Hurt(30);
    EXPECT_FLOAT_EQ(c.hp, 70);
    EXPECT_EQ(mate.alertState, 1);
    EXPECT_FLOAT_EQ(mate.speed, 4);
    EXPECT_EQ(other.alertState, 0) << "another type";
    c.invulnerable = 1;
    c.Hurt(100);
    EXPECT_FLOAT_EQ(c.hp, 70);
    c.invulnerable = 0;
    // Half of 81 is paid as 40, rounded down. It comes from the maximum and not from the 70 points
    // left.
    c.maxHp = 81;
    c.now = 5000;
    c.Hurt(100);
    EXPECT_EQ(c.alive, 0);
    EXPECT_EQ(c.state, StateDead);
    // Death at 5000 plus 180000 ms, three minutes.
    EXPECT_EQ(c.respawnTime, 185000u);
    EXPECT_EQ(GameState.score, 40);
    EXPECT_EQ(FloatingNumbers[0].value, 40) << "the reward floats where it died";
    EXPECT_EQ(FloatingNumbers[0].x, 100);
    c.Hurt(10);
    EXPECT_EQ(GameState.score, 40) << "the dead are not hurt";

    GameState.loadingSave = 1;
    mate.Hurt(1000);
    EXPECT_EQ(GameState.score, 40) << "no gold while a save loads";
}

TEST_F(CreatureTest, ASummonedCreatureDiesWithoutGoldAndIsDeletedByTheTick) {
    Walker& c = Add(kOrc, 100, 100);
    c.summoned = 1;
    c.Hurt(1000);
    EXPECT_EQ(GameState.score, 0);
    // Hurt marks the creature with type -1 but does not free it, so c can still be read here. The
    // level tick empties the slot, and c must not be used after that.
    EXPECT_EQ(c.type, -1);
    ThinkLevelCreatures(*level, 20000);
    EXPECT_EQ(LevelCreatures(*level)[0], nullptr);
}

TEST_F(CreatureTest, LeavingTheScreenOrProbingOutsideTheGridKillsTheThinker) {
    Walker& c = Add(kOrc, 790, 100, StateFixed);
    // Full-width rows in these tests end at column 49, so the grid reaches x 799 and 810 lies
    // beyond it.
    c.x = 810;
    Think(c);
    EXPECT_EQ(c.alive, 0);
    EXPECT_NE(log.find("x>=0 && x<=SCREEN_SIZE_X && y>=0&& y<= SCREEN_SIZE_Y\n"),
              std::string::npos);
    Walker& d = Add(kOrc, 100, 100);
    // ProbeCell is called without the Think helper, so the global has to be set by hand for the
    // kill to reach d.
    ThinkingCreature = &d;
    d.ProbeCell(-1, 3);
    EXPECT_EQ(d.alive, 0);
    EXPECT_NE(log.find("!((x<0)||(y<0)||(x>=SCREEN_SIZE_X)||(y>=SCREEN_SIZE_Y))\n"),
              std::string::npos);
}

TEST_F(CreatureTest, IsStuckRemembersPositionsForThreeSeconds) {
    Walker& c = Add(kOrc, 100, 100);
    c.mode = 1;
    EXPECT_TRUE(c.IsStuck());
    c.mode = 0;
    c.now = 1000;
    EXPECT_FALSE(c.IsStuck());
    c.x = 107;
    c.now = 2000;
    EXPECT_TRUE(c.IsStuck()) << "within 8 pixels of a recorded spot";
    // 8 pixels from the spot at 100 is already free. It also shows that the stuck answer at 107
    // stored no new spot, which would be 1 pixel away.
    c.x = 108;
    EXPECT_FALSE(c.IsStuck());
    c.x = 100;
    // The spot at 100 is now 3001 ms old and gone. Even if the call at 108 stored a spot, it is 8
    // pixels away and does not count.
    c.now = 4001;
    EXPECT_FALSE(c.IsStuck()) << "the records expired";
}

TEST_F(CreatureTest, NextWeaponSkipsEmptySlotsAndItems) {
    Walker& c = Add(kOrc, 100, 100);
    c.weapons.slots[0].level = 1;
    c.weapons.slots[2].level = 1;
    c.weapons.slots[2].isItem = 1;
    c.weapons.slots[4].level = 2;
    // Slots 1 and 3 are empty and slot 2 is an item, so the search from 0 stops at 4. The next
    // call wraps round to 0.
    c.NextWeapon();
    EXPECT_EQ(c.weapons.currentSlot, 4);
    c.NextWeapon();
    EXPECT_EQ(c.weapons.currentSlot, 0);
    c.weapons.slots[4].level = 0;
    c.NextWeapon();
    EXPECT_EQ(c.weapons.currentSlot, 0) << "the current slot after a full turn";
    c.weapons.currentSlot = 2;
    c.weapons.slots[0].level = 0;
    c.NextWeapon();
    EXPECT_EQ(c.weapons.currentSlot, 2) << "a belt of items only: the slot stays";
}

TEST_F(CreatureTest, DestinationsAvoidSolidAndWaterAndAFullLevelDoesNotHang) {
    Fill(Cell::Solid, 0, 0, 49, 15);
    Fill(Cell::Water, 0, 16, 49, 25);
    Walker& c = Add(6, 400, 500);
    c.alertState = 0;
    c.PickDestination();
    // Solid and water fill rows 0 to 25, which leaves row 26 as the first free one.
    EXPECT_GE(c.destY, 26 * 16) << "only the free rows are chosen";
    EXPECT_EQ(c.pickX, 400);
    EXPECT_EQ(c.direction, c.destX >= 400 ? 1 : 0);
    Fill(Cell::Solid, 0, 26, 49, 34);
    log.clear();
    c.PickDestination();
    EXPECT_NE(log.find("TryCount overload 3\n"), std::string::npos);
    // No target and no free cell: the bounded draw gives up and keeps the destination.
    c.alertState = 1;
    // Distinct values show that the failed draw left the destination untouched.
    c.destX = 123;
    c.destY = 45;
    log.clear();
    c.PickDestination();
    EXPECT_EQ(c.destX, 123);
    EXPECT_EQ(c.destY, 45);
    EXPECT_NE(log.find("No free destination: (123,45) kept\n"), std::string::npos);
}

TEST_F(CreatureTest, AGapJumpLandsEvenWhenItsSpeedIsNoMultipleOfTheGravity) {
    Fill(Cell::Solid, 0, 20, 49, 20);
    Walker& c = Add(kOrc, 200, 319, StateGapJump);
    // With a loss of 8 a frame, as the 36-frame jump suggests, 150 would go from 6 to -2 and skip
    // 0, so landing must not depend on the speed being exactly 0.
    c.jumpPower = 150;
    c.vSpeed = 150;
    for (int i = 0; i < 200 && c.state == StateGapJump; ++i) {
        c.x += 1;
        Think(c);
    }
    EXPECT_EQ(c.state, StateOnGround);
    EXPECT_EQ(c.y, 319);
    EXPECT_EQ(c.alive, 1);
}

TEST_F(CreatureTest, TheRootThinkChoosesTheAnimationByState) {
    testsupport::TempDir dir;
    const std::string anim = dir / "anim.ini";
    std::string text = "*PARAMS\n{\n*WIDTH 16\n*HEIGHT 32\n}\n";
    for (const char* name : {"Stay", "Stay1", "Stay3", "Go1", "Go3", "Strike1", "Jump", "Fall"})
        text += std::string("*ANIMATION ") + name + "\n{\n*FRAME None, 0, 100\n}\n";
    testsupport::WriteFile(anim, text);
    ASSERT_EQ(set.Load("", anim.c_str()), 1);
    Fill(Cell::Solid, 0, 33, 49, 33);
    Walker& c = Add(kOrc, 400, 100, StateFalling);
    auto playing = [&](const char* name) { return c.anim.animation == set.FindAnimation(name); };
    Think(c);
    EXPECT_TRUE(playing("Stay1")) << "a short fall";
    // Seven frames of 5 pixels make 35, which is over 32; the first frame alone made 5.
    Think(c, 6);
    EXPECT_TRUE(playing("Fall")) << "falling for more than 32";
    c.state = StateJumping;
    c.jumpPower = c.vSpeed = 160;
    Think(c);
    EXPECT_TRUE(playing("Jump"));
    c.state = StateGliding;
    // Moving one pixel keeps the think from ending idle. The next think has no such step, so it
    // falls back to the Stay animation.
    c.x += 1;
    c.weapons.currentSlot = 2;
    Think(c);
    EXPECT_TRUE(playing("Go3")) << "the digit is the current slot + 1";
    Think(c);
    EXPECT_EQ(c.state, StateIdle);
    EXPECT_TRUE(playing("Stay3"));
    c.striking = 1;
    c.weapons.currentSlot = 0;
    Think(c);
    EXPECT_TRUE(playing("Strike1"));
    c.ownAnimation = 1;
    c.striking = 0;
    Think(c);
    EXPECT_TRUE(playing("Strike1")) << "a species with its own animation keeps it";
    Walker& hero = AddHero(200, 100);
    hero.state = StateFixed;
    Think(hero);
    EXPECT_EQ(hero.state, StateIdle);
    // The hero's standing animation has no weapon digit.
    EXPECT_EQ(hero.anim.animation, set.FindAnimation("Stay"));
}

TEST_F(CreatureTest, LandingChecksBothWaysWithoutSpendingTheTurn) {
    Fill(Cell::Solid, 0, 20, 49, 20);
    Fill(Cell::Solid, 5, 17, 5, 19);
    Fill(Cell::Solid, 8, 17, 8, 19);
    Walker& c = Add(kOrc, 400, 316, StateFalling);
    c.direction = 1;
    // An arbitrary mark: if landing turned the creature through the timed turn to look the other
    // way, this value would change.
    c.lastTurnTime = 1234;
    Think(c);
    EXPECT_EQ(c.state, StateOnGround);
    EXPECT_EQ(c.direction, 1);
    EXPECT_EQ(c.lastTurnTime, 1234u);
    // A hero between two walls keeps falling; a monster lands.
    Walker& hero = AddHero(112, 316);
    hero.state = StateFalling;
    Think(hero);
    EXPECT_EQ(hero.state, StateFalling);
    Walker& m = Add(kOrc, 112, 316, StateFalling);
    Think(m);
    EXPECT_EQ(m.state, StateOnGround);
}

}  // namespace
