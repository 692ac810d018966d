// What is live on the episode map: switching keeps the current level and its neighbours
// with grids and frees the rest; the level tick, blocks and ambient sounds; lifts moving
// along their waypoints; teleports, their pairing and the pause after a use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CreatureGrid.h"
#include "Engine/Bitmap.h"
#include "Engine/Input.h"
#include "Engine/Music.h"
#include "Engine/Particles.h"
#include "Engine/Random.h"
#include "Engine/SoundBank.h"
#include "LevelFixtures.h"
#include "engine/GraphicsTestSupport.h"
#include "game/Config.h"
#include "game/CreatureTypes.h"
#include "game/GameTick.h"
#include "game/Hero.h"
#include "game/Lifts.h"
#include "game/Teleports.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "tools/media/OggWriter.h"

using levelfixtures::Picture;

namespace {

class WorldFixture : public levelfixtures::EpisodeFixture {
protected:
    levelfixtures::FakeItemDefinitions items;

    void SetUp() override {
        EpisodeFixture::SetUp();
        platform::EnableVirtualTime(100000);
        UnloadLifts();
        Teleports.fill(Teleport{});
        TeleportUsed = false;
        WriteElements(
            "*GROUP Walls\n{\n\t*OBTACLE 1\n}\n"
            "*ELEMENT Block\n{\n\t*BELONGS_TO_GROUP Walls\n}\n"
            "*ELEMENT Spikes\n{\n\t*HOSTILE 9\n}\n");
        Write("Elements/Block.jpg", Picture(32, 32, 0x808080));
        Write("Elements/Spikes.jpg", Picture(32, 16, 0x808080));
        ASSERT_EQ(LoadGroups(), 1);
        items.defs = {{"ArrowDig", {4, false, false}},
                      {"ArrowJump", {6, false, false}},
                      {"Gold", {3, true, false}}};
        SetItemDefinitionLookup(&items);
    }
    void TearDown() override {
        UnloadLifts();
        Teleports.fill(Teleport{});
        TeleportUsed = false;
        platform::DisableVirtualTime();
        EpisodeFixture::TearDown();
    }

