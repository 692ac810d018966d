// Alien definitions: the record, the flag and rotate-type names, the ALIEN tag's own keys,
// its POINT and STAGE children with their sticky values and ranges, the copies of earlier
// definitions with their adjustments, parents, and the stage's counts; on the recording
// device with registered models.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "arcade/Alien.h"
#include "arcade/Audio.h"
#include "arcade/Maths.h"
#include "arcade/ModelRegistry.h"
#include "platform/Audio.h"
#include "render3d/ModelFixtures.h"
#include "tools/media/WavWriter.h"

namespace {

using namespace r3dtest;

// The hooks hand out the addresses of these counters, so reading an alien writes straight into
// them. The cluster array has 32 entries, numbered 0 to 31, which is why a CLUSTER of 32 has to be
// refused before it is counted.
std::int32_t StageAlienCount = 0;
std::int32_t StageClusters[32] = {};
float StageDifficulty = 4.0f;

// The counters are cleared before the hooks go in, so each test starts from zero. The lambdas need
// no captures because they name file-level variables. A test can therefore assign StageDifficulty
// later and the next alien read sees the new factor without installing the hooks again.
void UseStageCounts() {
    StageAlienCount = 0;
    std::memset(StageClusters, 0, sizeof StageClusters);
    StageDifficulty = 4.0f;
    SetAlienStageHooks({[] { return &StageAlienCount; }, [] { return StageClusters; },
                        [] { return StageDifficulty; }});
}

struct P {
    float x, y;
};
// Walks the list by its next pointers and leaves the list's own cursor alone, so a test can still
// check where ReadDefinition left that cursor.
std::vector<P> Points(const AlienPath& path) {
    std::vector<P> out;
    for (const PathPoint* p = path.points.first; p; p = p->next) out.push_back({p->x, p->y});
    return out;
}
// The size check is fatal because the loop indexes both vectors by the same i. A mismatch returns
// from this helper only, and the calling test goes on with its next line. The tolerance allows for
// rounding in rotated points; z is not compared.
void ExpectPoints(const AlienPath& path, std::vector<P> expected, const char* what) {
    const std::vector<P> got = Points(path);
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-5f) << what << " point " << i;
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-5f) << what << " point " << i;
    }
}

// Supplies a list of aliens, a small model registry and live stage counters. Aliens are added one
// after another to the same list, because copies and parents are looked up among the earlier
// entries; the order of the Add calls is therefore part of what each test sets up.
class AlienFake : public ModelFake {
protected:
    // The sine and cosine tables are built here because ROTATED and the ROTATE_ keys turn points
    // in the tests. The archive must hold the model files before they are registered and loaded.
    // The asserted indices matter later: MODEL_ADD expectations are sums on these numbers.
    void SetUp() override {
        ModelFake::SetUp();
        BuildSinCosTables();
        ClearModelRegistry();
        UseStageCounts();
        Archive({File("m\\ship.mdl", Bytes(Model({Triangle(0.5f, Mat(1, 1, 1, 1))}))),
                 File("m\\nothing.mdl", Bytes(Model({Triangle(0.0f, Mat(0, 0, 0, 1))})))});
        ASSERT_EQ(FindModel("ship", "ship.mdl"), 0);
        ASSERT_EQ(FindModel("nothing", "nothing.mdl"), 1);
        // A second name for the same file still gets an index of its own. That makes 2 the last
        // valid index, so adding 2 to a copy of model 0 lands on "ship2", and adding 3 falls
        // outside.
        ASSERT_EQ(FindModel("ship2", "ship.mdl"), 2);
        LoadModels();
    }
    // The aliens go first, while the hooks and the models they refer to are still in place. The
    // hooks are then emptied so that nothing read afterwards counts into this file's variables.
    void TearDown() override {
        aliens.Clear();
        SetAlienStageHooks({});
        UnloadModels();
        ModelFake::TearDown();
    }

    // Appends an alien to the list and reads the text's first tag with the rest as children.
    Alien& Add(const std::string& text) {
        // The alien must be in the list before it is read, since COPY_PREVIOUS_ALIEN, COPY_ALIEN
        // and PARENT search backwards from it. AddTail also makes the new element current. Later
        // additions do not move earlier elements, so tests may keep the returned reference until
        // that element is deleted.
        aliens.AddTail();
        Alien& alien = *aliens.current;
        MarkupTag tag;
        // The rest is a view, not a copy, so the text has to outlive ReadDefinition; as a
        // parameter of this method it does.
        const std::string_view rest = ReadMarkupTag(text, tag);
        alien.ReadDefinition(rest, tag);
        return alien;
    }

    CursorList<Alien> aliens;
};

}  // namespace

