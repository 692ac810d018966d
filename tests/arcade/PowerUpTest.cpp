// Power-ups: the POWER_UPS reader with its records and the stage's bag, the sounds forgotten
// with the samples, the falling capsule, the drop and the catch, and every row of
// PlayerShip::ApplyPowerUp with the text it shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "ArcadeSoundFixture.h"
#include "ArenaFixture.h"
#include "arcade/Geometry.h"
#include "platform/Audio.h"
#include "tools/media/WavWriter.h"

namespace {

using arenatest::ArenaFake;
namespace as = platform::arcadesound;

// Most tests here feed a POWER_UPS section to the reader, which fills the global PowerUpDefs and,
// if there is a stage, the bag of the current one. An exploding alien draws a capsule from that
// bag, CatchCapsules takes it up, and ApplyPowerUp changes the ship. The helpers build each stage
// of this path alone.
class PowerUps : public ArenaFake {
protected:
    void TearDown() override {
        arcadetest::CloseManualSound();
        ArenaFake::TearDown();
    }
    // The sound layer on the manual output (nothing ends playing) over three sounds.
    void StartSound() {
        const auto wave = [] { return wavwriter::Wave(1, 22050, 16, 2205); };
        Archive({File("audio\\drop.wav", wave()), File("audio\\bounce.wav", wave()),
                 File("audio\\catch.wav", wave())});
        // The manual output is opened before InitSound, so that the sound layer starts on it.
        arcadetest::OpenManualSound();
        InitSound();
        // A failed ASSERT leaves only this helper, not the test that called it; the tests' own
        // checks have to catch the rest.
        ASSERT_EQ(SoundFlag, 1u);
    }
    // How often the entry has been played (any entry: null): with nothing ending, each play
    // takes a channel.
    static int Plays(const SampleEntry* sample) {
        int n = 0;
        for (int c = 0; c < as::ChannelCount(); ++c) {
            // Adds 1 for a busy channel that fits. This counts plays only as long as no channel is
            // freed.
            n += as::ChannelIsPlaying(c) &&
                 (sample == nullptr || as::ChannelSample(c) == sample->sample);
        }
        return n;
    }
    // Reads a section whose opening tag has been passed.
    static void Section(const std::string& children) {
        MarkupTag tag;
        ReadPowerUpList(children, tag);
    }
    static LevelStage& NewStage() {
        // The new stage becomes the current one, the one the next section fills.
        StageList.AddTail();
        return *StageList.current;
    }
    // How many bag slots hold each id.
    static std::map<int, int> BagCounts(const LevelStage& stage) {
        std::map<int, int> counts;
        for (const PowerUpDef* def : stage.powerUpBag) {
            // Slots not filled are null and are left out, so an empty bag gives an empty map and
            // an id without slots has no key.
            if (def != nullptr)
                ++counts[def->id];
        }
        return counts;
    }
    // A ship in the playing plane at (x, y).
    static PlayerShip& NewShip(float x = 0.0f, float y = 0.0f) {
        // A new ship starts away from the playing plane and flies in; it is put at z = 0 so that
        // it can meet capsules at once.
        ShipList.AddTail();
        PlayerShip& ship = *ShipList.current;
        *ship.posX = x;
        *ship.posY = y;
        *ship.posZ = 0.0f;
        ship.radius = 0.5f;
        return ship;
    }
};

TEST_F(PowerUps, TheBagFillsUpToItsThousandSlotsAndEachSectionStartsAtSlotZero) {
    struct Row {
        const char* section;
        std::map<int, int> counts;
    };
    // In the second row 600 + 600 is more than 1000, so the spinner gets the 400 slots left. A
    // missing, zero or negative frequency takes none. The huge one is no 32-bit number, yet it
    // fills the bag and leaves nothing for BOING. The unknown LASER takes no slots, and of the two
    // GUIDED tags only one counts: 10, not 20.
    const Row rows[] = {
        {R"(<CAPTURE FREQUENCY="1000" /></POWER_UPS>)", {{POWER_UP_CAPTURE, 1000}}},
        {R"(<RAILGUN FREQUENCY="600" /><SPINNER FREQUENCY="600" /></POWER_UPS>)",
         {{POWER_UP_RAILGUN, 600}, {POWER_UP_SPINNER, 400}}},
        {R"(<RAILGUN /><SPINNER FREQUENCY="0" /><FIREBALL FREQUENCY="-5" /></POWER_UPS>)", {}},
        {R"(<ATOMS FREQUENCY="99999999999" /><BOING FREQUENCY="1" /></POWER_UPS>)",
         {{POWER_UP_ATOMS, 1000}}},
        {R"(<LASER FREQUENCY="10" /><GUIDED/ FREQUENCY="10"><GUIDED FREQUENCY="10"/></POWER_UPS>)",
         {{POWER_UP_GUIDED, 10}}},
        // No closing tag: the section ends with the text.
        {R"(<EXTRA_LIFE FREQUENCY="5" />)", {{POWER_UP_EXTRA_LIFE, 5}}},
    };
    for (const Row& row : rows) {
        // A stage of its own for each row, since a section does not empty the bag it fills.
        LevelStage& stage = NewStage();
        Section(row.section);
        EXPECT_EQ(BagCounts(stage), row.counts) << row.section;
    }

    // A second section refills the same stage from slot 0 and leaves the slots beyond.
    LevelStage& stage = NewStage();
    Section(R"(<CAPTURE FREQUENCY="700" /></POWER_UPS>)");
    Section(R"(<GUIDED FREQUENCY="10" /></POWER_UPS>)");
    // The second section wrote slots 0 to 9 only. Slots 10 to 699 still hold the first section's
    // CAPTURE, and 700 was never reached.
    EXPECT_EQ(stage.powerUpBag[9], &PowerUpDefs[POWER_UP_GUIDED]);
    EXPECT_EQ(stage.powerUpBag[10], &PowerUpDefs[POWER_UP_CAPTURE]);
    EXPECT_EQ(stage.powerUpBag[699], &PowerUpDefs[POWER_UP_CAPTURE]);
    EXPECT_EQ(stage.powerUpBag[700], nullptr);
}

TEST_F(PowerUps, BeforeTheFirstLevelOnlyTheRecordsAreFilled) {
    // The first POWER_UPS stands before any LEVEL, so there is no bag for its 1000 slots, but its
    // record is filled all the same.
    DispatchScreenConfig(R"(<WAVE><POWER_UPS><ATOMS POINTS="7" FREQUENCY="1000" /></POWER_UPS>
        <LEVEL><POWER_UPS><BOING FREQUENCY="3" /></POWER_UPS></WAVE>)");
    EXPECT_EQ(PowerUpDefs[POWER_UP_ATOMS].id, POWER_UP_ATOMS);
    EXPECT_EQ(PowerUpDefs[POWER_UP_ATOMS].points, 7);
    ASSERT_EQ(StageList.count, 1);
    EXPECT_EQ(BagCounts(*StageList.current), (std::map<int, int>{{POWER_UP_BOING, 3}}));
}

TEST_F(PowerUps, ARecordTakesItsKeysAndKeepsTheModelsAndSoundsItIsNotGiven) {
    // Entered first, because the section refers to models by name and stores their index.
    const int capsule = FindModel("capsule", "capsule.mdl");
    const int spin = FindModel("spin", "spin.mdl");
    Section(R"(<SPINNER MODEL="capsule" BULLET_MODEL="spin" POINTS="250" FONT="title"
        TEXT="SPINNERS THAT TURN AND TURN AND TURN" /></POWER_UPS>)");
    // A reference to the global record, so the checks after the second section see what that one
    // changed.
    const PowerUpDef& def = PowerUpDefs[POWER_UP_SPINNER];
    EXPECT_EQ(def.id, POWER_UP_SPINNER);
    EXPECT_EQ(def.model, capsule);
    EXPECT_EQ(def.bulletModel, spin);
    EXPECT_EQ(def.points, 250);
    EXPECT_STREQ(def.fontName, "title");
    EXPECT_STREQ(def.text, "SPINNERS THAT TURN AND TURN AND") << "31 characters kept";

    // Shows the two kinds of keys. A missing BULLET_MODEL keeps its value, while a missing FONT or
    // TEXT is emptied. A MODEL that is given but unknown does overwrite the old index, and points
    // that are no number become 0.
    Section(R"(<SPINNER MODEL="nowhere" POINTS="x" /></POWER_UPS>)");
    EXPECT_EQ(def.model, -1) << "what FindModel gives for an unknown name";
    EXPECT_EQ(def.bulletModel, spin);
    EXPECT_EQ(def.points, 0);
    EXPECT_STREQ(def.fontName, "");
    EXPECT_STREQ(def.text, "");
}

TEST_F(PowerUps, SoundsLastUntilTheSamplesAreFreedAndABounceSoundsOncePerWall) {
    StartSound();
    Section(R"(<FIREBALL SPAWN_SOUND="drop.wav" BOUNCE_SOUND="bounce.wav" CATCH_SOUND="catch.wav"
        /></POWER_UPS>)");
    Section(R"(<FIREBALL POINTS="5" /></POWER_UPS>)");
    const PowerUpDef& def = PowerUpDefs[POWER_UP_FIREBALL];
    // Checked before the capsule flies, as the name of the bounce sound is read through the
    // pointer.
    ASSERT_NE(def.spawnSound, nullptr);
    ASSERT_NE(def.catchSound, nullptr);
    ASSERT_NE(def.bounceSound, nullptr);
    EXPECT_EQ(def.bounceSound->name, "bounce.wav") << "an absent key leaves the sound";

    // A capsule thrown hard to the side bounces from wall to wall while it falls.
    CapsuleList.AddTail();
    PowerUpCapsule& capsule = *CapsuleList.current;
    capsule.powerUpId = POWER_UP_FIREBALL;
    // Far beyond the -2.5 to 2.45 a throw can give, so that the walls are met several times before
    // it falls out.
    capsule.speed[0] = 40.0f;
    capsule.speed[1] = 0.0f;
    *capsule.posY = 5.0f;
    int contacts = 0;
    while (capsule.Update()) {
        ASSERT_LE(std::fabs(*capsule.posX), kArenaHalfWidth);
        // The exact comparison works because a capsule that reaches a wall is set onto it, so one
        // contact is one tick at exactly that x.
        contacts += std::fabs(*capsule.posX) == kArenaHalfWidth;
    }
    EXPECT_GE(contacts, 4);
    EXPECT_EQ(Plays(def.bounceSound), contacts);

    // Freeing the samples forgets them; a later section without sounds plays nothing.
    ClearConfiguration();
    EXPECT_EQ(def.spawnSound, nullptr);
    EXPECT_EQ(def.catchSound, nullptr);
    EXPECT_EQ(def.bounceSound, nullptr);
    NewStage();
    // All 1000 slots hold the fireball, so whatever slot the drop draws, it is this power-up.
    Section(R"(<FIREBALL FREQUENCY="1000" /></POWER_UPS>)");
    // The channels taken so far stay taken, so a single new sound at the drop or the catch would
    // raise the count.
    const int playing = Plays(nullptr);
    AddAlien(0.0f, 0.0f).StepExploding();
    ASSERT_EQ(CapsuleList.count, 1);
    NewShip().CatchCapsules();
    EXPECT_TRUE(CapsuleList.Empty());
    EXPECT_EQ(Plays(nullptr), playing);
}

TEST_F(PowerUps, ACapsuleIsThrownFromTwoDrawsFallsSpinsAndLeavesBelowTheArena) {
    // Seeded twice with the same value: the first time to learn the two draws, the second so that
    // the constructor makes the same ones. The sideways draw comes first.
    SeedRuntimeRand(77);
    const int x = RuntimeRand() % 100, y = RuntimeRand() % 100;
    SeedRuntimeRand(77);
    PowerUpCapsule thrown;
    EXPECT_EQ(thrown.kind, KIND_CAPSULE);
    EXPECT_EQ(thrown.powerUpId, 1);
    // The draws run from 0 to 99, so a capsule leaves at -2.5 to 2.45 sideways and 0 to 4.95
    // upwards, never downwards.
    EXPECT_FLOAT_EQ(thrown.speed[0], float(x - 50) * 0.05f);
    EXPECT_FLOAT_EQ(thrown.speed[1], float(y) * 0.05f);

    struct Row {
        float y, ySpeed;
        bool inArena;
    };
    // Gravity comes off the speed first, then the capsule moves by speed / 1024. In the third row
    // the speed falls to exactly 0, so it stays on the floor line, which still counts as inside.
    // In the last it moves about 0.01 down and is out.
    const Row rows[] = {
        {0.0f, 4.95f, true},
        {-5.77f, 0.0f, true},
        {kCapsuleFloorY, Gravity, true},  // stays on the edge
        {-5.774f, -10.0f, false},
    };
    for (const Row& row : rows) {
        PowerUpCapsule c;
        *c.posY = row.y;
        // The constructor threw it at random; both speeds are replaced to make the step exact.
        c.speed[0] = 0.0f;
        c.speed[1] = row.ySpeed;
        EXPECT_EQ(c.Update(), row.inArena) << row.y;
        EXPECT_FLOAT_EQ(c.speed[1], row.ySpeed - Gravity);
        EXPECT_FLOAT_EQ(*c.posY, row.y + (row.ySpeed - Gravity) / 1024.0f);
    }

    // 1000 ticks turn it 4 radians about its x axis.
    PowerUpCapsule spinner;
    // 0.004 radians a tick. The turn goes on even when the capsule has left the arena, so the
    // result of Update does not matter here.
    for (int i = 0; i < 1000; ++i) spinner.Update();
    EXPECT_FLOAT_EQ(spinner.matrix.m[0], 1.0f);
    EXPECT_NEAR(spinner.matrix.m[4], std::cos(4.0), 1e-3);
    // Without the sign, so the check does not depend on which way round it turns.
    EXPECT_NEAR(std::fabs(spinner.matrix.m[5]), std::fabs(std::sin(4.0)), 1e-3);

    // The stage's pass removes the fallen capsule only.
    CapsuleList.AddTail();
    *CapsuleList.current->posY = 3.0f;
    CapsuleList.AddTail();
    *CapsuleList.current->posY = -5.774f;
    CapsuleList.current->speed[1] = -10.0f;
    PowerUpCapsule* kept = CapsuleList.first;
    UpdateCapsules();
    ASSERT_EQ(CapsuleList.count, 1);
    EXPECT_EQ(CapsuleList.first, kept);
    // The removed capsule was the current one, so current must move to one that is still there.
    EXPECT_EQ(CapsuleList.current, kept);
}

TEST_F(PowerUps, AnExplodingAlienDropsFromTheBagAndTheShipCatchesIt) {
    const int capsule = FindModel("capsule", "capsule.mdl");
    NewStage();
    // Fills the whole bag, which makes the random drop certain.
    Section(R"(<EXTRA_LIFE MODEL="capsule" POINTS="300" TEXT="LIFE" FREQUENCY="1000" />
        </POWER_UPS>)");
    Alien& alien = AddAlien(1.5f, -2.0f);
    alien.StepExploding();
    ASSERT_EQ(CapsuleList.count, 1);
    const PowerUpCapsule& drop = *CapsuleList.first;
    EXPECT_EQ(drop.powerUpId, POWER_UP_EXTRA_LIFE);
    EXPECT_EQ(drop.model, capsule);
    EXPECT_EQ(drop.points, 300);
    EXPECT_EQ(*drop.posX, 1.5f);

    // Placed where the alien was, as the capsule starts there and has not moved yet.
    PlayerShip& ship = NewShip(1.5f, -2.0f);
    PlayerList.current->score = 1000;
    PlayerList.current->lives = 3;
    ship.CatchCapsules();
    EXPECT_TRUE(CapsuleList.Empty());
    EXPECT_EQ(PlayerList.current->score, 1300);
    EXPECT_EQ(PlayerList.current->lives, 4);
    // The catch sets the power-up's bit itself; the tests that call ApplyPowerUp directly have to
    // set it first.
    EXPECT_NE(ship.powerUps & PowerUpMask(POWER_UP_EXTRA_LIFE), 0u);
    ASSERT_EQ(TextList.count, 1);
    EXPECT_STREQ(TextList.first->text, "LIFE");

    // The points of a file are held to the score's range.
    PlayerList.current->score = INT32_MAX - 5;
    CapsuleList.AddTail();
    CapsuleList.current->powerUpId = POWER_UP_EXTRA_LIFE;
    CapsuleList.current->points = INT32_MAX;
    *CapsuleList.current->posX = 1.5f;
    *CapsuleList.current->posY = -2.0f;
    ship.CatchCapsules();
    EXPECT_EQ(PlayerList.current->score, INT32_MAX);
}

// Every row of the table, each on a fresh ship whose caught bit has been set first.
TEST_F(PowerUps, EachPowerUpHasItsEffectAndShowsItsTextAlone) {
    // Told apart by address only. shipFire is in no row: a power-up without a sound of its own
    // must leave the ship's sound alone, not fall back on the default.
    SampleEntry shipFire, capFire, spinnersFire, fireballFire, railgunFire, before;
    ShipDefaults.fireSound = &shipFire;
    CapFireSound = &capFire;
    SpinnersFireSound = &spinnersFire;
    FireballFireSound = &fireballFire;
    RailgunFireSound = &railgunFire;
    const auto bits = [](std::initializer_list<int> ids) {
        std::uint32_t mask = 0;
        for (int id : ids) mask |= PowerUpMask(id);
        return mask;
    };
    struct Row {
        int id;
        std::uint32_t before, after;
        SampleEntry* fire;
    };
    // The row's own bit is left out of "before", as the loop adds it. BOING works once and gives
    // its bit back. The exclusions are not mutual: a fireball removes the triple shot, but a
    // triple shot caught later keeps the fireball. In the same way a spinner removes the capture,
    // while a capture leaves the spinner.
    const Row rows[] = {
        {POWER_UP_BOING, 0, 0, &before},
        {POWER_UP_CAPTURE, bits({POWER_UP_SPINNER}), bits({POWER_UP_SPINNER, POWER_UP_CAPTURE}),
         &capFire},
        {POWER_UP_SPINNER, bits({POWER_UP_CAPTURE}), bits({POWER_UP_SPINNER}), &spinnersFire},
        {POWER_UP_FIREBALL, bits({POWER_UP_TRIPLE_SHOT, POWER_UP_CAPTURE, POWER_UP_GUIDED}),
         bits({POWER_UP_FIREBALL, POWER_UP_GUIDED}), &fireballFire},
        {POWER_UP_RAILGUN, bits({POWER_UP_TRIPLE_SHOT, POWER_UP_FIREBALL}),
         bits({POWER_UP_RAILGUN}), &railgunFire},
        {POWER_UP_BURST_BOMB, bits({POWER_UP_SPINNER}), bits({POWER_UP_BURST_BOMB}), &fireballFire},
        {POWER_UP_GUIDED, bits({POWER_UP_TRIPLE_SHOT, POWER_UP_SPINNER}),
         bits({POWER_UP_GUIDED, POWER_UP_SPINNER}), &fireballFire},
        {POWER_UP_GUIDED_ROCKETS, bits({POWER_UP_RAILGUN, POWER_UP_GUIDED}),
         bits({POWER_UP_GUIDED_ROCKETS, POWER_UP_GUIDED}), &fireballFire},
        {POWER_UP_TRIPLE_SHOT,
         bits({POWER_UP_FIREBALL, POWER_UP_GUIDED, POWER_UP_RAILGUN, POWER_UP_BURST_BOMB}),
         bits({POWER_UP_FIREBALL, POWER_UP_TRIPLE_SHOT}), &before},
        {POWER_UP_GROW_ALIENS, 0, bits({POWER_UP_GROW_ALIENS}), &before},
        {POWER_UP_SHRINK_ALIENS, 0, bits({POWER_UP_SHRINK_ALIENS}), &before},
        {POWER_UP_ACCELLERATION, 0, bits({POWER_UP_ACCELLERATION}), &before},
        {POWER_UP_DECELLERATION, 0, bits({POWER_UP_DECELLERATION}), &before},
        {POWER_UP_ADD_BULLET, 0, bits({POWER_UP_ADD_BULLET}), &before},
        {POWER_UP_SUBTRACT_BULLET, 0, bits({POWER_UP_SUBTRACT_BULLET}), &before},
        {POWER_UP_EXTRA_LIFE, 0, bits({POWER_UP_EXTRA_LIFE}), &before},
        {POWER_UP_DIRECTIONAL, 0, bits({POWER_UP_DIRECTIONAL}), &before},
        {POWER_UP_WRECKING_BALL, 0, bits({POWER_UP_WRECKING_BALL}), &before},
        {POWER_UP_ATOMS, 0, bits({POWER_UP_ATOMS}), &before},
    };
    for (const Row& row : rows) {
        // No section is read here, so the text goes straight into the record, a different one for
        // each row.
        std::snprintf(PowerUpDefs[row.id].text, kPowerUpTextSize, "TEXT %d", row.id);
        ShipList.Clear();
        PlayerShip& ship = NewShip();
        ship.fireSound = &before;
        // A value that shows a restart: growing and shrinking set the ticks to 0, the others must
        // leave 500.
        ship.growShrinkTicks = 500;
        // Not zero, so that BOING is seen to add BulletSpeed to the speed and not to replace it.
        ship.speed[1] = 1.0f;
        PlayerList.current->lives = 3;
        TextList.AddTail();  // a level title still showing
        TextList.AddTail();
        ship.powerUps = row.before | PowerUpMask(row.id);
        ship.ApplyPowerUp(row.id);
        EXPECT_EQ(ship.powerUps, row.after) << row.id;
        EXPECT_EQ(ship.fireSound, row.fire) << row.id;
        ASSERT_EQ(TextList.count, 1) << row.id;
        EXPECT_EQ(std::string(TextList.first->text), "TEXT " + std::to_string(row.id));

        const PathPoint& control = *ship.controlPoints.current;
        const bool accel = row.id == POWER_UP_ACCELLERATION;
        const bool decel = row.id == POWER_UP_DECELLERATION;
        // Applied to both values of the control point: 0.2 and 2.0 become 0.3 and 3.0, or about
        // 0.133 and 1.333. The two factors cancel each other out, so catching both restores the
        // start.
        const float factor = accel ? 1.5f : decel ? 0.6666667f : 1.0f;
        EXPECT_FLOAT_EQ(control.acceleration, 0.2f * factor) << row.id;
        EXPECT_FLOAT_EQ(control.speed, 2.0f * factor) << row.id;
        EXPECT_FLOAT_EQ(ship.speed[1], row.id == POWER_UP_BOING ? 1.0f + BulletSpeed : 1.0f);
        const bool scaling = row.id == POWER_UP_GROW_ALIENS || row.id == POWER_UP_SHRINK_ALIENS;
        EXPECT_EQ(ship.growShrinkTicks, scaling ? 0u : 500u) << row.id;
        EXPECT_EQ(ship.maxBullets, row.id == POWER_UP_ADD_BULLET        ? 4
                                   : row.id == POWER_UP_SUBTRACT_BULLET ? 2
                                                                        : 3);
        EXPECT_EQ(PlayerList.current->lives, row.id == POWER_UP_EXTRA_LIFE ? 4 : 3);
        EXPECT_EQ(ship.children.count, row.id == POWER_UP_WRECKING_BALL ? 10 : 0);
        EXPECT_EQ(ship.atoms.count, row.id == POWER_UP_ATOMS ? 3 : 0);
    }

    // The limits: bullets 1 .. 10, lives at most 8.
    ShipList.Clear();
    PlayerShip& ship = NewShip();
    struct Limit {
        int id, from, to;
    };
    // The result is held to the range, not just the step: 0 + 1 gives 1 and 1 - 1 stays 1, while
    // 15 - 1 = 14 is brought down to 10.
    for (const Limit& l :
         {Limit{POWER_UP_ADD_BULLET, 10, 10}, Limit{POWER_UP_ADD_BULLET, 0, 1},
          Limit{POWER_UP_SUBTRACT_BULLET, 1, 1}, Limit{POWER_UP_SUBTRACT_BULLET, 15, 10}}) {
        ship.maxBullets = l.from;
        ship.ApplyPowerUp(l.id);
        EXPECT_EQ(ship.maxBullets, l.to) << l.id << " from " << l.from;
    }
    PlayerList.current->lives = 8;
    ship.ApplyPowerUp(POWER_UP_EXTRA_LIFE);
    EXPECT_EQ(PlayerList.current->lives, 8);
}

// The capture shot waits for the next shot; a spinner caught before it keeps shooting.
TEST_F(PowerUps, CaptureAfterSpinnerMakesOneCaptureShotAndTheSpinnersGoOn) {
    const int spin = FindModel("spin", "spin.mdl");
    const int net = FindModel("net", "net.mdl");
    // Two different models, so that each bullet tells which weapon fired it.
    PowerUpDefs[POWER_UP_SPINNER].bulletModel = spin;
    PowerUpDefs[POWER_UP_CAPTURE].bulletModel = net;
    PlayerShip& ship = NewShip();
    for (int id : {POWER_UP_SPINNER, POWER_UP_CAPTURE}) {
        // The bit goes in before the effect, in the order a catch does it, and the spinner is
        // first because it would remove a capture already held.
        ship.powerUps |= PowerUpMask(id);
        ship.ApplyPowerUp(id);
    }
    ASSERT_TRUE(ship.FireBullet());
    EXPECT_EQ(BulletList.current->model, net);
    // The first shot used up the capture, so the second falls back on the spinner.
    ASSERT_TRUE(ship.FireBullet());
    EXPECT_EQ(BulletList.current->model, spin);
}

}  // namespace

