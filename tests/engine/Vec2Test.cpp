/*
 * Pins the angle convention of Vec2: whole degrees, truncated, growing from +x (0) through +y (90)
 * up to less than 360, with a zero vector at 90. FromAngle must agree with it in the other
 * direction.
 */
#include <gtest/gtest.h>

#include "Engine/Vec2.h"

namespace {

TEST(Vec2, AngleTable) {
    struct Row {
        float x, y;
        int degrees;
    };
    const Row rows[] = {
        {1, 0, 0},
        {0, 1, 90},
        {-1, 0, 180},
        {0, -1, 270},
        {0, 0, 90},
        // Float rounding under truncation: 45 degrees comes out as 44.
        {3, 3, 44},
        {-2, 2, 135},
        {5, -5, 315},
        {-7, 1e-6f, 180},
        {1, 1e-7f, 0},
        // The square of a tiny vector underflows to 0: it stays unnormalised, like (0, 0).
        {1e-30f, 0, 90},
    };
    for (const Row& r : rows) {
        EXPECT_EQ((Vec2{r.x, r.y}.Angle()), r.degrees) << r.x << ", " << r.y;
    }
}

TEST(Vec2, FromAngleLengthAndNormalize) {
    const Vec2 down = Vec2::FromAngle(90.0f);
    EXPECT_NEAR(down.x, 0.0f, 1e-6f);
    EXPECT_NEAR(down.y, 1.0f, 1e-6f);
    const Vec2 left = Vec2::FromAngle(180.0f);
    EXPECT_NEAR(left.x, -1.0f, 1e-6f);
    EXPECT_NEAR(left.y, 0.0f, 1e-6f);

    Vec2 v{3, 4};
    EXPECT_FLOAT_EQ(v.Length(), 5.0f);
    v.Normalize();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
    // Dividing by a length of 0 would give NaN, so Normalize has to leave a zero vector as it is.
    Vec2 zero;
    zero.Normalize();
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
}

}  // namespace
