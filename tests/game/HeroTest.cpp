// The hero over small hand-made grids, steered by scripted key states: walking, the jump
// arc, ladders, water, the belt's next slot, firing through the fire seam, and hurt,
// protection and death.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Engine/Input.h"
#include "Engine/Log.h"
#include "Engine/Random.h"
#include "engine/SoundSpy.h"
#include "game/Config.h"
#include "game/CreatureGrid.h"
#include "game/CreatureTypes.h"
#include "game/EpisodeData.h"
#include "game/GameState.h"
#include "game/GameTick.h"
#include "game/Hero.h"
#include "game/Level.h"
#include "game/Lifts.h"
#include "support/TestSupport.h"

namespace {

using creaturegrid::Cell;

// The calls that reached the fire seam.
struct FireCall {
    // Held for identity checks against the hero under test, and not owned.
    const Creature* creature;
    // Degrees: the tests expect 0 for a shot to the right and 180 for one to the left.
    float angle;
    // The address tells which belt fired, since the hero passes either its weapons or its
    // specialBelt.
    const WeaponBelt* belt;
    // True when the caller passed a place for the reload time. The Ring5 shot passes null, the
    // fire action does not.
    bool reloadAsked;
};
std::vector<FireCall> FireCalls;
// What RecordFire returns. 1 plays a shot that went off, 0 one that did not; SetUp puts it back to
// 1, so a test that sets 0 cannot affect the next.
int FireResult = 1;

// Stands in for the weapon code behind the fire seam. It notes the call first, so a refused shot
// is counted too, and starts the reload only when FireResult is nonzero.
int RecordFire(Creature* c, float angle, WeaponBelt& belt, int* reloadOut) {
    FireCalls.push_back({c, angle, &belt, reloadOut != nullptr});
    if (FireResult) {
        // As the weapon does: the slot reloads for 300 ms.
        belt.slots[static_cast<std::size_t>(belt.currentSlot)].nextFireTime = c->now + 300;
        // The out pointer may be null, as in the Ring5 shot, so it is tested before the write.
        if (reloadOut)
            *reloadOut = 300;
    }
    return FireResult;
}

// Gives each test one empty level at map place (0, 0) and the game's globals in a known state. A
// test draws its grid with Fill, builds the hero with MakeHero, sets keys with Hold and then runs
// frames with Think. Much of the state is global, so whatever SetUp installs has to be taken out
// again in TearDown.
class HeroTest : public ::testing::Test {
protected:
    // Borrowed from LevelTable[0], which owns it until FreeAllLevels.
    Level* level = nullptr;
    // Set by MakeHero, which must run before Think. FreeHeroCreature in TearDown releases the
    // creature, so the tests do not delete it.
    Hero* hero = nullptr;
    // Empty unless a test calls LoadSet, so in most tests the hero thinks without a single
    // animation.
    AnimationSet set;
    std::string log;