    static Level* At(int column, int row) { return LevelTable[column + row * kMapColumns].get(); }
    // The map positions in RecentLevels, front first; (-1,-1) for an empty place.
    static std::vector<std::pair<int, int>> Recent() {
        std::vector<std::pair<int, int>> out;
        for (Level* l : RecentLevels)
            out.push_back(l ? std::pair{l->column, l->row} : std::pair{-1, -1});
        return out;
    }
    static int LevelsWithGrid() {
        return static_cast<int>(std::count_if(LevelTable.begin(), LevelTable.end(),
                                              [](const auto& l) { return l && l->HasGrid(); }));
    }
    // An element placed in level and registered as a block of that kind.
    static LevelBlock& Block(Level& level, int x, int y, int kind) {
        ElementInstance* instance = level.PlaceElement(x, y, "Block");
        EXPECT_NE(instance, nullptr);
        const int index = static_cast<int>(instance - level.elements.data());
        level.AddBlock(index, *instance, kind);
        auto it = std::find_if(level.blocks.begin(), level.blocks.end(),
                               [&](const LevelBlock& b) { return b.instanceIndex == index; });
        return *it;
    }
};

using P = std::pair<int, int>;

TEST_F(WorldFixture, SwitchKeepsTheLevelAndItsFourNeighboursWithGrids) {
    SwitchLevel(5, 5, 100, 100);
    EXPECT_EQ(Recent(), (std::vector<P>{{5, 5}, {6, 5}, {4, 5}, {5, 6}, {5, 4}}));
    EXPECT_EQ(LevelsWithGrid(), 5);
    EXPECT_EQ(CurrentLevel, At(5, 5));
    EXPECT_EQ(CurrentMapColumn, 5);
    EXPECT_EQ(CurrentMapRow, 5);
    EXPECT_EQ(CurrentLevelCells(), At(5, 5));
    EXPECT_EQ(LevelVisited(5, 5), 1);
    EXPECT_EQ(LevelVisited(6, 5), 0);
    EXPECT_EQ(PrerenderNeeded, 1);
    EXPECT_NE(log.find("Level switched to (5,5)\n"), std::string::npos);

    // One step right: the old level and its right neighbour stay, the rest lose their grids.
    SwitchLevel(6, 5, 10, 100);
    EXPECT_EQ(Recent(), (std::vector<P>{{6, 5}, {7, 5}, {5, 5}, {6, 6}, {6, 4}}));
    EXPECT_EQ(LevelsWithGrid(), 5);
    for (P gone : {P{4, 5}, P{5, 6}, P{5, 4}}) {
        ASSERT_NE(At(gone.first, gone.second), nullptr);
        EXPECT_FALSE(At(gone.first, gone.second)->HasGrid());
    }
}

TEST_F(WorldFixture, MapEdgesLoadNoNeighboursBeyondThem) {
    SwitchLevel(79, 0, 0, 0);
    // No right and no upper neighbour: the places at the back stay empty.
    EXPECT_EQ(Recent(), (std::vector<P>{{79, 0}, {78, 0}, {79, 1}, {-1, -1}, {-1, -1}}));
    SwitchLevel(0, 39, 0, 0);
    // Older entries fill the back; the lost ones keep no grid.
    EXPECT_EQ(Recent(), (std::vector<P>{{0, 39}, {1, 39}, {0, 38}, {79, 0}, {78, 0}}));
    EXPECT_FALSE(At(79, 1)->HasGrid());
    EXPECT_EQ(LevelsWithGrid(), 5);
    // Outside the map nothing changes.
    const auto before = Recent();
    for (P outside : {P{80, 0}, P{-1, 3}, P{0, 40}, P{5, -1}}) {
        log.clear();
        SwitchLevel(outside.first, outside.second, 0, 0);
        EXPECT_EQ(CurrentLevel, At(0, 39));
        EXPECT_EQ(CurrentMapColumn, 0);
        EXPECT_EQ(Recent(), before);
        EXPECT_NE(log.find("lies outside the map"), std::string::npos);
    }
}

TEST_F(WorldFixture, BackAndForthKeepsBothLevelsWithFreshGrids) {
    SwitchLevel(3, 3, 0, 0);
    Level* first = At(3, 3);
    ElementInstance* wall = first->PlaceElement(0, 0, "Block");
    ASSERT_NE(wall, nullptr);
    SwitchLevel(3, 4, 0, 0);
    SwitchLevel(3, 3, 0, 0);
    const auto recent = Recent();
    EXPECT_NE(std::find(recent.begin(), recent.end(), P{3, 4}), recent.end());
    EXPECT_EQ(recent.front(), (P{3, 3}));
    // The grid was rebuilt at the switch: the wall placed since counts.
    EXPECT_EQ(first->GetCell(0, 0).flags, kCellSolid);
    EXPECT_TRUE(At(3, 4)->HasGrid());
    EXPECT_EQ(LevelsWithGrid(), 5);
}

TEST_F(WorldFixture, PushingALevelTwiceNeverFreesAListedLevelsGrid) {
    SwitchLevel(3, 3, 0, 0);
    Level* back = RecentLevels[4];
    PushRecentLevel(back);  // listed twice now: front and the place behind the end
    EXPECT_EQ(RecentLevels[0], back);
    EXPECT_TRUE(back->HasGrid());
    RemoveRecentLevel(back);
    EXPECT_FALSE(back->HasGrid());
    EXPECT_EQ(std::count(RecentLevels.begin(), RecentLevels.end(), back), 0);
    EXPECT_EQ(RecentLevels[4], nullptr);
}

TEST_F(WorldFixture, FreeingLevelsEmptiesTheListAndTheCellSource) {
    SwitchLevel(2, 2, 0, 0);
    FreeAllLevels();
    EXPECT_EQ(CurrentLevel, nullptr);
    EXPECT_EQ(CurrentLevelCells(), nullptr);
    EXPECT_EQ(Recent(), (std::vector<P>(5, P{-1, -1})));
    TickCachedLevels();  // nothing left to tick
}

TEST_F(WorldFixture, HazardOnlyElementsStayOutOfTheGrid) {
    Level* level = GetOrLoadLevel(1, 1);
    ElementInstance* spikes = level->PlaceElement(32, 32, "Spikes");
    ASSERT_NE(spikes, nullptr);
    ASSERT_EQ(spikes->hazard, 9);
    level->BuildCollisionGrid();
    EXPECT_EQ(level->GetCell(2, 2).hazard, 0);
    EXPECT_EQ(level->GetCell(2, 2).flags, 0);
}

TEST_F(WorldFixture, GridCellsAreThoseAnInstanceCoversWhole) {
    Level* level = GetOrLoadLevel(1, 1);
    ElementInstance* wide = level->PlaceElement(0, 0, "Block");
    ElementInstance* narrow = level->PlaceElement(0, 160, "Block");
    ElementInstance* pool = level->PlaceElement(320, 320, "Spikes");
    ElementInstance* lid = level->PlaceElement(320, 320, "Spikes");
    ASSERT_TRUE(wide && narrow && pool && lid);
    wide->height = 16;   // 32 x 16: two cells of row 0
    narrow->width = 15;  // less than a cell wide: none
    pool->water = 3;
    lid->water = 0;  // a later solid instance with no water clears the water
    lid->flags |= kInstanceSolid;
    level->BuildCollisionGrid();
    EXPECT_EQ(level->GetCell(0, 0).flags, kCellSolid);
    EXPECT_EQ(level->GetCell(0, 1).flags, kCellSolid);
    EXPECT_EQ(level->GetCell(1, 0).flags, 0);
    EXPECT_EQ(level->GetCell(0, 2).flags, 0);
    EXPECT_EQ(level->GetCell(10, 0).flags, 0);
    EXPECT_EQ(level->GetCell(20, 20).flags, kCellSolid);
    EXPECT_EQ(level->GetCell(20, 20).water, 0);
    EXPECT_EQ(level->GetCell(20, 20).hazard, 9);
    EXPECT_TRUE(level->WaterCells().empty());
}

TEST_F(WorldFixture, EmptyBlockTakesFiveHitsAndPaysFifty) {
    Level& level = *GetOrLoadLevel(1, 1);
    LevelBlock& block = Block(level, 96, 96, kBlockEmpty);
    const std::uint32_t solidVisible = kInstanceSolid | kInstanceVisible;
    BlockProbe probe{100, 100, 8, 8, false};
    for (int hit = 1; hit <= 4; ++hit) {
        EXPECT_EQ(HitEmptyBlock(level, probe), 0) << hit;
        EXPECT_EQ(GameState.score, 0);
    }
    EXPECT_EQ(level.elements[block.instanceIndex].flags & solidVisible, solidVisible);
    PrerenderNeeded = 0;
    EXPECT_EQ(HitEmptyBlock(level, probe), 0);
    EXPECT_EQ(GameState.score, 50);
    EXPECT_EQ(level.elements[block.instanceIndex].flags & solidVisible, 0u);
    EXPECT_EQ(PrerenderNeeded, 1);
    EXPECT_EQ(PartialRedraw, 1);
    EXPECT_EQ(DrawClipRect.left, 96);
    EXPECT_EQ(DrawClipRect.bottom, 128);
    // Gone: no further hit, no further pay.
    EXPECT_EQ(HitEmptyBlock(level, probe), 1);
    EXPECT_EQ(GameState.score, 50);
}

TEST_F(WorldFixture, ABlockAtThePictureEdgeRedrawsOnlyInsideThePicture) {
    Level& level = *GetOrLoadLevel(1, 1);
    std::snprintf(level.background, sizeof level.background, "Block");  // 32 x 32 tiles
    Block(level, 784, 528, kBlockEmpty);  // reaches 16 pixels past the right and bottom
    for (int hit = 0; hit < 5; ++hit) HitEmptyBlock(level, BlockProbe{790, 535, 0, 0, false});
    ASSERT_EQ(PartialRedraw, 1);
    EXPECT_EQ(DrawClipRect.left, 784);
    EXPECT_EQ(DrawClipRect.top, 528);
    EXPECT_EQ(DrawClipRect.right, 800);
    EXPECT_EQ(DrawClipRect.bottom, 544);
    // The redraw writes into the exact picture: nothing of an element that reaches past
    // the edge lands beyond its end.
    ASSERT_NE(level.PlaceElement(784, 528, "Block"), nullptr);
    std::vector<std::uint16_t> picture(800 * 544, 0);
    level.Draw(picture.data(), 800);
    EXPECT_EQ(picture.back(), RgbTo16(0x808080));
    EXPECT_EQ(picture[527 * 800 + 799], 0);
    PartialRedraw = 0;

    // Far outside in every direction: an empty rectangle.
    SetDrawClipRect(-5000000000LL, 900, 5000000000LL, -3);
    EXPECT_EQ(DrawClipRect.left, 0);
    EXPECT_EQ(DrawClipRect.right, 800);
    EXPECT_EQ(DrawClipRect.top, 544);
    EXPECT_EQ(DrawClipRect.bottom, 0);
}

TEST_F(WorldFixture, BlockHitsCountPointsAroundTheProjectile) {
    Level& level = *GetOrLoadLevel(1, 1);
    Block(level, 96, 96, kBlockEmpty);  // y 96..127
    LevelBlock& block = level.blocks[0];
    block.width = 16;  // x 96..111: the probe's points 16 to either side miss it together
    struct Case {
        BlockProbe probe;
        int result;
    } cases[] = {
        {{111, 140, 0, 0, false}, 0},    // 16 above lies inside
        {{112, 140, 0, 0, false}, 1},    // 16 above lies on the right edge: outside
        {{100, 80, 0, 0, false}, 0},     // 16 below lies inside
        {{150, 150, 0, 0, false}, 1},    // nothing near
        {{150, 150, 80, 80, false}, 0},  // a frame corner reaches in
        {{150, 150, 80, 40, false}, 1},  // the corners stay below the block
        {{100, 100, 0, 0, true}, 1},     // passes through obstacles
    };
    for (const Case& c : cases) {
        block.hitsLeft = 5;
        EXPECT_EQ(HitEmptyBlock(level, c.probe), c.result) << c.probe.x << "," << c.probe.y;
    }
}

TEST_F(WorldFixture, HiddenBlockShowsFromItsUpperHalfOnly) {
    Level& level = *GetOrLoadLevel(1, 1);
    LevelBlock& block = Block(level, 200, 300, kBlockHidden);  // x 200..231, y 300..331
    EXPECT_EQ(level.elements[block.instanceIndex].flags & kInstanceSolid, 0u);
    ItemInstance* near = level.AddItem(216, 400, "ArrowJump", 0, 100000);
    ItemInstance* far = level.AddItem(400, 400, "ArrowJump", 0, 100000);
    ASSERT_TRUE(near && far);
    EXPECT_EQ(RevealHiddenBlock(level, 232, 305), 0);  // right edge
    EXPECT_EQ(RevealHiddenBlock(level, 210, 316), 0);  // lower half
    EXPECT_EQ(RevealHiddenBlock(level, 231, 315), 1);
    EXPECT_NE(level.elements[block.instanceIndex].flags & kInstanceSolid, 0u);
    EXPECT_EQ(near->definition, 0);
    EXPECT_EQ(far->definition, 6);
    EXPECT_EQ(RevealHiddenBlock(level, 210, 305), 0);  // shown already
}

TEST_F(WorldFixture, DigArrowsFollowTheBlockAndPayOnceItIsGone) {
    SwitchLevel(1, 1, 0, 0);
    Level& level = *CurrentLevel;
    LevelBlock& block = Block(level, 96, 96, kBlockEmpty);
    ItemInstance* arrow = level.AddItem(0, 0, "ArrowDig", 25, 100000);
    ItemInstance* gold = level.AddItem(5, 5, "Gold", 10, 50);
    ASSERT_TRUE(arrow && gold);
    TickCachedLevels();
    EXPECT_EQ(level.intactEmptyBlocks, 1);
    EXPECT_FLOAT_EQ(arrow->x, 112 + 40);
    EXPECT_FLOAT_EQ(arrow->y, 112);
    EXPECT_EQ(GameState.score, 0);

    block.state = 0;
    platform::AdvanceVirtualTime(50);  // the gold's lifetime runs out
    TickCachedLevels();
    EXPECT_EQ(GameState.score, 25);
    EXPECT_EQ(arrow->definition, 0);
    EXPECT_EQ(gold->definition, 0);
    TickCachedLevels();
    EXPECT_EQ(GameState.score, 25);
}

TEST_F(WorldFixture, DrawingTilesTheBackgroundAndClosesTheGate) {
    // Back01 fills the picture; the gate shows closed until the keys are found.
    WriteElements("*ELEMENT Back01\n{\n}\n*ELEMENT GateOpen\n{\n}\n*ELEMENT GateShut\n{\n}\n");
    Write("Elements/Back01.jpg", Picture(300, 200, 0x0000FF));
    Write("Elements/GateOpen.jpg", Picture(16, 16, 0x00FF00));
    Write("Elements/GateShut.jpg", Picture(16, 16, 0xFF0000));
    ASSERT_EQ(LoadGroups(), 1);
    std::snprintf(EpisodeSettings.gateOpened, sizeof EpisodeSettings.gateOpened, "GateOpen");
    std::snprintf(EpisodeSettings.gateClosed, sizeof EpisodeSettings.gateClosed, "GateShut");
    EpisodeSettings.mainKeys = 1;
    Level& level = *GetOrLoadLevel(2, 0);
    AddGateLevel(2, 0);
    ASSERT_NE(level.PlaceElement(400, 300, "GateOpen"), nullptr);
    std::vector<std::uint16_t> buffer(800 * 544, 0);
    PartialRedraw = 0;
    level.Draw(buffer.data(), 800);
    EXPECT_TRUE(level.HasGrid());
    const std::uint16_t blue = RgbTo16(0x0000FF);
    EXPECT_EQ(buffer[0], blue);
    EXPECT_EQ(buffer[543 * 800 + 799], blue);  // the last tile, cut at the edge
    EXPECT_EQ(buffer[300 * 800 + 400], RgbTo16(0xFF0000));
    GameState.keysFound = 1;
    level.Draw(buffer.data(), 800);
    EXPECT_EQ(buffer[300 * 800 + 400], RgbTo16(0x00FF00));
}

TEST_F(WorldFixture, ElementsAreDrawnBySortPriorityWhileTheTableKeepsFileOrder) {
    WriteElements("*ELEMENT Red\n{\n}\n*ELEMENT Green\n{\n}\n");
    Write("Elements/Red.jpg", Picture(16, 16, 0xFF0000));
    Write("Elements/Green.jpg", Picture(16, 16, 0x00FF00));
    ASSERT_EQ(LoadGroups(), 1);
    SwitchLevel(2, 0, 0, 0);
    ElementInstance* red = CurrentLevel->PlaceElement(100, 100, "Red");
    ElementInstance* green = CurrentLevel->PlaceElement(100, 100, "Green");
    ASSERT_TRUE(red && green);
    red->sortPriority = 5;  // drawn last, on top
    green->sortPriority = 1;
    std::vector<std::uint16_t> buffer(800 * 544, 0);
    PartialRedraw = 0;
    DrawLevelElements(buffer.data(), 800);
    EXPECT_EQ(buffer[100 * 800 + 100], RgbTo16(0xFF0000));
    EXPECT_STREQ(CurrentLevel->elements[0].name, "Red");
    EXPECT_STREQ(CurrentLevel->elements[1].name, "Green");
}

// ---- ambient sounds ----

class AmbientSoundTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        platform::AudioOpenManual();
        platform::Mixer().Reset();
        ASSERT_EQ(FXInit(nullptr), 0);
        const auto ogg = oggwriter::EncodeOgg(oggwriter::Tone(440.0, 0.05, 22050), 1, 22050);
        for (const char* name : {"Level.Drip", "Level.Wind"})
            ASSERT_GE(FXCreateSample(name, ogg.data(), static_cast<int>(ogg.size()), 2), 0);
    }
    void TearDown() override {
        FXShutdown();
        platform::Mixer().Reset();
        WorldFixture::TearDown();
    }
    // Whether a voice of the sample plays; stops them all for the next look.
    static bool Played(const char* name) {
        const SoundSlot* slot = FXGetSlot(FXFindSample(name));
        bool playing = false;
        for (platform::AudioBufferId v : slot->voices) {
            if (v && platform::Mixer().IsPlaying(v)) {
                playing = true;
                platform::Mixer().Stop(v);
            }
        }
        return playing;
    }
};

