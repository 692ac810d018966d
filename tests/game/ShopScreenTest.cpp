// The shop and the slot machine: reading the products, drawing the offers, buying, the
// walk in and out, the input pauses, the music, the pay table, the reels and the chain.
#include <memory>
#include <set>
#include <string>

#include "Engine/FramesHolder.h"
#include "Engine/Random.h"
#include "ScreenTestFixture.h"
#include "engine/FakeMusicBackend.h"
#include "engine/SoundSpy.h"
#include "game/Creature.h"
#include "game/GameState.h"
#include "game/screens/GameScreen.h"
#include "game/screens/MachineScreen.h"
#include "game/screens/ShopScreen.h"
#include "platform/Paths.h"

namespace {

using namespace screentest;
namespace fs = std::filesystem;

constexpr int kFire = 29;  // Left Ctrl
// Unlike the colours of the other shop pictures, so a pixel of it shows that the shelf itself is
// drawn where an offer was.
constexpr std::uint32_t kShelfColour = 0x00C0C0;

// The closing brace follows the body directly, so the body has to end its last directive with a
// newline of its own.
std::string Product(const std::string& key, const std::string& body) {
    return "*PRODUCT " + key + "\n{\n" + body + "}\n";
}

// The event carries level 2 for every weapon, while a new weapon is expected in the belt at level
// 1, so a purchase that copied the event's level into the slot would be noticed.
std::string Weapon(const std::string& key, const std::string& weapon, int price, int quantity) {
    return Product(key, " *IMAGE " + key + "\n *PRICE " + std::to_string(price) + "\n *QUANTITY " +
                            std::to_string(quantity) + "\n *BUY_EVENT AddWeapon, " + weapon +
                            ", 2\n");
}

// The key serves three times: as the record's key, as the image name and as the item name of the
// event. Buying therefore depends on the key being an item name the shop knows, as RING1 is and
// Feather is not.
std::string Item(const std::string& key, int price, int time = 0) {
    return Product(key, " *IMAGE " + key + "\n *PRICE " + std::to_string(price) + "\n *TIME " +
                            std::to_string(time) + "\n *BUY_EVENT AddItem, " + key + "\n");
}

// Gives each test a hero with 40 of 100 hit points, a sword in belt slot 0, 1000 gold and one
// life, so that a heal, a purchase or a refusal shows as a change from known numbers.
class ShopTest : public ScreenFixture {
protected:
    // The base runs first because it resets the globals and starts the graphics; the hero and the
    // shop's files are then added on top.
    void SetUp() override {
        ScreenFixture::SetUp();
        GameState = GameStateRecord{};
        GameState.heroType = 1;
        GameState.score = 1000;
        GameState.lives = 1;
        ShopSelectDelay = 0;
        auto hero = std::make_unique<Creature>(1);
        hero->hp = 40;
        hero->maxHp = 100;
        std::strcpy(hero->weapons.slots[0].name, "bt_sword");
        hero->weapons.slots[0].level = 1;
        // Ownership moves to the game here, so the tests reach the hero through HeroCreature and
        // TearDown frees it.
        SetHeroCreature(std::move(hero));
        fs::create_directories("Shop");
        testsupport::WriteFile("Shop/Shelf.bmp", SolidBmp(64, 64, kShelfColour));
        // kTexts ends in its ":>" separator, so the first added entry can begin with its key at
        // once. The fixture's texts are repeated in front so that the menu still finds its labels
        // after this second parse.
        const std::vector<unsigned char> texts = Utf16(
            std::string(kTexts) +
            "ShopAxe =Throwing axes:>ShopTitle = Shop:>ShopGame = Game:>ShopExit = Exit:>"
            "Slot_Bet1 =   25 Gold:>Slot_Bet2 = 5 gold:>Slot_Bet3 = 100:>Slot_Bet6 = Clear:>");
        GameTexts.Parse(texts);
    }
    // The shop's surfaces are released explicitly because a test may call InitSurface without
    // making the shop the current screen. This has to come before the base TearDown, which
    // releases the graphics. The game's frame steps are restored because EnterFromTheGame replaces
    // them for the whole process.
    void TearDown() override {
        CloseScreens();
        TheShopScreen.ReleaseSurface();
        FreeHeroCreature();
        GameState = GameStateRecord{};
        GameScreenFrame = DefaultGameScreenSteps();
        ShopSelectDelay = 0;
        FXResetMusic();
        ScreenFixture::TearDown();
    }