    void SetUp() override {
        // The sink captures this fixture, so it must be removed before the fixture is destroyed.
        // TearDown does so as its last step, after the frees, whose log lines can still arrive
        // here.
        LogSetDebugSinkForTest([this](const char* text) { log += text; });
        LevelTable[0] = std::make_unique<Level>(0);
        level = LevelTable[0].get();
        CurrentLevel = nullptr;
        GameState = GameStateRecord{};
        EpisodeSettings = EpisodeSettingsRecord{};
        // Brings back the default key bindings too. Hold looks up its key there, so the bindings
        // must be in place before a test presses anything.
        Settings = GameSettings{};
        Ring5Active = 0;
        ReleaseKeys();
        ResetGameTick();
        // A fixed seed gives each test the same random sequence, whatever ran before it.
        SeedRand(1);
        FireCalls.clear();
        FireResult = 1;
        SetHeroFireFunction(RecordFire);
        RegisterHeroCreatures();
    }
    void TearDown() override {
        SetHeroFireFunction(nullptr);
        // Types 1 and 2 are the two hero types; clearing their builders undoes
        // RegisterHeroCreatures.
        SetCreatureBuilder(1, nullptr);
        SetCreatureBuilder(2, nullptr);
        ReleaseKeys();
        ResetGameTick();
        FreeHeroCreature();
        FreeAllLevelCreatures();
        FreeAllLevels();
        LogSetDebugSinkForTest(nullptr);
    }
    static void ReleaseKeys() {
        std::memset(KeyState, 0, sizeof KeyState);
        std::memset(KeyPressed, 0, sizeof KeyPressed);
    }
    // Columns c0..c1 and rows r0..r1, inclusive.
    void Fill(Cell kind, int c0, int r0, int c1, int r1) {
        creaturegrid::Fill(*level, kind, c0, r0, c1, r1);
    }
    // Builds the hero in level (0, 0) and overwrites the values the tests count on: a 30 by 60
    // body, 100 hit points and a clock at 10000 ms. x is the middle of the body and y its lowest
    // pixel row. The checks are EXPECT because an ASSERT's bare return does not compile in a
    // function that returns a value.
    Hero& MakeHero(int x, int y, int type = 1, int direction = 1) {
        Creature* c = CreateCreature(0, 0, x, y, type, direction);
        EXPECT_NE(c, nullptr);
        hero = dynamic_cast<Hero*>(c);
        EXPECT_NE(hero, nullptr);
        // The previous position starts equal to the current one, so the first frame sees no
        // movement from elsewhere.
        hero->prevX = x;
        hero->prevY = y;
        hero->width = 30;
        hero->height = 60;
        hero->hp = hero->maxHp = 100;
        hero->now = 10000;
        return *hero;
    }
    // Holds or releases the key bound to an action.
    static void Hold(Action a, bool down = true) {
        // The key code is read from the bindings at the time of the call. 0x80 is the down bit;
        // KeyPressed is left alone, so an action that needs a fresh press has to set that entry
        // itself.
        KeyState[Settings.KeyBindings[a].code] = down ? 0x80 : 0;
    }
    // One frame each: the clock moves on 16 ms, and the pressed-this-frame table is
    // cleared after the first frame, as the input poll does.
    void Think(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            hero->now += 16;
            ++InputFrame;
            // The game's loop names the creature whose turn it is before calling Think, and the
            // fixture does the same.
            ThinkingCreature = hero;
            hero->Think(set);
            std::memset(KeyPressed, 0, sizeof KeyPressed);
        }
    }
    void LoadSet(const std::string& text) {
        // The folder lives only until this function returns, so the set has to be loaded inside
        // it.
        testsupport::TempDir dir;
        const std::string path = dir / "hero.ini";
        testsupport::WriteFile(path, text);
        // A failed ASSERT here leaves LoadSet but not the calling test, which goes on with
        // whatever the set holds.
        ASSERT_EQ(set.Load("", path.c_str()), 1);
    }
};

// The floor's top is at y 480: a hero standing on it has y 479.
constexpr int kFloorRow = 30;
// Cells are 16 pixels, so row 30 starts at 30 * 16 = 480 and the feet rest on the pixel above it.
constexpr int kGroundY = 479;