TEST_F(AmbientSoundTest, EmittersWaitTheirPeriodAndSilencedGlobalsStayQuiet) {
    Level* level = GetOrLoadLevel(4, 4);
    level->AddSoundEmitter("Level.Drip", 400, 100, 80, 1000, 1000);
    AddGlobalSound("Level.Wind", 1, 2, 50, 2000, 0);
    SwitchLevel(4, 4, 0, 0);
    TickAmbientSounds();
    EXPECT_FALSE(Played("Level.Drip"));  // armed to play after its minimum
    EXPECT_TRUE(Played("Level.Wind"));   // global sounds play at the first tick
    platform::AdvanceVirtualTime(999);
    TickAmbientSounds();
    EXPECT_FALSE(Played("Level.Drip"));
    EXPECT_FALSE(Played("Level.Wind"));
    platform::AdvanceVirtualTime(1);
    TickAmbientSounds();
    EXPECT_TRUE(Played("Level.Drip"));
    // The same key silenced in the current level: its time passes, but it stays quiet.
    level->silencedKeys[0] = static_cast<std::uint32_t>(1 << 16 | 2);
    platform::AdvanceVirtualTime(1000);
    TickAmbientSounds();
    EXPECT_FALSE(Played("Level.Wind"));
    EXPECT_GT(GlobalSounds[0].nextPlayTime, platform::TimeMs());
}

