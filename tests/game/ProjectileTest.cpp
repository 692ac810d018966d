// Projectiles on a small hand-made level: the movements over frames, hits on creatures and
// walls, the hit effects, each fire pattern's shots and the table's limit. Weapons are
// described in memory; their shot frames are 16 x 16.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Log.h"
#include "Engine/Particles.h"
#include "Engine/Random.h"
#include "game/Creature.h"
#include "game/GameState.h"
#include "game/Items.h"
#include "game/Level.h"
#include "game/Lighting.h"
#include "game/Projectile.h"
#include "game/ProjectileBehaviours.h"
#include "game/Weapons.h"
#include "platform/Clock.h"

namespace {

// Records the damage it takes instead of the species' hurt rules.
class Target : public Creature {
public:
    explicit Target(int type) : Creature(type) {
        // The position is the middle of the feet, so a y of 220 with this height puts the body's
        // middle at y 200, the height at which the hit tests place their shots.
        width = 20;
        height = 40;
    }
    // The base method is not called, so a target survives any number of hits and the length of
    // hurts is the number of hits taken.
    void Hurt(float damage) override { hurts.push_back(damage); }
    std::vector<float> hurts;
};

// These index WeaponNames from 1, because a weaponIndex of 0 marks a free slot in the projectile
// table.
constexpr int kTestWeapon = 1;   // "bt_crescent"
constexpr int kOtherWeapon = 2;  // "bt_fireball"

// Much of what the tests touch is global: the level table, weapon descriptions, shots, particles
// and the random sequence. SetUp therefore rebuilds this state for each test, and TearDown empties
// what would outlive it.
class ProjectileTest : public ::testing::Test {
protected:
    Level* level = nullptr;
    std::string log;

    void SetUp() override {
        // The sink captures this, so TearDown must remove it before the fixture is destroyed.
        LogSetDebugSinkForTest([this](const char* text) { log += text; });
        LevelTable[0] = std::make_unique<Level>(0);
        // LevelTable owns the level; this pointer and CurrentLevel only borrow it until
        // FreeAllLevels runs.
        level = LevelTable[0].get();
        CurrentLevel = level;
        level->BuildCollisionGrid();
        GameState = GameStateRecord{};
        GameFrameCounter = 1;
        // A fixed seed makes the random spreads and positions the same on every run.
        SeedRand(7);
        ClearProjectiles();
        ClearParticles();
        for (int i = 1; i <= kWeaponCount; ++i) {
            // No weapon pictures are loaded, so the frame size is set by hand. It gives a shot a
            // 16 x 16 box reaching 8 pixels from its middle, which the landing height and the hit
            // tests rely on.
            WeaponAnimations[i].frameWidth = 16;
            WeaponAnimations[i].frameHeight = 16;
        }
        Describe(kTestWeapon, "straight", "direct", 2.0f, 400.0f);
        Describe(kOtherWeapon, "straight", "direct", 2.0f, 400.0f);
        // The explode effect and the storm pattern spawn further weapons by name, so those need a
        // description as well as the two test weapons.
        for (const char* name : {"bt_storm1", "bt_storm2", "bt_storm3", "bt_explode", "bt_ice",
                                 "bt_hammer", "bt_storm", "bt_storm99"})
            Describe(IndexOf(name), "straight", "direct", 2.0f, 400.0f);
    }
    void TearDown() override {
        // Shots can point at the creature that fired them, so they go before the creatures, and
        // the creatures go before the levels that hold them. The log sink is removed last, so
        // messages from these calls still have a valid string to go to.
        ClearProjectiles();
        ReleaseWeapons();
        for (int i = 1; i <= kWeaponCount; ++i) {
            WeaponAnimations[i].frameWidth = 0;
            WeaponAnimations[i].frameHeight = 0;
        }
        FreeHeroCreature();
        FreeAllLevelCreatures();
        FreeAllLevels();
        CurrentLevel = nullptr;
        LogSetDebugSinkForTest(nullptr);
    }

    // Gives 0, the number of no weapon, when the name is not in the table.
    static int IndexOf(const char* name) {
        for (int i = 1; i <= kWeaponCount; ++i)
            if (std::strcmp(WeaponNames[i], name) == 0)
                return i;
        return 0;
    }
    // Rewrites the weapon's first description from defaults, so flags and effects set by an
    // earlier call are gone; the returned reference lets a test change more fields. p1 goes to
    // both the movement and the fire pattern, p2 to the pattern alone. With speed 2 and range 400
    // a shot lives 400 / (2 x 2) = 100 frames.
    static WeaponDesc& Describe(int index, const char* movement, const char* pattern, float speed,
                                float range, int p1 = 0, int p2 = 0) {
        WeaponDesc& d = WeaponDescs[index][0];
        d = WeaponDesc{};
        std::strcpy(d.name, WeaponNames[index]);
        d.weaponIndex = index;
        d.strength = 5;
        d.speed = speed;
        d.range = range;
        d.reloadTime = 300;
        std::strcpy(d.movement.name, movement);
        d.movement.param1 = p1;
        std::strcpy(d.moveStart.name, pattern);
        d.moveStart.param1 = p1;
        d.moveStart.param2 = p2;
        std::strcpy(d.hitEffect.name, "flash");
        return d;
    }
    // Columns c0..c1 and rows r0..r1 become solid.
    void Wall(int c0, int r0, int c1, int r1) {
        // Takes the first unused element. Both ends are included and a cell is 16 pixels: column
        // 20 alone with rows 0 to 33 gives x 320, width 16 and height 544. Collisions are looked
        // up in the grid, so it is rebuilt once the element is set.
        for (ElementInstance& e : level->elements) {
            if (e.flags & kInstanceInUse)
                continue;
            e.flags = kInstanceInUse | kInstanceSolid;
            e.x = c0 * 16;
            e.y = r0 * 16;
            e.width = (c1 - c0 + 1) * 16;
            e.height = (r1 - r0 + 1) * 16;
            level->BuildCollisionGrid();
            return;
        }
        FAIL() << "no free element";
    }
    // Puts a creature of type 5 into the first free slot, by default on side 1, the side opposed
    // to the hero's 0. The slot takes ownership; the returned reference stays good until the
    // level's creatures are freed, since moving the unique_ptr does not move the creature.
    Target& AddMonster(int x, int y, int side = 1) {
        for (auto& slot : level->creatures) {
            if (slot)
                continue;
            auto c = std::make_unique<Target>(5);
            c->x = x;
            c->y = y;
            c->side = side;
            c->pParentLevel = level;
            Target& ref = *c;
            slot = std::move(c);
            return ref;
        }
        // FAIL() works only in a function returning void, so a full level is reported by an
        // exception, which GoogleTest counts as a failure.
        throw std::runtime_error("level full");
    }
    Target& AddHero(int x, int y) {
        auto hero = std::make_unique<Target>(1);
        hero->x = x;
        hero->y = y;
        hero->side = 0;
        hero->pParentLevel = level;
        // The creature's own clock. The slowing test measures from it: a hit at 5000 slows until
        // 6000.
        hero->now = 5000;
        Target& ref = *hero;
        SetHeroCreature(std::move(hero));
        return ref;
    }
    // Spawns directly from the weapon's first description, without a fire pattern, belt or reload.
    // The result is null when the table is full.
    static Projectile* Shot(float x, float y, float angle, int side = 0, int index = kTestWeapon) {
        return SpawnProjectile(WeaponNames[index], 0, x, y, angle, side, false);
    }
    static int Flying() {
        int n = 0;
        for (const Projectile& p : Projectiles) n += p.weaponIndex != 0;
        return n;
    }
    // Lists the shots in table order, which is also the order of spawning when the table was empty
    // before. The pointers lead into the global table, so they show later changes to the shots.
    static std::vector<const Projectile*> FlyingOf(int index) {
        std::vector<const Projectile*> out;
        for (const Projectile& p : Projectiles)
            if (p.weaponIndex == index)
                out.push_back(&p);
        return out;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            UpdateProjectiles();
            // No game loop runs here, so the frame number is advanced by hand after each update.
            ++GameFrameCounter;
        }
    }
    // Writes the pattern into the weapon's description and calls its function directly, so belt,
    // reload and ammunition play no part. The shots still move as the last Describe said, whatever
    // the pattern's name. The assertion for an unknown pattern leaves this helper only, not the
    // test that called it.
    static void Fire(const char* pattern, float x, float y, float angle, int p1, int p2,
                     Creature* shooter = nullptr, int side = 0) {
        WeaponDesc& d = WeaponDescs[kTestWeapon][0];
        std::strcpy(d.moveStart.name, pattern);
        d.moveStart.param1 = p1;
        d.moveStart.param2 = p2;
        FirePatternFn fn = FindFirePattern(pattern);
        ASSERT_NE(fn, nullptr) << pattern;
        fn(WeaponNames[kTestWeapon], 0, x, y, angle, side, d.moveStart, shooter);
    }
};