TEST(AlienRecord, StartsWithTheDocumentedValues) {
    Alien a;
    EXPECT_EQ(a.kind, KIND_ALIEN);
    EXPECT_EQ(a.maxSpeed, 9.5f);
    EXPECT_EQ(a.settleVariance, 1);
    EXPECT_EQ(a.parent, nullptr);
    EXPECT_EQ(a.next, nullptr);
    // The fields are joined with a bitwise OR, which is zero only if each of them is zero, so one
    // expectation covers the group.
    EXPECT_EQ(a.hasChildren | a.settleTime | a.fireFrequency | a.rotated | a.xFlip | a.yFlip |
                  a.diveFrequency | a.track,
              0);
    EXPECT_EQ(a.settleDuration + a.dormantTicks + a.avoidSoundTick, 0u);
    EXPECT_EQ(a.name[0], '\0');
    for (const AlienPath* p : {&a.attackPath, &a.settlePath, &a.divePath}) {
        EXPECT_TRUE(p->points.Empty());
        EXPECT_EQ(p->xdir + p->ydir + p->zdir, 0.0f);
    }
    PathPoint point;
    // Unlike the speed, acceleration and radius checked below it, the rotation speed starts at a
    // value other than zero, so a point without ROTATION_SPEED still has one.
    EXPECT_EQ(point.rotationSpeed, 0.005f);
    EXPECT_EQ(point.speed + point.acceleration + point.radius, 0.0f);
}

TEST(AlienNames, FlagAndRotateTypeTables) {
    // The position in this array is the expected bit, from ALIEN_DELETING at 0 to
    // ALIEN_FIRING_DIRECTIONAL at 39. Inserting a name in the middle would shift each bit after
    // it. A name too many does not compile, and a missing one leaves a null entry, which looks up
    // as -1 and fails the loop.
    const char* flags[kStepFlagCount] = {"ALIEN_DELETING",
                                         "ALIEN_WAITING",
                                         "ALIEN_NULL",
                                         "ALIEN_ATTACKING",
                                         "ALIEN_SETTLING",
                                         "ALIEN_DIVING",
                                         "ALIEN_DRIFTING",
                                         "ALIEN_EXPLODING",
                                         "ALIEN_BOUNCING",
                                         "ALIEN_BULLET_BOUNCING",
                                         "ALIEN_AVOIDING",
                                         "ALIEN_DODGING",
                                         "ALIEN_SUCKING",
                                         "ALIEN_DEPENDING",
                                         "ALIEN_FLASH",
                                         "ALIEN_DEADLY",
                                         "ALIEN_HIT_OTHER_ALIENS",
                                         "ALIEN_KILL_SHIP",
                                         "ALIEN_KILLED_BY_SHIP",
                                         "ALIEN_INVINCIBLE",
                                         "ALIEN_PASS_THROUGH",
                                         "ALIEN_ALLIED",
                                         "ALIEN_HARMLESS",
                                         "ALIEN_INERT",
                                         "ALIEN_BACK_1",
                                         "ALIEN_BACK_2",
                                         "ALIEN_BACK_3",
                                         "ALIEN_BACK_4",
                                         "ALIEN_BACK_5",
                                         "ALIEN_DEFORMING",
                                         "ALIEN_FANNING",
                                         "ALIEN_DEC_MODEL_3",
                                         "ALIEN_DEC_MODEL",
                                         "ALIEN_INC_MODEL",
                                         "ALIEN_INC_MOVEMENT",
                                         "ALIEN_ADVANCE_PARENT",
                                         "ALIEN_FIRING_AT_SHIP",
                                         "ALIEN_FIRING_BOMBS",
                                         "ALIEN_FIRING_DOWN",
                                         "ALIEN_FIRING_DIRECTIONAL"};
    for (int bit = 0; bit < kStepFlagCount; ++bit) EXPECT_EQ(StepFlagBit(flags[bit]), bit) << bit;
    // The lookup takes the whole name exactly: another case, a trailing blank or a bare prefix
    // does not match. A rotate-type name is unknown here too, since the two tables are separate.
    for (const char* other : {"alien_waiting", "ALIEN_WAITING ", "ALIEN_", "", "ROTATE_SIN"})
        EXPECT_EQ(StepFlagBit(other), -1) << other;
    EXPECT_EQ(StepFlagBit(nullptr), -1);

    // The value is not simply the position in the table: ROTATE_SIN is 5 and ROTATE_X_NONE is 7.
    // An unknown name gives -1, which cannot be confused with ROTATE_X_TWIST at 0.
    const struct {
        const char* name;
        int value;
    } rotates[] = {{"ROTATE_X_TWIST", 0},   {"ROTATE_X_SIN", 1},     {"ROTATE_X_MATCH_Z", 2},
                   {"ROTATE_FACE_USER", 3}, {"ROTATE_FACE_SHIP", 4}, {"ROTATE_SIN", 5},
                   {"ROTATE_X_NONE", 7},    {"ROTATE_SHIP", -1},     {"rotate_sin", -1}};
    for (const auto& r : rotates) EXPECT_EQ(RotateTypeValue(r.name), r.value) << r.name;
    EXPECT_EQ(RotateTypeValue(nullptr), -1);

    AlienStep step;
    // One flag from each end of the range shows that the 64-bit set is split and not cut off: bit
    // 0 goes to the low word as 1, and bit 39 goes to the high word as 1 << (39 - 32), which is
    // 0x80.
    SetStepFlags(step, StepFlag(ALIEN_DELETING) | StepFlag(ALIEN_FIRING_DIRECTIONAL));
    EXPECT_EQ(step.flagsLow, 1u);
    EXPECT_EQ(step.flagsHigh, 0x80u) << "bit 39 is bit 7 of the high word";
}

