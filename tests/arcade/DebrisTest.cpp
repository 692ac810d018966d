// Explosions and their debris: shard counts, the shards' motion and lifetime over logic
// ticks, the ring and the reset, bank choice by explosion colour, and the score, cluster
// bonus and popup an explosion pays.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "arcade/App.h"
#include "arcade/ArcadeArchive.h"
#include "arcade/ArcadeSoundFixture.h"
#include "arcade/Audio.h"
#include "arcade/Debris.h"
#include "arcade/FrameLoop.h"
#include "arcade/Maths.h"
#include "arcade/Random.h"
#include "arcade/TextEffect.h"
#include "platform/Audio.h"
#include "tools/media/WavWriter.h"

namespace {

// Each test works on the game's global lists and pool, so SetUp empties them and gives known
// seeds, one player and a stage that points into the fixture's own counters.
class Debris : public ::testing::Test {
protected:
    void SetUp() override {
        BuildSinCosTables();
        ResetDebrisPool();
        RandomSeed = 0;
        SeedRuntimeRand(99);
        // No bank models are loaded here, so the first frame is set by hand. Spawned shards then
        // start in bank 1, frames 16 to 20.
        FirstDebrisFrame = kBankFrames;
        stage.clusterMembers = clusters;
        stage.killCount = &kills;
        ExplosionStageState = &stage;
        // Deleting until the call reports failure empties the list, so the player added next is
        // the current one and collects the scores.
        while (PlayerList.DeleteCurrent()) {
        }
        PlayerList.AddTail();
        TextList.Clear();
    }
    void TearDown() override {
        ResetDebrisPool();
        // The stage is a member of the fixture, so the global pointer must be dropped before the
        // fixture is destroyed.
        ExplosionStageState = nullptr;
        TextList.Clear();
        FirstDebrisFrame = -1;
    }
    static int Live() {
        int n = 0;
        for (DebrisShard* s = DebrisList.first; s != nullptr; s = s->next) ++n;
        return n;
    }
    // Ticks until the shard's Update reports its end.
    static int Lifetime(DebrisShard& s) {
        // The bound keeps a shard that never ends from hanging the run; the -1 then fails the
        // caller's comparison. The tick that ends the shard is counted.
        for (int t = 1; t < 100000; ++t)
            if (s.Update() == 0)
                return t;
        return -1;
    }
    std::int32_t clusters[kClusterCount] = {};
    std::int32_t kills = 0;
    ExplosionStage stage;
};

TEST_F(Debris, ShardCountFollowsTheRadiusAndRadiusZeroStillPays) {
    struct Row {
        float radius;
        int shards;
    };
    // The counts match 36 shards per unit of radius, rounded down: 0.6 gives 21.6, so 21.
    for (const Row r : {Row{1.0f, 36}, Row{0.6f, 21}, Row{0.0f, 0}}) {
        ResetDebrisPool();
        GameObject o;
        o.radius = r.radius;
        o.points = 50;
        // The player's score carries over from row to row, so only the difference shows what this
        // explosion paid.
        const int before = PlayerList.current->score;
        o.Explode(1.0f);
        EXPECT_EQ(Live(), r.shards) << r.radius;
        EXPECT_EQ(DebrisRing, r.shards) << r.radius;
        EXPECT_EQ(PlayerList.current->score - before, 50) << r.radius;
    }
    EXPECT_TRUE(TextList.Empty()) << "50 points show no popup";
}

TEST_F(Debris, FreshShardsRiseOrFlySidewaysAndSlowDownEveryTick) {
    for (int i = 0; i < 200; ++i) {
        DebrisShard& s = DebrisPool[std::size_t(DebrisRing)];
        EXPECT_EQ(SpawnDebris(s), i);
        EXPECT_GE(s.speed[1], 0.0f);
        EXPECT_EQ(s.speed[2], 0.0f);
        EXPECT_GE(s.frame, kBankFrames);
        EXPECT_LE(s.frame, kBankFrames + 4);
        EXPECT_LE(std::hypot(s.speed[0], s.speed[1]), 1.98f * kDebrisSpeedScale + 1e-6f);
    }
    // Slot 0 gets known speeds and a zero position, and the loop repeats the motion by hand. The
    // first tick moves x by 0.002 times the damping, not by the full 0.002.
    DebrisShard& s = DebrisPool[0];
    s.speed[0] = 0.002f;
    s.speed[1] = 0.001f;
    *s.posX = *s.posY = 0.0f;
    float x = 0, y = 0, vx = 0.002f, vy = 0.001f;
    for (int t = 0; t < 10; ++t) {
        s.Update();
        vx *= kDebrisDamping;
        vy *= kDebrisDamping;
        x += vx;
        y += vy;
    }
    EXPECT_FLOAT_EQ(*s.posX, x) << "speed is per tick, damped before the move";
    EXPECT_FLOAT_EQ(*s.posY, y);

    // Only the frame's last logic tick turns the shard, by 0.004 radians per tick of the frame.
    r3d_MatrixIdentity(&s.matrix);
    // Ten ticks in the frame make one turn of 10 * 0.004 = 0.04 radians. The sine is compared
    // without its sign, so the direction of the turn is left open.
    FrameTicks = 10;
    s.Update(false);
    EXPECT_EQ(s.matrix.m[0], 1.0f);
    s.Update(true);
    EXPECT_NEAR(s.matrix.m[0], std::cos(0.04f), 1e-6f);
    EXPECT_NEAR(std::fabs(s.matrix.m[1]), std::sin(0.04f), 1e-6f);
    // FrameTicks is global and the fixture does not restore it, so it is put back here for later
    // tests.
    FrameTicks = 0;
}

TEST_F(Debris, TrailShardLivesSixteenMinusItsFrameTimesFortyNineTicks) {
    for (int k = 0; k < 5; ++k) {
        DebrisShard& s = DebrisPool[std::size_t(k)];
        SpawnDebris(s);
        s.frame = kBankFrames + k;
        // A start k frames into the bank leaves 16 - k frames to play: 784 ticks for k = 0, 588
        // for k = 4.
        EXPECT_EQ(Lifetime(s), (16 - k) * 49) << k;
    }
}

TEST_F(Debris, DefaultColourShardsPlayBankEightOrNineAtSixtyFiveTicksAFrame) {
    GameObject o;
    o.radius = 1.0f;
    o.explosionColour = COLOR_DEFAULT;
    o.Explode(1.0f);
    std::set<int> starts;
    for (DebrisShard* s = DebrisList.first; s != nullptr; s = s->next) {
        EXPECT_EQ(s->frameTime, 64);
        starts.insert(s->frame);
    }
    // With 16 frames to a bank, 128 is the first frame of bank 8 and 144 that of bank 9. Both must
    // turn up among the 36 shards.
    EXPECT_EQ(starts, (std::set<int>{128, 144}));
    DebrisShard& s = *DebrisList.first;
    const int start = s.frame;
    // A frame time of 64 means the frame changes on the 65th tick: t = 64 still shows the start
    // frame, t = 65 the next. The loop stops at tick 1039, and the call after it is the 1040th,
    // which ends the shard.
    for (int t = 1; t < 16 * 65; ++t) {
        ASSERT_EQ(s.Update(), 1) << t;
        EXPECT_EQ(s.frame, start + t / 65) << t;
    }
    EXPECT_EQ(s.Update(), 0) << "ends after 16 frames";
}

TEST_F(Debris, ColoursChooseBanks) {
    GameObject grey, red, random, mixed, odd;
    grey.explosionColour = COLOR_GREY;
    red.explosionColour = COLOR_RED;
    random.explosionColour = COLOR_RANDOM;
    mixed.explosionColour = COLOR_MIXED;
    odd.explosionColour = 42;
    // The object is taken by reference because exploding a COLOR_RANDOM object writes the chosen
    // colour back into it. The pool is reset first so that only this explosion's shards are
    // counted.
    auto banks = [](GameObject& o) {
        ResetDebrisPool();
        o.radius = 1.0f;
        o.Explode(1.0f);
        std::set<int> b;
        for (DebrisShard* s = DebrisList.first; s != nullptr; s = s->next)
            b.insert(s->frame / kBankFrames);
        return b;
    };
    EXPECT_EQ(banks(grey), (std::set<int>{0}));
    EXPECT_EQ(banks(red), (std::set<int>{2}));
    EXPECT_EQ(banks(odd), (std::set<int>{1})) << "frames of bank 1 as spawned";
    EXPECT_GT(banks(mixed).size(), 1u);
    // The first explosion settles the random colour as a bank number, so a second one of the same
    // object must give the same single bank.
    const std::set<int> first = banks(random);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(random.explosionColour, *first.begin()) << "the object keeps the colour";
    EXPECT_EQ(banks(random), first);
}

TEST_F(Debris, UpdateUnlinksEndedShardsAndCountsThem) {
    for (int i = 0; i < 3; ++i) SpawnDebris(DebrisPool[std::size_t(i)]);
    // Frame 31 ends bank 1, and an age equal to the frame time makes the next tick the one that
    // ends the shard.
    DebrisPool[1].frame = 2 * kBankFrames - 1;  // last frame of its bank
    DebrisPool[1].age = DebrisPool[1].frameTime;
    UpdateDebris();
    EXPECT_EQ(DebrisEndedCount, 1);
    EXPECT_EQ(Live(), 2);
    EXPECT_EQ(DebrisList.current, DebrisList.first);
    // The count covers one update only, so a pass in which no shard ends sets it back to 0.
    UpdateDebris();
    EXPECT_EQ(DebrisEndedCount, 0);
}

TEST_F(Debris, TheRingRestartsTheOldestShardInPlaceAndResetStartsOver) {
    // The last five spawns wrap round to slots 0 to 4, whose shards are still linked; they must
    // restart without being added to the list again.
    for (int i = 0; i < kDebrisPoolSize + 5; ++i) SpawnDebris(DebrisPool[std::size_t(DebrisRing)]);
    EXPECT_EQ(Live(), kDebrisPoolSize) << "no shard is linked twice";
    EXPECT_EQ(DebrisRing, 5);
    EXPECT_EQ(DebrisPool[0].age, 0);
    ResetDebrisPool();
    EXPECT_EQ(Live(), 0);
    UpdateDebris();
    EXPECT_EQ(DebrisEndedCount, 0);
    EXPECT_EQ(SpawnDebris(DebrisPool[std::size_t(DebrisRing)]), 0);
    EXPECT_EQ(Live(), 1);
}

TEST_F(Debris, TheLastClusterMemberScoresTheBonus) {
    clusters[3] = 3;
    int paid[3];
    for (int i = 0; i < 3; ++i) {
        GameObject a;
        a.points = 50;
        // The cluster is read from the step the object is on, here step 2 of the first row. Each
        // explosion takes one member off the three, and the one that brings the count to 0 pays
        // 500 in place of 50.
        a.stepIndex[0] = 2;
        a.steps[0][2].cluster = 3;
        const int before = PlayerList.current->score;
        a.Explode(1.0f);
        paid[i] = PlayerList.current->score - before;
    }
    EXPECT_EQ(paid[0], 50);
    EXPECT_EQ(paid[1], 50);
    EXPECT_EQ(paid[2], 500);
    EXPECT_EQ(kills, 3);
    EXPECT_TRUE(TextList.Empty()) << "no score font, no popup";
}

TEST_F(Debris, PopupsNeedAHundredPointsAndAScoreFont) {
    stage.scoreFontName = "score";
    GameObject a;
    a.points = 99;
    a.Explode(1.0f);
    EXPECT_TRUE(TextList.Empty());
    GameObject b;
    b.points = 500;
    *b.posX = -0.5f;
    *b.posY = 2.0f;
    b.Explode(1.0f);
    ASSERT_FALSE(TextList.Empty());
    EXPECT_STREQ(TextList.current->text, "500");
    EXPECT_EQ(TextList.count, 1);

    GameObject c;  // no points: no kill counted
    c.Explode(1.0f);
    // Only the objects with 99 and 500 points count as kills.
    EXPECT_EQ(kills, 2);
}

TEST_F(Debris, WithoutAPlayerNothingIsPaid) {
    while (PlayerList.DeleteCurrent()) {
    }
    clusters[1] = 1;
    GameObject a;
    a.points = 200;
    a.steps[0][0].cluster = 1;
    a.radius = 0.5f;
    a.Explode(1.0f);
    EXPECT_EQ(stage.clusterMembers[1], 1);
    EXPECT_EQ(kills, 0);
    // The shards do not depend on a player: radius 0.5 still gives 0.5 * 36 = 18, while the
    // cluster and kill counts stay as they were.
    EXPECT_EQ(Live(), 18);
    PlayerList.AddTail();
}

// The explosion sound plays through the game's sound layer.
class ExplosionSound : public arcadetest::ArchiveTest {
protected:
    void SetUp() override {
        ArchiveTest::SetUp();
        arcadetest::OpenManualSound();
        // The archive member carries the audio folder, while GetSample is asked for the bare file
        // name.
        WriteArchive({{"audio\\boom.wav", wavwriter::Wave(1, 22050, 16, 2205)}});
        ResetDebrisPool();
    }
    void TearDown() override {
        arcadetest::CloseManualSound();
        ArchiveTest::TearDown();
    }
};

TEST_F(ExplosionSound, TheObjectsExplosionSoundIsPlayedOnce) {
    InitSound();
    GameObject o;
    o.exploSound = GetSample("boom.wav", 0);
    ASSERT_NE(o.exploSound, nullptr);
    o.Explode(1.0f);
    EXPECT_EQ(o.exploSound->channel, 0);
    GameObject silent;  // no sound set: nothing plays
    silent.Explode(1.0f);
    // The channel this sound gets shows what was taken before it: 1 means the first explosion
    // holds channel 0 and the silent one took none.
    SampleEntry* other = GetSample("boom.wav", 0);
    other->Play();
    EXPECT_EQ(other->channel, 1) << "one channel taken by the explosion";
}

}  // namespace