// ---- spawning, flight and the table ----

TEST_F(ProjectileTest, SpawnCopiesTheDescriptionAndNormalisesTheAngle) {
    Projectile* p = Shot(100, 50, -90);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->weaponIndex, kTestWeapon);
    EXPECT_FLOAT_EQ(p->angle, 270.0f);
    EXPECT_EQ(p->lifetime, 100);  // 400 / (2 x 2)
    EXPECT_STREQ(p->movement.name, "straight");
    // Whole turns are taken off: 725 - 2 x 360 = 5.
    EXPECT_FLOAT_EQ(Shot(0, 0, 725)->angle, 5.0f);
    EXPECT_EQ(SpawnProjectile("no_such_weapon", 0, 0, 0, 0, 0, false), nullptr);
    // The second argument picks one of the weapon's descriptions, counted from 0; there is no shot
    // for index 3.
    EXPECT_EQ(SpawnProjectile(WeaponNames[kTestWeapon], 3, 0, 0, 0, 0, false), nullptr);
}

TEST_F(ProjectileTest, TheTableHoldsOneHundredShots) {
    for (int i = 0; i < kProjectileCount; ++i) ASSERT_NE(Shot(100, 100, 0), nullptr) << i;
    EXPECT_EQ(Shot(100, 100, 0), nullptr);
    // Ending shot 40 leaves exactly one free slot in a full table, so the next spawn has to return
    // that very address.
    ApplyHitEffect(Projectiles[40]);
    EXPECT_EQ(Shot(100, 100, 0), &Projectiles[40]);
    ClearProjectiles();
    EXPECT_EQ(Flying(), 0);
}

TEST_F(ProjectileTest, AShotMovesTwoHalfStepsAFrameAndLivesItsLifetime) {
    Projectile* p = Shot(100, 100, 0);
    Frames(1);
    EXPECT_FLOAT_EQ(p->x, 104.0f);
    EXPECT_EQ(p->age, 1);
    // After 100 frames the age equals the lifetime and the shot still flies; it ends on the frame
    // after that.
    Frames(99);
    ASSERT_EQ(p->weaponIndex, kTestWeapon);
    EXPECT_EQ(p->age, 100);
    Frames(1);
    EXPECT_EQ(p->weaponIndex, 0);
}

TEST_F(ProjectileTest, WallsAndBordersEndShots) {
    Wall(20, 0, 20, 33);  // x 320..335
    Projectile* wall = Shot(300, 100, 0);
    // At 4 pixels a frame the shot's middle would be at 320, the wall's left side, after five
    // frames, so it must have met the wall by then.
    Frames(5);
    EXPECT_EQ(wall->weaponIndex, 0);

    // Below the playfield it lives on until y reaches 600.
    Projectile* down = Shot(100, 560, 90);
    Frames(9);  // y 596
    ASSERT_NE(down->weaponIndex, 0);
    // Ten frames of 4 pixels bring y from 560 to exactly 600, where the shot ends.
    Frames(1);
    EXPECT_EQ(down->weaponIndex, 0);

    Describe(kOtherWeapon, "straight", "direct", 20.0f, 4000.0f).flags = kWeaponIgnoreObstacles;
    Projectile* ghost = Shot(300, 100, 0, 0, kOtherWeapon);
    // Speed 20 makes 40 pixels a frame, so x is 300 + 30 x 40 = 1500 here. The lifetime is 4000 /
    // (2 x 20) = 100 frames, so the end within the next 11 frames comes from the distance and not
    // from age.
    Frames(30);  // through the wall and 400 pixels past the right edge
    EXPECT_EQ(ghost->weaponIndex, kOtherWeapon);
    EXPECT_GT(ghost->x, 1200.0f);
    Frames(11);
    EXPECT_EQ(ghost->weaponIndex, 0);
}

