/*
 * Pins the exact numbers of two integer generators: one whose whole state is the global
 * RandomSeed, and RuntimeRand, which is seeded by a call. The state outlives a test, so the
 * fixture zeroes RandomSeed before and after each of its tests. Expected values hold only for
 * draws made in the written order.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "arcade/Random.h"

namespace {

class SmallRandom : public ::testing::Test {
protected:
    void SetUp() override { RandomSeed = 0; }
    void TearDown() override { RandomSeed = 0; }
};

TEST_F(SmallRandom, StartsFromZeroWithItsKnownSequenceAndPeriod) {
    const int expected[] = {11, 2222, 20662, 24431, 28359, 31479};
    for (int value : expected) {
        EXPECT_EQ(NextRandom(), value);
    }
    RandomSeed = 0;
    std::set<int> seen;
    for (int step = 1; step <= 150; ++step) {
        const int v = NextRandom();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32766);
        seen.insert(v);
        // Zero is the starting state, so meeting it before step 150 would mean a shorter cycle.
        if (step < 150) {
            ASSERT_NE(v, 0) << "back at the start after " << step << " steps";
        }
    }
    EXPECT_EQ(RandomSeed, 0) << "the sequence repeats after 150 steps";
    EXPECT_EQ(seen.size(), 150u);
}

TEST_F(SmallRandom, RandomBelow) {
    EXPECT_EQ(RandomBelow(0), 0);
    EXPECT_EQ(RandomSeed, 0) << "RandomBelow(0) does not step";
    EXPECT_EQ(RandomBelow(1), 0);
    EXPECT_EQ(RandomSeed, 11) << "RandomBelow(1) steps";
    // The second and third numbers from zero are 2222 and 20662, so these draws give 222 and 5.
    EXPECT_EQ(RandomBelow(1000), 2222 % 1000);
    EXPECT_EQ(RandomBelow(7), 20662 % 7);
    for (int i = 0; i < 300; ++i) {
        const int v = RandomBelow(10);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 10);
    }
}

TEST_F(SmallRandom, AStateSetFromOutsideStaysInRange) {
    RandomSeed = 2147483647;
    const int v = NextRandom();
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 32766);
}

TEST(RuntimeRandom, FollowsTheRuntimeLibrarySequence) {
    SeedRuntimeRand(1);
    std::vector<int> values;
    for (int i = 0; i < 5; ++i) {
        values.push_back(RuntimeRand());
    }
    // These are the first five numbers of the Microsoft C runtime's rand after srand(1).
    EXPECT_EQ(values, (std::vector<int>{41, 18467, 6334, 26500, 19169}));

    SeedRuntimeRand(12345);
    const int a = RuntimeRand();
    SeedRuntimeRand(12345);
    EXPECT_EQ(RuntimeRand(), a) << "the same seed repeats";
    for (int i = 0; i < 1000; ++i) {
        const int v = RuntimeRand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, kRuntimeRandMax);
    }
}

}  // namespace
