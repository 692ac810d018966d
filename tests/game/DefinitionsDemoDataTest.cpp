// The item definitions and the weapons of the built demo archive load whole.
#include <gtest/gtest.h>

#include "game/Items.h"
#include "game/Weapons.h"
#include "support/DemoArchiveFixture.h"

namespace {

// Item definitions, weapons and icons live in global tables that outlast a test. They are released
// before the base fixture's TearDown because their surfaces belong to the graphics it set up.
class DefinitionsDemoData : public demodata::DemoGraphicsFixture {
protected:
    void TearDown() override {
        ClearItemDefs();
        ReleaseWeapons();
        for (Surface*& icon : WeaponIcons) ReleaseSurface(icon);
        DemoGraphicsFixture::TearDown();
    }
};

TEST_F(DefinitionsDemoData, EveryItemLoadsWithItsPictures) {
    ASSERT_EQ(LoadItems(), 1);
    // The thirteen names below take numbers 1 to 13, which leaves 14 as the next free one.
    EXPECT_EQ(NextItemDef, 14);
    for (const char* name :
         {"Gold", "GemWhite", "GemRed", "GemGreen", "GemBlue", "GemPurple", "KeyMain", "Food",
          "Surprise", "Teleport", "ArrowRight", "ArrowUp", "ArrowLeft"}) {
        const ItemDef* def = FindItemDef(name);
        ASSERT_NE(def, nullptr) << name;
        EXPECT_GT(def->score, 0) << name;
        EXPECT_EQ(def->animation.surfaces[0].cellsLoaded, 4) << name;
        // FindAnimation gives 0 for an unknown name, so anything else means found.
        EXPECT_NE(def->animation.FindAnimation("GO"), 0) << name;
    }
    EXPECT_STREQ(FindItemDef("KeyMain")->pickupEffect.name, "ADD_EPISODE_KEY");
    EXPECT_EQ(FindItemDef("KeyMain")->pickupEffect.a, 1);
    EXPECT_STREQ(FindItemDef("Food")->pickupEffect.name, "HEALTH");
    EXPECT_EQ(FindItemDef("Teleport")->notTouch, 1);
    EXPECT_NE(FindItemDef("Teleport")->animation.FindAnimation("GO_HELP"), 0);
}

TEST_F(DefinitionsDemoData, EveryWeaponLoadsWithItsShotsAndIcon) {
    ASSERT_EQ(LoadWeapons(), 1);
    // Weapons are numbered from 1, and the second index of WeaponDescs is the level, from 0 up.
    for (int i = 1; i <= kWeaponCount; ++i) {
        EXPECT_EQ(WeaponAnimations[i].surfaces[0].cellsLoaded, 2) << WeaponNames[i];
        EXPECT_NE(WeaponAnimations[i].FindAnimation("GO0"), 0) << WeaponNames[i];
        Surface* icon = nullptr;
        EXPECT_EQ(GetWeaponIcon(WeaponNames[i], &icon), 1) << WeaponNames[i];
        EXPECT_GT(WeaponDescs[i][0].speed, 0.0f) << WeaponNames[i];
    }
    const WeaponDesc* fireball = FindWeaponDesc("bt_fireball", 2);
    ASSERT_NE(fireball, nullptr);
    // Level 2 must hit harder than level 0, without fixing the exact strengths.
    EXPECT_GT(fireball->strength, FindWeaponDesc("bt_fireball", 0)->strength);
    EXPECT_STREQ(fireball->sound, "Weapon.Fireball");
    EXPECT_STREQ(FindWeaponDesc("bt_summon_bat", 1)->moveStart.name, "summon");
    // The summoning weapon carries the creature type to create: 6 is the bat's number.
    EXPECT_EQ(FindWeaponDesc("bt_summon_bat", 1)->moveStart.param1, 6);
    // Catches a picture that failed to load without making LoadWeapons fail.
    EXPECT_EQ(folder.log().find("Can't load"), std::string::npos);
}

}  // namespace