TEST_F(ProjectileTest, AnEmptyBlockStopsTheHerosShotsOnly) {
    LevelBlock& block = level->blocks[0];
    block.kind = kBlockEmpty;
    block.state = 1;
    block.x = 400;
    block.y = 100;
    block.width = 32;
    block.height = 32;
    block.hitsLeft = 5;
    // Both shots start at the same spot with the same flight and differ only in side, so the
    // single hit taken from the block, 5 down to 4, belongs to the hero's shot.
    Projectile* mine = Shot(380, 116, 0, 0);
    Projectile* theirs = Shot(380, 116, 0, 1);
    Frames(1);
    EXPECT_EQ(mine->weaponIndex, 0);
    EXPECT_NE(theirs->weaponIndex, 0);
    EXPECT_EQ(block.hitsLeft, 4);
}

TEST_F(ProjectileTest, AShotThatShowsHiddenItemsPopsTheGemsAtIt) {
    Describe(kOtherWeapon, "straight", "direct", 2.0f, 400.0f).flags = kWeaponShowHiddenItems;
    // Gems with a definition the table does not hold: found, they go without an item.
    for (int i = 0; i < 2; ++i) {
        level->gems[static_cast<std::size_t>(i)].definition = 60;
        level->gems[static_cast<std::size_t>(i)].y = 100;
    }
    level->gems[0].x = 104;  // where the shot stands after one frame
    level->gems[1].x = 300;
    // A copy of the first gem at another height: it lies just as close to its shot, so only the
    // missing flag on that shot explains why it stays.
    level->gems[2] = level->gems[0];
    level->gems[2].y = 300;  // under a plain shot
    Shot(100, 100, 0, 0, kOtherWeapon);
    Shot(100, 300, 0, 0);
    Frames(1);
    EXPECT_EQ(level->gems[0].definition, 0) << "found";
    EXPECT_EQ(level->gems[1].definition, 60) << "out of reach";
    EXPECT_EQ(level->gems[2].definition, 60) << "a plain shot shows nothing";
}

TEST_F(ProjectileTest, ASummonOfAHeroTypeBuildsNothing) {
    auto hero = std::make_unique<Target>(1);
    hero->pParentLevel = level;
    // Kept for comparison only, since ownership moves to SetHeroCreature. If a summon replaced the
    // hero, HeroCreature would no longer equal this pointer.
    Creature* player = hero.get();
    SetHeroCreature(std::move(hero));
    const FirePatternFn summon = FindFirePattern("summon");
    ASSERT_NE(summon, nullptr);
    for (int type : {1, 2}) {
        const EffectRef ref{"summon", type, 0};
        summon(WeaponNames[kTestWeapon], 0, 100, 100, 0, 0, ref, player);
        EXPECT_EQ(HeroCreature, player) << type;
        EXPECT_NE(log.find("can't summon creature type " + std::to_string(type)), std::string::npos)
            << log;
    }
    for (const auto& slot : LevelCreatures(*level)) EXPECT_EQ(slot, nullptr);
}

TEST_F(ProjectileTest, TheHerosSummonOfItsOwnTypeLeavesItFiring) {
    platform::EnableVirtualTime(100000);
    AddHero(200, 300);
    Creature* player = HeroCreature;
    // Type 1 is the hero's own type. The belt handed to FireWeapon lies inside the hero, so a
    // summon that replaced him would leave both the shooter and the belt dangling in the middle of
    // the call.
    WeaponDescs[kTestWeapon][0].moveStart = EffectRef{"summon", 1, 0};
    std::strcpy(player->weapons.slots[0].name, WeaponNames[kTestWeapon]);
    // Belt levels count from 1, so level 1 uses the description at index 0.
    player->weapons.slots[0].level = 1;
    player->weapons.slots[0].ammo = 3;
    EXPECT_EQ(FireWeapon(player, 0, player->weapons, nullptr), 1);
    EXPECT_EQ(HeroCreature, player);
    EXPECT_EQ(player->weapons.slots[0].ammo, 2);
    platform::DisableVirtualTime();
}

TEST_F(ProjectileTest, ASummonIntoAFullLevelIsSpent) {
    // Fills every slot with type 5. The summon asks for type 6, so finding type 5 everywhere
    // afterwards shows that no creature was replaced.
    for (int i = 0; i < static_cast<int>(LevelCreatures(*level).size()); ++i)
        AddMonster(10 * i, 100);
    Fire("summon", 100, 100, 0, 6, 0);  // a bat
    for (const auto& slot : LevelCreatures(*level)) EXPECT_EQ(slot->type, 5);
}

// ---- movements ----

struct MovementCase {
    const char* movement;
    int p1;
    float angle;
    // Calls of RunMovement, two of which make a frame. At speed 2 three steps cover 6 pixels, and
    // since y grows downward, angle 90 takes y from 200 to 206.
    int steps;
    float x, y;  // expected after the steps
};

TEST_F(ProjectileTest, MovementsOverSteps) {
    // In the ballistic_sl row each step adds half the velocity to the position, then half of p1 =
    // 2 to vy. With vy at -4 and then -3, y goes 200 - 2 - 1.5 = 196.5. The capitalised row shows
    // that names match in any case, and an unknown movement leaves the shot where it is.
    const MovementCase cases[] = {
        {"straight", 0, 90, 3, 200, 206},
        {"STRAIGHT", 0, 180, 2, 196, 200},
        {"ballistic_sl", 2, 0, 2, 200 + 3 * 0.5f * 2, 200 + 0.5f * -4 + 0.5f * -3},
        {"unknown", 0, 0, 5, 200, 200},
        {"around", 10, 0, 2, 204, 200},  // no hero to circle: straight on
    };
    for (const MovementCase& c : cases) {
        SCOPED_TRACE(c.movement);
        Describe(kTestWeapon, c.movement, "direct", 2.0f, 400.0f, c.p1);
        Projectile* p = Shot(200, 200, c.angle);
        // Set for every row, though the straight rows expect positions that follow from angle and
        // speed alone.
        p->vx = 3;
        p->vy = -4;
        for (int i = 0; i < c.steps; ++i) RunMovement(*p);
        EXPECT_NEAR(p->x, c.x, 1e-3);
        EXPECT_NEAR(p->y, c.y, 1e-3);
        ClearProjectiles();
    }
}

TEST_F(ProjectileTest, SeekTurnsTowardTheEnemyByWholeDegrees) {
    AddMonster(400, 300);  // middle at y 280, below and right of the shot
    // The 15 is the largest turn in one step. The enemy lies 200 right and 80 down, at about 22
    // degrees, so a shot at 0 turns the full 15 toward it, and one at 90 turns back to 75.
    Describe(kTestWeapon, "seek", "direct", 2.0f, 400.0f, 15);
    Projectile* p = Shot(200, 200, 0);
    RunMovement(*p);
    EXPECT_FLOAT_EQ(p->angle, 15.0f);  // clockwise: toward down
    p->angle = 90;
    RunMovement(*p);
    EXPECT_FLOAT_EQ(p->angle, 75.0f);
    // Without an enemy it flies straight.
    FreeAllLevelCreatures();
    p->angle = 0;
    RunMovement(*p);
    EXPECT_FLOAT_EQ(p->angle, 0.0f);
}

