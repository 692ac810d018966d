// Whole configurations through the loader: a fixture's aliens dumped as text (paths, steps,
// flags, clusters, counts), and the demo's first wave played headless with fixed seeds, its
// trace of steps, positions, shots and deletions checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ArenaFixture.h"

namespace {

using arenatest::ArenaFake;

// Indexed by bit number: entry n is the word printed for flag bit n, so the order must match the
// step flag bits. Bit 3 prints ATTACKING and bit 38 prints FIRING_DOWN. The array takes its size
// from kStepFlagCount, so a new flag without a name here would leave a null pointer for DumpAlien
// to append.
const char* const kFlagNames[kStepFlagCount] = {
    "DELETING",       "WAITING",          "NULL",         "ATTACKING",      "SETTLING",
    "DIVING",         "DRIFTING",         "EXPLODING",    "BOUNCING",       "BULLET_BOUNCING",
    "AVOIDING",       "DODGING",          "SUCKING",      "DEPENDING",      "FLASH",
    "DEADLY",         "HIT_OTHER_ALIENS", "KILL_SHIP",    "KILLED_BY_SHIP", "INVINCIBLE",
    "PASS_THROUGH",   "ALLIED",           "HARMLESS",     "INERT",          "BACK_1",
    "BACK_2",         "BACK_3",           "BACK_4",       "BACK_5",         "DEFORMING",
    "FANNING",        "DEC_MODEL_3",      "DEC_MODEL",    "INC_MODEL",      "INC_MOVEMENT",
    "ADVANCE_PARENT", "FIRING_AT_SHIP",   "FIRING_BOMBS", "FIRING_DOWN",    "FIRING_DIRECTIONAL"};

std::string Num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", std::fabs(v) < 0.005f ? 0.0f : v);
    return b;
}

// Four decimals, because the rotation speeds are too small for Num: 0.005 prints as 0.0050 here.
std::string Rot(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.4f", v);
    return b;
}

// A path without points gives an empty string, not even its label, so a cleared path shows up as a
// missing section. This is how the dump proves that CLEAR_DIVE worked on wing.
std::string DumpPath(const char* label, const AlienPath& path) {
    std::string out;
    if (path.points.Empty())
        return out;
    // The direction belongs to the whole path and is printed once, above the points.
    out += std::string("  ") + label + " dir " + Num(path.xdir) + " " + Num(path.ydir) + " " +
           Num(path.zdir) + "\n";
    for (const PathPoint* p = path.points.first; p != nullptr; p = p->next)
        out += "    " + Num(p->x) + " " + Num(p->y) + " " + Num(p->z) + " r" + Num(p->radius) +
               " v" + Num(p->speed) + " a" + Num(p->acceleration) + " rot" + Rot(p->rotationSpeed) +
               "/" + std::to_string(p->rotateType) + "\n";
    return out;
}

// Builds a summary line, then the non-empty paths, then the steps in use. A missing parent prints
// as "-", and settle shows the time and its variance as "500+300".
std::string DumpAlien(const Alien& a) {
    std::string out =
        std::string(a.name) + " model " + std::to_string(a.model) + " at " + Num(*a.posX) + " " +
        Num(*a.posY) + " " + Num(*a.posZ) + " points " + std::to_string(a.points) + " dormant " +
        std::to_string(a.dormantTicks) + " settle " + std::to_string(a.settleTime) + "+" +
        std::to_string(a.settleVariance) + " fire " + std::to_string(a.fireFrequency) + " parent " +
        (a.parent ? a.parent->name : "-") + " children " + std::to_string(a.hasChildren) + "\n";
    out += DumpPath("attack", a.attackPath) + DumpPath("settle", a.settlePath) +
           DumpPath("dive", a.divePath);
    for (int t = 0; t < kStepTracks; ++t) {
        for (int n = 0; n < kStepsPerTrack; ++n) {
            const AlienStep& step = a.steps[t][n];
            const std::uint64_t flags = StepFlags(step);
            // Unused steps are left out to keep the dump short. A step with a cluster but no flags
            // still prints, so a stray cluster number cannot go unnoticed.
            if (flags == 0 && step.cluster == 0)
                continue;
            out += "  step " + std::to_string(t) + "." + std::to_string(n);
            // Flags print in bit order, not in the order the tags set them. The shifted one must
            // be 64 bits wide, since the table runs past bit 31.
            for (int bit = 0; bit < kStepFlagCount; ++bit)
                if (flags & (std::uint64_t{1} << bit))
                    out += std::string(" ") + kFlagNames[bit];
            if (step.cluster != 0)
                out += " cluster " + std::to_string(step.cluster);
            out += "\n";
        }
    }
    return out;
}

