// The alien step interpreter: track passes, back-jumps and their bound, model steps within
// the registry, Kill inside the track, the firing table and the pushes that divide by a
// distance.
#include <gtest/gtest.h>

#include <cmath>

#include "ArenaFixture.h"

namespace {

using arenatest::ArenaFake;

using AlienSteps = ArenaFake;

// The step's end takes two ticks to show: one tick sets the advance bit, and the next one moves
// the index and clears the bit.
TEST_F(AlienSteps, ExactlyWaitingAsksOnTheSecondTickAndMovesOnTheThird) {
    Alien& a = AddAlien(0, 0);
    SetStep(a, 0, 0, StepFlag(ALIEN_WAITING));
    SetStep(a, 0, 1, StepFlag(ALIEN_NULL));
    const int expected[][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 0}};  // step index, advance bit
    for (const auto& [index, bit] : expected) {
        EXPECT_EQ(a.RunSteps(), 1);
        EXPECT_EQ(a.stepIndex[0], index);
        EXPECT_EQ(int(a.advance[0] & 1), bit);
    }
    // Four ticks have run, so a count of 2 means that counting began again with the third.
    EXPECT_EQ(a.tickCount, 2u) << "restarted when track 0 moved on";
}

TEST_F(AlienSteps, BackTwoRerunsTheStepInTheSameTickAndAnAlwaysAdvancingLoopIsBounded) {
    Alien& a = AddAlien(0, 0);
    SetStep(a, 0, 3, StepFlag(ALIEN_DRIFTING));
    SetStep(a, 0, 5, StepFlag(ALIEN_BACK_2));
    // A nonzero starting count shows whether the jump back clears it: 8 afterwards means the old 7
    // was kept and the rerun added one.
    a.steps[0][3].ticks = 7;
    // The track starts on the jump itself; back two from step 5 is step 3, which must then run
    // within this same call.
    a.stepIndex[0] = 5;
    // The expected move of 1.0 for a speed of 1024 means that one tick covers 1/1024 of the speed.
    a.speed[0] = 1024.0f;
    a.radius = 0.1f;
    ASSERT_EQ(a.RunSteps(), 1);
    EXPECT_EQ(a.stepIndex[0], 3);
    EXPECT_NEAR(*a.posX, 1.0f, 1e-4f) << "step 3 drifted in the same tick";
    EXPECT_EQ(a.steps[0][3].ticks, 8u) << "kept its ticks, so its sound does not start again";

    // Exploding always advances; with BACK_1 the pass would go round for ever.
    Alien& b = AddAlien(0, 0);
    // Two neighbouring steps both jump back and both finish at once, so the call returns only if
    // the pass is bounded. Where the index comes to rest is left open; it must just be a valid
    // step.
    SetStep(b, 1, 4, StepFlag(ALIEN_EXPLODING) | StepFlag(ALIEN_BACK_1));
    SetStep(b, 1, 5, StepFlag(ALIEN_EXPLODING) | StepFlag(ALIEN_BACK_1));
    b.stepIndex[1] = 5;
    EXPECT_EQ(b.RunSteps(), 1);
    EXPECT_GE(b.stepIndex[1], 0);
    EXPECT_LE(b.stepIndex[1], kStepsPerTrack - 1);
    // Steps at the ends of the track stay inside it.
    Alien& c = AddAlien(0, 0);
    // Back five from step 0 would be index -5, and moving on from step 23 would be index 24. Two
    // ticks are run so that the finished model step has the chance to move on.
    SetStep(c, 0, 0, StepFlag(ALIEN_BACK_5));
    SetStep(c, 1, 23, StepFlag(ALIEN_INC_MODEL));
    c.stepIndex[1] = 23;
    c.RunSteps();
    c.RunSteps();
    EXPECT_EQ(c.stepIndex[0], 0);
    EXPECT_EQ(c.stepIndex[1], 23);
}

TEST_F(AlienSteps, ModelStepsLastOneTickAndStayInsideTheRegistry) {
    // Three models make 0 to 2 the valid numbers. A step that leaves this range is expected to
    // give -1, whether it goes above (2 + 1) or below (0 - 1).
    ModelRegistryCount = 3;
    struct Row {
        AlienStepBit bit;
        int from, to;
    };
    const Row rows[] = {{ALIEN_INC_MODEL, 0, 1},
                        {ALIEN_INC_MODEL, 2, -1},
                        {ALIEN_DEC_MODEL_3, 2, -1},
                        {ALIEN_DEC_MODEL, 1, 0},
                        {ALIEN_DEC_MODEL, 0, -1}};
    for (const Row& row : rows) {
        Alien& a = AddAlien(0, 0);
        a.model = row.from;
        SetStep(a, 1, 0, StepFlag(row.bit));
        a.RunSteps();
        EXPECT_EQ(a.model, row.to) << row.bit << " from " << row.from;
        // The second tick must move the track on without changing the model again.
        a.RunSteps();
        EXPECT_EQ(a.stepIndex[1], 1) << "one tick";
        EXPECT_EQ(a.model, row.to);
    }
    // The count is a global, so it is put back for whatever runs next.
    ModelRegistryCount = 0;
}