TEST_F(ProjectileTest, BallisticTiltsUpAndBendsDown) {
    Describe(kTestWeapon, "ballistic", "direct", 2.0f, 400.0f, 30);
    Projectile* right = Shot(200, 200, 0);
    RunMovement(*right);  // tilted to 351..355, then + 30
    EXPECT_GE(right->angle, 21.0f);
    EXPECT_LE(right->angle, 25.0f);
    // Each step adds 30 degrees: 21..25, then 51..55, then 81..85, after which the limit holds the
    // angle at 85.
    for (int i = 0; i < 5; ++i) RunMovement(*right);
    EXPECT_FLOAT_EQ(right->angle, 85.0f);  // never steeper than 85
    Projectile* left = Shot(200, 200, 180);
    // The mirror image for a shot going left: the tilt raises 180 to 185..189 and each step takes
    // 30 off, until the limit at 95.
    for (int i = 0; i < 6; ++i) RunMovement(*left);
    EXPECT_FLOAT_EQ(left->angle, 95.0f);
}

TEST_F(ProjectileTest, RollerRollsFallsAndLandsOnTheFloor) {
    Wall(0, 20, 49, 20);  // floor top at 320
    Describe(kTestWeapon, "roller", "roller", 2.0f, 4000.0f, 4);
    Fire("roller", 200, 100, 0, 4, 0);
    Projectile* p = LastSpawnedProjectile;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->heading, 1);
    RunMovement(*p);  // in the air: starts falling
    EXPECT_EQ(p->phase, 1);
    // The count of 60 ends the loop even if the shot never lands; the phase check below then fails
    // instead of the test hanging.
    for (int i = 0; i < 60 && p->phase == 1; ++i) RunMovement(*p);
    EXPECT_EQ(p->phase, 0);
    // The floor's top is 320, half the frame is 8 and one pixel stays free: 320 - 8 - 1 = 311.
    EXPECT_FLOAT_EQ(p->y, 311.0f);  // resting with its bottom just above the floor
    EXPECT_TRUE(ProjectileOnGround(*p));
    RunMovement(*p);
    // One step of 2 pixels from the start at 200, so x did not change during the fall.
    EXPECT_FLOAT_EQ(p->x, 202.0f);
}

TEST_F(ProjectileTest, GolemTurnsAtWalls) {
    Wall(0, 20, 49, 20);
    Wall(30, 15, 30, 19);  // a wall right of the golem, x 480..495
    // Starts at y 311, the resting height on this floor, so it has no fall to make first.
    Fire("golem", 440, 311, 0, 0, 0);
    Projectile* p = LastSpawnedProjectile;
    ASSERT_NE(p, nullptr);
    // The description still says "straight" here. The turn at the wall belongs to the roller
    // movement, so the shot is switched to it by hand.
    std::strcpy(p->movement.name, "roller");
    EXPECT_EQ(p->phase, 3);
    for (int i = 0; i < 20; ++i) RunMovement(*p);
    EXPECT_EQ(p->heading, 0);
    EXPECT_LT(p->x, 440.0f);
}

TEST_F(ProjectileTest, AnIcicleHangsHarmlesslyThenFalls) {
    Describe(kTestWeapon, "ice", "ice", 2.0f, 400.0f, 100);
    // The icicles' places are random, so the seed is chosen for this test and the assertion below
    // makes sure that at least one appeared.
    SeedRand(3);
    Fire("ice", 0, 0, 90, 100, 0);
    std::vector<const Projectile*> icicles = FlyingOf(kTestWeapon);
    ASSERT_FALSE(icicles.empty());
    Projectile* p = const_cast<Projectile*>(icicles.back());
    EXPECT_EQ(p->group, 1);
    EXPECT_EQ(p->strength, 0);
    EXPECT_FLOAT_EQ(p->y, -50.0f);
    // While the icicle hangs, kind keeps the number of frames its fall may last. On release the
    // lifetime becomes the current age plus this number, so the time spent hanging does not
    // shorten the fall.
    const int flight = p->kind;
    EXPECT_EQ(flight, 100);
    // It hangs for 240 steps, which is 120 frames, and the next step releases it: group goes from
    // 1 to 0 and the strength from 0 to 30.
    for (int i = 0; i < 240; ++i) RunMovement(*p);
    EXPECT_EQ(p->group, 1);
    RunMovement(*p);
    EXPECT_EQ(p->group, 0);
    EXPECT_EQ(p->strength, 30);
    EXPECT_EQ(p->flags & (kWeaponSolid | kWeaponIgnoreObstacles), 0u);
    EXPECT_EQ(p->lifetime, p->age + flight);
    const float y = p->y;
    RunMovement(*p);
    EXPECT_FLOAT_EQ(p->y, y + 2.0f);
}

TEST_F(ProjectileTest, AHammerBlocksItsSlotAndEndsAtItsOwner) {
    Target& owner = AddMonster(200, 300);
    owner.now = 1000;
    // The hammer remembers in kind the belt slot it was thrown from, so a slot other than 0 shows
    // that the number was really taken over.
    owner.weapons.currentSlot = 2;
    Describe(kTestWeapon, "hammer", "hammer", 4.0f, 4000.0f);
    Fire("hammer", 200, 280, 0, 0, 0, &owner, 1);
    Projectile* p = LastSpawnedProjectile;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, 2);
    RunMovement(*p);
    // A step of the flying hammer sets the slot's next fire time to the owner's clock plus 100,
    // here 1000 + 100, which blocks a second throw while the first is out.
    EXPECT_EQ(owner.weapons.slots[2].nextFireTime, 1100u);
    // Placed at the right edge so that the next step turns it back; group 1 marks the way home.
    // The 599 pixels to the owner take about 150 steps at speed 4, well within the loop's 400.
    p->x = 799;
    RunMovement(*p);
    EXPECT_EQ(p->group, 1);
    for (int i = 0; i < 400 && p->weaponIndex != 0; ++i) RunMovement(*p);
    EXPECT_EQ(p->weaponIndex, 0);
}