TEST_F(AlienFake, OwnKeysSetTheirFieldsAndZeroOrAbsentLeaveThem) {
    Alien& a =
        Add(R"(<ALIEN MODEL="ship" X="1" Y="2" NAME="leader" DORMANT_TICKS="300" SETTLE_TIME="50")"
            R"( SETTLE_TIME_VARIANCE="7" DIVE_FREQUENCY="3" FIRE_FREQUENCY="10"/>)");
    EXPECT_STREQ(a.name, "leader");
    EXPECT_EQ(a.dormantTicks, 300u);
    EXPECT_EQ(a.settleTime, 50);
    EXPECT_EQ(a.settleVariance, 7);
    EXPECT_EQ(a.diveFrequency, 3);
    EXPECT_EQ(a.fireFrequency, 40) << "10 times the normal difficulty factor";
    EXPECT_EQ(a.model, 0);
    EXPECT_GT(a.radius, 0.0f) << "the object part reads the model";

    // A zero or a value that is no number counts as not given. The variance therefore keeps its
    // starting 1 and does not become 0, and DORMANT_TICKS="x" leaves the ticks at their starting
    // 0.
    Alien& b = Add(R"(<ALIEN SETTLE_TIME_VARIANCE="0" FIRE_FREQUENCY="0" DORMANT_TICKS="x"/>)");
    EXPECT_EQ(b.settleVariance, 1);
    EXPECT_EQ(b.fireFrequency, 0);
    EXPECT_EQ(b.dormantTicks, 0u);
    EXPECT_EQ(b.name[0], '\0');

    // The factor at reading time counts; a later change leaves read aliens alone.
    const struct {
        float factor;
        int expected;
    } rows[] = {{1.0f, 10}, {8.0f, 80}, {4.0f, 40}};
    for (const auto& r : rows) {
        StageDifficulty = r.factor;
        EXPECT_EQ(Add(R"(<ALIEN FIRE_FREQUENCY="10"/>)").fireFrequency, r.expected) << r.factor;
    }
    StageDifficulty = 8.0f;
    EXPECT_EQ(a.fireFrequency, 40);
    // The factor is 8 at this point, so the product is far beyond 32 bits. It has to be clamped to
    // the largest value, since a wrapped result could turn into a small or negative frequency.
    EXPECT_EQ(Add(R"(<ALIEN FIRE_FREQUENCY="2147483647"/>)").fireFrequency, INT32_MAX)
        << "held to the range";

    // Forty characters go in and 31 are kept, followed by the terminator that the std::string
    // constructor relies on here.
    const std::string longName(40, 'n');
    EXPECT_EQ(std::string(Add("<ALIEN NAME=\"" + longName + "\"/>").name), longName.substr(0, 31));
}

TEST_F(AlienFake, RotatedAndFlipsMoveThePositionAndThePointsReadAfterThem) {
    // The order of the steps shows in the result. Turning (1, 2) by 90 degrees and then flipping
    // gives (2, 1), while flipping first would give (-2, -1). A point goes through the alien's
    // rotation and flip first and its own ROTATED last, so the position and the path stay in the
    // same frame.
    Alien& a =
        Add(R"(<ALIEN X="1" Y="2" ROTATED="90" X_FLIP="1">)"
            R"(<POINT TYPE="ATTACK" X="1" Y="0"/><POINT TYPE="ATTACK" X="0" Y="1" ROTATED="90"/>)"
            R"(</ALIEN>)");
    EXPECT_EQ(a.rotated, 90);
    EXPECT_EQ(a.xFlip, 1);
    EXPECT_EQ(a.yFlip, 0);
    // (1, 2) rotated by 90 degrees is (-2, 1); the flip negates x.
    EXPECT_NEAR(*a.posX, 2.0f, 1e-5f);
    EXPECT_NEAR(*a.posY, 1.0f, 1e-5f);
    // (1, 0) -> (0, 1) -> (0, 1); (0, 1) -> (-1, 0) -> (1, 0) -> own 90: (0, 1).
    ExpectPoints(a.attackPath, {{0, 1}, {0, 1}}, "attack");

    // Without a rotation the flip merely changes the sign of y, so the position can be compared
    // exactly, and the point's x of 1 is left as it was.
    Alien& b = Add(R"(<ALIEN Y="3" Y_FLIP="1"><POINT TYPE="DIVE" X="1" Y="2"/></ALIEN>)");
    EXPECT_EQ(*b.posY, -3.0f);
    ExpectPoints(b.divePath, {{1, -2}}, "dive");
}