TEST_F(AmbientSoundTest, NextTimesStayInsideTheirPeriodsWhateverTheFileGives) {
    Level* level = GetOrLoadLevel(4, 4);
    SwitchLevel(4, 4, 0, 0);
    struct Case {
        int min, max;
        std::int64_t lowest, highest;  // of the delay after now
    };
    const Case cases[] = {
        {1000, 3000, 1000, 2999},
        {1000, 1000, 1000, 1000},  // max not above min: exactly the minimum
        {2500, 700, 2500, 2500},
        {-2147483647 - 1, 2147483647, 0, 2147483646},  // a spread past 32 bits
        {2147483647, -2147483647 - 1, 2147483647, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.min);
        for (int round = 0; round < 20; ++round) {
            level->emitters = {};
            level->AddSoundEmitter("Level.Drip", 400, 100, 80, c.min, c.max);
            const std::uint32_t now = platform::TimeMs();
            level->ArmEmitters(1);  // armed: the same period
            const std::int64_t armed = level->emitters[0].nextPlayTime - now;
            EXPECT_GE(armed, c.lowest);
            EXPECT_LE(armed, c.highest);
            level->emitters[0].nextPlayTime = now;
            TickAmbientSounds();
            EXPECT_TRUE(Played("Level.Drip"));
            const std::int64_t next = level->emitters[0].nextPlayTime - now;
            EXPECT_GE(next, c.lowest);
            EXPECT_LE(next, c.highest);
        }
    }
    // Global sounds draw from 0 .. max - min, both ends included, and pan positions off the
    // screen to the edge.
    AddGlobalSound("Level.Wind", 2147483647, 0, 50, 1000, 1001);
    std::vector<std::uint32_t> delays;
    for (int round = 0; round < 40; ++round) {
        GlobalSounds[0].nextPlayTime = 0;
        TickAmbientSounds();
        EXPECT_TRUE(Played("Level.Wind"));
        delays.push_back(GlobalSounds[0].nextPlayTime - platform::TimeMs());
    }
    EXPECT_EQ(*std::min_element(delays.begin(), delays.end()), 1000u);
    EXPECT_EQ(*std::max_element(delays.begin(), delays.end()), 1001u);
}

// ---- lifts ----

class LiftTest : public WorldFixture {
protected:
    void WriteIni(const std::string& text) { Write("Levels/Test/episode.ini", text); }
    static const char* IniPath() { return "Levels\\Test\\episode.ini"; }
};