TEST_F(ProjectileTest, AHammerWhoseOwnerIsGoneFliesOn) {
    Target& owner = AddMonster(200, 300);
    Describe(kTestWeapon, "hammer", "hammer", 4.0f, 4000.0f);
    Fire("hammer", 200, 280, 0, 0, 0, &owner, 1);
    Projectile* p = LastSpawnedProjectile;
    // On the way back the hammer depends on its owner, so the return is forced before the owner is
    // deleted. The step has to notice the loss without reading the old creature, clear the pointer
    // and move on at its angle, 4 pixels to x 204.
    p->group = 1;
    FreeAllLevelCreatures();  // the owner is deleted while its hammer flies
    RunMovement(*p);
    EXPECT_EQ(p->owner, nullptr);
    EXPECT_FLOAT_EQ(p->x, 204.0f);
}

// ---- hits ----

TEST_F(ProjectileTest, AVisibleShotHitsOnlyOnceItIsTwoFramesOld) {
    Target& hero = AddHero(300, 220);
    // At half a pixel a frame the shot stays over the hero, so its age alone decides when it hits.
    Describe(kTestWeapon, "straight", "direct", 0.25f, 400.0f);
    Projectile* p = Shot(300, 200, 0, 1);
    Frames(1);
    EXPECT_TRUE(hero.hurts.empty());
    Frames(1);
    ASSERT_EQ(hero.hurts.size(), 1u);
    EXPECT_FLOAT_EQ(hero.hurts[0], 5.0f);
    EXPECT_EQ(p->weaponIndex, 0);

    // An invisible shot hits at once.
    Describe(kTestWeapon, "straight", "direct", 0.25f, 400.0f).flags = kWeaponInvisible;
    Shot(300, 200, 0, 1);
    Frames(1);
    EXPECT_EQ(hero.hurts.size(), 2u);
}

TEST_F(ProjectileTest, ASlowHitDoesNotExtendTheSlowing) {
    Target& hero = AddHero(300, 220);
    std::strcpy(Describe(kTestWeapon, "straight", "direct", 0.25f, 400.0f).hitEffect.name, "SLOW");
    Projectile* p = Shot(300, 200, 0, 1);
    // Setting the age skips the wait that a visible shot has before it can hit.
    p->age = 2;
    HitTestProjectiles();
    EXPECT_EQ(hero.slowed, 1);
    EXPECT_EQ(hero.slowedUntil, 6000u);
    // The first slowing is still running at 5500. Were it extended, the end would move to 6500; it
    // stays at 6000, while the damage is counted both times.
    hero.now = 5500;
    p = Shot(300, 200, 0, 1);
    p->age = 2;
    HitTestProjectiles();
    EXPECT_EQ(hero.slowedUntil, 6000u);
    EXPECT_EQ(hero.hurts.size(), 2u);
}

TEST_F(ProjectileTest, ShotsHurtOnlyTheOtherSide) {
    Target& monster = AddMonster(300, 220);
    // Two creatures on the same spot but on different sides, so each of the two shots overlaps
    // both and must choose by side.
    Target& ally = AddMonster(300, 220, 0);
    Projectile* mine = Shot(300, 200, 0, 0);
    mine->age = 2;
    Projectile* theirs = Shot(300, 200, 0, 1);
    theirs->age = 2;
    HitTestProjectiles();
    EXPECT_EQ(monster.hurts.size(), 1u);
    EXPECT_EQ(ally.hurts.size(), 1u);
    EXPECT_EQ(mine->weaponIndex, 0);
    EXPECT_EQ(theirs->weaponIndex, 0);
}

TEST_F(ProjectileTest, ASolidShotHurtsOncePerFrame) {
    Target& monster = AddMonster(300, 220);
    Describe(kTestWeapon, "straight", "direct", 0.5f, 400.0f).flags = kWeaponSolid;
    Projectile* p = Shot(300, 200, 0, 0);
    p->age = 2;
    // A solid shot is not used up by a hit, so three frames over the creature give three hits.
    Frames(3);
    EXPECT_EQ(monster.hurts.size(), 3u);
    EXPECT_NE(p->weaponIndex, 0);
}

TEST_F(ProjectileTest, TheTwoWayTestCatchesACreatureSmallerThanTheShot) {
    // The creature covers x 298..302 and y 200..204, inside the shot's 192..208, so no corner of
    // the shot lies in it. Testing the creature against the shot as well is what finds it.
    Target& tiny = AddMonster(300, 204);
    tiny.width = 4;
    tiny.height = 4;
    Projectile* p = Shot(300, 200, 0, 0);
    p->age = 2;
    HitTestProjectiles();
    EXPECT_EQ(tiny.hurts.size(), 1u);
}

// ---- effects ----

TEST_F(ProjectileTest, FlashLightsTheSpotWhereTheShotEnds) {
    // Emptied first, so a matching light can only come from this effect. Its radius is twice the
    // dynamicRadius: 20 gives 40.
    DynamicLights.fill(DynamicLightSlot{});
    WeaponDesc& d = Describe(kTestWeapon, "straight", "direct", 2.0f, 400.0f);
    d.dynamicRadius = 20;
    d.dynamicColor = 0xFFFF0000;
    Projectile* p = Shot(123, 77, 0);
    RunHitEffect(*p);
    bool found = false;
    for (const DynamicLightSlot& slot : DynamicLights)
        if (slot.inUse && slot.x == 123 && slot.y == 77 && slot.radius == 40)
            found = true;
    EXPECT_TRUE(found);
}

TEST_F(ProjectileTest, ExplodeLeavesAnExplosionAndSparks) {
    std::strcpy(Describe(kTestWeapon, "straight", "direct", 2.0f, 400.0f).hitEffect.name,
                "Explode");
    Projectile* p = Shot(200, 150, 0);
    ApplyHitEffect(*p);
    ASSERT_EQ(FlyingOf(IndexOf("bt_explode")).size(), 1u);
    EXPECT_FLOAT_EQ(FlyingOf(IndexOf("bt_explode"))[0]->x, 200.0f);
    EXPECT_EQ(FlyingOf(kTestWeapon).size(), 0u);
    int sparks = 0;
    for (const Particle& particle : Particles) {
        if (particle.type != 4)
            continue;
        ++sparks;
        // The sparks fly in different directions, so the bounds are on the length of the velocity
        // and not on its parts.
        const float speed = std::hypot(particle.vx, particle.vy);
        EXPECT_GE(speed, 0.49f);
        EXPECT_LE(speed, 4.0f);
    }
    EXPECT_EQ(sparks, 170);
}