// Between them the demo's levels drop every power-up, each in a capsule model of its own
// level's registry, the weapons with their bullets.
TEST_F(PowerUps, TheDemoLevelsDropEveryPowerUpInARegisteredCapsule) {
    std::map<int, int> dropped;
    for (const char* level : {"level1.xml", "level2.xml", "level3.xml"}) {
        // Empties the records, so that each level has to fill them all itself and cannot pass on
        // what the level before left.
        ResetPowerUpDefs();
        if (!LoadDemoConfig(level))
            GTEST_SKIP() << "demo data not built";
        ASSERT_FALSE(StageList.Empty()) << level;
        // Added up over the levels, since no single one needs to drop everything.
        for (const auto& [id, n] : BagCounts(*StageList.first)) dropped[id] += n;
        for (int id = 1; id < kPowerUpDefCount; ++id) {
            if (id == 12 || id == 13)
                continue;
            const PowerUpDef& def = PowerUpDefs[id];
            EXPECT_EQ(def.id, id) << level;
            // An ASSERT, as the value is used as an index into the registry right after.
            ASSERT_GE(def.model, 0) << level << " " << id;
            EXPECT_NE(ModelRegistry[def.model].name.find("capsule"), std::string::npos);
            EXPECT_NE(def.text[0], '\0') << level << " " << id;
            EXPECT_STREQ(def.fontName, "power");
            ASSERT_NE(FindFont(def.fontName), nullptr) << level;
        }
        for (int weapon : {POWER_UP_CAPTURE, POWER_UP_SPINNER, POWER_UP_FIREBALL,
                           POWER_UP_GUIDED_ROCKETS, POWER_UP_RAILGUN, POWER_UP_BURST_BOMB})
            EXPECT_GE(PowerUpDefs[weapon].bulletModel, 0) << level << " " << weapon;
        // Not capsules or bullets but the parts a ship carries for the wrecking ball and the
        // atoms, looked up by name alone.
        for (const char* carried : {"link", "mace", "atomr", "atomg", "atomb"})
            EXPECT_GE(FindModel(carried), 0) << level << " " << carried;
        ClearConfiguration();
    }
    EXPECT_EQ(dropped.size(), 19u);
    // count gives 0 or 1 for a map, so the sum is 0 only when none of the three ids is in a bag.
    // Ids 12 and 13 are also the two the loop passes over.
    EXPECT_EQ(dropped.count(0) + dropped.count(12) + dropped.count(13), 0u);
}