TEST_F(LiftTest, RoutesTakeKnownWaypointsAndSameNamesJoinTheFirstLift) {
    WriteIni(
        "[Waypoint 1]\nworldx = 1\nworldy = 0\npositionx = 100\npositiony = 200\nuin = 7\n"
        "[Waypoint 2]\nworldx = 1\nworldy = 0\npositionx = 300\npositiony = 200\nuin = 8\n"
        "[Waypoint 3]\nworldx = 0\nworldy = 1\npositionx = 10\npositiony = 20\n"
        "[Lift 1]\nName = Up\nWaypoint 1 = 7\nWaypoint 2 = 99\nWaypoint 3 = 8\n"
        "[Lift 2]\nName = UP\nWaypoint 1 = 8\nWaypoint 2 = 7\n"
        "[Lift 3]\nName = Lost\nWaypoint 1 = 98\nWaypoint 2 = 7\n"
        "[Lift 5]\nName = Unread\nWaypoint 1 = 7\n");
    LoadLifts(IniPath());
    EXPECT_STREQ(LiftPath, IniPath());
    const LiftWaypoint* w = FindWaypoint(7);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->worldX, 900);
    EXPECT_EQ(w->worldY, 200);
    // A waypoint without an id gets a fresh one; 0 stays "none".
    EXPECT_NE(LiftWaypoints[3].uin, 0);
    EXPECT_NE(LiftWaypoints[3].uin, 7);
    EXPECT_NE(LiftWaypoints[3].uin, 8);
    EXPECT_EQ(LiftWaypoints[3].worldY, 564);

    const Lift& up = Lifts[1];
    ASSERT_TRUE(up.inUse);
    EXPECT_FLOAT_EQ(up.x, 900);
    EXPECT_EQ(up.routeLength, 3);  // 7, 8 and Lift 2's 7; 99 does not exist
    EXPECT_EQ(up.route[1], 8);
    EXPECT_EQ(up.route[2], 7);
    EXPECT_EQ(Lifts[2].routeLength, 1);
    EXPECT_FALSE(Lifts[3].inUse);  // "Lost" starts nowhere; no lift is called so either
    EXPECT_FALSE(Lifts[4].inUse);  // reading stopped at the missing "Lift 4"
    EXPECT_EQ(Lifts[2].width, 128);
    EXPECT_EQ(Lifts[2].speed, 2);
}

TEST_F(LiftTest, LiftsMoveAlongTheirWaypointsFrameByFrame) {
    AddWaypoint(0, 0, 100, 100, 1);
    AddWaypoint(0, 0, 110, 100, 2);
    AddWaypoint(0, 0, 110, 106, 3);
    const int slot = AddLift("A", 1);
    ASSERT_EQ(slot, 1);
    Lift& lift = Lifts[slot];
    lift.route[lift.routeLength++] = 2;
    lift.route[lift.routeLength++] = 3;

    std::vector<float> xs;
    for (int frame = 0; frame < 5; ++frame) {
        MoveLifts();
        xs.push_back(lift.x);
    }
    // 2 pixels a frame toward x 110; once closer than a step it lands exactly and turns.
    EXPECT_EQ(xs, (std::vector<float>{102, 104, 106, 108, 110}));
    EXPECT_EQ(lift.routePosition, 1);
    MoveLifts();
    EXPECT_EQ(lift.routePosition, 2);
    for (float y : {102.0f, 104.0f, 106.0f}) {
        MoveLifts();
        EXPECT_FLOAT_EQ(lift.x, 110);
        EXPECT_FLOAT_EQ(lift.y, y);
    }
    MoveLifts();
    EXPECT_EQ(lift.routePosition, 0);  // wraps after the last waypoint
    MoveLifts();                       // back toward (100, 100) along the line
    const float dx = 110 - lift.x, dy = 106 - lift.y;
    EXPECT_NEAR(dx * dx + dy * dy, 4.0f, 1e-3f);
    EXPECT_GT(dx, dy);
}

TEST_F(LiftTest, OneWaypointLiftStaysAndMissingWaypointsHoldLifts) {
    AddWaypoint(0, 0, 100, 100, 1);
    AddWaypoint(0, 0, 300, 100, 2);
    ASSERT_EQ(AddLift("Solo", 1), 1);
    ASSERT_EQ(AddLift("Pair", 1), 2);
    Lifts[2].route[Lifts[2].routeLength++] = 2;
    LiftWaypoints[2].inUse = 0;  // the waypoint the pair heads for is gone
    EXPECT_EQ(AddLift("None", 55), 0);
    for (int frame = 0; frame < 100; ++frame) MoveLifts();
    EXPECT_FLOAT_EQ(Lifts[1].x, 100);
    EXPECT_FLOAT_EQ(Lifts[1].y, 100);
    EXPECT_FLOAT_EQ(Lifts[2].x, 100);
}

TEST_F(LiftTest, MissingAndOverlongFilesAreHandled) {
    LoadLifts("Levels\\Test\\none.ini");
    EXPECT_FALSE(Lifts[1].inUse);
    EXPECT_FALSE(LiftWaypoints[1].inUse);

    std::string ini =
        "[Waypoint 1]\nworldx = 0\nworldy = 0\nuin = 5\n[Lift 1]\nName = " + std::string(60, 'n') +
        "\n";
    for (int k = 1; k <= 40; ++k) ini += "Waypoint " + std::to_string(k) + " = 5\n";
    WriteIni(ini);
    LoadLifts(IniPath());
    EXPECT_EQ(Lifts[1].routeLength, kLiftRouteMax);
    EXPECT_EQ(std::strlen(Lifts[1].name), 31u);
    // A missing level position reads as -1.
    EXPECT_EQ(LiftWaypoints[1].worldX, -1);
    // (De)activation keeps the lifts where they are.
    Lifts[1].x = 345;
    ActivateLifts(0);
    ActivateLifts(1);
    EXPECT_TRUE(Lifts[1].inUse);
    EXPECT_FLOAT_EQ(Lifts[1].x, 345);
}

TEST_F(LiftTest, TwelveWaypointSectionsInOrderAllLoad) {
    std::string ini;
    for (int n = 1; n <= 12; ++n)
        ini += "[Waypoint " + std::to_string(n) +
               "]\nworldx = 0\nworldy = 0\npositionx = " + std::to_string(10 * n) +
               "\nuin = " + std::to_string(100 + n) + "\n";
    WriteIni(ini);
    LoadLifts(IniPath());
    for (int n = 1; n <= 12; ++n) {
        const LiftWaypoint* w = FindWaypoint(100 + n);
        ASSERT_NE(w, nullptr) << n;
        EXPECT_EQ(w->x, 10 * n) << n;
    }
}