TEST_F(ProjectileTest, DrainGoldTakesTheHerosGoldDownToZero) {
    AddHero(300, 220);
    WeaponDesc& d = Describe(kTestWeapon, "straight", "direct", 2.0f, 400.0f);
    std::strcpy(d.hitEffect.name, "drainGold");
    d.hitEffect.param1 = 1;
    // The hero's gold is kept in score. The second drain finds 0 and must not make it negative.
    GameState.score = 1;
    ApplyHitEffect(*Shot(300, 200, 0, 1));
    EXPECT_EQ(GameState.score, 0);
    ApplyHitEffect(*Shot(300, 200, 0, 1));
    EXPECT_EQ(GameState.score, 0);
    GameState.score = 10;
    ApplyHitEffect(*Shot(300, 100, 0, 1));  // 100 pixels away
    EXPECT_EQ(GameState.score, 10);
}

TEST_F(ProjectileTest, ParticleTrailsFollowTheirFrames) {
    struct Case {
        const char* effect;
        int type;
        // With p1 = 2 this comes to two red particles a frame on average, one blue or green, and
        // one white every second frame.
        int perFourFrames;  // particles over ages 1..4 with p1 = 2
    };
    const Case cases[] = {{"red_particles", 4, 8},
                          {"blue_particles", 5, 4},
                          {"green_particles", 6, 4},
                          {"white_particles", kParticleExplosion8, 2},
                          {"none", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        ClearParticles();
        WeaponDesc& d = Describe(kTestWeapon, "straight", "direct", 2.0f, 400.0f);
        std::strcpy(d.moveEffect.name, c.effect);
        d.moveEffect.param1 = 2;
        Projectile* p = Shot(200, 200, 0);
        for (int age = 1; age <= 4; ++age) {
            // The age is set by hand because some trails skip frames by age; four ages in a row
            // cover their whole cycle.
            p->age = age;
            RunMoveEffect(*p);
        }
        int n = 0;
        for (const Particle& particle : Particles) n += particle.type != 0;
        EXPECT_EQ(n, c.perFourFrames);
        ClearProjectiles();
    }
}

// ---- fire patterns ----

TEST_F(ProjectileTest, FanPatternsSpreadTheirShots) {
    // Three shots 20 degrees apart are centred on the aim: 90 - 20, 90 and 90 + 20.
    Fire("multi", 100, 100, 90, 3, 20);
    std::vector<const Projectile*> shots = FlyingOf(kTestWeapon);
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_FLOAT_EQ(shots[0]->angle, 70.0f);
    EXPECT_FLOAT_EQ(shots[1]->angle, 90.0f);
    EXPECT_FLOAT_EQ(shots[2]->angle, 110.0f);
    EXPECT_EQ(LastSpawnedProjectile, shots[2]);

    ClearProjectiles();
    // The rotation is global and outlives a volley. Each call first adds p2 = 10, then centres its
    // two shots on the sum: 10 gives 5 and 15, and 20 gives 15 and 25.
    FanRotation = 0;
    Fire("multirotate", 100, 100, 0, 2, 10);
    Fire("multirotate", 100, 100, 0, 2, 10);
    shots = FlyingOf(kTestWeapon);
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_FLOAT_EQ(shots[0]->angle, 5.0f);
    EXPECT_FLOAT_EQ(shots[1]->angle, 15.0f);
    EXPECT_FLOAT_EQ(shots[2]->angle, 15.0f);
    EXPECT_FLOAT_EQ(shots[3]->angle, 25.0f);
}

TEST_F(ProjectileTest, MultinewKeepsOnlyTheLatestVolley) {
    Shot(10, 10, 0, 0, kOtherWeapon);
    Fire("multinew", 100, 100, 0, 2, 10);
    // The second volley removes the first one's shots of the same weapon, so three remain and not
    // five, while the other weapon's shot is left alone.
    Fire("multinew", 200, 100, 0, 3, 10);
    std::vector<const Projectile*> shots = FlyingOf(kTestWeapon);
    ASSERT_EQ(shots.size(), 3u);
    for (const Projectile* p : shots) EXPECT_FLOAT_EQ(p->x, 200.0f);
    EXPECT_EQ(FlyingOf(kOtherWeapon).size(), 1u);
}

TEST_F(ProjectileTest, RainAndStoneRainFallFromAbove) {
    Fire("rain", 0, 0, 180, 5, 10);
    std::vector<const Projectile*> drops = FlyingOf(kTestWeapon);
    ASSERT_EQ(drops.size(), 5u);
    for (const Projectile* p : drops) {
        EXPECT_FLOAT_EQ(p->y, -10.0f);
        // Straight down is 90 and p2 = 10 tilts the fall toward the side aimed at: 100 when firing
        // left, and 80 for the stones fired right.
        EXPECT_FLOAT_EQ(p->angle, 100.0f);
        EXPECT_GE(p->x, -200.0f);
        EXPECT_LT(p->x, 1000.0f);
    }
    ClearProjectiles();
    Fire("stone_rain", 0, 0, 0, 4, 10);
    std::vector<const Projectile*> stones = FlyingOf(kTestWeapon);
    ASSERT_EQ(stones.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // Four stones share the 800 pixel width at steps of 800 / 4 = 200: x 200, 400, 600 and
        // 800.
        EXPECT_FLOAT_EQ(stones[i]->x, (i + 1) * 200.0f);
        EXPECT_LE(stones[i]->y, 0.0f);
        EXPECT_FLOAT_EQ(stones[i]->angle, 80.0f);
        EXPECT_EQ(stones[i]->kind, -1);
        EXPECT_EQ(stones[i]->flags & (kWeaponInvisible | kWeaponIgnoreObstacles),
                  kWeaponInvisible | kWeaponIgnoreObstacles);
    }
    ClearProjectiles();
    Fire("stone_rain", 0, 0, 0, 0, 10);  // no stones, no division
    EXPECT_EQ(Flying(), 0);
}

TEST_F(ProjectileTest, BallisticPatternsAimUpward) {
    // Since y grows downward, aiming up means 0 - 20 = 340 to the right but 180 + 20 = 200 to the
    // left. The heading is 1 for right and 0 for left.
    Fire("ballistic", 100, 100, 0, 20, 0);
    EXPECT_FLOAT_EQ(LastSpawnedProjectile->angle, 340.0f);
    EXPECT_EQ(LastSpawnedProjectile->phase, 2);
    EXPECT_EQ(LastSpawnedProjectile->heading, 1);
    Fire("ballistic", 100, 100, 180, 20, 0);
    EXPECT_FLOAT_EQ(LastSpawnedProjectile->angle, 200.0f);
    EXPECT_EQ(LastSpawnedProjectile->heading, 0);
}

TEST_F(ProjectileTest, BallisticSlLandsOnTheEnemysFeet) {
    ClearProjectiles();
    Fire("ballistic_sl", 100, 300, 0, 1, 4);  // no enemy: nothing flies
    EXPECT_EQ(Flying(), 0);
    AddHero(300, 320);
    // p1 is the gravity and p2 in the calls to Fire is the horizontal speed. The hero is 200
    // pixels away, so at speed 4 the flight takes 200 / 4 = 50 frames, or the 100 steps run below.
    Describe(kTestWeapon, "ballistic_sl", "ballistic_sl", 2.0f, 4000.0f, 1);
    Fire("ballistic_sl", 100, 300, 0, 1, 4, nullptr, 1);
    Projectile* p = LastSpawnedProjectile;
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->vx, 4.0f);
    for (int i = 0; i < 100; ++i) RunMovement(*p);  // 2h steps, h = 50
    EXPECT_NEAR(p->x, 300.0f, 1e-2);
    EXPECT_NEAR(p->y, 320.0f, 1.5f);

    // An enemy straight below and a zero speed fire without dividing by zero.
    ClearProjectiles();
    Fire("ballistic_sl", 300, 100, 0, 1, 4, nullptr, 1);
    EXPECT_TRUE(std::isfinite(LastSpawnedProjectile->vy));
    ClearProjectiles();
    // Without horizontal speed the shot would never arrive, so none is spawned.
    Fire("ballistic_sl", 100, 100, 0, 1, 0, nullptr, 1);
    EXPECT_EQ(Flying(), 0);
}