TEST_F(AlienFake, PointsTakeStickyValuesAndEachPathStartsItsDirectionAfresh) {
    // Each POINT goes to the path named last. "ANY" names no path and so stays on the attack path,
    // which ends with the points 1, 4 and 6, while settle gets 5. The OTHER tag is passed over
    // despite its TYPE, and the POINT after the closing tag is no longer a child, so neither 99
    // nor 100 appears.
    Alien& a =
        Add(R"(<ALIEN>)"
            R"(<POINT X="9" Y="9"/>)"         // no TYPE: ignored
            R"(<POINT TYPE="LATER" X="9"/>)"  // before any path: ignored
            R"(<POINT TYPE="ATTACK" X="1" Y="2" Z="3" RADIUS="0.5" SPEED="3" ACCELLERATION="0.02")"
            R"( ROTATION_SPEED="0.1" XDIR="1" YDIR="2" ROTATE_TYPE="ROTATE_SIN"/>)"
            R"(<POINT TYPE="ANY" X="4" ROTATE_TYPE="NO_SUCH_TYPE" SPEED="0"/>)"
            R"(<POINT TYPE="SETTLE" X="5" ZDIR="7"/>)"
            R"(<POINT TYPE="ATTACK" X="6"/>)"
            R"(<OTHER TYPE="ATTACK" X="99"/>)"
            R"(</ALIEN><POINT TYPE="ATTACK" X="100"/>)");
    ASSERT_EQ(a.attackPath.points.count, 3);
    ASSERT_EQ(a.settlePath.points.count, 1);
    EXPECT_TRUE(a.divePath.points.Empty());
    const PathPoint& p0 = *a.attackPath.points.first;
    EXPECT_EQ(a.attackPath.points.current, &p0) << "the cursor goes back to the first point";
    EXPECT_EQ(p0.z, 3.0f);
    EXPECT_EQ(p0.radius, 0.5f);
    EXPECT_EQ(p0.speed, 3.0f);
    EXPECT_EQ(p0.acceleration, 0.02f);
    EXPECT_EQ(p0.rotationSpeed, 0.1f);
    EXPECT_EQ(p0.rotateType, ROTATE_SIN);
    // The position and the radius belong to one point: the 0.5 of p0 is not handed on. The speed
    // is, and SPEED="0" does not replace the sticky 3. An unknown ROTATE_TYPE likewise leaves the
    // earlier type standing.
    const PathPoint& p1 = *p0.next;  // the same path; every value sticks
    EXPECT_EQ(p1.x, 4.0f);
    EXPECT_EQ(p1.radius, 0.0f);
    EXPECT_EQ(p1.speed, 3.0f);
    EXPECT_EQ(p1.acceleration, 0.02f);
    EXPECT_EQ(p1.rotationSpeed, 0.1f);
    EXPECT_EQ(p1.rotateType, ROTATE_SIN);
    const PathPoint& s0 = *a.settlePath.points.first;  // speeds stick, direction and type not
    EXPECT_EQ(s0.speed, 3.0f);
    EXPECT_EQ(s0.rotateType, ROTATE_X_TWIST);
    EXPECT_EQ(a.settlePath.xdir, 0.0f);
    EXPECT_EQ(a.settlePath.zdir, 7.0f);
    // Changing the path resets the sticky direction and rotate type, even when the path was
    // visited before. The XDIR of 1 given with the first attack point is thus overwritten with 0,
    // and the ZDIR of 7 from the settle path does not leak in. The speed of 3 survives both
    // changes.
    const PathPoint& p2 = *p1.next;  // back on the attack path: its direction starts again
    EXPECT_EQ(p2.x, 6.0f);
    EXPECT_EQ(p2.speed, 3.0f);
    EXPECT_EQ(p2.rotateType, ROTATE_X_TWIST);
    EXPECT_EQ(a.attackPath.xdir, 0.0f) << "the path's direction is the sticky one, reset";
    EXPECT_EQ(a.attackPath.zdir, 0.0f);
}