// Prints the stage's own counters beside the aliens actually in its list, so the expected text
// pins both and they may differ: the fixture stage counts 3 aliens while four are dumped, the
// fourth being ghost, which has no steps.
std::string DumpStages() {
    std::string out;
    int index = 0;
    for (const LevelStage* stage = StageList.first; stage != nullptr; stage = stage->next) {
        out += "stage " + std::to_string(index++) + " aliens " + std::to_string(stage->alienCount);
        for (int c = 0; c < kClusterCount; ++c)
            if (stage->clusterMembers[c] != 0)
                out +=
                    " cluster" + std::to_string(c) + "=" + std::to_string(stage->clusterMembers[c]);
        out += "\n";
        for (const Alien* a = stage->aliens.first; a != nullptr; a = a->next) out += DumpAlien(*a);
    }
    return out;
}

// Loads one small configuration that exercises copying, mirroring, rotation, parents and odd
// input, then compares the complete dump, so an unintended change to any dumped field fails the
// test.
TEST_F(ArenaFake, AFixtureConfigurationDumpsEveryAlienAsExpected) {
    const auto model =
        r3dtest::Bytes(r3dtest::Model({r3dtest::Triangle(0, r3dtest::Mat(1, 1, 1, 1))}));
    // Both members hold the same model bytes, so only the name and index tell the models apart.
    // The archive must be in place before the configuration naming these files is dispatched.
    Archive({File("m\\alien.mdl", model), File("m\\shard.mdl", model)});
    DifficultyFactor = kDifficultyHard;
    // Odd input is deliberate: an alien before LEVEL, a stage number of 24, a bank of 2, a point
    // type KEEP, and a parent and copy source called nobody. Two tags for stage 1 of lead check
    // that flags add up, while wing's tag for that stage has a cluster but no type.
    const char* config = R"(<WAVE>
  <MODELS><MODEL FILE_NAME="alien.mdl" NAME="drone"><MODEL FILE_NAME="shard.mdl" NAME="nothing"></MODELS>
  <ALIEN NAME="early" X="1"><STAGE NUMBER="0" BANK="0" TYPE="ALIEN_WAITING"></ALIEN>
  <LEVEL>
  <ALIEN NAME="lead" MODEL="drone" X="-3" Y="6" POINTS="150" DORMANT_TICKS="20" SETTLE_TIME="500"
         SETTLE_TIME_VARIANCE="300" FIRE_FREQUENCY="40">
    <STAGE NUMBER="0" BANK="0" TYPE="ALIEN_WAITING">
    <STAGE NUMBER="1" BANK="0" TYPE="ALIEN_ATTACKING" CLUSTER="3">
    <STAGE NUMBER="1" BANK="0" TYPE="ALIEN_FIRING_DOWN">
    <STAGE NUMBER="2" BANK="0" TYPE="ALIEN_SETTLING" SOUND="none.ogg">
    <STAGE NUMBER="3" BANK="0" TYPE="ALIEN_DIVING">
    <STAGE NUMBER="4" BANK="0" TYPE="ALIEN_BACK_2">
    <STAGE NUMBER="24" BANK="0" TYPE="ALIEN_DELETING">
    <STAGE NUMBER="0" BANK="2" TYPE="ALIEN_DELETING">
    <STAGE NUMBER="0" BANK="1" TYPE="ALIEN_NULL">
    <STAGE NUMBER="1" BANK="1" TYPE="ALIEN_EXPLODING">
    <STAGE NUMBER="2" BANK="1" TYPE="ALIEN_DELETING">
    <POINT TYPE="ATTACK" X="-1" Y="4" RADIUS="0.5" SPEED="3" ACCELLERATION="0.02">
    <POINT TYPE="ATTACK" X="-2" Y="3" RADIUS="0.3" ROTATE_TYPE="ROTATE_FACE_SHIP">
    <POINT TYPE="SETTLE" X="-2.5" Y="3" XDIR="0.5" SPEED="0.5">
    <POINT TYPE="KEEP" X="9" Y="9">
    <POINT TYPE="DIVE" X="0" Y="-3" RADIUS="0.4" SPEED="5">
  </ALIEN>
  <ALIEN NAME="wing" COPY_PREVIOUS_ALIEN="1" OFFSET_ALL_X="FLIP" DORMANT_ADD="100">
    <STAGE NUMBER="1" BANK="0" CLUSTER="4">
    <POINT TYPE="CLEAR_DIVE">
  </ALIEN>
  <ALIEN NAME="rider" COPY_ALIEN="lead" PARENT="lead" OFFSET_START_Y="1" ROTATE_SETTLE="90">
    <STAGE NUMBER="1" BANK="0" TYPE="ALIEN_DEPENDING">
  </ALIEN>
  <ALIEN NAME="ghost" PARENT="nobody" COPY_ALIEN="nobody" MODEL="nothing"></ALIEN>
  <SHIP X="0">
</WAVE>)";
    DispatchScreenConfig(config);
    // Wing mirrors x, so -3 becomes 3 and settle direction 0.5 becomes -0.5, and its dormant time
    // is 20 + 100 = 120. Rider starts at y 6 + 1 = 7 with its paths unshifted; turning its settle
    // points by 90 degrees maps (x, y) to (-y, x), so (-2.5, 3) becomes (-3, -2.5), but the
    // direction stays. An omitted speed carries over from the point before, an omitted radius does
    // not. The KEEP point joins the settle path, and early is absent.
    const std::string expected = R"(stage 0 aliens 3 cluster3=2 cluster4=1