TEST_F(AlienSteps, KillStaysInsideTheTrackAndAKilledAlienIsDeletedAndPaidOnce) {
    Alien& a = AddAlien(0, 0);
    // Kill writes two steps, exploding and then deleting. From the last index, 23, the pair has to
    // start at 22 to fit.
    a.stepIndex[1] = 23;
    a.Kill(1);
    EXPECT_EQ(a.stepIndex[1], 22);
    EXPECT_EQ(StepFlags(a.steps[1][22]), StepFlag(ALIEN_EXPLODING));
    EXPECT_EQ(StepFlags(a.steps[1][23]), StepFlag(ALIEN_DELETING));

    // Here the points are paid by Kill itself, before the alien is deleted. The track is then
    // pushed on by one between Kill and the next tick, and the alien must still be deleted without
    // a second payment.
    Alien& b = AddAlien(0, 0);
    b.points = 100;
    SetStep(b, 1, 0, StepFlag(ALIEN_NULL));
    b.Kill(0);
    EXPECT_EQ(PlayerList.current->score, 100);
    AdvanceTrack(b, 1);  // a ship bullet hits it before its next tick
    EXPECT_EQ(b.RunSteps(), 0) << "deleted all the same";
    EXPECT_EQ(PlayerList.current->score, 100);
}

TEST_F(AlienSteps, EachFiringKindMakesItsBulletAndTheLimitsRefuseOrNeverFire) {
    // Seen from an alien at the origin, a ship at (3, -3) lies at 315 degrees, the table index
    // used in the aimed row below.
    ShipList.AddTail();
    *ShipList.current->posX = 3.0f;
    *ShipList.current->posY = -3.0f;
    *ShipList.current->posZ = 0.0f;
    const int bomb = FindModel("bomb");
    struct Row {
        AlienStepBit bit;
        float hx, hy;  // heading
        float vx, vy;  // expected bullet speed
        float px, py;  // expected bullet position, relative to the alien
    };
    constexpr float S = BulletSpeed;
    // The alien's speed is 1 along x, and the directional rows expect half of it added to the
    // bullet's own half speed. The downward shot expects none of it. Positions lie one radius,
    // here 1, from the alien's centre.
    const Row rows[] = {
        {ALIEN_FIRING_DOWN, 0, 0, 0, -0.5f * S, 1.0f / 64, -1.0f},
        {ALIEN_FIRING_DIRECTIONAL, 0, 1, 0.5f, 0.5f * S, 0, 1},
        // The heading's angle comes out as 360.0: the table is read at 0.
        {ALIEN_FIRING_DIRECTIONAL, 1, -1e-8f, 0.5f + 0.5f * S, 0, 1, 0},
        {ALIEN_FIRING_AT_SHIP, 0, 0, 2.0f / 3 * S * CosTable[315], 2.0f / 3 * S * SinTable[315],
         CosTable[315], SinTable[315]},
        {ALIEN_FIRING_BOMBS, 0, 0, S / 3, 0, 1, 0},
    };
    for (const Row& row : rows) {
        BulletList.Clear();
        Alien& a = AddAlien(0, 0);
        a.radius = 1.0f;
        a.speed[0] = 1.0f;
        a.heading[0] = row.hx;
        a.heading[1] = row.hy;
        a.fireFrequency = 3;
        SetStep(a, 0, 0, StepFlag(row.bit));
        // The tick on which a shot comes is not fixed, so the loop waits up to 200 ticks and stops
        // at the first bullet.
        for (int i = 0; i < 200 && BulletList.Empty(); ++i) a.RunSteps();
        ASSERT_EQ(BulletList.count, 1) << row.bit;
        const Bullet& b = *BulletList.current;
        EXPECT_NEAR(b.speed[0], row.vx, 1e-3f) << row.bit;
        EXPECT_NEAR(b.speed[1], row.vy, 1e-3f) << row.bit;
        EXPECT_NEAR(*b.posX, row.px, 1e-3f) << row.bit;
        EXPECT_NEAR(*b.posY, row.py, 1e-3f) << row.bit;
        EXPECT_EQ(b.enemy, 1);
        EXPECT_EQ(b.owner, &a);
        if (row.bit == ALIEN_FIRING_BOMBS) {
            EXPECT_EQ(b.flags, PowerUpMask(BULLET_ALIEN_BOMB));
            EXPECT_EQ(b.model, bomb);
            EXPECT_FLOAT_EQ(b.yAcceleration, -4.0f * Gravity);
        } else {
            EXPECT_EQ(b.flags, PowerUpMask(BULLET_ALIEN_SHOT));
        }
        // The bullet still names this alien as its owner, so it must not be followed after this;
        // the bullet list is emptied at the start of the next row.
        AlienList.Clear();
    }

    BulletList.Clear();
    struct Refusal {
        int frequency;
        float z, y;
    };
    // Each case changes one thing from the alien that fired above: a frequency of 2 in place of 3,
    // a depth of 1, or a height of -2. The 500 ticks are well over the 200 allowed there.
    for (const Refusal& r : {Refusal{2, 0, 0}, Refusal{3, 1.0f, 0}, Refusal{3, 0, -2.0f}}) {
        Alien& a = AddAlien(0, r.y);
        *a.posZ = r.z;
        a.radius = 1.0f;
        a.fireFrequency = r.frequency;
        SetStep(a, 0, 0, StepFlag(ALIEN_FIRING_DOWN));
        for (int i = 0; i < 500; ++i) a.RunSteps();
        EXPECT_TRUE(BulletList.Empty()) << r.frequency << " " << r.z << " " << r.y;
        AlienList.Clear();
    }
}

