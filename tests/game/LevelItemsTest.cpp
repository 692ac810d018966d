// Items, gems, keys and messages in the levels: the hero's pickups with their score and
// counters, respawn and the teleport events of animated items, gems popping out onto a
// floor, the episode keys and the level messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Engine/DataFile.h"
#include "game/CreatureTypes.h"
#include "game/GameState.h"
#include "game/Items.h"
#include "game/Level.h"
#include "game/ScreenTestFixture.h"
#include "game/Teleports.h"
#include "platform/Clock.h"

namespace {

// "GO": frame 0 opens the teleport under the item, frame 1 (100 ms later) closes it.
const char* const kItemSet =
    "*PARAMS\n{\n *BITMAP_SIZE 8, 8\n}\n"
    "*SURFACE Sheet\n{\n *SIZE 2, 1\n *FILES f0, f1\n}\n"
    "*ANIMATION GO\n{\n *DELAY 100\n *FRAME Sheet, 0\n *EVENT OpenTeleport\n"
    " *FRAME Sheet, 1\n *EVENT CloseTeleport\n}\n";

// The five definitions share one animation and differ in how they are taken. RESPAWNTIME counts
// seconds: Food's 2 becomes 2000 ms in the respawn test. Gold has none, Sign can't be touched, and
// the key carries its pickup effect.
const char* const kItems =
    "*ITEM Gold\n{\n *ANIMATION_FILE Set\n *SCORE 10\n}\n"
    "*ITEM Food\n{\n *ANIMATION_FILE Set\n *SCORE 5\n *RESPAWNTIME 2\n}\n"
    "*ITEM Sign\n{\n *ANIMATION_FILE Set\n *SCORE 1\n *NOT_TOUCH 1\n}\n"
    "*ITEM KeyMain\n{\n *ANIMATION_FILE Set\n *SCORE 100\n"
    " *PICKUP_EFFECT ADD_EPISODE_KEY 1\n}\n"
    "*ITEM GemRed\n{\n *ANIMATION_FILE Set\n *SCORE 30\n}\n";

// The box comes from the 32 x 40 frame given to creature type 1 in SetUp: x runs from 200 - 16 to
// 200 + 15 and y from 300 - 40 to 299. The row of the feet, y 300, is outside it, so tests place
// pickups at least one pixel higher.
constexpr int kHeroX = 200, kHeroY = 300;  // the pickup box: x 184..215, y 260..299

class LevelItemsTest : public ::testing::Test {
protected:
    // Its log() collects the messages that the key tests search for.
    gfxtest::LoggedFolder folder;
    Level* level = nullptr;
    Creature* hero = nullptr;

    // The hooks installed at program start, restored for the tests that follow.
    const ItemPickupHooks installedHooks = PickupHooks;

