// The demo episode's creature types load from the demo archive as an episode start loads
// them, and its creatures can be created and stand on a floor.
#include <cstdio>
#include <filesystem>

#include "ScreenTestFixture.h"
#include "game/CreatureTypes.h"
#include "game/Level.h"

namespace {

const std::string kArchive = std::string(KR_BINARY_DIR) + "/demo/kestrunde2/KR2.dat";

// Mounts the built archive as the one data source and starts graphics, since the animation sets
// load real pictures here. The archive comes from a separate build step, so the tests are skipped
// when it is absent.
class DemoCreatures : public ::testing::Test {
protected:
    gfxtest::LoggedFolder folder;
    void SetUp() override {
        if (!std::filesystem::exists(kArchive))
            GTEST_SKIP() << "demo archive not built";
        // Sources left by an earlier test could otherwise answer for files the archive lacks.
        DataSources.Clear();
        ASSERT_TRUE(MountDataArchive(kArchive.c_str(), "DATA\\", 1));
        ASSERT_NE(gfxtest::StartGraphics(), nullptr);
    }
    // Runs after a skipped SetUp too, so each call has to cope with nothing having been loaded.
    // Creatures go before their levels, and the animation sets before the graphics that their
    // surfaces depend on.
    void TearDown() override {
        FreeHeroCreature();
        FreeAllLevelCreatures();
        FreeAllLevels();
        ReleaseCreatureAnimations();
        HeroTypeToLoad = 0;
        Graphics::Release();
        DataSources.Clear();
    }
};

TEST_F(DemoCreatures, CastleLoadsTheOrcAndTheHero) {
    HeroTypeToLoad = 1;
    ASSERT_EQ(LoadCreatures("Levels\\Castle\\Monsters.ini"), 1);
    const std::string& log = folder.log();
    EXPECT_EQ(log.find("Error loading animation file"), std::string::npos) << log;
    // Of the two dwarves only the one in HeroTypeToLoad is loaded.
    EXPECT_NE(log.find("Skip creature: Dwarf2\n"), std::string::npos);
    EXPECT_EQ(TypeHitPoints[3], 60);
    EXPECT_EQ(TypeHitPoints[1], 100);
    EXPECT_EQ(CreatureAnimations[1].height, 60);
    EXPECT_EQ(CreatureAnimations[3].height, 44);
    EXPECT_GT(CreatureAnimations[3].FindAnimation("Strike1"), 0);
    EXPECT_STREQ(DefaultWeapons[3].slots[0].name, "bt_club");
    EXPECT_STREQ(DefaultWeapons[1].slots[0].name, "bt_axe");
    EXPECT_EQ(FireOffsetY[1], -30);

    LevelTable[0] = std::make_unique<Level>(0);
    Creature* hero = CreateCreature(0, 0, 100, 200, 1, 1);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->width, 30);
    EXPECT_EQ(hero->height, 60);
    Surface* surface = nullptr;
    platform::Rect rect{};
    // Think chooses the animation and stores it in hero->anim; GetFrame then turns that state into
    // a sheet and a rectangle, so the order matters.
    hero->Think(CreatureAnimations[1]);  // idle: "Stay"
    hero->GetFrame(hero->anim, &surface, &rect);
    EXPECT_NE(surface, nullptr);
    // The picture cell is 48 wide while the hero's body is 30: drawing and collision sizes are
    // separate.
    EXPECT_EQ(rect.right - rect.left, 48);
}

// Both heroes have what the hero's think asks for: the animations the root think picks
// with the first slot, and a strike whose last frame ends the strike.
TEST_F(DemoCreatures, BothHeroesStrikeToAnEndAndHaveTheirMoveAnimations) {
    for (int type : {1, 2}) {
        // Loads the type directly, without a Monsters.ini, so both heroes can be checked in one
        // test.
        ASSERT_EQ(LoadCreatureType(type), 1) << type;
        AnimationSet& set = CreatureAnimations[static_cast<std::size_t>(type)];
        for (const char* name : {"Stay", "Jump", "Fall"})
            EXPECT_GT(set.FindAnimation(name), 0) << type << " " << name;
        // Every belt slot: a strike that never ended would freeze the hero on the ground.
        for (int slot = 1; slot <= 6; ++slot) {
            // The slot number becomes part of the name, from Stay1 and Go1 up to Stay6 and Go6.
            for (const char* form : {"Stay%d", "Go%d"}) {
                char name[16];
                std::snprintf(name, sizeof name, form, slot);
                EXPECT_GT(set.FindAnimation(name), 0) << type << " " << name;
            }
            char strike[16];
            std::snprintf(strike, sizeof strike, "Strike%d", slot);
            AnimationState state{};
            state.animation = set.FindAnimation(strike);
            ASSERT_GT(state.animation, 0) << type << " " << strike;
            // Frame 2 must carry the event that ends the strike, and frame 1 none, or the strike
            // would break off early.
            state.frame = 2;
            EXPECT_STREQ(set.GetFrameRecord(state)->name, "StrikeEnd") << type << " " << strike;
            state.frame = 1;
            EXPECT_STREQ(set.GetFrameRecord(state)->name, "") << type << " " << strike;
        }
    }
}