TEST_F(AlienFake, StepsCombineFlagsWithinRangeAndCountClusters) {
    // Steps exist for NUMBER 0 to 23 in BANK 0 and 1, so 23 is accepted and 24, -1 and bank 2 are
    // refused. Several STAGE tags for one step add their flags together, and an unknown TYPE adds
    // none.
    Alien& a =
        Add(R"(<ALIEN>)"
            R"(<STAGE NUMBER="0" BANK="0" TYPE="ALIEN_ATTACKING" CLUSTER="5"/>)"
            R"(<STAGE NUMBER="0" BANK="0" TYPE="ALIEN_FIRING_DOWN"/>)"
            R"(<STAGE NUMBER="0" BANK="0" TYPE="NOT_A_FLAG"/>)"
            R"(<STAGE NUMBER="23" BANK="1" TYPE="ALIEN_DELETING" CLUSTER="31"/>)"
            R"(<STAGE NUMBER="24" BANK="0" TYPE="ALIEN_WAITING" CLUSTER="3"/>)"
            R"(<STAGE NUMBER="1" BANK="2" TYPE="ALIEN_WAITING" CLUSTER="3"/>)"
            R"(<STAGE NUMBER="-1" BANK="0" TYPE="ALIEN_WAITING"/>)"
            R"(<STAGE NUMBER="2" BANK="1" CLUSTER="32"/><STAGE NUMBER="3" BANK="1" CLUSTER="-4"/>)"
            R"(</ALIEN>)");
    EXPECT_EQ(StepFlags(a.steps[0][0]), StepFlag(ALIEN_ATTACKING) | StepFlag(ALIEN_FIRING_DOWN));
    EXPECT_EQ(a.steps[0][0].cluster, 5);
    EXPECT_EQ(StepFlags(a.steps[1][23]), StepFlag(ALIEN_DELETING));
    // Clusters 32 and -4 lie outside the counters' range, so the step keeps 0 and no counter
    // outside the array is touched.
    EXPECT_EQ(a.steps[1][2].cluster, 0);
    EXPECT_EQ(a.steps[1][3].cluster, 0);
    int flagged = 0;
    for (const auto& track : a.steps)
        for (const AlienStep& s : track) flagged += StepFlags(s) != 0;
    EXPECT_EQ(flagged, 2) << "out-of-range steps change nothing";
    // A cluster is counted once per step and not once per tag: three tags address step 0 of bank
    // 0, yet the count is 1. Cluster 3 stays at 0 because both tags naming it addressed steps that
    // do not exist.
    EXPECT_EQ(StageClusters[5], 1);
    EXPECT_EQ(StageClusters[31], 1);
    EXPECT_EQ(StageClusters[3], 0);

    // A step moved to another cluster leaves the old one.
    Alien& b = Add(
        R"(<ALIEN><STAGE NUMBER="4" BANK="0" CLUSTER="5"/><STAGE NUMBER="4" BANK="0" CLUSTER="6"/>)"
        R"(</ALIEN>)");
    EXPECT_EQ(b.steps[0][4].cluster, 6);
    // The remaining 1 belongs to the first alien. The second is counted only where its step ended
    // up, in cluster 6, so a step never holds two clusters at once.
    EXPECT_EQ(StageClusters[5], 1);
    EXPECT_EQ(StageClusters[6], 1);
}

TEST_F(AlienFake, TheStageCountsAliensExceptThoseShowingNothing) {
    Add(R"(<ALIEN MODEL="ship"/>)");
    Add(R"(<ALIEN MODEL="nothing"/>)");
    Add(R"(<ALIEN MODEL="ship2"/>)");
    Add(R"(<ALIEN/>)");  // no model: counted, as it differs from "nothing"
    EXPECT_EQ(StageAlienCount, 3);

    SetAlienStageHooks({});  // no stage: nothing is counted, nothing breaks
    Add(R"(<ALIEN MODEL="ship"><STAGE NUMBER="0" BANK="0" CLUSTER="2"/></ALIEN>)");
    EXPECT_EQ(StageAlienCount, 3);
    EXPECT_EQ(StageClusters[2], 0);
}

TEST_F(AlienFake, ChildrenEndAtTheClosingTagOrAtTheEndOfTheText) {
    // No closing tag: the children run to the end of the text and the read ends.
    Alien& a =
        Add(R"(<ALIEN><POINT TYPE="DIVE" X="1"/><STAGE NUMBER="1" BANK="0" TYPE="ALIEN_NULL")");
    EXPECT_EQ(a.divePath.points.count, 1);
    EXPECT_EQ(StepFlags(a.steps[0][1]), StepFlag(ALIEN_NULL));
    Alien& b = Add("<ALIEN");
    EXPECT_TRUE(b.attackPath.points.Empty());
    Alien& c = Add(R"(<ALIEN NAME=")");
    EXPECT_EQ(c.name[0], '\0');
}

TEST_F(AlienFake, TheFirstAlienCopiesNothingButItsOwnKeysStillApply) {
    // The offsets, the added ticks, the added model and ROTATE_START are adjustments to a copy, so
    // without a source they do nothing. Otherwise x would have moved by 5, the ticks would be 7,
    // and the model would have gone from -1 to 0, a valid model.
    Alien& a = Add(
        R"(<ALIEN COPY_PREVIOUS_ALIEN="1" COPY_ALIEN="x" X="1" OFFSET_ALL_X="5" ROTATE_START="90")"
        R"( DORMANT_ADD="7" MODEL_ADD="1" ROTATED="180" X_FLIP="1"/>)");
    EXPECT_NEAR(*a.posX, 1.0f, 1e-5f) << "rotated to -1, then flipped";
    EXPECT_EQ(a.dormantTicks, 0u);
    EXPECT_EQ(a.model, -1);
    EXPECT_EQ(a.rotated, 180);
}