TEST_F(HeroTest, BothTypesBuildTheirDwarfWithTheHeroValues) {
    EpisodeSettings.checkHead = 1;
    std::snprintf(DefaultWeapons[2].slots[0].name, sizeof DefaultWeapons[2].slots[0].name, "%s",
                  "bt_axe");
    // Level 3, ammo 7 and slot 4 differ from the values expected below (1, 500 and 0), which shows
    // that the hero takes the weapon's name from the table but sets these three itself.
    DefaultWeapons[2].slots[0].level = 3;
    DefaultWeapons[2].slots[0].ammo = 7;
    DefaultWeapons[2].currentSlot = 4;
    Creature* c = CreateCreature(0, 0, 100, 200, 2, 0);
    // The table is global, so it is emptied before the first ASSERT; a failure there would
    // otherwise leave the axe to later tests.
    DefaultWeapons[2] = WeaponBelt{};
    ASSERT_NE(dynamic_cast<Dwarf2*>(c), nullptr);
    EXPECT_EQ(c, HeroCreature);
    EXPECT_EQ(c->state, StateOnGround);
    EXPECT_EQ(c->initialState, StateOnGround);
    EXPECT_EQ(c->side, 0);
    EXPECT_EQ(c->hazardImmune, 0);
    EXPECT_EQ(c->speed, 3.0f);
    EXPECT_EQ(c->climbSpeed, 2.0f);
    EXPECT_EQ(c->jumpPower, 288.0f);
    EXPECT_EQ(c->feetWidth, 32);
    EXPECT_EQ(c->attackRange, 48);
    EXPECT_EQ(c->ridesLifts, 1);
    EXPECT_EQ(c->switchesLevels, 1);
    EXPECT_EQ(c->checkHead, 1) << "from the episode";
    EXPECT_EQ(c->weapons.currentSlot, 0);
    EXPECT_STREQ(c->weapons.slots[0].name, "bt_axe") << "the type's weapon stays";
    EXPECT_EQ(c->weapons.slots[0].level, 1);
    EXPECT_EQ(c->weapons.slots[0].ammo, 500);
    EXPECT_NE(dynamic_cast<Dwarf1*>(CreateCreature(0, 0, 1, 2, 1, 0)), nullptr);
    EXPECT_EQ(LevelCreatures(*level)[0], nullptr) << "a hero takes no slot";
}

TEST_F(HeroTest, WalkingStepsTurnsAtWallsAndSlowsToOnePixel) {
    Fill(Cell::Solid, 0, kFloorRow, 49, kFloorRow);
    Hero& h = MakeHero(400, kGroundY, 1, 0);
    struct Row {
        const char* what;
        bool right, left;
        int slowed;
        int dx, direction;
    } rows[] = {
        {"right", true, false, 0, 3, 1},
        {"left", false, true, 0, -3, 0},
        {"both: one step each way, facing left", true, true, 0, 0, 0},
        {"slowed right", true, false, 1, 1, 1},
    };
    for (const Row& r : rows) {
        h.slowed = r.slowed;
        // The slowdown also needs an end time in the future, here 1000 ms on, or it could run out
        // within the frame being measured.
        h.slowedUntil = h.now + 1000;
        // Starts the hero facing away from a right step, and away from a lone left step, so the
        // direction check proves a turn.
        h.direction = r.right ? 0 : 1;
        const int x0 = h.x;
        Hold(ActionRight, r.right);
        Hold(ActionLeft, r.left);
        Think();
        EXPECT_EQ(h.x - x0, r.dx) << r.what;
        EXPECT_EQ(h.direction, r.direction) << r.what;
        EXPECT_EQ(h.y, kGroundY) << r.what;
    }
    // A wall two columns right of the body: the hero turns to it but stays.
    h.slowed = 0;
    // Facing left first, so that the turn to the right shows even when the step is refused.
    h.direction = 0;
    // Column 27 covers x 432..447. After one step the body is 386..416, its right edge has entered
    // column 26, and column 27 is the next one, so the second step is refused.
    Fill(Cell::Solid, 27, 20, 27, 29);
    h.x = 398;  // body 383..413: column 26 is in front, the wall one further
    Hold(ActionLeft, false);
    Hold(ActionRight);
    Think();
    EXPECT_EQ(h.x, 401);
    h.direction = 0;
    Think();
    EXPECT_EQ(h.direction, 1);
    EXPECT_EQ(h.x, 401) << "the wall is now just ahead";
}