lead model 0 at -3.00 6.00 0.00 points 150 dormant 20 settle 500+300 fire 40 parent - children 1
  attack dir 0.00 0.00 0.00
    -1.00 4.00 0.00 r0.50 v3.00 a0.02 rot0.0050/0
    -2.00 3.00 0.00 r0.30 v3.00 a0.02 rot0.0050/4
  settle dir 0.50 0.00 0.00
    -2.50 3.00 0.00 r0.00 v0.50 a0.02 rot0.0050/0
    9.00 9.00 0.00 r0.00 v0.50 a0.02 rot0.0050/0
  dive dir 0.00 0.00 0.00
    0.00 -3.00 0.00 r0.40 v5.00 a0.02 rot0.0050/0
  step 0.0 WAITING
  step 0.1 ATTACKING FIRING_DOWN cluster 3
  step 0.2 SETTLING
  step 0.3 DIVING
  step 0.4 BACK_2
  step 1.0 NULL
  step 1.1 EXPLODING
  step 1.2 DELETING
wing model 0 at 3.00 6.00 0.00 points 150 dormant 120 settle 500+300 fire 40 parent - children 0
  attack dir 0.00 0.00 0.00
    1.00 4.00 0.00 r0.50 v3.00 a0.02 rot0.0050/0
    2.00 3.00 0.00 r0.30 v3.00 a0.02 rot0.0050/4
  settle dir -0.50 0.00 0.00
    2.50 3.00 0.00 r0.00 v0.50 a0.02 rot0.0050/0
    -9.00 9.00 0.00 r0.00 v0.50 a0.02 rot0.0050/0
  step 0.0 WAITING
  step 0.1 ATTACKING FIRING_DOWN cluster 4
  step 0.2 SETTLING
  step 0.3 DIVING
  step 0.4 BACK_2
  step 1.0 NULL
  step 1.1 EXPLODING
  step 1.2 DELETING
