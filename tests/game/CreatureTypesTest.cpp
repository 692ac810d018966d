// Creature types: loading the episode's types from Monsters.ini, their hit points, animation
// sets, default weapons and shot offsets, and the creature factory.
#include <gtest/gtest.h>

#include <string>

#include "LevelFixtures.h"
#include "game/CreatureTypes.h"
#include "game/Level.h"

namespace {

// Type numbers index the per-type tables such as TypeHitPoints, DefaultWeapons and
// CreatureAnimations. Types 1 and 2 are the heroes Dwarf1 and Dwarf2, which are chosen through
// HeroTypeToLoad.
constexpr int kOrc = 3, kBat = 6, kGolem = 21;

// The smallest animation file these tests need. WIDTH and HEIGHT differ from the bitmap's 32 by
// 48, so a creature measuring 20 by 40 must have taken its size from them. Finding Stay1 later
// tells a loaded set from a released one.
const char* const kSmallAnim =
    "*PARAMS\n{\n\t*BITMAP_SIZE 32, 48\n\t*WIDTH 20\n\t*HEIGHT 40\n}\n"
    "*ANIMATION Stay1\n{\n\t*FRAME None, 0, 100\n}\n";

// The type tables, the level table and the hero are globals shared by the whole test program, so
// they are reset on both sides of each test. A test then neither sees leftovers from an earlier
// one nor leaves its own behind.
class CreatureTypesTest : public levelfixtures::EpisodeFixture {
protected:
    void SetUp() override {
        EpisodeFixture::SetUp();
        ResetTypes();
    }
    // Mirrors SetUp: the creatures and levels go first, while what the base fixture set up is
    // still in place.
    void TearDown() override {
        ResetTypes();
        EpisodeFixture::TearDown();
    }
    // Creatures are freed before the levels because each one points back at its level through
    // pParentLevel. The hero needs its own call, since it sits in HeroCreature and not in a
    // level's slots.
    static void ResetTypes() {
        FreeHeroCreature();
        FreeAllLevelCreatures();
        FreeAllLevels();
        ReleaseCreatureAnimations();
        TypeHitPoints.fill(0);
        DefaultWeapons.fill(WeaponBelt{});
        FireOffsetX.fill(0);
        FireOffsetY.fill(0);
        // With the path emptied, LoadCreatures(nullptr) cannot pick up the file remembered from an
        // earlier test.
        MonstersIniPath[0] = 0;
        HeroTypeToLoad = 0;
        // A null builder returns the type to the factory's default creature. Counting starts at 1
        // because 0 is not a creature type.
        for (int t = 1; t < kCreatureTypeCount; ++t) SetCreatureBuilder(t, nullptr);
    }
    // Passing null for anim or weapons leaves that file out, which is how the tests stage a
    // missing Creature.ini or Defweapon.ini.
    void WriteType(const std::string& folder, const char* anim, const char* weapons) {
        if (anim)
            Write("Creatures\\" + folder + "\\Creature.ini", anim);
        if (weapons)
            Write("Creatures\\" + folder + "\\Defweapon.ini", weapons);
    }
    // Levels are stored row by row, so map position (3, 2) lives at 3 + 2 * kMapColumns. Calling
    // this again for the same position destroys the earlier Level, and references to it must not
    // be used afterwards.
    Level& MakeLevel(int column, int row) {
        auto& entry = LevelTable[static_cast<std::size_t>(column + row * kMapColumns)];
        entry = std::make_unique<Level>(column + row * kMapColumns);
        return *entry;
    }
};

TEST_F(CreatureTypesTest, LoadsTheListedTypesAndTheHeroFieldByField) {
    // Golem's 2 shows that the value is a switch and not a count of 1. Dwarf2 is absent here and
    // loads just because HeroTypeToLoad names it.
    Write("Levels\\Castle\\Monsters.ini", "[Monsters]\nOrc = 1\nBat = 0\n-bb-\\Golem = 2\n");
    // Dwarf2 has no entry, so its hit points must come from the default of 100.
    Write("Creatures\\CreaturesHP.ini", "[Hit points]\nOrc = 60\n-bb-\\Golem = 900\n");
    WriteType("Dwarf2", kSmallAnim, "*DEFAULT_WEAPON\n{\n\t*SLOT1 bt_axe\n}\n");
    // One file covers the parser's variations: a section to ignore, keywords in either case, a
    // comma, a tab and a space before the level, an empty slot, a name too long for its field, a
    // negative offset and an unknown key.
    WriteType("Orc", kSmallAnim,
              "*weapon_note ignored\n*default_weapon\n{\n"
              "\t*slot1 bt_club, 3\n"
              "\t*SLOT2\tbt_bow\t2\n"
              "\t*SLOT3 \n"
              "\t*SLOT6 bt_a_name_that_is_far_longer_than_the_field 4\n"
              "\t*OFFSETX 12\n\t*offsety -30\n\t*COLOUR red\n}\n");
    // Bat gets a valid animation file, so its zero height below can only come from being listed
    // with 0, not from a failed load.
    WriteType("Bat", kSmallAnim, nullptr);
    WriteType("-bb-\\Golem", kSmallAnim, nullptr);
    HeroTypeToLoad = 2;

    ASSERT_EQ(LoadCreatures("Levels\\Castle\\Monsters.ini"), 1);
    EXPECT_STREQ(MonstersIniPath, "Levels\\Castle\\Monsters.ini");

    EXPECT_EQ(TypeHitPoints[kOrc], 60);
    EXPECT_EQ(TypeHitPoints[kGolem], 900) << "bosses are listed with their folder prefix";
    EXPECT_EQ(TypeHitPoints[2], 100) << "default hit points";
    EXPECT_EQ(TypeHitPoints[kBat], 0) << "a type listed with 0 is skipped";
    EXPECT_EQ(CreatureAnimations[kOrc].height, 40);
    EXPECT_EQ(CreatureAnimations[kOrc].width, 20);
    EXPECT_EQ(CreatureAnimations[kBat].height, 0);

    const WeaponBelt& orc = DefaultWeapons[kOrc];
    EXPECT_EQ(orc.currentSlot, 0);
    // SLOT1 in the file is slots[0] in the belt; the numbers in the file start at 1.
    EXPECT_STREQ(orc.slots[0].name, "bt_club");
    EXPECT_EQ(orc.slots[0].level, 3);
    EXPECT_STREQ(orc.slots[1].name, "bt_bow");
    EXPECT_EQ(orc.slots[1].level, 1) << "the value ends at the tab before the level";
    EXPECT_EQ(orc.slots[2].level, 0) << "a slot without a word stays empty";
    EXPECT_STREQ(orc.slots[2].name, "");
    // The copy stops at 31 characters, and the level after the overlong name is still read: 4 is
    // found and lowered to 3.
    EXPECT_STREQ(orc.slots[5].name, "bt_a_name_that_is_far_longer_th") << "31 characters";
    EXPECT_EQ(orc.slots[5].level, 3) << "held to the three weapon levels";
    for (const BeltSlot& s : orc.slots) {
        EXPECT_EQ(s.isItem, 0);
        EXPECT_EQ(s.ammo, 0);
        EXPECT_EQ(s.nextFireTime, 0u);
    }
    EXPECT_EQ(FireOffsetX[kOrc], 12);
    EXPECT_EQ(FireOffsetY[kOrc], -30);
    EXPECT_STREQ(DefaultWeapons[2].slots[0].name, "bt_axe");
    EXPECT_EQ(DefaultWeapons[2].slots[0].level, 1) << "a name alone gives level 1";

    EXPECT_NE(log.find("Loading animation and weapon for creatures...\n"), std::string::npos);
    EXPECT_NE(log.find("Skip creature: Bat\n"), std::string::npos);
    // Dwarf1 is neither listed nor the chosen hero, so it is skipped like an unlisted monster.
    EXPECT_NE(log.find("Skip creature: Dwarf1\n"), std::string::npos);
    EXPECT_NE(log.find("Loading creature: Orc\n"), std::string::npos);
    EXPECT_NE(log.find("Default HP: 60\n"), std::string::npos);
    EXPECT_NE(log.find("Height = 40\n"), std::string::npos);
    // A missing Defweapon.ini is just a warning: Golem still got its 900 hit points above.
    EXPECT_NE(log.find("Warning: default weapon absent for creature -bb-\\Golem\n"),
              std::string::npos);
}

TEST_F(CreatureTypesTest, MissingFilesFailOrAreLoggedAndSkipped) {
    // No Monsters.ini: failure, nothing read.
    EXPECT_EQ(LoadCreatures("Levels\\Castle\\Monsters.ini"), 0);
    // No CreaturesHP.ini.
    Write("Levels\\Castle\\Monsters.ini", "[Monsters]\nOrc = 1\nSkeleton = 1\n");
    // Emptying the log first makes sure that a line found afterwards was written by the next call.
    log.clear();
    EXPECT_EQ(LoadCreatures("Levels\\Castle\\Monsters.ini"), 0);
    EXPECT_NE(log.find("Can't find 'Creatures\\CreaturesHP.ini' file\n"), std::string::npos);
    // A type without its animation file is logged and the rest still load.
    Write("Creatures\\CreaturesHP.ini", "[Hit points]\n");
    WriteType("Skeleton", kSmallAnim, "*DEFAULT_WEAPON\n{\n*SLOT1 bt_bone\n}\n");
    log.clear();
    // Both earlier calls returned 0, yet the path they were given is still remembered. The load
    // succeeds although Orc fails, because no hero type is chosen and a failing monster does not
    // count.
    EXPECT_EQ(LoadCreatures(nullptr), 1) << "the remembered path is used again";
    EXPECT_NE(log.find("Error loading animation file 'Orc'\n"), std::string::npos);
    // Asked for directly, the same type does report its failure, unlike the load of the whole
    // list.
    EXPECT_EQ(LoadCreatureType(kOrc), 0);
    EXPECT_EQ(CreatureAnimations[5].height, 40);
    EXPECT_STREQ(DefaultWeapons[5].slots[0].name, "bt_bone");
    // A Defweapon.ini that disappears keeps the weapons read before.
    std::remove((dir / "Creatures/Skeleton/Defweapon.ini").c_str());
    // The 0 reports the missing file, but the belt is not cleared on that path, so the next line
    // still finds bt_bone.
    EXPECT_EQ(LoadDefaultWeapons(5), 0);
    EXPECT_STREQ(DefaultWeapons[5].slots[0].name, "bt_bone");
    // Valid types run from 1 to kCreatureTypeCount - 1; these two calls try the numbers just
    // outside.
    EXPECT_EQ(LoadCreatureType(0), 0);
    EXPECT_EQ(LoadCreatureType(kCreatureTypeCount), 0);
}

// A name without a level gives 1, and a level outside 0 to 3 is moved to the nearer end and
// logged. So 7 becomes 3 with a log line, -2 becomes 0 with one, and a plain 0 is kept silently.
// After a tab the level is not read at all, which leaves 1.
TEST_F(CreatureTypesTest, SlotLevelsAreHeldToTheWeaponLevels) {
    struct Row {
        const char* value;
        const char* name;
        int level;
        bool logged;
    } rows[] = {{"bt_axe", "bt_axe", 1, false},           {"bt_axe, 3", "bt_axe", 3, false},
                {"bt_axe 2", "bt_axe", 2, false},         {"bt_axe 7", "bt_axe", 3, true},
                {"bt_axe\t2", "bt_axe", 1, false},        {"bt_axe -2", "bt_axe", 0, true},
                {"bt_axe 0", "bt_axe", 0, false},         {"   ", "", 0, false},
                {"bt_axe 99999999999", "bt_axe", 3, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value);
        const std::string text = std::string("*DEFAULT_WEAPON\n{\n*SLOT4 ") + r.value + "\n}\n";
        // A fresh belt for each row, so that a value left by the row before cannot pass for a
        // parsed one.
        WeaponBelt belt;
        std::int32_t ox = 0, oy = 0;
        log.clear();
        ASSERT_TRUE(ParseDefaultWeapons(text.c_str(), belt, ox, oy));
        EXPECT_STREQ(belt.slots[3].name, r.name);
        EXPECT_EQ(belt.slots[3].level, r.level);
        // Compared in both directions: a corrected level must be logged, and one already in range
        // must not be.
        EXPECT_EQ(log.find("SLOT4 level") != std::string::npos, r.logged) << log;
    }
}

// The hero is the one type a level cannot start without, so its failure decides the result, while
// the listed monsters are loaded regardless.
TEST_F(CreatureTypesTest, AHeroTypeThatFailsToLoadFailsTheLoad) {
    Write("Levels\\Castle\\Monsters.ini", "[Monsters]\nOrc = 1\nBat = 1\n");
    Write("Creatures\\CreaturesHP.ini", "[Hit points]\n");
    WriteType("Orc", kSmallAnim, nullptr);
    HeroTypeToLoad = 1;  // no "Creatures\Dwarf1\Creature.ini"
    EXPECT_EQ(LoadCreatures("Levels\\Castle\\Monsters.ini"), 0);
    EXPECT_NE(log.find("Error loading animation file 'Dwarf1'\n"), std::string::npos);
    EXPECT_GT(CreatureAnimations[kOrc].FindAnimation("Stay1"), 0) << "the other types load";
    // Another type that fails is only skipped.
    WriteType("Dwarf1", kSmallAnim, nullptr);
    EXPECT_EQ(LoadCreatures(nullptr), 1);
    // FindAnimation answers 0 for a name it does not have, so real animations have indices above
    // 0. Bat still has no files here.
    EXPECT_EQ(CreatureAnimations[kBat].FindAnimation("Stay1"), 0);
}

// The name -bb-\Golem is also the beginning of -bb-\Golem2, so a search for part of a key would
// wrongly load type 23. All three folders hold valid files, which leaves the key match as the one
// thing that decides.
TEST_F(CreatureTypesTest, MonstersIniKeysAreWholeFolderNamesInTheirOwnCase) {
    Write("Levels\\Castle\\Monsters.ini", "[Monsters]\n-bb-\\Golem = 1\norc = 1\n");
    Write("Creatures\\CreaturesHP.ini", "[Hit points]\n");
    for (const char* folder : {"-bb-\\Golem", "-bb-\\Golem2", "Orc"})
        WriteType(folder, kSmallAnim, nullptr);
    ASSERT_EQ(LoadCreatures("Levels\\Castle\\Monsters.ini"), 1);
    // A released set keeps its sizes: whether it was loaded shows in its animations.
    EXPECT_GT(CreatureAnimations[kGolem].FindAnimation("Stay1"), 0);
    EXPECT_EQ(CreatureAnimations[23].FindAnimation("Stay1"), 0) << "Golem2 is not listed";
    EXPECT_EQ(CreatureAnimations[kOrc].FindAnimation("Stay1"), 0) << "the letter case differs";
}

TEST_F(CreatureTypesTest, MonstersIniWithoutTheSectionLoadsOnlyTheHero) {
    Write("Levels\\Castle\\Monsters.ini", "[Other]\nOrc = 1\n");
    Write("Creatures\\CreaturesHP.ini", "[Hit points]\nDwarf1 = 150\n");
    WriteType("Dwarf1", kSmallAnim, nullptr);
    WriteType("Orc", kSmallAnim, nullptr);
    HeroTypeToLoad = 1;
    ASSERT_EQ(LoadCreatures("Levels\\Castle\\Monsters.ini"), 1);
    EXPECT_EQ(TypeHitPoints[1], 150);
    EXPECT_EQ(TypeHitPoints[kOrc], 0);
    EXPECT_NE(log.find("Skip creature: Orc\n"), std::string::npos);
}

TEST_F(CreatureTypesTest, CreateCreatureCopiesTheTypeAndFillsTheLevelSlots) {
    Write("Creatures\\CreaturesHP.ini", "[Hit points]\nOrc = 70\n");
    Write("Levels\\Castle\\Monsters.ini", "[Monsters]\nOrc = 1\n");
    WriteType("Orc", kSmallAnim,
              "*DEFAULT_WEAPON\n{\n*SLOT2 bt_club 2\n*OFFSETX 5\n*OFFSETY -7\n}\n");
    ASSERT_EQ(LoadCreatures("Levels\\Castle\\Monsters.ini"), 1);

    EXPECT_EQ(CreateCreature(3, 2, 100, 200, kOrc, 1), nullptr) << "level not loaded";
    Level& level = MakeLevel(3, 2);
    // Types 0 and 24 lie on either side of the valid range. The level exists by now, so the type
    // alone causes the refusal.
    EXPECT_EQ(CreateCreature(3, 2, 100, 200, 0, 1), nullptr);
    EXPECT_EQ(CreateCreature(3, 2, 100, 200, 24, 1), nullptr);
    // Positions off the map build nothing.
    MakeLevel(0, 0);
    // Column and row must be checked separately, before they are combined: (-1, 2) gives 2 *
    // kMapColumns - 1, which is a valid index but belongs to the last column of row 1.
    for (const auto& [mapX, mapY] : {std::pair{-1, 2}, {80, 0}, {0, -1}, {0, 40}, {79, 40}})
        EXPECT_EQ(CreateCreature(mapX, mapY, 100, 200, kOrc, 1), nullptr) << mapX << "," << mapY;
    // Level 0 was made so that a bad position pulled back to the map's first cell would show up
    // here as a creature.
    EXPECT_EQ(LevelCreatures(*LevelTable[0]).front(), nullptr);

    Creature* orc = CreateCreature(3, 2, 100, 200, kOrc, 1);
    ASSERT_NE(orc, nullptr);
    EXPECT_EQ(LevelCreatures(level)[0].get(), orc);
    EXPECT_EQ(orc->pParentLevel, &level);
    EXPECT_EQ(orc->x, 100);
    EXPECT_EQ(orc->y, 200);
    EXPECT_EQ(orc->direction, 1);
    EXPECT_EQ(orc->hp, 70.0f);
    EXPECT_EQ(orc->maxHp, 70.0f);
    EXPECT_EQ(orc->width, 20);
    EXPECT_EQ(orc->height, 40);
    EXPECT_EQ(orc->fireOffsetX, 5);
    EXPECT_EQ(orc->fireOffsetY, -7);
    EXPECT_STREQ(orc->weapons.slots[1].name, "bt_club");
    EXPECT_EQ(orc->weapons.slots[1].level, 2);
    // None of the files written above names this weapon, so creating the creature must supply the
    // special belt itself.
    EXPECT_STREQ(orc->specialBelt.slots[0].name, "bt_stardance");
    EXPECT_EQ(orc->specialBelt.slots[0].ammo, 9999999);
    EXPECT_EQ(orc->spawnX, -1);
    EXPECT_EQ(orc->side, 1);
    EXPECT_EQ(orc->walker, 1);
    EXPECT_EQ(orc->hazardImmune, 1);
    EXPECT_EQ(orc->checkHead, 1);
    EXPECT_EQ(orc->readyToFire, 1);
    EXPECT_EQ(orc->alive, 1);
    EXPECT_STREQ(orc->idleAnimation, "Stay");

    // 31 more fill the level; the 33rd is refused.
    for (int i = 1; i < 32; ++i) ASSERT_NE(CreateCreature(3, 2, i, 200, kOrc, 0), nullptr) << i;
    EXPECT_EQ(CreateCreature(3, 2, 50, 200, kOrc, 0), nullptr);
    // The hero takes no slot, and a new hero replaces the old one.
    Creature* hero = CreateCreature(3, 2, 10, 20, 1, 1);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(HeroCreature, hero);
    Creature* second = CreateCreature(3, 2, 30, 40, 2, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(HeroCreature, second);
    EXPECT_EQ(second->type, 2);
}

TEST_F(CreatureTypesTest, RegisteredBuildersMakeTheTypesClass) {
    struct Marked : Creature {
        explicit Marked(int t) : Creature(t) { speed = 7.0f; }
    };
    // The return type is spelled out because make_unique gives a pointer to Marked, while a
    // builder must hand back one to Creature. ResetTypes removes the builder after the test.
    SetCreatureBuilder(
        kBat, [](int t) -> std::unique_ptr<Creature> { return std::make_unique<Marked>(t); });
    MakeLevel(0, 0);
    Creature* bat = CreateCreature(0, 0, 1, 1, kBat, 0);
    ASSERT_NE(bat, nullptr);
    // The speed set in the constructor has to survive whatever CreateCreature fills in afterwards.
    // Bat's files were never loaded, so a level and a valid type are enough to create one.
    EXPECT_EQ(bat->speed, 7.0f);
    EXPECT_NE(dynamic_cast<Marked*>(bat), nullptr);
}

TEST_F(CreatureTypesTest, DeactivationReleasesAndActivationReloadsFromTheRememberedFile) {
    Write("Levels\\Castle\\Monsters.ini", "[Monsters]\nOrc = 1\n");
    Write("Creatures\\CreaturesHP.ini", "[Hit points]\nOrc = 60\n");
    WriteType("Orc", kSmallAnim, nullptr);
    ASSERT_EQ(LoadCreatures("Levels\\Castle\\Monsters.ini"), 1);
    ASSERT_GT(CreatureAnimations[kOrc].FindAnimation("Stay1"), 0);
    ActivateCreatureResources(0);
    EXPECT_EQ(CreatureAnimations[kOrc].FindAnimation("Stay1"), 0);
    // Changing the file between release and reload tells the two sources apart: 60 would be the
    // old table value, 65 can only come from reading again.
    Write("Creatures\\CreaturesHP.ini", "[Hit points]\nOrc = 65\n");
    ActivateCreatureResources(1);
    EXPECT_GT(CreatureAnimations[kOrc].FindAnimation("Stay1"), 0);
    EXPECT_EQ(TypeHitPoints[kOrc], 65) << "read again from its files";
}

}  // namespace