TEST_F(HeroTest, AJumpRisesLessEachFrameLandsAndHeldJumpsAgain) {
    Fill(Cell::Solid, 0, kFloorRow, 49, kFloorRow);
    Hero& h = MakeHero(400, kGroundY);
    Hold(ActionJump);
    Think();
    EXPECT_EQ(h.state, StateJumping);
    Hold(ActionJump, false);
    // INT32_MAX lets the first frame's rise pass the comparison. Equal rises are allowed because
    // positions are whole pixels, and the limit of 100 frames ends the loop if the jump never
    // does.
    int lastRise = INT32_MAX, top = h.y, frames = 0;
    while (h.state == StateJumping && frames < 100) {
        const int y0 = h.y;
        Think();
        const int rise = y0 - h.y;
        EXPECT_LE(rise, lastRise) << "frame " << frames;
        lastRise = rise;
        top = std::min(top, h.y);
        ++frames;
    }
    EXPECT_GT(kGroundY - top, 120) << "peak height";
    EXPECT_LT(kGroundY - top, 200);
    // The jump state ends before the landing, so a second bounded loop waits for the ground.
    for (int i = 0; i < 100 && h.state != StateOnGround; ++i) Think();
    EXPECT_EQ(h.y, kGroundY) << "landed on the floor";
    // Steering in the air, and a held jump starts again the frame after landing.
    Hold(ActionJump);
    Think();
    ASSERT_EQ(h.state, StateJumping);
    Hold(ActionRight);
    const int x0 = h.x;
    Think();
    EXPECT_EQ(h.x, x0 + 3) << "steers while jumping";
    Hold(ActionRight, false);
    for (int i = 0; i < 200 && h.state != StateOnGround; ++i) Think();
    ASSERT_EQ(h.state, StateOnGround);
    Think();
    EXPECT_EQ(h.state, StateJumping) << "held jump jumps again";
}

TEST_F(HeroTest, ALiftCarriesTheHeroAndWalkingOnItShiftsTheOffset) {
    // The start position is arbitrary: the lift's position and the offsets decide where the hero
    // ends up.
    Hero& h = MakeHero(0, 0);
    Lift lift;
    lift.inUse = 1;
    lift.x = 510.75f;
    lift.y = 400.5f;
    h.lift = &lift;
    h.onLift = 1;
    // The offset is lift minus hero, so a step of 3 to the right lowers it from 100 to 97. Without
    // that change the next frame would pull the hero back to the old spot on the lift.
    h.liftOffsetX = 100;
    h.liftOffsetY = -79;
    Hold(ActionRight);
    Think();
    EXPECT_EQ(h.x, 413) << "trunc(510.75 - 100), then one step right";
    EXPECT_EQ(h.liftOffsetX, 97) << "the step moves the hero along the lift";
    EXPECT_EQ(h.y, 479) << "put on the lift at trunc(400.5 + 79)";
}

TEST_F(HeroTest, ALiftCarriesTheHeroInTheLevelPixelsOfItsMapPosition) {
    // Level (2, 1): its world origin is (1600, 544).
    LevelTable[2 + 1 * kMapColumns] = std::make_unique<Level>(2 + 1 * kMapColumns);
    CurrentMapColumn = 2;
    CurrentMapRow = 1;
    // Built directly, since MakeHero places heroes in level (0, 0). The frames below are driven by
    // hand for the same reason: the fixture's Think uses the hero member, which is not set here.
    Creature* c = CreateCreature(2, 1, 400, 300, 1, 1);
    ASSERT_NE(c, nullptr);
    c->width = 30;
    c->height = 60;
    c->hp = c->maxHp = 100;
    c->now = 10000;
    UnloadLifts();
    Lift& lift = Lifts[1];
    lift.inUse = 1;
    // Lifts are in world pixels and creatures in level pixels. After frame 1 the lift is at 2002,
    // and 2002 - 1600 puts the hero at 402.
    lift.x = 1600 + 400;
    lift.y = 544 + 300;  // its top under the hero's feet
    c->lift = &lift;
    c->onLift = 1;
    c->liftOffsetX = 0;
    c->liftOffsetY = 0;
    for (int frame = 1; frame <= 20; ++frame) {
        lift.x += 2;
        c->now += 16;
        ThinkingCreature = c;
        c->Think(set);
        ASSERT_EQ(c->x, 400 + 2 * frame) << frame;
        ASSERT_EQ(c->y, 300) << frame;
        ASSERT_EQ(c->onLift, 1) << frame;
    }
    EXPECT_EQ(c->alive, 1);
    EXPECT_EQ(CurrentMapColumn, 2) << "no level switch";
    // Lifts and the current map place are global, so both are cleared for the tests that follow.
    UnloadLifts();
    CurrentMapColumn = CurrentMapRow = 0;
}