TEST_F(ProjectileTest, HelicopterAndGribarusStarts) {
    Fire("helicopter", 100, 100, 0, 30, 5);
    // The angle is p1 with a random spread of p2 on both sides, 30 - 5 up to 30 + 5. Fired left it
    // is mirrored to 180 - 30 = 150.
    EXPECT_GE(LastSpawnedProjectile->angle, 25.0f);
    EXPECT_LT(LastSpawnedProjectile->angle, 35.0f);
    Fire("helicopter", 100, 100, 180, 30, 0);  // no spread
    EXPECT_FLOAT_EQ(LastSpawnedProjectile->angle, 150.0f);
    Fire("gribarus", 100, 120, 0, 45, 0);
    EXPECT_EQ(LastSpawnedProjectile->group, 100);
    EXPECT_FLOAT_EQ(LastSpawnedProjectile->angle, 45.0f);
    EXPECT_FLOAT_EQ(LastSpawnedProjectile->centreY, 120.0f);
}

TEST_F(ProjectileTest, SummoningAnUnknownTypeCreatesNothing) {
    Fire("summon", 100, 100, 0, 99, 0);
    for (const auto& slot : level->creatures) EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(Flying(), 0);
}

TEST_F(ProjectileTest, ASecondStormEndsTheFirst) {
    Describe(kTestWeapon, "storm", "storm", 2.0f, 4000.0f);
    for (const char* piece : {"bt_storm1", "bt_storm2", "bt_storm3"})
        Describe(IndexOf(piece), "storm", "direct", 2.0f, 4000.0f);
    // The counter is global and not reset by the fixture, so the test compares with its value
    // before the storm.
    const int counter = StormGroupCounter;
    Fire("storm", 200, 300, 0, 0, 0);
    EXPECT_EQ(StormGroupCounter, counter + 1);
    // One core of the fired weapon and 30 pieces, which carry kind 1 and the storm's group number.
    EXPECT_EQ(Flying(), 31);
    const std::vector<const Projectile*> cores = FlyingOf(kTestWeapon);
    ASSERT_EQ(cores.size(), 1u);
    EXPECT_EQ(cores[0]->flags & (kWeaponSolid | kWeaponInvisible | kWeaponIgnoreObstacles),
              kWeaponSolid | kWeaponInvisible | kWeaponIgnoreObstacles);
    int pieces = 0;
    for (const Projectile& p : Projectiles) {
        if (p.weaponIndex == 0 || p.kind != 1)
            continue;
        ++pieces;
        EXPECT_EQ(p.group, StormGroupCounter);
    }
    EXPECT_EQ(pieces, 30);
    Fire("storm", 400, 300, 0, 0, 0);
    // Still 31, all with the new group number, so the first storm's core and pieces are all gone.
    EXPECT_EQ(Flying(), 31);
    for (const Projectile& p : Projectiles) {
        if (p.weaponIndex != 0) {
            EXPECT_EQ(p.group, StormGroupCounter);
        }
    }
}

TEST_F(ProjectileTest, IceSkipsColumnsThatHoldAnIcicle) {
    const int ice = IndexOf("bt_ice");
    Describe(ice, "ice", "ice", 2.0f, 400.0f, 100);
    // Columns are 40 pixels wide, so x 5, 45 up to 725 puts one shot into each of the 19 columns
    // and leaves the pattern no place.
    for (int i = 0; i < 19; ++i) Shot(static_cast<float>(40 * i + 5), 300, 90, 0, ice);
    const int before = Flying();
    WeaponDesc& d = WeaponDescs[ice][0];
    FindFirePattern("ice")(WeaponNames[ice], 0, 0, 0, 90, 0, d.moveStart, nullptr);
    EXPECT_EQ(Flying(), before);
    // A shot beyond the columns is no column's.
    ClearProjectiles();
    // At 900 the shot would be in column 22, beyond the last one. It must neither be counted there
    // nor block a real column.
    Shot(900, 300, 90, 0, ice);
    FindFirePattern("ice")(WeaponNames[ice], 0, 0, 0, 90, 0, d.moveStart, nullptr);
    EXPECT_GT(Flying(), 1);
}

// ---- values from the files out of range ----

TEST_F(ProjectileTest, HugeRangesAndSpeedsStayInsideTheirFields) {
    WeaponDesc& d = WeaponDescs[kTestWeapon][0];
    // The lifetime would be 3e9 / (2 x 0.5) = 3e9 frames, more than an int holds. Converting such
    // a float directly is undefined in C++, so it has to be limited before the conversion.
    d.range = 3.0e9f;
    d.speed = 0.5f;
    Projectile* p = Shot(100, 100, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->lifetime, 2147483647) << "held to the int range";
    Frames(2);
    EXPECT_NE(p->weaponIndex, 0) << "a long life, not an immediate end";

    ClearProjectiles();
    d.range = 3.0e38f;
    // Still a finite float, but one frame moves the shot 2 x 1e38 pixels, far beyond the level.
    d.speed = 1.0e38f;
    d.flags |= kWeaponIgnoreObstacles;
    p = Shot(100, 100, 0);
    ASSERT_NE(p, nullptr);
    Frames(3);
    EXPECT_EQ(p->weaponIndex, 0) << "flung past the border";
}

