// Save games: the file's digest and banner, the round trip of a running game, the values
// refused, a failed write that keeps the previous file, and loading after a finished session.
#include <signal.h>
#include <sys/resource.h>

#include <cctype>
#include <fstream>

#include "EpisodeStartFixture.h"
#include "game/Creature.h"
#include "game/CreatureTypes.h"
#include "game/HexEncode.h"
#include "game/Items.h"
#include "game/Level.h"
#include "game/SaveGames.h"

namespace {

using namespace screentest;

// Braces pick the range constructor here, since character iterators can't become bytes. The length
// comes from the view, so no terminator is added, and a character above 0x7F becomes its unsigned
// byte value.
std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// A file the game accepts: digest line, banner, then the text.
std::string Signed(const std::string& text) {
    // The digest covers the text alone, not the banner in between. A checker finds the text again
    // by its first bracket, so text passed in here has to begin with "[".
    return Md5Hex(text) + "\n" + std::string(kSaveBanner) + text;
}

// Builds the opening section with just these four values. It starts with the bracket that Signed
// relies on and ends with a newline, so callers can append more keys or sections directly.
std::string Counters(int episode, int hero, int levelX, int levelY) {
    return "[save game]\nepisode = " + std::to_string(episode) +
           "\nhero    = " + std::to_string(hero) + "\nlevel_x = " + std::to_string(levelX) +
           "\nlevel_y = " + std::to_string(levelY) + "\n";
}

TEST(SaveDigestTest, OnlyTheDigestOfTheTextFromItsFirstBracketPasses) {
    const std::string good = Signed(Counters(0, 1, 0, 0));
    // Just the 32 digest digits change case. The letters behind them are covered by the digest and
    // have to stay as they are.
    std::string upper = good;
    for (std::size_t i = 0; i < 32; ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
    std::string tampered = good;
    // "hero    =" is nine characters long, so offset 9 is the blank after the equals sign: "= 1"
    // turns into "=21" while the digest in front stays that of the old text.
    tampered[tampered.find("hero") + 9] = '2';
    // The bracket replaces the first digest digit, so the length is unchanged but no room for a
    // digest is left before the text.
    std::string early = std::string("[") + good.substr(1);  // "[" at offset 0
    const struct {
        const char* what;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"as written", good, true},
        {"digest in upper case", upper, true},
        {"one character changed after the banner", tampered, false},
        {"no bracket", good.substr(0, good.find('[')), false},
        {"bracket at offset 0", early, false},
        {"bracket inside the digest", Md5Hex("x").substr(0, 20) + "[save game]\n", false},
        {"ten bytes", good.substr(0, 10), false},
        {"32 bytes, no text", good.substr(0, 32), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        // An exact-size heap copy lets the sanitizer catch a read past the end.
        const std::vector<std::uint8_t> bytes = Bytes(c.bytes);
        EXPECT_EQ(SaveDigestValid(bytes), c.valid) << c.what;
    }
}

// Apart from the row in range and the one with missing keys, each row breaks one limit. With two
// episodes 0 and 1 pass and 2 fails; the map has columns 0 to 79 and rows 0 to 39. Keys that are
// absent, as in the last row, don't make a file invalid.
TEST(SaveDigestTest, ValuesTheGameCannotRestoreMakeTheFileInvalid) {
    const struct {
        const char* what;
        std::string text;
        bool valid;
    } cases[] = {
        {"in range", Counters(1, 2, 79, 39), true},
        {"episode past the list", Counters(2, 1, 0, 0), false},
        {"episode 40", Counters(40, 1, 0, 0), false},
        {"negative episode", Counters(-1, 1, 0, 0), false},
        {"hero 3", Counters(0, 3, 0, 0), false},
        {"level_x 80", Counters(0, 1, 80, 0), false},
        {"level_y 40", Counters(0, 1, 0, 40), false},
        {"episode missing: 1", "[save game]\nhero    = 1\n", true},
    };
    // Signed gives each text a correct digest, so a refusal can come only from the values.
    for (const auto& c : cases)
        EXPECT_EQ(ParseSaveFile(Bytes(Signed(c.text)), 2).has_value(), c.valid) << c.what;

    // Keys off the map are dropped; belt levels are held to 0..3.
    const auto v = ParseSaveFile(
        Bytes(Signed(Counters(0, 1, 0, 0) +
                     "\n[belt_slot_0]\nname  = Sword\nlevel = 9\n\n[belt_slot_1]\nlevel = -4\n"
                     "\n[keys]\nkey 0 = 80,0,1,2,0\nkey 1 = 3_4.5 6\nkey 2 = 1,2\n")),
        1);
    // The checks below dereference the result, so the test has to stop here if the file was
    // refused.
    ASSERT_TRUE(v);
    // Level 9 is lowered to 3 and, in the next slot, -4 is raised to 0; neither makes the file
    // invalid.
    EXPECT_EQ(v->belt[0].level, 3);
    EXPECT_EQ(v->belt[0].name, "Sword");
    EXPECT_EQ(v->belt[1].level, 0);
    EXPECT_FALSE(v->belt[2].present);
    // Key 0 names column 80, one past the last. Key 1 shows that "_", "." and a blank separate
    // numbers as a comma does: "3_4.5 6" reads as 3, 4, 5, 6. Key 2 has two numbers, too few for a
    // place.
    EXPECT_FALSE(v->keyTable[0]);
    ASSERT_TRUE(v->keyTable[1]);
    EXPECT_EQ(v->keyTable[1]->column, 3);
    EXPECT_EQ(v->keyTable[1]->y, 6);
    EXPECT_FALSE(v->keyTable[2]);
}

// Indexes into ItemDefs, filled in by SetUp. Index 0 stays free, because an empty key entry is
// recognised below by definition 0.
constexpr int kGold = 2;
constexpr int kKeyMain = 1;

// Gives each test a list of two episodes with files for Forest, and two item definitions. The
// tests start Forest with StartForest, change items through Item and Place, and read the written
// file back with Slot.
class SaveGamesTest : public EpisodeStartFixture {
protected:
    void SetUp() override {
        SetUpWithTexts("Episode_Castle =Castle:>Episode_Forest =Forest:>");
        // The list has to be on disk before LoadEpisodeList reads it. Its order decides the
        // indexes: Castle is 0 and Forest is 1.
        testsupport::WriteFile("Levels/Levels.txt",
                               "*EPISODE\n{\n *PATH Castle\n}\n*EPISODE\n{\n *PATH Forest\n}\n");
        LoadEpisodeList();
        ASSERT_EQ(EpisodeCount, 2);
        WriteEpisodeFiles("Forest");
        ClearItemDefs();
        Define(kKeyMain, "KeyMain", 500);
        Define(kGold, "Gold", 10);
        // One past the highest index defined above, so it has to grow with any definition added
        // here.
        NextItemDef = 3;
    }
    void TearDown() override {
        // A session left running is ended while the item definitions still exist; the base fixture
        // is taken down last. The test that ends its own session skips this step.
        if (SessionRunning)
            EndSession(0);
        ClearItemDefs();
        EpisodeStartFixture::TearDown();
    }
    // A name too long for the field is cut and still terminated, because snprintf gets the field's
    // size.
    static void Define(int index, const char* name, int score) {
        ItemDefs[index].index = index;
        std::snprintf(ItemDefs[index].name, sizeof ItemDefs[index].name, "%s", name);
        ItemDefs[index].score = score;
    }
    // Forest as the second episode, hero 1, in level (1, 0).
    void StartForest() {
        // A failed ASSERT in this helper leaves just the helper; the calling test carries on with
        // whatever was set up so far.
        ASSERT_EQ(StartEpisode("Forest", u"Forest", 1), 1);
        // StartEpisode is given a path and no index, so the index of Forest in the list is set by
        // hand.
        GameState.episodeIndex = 1;
        // The four levels of the border, loaded before the switch makes (1, 0) current.
        for (int row : {0, 1})
            for (int column : {0, 1}) ASSERT_NE(GetOrLoadLevel(column, row), nullptr);
        // Column 1, row 0, with the hero at (200, 300). These numbers are expected again in the
        // saved file and after the load.
        SwitchLevel(1, 0, 200, 300);
        ASSERT_NE(HeroCreature, nullptr);
    }
    // Levels lie row by row, 80 to a row, so (1, 1) is entry 81. The level has to be loaded
    // already, since its pointer is dereferenced without a check.
    static ItemInstance& Item(int column, int row, int slot) {
        return LevelTable[static_cast<std::size_t>(column + row * kMapColumns)]
            ->items[static_cast<std::size_t>(slot)];
    }
    // Sets the five fields given and leaves the others as they were, which is why a test that
    // needs a respawn time sets it separately.
    static void Place(int column, int row, int slot, int definition, float x, float y, int active) {
        ItemInstance& item = Item(column, row, slot);
        item.definition = definition;
        item.x = x;
        item.y = y;
        item.active = active;
    }
    // Read in binary mode so that the bytes can be compared exactly. A file that can't be opened
    // gives an empty string.
    static std::string Slot(int slot) {
        std::ifstream in(SaveFileName(slot), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(SaveGamesTest, ARunningGameComesBackAsSaved) {
    StartForest();
    // Inactive, so it counts as taken. The fraction of 40.7 is cut off in the file, where the item
    // appears as "1_0_40_50=1".
    Place(1, 0, 0, kGold, 40.7f, 50, 0);
    Item(1, 0, 0).respawnTime = 9999;
    Place(1, 0, 1, kGold, 60, 50, 1);
    Place(0, 0, 4, kKeyMain, 10, 10, 0);  // a key item never counts as taken
    Place(0, 0, 5, kGold, 12, 14, 0);
    // Entry 81 is level (1, 1), entry 0 is level (0, 0). The file is expected to list 1_1 but not
    // 0_0, although an item taken in (0, 0) is listed all the same.
    LevelTable[81]->visited = 1;
    LevelTable[0]->visited = 0;
    EpisodeKeyTable[3] = ItemInstance{};
    EpisodeKeyTable[3].definition = kKeyMain;
    // Still active, so this key has yet to be found and belongs in the file.
    EpisodeKeyTable[3].active = 1;
    EpisodeKeyTable[3].column = 0;
    EpisodeKeyTable[3].row = 0;
    EpisodeKeyTable[3].x = 100.9f;
    EpisodeKeyTable[3].y = 60;
    EpisodeKeyTable[5] = EpisodeKeyTable[3];
    EpisodeKeyTable[5].active = 0;  // found: not saved
    BeltSlot& ring = HeroCreature->weapons.slots[2];
    std::snprintf(ring.name, sizeof ring.name, "Ring1");
    ring.isItem = 1;
    ring.level = 1;
    ring.ammo = 600;
    HeroCreature->hp = 73.9f;
    HeroCreature->maxHp = 100;
    GameState.score = 1234;
    GameState.lives = 3;
    GameState.keysFound = 2;
    GameState.hasPendant = 1;
    GameState.moneyBet = 40;
    GameState.itemsFound = 7;
    GameState.secretItemsFound = 1;
    GameState.cheaterCount = 2;

    ASSERT_EQ(SaveGame(3), 1);
    const std::string file = Slot(3);
    // Guards the substr calls below, which throw when the start lies past the end. 33 is the 32
    // digest digits and their newline.
    ASSERT_GT(file.size(), 33u);
    EXPECT_EQ(file.substr(0, 33), Md5Hex(file.substr(file.find('['))) + "\n");
    EXPECT_EQ(file.substr(33, kSaveBanner.size()), kSaveBanner);
    EXPECT_EQ(file.substr(33 + kSaveBanner.size(), 12), "[save game]\n");
    // One long piece is searched for, so the order of the lines and the absence of others between
    // them are checked too. The hit points 73.9 are written as 73.
    EXPECT_NE(file.find("level_x = 1\nlevel_y = 0\nhero_x  = 200\nhero_y  = 300\nscore   = 1234\n"
                        "lives   = 3\nhp      = 73\ndefhp   = 100\n"),
              std::string::npos);
    EXPECT_NE(file.find("money bet = 40\nmoney won = 0\nitems = 7\n"), std::string::npos);
    EXPECT_NE(file.find("\n\n[belt_slot_2]\nname  = Ring1\nitem  = 1\nmana  = 600\nlevel = 1\n"),
              std::string::npos);
    // The key from table entry 3 is written as key 0: the saved keys are numbered anew from 0. Its
    // x of 100.9 becomes 100.
    EXPECT_NE(file.find("\n[visited screens]\n1_0=1\n1_1=1\n\n[keys]\nkey 0 = 0,0,100,60,0\n\n"
                        "[taken items]\n0_0_12_14=1\n1_0_40_50=1\n\n\n"),
              std::string::npos)
        << file;

    // Everything changes; the load puts it back.
    SwitchLevel(0, 0, 5, 5);
    HeroCreature->weapons.slots[2] = BeltSlot{};
    HeroCreature->weapons.currentSlot = 4;
    // The reverse of the saved state: the taken gold lies there again and the other one is gone,
    // so the load has to correct both directions.
    for (int slot : {0, 1}) Item(1, 0, slot).active = slot == 0;
    Item(0, 0, 5).active = 1;
    Item(0, 0, 4).active = 1;
    LevelTable[81]->visited = 0;
    EpisodeKeyTable.fill(ItemInstance{});
    GameState.score = GameState.lives = GameState.keysFound = GameState.hasPendant = 0;
    GameState.itemsFound = GameState.cheaterCount = 0;

    // A monster where the hero is placed, and one in the next level.
    Creature* monster = CreateCreature(1, 0, 400, 300, 5, 0);
    Creature* elsewhere = CreateCreature(0, 0, 400, 300, 5, 0);
    ASSERT_TRUE(monster && elsewhere);
    monster->hp = elsewhere->hp = monster->maxHp = 40;

    ASSERT_EQ(LoadGame(3), 1);
    // It died without paying its gold; the other one lives.
    EXPECT_EQ(monster->alive, 0);
    EXPECT_EQ(elsewhere->alive, 1);
    EXPECT_EQ(GameState.loadingSave, 0);
    EXPECT_EQ(CurrentMapColumn, 1);
    EXPECT_EQ(CurrentMapRow, 0);
    ASSERT_NE(HeroCreature, nullptr);
    EXPECT_EQ(HeroCreature->x, 200);
    EXPECT_EQ(HeroCreature->y, 300);
    EXPECT_EQ(HeroCreature->hp, 73);
    EXPECT_EQ(HeroCreature->weapons.currentSlot, 0);
    EXPECT_STREQ(HeroCreature->weapons.slots[2].name, "Ring1");
    EXPECT_EQ(HeroCreature->weapons.slots[2].ammo, 600);
    EXPECT_EQ(HeroCreature->weapons.slots[2].isItem, 1);
    // Exactly the saved score, even though a monster died during the load.
    EXPECT_EQ(GameState.score, 1234);
    EXPECT_EQ(GameState.lives, 3);
    EXPECT_EQ(GameState.keysFound, 2);
    EXPECT_EQ(GameState.hasPendant, 1);
    EXPECT_EQ(GameState.itemsFound, 7);
    EXPECT_EQ(GameState.cheaterCount, 2);
    EXPECT_EQ(Item(1, 0, 0).active, 0);
    EXPECT_EQ(Item(1, 0, 0).respawnTime, 0u);  // taken for good
    // Switched off before the load and not among the taken items, so it has to come back.
    EXPECT_EQ(Item(1, 0, 1).active, 1);
    EXPECT_EQ(Item(0, 0, 5).active, 0);
    // The key item was active before the load and isn't listed as taken, yet it ends up inactive.
    // Keys come back through EpisodeKeyTable instead.
    EXPECT_EQ(Item(0, 0, 4).active, 0);
    EXPECT_EQ(LevelTable[81]->visited, 1);
    // The key comes back as key 0, at its place.
    EXPECT_EQ(EpisodeKeyTable[0].definition, kKeyMain);
    EXPECT_EQ(EpisodeKeyTable[0].active, 1);
    // 500 is the score that SetUp gave the definition KeyMain.
    EXPECT_EQ(EpisodeKeyTable[0].value, 500);
    EXPECT_EQ(EpisodeKeyTable[0].x, 100);
    // The table is refilled from the front, so the entry the key was saved from stays empty.
    EXPECT_EQ(EpisodeKeyTable[3].definition, 0);
    EXPECT_NE(folder.log().find("Load key 0 at 0,0"), std::string::npos);

    char16_t name[64];
    EXPECT_EQ(ReadSaveSummary(3, name), 1);
    EXPECT_EQ(std::u16string(name), u"Forest");
    // Room for three characters and the terminator: "Forest" is cut to "For", and the call still
    // reports success.
    char16_t small[4];
    EXPECT_EQ(ReadSaveSummary(3, small), 1);
    EXPECT_EQ(std::u16string(small), u"For");
    // Slot 4 has no file. The name still holds "Forest" from the call above, so the empty string
    // shows that a failure clears it.
    EXPECT_EQ(ReadSaveSummary(4, name), 0);
    EXPECT_EQ(name[0], u'\0');
    EXPECT_EQ(SaveSlotName(4), u".....");
}

TEST_F(SaveGamesTest, GameOverWritesNothingAndAnInvalidSlotIsNotLoaded) {
    StartForest();
    GameState.gameOver = 1;
    // The result is 1 although no file is written, so a 1 from SaveGame doesn't prove that a save
    // exists.
    EXPECT_EQ(SaveGame(1), 1);
    EXPECT_FALSE(std::filesystem::exists(SaveFileName(1)));
    GameState.gameOver = 0;

    testsupport::WriteFile(SaveFileName(2), Signed(Counters(40, 1, 0, 0)));
    // Starts out non-empty so that the clearing can be seen.
    char16_t name[64] = u"x";
    EXPECT_EQ(ReadSaveSummary(2, name), 0);
    EXPECT_EQ(name[0], u'\0');
    // A marker for the running game: both refused loads below have to leave it and the session
    // alone.
    GameState.score = 55;
    EXPECT_EQ(LoadGame(2), 0);
    EXPECT_EQ(LoadGame(5), 0);  // no file
    EXPECT_EQ(GameState.score, 55);
    EXPECT_TRUE(SessionRunning);
    // A level on the map but outside the episode's border (0, 0)-(1, 1).
    testsupport::WriteFile(SaveFileName(2), Signed(Counters(1, 1, 5, 5)));
    // Column 5 and row 5 lie within the 80 by 40 map, so the range check on the values lets them
    // through and the episode's border decides.
    EXPECT_EQ(LoadGame(2), 0);
}

TEST_F(SaveGamesTest, AWriteThatFailsPartWayKeepsThePreviousSave) {
    StartForest();
    GameState.score = 111;
    ASSERT_EQ(SaveGame(1), 1);
    const std::string before = Slot(1);
    GameState.score = 222;

    // Files may grow to 64 bytes only: the write stops part way through the new save.
    rlimit old{};
    // The limit holds for the whole process. Between setting it and putting it back there is just
    // the one SaveGame call, with no ASSERT that could leave the test while the limit is on.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that SaveGame can report.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Lowering just the soft limit keeps the hard one, so the old value can be restored without
    // privileges.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = SaveGame(1);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(Slot(1), before);
    // The failed attempt may not leave a temporary file behind in the working directory either.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(SaveGamesTest, AfterAFinishedSessionTheSameEpisodeIsStartedAgain) {
    StartForest();
    GameState.score = 900;
    ASSERT_EQ(SaveGame(1), 1);
    EndSession(1);
    ASSERT_FALSE(SessionRunning);
    // The index still names the saved episode although no session runs. LoadGame therefore can't
    // take a matching index as a sign that the episode is loaded.
    ASSERT_EQ(GameState.episodeIndex, 1);

    ASSERT_EQ(LoadGame(1), 1);
    EXPECT_TRUE(SessionRunning);
    EXPECT_EQ(GameState.score, 900);
    EXPECT_EQ(CurrentMapColumn, 1);
    ASSERT_NE(HeroCreature, nullptr);
    EXPECT_EQ(HeroCreature->x, 200);
    EXPECT_EQ(std::u16string(GameState.displayName), u"Forest");

    // An episode that cannot start any more: the load fails.
    EndSession(0);
    // The save itself stays valid; without this map the episode can't be started, and that alone
    // makes the load fail.
    std::filesystem::remove("map/gamemap.bmp");
    EXPECT_EQ(LoadGame(1), 0);
    EXPECT_FALSE(SessionRunning);
}

}  // namespace

namespace {

// kr2data save judges a file as the game does and prints what LoadGame reads.
TEST(SaveToolTest, TheDataToolSaysWhetherAFileIsValidAndPrintsItsValues) {
    const std::string tool = testsupport::ToolPath("kr2data");
    if (!testsupport::FileExists(tool))
        GTEST_SKIP() << "kr2data is not built";
    testsupport::TempDir dir;
    // Declared after the folder, so it is destroyed before it.
    testsupport::ScopedChdir in(dir.path());
    const std::string text = Counters(3, 2, 4, 5) +
                             "score   = 77\n\n\n[belt_slot_1]\nname  = Axe\nitem  = 0\nmana  = "
                             "12\nlevel = 2\n\n[visited screens]\n4_5=1\n\n[keys]\nkey 0 = "
                             "4,5,10,20,0\n\n[taken items]\n4_5_8_9=1\n\n\n";
    testsupport::WriteFile("good.sav", Signed(text));
    std::string bad = Signed(text);
    // The text ends in "=1" and three newlines, so the fifth byte from the end is the equals sign:
    // "4_5_8_9=1" becomes "4_5_8_971" under the old digest.
    bad[bad.size() - 5] = '7';
    testsupport::WriteFile("bad.sav", bad);

    testsupport::ToolRun run = testsupport::RunTool(tool, {"save", "good.sav"});
    ASSERT_EQ(run.status, 0) << run.err;
    // rfind with position 0 tests for a prefix. The file has no hero_x, and the tool prints 0 for
    // it.
    EXPECT_EQ(run.out.rfind("valid 1\nepisode 3\nhero 2\nlevel_x 4\nlevel_y 5\nhero_x 0\n", 0), 0u)
        << run.out;
    // lives is absent from the file and is printed as 0. Of the five numbers of a key the tool
    // prints the first four.
    for (const char* line : {"\nscore 77\n", "\nlives 0\n", "\nbelt_1 Axe item=0 mana=12 level=2\n",
                             "\nvisited 4_5\n", "\nkey_0 4,5,10,20\n", "\ntaken 4_5_8_9\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;

    run = testsupport::RunTool(tool, {"save", "bad.sav"});
    EXPECT_EQ(run.status, 1);
    // Nothing follows the verdict: the values of an invalid file aren't printed.
    EXPECT_EQ(run.out, "valid 0\n");
    run = testsupport::RunTool(tool, {"save", "missing.sav"});
    EXPECT_EQ(run.status, 1);
    // The status is 1 as for an invalid file; the message on the error stream tells the two apart.
    EXPECT_NE(run.err.find("cannot read 'missing.sav'"), std::string::npos);
}

}  // namespace