TEST_F(AlienFake, ACopyIsDeepAndKeepsItsOwnNameAndCounts) {
    Alien& src = Add(
        R"(<ALIEN NAME="first" MODEL="ship" X="1" Y="2" POINTS="50" DECAY="0.9" SETTLE_TIME="9")"
        R"( DORMANT_TICKS="4" FIRE_FREQUENCY="2">)"
        R"(<POINT TYPE="ATTACK" X="1" Y="1" SPEED="2" XDIR="0.5"/><POINT TYPE="ATTACK" X="2"/>)"
        R"(<POINT TYPE="DIVE" X="3" Y="-1"/><STAGE NUMBER="1" BANK="1" TYPE="ALIEN_INC_MODEL")"
        R"( CLUSTER="4"/></ALIEN>)");
    // These two are set by hand, since the tag gives them no value here. The copy must start
    // without them, and a value other than zero in the source makes a carried-over one visible.
    src.avoidSoundTick = 77;
    src.highlight = 1;
    Alien& copy = Add(R"(<ALIEN COPY_PREVIOUS_ALIEN="1"><STAGE NUMBER="1" BANK="1")"
                      R"( TYPE="ALIEN_DEC_MODEL"/><POINT TYPE="ATTACK" X="3"/></ALIEN>)");
    EXPECT_EQ(copy.model, 0);
    EXPECT_EQ(copy.points, 50);
    EXPECT_EQ(copy.decay, 0.9f);
    EXPECT_EQ(*copy.posX, 1.0f);
    // The position is reached through a pointer into the alien's own matrix. A plain member copy
    // would leave it aimed at the source's matrix, and moving the copy would then move the source.
    EXPECT_EQ(copy.posX, &copy.matrix.px);
    EXPECT_EQ(copy.settleTime, 9);
    EXPECT_EQ(copy.dormantTicks, 4u);
    // The source read 2 and stored 2 * 4 = 8. The copy takes the stored 8 and does not multiply it
    // by the factor again, which would give 32.
    EXPECT_EQ(copy.fireFrequency, 8);
    EXPECT_EQ(copy.name[0], '\0');
    EXPECT_EQ(copy.avoidSoundTick, 0u);
    EXPECT_EQ(copy.highlight, 0);
    EXPECT_EQ(StepFlags(copy.steps[1][1]), StepFlag(ALIEN_INC_MODEL) | StepFlag(ALIEN_DEC_MODEL))
        << "later STAGE children add to the copied step";
    EXPECT_EQ(StepFlags(src.steps[1][1]), StepFlag(ALIEN_INC_MODEL));
    EXPECT_EQ(StageClusters[4], 2) << "the copied step's cluster is counted again";
    // The attack path gets the later point; the source's stays; the points are the copy's own.
    ExpectPoints(copy.attackPath, {{1, 1}, {2, 0}, {3, 0}}, "copy attack");
    ExpectPoints(src.attackPath, {{1, 1}, {2, 0}}, "source attack");
    EXPECT_NE(copy.attackPath.points.first, src.attackPath.points.first);
    EXPECT_EQ(copy.attackPath.points.first->speed, 2.0f);
    EXPECT_EQ(src.attackPath.xdir, 0.5f);
    EXPECT_EQ(copy.attackPath.xdir, 0.0f) << "the copy's own point set the fresh direction";
    EXPECT_EQ(copy.attackPath.points.current, copy.attackPath.points.first);
    ExpectPoints(copy.divePath, {{3, -1}}, "copy dive");
    // Geometry parts are new elements pointing at the same model geometry.
    ASSERT_EQ(copy.parts.count, src.parts.count);
    // The list elements must be separate because each alien releases its own, while the vertices
    // and indices they point to stay shared with the model.
    EXPECT_NE(copy.parts.first, src.parts.first);
    EXPECT_EQ(copy.parts.first->vertices, src.parts.first->vertices);
    EXPECT_EQ(copy.parts.first->indices, src.parts.first->indices);
    EXPECT_EQ(StageAlienCount, 2);
}