rider model 0 at -3.00 7.00 0.00 points 150 dormant 20 settle 500+300 fire 40 parent lead children 0
  attack dir 0.00 0.00 0.00
    -1.00 4.00 0.00 r0.50 v3.00 a0.02 rot0.0050/0
    -2.00 3.00 0.00 r0.30 v3.00 a0.02 rot0.0050/4
  settle dir 0.50 0.00 0.00
    -3.00 -2.50 0.00 r0.00 v0.50 a0.02 rot0.0050/0
    -9.00 9.00 0.00 r0.00 v0.50 a0.02 rot0.0050/0
  dive dir 0.00 0.00 0.00
    0.00 -3.00 0.00 r0.40 v5.00 a0.02 rot0.0050/0
  step 0.0 WAITING
  step 0.1 ATTACKING DEPENDING FIRING_DOWN cluster 3
  step 0.2 SETTLING
  step 0.3 DIVING
  step 0.4 BACK_2
  step 1.0 NULL
  step 1.1 EXPLODING
  step 1.2 DELETING
ghost model 1 at 0.00 0.00 0.00 points 0 dormant 0 settle 0+1 fire 0 parent - children 0
)";
    EXPECT_EQ(DumpStages(), expected);
    // Ships are not part of the stage dump, so the tag needs its own check.
    EXPECT_EQ(ShipList.count, 1) << "the SHIP tag made a ship";
}

}  // namespace