TEST_F(AlienSteps, BouncingAndFanningAtTheCentreOrAtRestGiveNoNaN) {
    // Speed 0 covers the bullet at rest and 5 the moving one. In both the bullet sits on the
    // alien's centre, so the distance between them is 0 and a plain division by it would give NaN
    // or infinity.
    for (float speed : {0.0f, 5.0f}) {
        BulletList.Clear();
        Alien& a = AddAlien(1, 1);
        a.radius = 1.0f;
        SetStep(a, 0, 0, StepFlag(ALIEN_BULLET_BOUNCING) | StepFlag(ALIEN_FANNING));
        a.heading[1] = 1.0f;
        BulletList.AddTail();
        Bullet& b = *BulletList.current;
        *b.posX = 1.0f;  // exactly at the alien's centre
        *b.posY = 1.0f;
        b.radius = 0.1f;
        b.speed[0] = speed;
        b.speed[1] = speed;
        a.RunSteps();
        EXPECT_TRUE(std::isfinite(b.speed[0]) && std::isfinite(b.speed[1])) << speed;
        EXPECT_TRUE(std::isfinite(*b.posX) && std::isfinite(*b.posY)) << speed;
        AlienList.Clear();
    }
}

// Removing the head of the list during the update must not skip its neighbours or run them twice:
// each shows exactly one tick, and the list's cursor ends on the new first alien.
TEST_F(AlienSteps, DeletingTheFirstOfThreeStillRunsTheOtherTwo) {
    Alien& first = AddAlien(0, 0);
    SetStep(first, 1, 0, StepFlag(ALIEN_DELETING));
    Alien& second = AddAlien(0, 0);
    Alien& third = AddAlien(0, 0);
    UpdateAliens();
    ASSERT_EQ(AlienList.count, 2);
    EXPECT_EQ(AlienList.first, &second);
    EXPECT_EQ(second.tickCount, 1u);
    EXPECT_EQ(third.tickCount, 1u);
    EXPECT_EQ(AlienList.current, AlienList.first);
}

TEST_F(AlienSteps, DependingWithoutAParentAdvancesAndWithAnEmptySettlePathStands) {
    Alien& parent = AddAlien(2, 3);
    Alien& child = AddAlien(0, 0);
    SetStep(child, 0, 0, StepFlag(ALIEN_DEPENDING));
    // The link is made by hand on both sides: the child's pointer and the parent's flag. Deleting
    // the parent must then clear the child's pointer, or the next tick would follow a freed alien.
    child.parent = &parent;
    parent.hasChildren = 1;
    child.RunSteps();
    EXPECT_FLOAT_EQ(*child.posX, 2.0f) << "the parent's matrix";
    EXPECT_EQ(child.speed[0], 0.0f) << "no wobble, no speed";
    AlienList.current = &parent;
    AlienList.DeleteCurrent();
    EXPECT_EQ(child.parent, nullptr);
    // Without a parent the step ends by itself; two ticks are enough for the index to reach 1.
    child.RunSteps();
    child.RunSteps();
    EXPECT_EQ(child.stepIndex[0], 1);
}

}  // namespace