TEST_F(AlienFake, AdjustmentsShiftRotateAndMirrorTheCopy) {
    Add(R"(<ALIEN NAME="base" X="1" Y="2" DORMANT_TICKS="10" MODEL="ship">)"
        R"(<POINT TYPE="ATTACK" X="1" Y="0" XDIR="2" YDIR="3"/><POINT TYPE="SETTLE" X="0" Y="1"/>)"
        R"(<POINT TYPE="DIVE" X="2" Y="2"/></ALIEN>)");
    // This alien stands between "base" and the copies, so COPY_ALIEN has to search past the
    // nearest earlier alien instead of taking it.
    Add(R"(<ALIEN NAME="other"/>)");

    // The word FLIP in place of a number negates the coordinate of the start and of the three
    // paths. It is a mirror, so the path directions turn round as well, unlike with a numeric
    // offset.
    Alien& flip = Add(R"(<ALIEN COPY_ALIEN="base" OFFSET_ALL_X="FLIP" OFFSET_ALL_Y="FLIP"/>)");
    EXPECT_EQ(*flip.posX, -1.0f);
    EXPECT_EQ(*flip.posY, -2.0f);
    ExpectPoints(flip.attackPath, {{-1, 0}}, "flip attack");
    ExpectPoints(flip.settlePath, {{0, -1}}, "flip settle");
    ExpectPoints(flip.divePath, {{-2, -2}}, "flip dive");
    EXPECT_EQ(flip.attackPath.xdir, -2.0f);
    EXPECT_EQ(flip.attackPath.ydir, -3.0f);

    // The general offset and the one for a single part add up. The attack point (1, 0) gets (1, 1)
    // and becomes (2, 1), the settle point's x gets 1 - 1 and stays at 0, and the dive point (2,
    // 2) gets (1, -2) and becomes (3, 0).
    Alien& moved =
        Add(R"(<ALIEN COPY_ALIEN="base" OFFSET_ALL_X="1" OFFSET_START_Y="0.5" OFFSET_ATTACK_Y="1")"
            R"( OFFSET_SETTLE_X="-1" OFFSET_DIVE_Y="-2" DORMANT_ADD="5" MODEL_ADD="2"/>)");
    EXPECT_EQ(*moved.posX, 2.0f);
    EXPECT_EQ(*moved.posY, 2.5f);
    ExpectPoints(moved.attackPath, {{2, 1}}, "moved attack");
    ExpectPoints(moved.settlePath, {{0, 1}}, "moved settle");
    ExpectPoints(moved.divePath, {{3, 0}}, "moved dive");
    EXPECT_EQ(moved.attackPath.xdir, 2.0f) << "offsets leave the directions";
    EXPECT_EQ(moved.dormantTicks, 15u);
    EXPECT_EQ(moved.model, 2);

    // The general rotation and the part's own are both applied: the dive point turns by 90 and
    // back by 90, ending at (2, 2). The alien's X key is read after the adjustments, so 7 is
    // stored unturned, while y keeps the -1 from the copy.
    Alien& turned =
        Add(R"(<ALIEN COPY_ALIEN="base" ROTATE_ADD_ALL="90" ROTATE_DIVE="-90" ROTATE_START="180")"
            R"( X="7"/>)");
    EXPECT_EQ(*turned.posX, 7.0f) << "an explicit object key overrides the copy";
    EXPECT_NEAR(*turned.posY, -1.0f, 1e-5f) << "(1, 2) -> (-2, 1) -> (2, -1)";
    ExpectPoints(turned.attackPath, {{0, 1}}, "turned attack");
    ExpectPoints(turned.settlePath, {{-1, 0}}, "turned settle");
    ExpectPoints(turned.divePath, {{2, 2}}, "turned dive");
    EXPECT_EQ(turned.attackPath.xdir, 2.0f) << "rotations leave the directions";

    // After a copy: CLEAR_ATTACK empties the copied path before new points go in.
    Alien& cleared = Add(R"(<ALIEN COPY_ALIEN="base"><POINT TYPE="CLEAR_ATTACK" X="5"/>)"
                         R"(<POINT TYPE="ATTACK" X="4"/></ALIEN>)");
    ExpectPoints(cleared.attackPath, {{4, 0}}, "cleared attack");

    // An unknown name, or a name only later aliens carry, copies nothing.
    Alien& none = Add(R"(<ALIEN COPY_ALIEN="nobody" OFFSET_START_X="3"/>)");
    EXPECT_EQ(*none.posX, 0.0f);
    EXPECT_TRUE(none.attackPath.points.Empty());
}

TEST_F(AlienFake, TheSecondCopyReplacesTheFirstWithoutDoublingPointsOrClusters) {
    Add(R"(<ALIEN NAME="a"><POINT TYPE="ATTACK" X="1"/><POINT TYPE="ATTACK" X="2"/>)"
        R"(<STAGE NUMBER="0" BANK="0" CLUSTER="3"/></ALIEN>)");
    Add(R"(<ALIEN NAME="b" X="5"><POINT TYPE="ATTACK" X="9"/>)"
        R"(<STAGE NUMBER="0" BANK="0" CLUSTER="4"/></ALIEN>)");
    ASSERT_EQ(StageClusters[3], 1);
    ASSERT_EQ(StageClusters[4], 1);
    // COPY_PREVIOUS_ALIEN is handled first and takes "b", then COPY_ALIEN replaces it with "a".
    // The second copy must empty the paths and leave no count behind for the first: x is 0 and not
    // 5, and the point at 9 is gone.
    Alien& both = Add(R"(<ALIEN COPY_PREVIOUS_ALIEN="1" COPY_ALIEN="a"/>)");
    ExpectPoints(both.attackPath, {{1, 0}, {2, 0}}, "second copy's points only");
    EXPECT_EQ(*both.posX, 0.0f);
    EXPECT_EQ(both.steps[0][0].cluster, 3);
    EXPECT_EQ(StageClusters[3], 2);
    EXPECT_EQ(StageClusters[4], 1) << "the overwritten copy's cluster is not counted";
}