TEST_F(HeroTest, AHiddenBlockAppearsUnderTheRisingHeroWhoStandsOnIt) {
    Fill(Cell::Solid, 0, 33, 49, 33);
    Fill(Cell::Solid, 25, 29, 26, 30);  // x 400..431, y 464..495
    ElementInstance* e = nullptr;
    int index = 0;
    // Finds the block's element by its top row: row 29 starts at y 464, while the floor in row 33
    // starts at 528.
    for (; index < kLevelElementSlots; ++index)
        if (level->elements[static_cast<std::size_t>(index)].y == 464) {
            e = &level->elements[static_cast<std::size_t>(index)];
            break;
        }
    ASSERT_NE(e, nullptr);
    level->AddBlock(index, *e, kBlockHidden);
    // The grid is built again after the block is added, so that collision takes account of its
    // hidden state.
    level->BuildCollisionGrid();
    CurrentLevel = level;
    // The block covers y 464..495, so its lower half begins at 480. From 484 the feet have to
    // reach 479 or higher to show it, and the hero then stands at 464 - 1 = 463.
    Hero& h = MakeHero(416, 484);  // feet in the block's lower half
    h.state = StateJumping;
    h.vSpeed = 200;
    Think();
    EXPECT_EQ(level->blocks[0].state, 1) << "the feet rose into the upper half";
    EXPECT_NE(e->flags & kInstanceSolid, 0u);
    EXPECT_EQ(h.y, 463) << "on top of the block at once";
    for (int i = 0; i < 200 && h.state != StateOnGround; ++i) Think();
    EXPECT_EQ(h.y, 463) << "the jump goes on and lands on the block";
    CurrentLevel = nullptr;
}

TEST_F(HeroTest, StrikingOnTheGroundNeitherWalksNorJumps) {
    Fill(Cell::Solid, 0, kFloorRow, 49, kFloorRow);
    Hero& h = MakeHero(400, kGroundY);
    h.striking = 1;
    h.readyToFire = 0;
    // The reload ends 10 seconds ahead, so the weapon cannot become ready and start another shot
    // during the frame.
    h.weapons.slots[0].nextFireTime = h.now + 10000;
    Hold(ActionRight);
    Hold(ActionJump);
    Think();
    EXPECT_EQ(h.x, 400);
    EXPECT_NE(h.state, StateJumping);
}

// Stairs rising to the right from the floor at row 21: ladder cells one row higher per
// column, from column 10 row 20 up to column 14 row 16, and a ledge right of the top.
class HeroLadderTest : public HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        Fill(Cell::Solid, 0, 21, 49, 21);
        // Gives cells (10, 20), (11, 19), (12, 18), (13, 17) and (14, 16). The ledge then starts
        // at column 15 in the same row as the last cell.
        for (int i = 0; i < 5; ++i) Fill(Cell::Ladder, 10 + i, 20 - i, 10 + i, 20 - i);
        Fill(Cell::Solid, 15, 16, 20, 16);
    }
};

TEST_F(HeroLadderTest, UpEntersAtTheOwnCellAndClimbsAlongTheStairs) {
    // 168 / 16 is column 10 and 335 / 16 is row 20; the feet stand on the floor, whose top is at
    // 336.
    Hero& h = MakeHero(168, 335);  // column 10, row 20: a ladder cell at the feet
    Hold(ActionDown);
    Think();
    EXPECT_NE(h.state, StateOnLadder) << "down does not enter a ladder at the own cell";
    Hold(ActionDown, false);
    Hold(ActionUp);
    Think();
    ASSERT_EQ(h.state, StateOnLadder);
    EXPECT_EQ(h.ladderSide, 1);
    int lastY = h.y, climbed = 0;
    // 20 frames of 2 pixels cover 40 pixels sideways, which stays within the 80 pixels of the five
    // ladder columns. The height may pause for a frame, so y is only required not to grow.
    for (; climbed < 20; ++climbed) {
        const int x0 = h.x;
        Think();
        ASSERT_EQ(h.state, StateOnLadder) << "frame " << climbed;
        EXPECT_EQ(h.x, x0 + 2) << "up on a right-rising ladder moves right";
        EXPECT_LE(h.y, lastY);
        lastY = h.y;
    }
    EXPECT_LT(h.y, 335 - 30) << "climbed";
    EXPECT_EQ(h.direction, 1);
    // Both sideways keys on a ladder: right wins.
    Hold(ActionUp, false);
    Hold(ActionLeft);
    Hold(ActionRight);
    const int x0 = h.x;
    Think();
    EXPECT_EQ(h.x, x0 + 2);
    EXPECT_EQ(h.ladderMode, kLadderUp);
}