    // The order matters: the clock is virtual before anything is timed, the graphics run before
    // LoadItems because they own the item sheets, and the definitions exist before a test adds
    // items by name.
    void SetUp() override {
        DataSources.Clear();
        platform::EnableVirtualTime(10000);
        ASSERT_NE(gfxtest::StartGraphics(), nullptr);
        testsupport::WriteFile("Items/f0.bmp", screentest::SolidBmp(8, 8, 0xFF0000));
        testsupport::WriteFile("Items/f1.bmp", screentest::SolidBmp(8, 8, 0x00FF00));
        testsupport::WriteFile("Items/Set.anm", kItemSet);
        testsupport::WriteFile("Items/items.ini", kItems);
        ASSERT_EQ(LoadItems(), 1);
        // With the other hooks empty a pickup changes just the counters and the key state, so the
        // exact scores below hold.
        PickupHooks = ItemPickupHooks{};
        PickupHooks.keyFound = KeyFound;
        GameState = GameStateRecord{};
        EpisodeSettings = EpisodeSettingsRecord{};
        Teleports.fill(Teleport{});
        level = GetOrLoadLevel(3, 4);
        // PickUpItems takes no level, so the current level and its map position are set by hand to
        // the same (3, 4) where the hero is created.
        CurrentLevel = level;
        CurrentMapColumn = 3;
        CurrentMapRow = 4;
        // No animation is loaded for type 1. The frame size alone is enough to give the hero a
        // pickup box.
        CreatureAnimations[1].frameWidth = 32;
        CreatureAnimations[1].frameHeight = 40;
        hero = CreateCreature(3, 4, kHeroX, kHeroY, 1, 1);
        ASSERT_NE(hero, nullptr);
        hero->hp = hero->maxHp = 100;
    }
    void TearDown() override {
        FreeAllLevels();
        CreatureAnimations[1].frameWidth = CreatureAnimations[1].frameHeight = 0;
        Teleports.fill(Teleport{});
        EpisodeSettings = EpisodeSettingsRecord{};
        LevelsLoading = 0;
        PickupHooks = installedHooks;
        ClearItemDefs();  // before the graphics go, which own the sheets
        Graphics::Release();
        platform::DisableVirtualTime();
    }
    // EXPECT is used because ASSERT can't return from a function with a result. A null item is
    // reported here but still handed to the caller.
    ItemInstance* Add(const char* name, float x, float y, int value) {
        ItemInstance* item = level->AddItem(x, y, name, value, 60000);
        EXPECT_NE(item, nullptr) << name;
        return item;
    }
    // A solid element instance over the cells of the rectangle (pixels), in the grid.
    void Solid(int slot, int x, int y, int w, int h) {
        // The slot is written directly, so the grid has to be rebuilt after the last field is set.
        // Cells are 16 pixels: x 96, y 160, 32 x 16 covers columns 6 and 7 of row 10.
        ElementInstance& e = level->elements[static_cast<std::size_t>(slot)];
        e.x = x;
        e.y = y;
        e.width = w;
        e.height = h;
        e.flags = kInstanceInUse | kInstanceSolid;
        level->BuildCollisionGrid();
    }
};

TEST_F(LevelItemsTest, APickupPaysItsValueAndCountsOnlyTheFirstTimeAnItemIsFound) {
    ItemInstance* food = Add("Food", kHeroX, kHeroY - 10, 5);
    PickUpItems();
    EXPECT_EQ(food->active, 0);
    EXPECT_EQ(GameState.score, 5);
    EXPECT_EQ(GameState.itemsFound, 1);
    PickUpItems();  // gone until it respawns
    EXPECT_EQ(GameState.score, 5);

    // 1999 + 1 ms meets Food's 2 seconds exactly, which pins the respawn to the first tick at or
    // after its time. The item comes back through TickItems, and its respawnTime returns to 0.
    platform::AdvanceVirtualTime(1999);
    level->TickItems();
    EXPECT_EQ(food->active, 0);
    platform::AdvanceVirtualTime(1);
    level->TickItems();
    EXPECT_EQ(food->active, 1);
    EXPECT_EQ(food->respawnTime, 0u);
    PickUpItems();
    EXPECT_EQ(GameState.score, 10);
    // pickupCount belongs to the item and goes on counting, which is how a second pickup can pay
    // again without raising itemsFound.
    EXPECT_EQ(food->pickupCount, 2);
    EXPECT_EQ(GameState.itemsFound, 1) << "a respawned item is found once";
}

TEST_F(LevelItemsTest, Ring2PaysAFifthMoreAndSecretItemsCountApart) {
    GameState.ring2Worn = 1;
    Add("Gold", kHeroX, kHeroY - 1, 10);
    PickUpItems();
    // 10 plus a fifth is 12. Without the ring the next Gold pays its plain 10, giving 22, and its
    // secret flag sends it to secretItemsFound while itemsFound stays at 1.
    EXPECT_EQ(GameState.score, 12);
    GameState.ring2Worn = 0;
    ItemInstance* secret = Add("Gold", kHeroX, kHeroY - 1, 10);
    secret->secret = 1;
    PickUpItems();
    EXPECT_EQ(GameState.score, 22);
    EXPECT_EQ(GameState.itemsFound, 1);
    EXPECT_EQ(GameState.secretItemsFound, 1);
}

TEST_F(LevelItemsTest, OnlyTouchableItemsInsideThePickupBoxAreTaken) {
    struct Case {
        float x, y;
        // The box is half open: -16 and +15 from the hero are inside, +16 and -17 outside.
        // Vertically, 1 to 40 pixels above the feet count, while 0 and 41 do not.
        bool taken;
    } cases[] = {
        {kHeroX - 16, kHeroY - 1, true},  {kHeroX + 15, kHeroY - 40, true},
        {kHeroX + 16, kHeroY - 1, false}, {kHeroX - 17, kHeroY - 1, false},
        {kHeroX, kHeroY, false},          {kHeroX, kHeroY - 41, false},
    };
    for (const Case& c : cases) {
        ItemInstance* gold = Add("Gold", c.x, c.y, 10);
        PickUpItems();
        EXPECT_EQ(gold->active == 0, c.taken) << c.x << "," << c.y;
        // Definition 0 marks a slot as empty, so the Gold of one case does not stay behind for the
        // next.
        gold->definition = 0;
    }
    ItemInstance* sign = Add("Sign", kHeroX, kHeroY - 10, 1);
    PickUpItems();
    EXPECT_EQ(sign->active, 1) << "untouchable";
    // A tick without any time passing already raises the event of frame 0.
    level->TickItems();
    EXPECT_STREQ(sign->eventName, "OpenTeleport") << "but animated";
}

TEST_F(LevelItemsTest, ItemEventsOpenAndCloseTheTeleportUnderThemButNotAnExit) {
    Teleport* gate = AddTeleport(3, 4, 90, 90, 11);
    Teleport* exitGate = AddTeleport(3, 4, 290, 90, 12);
    ASSERT_TRUE(gate && exitGate);
    // Both items play the same animation and raise the same events, so the activation type is what
    // keeps this teleport at disabled 1 while the other one opens.
    exitGate->activationType = kTeleportExit;
    Add("Gold", 100, 100, 10);
    Add("Gold", 300, 100, 10);
    level->TickItems();
    EXPECT_EQ(gate->disabled, 0);
    EXPECT_EQ(exitGate->disabled, 1);
    // The 100 ms delay of frame 0 has just run out, so this tick reaches frame 1 and its
    // CloseTeleport.
    platform::AdvanceVirtualTime(100);
    level->TickItems();
    EXPECT_EQ(gate->disabled, 1);
}

TEST_F(LevelItemsTest, GemsComeOutOnlyAboveAFloorAndAreUsedUpEitherWay) {
    Solid(0, 96, 160, 32, 16);   // floor under column 6, row 10
    Solid(1, 288, 32, 32, 32);   // a wall around (300, 40): rows 2-3 of columns 18-19
    Solid(2, 288, 320, 32, 16);  // and a floor below it, row 20
    struct Case {
        float x, y;
        bool comesOut;
    } cases[] = {
        {100, 50, true},    // falls onto the floor
        {500, 50, false},   // nothing below
        {100, 165, false},  // inside the floor, nothing under it
        {300, 40, true},    // inside the wall, the floor further down
    };
    for (const Case& c : cases) {
        ItemInstance* gem = level->AddGem(c.x, c.y, "GemRed");
        ASSERT_NE(gem, nullptr);
        // The search point is 3 pixels beside the gem with a radius of 5, so a gem is reached
        // without an exact hit.
        level->PopGemsNear(c.x + 3, c.y, 5);
        // The hidden gem is spent even when nothing comes out, so a second call can't try it
        // again.
        EXPECT_EQ(gem->definition, 0);
        // A gem that comes out is an ordinary entry in the items of the level, so the scan looks
        // for whichever slot it took. Its value 30 is the SCORE of GemRed.
        int found = 0;
        for (ItemInstance& item : level->items) {
            if (item.definition == 0)
                continue;
            ++found;
            EXPECT_EQ(item.value, 30);
            EXPECT_EQ(item.secret, 1);
            EXPECT_EQ(item.motion, 2) << "sent falling";
            // The clock stands still between the call and this check, so the 30 second lifetime
            // can be compared exactly.
            EXPECT_EQ(item.expiryTime, platform::TimeMs() + 30000);
            item.definition = 0;
        }
        EXPECT_EQ(found, c.comesOut ? 1 : 0) << c.x << "," << c.y;
    }
    ItemInstance* far = level->AddGem(100, 50, "GemRed");
    // The gem is 100 pixels away and the radius is 99, one too short.
    level->PopGemsNear(100, 150, 99);
    EXPECT_NE(far->definition, 0) << "beyond the radius";
}

TEST_F(LevelItemsTest, KeysArePlacedOnTheKeyPositionsAndFoundTogetherInALevel) {
    // While levels are loading, adding a KeyMain records a position and returns null instead of an
    // item. ShuffleKeys later puts the keys on those positions and ends the loading state.
    LevelsLoading = 1;
    EXPECT_EQ(level->AddItem(150, 200, "KeyMain", 0, 1000), nullptr) << "a key position only";
    EXPECT_EQ(level->AddItem(kHeroX, kHeroY - 5, "KeyMain", 0, 1000), nullptr);
    EXPECT_EQ(KeyPositions.count, 2);
    EXPECT_NE(folder.log().find("Key position at (3,4)\n"), std::string::npos);
    EpisodeSettings.mainKeys = 2;
    ShuffleKeys();
    EXPECT_EQ(LevelsLoading, 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_STREQ(GetItemDef(EpisodeKeyTable[i].definition)->name, "KeyMain");
        EXPECT_EQ(EpisodeKeyTable[i].active, 1);
        // The value is KeyMain's SCORE of 100, not the 0 passed to AddItem.
        EXPECT_EQ(EpisodeKeyTable[i].value, 100);
    }
    // Which key lands on which position is left open, so the positions are compared with each
    // other and not with fixed coordinates.
    EXPECT_NE(EpisodeKeyTable[0].x, EpisodeKeyTable[1].x) << "one key per position";
    EXPECT_TRUE(KeyAt(3, 4));
    EXPECT_FALSE(KeyAt(4, 4));

    // Just the position at (200, 295) lies in the pickup box. Touching that one key counts one key
    // and 100 points, yet both entries go inactive.
    PickUpItems();
    EXPECT_EQ(GameState.keysFound, 1);
    EXPECT_EQ(GameState.score, 100);
    EXPECT_EQ(GameState.itemsFound, 1);
    EXPECT_EQ(EpisodeKeyTable[0].active, 0);
    EXPECT_EQ(EpisodeKeyTable[1].active, 0) << "the other key of the level goes too";
    EXPECT_FALSE(KeyAt(3, 4));

    // Key table and positions outlive a single level but are emptied with the levels. TearDown
    // calls this again, so it also has to work with nothing loaded.
    FreeAllLevels();
    EXPECT_EQ(EpisodeKeyTable[0].definition, 0);
    EXPECT_EQ(KeyPositions.count, 0);
}

TEST_F(LevelItemsTest, AnEpisodeWithTooFewKeyPositionsGetsAsManyKeysAsPositions) {
    LevelsLoading = 1;
    level->AddItem(150, 200, "KeyMain", 0, 1000);
    EpisodeSettings.mainKeys = 3;
    ShuffleKeys();
    EXPECT_EQ(EpisodeKeyTable[0].active, 1);
    EXPECT_EQ(EpisodeKeyTable[1].definition, 0);
    EXPECT_NE(folder.log().find("Only 1 key positions for 3 keys\n"), std::string::npos);
    // mainKeys drops from 3 to 1, since a target of 3 could not be reached with a single key
    // placed.
    EXPECT_EQ(EpisodeSettings.mainKeys, 1) << "the keys placed are the keys to find";
}

TEST_F(LevelItemsTest, TheMainKeysBecomeTheKeysPlacedSoTheExitStillOpens) {
    struct Row {
        int mainKeys, positions;
        bool keyMain;
        // The rows cover too few positions, a full table of 64, a missing KeyMain definition and a
        // negative count. The last two place nothing and bring mainKeys to 0.
        int placed;
    } rows[] = {{70, 3, true, 3}, {70, 64, true, 64}, {2, 5, false, 0}, {-4, 3, true, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mainKeys * 100 + r.positions);
        // Positions would add up from row to row, and ShuffleKeys has ended the loading state, so
        // both are set again. The key table is left alone: row three expects 0 active keys right
        // after row two placed 64.
        KeyPositions = KeyPositionList{};
        LevelsLoading = 1;
        for (int i = 0; i < r.positions; ++i) level->AddItem(100 + i, 200, "KeyMain", 0, 1000);
        ASSERT_EQ(KeyPositions.count, r.positions);
        EpisodeSettings.mainKeys = r.mainKeys;
        ItemDef* keyMain = FindItemDef("KeyMain");
        const int index = keyMain->index;
        if (!r.keyMain)
            keyMain->index = 0;  // hides it from the lookup
        ShuffleKeys();
        // The index goes back before the checks, because the next row finds the definition by name
        // again.
        keyMain->index = index;
        EXPECT_EQ(EpisodeSettings.mainKeys, r.placed);
        int active = 0;
        for (const ItemInstance& key : EpisodeKeyTable) active += key.active;
        EXPECT_EQ(active, r.placed);
    }
    EXPECT_NE(folder.log().find("70 keys do not fit the key table of 64\n"), std::string::npos);
}

TEST_F(LevelItemsTest, HugeValuesAndTimesNeitherOverflowNorWrap) {
    GameState.ring2Worn = 1;
    GameState.score = INT32_MAX - 5;
    Add("Gold", kHeroX, kHeroY - 1, INT32_MAX);
    PickUpItems();
    EXPECT_EQ(GameState.score, INT32_MAX) << "the score is held at its end";
    // A RESPAWNTIME past 2^31 ms comes back late, not at once.
    ItemDef* food = FindItemDef("Food");
    // 3,000,000 s are 3,000,000,000 ms, above 2^31 but below 2^32. A signed comparison would take
    // that time as already past and return the item on the next tick.
    food->respawnTime = 3000000;
    ItemInstance* item = Add("Food", kHeroX, kHeroY - 1, 5);
    PickUpItems();
    ASSERT_EQ(item->active, 0);
    platform::AdvanceVirtualTime(16);
    level->TickItems();
    EXPECT_EQ(item->active, 0);
    // A bobbing height of 10 x FLY beyond int is drawn without harm.
    FindItemDef("Gold")->fly = INT32_MAX;
    Add("Gold", 400, 100, 1);
    // No check follows; the call just has to get through the huge height.
    level->DrawItems(BackBuffer);
}

TEST_F(LevelItemsTest, MessagesFillFiveSlotsAndAreFoundWithin32Pixels) {
    for (int i = 0; i < kLevelMessageSlots; ++i)
        ASSERT_NE(level->AddMessage(100 * i, 100, "hello"), nullptr);
    EXPECT_EQ(level->AddMessage(0, 0, "dropped"), nullptr);
    // Freeing a slot in the middle shows that a new message takes the free slot and leaves the
    // others where they are.
    level->messages[1].Deactivate();
    LevelMessage* reused = level->AddMessage(400, 400, "again");
    EXPECT_EQ(reused, &level->messages[1]);

    struct Case {
        int x, y;
        LevelMessage* found;
    } cases[] = {
        {400 - 32, 400 - 32, reused}, {400 + 31, 400 + 31, reused},  {400 + 32, 400, nullptr},
        {400, 400 - 33, nullptr},     {0, 100, &level->messages[0]},
    };
    for (const Case& c : cases) {
        hero->x = c.x;
        hero->y = c.y;
        EXPECT_EQ(FindMessageAt(*hero), c.found) << c.x << "," << c.y;
    }
    reused->Deactivate();
    hero->x = hero->y = 400;
    EXPECT_EQ(FindMessageAt(*hero), nullptr) << "a message shows once";
    // Setting a text makes a deactivated message active again.
    reused->SetText("new");
    EXPECT_EQ(FindMessageAt(*hero), reused);
    EXPECT_EQ(*reused->text, "new");
}

TEST_F(LevelItemsTest, ActiveItemsAndTheKeysOfTheLevelAreDrawnCentredOnThemselves) {
    ASSERT_NE(BackBuffer, nullptr);
    const std::uint16_t red = screentest::To565(0xFF0000);
    Add("Gold", 100, 100, 10);
    Add("Gold", 500, 100, 10)->active = 0;
    level->TickItems();
    // Keys live in their own table outside the items of the level, so DrawItems has to pick out
    // those whose column and row match. The copy differs in column and x, which gives it a pixel
    // of its own to check.
    EpisodeKeyTable[0] = ItemInstance{};
    EpisodeKeyTable[0].definition = FindItemDef("KeyMain")->index;
    EpisodeKeyTable[0].active = 1;
    EpisodeKeyTable[0].x = 300;
    EpisodeKeyTable[0].y = 200;
    EpisodeKeyTable[0].column = 3;
    EpisodeKeyTable[0].row = 4;
    EpisodeKeyTable[1] = EpisodeKeyTable[0];
    EpisodeKeyTable[1].column = 9;  // another level
    EpisodeKeyTable[1].x = 600;
    BackBuffer->Fill(nullptr, 0);
    level->DrawItems(BackBuffer);
    auto pixel = [](int x, int y) {
        return BackBuffer->Pixels()[static_cast<std::size_t>(y) * BackBuffer->Pitch() + x];
    };
    // An 8 x 8 picture centred on 100 covers 96 to 103, so 104 is the first pixel left black.
    EXPECT_EQ(pixel(96, 96), red);
    EXPECT_EQ(pixel(103, 103), red);
    EXPECT_EQ(pixel(104, 100), 0);
    EXPECT_EQ(pixel(500, 100), 0) << "inactive";
    EXPECT_EQ(pixel(300, 200), red) << "a key of this level";
    EXPECT_EQ(pixel(600, 200), 0) << "a key of another level";
}

TEST_F(LevelItemsTest, CreaturesStandOnTheirFeetAndBlinkingOnesShowEveryOtherFourFrames) {
    ASSERT_NE(BackBuffer, nullptr);
    AnimationSet& set = CreatureAnimations[5];
    ASSERT_EQ(set.Load("Items\\", "Items\\Set.anm"), 1);
    Creature* standing = CreateCreature(3, 4, 400, 300, 5, 0);
    Creature* dead = CreateCreature(3, 4, 500, 300, 5, 0);
    Creature* blinking = CreateCreature(3, 4, 600, 300, 5, 0);
    ASSERT_TRUE(standing && dead && blinking);
    // Advancing into GO puts the three creatures on its red frame 0.
    for (Creature* c : {standing, dead, blinking}) set.Advance(c->anim, "GO");
    dead->state = StateDead;
    blinking->blinking = 1;
    auto pixel = [](int x, int y) {
        return BackBuffer->Pixels()[static_cast<std::size_t>(y) * BackBuffer->Pitch() + x];
    };
    const std::uint16_t red = screentest::To565(0xFF0000);
    // Frames 3 and 4 lie on either side of a change between blocks of four: the blinking creature
    // is hidden on 3 and drawn on 4.
    for (std::uint32_t frame : {3u, 4u}) {
        GameFrameCounter = frame;
        BackBuffer->Fill(nullptr, 0);
        level->DrawCreatures(BackBuffer);
        // With the feet at y 300, the 8 pixel picture covers rows 294 to 301.
        EXPECT_EQ(pixel(400, 301), red);
        EXPECT_EQ(pixel(400, 294), red);
        EXPECT_EQ(pixel(400, 302), 0) << "the bottom 2 pixels lie below the feet";
        EXPECT_EQ(pixel(500, 300), 0) << "dead";
        EXPECT_EQ(pixel(600, 300) == red, frame == 4) << frame;
    }
    GameFrameCounter = 0;
    // The set is global and not reset by TearDown, so it is emptied here while the graphics still
    // run.
    set.Reset();
}

TEST(OscillateGameCounter, IsATriangleWaveOfTheFrameCounter) {
    const std::uint32_t saved = GameFrameCounter;
    // The wave falls from 10 to 0 and climbs back within 20 frames: 3 gives 10 - 3 = 7, 13 gives
    // 13 - 10 = 3, and 20 starts over at 10.
    const std::pair<std::uint32_t, int> cases[] = {{0, 10}, {3, 7}, {10, 0}, {13, 3}, {20, 10}};
    for (auto [counter, expected] : cases) {
        GameFrameCounter = counter;
        EXPECT_EQ(OscillateGameCounter(10), expected) << counter;
    }
    // A height of 0 would make the period 0 as well, so it has to give 0 without dividing by it.
    EXPECT_EQ(OscillateGameCounter(0), 0);
    GameFrameCounter = saved;
}

}  // namespace