TEST_F(ProjectileTest, HugeShotCountsFillTheTableAndReturn) {
    const struct {
        const char* pattern;
        int p1, p2;
    } cases[] = {{"multi", 2147483647, 1},
                 {"multirotate", 2147483647, 2147483647},
                 {"rain", 2147483647, -2147483647 - 1},
                 {"stone_rain", 2147483647, 2147483647},
                 {"multi", -2147483647 - 1, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        ClearProjectiles();
        Fire(c.pattern, 100, 100, 0, c.p1, c.p2);
        // A pattern has to stop once the table is full; otherwise it would go on for about two
        // billion failed spawns. A negative count fires nothing.
        EXPECT_EQ(Flying(), c.p1 > 0 ? kProjectileCount : 0);
    }
    // The multirotate case leaves its huge step in the global rotation.
    FanRotation = 0;
}

// ---- firing ----

TEST_F(ProjectileTest, FireWeaponSpendsReloadAndAmmo) {
    platform::EnableVirtualTime(100000);
    Target& shooter = AddMonster(200, 300);
    // Direction 0 faces left, so the horizontal offset is mirrored: x is 200 - 10 = 190, while y
    // is 300 - 20 = 280.
    shooter.direction = 0;
    shooter.fireOffsetX = 10;
    shooter.fireOffsetY = -20;
    WeaponBelt belt;
    std::strcpy(belt.slots[0].name, WeaponNames[kTestWeapon]);
    belt.slots[0].level = 1;
    belt.slots[0].ammo = 2;
    int reload = 0;
    EXPECT_EQ(FireWeapon(&shooter, 180, belt, &reload), 1);
    EXPECT_EQ(reload, 300);
    EXPECT_EQ(belt.slots[0].ammo, 1);
    ASSERT_NE(LastSpawnedProjectile, nullptr);
    EXPECT_FLOAT_EQ(LastSpawnedProjectile->x, 190.0f);
    EXPECT_FLOAT_EQ(LastSpawnedProjectile->y, 280.0f);
    EXPECT_EQ(LastSpawnedProjectile->owner, &shooter);
    EXPECT_EQ(LastSpawnedProjectile->side, 1);
    EXPECT_EQ(FireWeapon(&shooter, 180, belt, nullptr), 0);  // reloading
    // The reload is 300, so the weapon is ready again at exactly that time and not one tick later.
    platform::AdvanceVirtualTime(300);
    EXPECT_EQ(FireWeapon(&shooter, 180, belt, nullptr), 1);
    EXPECT_EQ(belt.slots[0].ammo, 0);
    platform::AdvanceVirtualTime(300);
    EXPECT_EQ(FireWeapon(&shooter, 180, belt, nullptr), 0);  // empty

    WeaponDescs[kTestWeapon][0].unlimited = 1;
    belt.slots[0].ammo = 1;
    // No time has passed since the attempt with an empty slot, so this shot also shows that a
    // refused one does not start a reload.
    EXPECT_EQ(FireWeapon(&shooter, 180, belt, nullptr), 1);
    EXPECT_EQ(belt.slots[0].ammo, 1);

    // An unknown pattern spends the reload and flies nothing.
    ClearProjectiles();
    std::strcpy(WeaponDescs[kTestWeapon][0].moveStart.name, "nothing");
    platform::AdvanceVirtualTime(300);
    EXPECT_EQ(FireWeapon(&shooter, 180, belt, nullptr), 1);
    EXPECT_EQ(Flying(), 0);
    EXPECT_EQ(FireWeapon(&shooter, 180, belt, nullptr), 0);
    platform::DisableVirtualTime();
}

TEST_F(ProjectileTest, TheReloadEndsAcrossTheClocksWrap) {
    platform::EnableVirtualTime(0xFFFFFF00u);
    Target& shooter = AddMonster(200, 300);
    WeaponBelt belt;
    std::strcpy(belt.slots[0].name, WeaponNames[kTestWeapon]);
    belt.slots[0].level = 1;
    belt.slots[0].ammo = 5;
    EXPECT_EQ(FireWeapon(&shooter, 0, belt, nullptr), 1);
    // The clock is 256 ticks before its wrap, so 300 more end at 300 - 256 = 44, which is 0x2C.
    // Comparing the two times directly would call the weapon ready at once, because 0xFFFFFF00 is
    // larger than 0x2C.
    EXPECT_EQ(belt.slots[0].nextFireTime, 0x2Cu) << "wrapped";
    EXPECT_EQ(FireWeapon(&shooter, 0, belt, nullptr), 0) << "still reloading";
    platform::AdvanceVirtualTime(300);
    EXPECT_EQ(FireWeapon(&shooter, 0, belt, nullptr), 1) << "past the wrap";
    platform::DisableVirtualTime();
}

TEST_F(ProjectileTest, BeltLevelsOutsideTheDescriptionsFireNothing) {
    platform::EnableVirtualTime(100000);
    Target& shooter = AddMonster(200, 300);
    // Levels count from 1 while descriptions count from 0. The lowest int is included because
    // taking 1 from it would overflow, so the range has to be checked before the subtraction.
    for (int level : {0, 4, -1, -2147483647 - 1, 2147483647}) {
        SCOPED_TRACE(level);
        WeaponBelt belt;
        std::strcpy(belt.slots[0].name, WeaponNames[kTestWeapon]);
        belt.slots[0].level = level;
        belt.slots[0].ammo = 5;
        EXPECT_EQ(FireWeapon(&shooter, 0, belt, nullptr), 0);
        EXPECT_EQ(WeaponRange(belt), 0);
        EXPECT_EQ(belt.slots[0].ammo, 5);
    }
    platform::DisableVirtualTime();
}

TEST_F(ProjectileTest, ItemSurprisesRunFirePatterns) {
    // The fixture does not set this hook, so the projectile code has to have installed it by
    // itself.
    EXPECT_EQ(PickupHooks.runFirePattern, &RunFirePattern);
    RunFirePattern(WeaponNames[kTestWeapon], 0, 50, 60, 0, 1);
    ASSERT_EQ(FlyingOf(kTestWeapon).size(), 1u);
    // A pattern started by an item has no shooter, so its shot has no owner.
    EXPECT_EQ(FlyingOf(kTestWeapon)[0]->owner, nullptr);
    RunFirePattern("no_such_weapon", 0, 50, 60, 0, 1);
    EXPECT_EQ(Flying(), 1);
}

}  // namespace