TEST_F(HeroLadderTest, DownEntersOnlyWithTheLadderUnderTheFeet) {
    // The middle of the body is in column 14, above the ladder cell, while its right edge at 247
    // reaches over the ledge, which starts at 240, and holds the hero up.
    Hero& h = MakeHero(232, 255);  // on the ledge's edge, the ladder's top cell below
    Think();
    ASSERT_EQ(h.state, StateIdle) << "standing";
    Hold(ActionUp);
    Think();
    EXPECT_NE(h.state, StateOnLadder) << "up does not enter a ladder under the feet";
    Hold(ActionUp, false);
    Hold(ActionDown);
    Think();
    ASSERT_EQ(h.state, StateOnLadder);
    const int y0 = h.y;
    Think(6);
    EXPECT_EQ(h.ladderMode, kLadderDown);
    EXPECT_GT(h.y, y0) << "climbed down";
    EXPECT_LT(h.x, 232) << "down a right-rising ladder moves left";
    EXPECT_EQ(h.direction, 0);
}

TEST_F(HeroLadderTest, ASlowedHeroClimbsOnePixelAndStrikingStopsClimbing) {
    Hero& h = MakeHero(168, 335);
    Hold(ActionUp);
    Think();
    ASSERT_EQ(h.state, StateOnLadder);
    h.slowed = 1;
    h.slowedUntil = h.now + 10000;
    int x0 = h.x;
    Think();
    EXPECT_EQ(h.x, x0 + 1);
    // Striking with the reload far ahead holds the hero in the strike; Up is still held, so an
    // unchanged x shows that climbing stopped.
    h.striking = 1;
    h.readyToFire = 0;
    h.weapons.slots[0].nextFireTime = h.now + 10000;
    x0 = h.x;
    Think();
    EXPECT_EQ(h.x, x0);
}

TEST_F(HeroTest, WaterSetsTheSwimmingFlagOnEntryAndClearsItOnLeaving) {
    const soundspy::SoundSpy spy({"Level.WaterSplash"});
    auto splashes = [] { return soundspy::SoundSpy::Played("Level.WaterSplash"); };
    Fill(Cell::Solid, 0, kFloorRow, 49, kFloorRow);
    Fill(Cell::Water, 30, 20, 49, 29);
    Hero& h = MakeHero(400, kGroundY);
    Think();
    EXPECT_EQ(h.mode, 0) << "dry";
    Hold(ActionRight);
    int frames = 0;
    // The water starts at x 480, 80 pixels away. At 3 pixels a frame that takes 27 steps, well
    // under the limit of 100.
    while (h.mode == 0 && frames < 100) {
        Think();
        ++frames;
    }
    EXPECT_EQ(h.mode, 1);
    EXPECT_EQ(splashes(), 1) << "the splash on entering";
    EXPECT_GE(h.x / 16, 30) << "in the water's columns";
    const int x0 = h.x;
    Think(5);
    EXPECT_EQ(h.mode, 1) << "stays in the water";
    // Expecting 0 after the 1 above relies on Played counting from its previous call.
    EXPECT_EQ(splashes(), 0) << "no splash while in the water";
    EXPECT_EQ(h.x, x0 + 15) << "walks on through the water";
    Hold(ActionRight, false);
    Hold(ActionLeft);
    // 20 frames take the hero 60 pixels left, past the 15 walked since entering and on out of the
    // water.
    Think(20);
    EXPECT_EQ(h.mode, 0) << "out again";
}

