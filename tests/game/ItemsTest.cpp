/*
 * Checks how item definitions are read from Items/items.ini and how one item is then picked up,
 * popped, moved and animated. LoadItems fills a program-wide table, and FindItemDef, GetItemDef
 * and the level reader's lookup all read that table, so what a test sees depends on the last load
 * or clear. The instance tests use small structs in place of real level items: they point one at a
 * loaded definition by index and pass it to the operation under test. Graphics must be running
 * before definitions load, because their animation sheets are surfaces, and the definitions must
 * be cleared before graphics are released.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Engine/DataFile.h"
#include "Engine/Random.h"
#include "game/GameState.h"
#include "game/Items.h"
#include "game/Level.h"
#include "game/ScreenTestFixture.h"
#include "platform/Clock.h"

namespace {

// A two-animation set: "GO" runs two frames with events, "GO_HELP" one frame.
const char* const kItemSet =
    "*PARAMS\n{\n *BITMAP_SIZE 8, 8\n}\n"
    "*SURFACE Sheet\n{\n *SIZE 2, 1\n *FILES f0, f1\n}\n"
    "*ANIMATION GO\n{\n *DELAY 100\n *FRAME Sheet, 0\n *EVENT OpenTeleport\n"
    " *FRAME Sheet, 1\n *EVENT CloseTeleport\n}\n"
    "*ANIMATION GO_HELP\n{\n *FRAME Sheet, 1, 50\n}\n";

// The level record an item lives in, as far as the motion reads it.
struct TestLevel {
    // The empty braces zero the cells, so nothing is solid until a test calls Solid.
    LevelCell cells[kGridRows][kGridColumns]{};
    // Indexes without a range check, so whoever calls it must already have kept row and column
    // inside the grid.
    LevelCell GetCell(int row, int column) const { return cells[row][column]; }
    void Solid(int row, int column) { cells[row][column].flags = kCellSolid; }
};

// The fields of a level item that the operations use.
struct TestItem {
    // Null stands for an item without a grid; MoveItem then lets it fall without landing.
    TestLevel* level = nullptr;
    std::int32_t active = 1;
    std::int32_t secret = 0;
    // Index into the definition table, with 0 for none. MoveItem sets it back to 0 to remove an
    // item.
    std::int32_t definition = 0;
    std::int32_t value = 0;
    float x = 0, y = 0;
    // The position of the level within the episode, not a cell inside the level. The keyFound hook
    // receives this pair.
    std::int32_t column = 3, row = 4;
    std::int32_t pickupCount = 0;
    // A point on the platform clock in milliseconds, or 0 when the item is not due to come back.
    std::uint32_t respawnTime = 0;
    std::uint32_t expiryTime = 0;
    AnimationState animation{};
    // AdvanceItemAnimation copies the event of the current frame here, and leaves it empty for an
    // item without a definition.
    char eventName[32] = {};
    // 2 while the item is falling and 0 once it rests; MoveItem removes an item outside the level
    // in the resting state.
    std::int32_t motion = 0;
    std::int32_t speedX = 0, speedY = 0;
    // Set while a popped item is still within the block it came from, so that this block does not
    // count as a landing place.
    std::int32_t insideSolid = 0;
};

// The operations take the creature's type as a template parameter, so these two fields are enough.
// Tests fill it as {hp, maxHp}, which makes the order of the members matter.
struct TestCreature {
    std::int32_t hp = 0;
    std::int32_t maxHp = 0;
};

class ItemsTest : public ::testing::Test {
protected:
    gfxtest::LoggedFolder folder;

    // The hooks installed at program start, restored for the tests that follow.
    const ItemPickupHooks installedHooks = PickupHooks;

    void SetUp() override {
        DataSources.Clear();
        // A controlled clock keeps respawn times and animation steps exact, whatever the speed of
        // the machine.
        platform::EnableVirtualTime(10000);
        // Loading a definition creates the surfaces of its animation, so graphics have to start
        // before any LoadItems. A fatal failure here also keeps the test body from running.
        ASSERT_NE(gfxtest::StartGraphics(), nullptr);
        // The two pictures are the f0 and f1 that kItemSet names, and their 8 by 8 size matches
        // its BITMAP_SIZE.
        testsupport::WriteFile("Items/f0.bmp", screentest::SolidBmp(8, 8, 0xFF0000));
        testsupport::WriteFile("Items/f1.bmp", screentest::SolidBmp(8, 8, 0x00FF00));
        testsupport::WriteFile("Items/Set.anm", kItemSet);
        // Starts with empty hooks, so a pickup reaches only what the test itself installs.
        PickupHooks = ItemPickupHooks{};
        // Counters such as keysFound are global and would otherwise carry over from an earlier
        // test.
        GameState = GameStateRecord{};
    }
    void TearDown() override {
        ClearItemDefs();  // before the graphics go, which own the sheets
        Graphics::Release();
        platform::DisableVirtualTime();
        PickupHooks = installedHooks;
    }
    // Has to run before LoadItems, which reads the file. A test that leaves it out gets the
    // missing-file case.
    static void WriteItems(const std::string& text) {
        testsupport::WriteFile("Items/items.ini", text);
    }
};

TEST_F(ItemsTest, ReadsEveryFieldOfADefinition) {
    // The second record uses lower-case keywords and CRLF line ends, so both spellings and both
    // line ends have to be accepted.
    WriteItems(
        "*ITEM Gold\n{\n *ANIMATION_FILE Set\n *SOUND Items.Pickup\n *SCORE 25\n *FLY 3\n"
        " *SHINE 12\n *NOT_TOUCH 1\n *RESPAWNTIME 30\n *PICKUP_EFFECT HEALTH, 40 2,\t7 9\n}\r\n"
        "*item food\r\n{\r\n *score -5\r\n *animation_file Set\r\n}\r\n");
    ASSERT_EQ(LoadItems(), 1);
    // Slots are handed out from 1, so two definitions leave 3 as the next free one.
    EXPECT_EQ(NextItemDef, 3);
    const ItemDef* gold = GetItemDef(1);
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->index, 1);
    EXPECT_STREQ(gold->name, "Gold");
    EXPECT_STREQ(gold->animationFile, "Set");
    EXPECT_STREQ(gold->sound, "Items.Pickup");
    EXPECT_EQ(gold->score, 25);
    EXPECT_EQ(gold->fly, 3);
    EXPECT_EQ(gold->shine, 12);
    EXPECT_EQ(gold->notTouch, 1);
    EXPECT_EQ(gold->respawnTime, 30);
    // The comma after the name is a separator and not part of it: "HEALTH, 40 2," gives HEALTH,
    // then 40, then 2.
    EXPECT_STREQ(gold->pickupEffect.name, "HEALTH");
    // A tab ends a block-text value, so only 40 and 2 are read.
    EXPECT_EQ(gold->pickupEffect.a, 40);
    EXPECT_EQ(gold->pickupEffect.b, 2);
    EXPECT_EQ(gold->pickupEffect.c, 0);
    EXPECT_EQ(gold->pickupEffect.d, 0);
    // GO_HELP stands second in the set and is found as 2, so animation numbers do not start at 0.
    EXPECT_EQ(gold->animation.FindAnimation("GO_HELP"), 2);
    // The path is put together with a backslash from the folder, the bare name in ANIMATION_FILE
    // and the extension, although the test wrote the file with a forward slash.
    EXPECT_EQ(std::string(gold->animation.path), "Items\\Set.anm");

    const ItemDef* food = GetItemDef(2);
    ASSERT_NE(food, nullptr);
    EXPECT_STREQ(food->name, "food");
    EXPECT_EQ(food->score, -5);  // only a score of 0 drops a definition
    // Keys left out of a record give empty strings and zeros, not values left from the previous
    // record.
    EXPECT_STREQ(food->sound, "");
    EXPECT_STREQ(food->pickupEffect.name, "");
    EXPECT_EQ(food->fly, 0);
    EXPECT_NE(folder.log().find("Loading items...\n"), std::string::npos);
}

TEST_F(ItemsTest, OnlyTopLevelItemRecordsWithAScoreAreDefined) {
    // Each rejected record fails for its own reason: NoScore has no SCORE, Nested sits inside a
    // group, Bare has no block, and the last *ITEM is part of the value of NOTE.
    WriteItems(
        "*ITEM NoScore\n{\n *ANIMATION_FILE Set\n}\n"
        "*GROUP Other\n{\n *ITEM Nested\n {\n  *SCORE 5\n  *ANIMATION_FILE Set\n }\n}\n"
        "*ITEM Bare\n"
        "*NOTE *ITEM in a value\n"
        "*ITEM Key\n{\n *SCORE 100\n *ANIMATION_FILE Set\n *PICKUP_EFFECT ADD_EPISODE_KEY 1\n}\n");
    ASSERT_EQ(LoadItems(), 1);
    // Rejected records use up no slot, so Key, the last in the file, still gets index 1.
    EXPECT_EQ(NextItemDef, 2);
    EXPECT_EQ(FindItemDef("NoScore"), nullptr);
    EXPECT_EQ(FindItemDef("Nested"), nullptr);
    EXPECT_EQ(FindItemDef("Bare"), nullptr);
    // Names are compared without regard to case: "KEY" and "key" both find Key.
    ASSERT_NE(FindItemDef("KEY"), nullptr);
    EXPECT_EQ(FindItemDef("key")->index, 1);
    EXPECT_EQ(FindItemDef("key")->pickupEffect.a, 1);
}

TEST_F(ItemsTest, LevelReaderSeesTheLoadedTable) {
    WriteItems(
        "*ITEM Gold\n{\n *SCORE 10\n *ANIMATION_FILE Set\n *NOT_TOUCH 1\n}\n"
        "*ITEM Key\n{\n *SCORE 100\n *ANIMATION_FILE Set\n *PICKUP_EFFECT ADD_EPISODE_KEY 1\n}\n");
    ASSERT_EQ(LoadItems(), 1);
    const ItemDefinitionLookup* lookup = ItemDefinitions();
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->Find("gold"), 1);
    EXPECT_EQ(lookup->Find("KEY"), 2);
    // 0 is the answer for an unknown name, which works because slot 0 holds no definition.
    EXPECT_EQ(lookup->Find("Nothing"), 0);
    EXPECT_FALSE(lookup->Touchable(1));
    EXPECT_TRUE(lookup->Touchable(2));
    EXPECT_FALSE(lookup->AddsEpisodeKey(1));
    EXPECT_TRUE(lookup->AddsEpisodeKey(2));
    EXPECT_FALSE(lookup->Touchable(0));
    ClearItemDefs();
    // The same lookup pointer now finds nothing, so it reads the live table and keeps no copy of
    // its own.
    EXPECT_EQ(lookup->Find("gold"), 0);
}

TEST_F(ItemsTest, MissingFileDefinesNothing) {
    // A missing items.ini still counts as a successful load, with an empty table. A missing
    // animation, by contrast, makes LoadItems return 0.
    ASSERT_EQ(LoadItems(), 1);
    EXPECT_EQ(NextItemDef, 1);
    EXPECT_EQ(GetItemDef(1), nullptr);
}

TEST_F(ItemsTest, MissingAnimationStopsTheLoadAndKeepsEarlierDefinitions) {
    WriteItems(
        "*ITEM A\n{\n *SCORE 1\n *ANIMATION_FILE Set\n}\n"
        "*ITEM B\n{\n *SCORE 1\n *ANIMATION_FILE Nowhere\n}\n"
        "*ITEM C\n{\n *SCORE 1\n *ANIMATION_FILE Set\n}\n");
    // Loading ends at B, so C is not defined even though its animation file exists, while A stays
    // usable.
    EXPECT_EQ(LoadItems(), 0);
    EXPECT_NE(FindItemDef("A"), nullptr);
    EXPECT_EQ(FindItemDef("B"), nullptr);
    EXPECT_EQ(FindItemDef("C"), nullptr);
    EXPECT_EQ(NextItemDef, 2);  // the failed slot is not taken
    EXPECT_EQ(GetItemDef(2), nullptr);
    EXPECT_NE(folder.log().find("Can't load animation file for item 'Nowhere' \n"),
              std::string::npos);
}

TEST_F(ItemsTest, TableHoldsSixtyThreeDefinitions) {
    std::string text;
    // 70 records are more than the table takes. Slots 1 to 63 fill up, Item64 is the first one
    // refused, and the load still reports success.
    for (int i = 1; i <= 70; ++i)
        text += "*ITEM Item" + std::to_string(i) + "\n{\n *SCORE 1\n *ANIMATION_FILE Set\n}\n";
    WriteItems(text);
    EXPECT_EQ(LoadItems(), 1);
    EXPECT_EQ(NextItemDef, 64);
    ASSERT_NE(GetItemDef(63), nullptr);
    EXPECT_STREQ(GetItemDef(63)->name, "Item63");
    EXPECT_EQ(FindItemDef("Item64"), nullptr);
    EXPECT_NE(folder.log().find("Item table full, item 'Item64' is not defined\n"),
              std::string::npos);
    // 0 is the unused slot and 64 is the first index past the table; both must give null, as
    // negative and far larger values do.
    for (int bad : {0, -1, 64, 1000}) EXPECT_EQ(GetItemDef(bad), nullptr) << bad;
}

TEST_F(ItemsTest, LongValuesAreCutAndHugeNumbersHeld) {
    const std::string longName(80, 'n');
    WriteItems("*ITEM " + longName + "\n{\n *SCORE 99999999999\n *ANIMATION_FILE Set\n" +
               " *SOUND " + std::string(50, 's') + "\n *PICKUP_EFFECT " + std::string(70, 'E') +
               " -99999999999 1 2 3 4 5\n}\n");
    ASSERT_EQ(LoadItems(), 1);
    const ItemDef* def = GetItemDef(1);
    ASSERT_NE(def, nullptr);
    // Names are held to 31 characters, so the 80 written here lose their last 49. The sound and
    // effect names have the same limit.
    EXPECT_EQ(std::string(def->name), std::string(31, 'n'));
    EXPECT_EQ(std::string(def->sound), std::string(31, 's'));
    EXPECT_EQ(std::string(def->pickupEffect.name), std::string(31, 'E'));
    // 99999999999 does not fit 32 bits and is held at the largest value, where wrapping would give
    // an unrelated number. The negative effect value is held at the smallest in the same way.
    EXPECT_EQ(def->score, INT32_MAX);
    EXPECT_EQ(def->pickupEffect.a, INT32_MIN);
    // The effect takes four numbers: the held minimum, 1, 2 and 3. The 4 and 5 that follow are
    // ignored.
    EXPECT_EQ(def->pickupEffect.d, 3);
}

TEST_F(ItemsTest, ReloadKeepsTheOrderAndClearEmptiesTheTable) {
    WriteItems(
        "*ITEM A\n{\n *SCORE 1\n *ANIMATION_FILE Set\n}\n"
        "*ITEM B\n{\n *SCORE 2\n *ANIMATION_FILE Set\n}\n");
    ASSERT_EQ(LoadItems(), 1);
    // Passing 0 empties the table and lets go of the sheets; passing 1 reads the file again.
    ActivateItemDefs(0);
    EXPECT_EQ(NextItemDef, 1);
    EXPECT_EQ(FindItemDef("A"), nullptr);
    // Read directly from the slot, because the find functions no longer return the cleared
    // definition.
    EXPECT_EQ(ItemDefs[1].animation.surfaces[0].surface, nullptr);
    ActivateItemDefs(1);
    ASSERT_NE(FindItemDef("B"), nullptr);
    // Items refer to definitions by index, so loading an unchanged file again has to give A and B
    // the same numbers.
    EXPECT_EQ(FindItemDef("A")->index, 1);
    EXPECT_EQ(FindItemDef("B")->index, 2);
    EXPECT_NE(FindItemDef("B")->animation.surfaces[0].surface, nullptr);
}

// ---- instances ----

class ItemInstanceTest : public ItemsTest {
protected:
    TestLevel level;
    TestItem item;

    void SetUp() override {
        // The base set-up has to come first: it starts graphics and writes the animation set that
        // the LoadItems below needs.
        ItemsTest::SetUp();
        WriteItems(
            "*ITEM Food\n{\n *SCORE 5\n *ANIMATION_FILE Set\n *RESPAWNTIME 3\n"
            " *PICKUP_EFFECT HEALTH 30\n}\n"
            "*ITEM KeyMain\n{\n *SCORE 50\n *ANIMATION_FILE Set\n *PICKUP_EFFECT ADD_EPISODE_KEY "
            "2\n}\n"
            "*ITEM Surprise\n{\n *SCORE 1\n *ANIMATION_FILE Set\n *PICKUP_EFFECT SURPRISE\n}\n"
            "*ITEM Gold\n{\n *SCORE 10\n *ANIMATION_FILE Set\n *PICKUP_EFFECT NOTHING 7\n}\n");
        ASSERT_EQ(LoadItems(), 1);
        item.level = &level;
    }
    // The result is used without a null check, so the name must be one of the four defined in
    // SetUp.
    void Use(const char* name) { item.definition = FindItemDef(name)->index; }
};

TEST_F(ItemInstanceTest, HealthAtFullHitPointsLeavesTheItem) {
    Use("Food");
    // With nothing to heal, the whole pickup is refused, including the counter and the respawn
    // time, and not just the health gain.
    TestCreature hero{100, 100};
    ApplyPickupEffect(item, &hero);
    EXPECT_EQ(hero.hp, 100);
    EXPECT_EQ(item.active, 1);
    EXPECT_EQ(item.pickupCount, 0);
    EXPECT_EQ(item.respawnTime, 0u);
}

TEST_F(ItemInstanceTest, HealthIsCappedAndThePickupCounted) {
    Use("Food");
    // Food heals 30: 50 becomes 80, while 90 would become 120 and is held at the maximum of 100.
    for (auto [hp, expected] : {std::pair{50, 80}, {90, 100}}) {
        TestCreature hero{hp, 100};
        // A pickup turns the item off, so it is switched on again for the second round.
        item.active = 1;
        ApplyPickupEffect(item, &hero);
        EXPECT_EQ(hero.hp, expected) << hp;
        EXPECT_EQ(item.active, 0);
        // RESPAWNTIME is in seconds and the clock in milliseconds, so 3 becomes 3000.
        EXPECT_EQ(item.respawnTime, platform::TimeMs() + 3000);
    }
    EXPECT_EQ(item.pickupCount, 2);
}

TEST_F(ItemInstanceTest, EpisodeKeyAddsKeysAndMarksTheLevel) {
    // Static, so that the lambda below can reach it without a capture. It is cleared first because
    // its contents outlive a single run of the test.
    static std::vector<std::pair<int, int>> marked;
    marked.clear();
    PickupHooks.keyFound = [](int column, int row) { marked.emplace_back(column, row); };
    Use("KeyMain");
    TestCreature hero{10, 100};
    GameState.keysFound = 1;
    ApplyPickupEffect(item, &hero);
    // One key was already found and KeyMain's effect carries the number 2, which makes 3.
    EXPECT_EQ(GameState.keysFound, 3);
    ASSERT_EQ(marked.size(), 1u);
    // These are the default column and row of TestItem.
    EXPECT_EQ(marked[0], std::make_pair(3, 4));
    EXPECT_EQ(item.active, 0);
    EXPECT_EQ(item.respawnTime, 0u);  // no RESPAWNTIME: the key stays gone
}

TEST_F(ItemInstanceTest, SurpriseSummonsOneToFourBats) {
    static int calls;
    static std::string weapon;
    static int level, side;
    PickupHooks.runFirePattern = [](const char* w, int l, float x, float y, float, int s) {
        ++calls;
        weapon = w;
        level = l;
        side = s;
        EXPECT_EQ(x, 120.0f);
        EXPECT_EQ(y, 64.0f);
    };
    Use("Surprise");
    item.x = 120;
    item.y = 64;
    std::vector<int> seen(5, 0);
    // Seeding each round makes the test repeatable, and 64 seeds are enough for each of the counts
    // 1 to 4 to turn up at least once.
    for (std::uint32_t seed = 0; seed < 64; ++seed) {
        SeedRand(seed);
        calls = 0;
        item.active = 1;
        TestCreature hero{10, 100};
        ApplyPickupEffect(item, &hero);
        ASSERT_GE(calls, 1);
        ASSERT_LE(calls, 4);
        ++seen[calls];
    }
    for (int n = 1; n <= 4; ++n) EXPECT_GT(seen[n], 0) << n;
    EXPECT_EQ(weapon, "bt_summon_bat");
    EXPECT_EQ(level, 1);
    EXPECT_EQ(side, 1);
}

TEST_F(ItemInstanceTest, OtherEffectsAndMissingPartiesDoOnlyTheCommonPart) {
    Use("Gold");
    TestCreature hero{10, 100};
    ApplyPickupEffect(item, &hero);
    EXPECT_EQ(hero.hp, 10);
    EXPECT_EQ(item.active, 0);
    EXPECT_EQ(item.pickupCount, 1);

    TestItem untouched = item;
    untouched.active = 1;
    // The cast gives the null a pointer type from which the creature's type can be deduced; a
    // plain nullptr would not compile.
    ApplyPickupEffect(untouched, static_cast<TestCreature*>(nullptr));
    EXPECT_EQ(untouched.active, 1);
    // SetUp loads four definitions, so slot 40 is free and the pickup must leave the item as it
    // was.
    untouched.definition = 40;  // a free slot
    ApplyPickupEffect(untouched, &hero);
    EXPECT_EQ(untouched.active, 1);
    EXPECT_EQ(untouched.pickupCount, 1);
}

TEST_F(ItemInstanceTest, PoppedItemsFlyTowardTheMiddle) {
    struct Row {
        float x;
        int direction;
    };
    // The middle is x = 400: an item exactly there goes right, and one at 401 goes left.
    for (const Row row : {Row{401, -1}, Row{400, 1}, Row{0, 1}, Row{799, -1}}) {
        for (std::uint32_t seed = 0; seed < 20; ++seed) {
            SeedRand(seed);
            item = TestItem{};
            item.x = row.x;
            PopItem(item);
            EXPECT_EQ(item.motion, 2);
            EXPECT_EQ(item.insideSolid, 1);
            // Negative speed is upward, so a popped item starts by rising 10 to 14.
            EXPECT_LE(item.speedY, -10);
            EXPECT_GE(item.speedY, -14);
            // Multiplying by the direction folds both sides into one range, 1 to 5, and also shows
            // that the sideways speed is never 0 for these seeds.
            EXPECT_GE(item.speedX * row.direction, 1) << row.x;
            EXPECT_LE(item.speedX * row.direction, 5) << row.x;
        }
    }
}

TEST_F(ItemInstanceTest, FallingItemLandsOnTheFirstSolidCellAfterLeavingItsBlock) {
    // A block at rows 10..11 of column 5 that the item starts inside, a floor at row 20.
    level.Solid(10, 5);
    level.Solid(11, 5);
    level.Solid(20, 5);
    item.x = 88;
    // Cells are 16 pixels: 170 / 16 gives row 10 and x = 88 gives column 5, so the item begins
    // inside the block.
    item.y = 170;  // row 10
    item.motion = 2;
    item.speedY = 11;
    item.insideSolid = 1;
    int ticks = 0;
    // The tick limit ends the loop even if the item never lands, so a failure shows up in the
    // checks and not as a hang.
    while (item.motion == 2 && ticks < 100) {
        MoveItem(item);
        ++ticks;
    }
    EXPECT_EQ(item.motion, 0);
    // The floor's top edge is 20 * 16 = 320, and the item is set 16 above it, at 304, whatever
    // depth its last step reached.
    EXPECT_EQ(item.y, 16.0f * 20 - 16);
    EXPECT_EQ(item.insideSolid, 0);
    // Speed grows by 1 a tick and has stopped at 15 well before the floor; without that limit the
    // fall of more than 130 pixels would end faster.
    EXPECT_EQ(item.speedY, 15);
}

TEST_F(ItemInstanceTest, SlowFallIgnoresCellsAndNoGridMeansNoLanding) {
    // insideSolid is 0 here, so the low speed alone is what keeps the item from landing on this
    // cell.
    level.Solid(5, 5);
    item.x = 88;
    item.y = 90;  // row 5
    item.motion = 2;
    item.speedY = 0;  // grows to 1: still slow
    MoveItem(item);
    EXPECT_EQ(item.motion, 2);
    EXPECT_EQ(item.speedY, 1);

    // Outside the grid (above the level) nothing is tested.
    item.y = -40;
    item.speedY = 14;
    // y = -40 lies above row 0. TestLevel does not check its indexes, so MoveItem must do so
    // before it asks for a cell.
    MoveItem(item);
    EXPECT_EQ(item.motion, 2);
    item.level = nullptr;
    item.y = 90;
    // The item is back over the solid cell and fast enough to land, so only the missing level
    // prevents it.
    MoveItem(item);
    EXPECT_EQ(item.motion, 2);
}

TEST_F(ItemInstanceTest, ItemAtRestOutsideTheLevelIsRemoved) {
    struct Row {
        float x, y;
        bool kept;
    };
    // The rows sit on both sides of each edge: x is kept from 0 to 799 and y from 0 to 543. The
    // -0.5 row matters because converting it to an integer first would give 0 and keep the item.
    for (const Row row : {Row{0, 0, true}, Row{799, 543, true}, Row{-1, 10, false},
                          Row{800, 10, false}, Row{10, -0.5f, false}, Row{10, 544, false}}) {
        // An earlier row may have set the definition to 0, so it is assigned again each time.
        Use("Gold");
        item.x = row.x;
        item.y = row.y;
        item.motion = 0;
        MoveItem(item);
        EXPECT_EQ(item.definition != 0, row.kept) << row.x << "," << row.y;
    }
}

TEST_F(ItemInstanceTest, AnimationAdvancesGoAndCopiesTheEvent) {
    Use("Gold");
    AdvanceItemAnimation(item);
    EXPECT_EQ(item.animation.animation, FindItemDef("Gold")->animation.FindAnimation("GO"));
    EXPECT_STREQ(item.eventName, "OpenTeleport");
    // Each frame of GO lasts 100 ms, so 150 ms lands in the second one, which carries
    // CloseTeleport.
    platform::AdvanceVirtualTime(150);
    AdvanceItemAnimation(item);
    EXPECT_STREQ(item.eventName, "CloseTeleport");
    Surface* surface = nullptr;
    platform::Rect rect{};
    GetItemFrame(item, &surface, &rect);
    EXPECT_NE(surface, nullptr);
    EXPECT_EQ(rect.right - rect.left, 8);

    TestItem none;
    GetItemFrame(none, &surface, &rect);
    // The pointer still held Gold's sheet from the call above, so GetItemFrame has to overwrite it
    // with null for an item without a definition.
    EXPECT_EQ(surface, nullptr);
    AdvanceItemAnimation(none);
    EXPECT_STREQ(none.eventName, "");

    item.level = &level;
    ClearItemInstance(item);
    EXPECT_EQ(item.level, nullptr);
    EXPECT_EQ(item.animation.animation, 0);
}

}  // namespace