TEST_F(LiftTest, WaypointsOffTheMapAreSkippedAndHugePositionsHeld) {
    WriteIni(
        "[Waypoint 1]\nworldy = 0\nuin = 1\n"
        "[Waypoint 2]\nworldx = 80\nworldy = 0\nuin = 2\n"
        "[Waypoint 3]\nworldx = 2147483647\nworldy = 2147483647\nuin = 3\n"
        "[Waypoint 4]\nworldx = 0\nworldy = -1\nuin = 4\n"
        "[Waypoint 5]\nworldx = 79\nworldy = 39\npositionx = 2147483647\n"
        "positiony = -2147483648\nuin = 5\n"
        "[Lift 1]\nName = Far\nWaypoint 1 = 5\n");
    LoadLifts(IniPath());
    for (int uin = 1; uin <= 4; ++uin) EXPECT_EQ(FindWaypoint(uin), nullptr) << uin;
    EXPECT_NE(log.find("Waypoint 1 lies outside the map at (-1,0): skipped\n"), std::string::npos);
    EXPECT_NE(log.find("Waypoint 3 lies outside the map"), std::string::npos);
    const LiftWaypoint* far = FindWaypoint(5);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->worldX, kPositionLimit);
    EXPECT_EQ(far->worldY, -kPositionLimit);
    ASSERT_TRUE(Lifts[1].inUse);
    MoveLifts();
    SwitchLevel(0, 0, 0, 0);
    CurrentLevel->DrawLifts(nullptr);
}

TEST_F(LiftTest, FullTablesDropFurtherEntries) {
    for (int i = 1; i < kWaypointSlots; ++i) ASSERT_EQ(AddWaypoint(0, 0, i, 0, 0), i);
    EXPECT_EQ(AddWaypoint(0, 0, 0, 0, 0), 0);
    std::vector<int> uins;
    for (int i = 1; i < kWaypointSlots; ++i) uins.push_back(LiftWaypoints[i].uin);
    std::sort(uins.begin(), uins.end());
    EXPECT_EQ(std::adjacent_find(uins.begin(), uins.end()), uins.end());
    EXPECT_GE(uins.front(), 1);
    EXPECT_LE(uins.back(), 999);
    for (int i = 1; i < kLiftSlots; ++i) ASSERT_EQ(AddLift("L", uins[0]), i);
    EXPECT_EQ(AddLift("L", uins[0]), 0);
}

TEST_F(LiftTest, LiftOnTheBorderIsDrawnInBothLevels) {
    ASSERT_NE(gfxtest::StartGraphics(), nullptr);
    Write("Lifts/Lift1.bmp", Picture(128, 32, 0xFFFF00));
    std::snprintf(EpisodeSettings.liftName, sizeof EpisodeSettings.liftName, "Lift1");
    LoadLifts("Levels\\Test\\none.ini");  // the picture loads without waypoints too
    AddWaypoint(1, 0, 0, 100, 1);         // world x 800: the lift's centre on the border
    ASSERT_EQ(AddLift("Border", 1), 1);
    const std::uint16_t yellow = RgbTo16(0xFFFF00);
    auto pixelAt = [](int x, int y) {
        std::uint16_t* pixels = nullptr;
        int pitch = 0;
        EXPECT_EQ(LockSurface(BackBuffer, &pixels, &pitch), 1);
        const std::uint16_t p = pixels[y * pitch + x];
        UnlockSurface(BackBuffer);
        return p;
    };
    for (int column : {0, 1}) {
        SwitchLevel(column, 0, 0, 0);
        BackBuffer->Fill(nullptr, 0);
        CurrentLevel->DrawLifts(BackBuffer);
        const int left = 736 - 800 * column;  // the lift's left edge in this level
        EXPECT_EQ(pixelAt(std::max(left, 0) + 1, 101), yellow) << column;
        EXPECT_EQ(pixelAt(std::min(left + 127, 799), 131), yellow) << column;
        EXPECT_EQ(pixelAt(std::max(left - 1, 0), 132), 0) << column;  // below the lift
        if (left + 129 < 800) {
            EXPECT_EQ(pixelAt(left + 129, 101), 0) << column;
        }
    }
    // Moved fully into the right level, it is gone from the left one.
    Lifts[1].x = 1200;
    SwitchLevel(0, 0, 0, 0);
    BackBuffer->Fill(nullptr, 0);
    CurrentLevel->DrawLifts(BackBuffer);
    EXPECT_EQ(pixelAt(799, 101), 0);
    // Its top 24 pixels above a row border (y is the top): the last 8 rows of it show at
    // the top of the level below, the first 24 at the bottom of the level above.
    Lifts[1].x = 400;
    Lifts[1].y = 544 - 24;
    for (int row : {0, 1}) {
        SwitchLevel(0, row, 0, 0);
        BackBuffer->Fill(nullptr, 0);
        CurrentLevel->DrawLifts(BackBuffer);
        EXPECT_EQ(pixelAt(400, row == 0 ? 543 : 0), yellow) << row;
        EXPECT_EQ(pixelAt(400, row == 0 ? 519 : 8), 0) << row;
    }
    UnloadLifts();
    Graphics::Release();
}

// ---- teleports ----

class TeleportTest : public LiftTest {};