TEST_F(HeroTest, NextSelectsTheFollowingWeaponOnItsPressOnly) {
    Fill(Cell::Solid, 0, kFloorRow, 49, kFloorRow);
    Hero& h = MakeHero(400, kGroundY);
    auto put = [&](int s, const char* name, int isItem) {
        BeltSlot& slot = h.weapons.slots[static_cast<std::size_t>(s)];
        std::snprintf(slot.name, sizeof slot.name, "%s", name);
        slot.isItem = isItem;
        slot.level = 1;
        slot.ammo = 5;
    };
    put(2, "Ring1", 1);
    put(3, "bt_bow", 0);
    const int next = Settings.KeyBindings[ActionNext].code;
    // A real press sets both tables. Think clears KeyPressed after the first frame while KeyState
    // stays down, which is what a held key looks like.
    KeyState[next] = 0x80;
    KeyPressed[next] = 1;
    Think();
    EXPECT_EQ(h.weapons.currentSlot, 3) << "an empty slot and an item are skipped";
    Think(3);
    EXPECT_EQ(h.weapons.currentSlot, 3) << "holding the key switches once";
    // From slot 3 no later slot holds a weapon, so the search wraps round to slot 0 and the type's
    // own weapon.
    KeyPressed[next] = 1;
    Think();
    EXPECT_EQ(h.weapons.currentSlot, 0) << "wraps round";
}

TEST_F(HeroTest, WithTheGamepadTheStickWalksAndNextSwitchesOnItsButtonPress) {
    Fill(Cell::Solid, 0, kFloorRow, 49, kFloorRow);
    Hero& h = MakeHero(400, kGroundY);
    std::snprintf(h.weapons.slots[1].name, sizeof h.weapons.slots[1].name, "%s", "bt_bow");
    h.weapons.slots[1].level = 1;
    Settings.Gamepad = 1;
    JoystickRecord& stick = Joysticks[GameJoystick];
    // Joysticks is global and SetUp does not reset it, so the record is saved here and put back at
    // the end.
    const JoystickRecord saved = stick;
    const int next = JoystickBindings[ActionNext].code;
    stick.x = 10;
    stick.buttons[next] = 1;
    Think();
    EXPECT_EQ(h.x, 403) << "stick right";
    EXPECT_EQ(h.weapons.currentSlot, 1) << "button down";
    Think(3);
    EXPECT_EQ(h.weapons.currentSlot, 1) << "held: no new press";
    // The pad has no pressed-this-frame table here, so a new press shows only as a change from up
    // to down. One frame with the button up is needed between the two presses.
    stick.buttons[next] = 0;
    Think();
    stick.buttons[next] = 1;
    Think();
    EXPECT_EQ(h.weapons.currentSlot, 0) << "pressed again";
    stick = saved;
    stick.buttons[next] = 0;
    Think();  // the button's memory is released for the next test
}

TEST_F(HeroTest, FireReachesTheSeamByFacingAndReloads) {
    Fill(Cell::Solid, 0, kFloorRow, 49, kFloorRow);
    // Strike1 carries the StrikeEnd event, which lets the strike finish by itself; the tests
    // without a set clear or hold striking by hand.
    LoadSet(
        "*PARAMS\n{\n*WIDTH 30\n*HEIGHT 60\n}\n"
        "*ANIMATION Stay\n{\n*FRAME None, 0, 100\n}\n"
        "*ANIMATION Strike1\n{\n*FRAME None, 0, 100\n*EVENT StrikeEnd\n}\n");
    Hero& h = MakeHero(400, kGroundY, 1, 0);
    Hold(ActionFire);
    Think();
    ASSERT_EQ(FireCalls.size(), 1u);
    EXPECT_EQ(FireCalls[0].creature, &h);
    EXPECT_EQ(FireCalls[0].angle, 180.0f) << "facing left";
    EXPECT_EQ(FireCalls[0].belt, &h.weapons);
    EXPECT_TRUE(FireCalls[0].reloadAsked);
    EXPECT_EQ(h.readyToFire, 0);
    EXPECT_EQ(h.striking, 1);
    Think();
    EXPECT_EQ(FireCalls.size(), 1u) << "reloading";
    EXPECT_EQ(h.striking, 0) << "the strike's last frame ends it";
    // The shot at 10016 reloads until 10316. These 20 frames run from 10032 to 10352, so the
    // reload ends within them.
    Think(20);
    EXPECT_GT(FireCalls.size(), 1u) << "fires again after the reload while held";
    // Facing right the shot goes at 0 degrees.
    Hold(ActionFire, false);
    // 30 frames are 480 ms, longer than the 300 ms reload, so the weapon is ready when the next
    // shot is asked for.
    Think(30);
    FireCalls.clear();
    h.direction = 1;
    Hold(ActionFire);
    Think();
    ASSERT_EQ(FireCalls.size(), 1u);
    EXPECT_EQ(FireCalls[0].angle, 0.0f);
}