// MODEL_ADD moves the copied model index but recomputes neither radius nor parts, and a sum
// outside the registry is no model. A copy keeps ROTATED and the flips, so its own later
// points turn and mirror too. "/>" reads like an opening tag: children follow, and a
// nameless tag among them is passed over.
TEST_F(AlienFake, ModelAddCopiedSettingsAndEmptyElements) {
    Add(R"(<ALIEN NAME="base" MODEL="ship" ROTATED="90" X_FLIP="1"></ALIEN>)");
    const Alien& base = *aliens.current;
    Alien& next = Add(R"(<ALIEN COPY_ALIEN="base" MODEL_ADD="2"><POINT TYPE="ATTACK" X="2" Y="1"/>)"
                      R"(</ALIEN>)");
    EXPECT_EQ(next.model, 2);
    EXPECT_EQ(next.radius, base.radius) << "not recomputed for the new model";
    EXPECT_EQ(next.parts.count, base.parts.count);
    EXPECT_EQ(next.parts.first->vertices, base.parts.first->vertices);
    EXPECT_EQ(next.rotated, 90);
    EXPECT_EQ(next.xFlip, 1);
    ExpectPoints(next.attackPath, {{1, 2}}, "(2, 1) turned by 90, then x mirrored");
    // The copied index is 0 and the registry holds 0 to 2, so these sums lie one past the end, one
    // before the start and far beyond the range.
    for (const char* add : {"3", "-1", "2147483647"}) {
        Alien& off = Add(std::string(R"(<ALIEN COPY_ALIEN="base" MODEL_ADD=")") + add + "\"/>");
        EXPECT_EQ(off.model, -1) << add;
    }
    Alien& empty = Add(R"(<ALIEN NAME="e"/><><POINT TYPE="ATTACK" X="2"/></ALIEN><ALIEN>)");
    ExpectPoints(empty.attackPath, {{2, 0}}, "children of an empty element");
}

TEST_F(AlienFake, ParentsAreFoundBackwardsAndLoseTheirChildrenWhenDestroyed) {
    Alien& p1 = Add(R"(<ALIEN NAME="p"/>)");
    Alien& p2 = Add(R"(<ALIEN NAME="p"/>)");
    Alien& child = Add(R"(<ALIEN NAME="c" PARENT="p"/>)");
    Alien& orphan = Add(R"(<ALIEN PARENT="c2"/>)");
    // The previous alien is the orphan, whose parent is null. Copying "c" afterwards replaces that
    // null with the parent of "c".
    Alien& copy = Add(R"(<ALIEN COPY_PREVIOUS_ALIEN="1" COPY_ALIEN="c"/>)");
    EXPECT_EQ(child.parent, &p2) << "the nearest earlier alien of the name";
    EXPECT_EQ(p2.hasChildren, 1);
    EXPECT_EQ(p1.hasChildren, 0);
    EXPECT_EQ(orphan.parent, nullptr);
    EXPECT_EQ(copy.parent, &p2) << "the parent is copied";
    EXPECT_EQ(copy.FindEarlierByName("p"), &p2);
    EXPECT_EQ(p1.FindEarlierByName("p"), nullptr);
    EXPECT_EQ(p2.FindEarlierByName("c"), nullptr) << "later aliens are not searched";
    EXPECT_EQ(child.FindEarlierByName("P"), nullptr) << "case-sensitive";

    // Deleting a parent must clear the pointer in each alien that refers to it, the copy included,
    // or they would be left pointing at freed memory. After this the reference p2 may no longer be
    // used.
    aliens.current = &p2;
    aliens.DeleteCurrent();
    EXPECT_EQ(child.parent, nullptr);
    EXPECT_EQ(copy.parent, nullptr);
    EXPECT_EQ(aliens.count, 4);
}

namespace {

class AlienSounds : public AlienFake {
protected:
    // SoundFlag is zeroed first, so the 1 asserted at the end can come only from InitSound. The
    // mixer is opened and the sample archived before InitSound runs.
    void SetUp() override {
        AlienFake::SetUp();
        platform::AudioOpenManual();
        SoundFlag = 0;
        ChannelCount = kSoundChannels;
        Archive({File("audio\\hum.wav", wavwriter::Wave(1, 22050, 16, 2205))});
        InitSound();
        ASSERT_EQ(SoundFlag, 1u);
    }
    // The aliens are dropped before the sound system, so no step still holds a sample pointer when
    // the samples go. The base class clears the list a second time and finds it empty.
    void TearDown() override {
        aliens.Clear();
        ShutdownSound();
        SoundFlag = 0;
        platform::Mixer().Reset();
        platform::AudioClose();
        AlienFake::TearDown();
    }
};

}  // namespace

TEST_F(AlienSounds, AStepSoundIsTheNamedSampleAndAMissingOneIsNone) {
    Alien& a = Add(R"(<ALIEN><STAGE NUMBER="2" BANK="1" SOUND="hum.wav"/>)"
                   R"(<STAGE NUMBER="3" BANK="1" SOUND="hum.wav"/><STAGE NUMBER="3" BANK="1")"
                   R"( SOUND="gone.wav"/><STAGE NUMBER="3" BANK="1" TYPE="ALIEN_NULL"/></ALIEN>)");
    // This check comes first because the next one compares two pointers: had the sample failed to
    // load, null would equal null and the comparison would prove nothing.
    ASSERT_NE(FindSample("hum.wav"), nullptr);
    EXPECT_EQ(a.steps[1][2].sound, FindSample("hum.wav"));
    EXPECT_EQ(a.steps[1][3].sound, nullptr) << "a later SOUND replaces it, an absent one keeps it";
}