TEST_F(TeleportTest, TeleportsPairByTheirIdsAndExitsStartDisabled) {
    WriteIni(
        "[Teleport 1]\nworldx = 0\nworldy = 0\npositionx = 32\npositiony = 416\nuin = 10\n"
        "dest = 11\ndisabled = 0\n"
        "[Teleport 2]\nworldx = 0\nworldy = 1\npositionx = 608\npositiony = 416\nuin = 11\n"
        "dest = 10\nactivation type = 1\n"
        "[Teleport 3]\nworldx = 1\nworldy = 0\npositionx = 600\npositiony = 400\n"
        "activation type = 3\ndisabled = 0\n"
        "[Teleport 4]\nworldx = 2\nworldy = 0\ndest = 77\nactivation type = 2\n");
    LoadTeleports(IniPath());
    Teleport* a = FindTeleportById(10);
    Teleport* b = FindTeleportById(11);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(TeleportDestination(*a), b);
    EXPECT_EQ(TeleportDestination(*b), a);
    EXPECT_EQ(a->disabled, 0);
    EXPECT_EQ(b->disabled, 1);  // the default
    EXPECT_EQ(b->activationType, kTeleportAuto);
    EXPECT_EQ(b->worldY, 416 + 544);
    const Teleport& exit = Teleports[3];
    EXPECT_EQ(exit.activationType, kTeleportExit);
    EXPECT_EQ(exit.disabled, 1);
    EXPECT_NE(exit.uin, 0);
    EXPECT_EQ(TeleportDestination(exit), nullptr);
    EXPECT_EQ(TeleportDestination(Teleports[4]), nullptr);  // names no teleport
    EXPECT_EQ(Teleports[4].x, -1);

    EXPECT_TRUE(TeleportAt(0, 0));
    EXPECT_FALSE(TeleportAt(1, 0));  // an exit only
    EXPECT_FALSE(TeleportAt(3, 3));
    struct Case {
        int x, y;
        bool inside;
    } cases[] = {
        {32, 416, true}, {95, 479, true}, {96, 420, false}, {40, 480, false}, {31, 420, false}};
    for (const Case& c : cases)
        EXPECT_EQ(FindTeleportAt(0, 0, c.x, c.y) == a, c.inside) << c.x << "," << c.y;
    EXPECT_EQ(FindTeleportAt(0, 1, 40, 420), nullptr);  // another level

    LoadTeleports("Levels\\Test\\none.ini");
    EXPECT_EQ(FindTeleportById(10), nullptr);
}

TEST_F(TeleportTest, TeleportsOffTheMapAreSkippedAndTheirSourcesLeadNowhere) {
    WriteIni(
        "[Teleport 1]\nworldx = 0\nworldy = 0\npositionx = 32\npositiony = 416\nuin = 10\n"
        "dest = 11\ndisabled = 0\n"
        "[Teleport 2]\nworldy = 1\npositionx = 608\npositiony = 416\nuin = 11\n"
        "[Teleport 3]\nworldx = 2147483647\nworldy = 2147483647\nuin = 12\n"
        "[Teleport 4]\nworldx = 3\nworldy = 40\nuin = 13\n"
        "[Teleport 5]\nworldx = 1\nworldy = 1\npositionx = 2147483647\n"
        "positiony = 2147483647\nuin = 14\n");
    LoadTeleports(IniPath());
    for (int uin : {11, 12, 13}) EXPECT_EQ(FindTeleportById(uin), nullptr) << uin;
    EXPECT_NE(log.find("Teleport 2 lies outside the map at (-1,1): skipped\n"), std::string::npos);
    const Teleport* source = FindTeleportById(10);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(TeleportDestination(*source), nullptr) << "its destination was skipped";
    const Teleport* far = FindTeleportById(14);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(FindTeleportAt(1, 1, 2147483647, 2147483647), nullptr);
    EXPECT_EQ(FindTeleportAt(1, 1, far->x + 10, far->y + 10), far);
    EXPECT_EQ(FindTeleportById(0), nullptr) << "0 names no teleport";

    // A uin of 0 gets a fresh id; of two with one id the first is found.
    SeedRand(3);
    Teleports.fill(Teleport{});
    Teleport* first = AddTeleport(0, 0, 0, 0, 10);
    AddTeleport(0, 0, 100, 0, 10);
    for (int i = 0; i < 50; ++i) {
        const Teleport* fresh = AddTeleport(1, 0, i, 0, 0);
        ASSERT_NE(fresh, nullptr);
        EXPECT_GE(fresh->uin, 1);
        EXPECT_LE(fresh->uin, 999);
        EXPECT_EQ(FindTeleportById(fresh->uin), fresh);
    }
    EXPECT_EQ(FindTeleportById(10), first);
}

