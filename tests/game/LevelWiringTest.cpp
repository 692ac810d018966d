// The level world joined with its creatures, hero and lighting: a switch sets up the
// level's lights and takes the hero and its followers along, a tick thinks the creatures
// of every live level, level files bring their creatures, and freeing the levels takes
// the hero too.
#include <gtest/gtest.h>

#include <memory>

#include "Engine/Flames.h"
#include "LevelFixtures.h"
#include "game/CreatureTypes.h"
#include "game/Lifts.h"
#include "game/Lighting.h"
#include "game/Startup.h"

namespace {

// Checks the seams between the level map, its creatures, the hero and the lights by calling the
// game's own functions and reading its global tables afterwards. A stub creature stands in for
// both the monster type and hero type 1, so a tick leaves a count and a clock value instead of
// game behaviour. Tests usually switch to a level first, then create creatures by map position,
// then tick, switch or load, and compare raw pointers that the levels or the hero global still
// own. Because these tables outlive a test, the teardown empties levels, builders, lights and
// effects.
constexpr int kCountedType = 5;

// A creature that only counts its thinks and remembers the frame time it was given.
class CountingCreature : public Creature {
public:
    explicit CountingCreature(int type) : Creature(type) {}
    // The base think is not called, so a tick never moves or changes these creatures, and
    // positions set by a test stay put.
    void Think(AnimationSet&) override {
        ++thinks;
        thoughtAt = now;
    }
    int thinks = 0;
    std::uint32_t thoughtAt = 0;
};

std::unique_ptr<Creature> BuildCounting(int type) {
    return std::make_unique<CountingCreature>(type);
}

// Gives null for a null creature as well as for one of another class, so one assertion covers a
// failed creation and a wrong builder.
CountingCreature* Counting(Creature* c) {
    return dynamic_cast<CountingCreature*>(c);
}

class LevelWiring : public levelfixtures::EpisodeFixture {
protected:
    void SetUp() override {
        EpisodeFixture::SetUp();
        SetCreatureBuilder(kCountedType, BuildCounting);
        SetCreatureBuilder(1, BuildCounting);
    }
    void TearDown() override {
        FreeAllLevels();
        SetCreatureBuilder(kCountedType, nullptr);
        SetCreatureBuilder(1, nullptr);
        FreeLightGrid();
        ClearEffectTables();
        EpisodeFixture::TearDown();
    }
    // Entries lie row by row: with columns 0 to 79, (2, 2) is entry 162. The result is null for a
    // level not loaded, the level keeps ownership, and the position is not range-checked.
    static Level* At(int column, int row) { return LevelTable[column + row * kMapColumns].get(); }
    // Slots can be empty after a removal, so the size of the table would not do. The hero is not
    // held in this table and is never counted.
    static int Count(Level& level) {
        int n = 0;
        for (const auto& c : level.creatures) n += c ? 1 : 0;
        return n;
    }
};

TEST_F(LevelWiring, ATickThinksTheCreaturesOfEveryLiveLevelAndTheHeroOnce) {
    SwitchLevel(2, 2, 100, 100);
    auto* here = Counting(CreateCreature(2, 2, 50, 50, kCountedType, 0));
    auto* next = Counting(CreateCreature(3, 2, 50, 50, kCountedType, 0));
    auto* far = Counting(CreateCreature(2, 2, 60, 60, kCountedType, 0));
    auto* hero = Counting(CreateCreature(2, 2, 100, 100, 1, 1));
    ASSERT_TRUE(here && next && far && hero);
    CoarseClock = 1234;
    TickCachedLevels();
    EXPECT_EQ(here->thinks, 1);
    EXPECT_EQ(here->thoughtAt, 1234u);
    EXPECT_EQ(next->thinks, 1) << "neighbours are live";
    EXPECT_EQ(hero->thinks, 1);
    EXPECT_EQ(hero->thoughtAt, 1234u);

    // The next tick destroys this creature, so the pointer dangles afterwards and only the other
    // two may be read. The remaining count of 1 is the first monster, without the hero.
    far->type = -1;
    TickCachedLevels();
    EXPECT_EQ(Count(*At(2, 2)), 1) << "a creature whose type became -1 is deleted";
    EXPECT_EQ(here->thinks, 2);
    EXPECT_EQ(hero->thinks, 2);
    CoarseClock = 0;
}

TEST_F(LevelWiring, ASwitchMovesTheHeroAndTakesItsFollowersAlong) {
    SwitchLevel(2, 2, 100, 100);
    Creature* hero = CreateCreature(2, 2, 790, 300, 1, 1);
    // Creation order matters: the follower takes slot 0 and the stayer slot 1, which the slot
    // checks after the switch rely on.
    Creature* follower = CreateCreature(2, 2, 700, 300, kCountedType, 1);
    Creature* stayer = CreateCreature(2, 2, 600, 300, kCountedType, 1);
    ASSERT_TRUE(hero && follower && stayer);
    // Only this creature is set up to travel. The unusual expiry and hit points show that its
    // state is carried over, since a newly built creature would not have them.
    follower->switchesLevels = 1;
    follower->side = 0;
    follower->summoned = 1;
    follower->summonExpiry = 7777;
    follower->hp = 7;
    EXPECT_EQ(HeroIfSameLevel(stayer), hero);

    SwitchLevel(3, 2, 5, 280);
    EXPECT_EQ(hero->x, 5);
    EXPECT_EQ(hero->y, 280);
    EXPECT_EQ(hero->pParentLevel, At(3, 2));
    EXPECT_EQ(HeroIfSameLevel(stayer), nullptr);
    ASSERT_EQ(Count(*At(3, 2)), 1);
    // The follower arrives as a new object in the new level's first slot, so the old follower
    // pointer must not be used after the switch.
    const Creature& moved = *At(3, 2)->creatures[0];
    EXPECT_EQ(moved.type, kCountedType);
    EXPECT_EQ(moved.x, 5);
    EXPECT_EQ(moved.y, 280);
    EXPECT_EQ(moved.side, 0);
    EXPECT_EQ(moved.summoned, 1);
    EXPECT_EQ(moved.summonExpiry, 7777u);
    EXPECT_EQ(moved.hp, 7);
    // The old copy is gone at once, before the old level ticks again.
    ASSERT_EQ(Count(*At(2, 2)), 1) << "the follower left its old level; the other stayed";
    // Removal empties slot 0 without closing the gap, so the stayer keeps index 1.
    EXPECT_EQ(At(2, 2)->creatures[1].get(), stayer);
    TickCachedLevels();
    EXPECT_EQ(Count(*At(2, 2)), 1);
    // Switching to the level the hero is in already takes nobody along again.
    SwitchLevel(3, 2, 5, 280);
    EXPECT_EQ(Count(*At(3, 2)), 1);
}

TEST_F(LevelWiring, ASwitchSetsUpTheLevelsFlamesAndAPartialRedrawRelightsTheGrid) {
    Level* level = GetOrLoadLevel(4, 4);
    // The light goes in before the switch, because the switch is what turns it into a flame. The
    // 400 is its x position, found again in the flame table.
    level->lights[1] = LightSlot{1, 255, 0, 0, 0, 100, 400, 200, kLightFlameLarge, 0};
    level->ambientRed = 40;
    level->ambientGreen = 50;
    level->ambientBlue = 60;
    SwitchLevel(4, 4, 100, 100);
    EXPECT_EQ(Flames[0].x, 400);
    // Exactly one marked slot is expected: zero would mean the flame gives no light, two that it
    // was lit twice.
    int flameLights = 0;
    for (const LightSlot& l : level->lights)
        flameLights += l.inUse && l.reserved == kFlameLightMark ? 1 : 0;
    EXPECT_EQ(flameLights, 1);

    level->lights = {};  // only the ambient is left to light the grid
    ASSERT_EQ(CreateLightGrid(16, 0), 1);
    // A colour unlike the ambient one makes a cell that the redraw missed stand out; the first and
    // last cells are then checked.
    std::fill(LightGrid.colours.begin(), LightGrid.colours.end(), LightColour{1, 2, 3});
    PartialRedraw = 1;
    level->Draw(nullptr, 0);
    EXPECT_EQ(LightGrid.colours.front(), (LightColour{40, 50, 60}));
    EXPECT_EQ(LightGrid.colours.back(), (LightColour{40, 50, 60}));
    PartialRedraw = 0;
}

TEST_F(LevelWiring, LevelFileCreaturesTakeTheirHitPointsBossFlagAndSpawnPoint) {
    Level* level = GetOrLoadLevel(6, 1);
    LevelFileData file;
    // The values are type, direction, x, y, hit points and boss flag, in that order.
    file.creatures = {{kCountedType, 1, 120, 300, 40, 1},
                      {kCountedType, 0, 500, 200, 25, 0},
                      {kCountedType, 0, 520, 200, 15, 1}};
    level->ApplyFile(file);
    ASSERT_EQ(Count(*level), 3);
    const Creature& boss = *level->creatures[0];
    EXPECT_EQ(boss.boss, 1);
    EXPECT_EQ(boss.hp, 40);
    EXPECT_EQ(boss.maxHp, 40);
    EXPECT_EQ(boss.spawnX, 120);
    EXPECT_EQ(boss.spawnY, 300);
    EXPECT_EQ(boss.direction, 1);
    // Wounding the first boss separates current from full strength: 10 + 15 gives 25, and 40 + 15
    // gives 55. The middle creature's 25 points are left out because it is no boss.
    level->creatures[0]->hp = 10;
    float hp = -1, maxHp = -1;
    EXPECT_TRUE(level->SumBossHp(hp, maxHp));
    EXPECT_EQ(hp, 25);
    EXPECT_EQ(maxHp, 55);
    // Without a boss the call returns false but still writes the outputs, so the earlier 25
    // becomes 0.
    EXPECT_FALSE(GetOrLoadLevel(7, 1)->SumBossHp(hp, maxHp));
    EXPECT_EQ(hp, 0);
}

TEST_F(LevelWiring, LevelFilesBringMonstersButNeverAHero) {
    SwitchLevel(2, 2, 100, 100);
    Creature* hero = CreateCreature(2, 2, 805, 300, 1, 1);
    ASSERT_NE(hero, nullptr);
    hero->switchesLevels = 1;
    // The level beyond the one the hero walks into, loaded as its neighbour while the hero
    // plays, holds heroes and types that do not exist.
    BoundedCopyPath("Levels\\Test");
    LevelFileData file;
    // The one usable type comes last, which shows that loading carries on after each skipped
    // entry.
    for (int type : {1, 2, 0, 24, 255, kCountedType}) {
        LevelFileCreature c;
        c.type = static_cast<std::uint8_t>(type);
        c.x = 300;
        c.y = 200;
        c.hitPoints = 10;
        file.creatures.push_back(c);
    }
    // The file must exist before the hero crosses: level (4,2) is no neighbour of (2,2) and is
    // first loaded when (3,2) becomes current.
    Write(LevelFilePath(4, 2), levelfixtures::Bytes(WriteLevelFile(file)));
    hero->SwitchLevelAtEdge();
    EXPECT_EQ(HeroCreature, hero);
    EXPECT_EQ(hero->x, 5);
    EXPECT_EQ(hero->pParentLevel, At(3, 2));
    ASSERT_EQ(Count(*At(4, 2)), 1);
    EXPECT_EQ(At(4, 2)->creatures[0]->type, kCountedType);
    EXPECT_NE(log.find("Creature of type 1 in level (4,2) is skipped"), std::string::npos);
    EXPECT_NE(log.find("Creature of type 24 in level (4,2) is skipped"), std::string::npos);
}

TEST_F(LevelWiring, FreeingAllLevelsDeletesTheHeroAndTheCreatures) {
    SwitchLevel(2, 2, 100, 100);
    CreateCreature(2, 2, 100, 100, 1, 1);
    CreateCreature(2, 2, 50, 50, kCountedType, 0);
    TickCachedLevels();
    ASSERT_NE(HeroCreature, nullptr);
    FreeAllLevels();
    EXPECT_EQ(HeroCreature, nullptr);
    EXPECT_EQ(ThinkingCreature, nullptr);
    EXPECT_EQ(CurrentLevel, nullptr);
}

TEST_F(LevelWiring, TheHeroLeavingTheScreenEntersTheNeighbourButNotBeyondTheMap) {
    SwitchLevel(2, 2, 100, 100);
    Creature* hero = CreateCreature(2, 2, 805, 300, 1, 1);
    ASSERT_NE(hero, nullptr);
    hero->switchesLevels = 1;
    hero->SwitchLevelAtEdge();
    EXPECT_EQ(CurrentMapColumn, 3);
    EXPECT_EQ(hero->x, 5);
    EXPECT_EQ(hero->ladderAnchorX, 5);
    EXPECT_EQ(hero->ladderAnchorY, 300);
    EXPECT_EQ(hero->pParentLevel, At(3, 2));
    // Leaving through the top lands near the bottom of the level above: -2 + 544 gives 542, just
    // as 805 - 800 gave 5 on the right.
    hero->y = -2;
    hero->SwitchLevelAtEdge();
    EXPECT_EQ(CurrentMapRow, 1);
    EXPECT_EQ(hero->y, 542);

    // No level lies beyond the map: its side and top edges are walls, and a hero walking
    // or jumping into them stays alive in its level.
    struct Edge {
        int column, row, x, y, keptX, keptY;
    } edges[] = {{79, 1, 800, 300, 799, 300},
                 {0, 1, -3, 300, 0, 300},
                 {4, 0, 100, -2, 100, 0},
                 {0, 0, -1, -1, 0, 0}};
    for (const Edge& e : edges) {
        SwitchLevel(e.column, e.row, 100, 100);
        // Set after the switch, which itself places the hero at (100, 100) and would overwrite
        // these coordinates.
        hero->x = e.x;
        hero->y = e.y;
        hero->hp = 10;
        hero->SwitchLevelAtEdge();
        EXPECT_EQ(CurrentMapColumn, e.column) << e.x << "," << e.y;
        EXPECT_EQ(CurrentMapRow, e.row) << e.x << "," << e.y;
        EXPECT_EQ(hero->x, e.keptX) << e.x << "," << e.y;
        EXPECT_EQ(hero->y, e.keptY) << e.x << "," << e.y;
    }
    // The root think of a hero at the left edge of column 0 keeps it alive.
    hero->x = -2;
    hero->y = 300;
    hero->state = StateFixed;
    // The qualified call runs the base think; a plain call would reach the counting override and
    // test nothing. The hero is still in level (0,0) from the last edge case.
    hero->Creature::Think(CreatureAnimations[1]);
    EXPECT_EQ(hero->x, 0);
    EXPECT_EQ(hero->alive, 1);
}

TEST_F(LevelWiring, AHeroTypeInALevelFileLeavesThePlayersHeroAlone) {
    SwitchLevel(2, 2, 100, 100);
    Creature* hero = CreateCreature(2, 2, 100, 100, 1, 1);
    ASSERT_NE(hero, nullptr);
    LevelFileData file;
    file.creatures = {
        {1, 0, 200, 300, 40, 0}, {2, 0, 220, 300, 40, 0}, {kCountedType, 0, 500, 200, 25, 0}};
    // Levels load while the hero thinks (on its way over an edge): it must outlive the load.
    ThinkingCreature = hero;
    // Level (5,5) is not among the neighbours of (2,2), so it is loaded here, while the hero is
    // marked as thinking.
    GetOrLoadLevel(5, 5)->ApplyFile(file);
    EXPECT_EQ(HeroCreature, hero);
    EXPECT_EQ(hero->x, 100);
    EXPECT_EQ(Count(*At(5, 5)), 1) << "only the monster";
    EXPECT_NE(log.find("Creature of type 1 in level (5,5) is skipped\n"), std::string::npos);
}

TEST_F(LevelWiring, ACreatureFindsTheLiftUnderItsFeetAndStepsOntoIt) {
    UnloadLifts();
    Lift& lift = Lifts[1];
    lift.inUse = 1;
    lift.x = 2 * 800 + 400;  // world pixels: level (2,2), x 336..464
    lift.y = 2 * 544 + 300;  // y 300..331
    SwitchLevel(2, 2, 100, 100);
    Creature* c = CreateCreature(2, 2, 400, 310, kCountedType, 0);
    ASSERT_NE(c, nullptr);
    c->width = 32;
    struct Case {
        int x, y;
        bool found;
    } cases[] = {{400, 310, true},  {480, 310, true}, {481, 310, false},
                 {400, 299, false}, {400, 331, true}, {400, 332, false}};
    for (const Case& k : cases) {
        c->x = k.x;
        c->y = k.y;
        EXPECT_EQ(c->FindLiftUnder() == &lift, k.found) << k.x << "," << k.y;
    }
    c->x = 390;
    c->y = 320;
    // The lift has to be stored first, as stepping on takes no argument. The feet then snap from
    // 320 up to the top at 300, leaving a vertical offset of 0, while the horizontal one is 400 -
    // 390 = 10.
    c->lift = c->FindLiftUnder();
    c->StepOntoLift();
    EXPECT_EQ(c->y, 300);
    EXPECT_EQ(c->liftOffsetX, 10);
    EXPECT_EQ(c->liftOffsetY, 0);
    // The lift table is global and this fixture's own teardown does not clear it, so the test
    // empties it before and after use.
    UnloadLifts();
}

}  // namespace
