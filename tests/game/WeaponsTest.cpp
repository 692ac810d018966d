/*
 * Checks how weapon description files become records, how the whole set is loaded, and how
 * records, icons and ranges are then looked up. Single descriptions go through Parse, which fills
 * the fixture's record from a small file. The loading tests first write a full set of files, then
 * change or remove some of them and call LoadWeapons, which fills the global tables the lookups
 * read. The graphics must be running before that, and the weapons are released before the
 * graphics.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Engine/DataFile.h"
#include "game/EpisodeStartFiles.h"
#include "game/ScreenTestFixture.h"
#include "game/Weapons.h"
#include "platform/Paths.h"

namespace {

using startfiles::kShotSet;
using startfiles::WriteAllWeapons;

// The belt as the weapon range reads it.
struct TestSlot {
    std::int32_t isItem = 0;
    char name[32] = {};
    // Counts from 1, while descriptions count from 0: level 1 uses description 0, and level 0
    // marks an empty slot.
    std::int32_t level = 0;
    std::int32_t ammo = 0;
    std::uint32_t nextFireTime = 0;
};
struct TestBelt {
    std::int32_t currentSlot = 0;
    TestSlot slots[6];
};

class WeaponsTest : public ::testing::Test {
protected:
    gfxtest::LoggedFolder folder;
    // Shared by the Parse calls of a test, so it still holds the previous result when the next one
    // starts.
    WeaponDesc desc{};

    void SetUp() override {
        DataSources.Clear();
        ASSERT_NE(gfxtest::StartGraphics(), nullptr);
    }
    void TearDown() override {
        ReleaseWeapons();  // before the graphics go, which own the sheets and icons
        for (Surface*& icon : WeaponIcons) ReleaseSurface(icon);
        Graphics::Release();
    }
    // Returns 1 when a weapon record was found and 0 otherwise; the values are then read from
    // desc.
    int Parse(const std::string& text) {
        testsupport::WriteFile("w.ini", text);
        return ParseWeaponDesc("w.ini", desc);
    }
};

TEST_F(WeaponsTest, ReadsEveryKeyOfADescription) {
    // The input mixes letter case in the keys and uses spaces, commas or both between values. The
    // unknown key at the end must be skipped without failing the record.
    ASSERT_EQ(Parse("*WEAPON\n{\n"
                    " *NAME other_name\n"
                    " *strength 12\n"
                    " *SOLID 1\n"
                    " *Invisible 3\n"
                    " *RANGE 450\n"
                    " *SPEED 3.5\n"
                    " *IGNORE_OBSTACLES 1\n"
                    " *RELOADTIME 250\n"
                    " *UNLIMITED 0\n"
                    " *DYNAMIC_COLOR 255 128 0\n"
                    " *DYNAMIC_RADIUS 40\n"
                    " *DYNAMIC_DELAY 7\n"
                    " *MOVEMENT wave 3,4\n"
                    " *MOVE_EFFECT smoke 2\n"
                    " *MOVE_START multi,5 , 20\n"
                    " *HIT_EFFECT explode\n"
                    " *SOUND Weapon.Fireball\n"
                    " *SHOW_HIDDEN_ITEMS 1\n"
                    " *UNKNOWN 99\n"
                    "}\n"),
              1);
    EXPECT_STREQ(desc.name, "other_name");
    EXPECT_EQ(desc.strength, 12);
    // A flag is set by a value other than 0, not just by 1: INVISIBLE has 3 here.
    EXPECT_EQ(desc.flags,
              kWeaponSolid | kWeaponInvisible | kWeaponIgnoreObstacles | kWeaponShowHiddenItems);
    EXPECT_EQ(desc.range, 450.0f);
    // The stored speed is half the number in the file: 3.5 becomes 1.75.
    EXPECT_EQ(desc.speed, 1.75f);
    EXPECT_EQ(desc.reloadTime, 250);
    EXPECT_EQ(desc.unlimited, 1);  // the key's presence counts
    // Opaque alpha comes first, then red 255 (FF), green 128 (80) and blue 0 (00).
    EXPECT_EQ(desc.dynamicColor, 0xFFFF8000u);
    EXPECT_EQ(desc.dynamicRadius, 40);
    EXPECT_EQ(desc.dynamicDelay, 7);
    EXPECT_STREQ(desc.movement.name, "wave");
    EXPECT_EQ(desc.movement.param1, 3);
    EXPECT_EQ(desc.movement.param2, 4);
    EXPECT_STREQ(desc.moveEffect.name, "smoke");
    EXPECT_EQ(desc.moveEffect.param1, 2);
    // A parameter left out is 0.
    EXPECT_EQ(desc.moveEffect.param2, 0);
    EXPECT_STREQ(desc.moveStart.name, "multi");
    EXPECT_EQ(desc.moveStart.param1, 5);
    EXPECT_EQ(desc.moveStart.param2, 20);
    EXPECT_STREQ(desc.hitEffect.name, "explode");
    EXPECT_STREQ(desc.sound, "Weapon.Fireball");
    // Parsing alone does not number the weapon; the index is filled in by LoadWeapons.
    EXPECT_EQ(desc.weaponIndex, 0);
}

TEST_F(WeaponsTest, DefaultsBeforeTheKeys) {
    desc.strength = 77;  // the record is cleared first
    ASSERT_EQ(Parse("*WEAPON\r\n{\r\n *SPEED 0\r\n *SOLID 0\r\n}\r\n"), 1);
    EXPECT_EQ(desc.strength, 0);
    // The halving applies to the replaced value too, so 1 gives 0.5.
    EXPECT_EQ(desc.speed, 0.5f);  // SPEED 0 counts as 1
    // SOLID 0 sets no flag, unlike UNLIMITED, whose value is ignored.
    EXPECT_EQ(desc.flags, 0u);
    EXPECT_EQ(desc.unlimited, 0);
    EXPECT_STREQ(desc.movement.name, "straight");
    EXPECT_STREQ(desc.moveEffect.name, "");
    EXPECT_STREQ(desc.moveStart.name, "direct");
    EXPECT_STREQ(desc.hitEffect.name, "flash");
    EXPECT_EQ(desc.hitEffect.param1, 0);
    EXPECT_EQ(desc.dynamicColor, 0u);

    ASSERT_EQ(Parse("*WEAPON\n"), 1);  // a record without a block: the defaults only
    EXPECT_STREQ(desc.moveStart.name, "direct");
}

TEST_F(WeaponsTest, BadValuesStayInsideTheirFields) {
    ASSERT_EQ(Parse("*WEAPON\n{\n *SOUND " + std::string(60, 's') + "\n *MOVEMENT " +
                    std::string(90, 'm') +
                    " 99999999999 -99999999999\n"
                    " *DYNAMIC_COLOR 300 -4\n *SPEED nan\n *RANGE 99999999999\n *STRENGTH x\n}\n"),
              1);
    // Names longer than the field are cut to 31 characters, which leaves room for the closing zero
    // in 32 bytes.
    EXPECT_EQ(std::string(desc.sound), std::string(31, 's'));
    EXPECT_EQ(std::string(desc.movement.name), std::string(31, 'm'));
    // Numbers beyond 32 bits stop at the nearest limit instead of wrapping.
    EXPECT_EQ(desc.movement.param1, INT32_MAX);
    EXPECT_EQ(desc.movement.param2, INT32_MIN);
    // 300 is 0x12C and keeps 2C, -4 ends in FC, and the missing blue is 00.
    EXPECT_EQ(desc.dynamicColor, 0xFF2CFC00u);  // the low bytes of 300 and -4, blue missing
    // A speed that is not a number is treated like 0: it counts as 1 and is halved.
    EXPECT_EQ(desc.speed, 0.5f);
    // The range is limited as an integer before it becomes a float, so both sides round to the
    // same value.
    EXPECT_EQ(desc.range, static_cast<float>(INT32_MAX));
    EXPECT_EQ(desc.strength, 0);
}

TEST_F(WeaponsTest, MissingFileOrRecordFails) {
    EXPECT_EQ(ParseWeaponDesc("absent.ini", desc), 0);
    // A file with a different record fails like an absent or empty one.
    EXPECT_EQ(Parse("*ARMOUR\n{\n *STRENGTH 5\n}\n"), 0);
    EXPECT_EQ(Parse(""), 0);
}

TEST_F(WeaponsTest, LoadsAllWeaponsWithFallbacksAndNames) {
    WriteAllWeapons();
    // The fireball has its own second level; its NAME differs from the file name.
    testsupport::WriteFile("Weapon/bt_fireball1.ini",
                           "*WEAPON\n{\n *NAME Flame\n *STRENGTH 50\n *SOUND Weapon.Fireball\n}\n");
    testsupport::WriteFile("Weapon/Icons/bt_fireball.bmp", screentest::SolidBmp(16, 16, 0xFF0000));
    ASSERT_EQ(LoadWeapons(), 1);
    for (int i = 1; i <= kWeaponCount; ++i) {
        for (int level = 0; level < kWeaponLevels; ++level) {
            const WeaponDesc& d = WeaponDescs[i][level];
            // The name from the weapon table wins over NAME in the file, so "Flame" is not kept
            // and cannot be searched for below.
            EXPECT_STREQ(d.name, WeaponNames[i]) << i << "/" << level;
            EXPECT_EQ(d.weaponIndex, i);
        }
        // Weapon 2 is left out because it has a level file of its own; its levels are checked
        // separately below.
        if (i != 2) {
            EXPECT_EQ(WeaponDescs[i][2].strength, i);  // copied from level 0
        }
        EXPECT_NE(WeaponAnimations[i].FindAnimation("GO0"), 0) << i;
    }
    EXPECT_EQ(WeaponDescs[2][1].strength, 50);
    // The gap is filled from level 0, not from the nearest lower level: strength 2, although level
    // 1 has 50.
    EXPECT_EQ(WeaponDescs[2][2].strength, 2);
    EXPECT_STREQ(WeaponDescs[0][0].name, "");
    ASSERT_EQ(FindWeaponDesc("BT_Fireball", 1), &WeaponDescs[2][1]);
    EXPECT_EQ(FindWeaponDesc("Flame", 1), nullptr);
    EXPECT_EQ(FindWeaponDesc("bt_ice", 2), &WeaponDescs[33][2]);
    // The valid levels are 0 to 2, so 3 is the first one past the end.
    for (int bad : {-1, 3, 100}) EXPECT_EQ(FindWeaponDesc("bt_ice", bad), nullptr) << bad;
    EXPECT_EQ(FindWeaponDesc("bt_nothing", 0), nullptr);
    EXPECT_EQ(FindWeaponDesc(nullptr, 0), nullptr);

    Surface* icon = nullptr;
    EXPECT_EQ(GetWeaponIcon("bt_fireball", &icon), 1);
    EXPECT_NE(icon, nullptr);
    EXPECT_EQ(GetWeaponIcon("bt_crescent", &icon), 0);  // no icon file
    EXPECT_EQ(GetWeaponIcon("bt_nothing", &icon), 0);

    const std::string& log = folder.log();
    EXPECT_NE(log.find("\nLoading weapon...\n"), std::string::npos);
    EXPECT_NE(log.find("Weapon 'bt_crescent'\n"), std::string::npos);
    EXPECT_NE(log.find("Weapon 'bt_ice'\n"), std::string::npos);

    // A reload (window activation) gives the same records and a fresh icon.
    ActivateWeaponResources(0);
    // Deactivation empties the records and the animations; activation reads them from the files
    // again, including the separate level 1.
    EXPECT_EQ(FindWeaponDesc("bt_fireball", 0), nullptr);
    EXPECT_EQ(WeaponAnimations[2].FindAnimation("GO0"), 0);
    ActivateWeaponResources(1);
    EXPECT_EQ(FindWeaponDesc("bt_fireball", 1)->strength, 50);
    EXPECT_EQ(GetWeaponIcon("bt_fireball", &icon), 1);
}

TEST_F(WeaponsTest, MissingPiecesStopTheLoad) {
    WriteAllWeapons();
    std::remove("Weapon/bt_tooth0.ini");
    // The file was removed directly on disk, so remembered paths are dropped before the load looks
    // for it.
    platform::ForgetPathCache();
    EXPECT_EQ(LoadWeapons(), 0);
    EXPECT_NE(folder.log().find("Can't load weapon description 'bt_tooth0'\n"), std::string::npos);
    // Weapons are loaded in index order and a failure does not undo the earlier ones, so the
    // return value alone does not mean the tables are empty.
    EXPECT_EQ(FindWeaponDesc("bt_club", 0)->weaponIndex, 4);  // loaded before the failure

    // Restores the file removed above, so that the missing animation is the sole cause of the
    // second failure.
    WriteAllWeapons();
    std::remove("Weapon/Images/bt_ice.anm");
    platform::ForgetPathCache();
    EXPECT_EQ(LoadWeapons(), 0);
    EXPECT_NE(folder.log().find("Error loading animation file 'Weapon\\Images\\bt_ice.anm'\n"),
              std::string::npos);
    // The description file exists, but without its animation set the weapon cannot be found.
    EXPECT_EQ(FindWeaponDesc("bt_ice", 0), nullptr);
}

TEST_F(WeaponsTest, RangeOfTheSelectedBeltSlot) {
    WriteAllWeapons();
    // Description 1 differs from the common range of 300, which shows which level a slot really
    // used.
    testsupport::WriteFile("Weapon/bt_arrow1.ini", "*WEAPON\n{\n *RANGE 512\n}\n");
    ASSERT_EQ(LoadWeapons(), 1);
    TestBelt belt;
    std::strcpy(belt.slots[0].name, "bt_arrow");
    belt.slots[0].level = 2;
    std::strcpy(belt.slots[1].name, "bt_arrow");
    belt.slots[1].level = 1;
    std::strcpy(belt.slots[2].name, "bt_unknown");
    belt.slots[2].level = 1;
    belt.slots[3].level = 0;  // empty
    std::strcpy(belt.slots[4].name, "bt_arrow");
    // Subtracting 1 from this level would overflow, so the range check has to come before the
    // conversion to a description level.
    belt.slots[4].level = INT32_MIN;  // from a damaged file
    std::strcpy(belt.slots[5].name, "bt_arrow");
    // One level too high: it would mean description 3, past the last one.
    belt.slots[5].level = 4;
    struct Row {
        int slot;
        int range;
    };
    // Slots -1 and 6 lie just outside the six of the belt and give 0, as do an unknown name, an
    // empty slot and a bad level.
    for (const Row row : {Row{0, 512}, Row{1, 300}, Row{2, 0}, Row{3, 0}, Row{4, 0}, Row{5, 0},
                          Row{-1, 0}, Row{6, 0}}) {
        belt.currentSlot = row.slot;
        EXPECT_EQ(WeaponRange(belt), row.range) << row.slot;
    }
}

TEST_F(WeaponsTest, FindsDescriptionsByNameAndLevelOnly) {
    WriteAllWeapons();
    ASSERT_EQ(LoadWeapons(), 1);
    EXPECT_NE(FindWeaponDesc("BT_ARROW", 0), nullptr) << "letter case does not count";
    EXPECT_NE(FindWeaponDesc("bt_arrow", 2), nullptr);
    EXPECT_EQ(FindWeaponDesc("bt_arrow", -1), nullptr);
    EXPECT_EQ(FindWeaponDesc("bt_arrow", 3), nullptr);
    // Entry 0 of the table is unused and has an empty name, so a plain comparison would match it
    // at each level.
    for (int level = 0; level < kWeaponLevels; ++level)
        EXPECT_EQ(FindWeaponDesc("", level), nullptr) << "an empty name is no weapon";
}

}  // namespace