namespace {

// One line per alien: name, the two step indexes and the position to a tenth.
std::string AlienLine(const Alien& a) {
    char b[96];
    // "drone1 2.0" means step 2 on track 0 and step 0 on track 1.
    std::snprintf(b, sizeof b, "%s %d.%d %.1f %.1f", a.name, a.stepIndex[0], a.stepIndex[1],
                  *a.posX, *a.posY);
    return b;
}

// The ship sweeps left and right with fire held. Each frame's new bullets are counted by
// marking them (a bullet's own tick count is not used otherwise); a vanished alien is a
// deletion.
TEST_F(ArenaFake, TheFirstDemoWavePlaysHeadlessWithFixedSeeds) {
    // Without the built demo archive there is nothing to play, so the test is skipped, not failed.
    // A successful load also changes the working directory, which the fixture's destructor
    // restores.
    if (!LoadDemoConfig("level1.xml"))
        GTEST_SKIP() << "demo data not built";
    ASSERT_EQ(AlienList.count, 6);
    std::string trace;
    int shipShots = 0, alienShots = 0;
    // Names are copied as strings, so they remain usable after their alien is deleted. Comparing
    // by name relies on the names in the wave being distinct.
    std::vector<std::string> alive;
    for (const Alien* a = AlienList.first; a != nullptr; a = a->next) alive.push_back(a->name);
    // Each frame runs 16 logic ticks and moves the test clock by 16, so the run covers 9600 ticks
    // without depending on real time.
    for (int frame = 1; frame <= 600; ++frame) {
        ControlState.fire = 1;
        // Left for 45 frames, right for 90, left for 45: sweeps centred on the middle.
        const int phase = frame % 180;
        // The left runs at the end and start of a cycle join up, so after the first turn each
        // direction lasts 90 frames: right from 45 to 134, left from 135 to 224.
        const bool right = phase >= 45 && phase < 135;
        // Both directions are written each frame so that the previous one is released.
        ControlState.right = right ? 1.0f : 0.0f;
        ControlState.left = right ? 0.0f : 1.0f;
        Frame();
        // Runs after the frame's ticks, so it counts the bullets still in the list at that point.
        // The mark keeps a bullet that lives for several frames from being counted again.
        for (Bullet* b = BulletList.first; b != nullptr; b = b->next) {
            if (b->tickCount == 0) {
                ++(b->enemy ? alienShots : shipShots);
                b->tickCount = 1;
            }
        }
        std::vector<std::string> now;
        for (const Alien* a = AlienList.first; a != nullptr; a = a->next) now.push_back(a->name);
        // Deletions are written before the summary of the same frame, in the order of the previous
        // frame's list.
        for (const std::string& name : alive)
            if (std::find(now.begin(), now.end(), name) == now.end())
                trace += "frame " + std::to_string(frame) + " " + name + " deleted\n";
        alive = now;
        if (frame % 100 == 0 || frame == 40) {
            trace += "frame " + std::to_string(frame) + " shots " + std::to_string(shipShots) +
                     "/" + std::to_string(alienShots) + " lives " +
                     std::to_string(PlayerList.current->lives) + " score " +
                     std::to_string(PlayerList.current->score) + "\n";
            for (const Alien* a = AlienList.first; a != nullptr; a = a->next)
                trace += "  " + AlienLine(*a) + "\n";
            // With no ship in the list, the line is simply left out.
            if (const PlayerShip* ship = ShipList.first)
                trace += "  ship " + Num(*ship->posX) + " " + Num(*ship->posY) + " " +
                         Num(*ship->posZ) + "\n";
        }
    }
    // The drones fly in one by one and reach their hover step (2); each hit explodes one; the
    // last of each cluster of three pays the bonus: 4 x 100 + 2 x 500. One of their shots
    // takes a life, and the new ship flies in from behind the camera.
    const std::string expected = R"(frame 40 shots 0/0 lives 3 score 0
  drone1 1.0 -4.6 2.1
  drone2 1.0 -1.2 3.9
  drone3 1.0 -2.0 6.4
  drone4 0.0 -1.0 7.2
  drone5 0.0 1.0 7.2
  drone6 0.0 3.0 7.2
  ship 0.00 -4.77 -20.00
frame 100 shots 0/0 lives 3 score 0
  drone1 2.0 -4.9 2.9
  drone2 2.0 -2.5 3.4
  drone3 1.0 -1.2 3.8
  drone4 1.0 0.1 2.8
  drone5 1.0 3.8 2.1
  drone6 1.0 6.5 4.4
  ship 0.00 -4.77 -20.00
frame 162 drone4 deleted
frame 200 shots 4/7 lives 3 score 100
  drone1 2.0 -4.8 3.1
  drone2 2.0 -3.0 3.2
  drone3 2.0 -1.2 3.2
  drone5 2.0 3.2 3.3
  drone6 2.0 4.8 3.0
  ship -7.67 -4.77 -0.75
frame 202 drone2 deleted
frame 221 drone1 deleted
frame 300 shots 10/15 lives 3 score 300
  drone3 2.0 -0.9 3.4
  drone5 2.0 2.9 3.2
  drone6 2.0 4.8 3.0
  ship 3.10 -4.77 -0.04
frame 335 drone5 deleted
frame 353 drone6 deleted
frame 400 shots 11/17 lives 2 score 900
  drone3 2.0 -0.8 3.3
  ship 0.00 -4.77 -20.00
frame 500 shots 14/19 lives 2 score 900
  drone3 2.0 -1.1 3.2
  ship 6.02 -4.77 -2.23
frame 583 drone3 deleted
frame 600 shots 19/21 lives 2 score 1400
  ship -5.64 -4.77 -0.04
)";
    // The scores can be followed through the trace: drones 4, 2 and 1 bring 300 by frame 300,
    // drones 5 and 6 add 100 + 500 for 900, and drone3 at frame 583 adds the second 500 for 1400.
    // A change in the order or number of random draws can shift shots and positions, and with them
    // this text.
    EXPECT_EQ(trace, expected);
    // The check above does not stop the test on failure, so the actual trace can be printed even
    // when it differs from the expected one.
    if (std::getenv("PW_PRINT_TRACE"))
        std::fputs(trace.c_str(), stdout);
}

}  // namespace