// The second episode loads every monster species, each with the animations and frame
// events its think asks for, and a picture for each frame.
TEST_F(DemoCreatures, TheForestLoadsEverySpeciesWithItsOwnAnimations) {
    HeroTypeToLoad = 1;
    ASSERT_EQ(LoadCreatures("Levels\\Forest\\Monsters.ini"), 1);
    const std::string& log = folder.log();
    EXPECT_EQ(log.find("Error loading animation file"), std::string::npos) << log;
    EXPECT_EQ(log.find("default weapon absent"), std::string::npos) << log;
    // Tells whether some frame of the named animation fires the event. A missing animation is
    // always false. An empty event asks just for the animation to exist: even if each frame has an
    // event of its own, the last line returns true.
    auto hasEvent = [](const AnimationSet& set, const char* name, const char* event) {
        const int index = set.FindAnimation(name);
        if (index == 0)
            return false;
        for (int f = 0; f < set.animations[index].frameCount; ++f)
            if (std::string(set.animations[index].frames[f].event.name) == event)
                return true;
        return event[0] == '\0';
    };
    // Types 1 and 2 are the heroes and 3 is the orc, which the Castle test covers.
    for (int type = 4; type <= 23; ++type) {
        if (type == 6)
            continue;  // the Castle's bat
        SCOPED_TRACE(CreatureTypeNames[type]);
        const AnimationSet& set = CreatureAnimations[static_cast<std::size_t>(type)];
        EXPECT_GT(set.height, 0);
        // A lower bound, so a species may have more cells than the common moves need.
        EXPECT_GE(set.surfaces[0].cellsLoaded, 10);
        EXPECT_NE(DefaultWeapons[static_cast<std::size_t>(type)].slots[0].name[0], '\0');
        EXPECT_TRUE(hasEvent(set, "Strike1", "StrikeHit"));
        EXPECT_TRUE(hasEvent(set, "Strike1", "StrikeEnd"));
        for (const char* name : {"Stay1", "Go1", "Stay2", "Go2", "Jump", "Fall"})
            EXPECT_GT(set.FindAnimation(name), 0) << name;
    }
    // Animations and events that single species need beyond the common set checked above. An
    // animation with several events has one row for each, and an empty event means that its
    // presence is enough.
    const struct {
        int type;
        const char* animation;
        const char* event;
    } own[] = {
        {8, "Wait", ""},
        {8, "RISE", "RiseEnd"},
        {8, "Down", "DownEnd"},
        {13, "Go1", "GoBegin"},
        {17, "EMPTY", ""},
        {17, "EYE_RISE", "END_EYE_RISE"},
        {17, "EYE_LOOK", "BEGIN_EYE_LOOK"},
        {17, "EYE_LOOK", "SEEK"},
        {17, "EYE_LOOK", "END_EYE_LOOK"},
        {17, "EYE_DOWN", "END_EYE_DOWN"},
        {17, "RISE", "END_RISE"},
        {17, "DOWN", "END_DOWN"},
        {19, "Stay1", "StrikeHit"},
        {19, "Stay1", "End"},
        {19, "Stay2", "StrikeEnd"},
        {19, "Stay2", "End"},
        {19, "Explode", "StrikeHit"},
        {19, "Explode", "End"},
        {22, "Jump0", ""},
        {22, "Jump1", ""},
        {22, "Jump2", ""},
        {22, "Jump3", ""},
        {22, "Block", ""},
    };
    for (const auto& o : own)
        EXPECT_TRUE(
            hasEvent(CreatureAnimations[static_cast<std::size_t>(o.type)], o.animation, o.event))
            << CreatureTypeNames[o.type] << " " << o.animation << " " << o.event;

    // Each species stands on a floor and shows a picture.
    LevelTable[0] = std::make_unique<Level>(0);
    // Unlike the first loop, this one includes type 6.
    for (int type = 4; type <= 23; ++type) {
        SCOPED_TRACE(CreatureTypeNames[type]);
        Creature* c = CreateCreature(0, 0, 400, 300, type, 1);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->height, CreatureAnimations[static_cast<std::size_t>(type)].height);
        AnimationState state{};
        // Advance starts the empty state on Stay1, so that GetFrame has an animation to draw from.
        CreatureAnimations[static_cast<std::size_t>(type)].Advance(state, "Stay1");
        Surface* surface = nullptr;
        platform::Rect rect{};
        c->GetFrame(state, &surface, &rect);
        EXPECT_NE(surface, nullptr);
        // Empties the level before the next species, which also ends the life of c.
        FreeAllLevelCreatures();
    }
}

}  // namespace