TEST_F(TeleportTest, UseWaitsFiveSecondsAndFullTableGivesNone) {
    EXPECT_TRUE(TeleportReady());
    PlayTeleportSound();
    EXPECT_FALSE(TeleportReady());
    platform::AdvanceVirtualTime(4999);
    EXPECT_FALSE(TeleportReady());
    platform::AdvanceVirtualTime(1);
    EXPECT_TRUE(TeleportReady());

    for (int i = 1; i < kTeleportSlots; ++i) ASSERT_NE(AddTeleport(0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(AddTeleport(0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(FindTeleportById(0), nullptr);
}

// ---- the demo episode ----

// The demo episode "Castle" loaded from the built archive.
// A stair across the border between level (0,0) and the level below it: rising to the
// right out of the lower level's top rows to a ledge near the upper level's bottom edge.
// The upper grid's last row (below the picture) and the lower grid's first row are the
// same place.
class BorderStairTest : public WorldFixture {
protected:
    Hero* hero = nullptr;
    AnimationSet set;

    void SetUp() override {
        WorldFixture::SetUp();
        using creaturegrid::Cell;
        RegisterHeroCreatures();
        SwitchLevel(0, 0, 0, 0);
        Level& upper = *At(0, 0);
        Level& lower = *At(0, 1);
        for (int i = 0; i < 5; ++i) {
            creaturegrid::Fill(upper, Cell::Ladder, 10 + i, 34 - i, 10 + i, 34 - i);
            creaturegrid::Fill(lower, Cell::Ladder, 10 - i, i, 10 - i, i);
        }
        creaturegrid::Fill(upper, Cell::Solid, 15, 30, 20, 30);  // the ledge
        creaturegrid::Fill(lower, Cell::Solid, 0, 5, 49, 5);     // the floor
        hero = dynamic_cast<Hero*>(CreateCreature(0, 0, 232, 479, 1, 0));
        ASSERT_NE(hero, nullptr);
        hero->width = 30;
        hero->height = 60;
        hero->hp = hero->maxHp = 100;
        hero->now = 10000;
        std::memset(KeyState, 0, sizeof KeyState);
    }
    void TearDown() override {
        std::memset(KeyState, 0, sizeof KeyState);
        FreeHeroCreature();
        SetCreatureBuilder(1, nullptr);
        SetCreatureBuilder(2, nullptr);
        WorldFixture::TearDown();
    }
    static void Hold(Action a, bool down) {
        KeyState[Settings.KeyBindings[a].code] = down ? 0x80 : 0;
    }
    // Thinks with the action held until the hero stops moving. The state of each frame
    // (idle counts as the state it interrupted) until the map row changed, and after it.
    struct Climb {
        std::vector<int> before, after;
    };
    Climb ClimbWith(Action a) {
        Hold(a, true);
        Climb climb;
        const int startRow = CurrentMapRow;
        for (int frame = 0; frame < 300; ++frame) {
            const int x = hero->x, y = hero->y;
            hero->now += 16;
            ThinkingCreature = hero;
            hero->Think(set);
            (CurrentMapRow == startRow ? climb.before : climb.after)
                .push_back(hero->state == StateIdle ? hero->stateBeforeIdle : hero->state);
            if (hero->x == x && hero->y == y)
                break;
        }
        Hold(a, false);
        return climb;
    }
    static bool AllOnTheLadder(const std::vector<int>& states) {
        return !states.empty() &&
               std::all_of(states.begin(), states.end(), [](int s) { return s == StateOnLadder; });
    }
};

// Down the stair from the ledge into the level below and back up: the hero stays on the
// stair while it crosses the edge and walks off at the other end.
TEST_F(BorderStairTest, TheHeroClimbsDownAndUpAStairAcrossTheBottomEdge) {
    const Climb down = ClimbWith(ActionDown);
    EXPECT_EQ(CurrentMapRow, 1);
    EXPECT_EQ(hero->pParentLevel, At(0, 1));
    EXPECT_TRUE(AllOnTheLadder(down.before));
    ASSERT_GT(down.after.size(), 20u);
    EXPECT_TRUE(AllOnTheLadder({down.after.begin(), down.after.begin() + 20}));
    EXPECT_EQ(std::count(down.after.begin(), down.after.end(), StateFalling), 0);
    EXPECT_EQ(hero->y, 79) << "on the floor at the stair's foot";

    hero->x = 6 * 16 + 8;  // in the stair's lowest cell
    const Climb up = ClimbWith(ActionUp);
    EXPECT_EQ(CurrentMapRow, 0);
    EXPECT_EQ(hero->pParentLevel, At(0, 0));
    EXPECT_TRUE(AllOnTheLadder(up.before));
    ASSERT_GT(up.after.size(), 20u);
    EXPECT_TRUE(AllOnTheLadder({up.after.begin(), up.after.begin() + 20}));
    EXPECT_NEAR(hero->y, 479, 2) << "by the ledge at the stair's top";
}

class DemoCastleTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        if (!testsupport::FileExists(levelfixtures::kDemoArchive))
            GTEST_SKIP() << "the demo data is not built";
        levelfixtures::LoadDemoCastle();
    }
};

TEST_F(DemoCastleTest, HasALiftAcrossTheBorderAndATeleportPair) {
    Bitmap picture;
    ASSERT_EQ(picture.Load("Lifts\\Lift1.bmp"), 1);
    EXPECT_EQ(picture.width, 128);
    EXPECT_EQ(picture.height, 32);

    ASSERT_TRUE(Lifts[1].inUse);
    EXPECT_EQ(Lifts[1].routeLength, 2);
    const float startX = Lifts[1].x;
    for (int i = 0; i < 200; ++i) MoveLifts();
    EXPECT_GT(Lifts[1].x, 800);  // on its way into the gate level
    EXPECT_GT(Lifts[1].x, startX + 300);
    const Teleport* a = FindTeleportById(10);
    ASSERT_NE(a, nullptr);
    const Teleport* b = TeleportDestination(*a);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(TeleportDestination(*b), a);
    EXPECT_EQ(b->row, 1);
    EXPECT_TRUE(TeleportAt(0, 1));
    EXPECT_FALSE(TeleportAt(1, 0));  // the exit at the gate

    SwitchLevel(EpisodeSettings.worldStartColumn, EpisodeSettings.worldStartRow, 80, 464);
    EXPECT_EQ(CurrentLevel, LevelTable[0].get());
    EXPECT_EQ(CurrentLevel->GetCell(15, 0).flags & kCellSolid, kCellSolid);  // the floor
}

TEST_F(DemoCastleTest, TheBorderLiftCarriesTheHeroIntoTheNextLevel) {
    const Lift& lift = Lifts[1];
    ASSERT_TRUE(lift.inUse);
    const LiftWaypoint* end = FindWaypoint(lift.route[1]);
    ASSERT_NE(end, nullptr);
    const int column = static_cast<int>(lift.x) / 800, row = static_cast<int>(lift.y) / 544;
    ASSERT_NE(end->column, column) << "the lift crosses a border";
    RegisterHeroCreatures();
    SwitchLevel(column, row, 0, 0);
    Creature* hero = CreateCreature(column, row, static_cast<int>(lift.x) - 800 * column,
                                    static_cast<int>(lift.y) - 544 * row - 1, 1, 1);
    ASSERT_NE(hero, nullptr);
    hero->width = 30;
    hero->height = 60;
    hero->hp = hero->maxHp = 100;
    hero->state = StateFalling;
    // Up to just before the far end.
    const int frames = std::abs(end->worldX - static_cast<int>(lift.x)) / lift.speed - 10;
    for (int frame = 0; frame < frames; ++frame) {
        MoveLifts();
        hero->now += 16;
        ThinkingCreature = hero;
        hero->Think(CreatureAnimations[1]);
    }
    EXPECT_EQ(CurrentMapColumn, end->column);
    EXPECT_EQ(hero->pParentLevel, CurrentLevel);
    EXPECT_EQ(hero->onLift, 1);
    EXPECT_EQ(hero->alive, 1);
    EXPECT_EQ(hero->WorldX(), static_cast<int>(lift.x) - hero->liftOffsetX);
    EXPECT_NEAR(hero->WorldX(), lift.x, 8);
    EXPECT_EQ(hero->WorldY(), static_cast<int>(lift.y));
    FreeHeroCreature();
    SetCreatureBuilder(1, nullptr);
    SetCreatureBuilder(2, nullptr);
}

}  // namespace
