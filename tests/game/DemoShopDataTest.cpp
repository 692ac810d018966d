// The demo's shop and slot machine: every product of "Shop\Shop.ini" is read, named in the
// text table, pictured and sells a weapon of the demo or an item the shop knows; the
// machine's pictures and labels are there.
#include <string>

#include "DemoScreensFixture.h"
#include "game/GameState.h"
#include "game/Weapons.h"
#include "game/screens/MachineScreen.h"
#include "game/screens/ShopScreen.h"

namespace {

using namespace screentest;

// Loads the demo's products, weapons and machine pictures and checks each product against the
// texts, the picture files and the weapon table. The test calls the loaders directly instead of
// switching to a screen, so TearDown releases the surfaces, weapons and icons itself, before the
// base class takes the graphics down. The weapons have to be loaded before the product loop, which
// looks up a weapon product by its event name.
class DemoShopData : public DemoScreensFixture {
protected:
    void TearDown() override {
        TheShopScreen.ReleaseSurface();
        TheMachineScreen.ReleaseSurface();
        ReleaseWeapons();
        for (Surface*& icon : WeaponIcons) ReleaseSurface(icon);
        GameState = GameStateRecord{};
        DemoScreensFixture::TearDown();
    }
};

TEST_F(DemoShopData, EveryProductHasItsNamePictureAndSomethingToSell) {
    GameState.heroType = 1;
    ASSERT_EQ(LoadWeapons(), 1);
    // Zeroed so that the count checked below cannot be left over from an earlier load.
    TheShopScreen.productCount = 0;
    TheShopScreen.LoadShopProducts();
    EXPECT_GE(TheShopScreen.productCount, 12);
    int weapons = 0;
    for (int i = 0; i < TheShopScreen.productCount; ++i) {
        const ShopProduct& p = TheShopScreen.products[i];
        SCOPED_TRACE(p.key);
        EXPECT_NE(std::u16string(p.displayName), u"###");
        EXPECT_GT(p.price, 0);
        const std::string picture = std::string("Shop\\") + p.image + ".bmp";
        Surface* s = nullptr;
        EXPECT_EQ(LoadSurface(picture.c_str(), &s, 0), 1) << picture;
        ::ReleaseSurface(s);
        if (p.eventKind == kShopAddWeapon) {
            ++weapons;
            EXPECT_NE(FindWeaponDesc(p.eventName, 0), nullptr) << p.eventName;
            EXPECT_GT(p.quantity, 1);
        }
    }
    EXPECT_GE(weapons, 6) << "a shelf of weapons can be drawn";
    for (const char* label : {"Slot_Bet1", "Slot_Bet2", "Slot_Bet3", "Slot_Bet4", "Slot_Bet5"}) {
        // Widens the label one char at a time, which is enough because the labels are plain ASCII.
        std::u16string key(label, label + std::char_traits<char>::length(label));
        EXPECT_GT(StakeAmount(GameTexts.Get(key.c_str())), 0) << label;
    }
    TheMachineScreen.InitSurface();
    EXPECT_NE(TheMachineScreen.background, nullptr);
    EXPECT_NE(TheMachineScreen.chainPicture, nullptr);
    for (Surface* symbol : TheMachineScreen.symbols) {
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->Width(), 80);
        EXPECT_EQ(symbol->Height(), 80);
    }
}

}  // namespace