    static BeltSlot& Slot(int i) {
        return HeroCreature->weapons.slots[static_cast<std::size_t>(i)];
    }
    // Each call overwrites Shop.ini with one record, so products[0] is the new one, and the place
    // receives a copy that the next call's load does not replace. A failed assertion here leaves
    // only this helper, not the calling test.
    static void Offer(int place, const std::string& text) {
        testsupport::WriteFile("Shop/Shop.ini", text);
        TheShopScreen.LoadShopProducts();
        ASSERT_GE(TheShopScreen.productCount, 1);
        TheShopScreen.offers[place] = TheShopScreen.products[0];
    }
    // The game screen runs nothing; the shop opens from it as the game tick opens it.
    static void EnterFromTheGame() {
        static const GameScreenSteps idle = [] {
            GameScreenSteps s{};
            s.tick = s.effects = s.lighting = s.prerender = [] {};
            s.speechBubbles = s.items = s.lifts = s.creatures = s.particles = s.projectiles =
                s.floatingNumbers = s.bossBar = s.panel = [](Surface*) {};
            s.overlay = [](Surface*) { return 1; };
            return s;
        }();
        GameScreenFrame = idle;
        // The game screen is shown first so that the shop has it to return to when the hero walks
        // out.
        SwitchToScreen(&TheGameScreen, 0);
        SwitchToScreen(&TheShopScreen, 0);
        ASSERT_EQ(CurrentScreen(), &TheShopScreen);
    }
};

// Eight records go in and five come out. NoEvent has no event, Unknown names an event kind that
// does not exist, and OtherHero is for hero 2 while the fixture plays hero 1. The indexes below
// count only the survivors: ThisHero, sixth in the file, is p[2]. The first record writes its
// directives in lower case to show that case does not matter.
TEST_F(ShopTest, ProductRecordsAreReadIntoTheirFieldsAndBadOnesAreLeftOut) {
    testsupport::WriteFile(
        "Shop/Shop.ini",
        Product("ShopAxe", " *image axe\n *price 70000\n *buy_event AddWeapon, bt_axe, 3\n") +
            Product("ShopChopper",
                    " *PRICE 5\n *QUANTITY 4\n *BUY_EVENT AddWeapon,bt_summon_chopper\n") +
            Product("NoEvent", " *PRICE 5\n") + Product("Unknown", " *BUY_EVENT Give, x\n") +
            Product("OtherHero", " *WHO_CAN_BUY 2\n *BUY_EVENT AddItem\n") +
            Product("ThisHero", " *WHO_CAN_BUY 1\n *BUY_EVENT AddItem\n") +
            Product("Ring1", " *TIME 30\n *WHO_CAN_BUY 0\n *BUY_EVENT AddItem, Ring1\n") +
            Product("AVeryLongProductKeyThatDoesNotFitItsField", " *BUY_EVENT AddItem\n"));
    TheShopScreen.LoadShopProducts();
    ASSERT_EQ(TheShopScreen.productCount, 5);
    const ShopProduct* p = TheShopScreen.products;
    EXPECT_STREQ(p[0].key, "ShopAxe");
    // The name comes from the text table, where the entry is "Throwing axes"; the space between
    // the words has become a line break.
    EXPECT_EQ(std::u16string(p[0].displayName), u"Throwing\naxes");
    EXPECT_STREQ(p[0].image, "axe");
    // 70000 does not fit in 16 bits, so 70000 - 65536 = 4464 is stored.
    EXPECT_EQ(p[0].price, 70000 - 65536) << "the price wraps at 16 bits";
    EXPECT_EQ(p[0].quantity, 1) << "the default";
    EXPECT_EQ(p[0].eventKind, kShopAddWeapon);
    EXPECT_STREQ(p[0].eventName, "bt_axe");
    EXPECT_EQ(p[0].eventLevel, 3);
    EXPECT_EQ(p[0].valid, 1);
    // This record has no space after the comma and gives no level, so the name has to end at the
    // end of the line.
    EXPECT_STREQ(p[1].eventName, "bt_summon_chopper") << "the whole weapon name";
    EXPECT_EQ(p[1].quantity, 4);
    EXPECT_STREQ(p[2].key, "ThisHero");
    EXPECT_EQ(p[2].whoCanBuy, 1);
    EXPECT_EQ(p[2].eventKind, kShopAddItem);
    EXPECT_STREQ(p[3].key, "Ring1");
    EXPECT_EQ(p[3].whoCanBuy, 1) << "0 is both heroes";
    EXPECT_EQ(p[3].time, 30);
    EXPECT_STREQ(p[3].eventName, "Ring1");
    // A key that is too long is cut to its first 31 characters and the product is kept, not
    // rejected.
    EXPECT_EQ(std::string(p[4].key), std::string("AVeryLongProductKeyThatDoesNotFitItsField", 31));
    // A record with an event of an unknown kind is logged in the same words as one with no event
    // at all.
    EXPECT_NE(folder.log().find("'NoEvent' has no BUY_EVENT"), std::string::npos);
    EXPECT_NE(folder.log().find("'Unknown' has no BUY_EVENT"), std::string::npos);

    // More than 32 products: the first 32 are kept, the rest logged.
    std::string many;
    // The keys run from P0 to P39, so P0 to P31 are kept and P39 is the last of the eight left
    // out.
    for (int i = 0; i < 40; ++i) many += Item("P" + std::to_string(i), 1);
    testsupport::WriteFile("Shop/Shop.ini", many);
    TheShopScreen.LoadShopProducts();
    EXPECT_EQ(TheShopScreen.productCount, kShopProducts);
    EXPECT_STREQ(TheShopScreen.products[31].key, "P31");
    EXPECT_NE(folder.log().find("product 'P39' left out"), std::string::npos);

    // A missing file keeps what was read.
    fs::remove("Shop/Shop.ini");
    TheShopScreen.LoadShopProducts();
    EXPECT_EQ(TheShopScreen.productCount, kShopProducts);
}

// Products count as the same when their keys differ only in case. In the "three" case A, b, B and
// C are four records but three products, so three places are filled. In "map owned" the map drops
// out and seven products compete for six places.
TEST_F(ShopTest, EveryVisitOffersDifferentProductsAndFewerWhenFewerAreAcceptable) {
    struct Case {
        const char* name;
        std::string ini;
        int hasMap;
        // The number of places expected to hold a valid offer: the different acceptable products,
        // but at most six.
        int offers;
    } cases[] = {
        {"many, keys in two cases",
         Item("ItemMap", 1) + Item("ITEMMAP", 1) + Item("itemmap", 1) + Item("A", 1) +
             Item("B", 1) + Item("C", 1) + Item("D", 1) + Item("E", 1) + Item("F", 1),
         0, 6},
        {"map owned",
         Item("ItemMap", 1) + Item("A", 1) + Item("B", 1) + Item("C", 1) + Item("D", 1) +
             Item("E", 1) + Item("F", 1) + Item("G", 1),
         1, 6},
        {"three", Item("A", 1) + Item("b", 1) + Item("B", 1) + Item("C", 1), 0, 3},
        {"only the owned map", Item("ItemMap", 1), 1, 0},
        {"no file", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A missing file keeps what was read before, so without this reset the "no file" case
        // would still have the map of the case before it to offer.
        TheShopScreen.productCount = 0;
        if (c.ini.empty())
            fs::remove("Shop/Shop.ini");
        else
            testsupport::WriteFile("Shop/Shop.ini", c.ini);
        GameState.hasMap = c.hasMap;
        // The choice is random, so each case is repeated with twenty fixed seeds; a failure can
        // then be reproduced.
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
            SeedRand(seed);
            TheShopScreen.PickShopOffers();
            std::set<std::string> keys;
            int valid = 0;
            for (const ShopProduct& offer : TheShopScreen.offers) {
                if (!offer.valid)
                    continue;
                ++valid;
                std::string key = offer.key;
                // Keys are folded to lower case before they enter the set, so "b" and "B" offered
                // together would make the set smaller than the count of valid offers.
                for (char& ch : key) ch = static_cast<char>(std::tolower(ch));
                keys.insert(key);
                EXPECT_FALSE(c.hasMap && key == "itemmap");
            }
            EXPECT_EQ(valid, c.offers);
            EXPECT_EQ(static_cast<int>(keys.size()), valid) << "six different products";
        }
    }
}

// Every case starts from the same belt: a worn ring in slot 1, an axe in slot 2, arrows in slot 3
// and slot 4 as the first empty one. The purchase is made from place 2, then tried again to show
// that the gold no longer changes.
TEST_F(ShopTest, PurchasesFillTheBeltAndSpendGoldOrRefuseAndSpendNothing) {
    soundspy::SoundSpy spy({"Shop.Cash"});
    struct Case {
        const char* name;
        std::string product;
        int score;        // gold before
        int expectScore;  // after
        int slot;         // the belt slot to look at, -1 none
        const char* slotName;
        // Shots for a weapon, running time for an item. The axe adds its quantity to what is
        // there, 10 + 7 = 17. The ring does not add to its remaining 5 but is set to the full
        // time, 20 * 60 = 1200.
        int level, ammo;
        // Having enough gold is what brings the heal, even when nothing is sold in the end. Only
        // the weapon at 101 against 100 gold leaves the hero at 40.
        int hp;    // hit points after (40 before)
        int sold;  // the offer is sold and the cash sound plays
    } cases[] = {
        {"a weapon in the belt gets more shots", Weapon("W", "bt_axe", 50, 7), 100, 50, 2, "bt_axe",
         3, 17, 100, 1},
        {"a new weapon enters the first empty slot from 1 at level 1",
         Weapon("W", "bt_summon_chopper", 60, 5), 100, 40, 4, "bt_summon_chopper", 1, 5, 100, 1},
        {"a worn ring is charged again to its full time", Item("RING1", 30, 20), 100, 70, 1,
         "Ring1", 1, 1200, 100, 1},
        {"a new belt item takes the first empty slot", Item("ItemBowl", 30, 2), 30, 0, 4,
         "ItemBowl", 1, 120, 100, 1},
        {"an extra life", Item("ItemLife", 200), 200, 0, -1, "", 0, 0, 100, 1},
        {"too little gold: nothing, not even the heal", Weapon("W", "bt_ice", 101, 5), 100, 100, 4,
         "", 0, 0, 40, 0},
        {"an unknown item: no gold, but the heal", Item("Feather", 10), 100, 100, -1, "", 0, 0, 100,
         0},
        {"no weapon name never matches an empty slot", Product("W", " *BUY_EVENT AddWeapon\n"), 100,
         100, 4, "", 0, 0, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Slot 0 keeps the sword from SetUp, since purchases search the belt from slot 1.
        for (int i = 1; i < kBeltSlots; ++i) Slot(i) = BeltSlot{};
        Slot(1).isItem = 1;
        std::strcpy(Slot(1).name, "Ring1");
        Slot(1).level = 1;
        Slot(1).ammo = 5;
        // Written in upper case while the product says bt_axe, so finding the weapon depends on a
        // comparison that ignores case.
        std::strcpy(Slot(2).name, "BT_AXE");
        Slot(2).level = 3;
        Slot(2).ammo = 10;
        std::strcpy(Slot(3).name, "bt_arrow");
        Slot(3).level = 1;
        HeroCreature->hp = 40;
        GameState.score = c.score;
        GameState.lives = 1;
        // Clearing the count lets the check below tell whether this case's own record was
        // accepted.
        TheShopScreen.productCount = 0;
        testsupport::WriteFile("Shop/Shop.ini", c.product);
        TheShopScreen.LoadShopProducts();
        TheShopScreen.offers[2] = TheShopScreen.products[0];
        // If the record without a weapon name is not accepted, products[0] may still hold the
        // product of an earlier case. A hand-made offer then takes its place, so BuyProduct is
        // still tried with an empty name.
        if (TheShopScreen.productCount == 0)
            TheShopScreen.offers[2] = ShopProduct{1, 0, 1, 1, "W", {}, "", 0, "", 0, 0, nullptr};
        TheShopScreen.BuyProduct(2);
        EXPECT_EQ(GameState.score, c.expectScore);
        EXPECT_EQ(HeroCreature->hp, c.hp);
        EXPECT_EQ(TheShopScreen.offers[2].valid, c.sold ? 0 : 1);
        EXPECT_EQ(soundspy::SoundSpy::Played("Shop.Cash"), c.sold);
        if (c.slot >= 0) {
            EXPECT_TRUE(platform::EqualsNoCase(Slot(c.slot).name, c.slotName)) << Slot(c.slot).name;
            EXPECT_EQ(Slot(c.slot).level, c.level);
            EXPECT_EQ(Slot(c.slot).ammo, c.ammo);
        }
        // The expected life is chosen by the case's name, so renaming that case in the table also
        // means changing this line.
        EXPECT_EQ(GameState.lives, std::string(c.name) == "an extra life" ? 2 : 1);
        // A sold offer sells nothing more.
        const int after = GameState.score;
        TheShopScreen.BuyProduct(2);
        EXPECT_EQ(GameState.score, after);
    }
}

// The filler names match none of the offers, so neither the axe nor the ring finds a slot to
// refill or an empty one. Compass, map and pendant set flags in GameState instead of taking a
// slot, and so can be bought with the belt full.
TEST_F(ShopTest, AFullBeltSpendsNoGoldButHealsAndEpisodeItemsSetTheirFlags) {
    for (int i = 1; i < kBeltSlots; ++i) {
        std::snprintf(Slot(i).name, sizeof Slot(i).name, "bt_w%d", i);
        Slot(i).level = 1;
    }
    Offer(0, Weapon("W", "bt_axe", 10, 5));
    Offer(1, Item("Ring2", 10, 5));
    Offer(2, Item("itemcompass", 10));
    Offer(3, Item("ItemMap", 10));
    Offer(4, Item("ItemPendant", 10));
    for (int offer = 0; offer < 2; ++offer) {
        // Set back for each offer; after the first heal the hero would already stand at 100 and
        // the second check would prove nothing.
        HeroCreature->hp = 40;
        TheShopScreen.BuyProduct(offer);
        EXPECT_EQ(GameState.score, 1000) << offer;
        EXPECT_EQ(HeroCreature->hp, 100) << offer;
    }
    for (int offer = 2; offer < 5; ++offer) TheShopScreen.BuyProduct(offer);
    // Three episode items at 10 each: 1000 - 30 = 970. The two refused offers cost nothing.
    EXPECT_EQ(GameState.score, 970);
    EXPECT_EQ(GameState.hasCompass, 1);
    EXPECT_EQ(GameState.hasMap, 1);
    EXPECT_EQ(GameState.hasPendant, 1);
}

TEST_F(ShopTest, ASoldPlaceShowsTheShelfWithoutNameOrPrice) {
    testsupport::WriteFile("Shop/W.bmp", SolidBmp(64, 64, 0xC00000));
    testsupport::WriteFile("Shop/Shop.ini", Weapon("W", "bt_axe", 10, 5));
    // Called directly instead of through SwitchToScreen, so the visit's offers are picked without
    // the game screen or the walk. The offers have to exist before InitSurface, which paints them
    // into the background.
    TheShopScreen.OnDisplay(nullptr, 0);
    ASSERT_EQ(TheShopScreen.offers[0].valid, 1);
    TheShopScreen.InitSurface();
    Surface* shelf = TheShopScreen.background;
    ASSERT_NE(shelf, nullptr);
    // Offer 1 at (70, 100), its price at y 190 and its name at y 225.
    EXPECT_EQ(SurfacePixel(shelf, 100, 130), To565(0xC00000));
    // Taken from a spot with no offer. The shop picture has one colour, so in the area under the
    // offer a pixel that differs from this one belongs to the price or the name.
    const std::uint16_t wall = SurfacePixel(shelf, 200, 400);
    EXPECT_GT(CountNot(shelf, 80, 190, 170, 260, wall), 30);
    TheShopScreen.BuyProduct(0);
    EXPECT_EQ(GameState.score, 990);
    // The purchase repaints the background surface itself; no frame is run between buying and
    // looking.
    EXPECT_EQ(SurfacePixel(shelf, 100, 130), To565(kShelfColour));
    EXPECT_EQ(CountNot(shelf, 80, 190, 170, 260, wall), 0);
}

TEST_F(ShopTest, TheHeroWalksInForAWhileThenHeldFireBuysEveryTenFrames) {
    testsupport::WriteFile("Shop/Shop.ini", Weapon("W", "bt_axe", 10, 5));
    EnterFromTheGame();
    // This frame and the nine after it make up the ten in which input is ignored, so neither
    // Escape nor the held fire key has an effect.
    Frame({kKeyEscape});
    Frames(9, {kFire});
    EXPECT_EQ(CurrentScreen(), &TheShopScreen) << "Escape in the first ten frames";
    while (TheShopScreen.walkState == kShopWalkIn) Frame();
    EXPECT_EQ(TheShopScreen.FramesShown, 116);
    EXPECT_EQ(TheShopScreen.heroX, 458);

    // To the one offer, then fire held: a purchase every ten frames, which sells it once.
    ShopSelectDelay = 0;
    // Nine idle frames and then the key press make ten since the delay was cleared, the first
    // frame in which a key counts.
    Frames(9);
    Frame({kKeyRight});
    // Entry 0 is the slot machine, so cursor 1 stands on offers[0].
    EXPECT_EQ(TheShopScreen.cursor, 1);
    // The axe is put in the belt with no shots, so each purchase raises its ammo by 5 and can be
    // recognised by that change alone.
    Slot(1) = BeltSlot{};
    std::strcpy(Slot(1).name, "bt_axe");
    Slot(1).level = 2;
    TheShopScreen.offers[0].valid = 1;
    int purchases = 0;
    for (int frame = 1; frame <= 30; ++frame) {
        const int before = Slot(1).ammo;
        // A purchase marks the offer as sold. Making it valid again before each frame leaves the
        // input delay as the only limit, so 30 frames give purchases in frames 10, 20 and 30.
        TheShopScreen.offers[0].valid = 1;
        Frame({}, {kFire});
        if (Slot(1).ammo != before) {
            ++purchases;
            EXPECT_EQ(frame % 10, 0) << frame;
        }
    }
    EXPECT_EQ(purchases, 3);
    EXPECT_EQ(GameState.score, 970);
}

TEST_F(ShopTest, TheMachineAndBackKeepsTheVisitAndTheGamesMusicResumesOnce) {
    FakeMusicBackend music;
    // Declared after the backend so that it is destroyed first: its destructor shuts the sound
    // layer down while the backend still exists.
    const MusicSession session(music);
    fs::create_directories("Music");
    testsupport::WriteFile("Music/Music.ini",
                           "*MUSIC Castle\n{\n *FILE castle.mod\n}\n*MUSIC Shop\n{\n *FILE "
                           "shop.mod\n}\n*MUSIC Forest\n{\n *FILE forest.mod\n}\n");
    for (const char* name : {"castle", "shop", "forest"})
        testsupport::WriteFile(std::string("Music/") + name + ".mod", name);
    ASSERT_EQ(FXInit(nullptr), 0);
    FXPlayMusic("Castle", 0, 1);
    std::string ini;
    // Eight products for six places, so a second pick on the way back from the machine would be
    // likely to change the offers or their order.
    for (const char* key : {"A", "B", "C", "D", "E", "F", "G", "H"}) ini += Item(key, 1);
    testsupport::WriteFile("Shop/Shop.ini", ini);
    EnterFromTheGame();
    EXPECT_EQ(music.Audible(), "shop");
    while (TheShopScreen.walkState == kShopWalkIn) Frame();
    // Marks a place as sold by hand, to show that coming back does not restock it.
    TheShopScreen.offers[3].valid = 0;
    std::string offered;
    for (const ShopProduct& offer : TheShopScreen.offers) offered += offer.key;

    // Entry 0 is the slot machine.
    Frames(10);
    Frame({kKeyEnter});
    ASSERT_EQ(CurrentScreen(), &TheMachineScreen);
    EXPECT_EQ(music.Audible(), "forest");
    Frames(11);
    Frame({kKeyEscape});
    ASSERT_EQ(CurrentScreen(), &TheShopScreen);
    EXPECT_EQ(music.Audible(), "shop");
    std::string after;
    for (const ShopProduct& offer : TheShopScreen.offers) after += offer.key;
    EXPECT_EQ(after, offered);
    EXPECT_EQ(TheShopScreen.offers[3].valid, 0) << "still sold";
    // The return goes straight to choosing; the hero does not walk in a second time.
    EXPECT_EQ(TheShopScreen.walkState, kShopChoosing);

    // Left from the machine entry is the exit; the hero walks out to the right.
    Frames(10);
    Frame({kKeyLeft});
    Frames(10);
    Frame({kKeyEnter});
    EXPECT_EQ(TheShopScreen.walkState, kShopWalkOut);
    // Noted before the hero leaves, so that a fresh load of the castle music would raise the
    // count.
    const int loads = music.loads;
    while (CurrentScreen() == &TheShopScreen) Frame();
    EXPECT_EQ(CurrentScreen(), &TheGameScreen);
    EXPECT_EQ(music.Audible(), "castle");
    EXPECT_EQ(music.loads, loads) << "resumed, not started again";
    int resumes = 0;
    // With start position 0, rfind can match only at the beginning of the string, which makes this
    // a prefix test; each match adds 1.
    for (const std::string& call : music.calls) resumes += call.rfind("Resume 1", 0) == 0;
    EXPECT_EQ(resumes, 1);
}

// Builds on the shop's fixture because the machine plays with the same gold and takes its stakes
// from the Slot_Bet labels parsed there.
class MachineTest : public ShopTest {
protected:
    static void Settle() {
        while (TheMachineScreen.spinState != kSlotBetting) TheMachineScreen.MoveReels();
    }
};

// Symbol 0 pays even without a full line: one returns the stake, two pay double and three pay four
// times. Other symbols need all three alike, so 4, 4, 5 pays nothing. The stake is charged in
// every case: 0, 3, 0 gives 100 - 10 + 20 = 110.
TEST_F(MachineTest, ThePayTableWithAStakeOfTen) {
    struct Case {
        int a, b, c, paid;
    } cases[] = {{0, 3, 0, 20},  {0, 0, 0, 40}, {2, 2, 2, 80},  {1, 2, 3, 0},   {0, 1, 2, 10},
                 {5, 5, 5, 200}, {1, 1, 1, 50}, {3, 3, 3, 100}, {4, 4, 4, 120}, {4, 4, 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + std::to_string(c.b) + std::to_string(c.c));
        EXPECT_EQ(SlotPayMultiple(c.a, c.b, c.c) * 10, c.paid);
        GameState.score = 100;
        GameState.moneyBet = GameState.moneyWon = 0;
        TheMachineScreen.bet = 10;
        TheMachineScreen.cursor = 6;
        const int symbols[3] = {c.a, c.b, c.c};
        // A symbol is 80 units high on its reel, so symbol 5 stands at position 400.
        for (int r = 0; r < 3; ++r) TheMachineScreen.reels[r].position = 80 * symbols[r];
        TheMachineScreen.EvaluateSpin();
        EXPECT_EQ(GameState.score, 90 + c.paid);
        EXPECT_EQ(GameState.moneyBet, 10);
        EXPECT_EQ(GameState.moneyWon, c.paid);
        EXPECT_EQ(TheMachineScreen.bet, 10) << "the stake stays";
    }
    // A loss that leaves less gold than the stake clears it and the arrow.
    GameState.score = 15;
    // Positions 80, 80 and 160 are symbols 1, 1 and 2, which pay nothing. The gold falls from 15
    // to 5, less than the stake of 10.
    for (SlotReel& reel : TheMachineScreen.reels) reel.position = 80;
    TheMachineScreen.reels[2].position = 160;
    TheMachineScreen.EvaluateSpin();
    EXPECT_EQ(GameState.score, 5);
    EXPECT_EQ(TheMachineScreen.bet, 0);
    EXPECT_EQ(TheMachineScreen.cursor, 0);
    // Winnings beyond the range of the score stop at its top.
    GameState.score = INT32_MAX - 5;
    // Three of symbol 5 pay twenty times the stake, which exceeds the range of int by itself,
    // before it is added to a score that is already close to the top.
    TheMachineScreen.bet = INT32_MAX / 2;
    for (SlotReel& reel : TheMachineScreen.reels) reel.position = 400;
    TheMachineScreen.EvaluateSpin();
    EXPECT_EQ(GameState.score, INT32_MAX);
}

TEST_F(MachineTest, ReelsSettleOnWholeSymbolsLeftFirstWithTheClickEveryTurningFrame) {
    soundspy::SoundSpy spy({"Shop.Chain2"}, 16);
    for (std::uint32_t seed : {1u, 77u, 123456u}) {
        SCOPED_TRACE(seed);
        SeedRand(seed);
        GameState.score = 100;
        TheMachineScreen.bet = 1;
        // All three reels start alike, so the order in which they stop comes from their distances
        // alone.
        for (SlotReel& reel : TheMachineScreen.reels) reel = SlotReel{160, 0, 0};
        TheMachineScreen.SpinReels();
        // Read before the first move, because the distance counts down to 0 as the reel turns.
        const int right = TheMachineScreen.reels[2].distance;
        EXPECT_LT(TheMachineScreen.reels[0].distance, TheMachineScreen.reels[1].distance);
        EXPECT_LT(TheMachineScreen.reels[1].distance, right);
        int frames = 0, clicks = 0;
        // Holds the frame in which each reel stopped; 0 means that it is still turning, which
        // works because frames are counted from 1.
        int stopped[3] = {};
        while (TheMachineScreen.spinState == kSlotTurning) {
            TheMachineScreen.MoveReels();
            ++frames;
            clicks += soundspy::SoundSpy::Played("Shop.Chain2");
            for (int r = 0; r < 3; ++r)
                if (!stopped[r] && TheMachineScreen.reels[r].distance == 0)
                    stopped[r] = frames;
        }
        // A reel moves 20 units per frame, and the right one has the longest way. A distance of
        // 1600, for example, would take 80 frames and give 79 clicks.
        EXPECT_EQ(frames, right / 20);
        EXPECT_EQ(clicks, frames - 1) << "every frame but the one that pays";
        EXPECT_LT(stopped[0], stopped[1]);
        EXPECT_LT(stopped[1], stopped[2]);
        for (const SlotReel& reel : TheMachineScreen.reels) {
            EXPECT_EQ(reel.position % 80, 0);
            EXPECT_EQ(reel.symbol, reel.position / 80);
        }
    }
}

TEST_F(MachineTest, StakesSpinsAndTheChainThroughTheKeys) {
    soundspy::SoundSpy spy({"Shop.Cash", "Shop.Chain"});
    // Leading spaces are skipped and the digits after them are read. A label without digits or a
    // null pointer gives 0, and a number too large for int stops at INT32_MAX.
    EXPECT_EQ(StakeAmount(u"  25 Gold"), 25);
    EXPECT_EQ(StakeAmount(u"Gold"), 0);
    EXPECT_EQ(StakeAmount(u"###"), 0);
    EXPECT_EQ(StakeAmount(u"99999999999 gold"), INT32_MAX);
    EXPECT_EQ(StakeAmount(nullptr), 0);

    // Enough for one stake of 25 but not for two, since 25 + 25 = 50 is more than 40.
    GameState.score = 40;
    // Leaves the menu below the machine, which is where Escape leads later in the test.
    StartAtMenu();
    SwitchToScreen(&TheMachineScreen, 0);
    Frames(10);
    // Spinning with no stake does nothing.
    for (int i = 0; i < 6; ++i) {
        Frame({kKeyDown});
        // Nine idle frames after each key let the next key fall on the tenth frame, when input is
        // accepted again.
        Frames(9);
    }
    ASSERT_EQ(TheMachineScreen.cursor, kSlotEntrySpin);
    Frame({kKeyEnter});
    EXPECT_EQ(TheMachineScreen.spinState, kSlotBetting);
    EXPECT_EQ(soundspy::SoundSpy::Played("Shop.Chain"), 0);
    // Up to the first label ("  25 Gold"): 25, then 25 more is over the score and refused.
    Frames(9);
    for (int i = 0; i < 6; ++i) {
        Frame({kKeyUp});
        Frames(9);
    }
    ASSERT_EQ(TheMachineScreen.cursor, 0);
    Frame({kKeyEnter});
    EXPECT_EQ(TheMachineScreen.bet, 25);
    EXPECT_EQ(soundspy::SoundSpy::Played("Shop.Cash"), 1);
    Frames(9);
    Frame({kKeyEnter});
    EXPECT_EQ(TheMachineScreen.bet, 25);
    EXPECT_EQ(soundspy::SoundSpy::Played("Shop.Cash"), 0) << "refused without sound";

    // The chain: ten frames of pulling from rest, then the reels turn.
    TheMachineScreen.cursor = kSlotEntrySpin;
    Frames(9);
    Frame({kKeyEnter});
    EXPECT_EQ(TheMachineScreen.spinState, kSlotPulling);
    EXPECT_EQ(soundspy::SoundSpy::Played("Shop.Chain"), 1);
    Frames(9);
    EXPECT_EQ(TheMachineScreen.spinState, kSlotPulling);
    Frame();
    EXPECT_EQ(TheMachineScreen.spinState, kSlotTurning);
    EXPECT_EQ(TheMachineScreen.chainTop, 0);

    // Escape during the spin: neither charged nor paid.
    Frame({kKeyEscape});
    EXPECT_EQ(CurrentScreen(), &TheMenuScreen);
    // The stake is charged when the reels have stopped and the spin is evaluated, so leaving
    // earlier changes neither the gold nor the totals.
    EXPECT_EQ(GameState.score, 40);
    EXPECT_EQ(GameState.moneyBet, 0);
    EXPECT_EQ(GameState.moneyWon, 0);

    // A pull from 190 ends at -10; the chain is not drawn until it is back at 0.
    fs::create_directories("Shop/SlotMachine");
    testsupport::WriteFile("Shop/SlotMachine/chain.bmp", SolidBmp(40, 256, 0xFFFFFF));
    SwitchToScreen(&TheMachineScreen, 0);
    TheMachineScreen.bet = 1;
    TheMachineScreen.chainTop = 190;
    TheMachineScreen.spinState = kSlotPulling;
    // Ten frames take the chain down by 200 in all, from 190 to -10. It then climbs back by 2 per
    // frame through -8, -6, -4 and -2 to 0.
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(TheMachineScreen.chainTop, -10);
    for (int top = -8; top < 0; top += 2) {
        Frame();
        EXPECT_EQ(TheMachineScreen.chainTop, top);
        EXPECT_NE(BackPixel(680, 430), 0xFFFF) << top;
    }
    Frame();
    EXPECT_EQ(TheMachineScreen.chainTop, 0);
    // The chain is looked for one frame after it reached 0, not in the frame that brought it
    // there.
    Frame();
    EXPECT_EQ(BackPixel(680, 430), 0xFFFF) << "drawn again";
}

TEST_F(MachineTest, DigitsNeedTheirSpriteAndDrawWithoutLeadingZeros) {
    fs::create_directories("fonts");
    // Ten 6 x 8 digits side by side, each of its own colour.
    testsupport::WriteFile("fonts/digits.pcx", PatternBmp(60, 8, [](int x, int) {
                               // Digit 0 gets 0x101010, digit 1 gets 0x202020 and digit 2 gets
                               // 0x303030, so a pixel's colour tells which digit was drawn.
                               return 0x101010u * static_cast<std::uint32_t>(x / 6 + 1);
                           }));
    testsupport::WriteFile("fonts/digits.frm", "[Sprite 1]\nname = other\nrectsx = 0, 0, 6, 8\n");
    ASSERT_EQ(DigitsFrames.Init("fonts\\digits.frm"), 1);
    SwitchToScreen(&TheMachineScreen, 0);
    ASSERT_NE(TheMachineScreen.digitsPicture, nullptr);
    // On a black buffer, every pixel counted as different from 0 comes from DrawDigits.
    BackBuffer->Fill(nullptr, 0);
    TheMachineScreen.DrawDigits(BackBuffer, 10, 10, 120, "digits1");
    EXPECT_EQ(CountNot(BackBuffer, 0, 0, 100, 30, 0), 0) << "no digits1 sprite";

    testsupport::WriteFile("fonts/digits.frm", "[Sprite 1]\nname = digits1\nrectsx = 0, 0, 6, 8\n");
    ASSERT_EQ(DigitsFrames.Init("fonts\\digits.frm"), 1);
    TheMachineScreen.DrawDigits(BackBuffer, 10, 10, 0, "digits1");
    EXPECT_EQ(BackPixel(10, 10), To565(0x101010));
    // The digit covers x 10 to 15, so a pixel from 16 onwards would belong to a second one.
    EXPECT_EQ(CountNot(BackBuffer, 16, 0, 100, 30, 0), 0) << "one digit";
    BackBuffer->Fill(nullptr, 0);
    TheMachineScreen.DrawDigits(BackBuffer, 10, 10, 120, "digits1");
    // Digits are 6 wide and placed 7 apart, so 120 puts its 1 at x 10, its 2 at 17 and its 0 at
    // 24. The last ends at 29, and nothing may appear from 30 on.
    EXPECT_EQ(BackPixel(10, 10), To565(0x202020));
    EXPECT_EQ(BackPixel(17, 10), To565(0x303030));
    EXPECT_EQ(BackPixel(24, 10), To565(0x101010));
    EXPECT_EQ(CountNot(BackBuffer, 30, 0, 100, 30, 0), 0);
    DigitsFrames.Init("missing.frm");
}

}  // namespace