TEST_F(HeroTest, AShotThatDidNotFireStaysReadyAndRing5FiresTheSpecialBelt) {
    Fill(Cell::Solid, 0, kFloorRow, 49, kFloorRow);
    Hero& h = MakeHero(400, kGroundY, 1, 0);
    // RecordFire now returns 0 and sets no reload, so the weapon stays ready although the strike
    // has begun.
    FireResult = 0;
    Hold(ActionFire);
    Think();
    EXPECT_EQ(h.readyToFire, 1);
    EXPECT_EQ(h.striking, 1);
    Hold(ActionFire, false);
    // Cleared by hand so that the last check shows that the Ring5 shot starts no strike of its
    // own.
    h.striking = 0;
    FireCalls.clear();
    Ring5Active = 1;
    Think();
    ASSERT_EQ(FireCalls.size(), 1u) << "without the fire action";
    EXPECT_EQ(FireCalls[0].belt, &h.specialBelt);
    EXPECT_EQ(FireCalls[0].angle, 0.0f) << "facing left, still at 0 degrees";
    EXPECT_FALSE(FireCalls[0].reloadAsked);
    EXPECT_EQ(h.striking, 0);
}

TEST_F(HeroTest, AHitProtectsForASecondAndDeathEndsTheHero) {
    Fill(Cell::Solid, 0, kFloorRow, 49, kFloorRow);
    Hero& h = MakeHero(400, kGroundY);
    h.Hurt(0);
    EXPECT_EQ(h.blinking, 0) << "no damage, no blinking";
    h.Hurt(10);
    EXPECT_EQ(h.hp, 90);
    EXPECT_EQ(h.hurtCooldown, 1);
    EXPECT_EQ(h.blinking, 1);
    const std::uint32_t until = h.hurtCooldownUntil;
    EXPECT_EQ(until, h.now + 1000);
    Think(31);  // 496 ms
    h.Hurt(10);
    EXPECT_EQ(h.hp, 90) << "protected";
    EXPECT_EQ(h.hurtCooldownUntil, until) << "not renewed";
    // 31 + 32 frames are 1008 ms, just past the 1000 ms of protection.
    Think(32);
    EXPECT_EQ(h.hurtCooldown, 0);
    EXPECT_EQ(h.blinking, 0);
    h.invulnerable = 1;
    h.Hurt(50);
    EXPECT_EQ(h.hp, 90) << "Ring1";
    EXPECT_EQ(h.hurtCooldown, 0);
    h.invulnerable = 0;
    // The hero has 90 hit points left, so 200 is well past death.
    h.Hurt(200);
    EXPECT_EQ(h.state, StateDead);
    EXPECT_EQ(h.alive, 0);
    Hold(ActionRight);
    Think();
    EXPECT_EQ(h.x, 400) << "a dead hero does not walk";
    // The game tick's restore in place: the hero walks again.
    h.hp = h.maxHp;
    h.state = StateOnGround;
    h.alive = 1;
    Think();
    EXPECT_EQ(h.x, 403);
}

}  // namespace
