/*
 * Checks the angle, vector, matrix and colour-text helpers, mostly by running tables of inputs
 * against the results they must give. The sine and cosine tables are shared global state:
 * BuildSinCosTables has to run before a test reads them or turns a point by whole degrees, and the
 * MathsTables fixture sees to that. VectorAngleDeg and DegreeIndex are also checked as a chain,
 * since the angle from one becomes the table index made by the other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "arcade/Maths.h"
#include "render3d/ModelFixtures.h"

namespace {

// The tests only read the tables, so one build serves the whole suite.
class MathsTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() { BuildSinCosTables(); }
};

// Whole degrees through pi / 180 at single precision: the quarter and half turns are off
// zero by the rounding of that constant, not by double precision's.
TEST_F(MathsTables, HoldTheirExactPoints) {
    struct Case {
        int degrees;
        float sin;
        float cos;
    };
    // The residue grows with the angle: the rounded constant is short by about 1.35e-10, so 90
    // degrees lands 1.2e-08 below a quarter turn and 270 degrees three times as far. The
    // comparison is exact, so tables built in double precision would fail these rows.
    const Case cases[] = {
        {0, 0.0f, 1.0f},
        {30, 0.5f, 0.8660253882408142f},
        {45, 0.7071067690849304f, 0.7071067690849304f},
        {90, 1.0f, 1.2167964413833943e-08f},
        {180, 2.4335928827667885e-08f, -1.0f},
        {270, -1.0f, -3.650389501785867e-08f},
        {359, -0.017452454194426537f, 0.9998477101325989f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(SinTable[c.degrees], c.sin);
        EXPECT_EQ(CosTable[c.degrees], c.cos);
    }
}

TEST_F(MathsTables, RotatePointDegTurnsCounterClockwiseForAnyWholeAngle) {
    struct Case {
        int degrees;
        float x, y;  // (1, 0) turned
    };
    // The smallest int is 5965232 turns and 128 degrees backwards, and 360 - 128 gives entry 232.
    // Negating that angle before wrapping it would overflow.
    const Case cases[] = {
        {0, 1, 0},
        {90, 0, 1},
        {180, -1, 0},
        {270, 0, -1},
        {-90, 0, -1},
        {720, 1, 0},
        {-720, 1, 0},
        {450, 0, 1},
        {359, CosTable[359], SinTable[359]},
        {-1, CosTable[359], SinTable[359]},
        {std::numeric_limits<int>::min(), CosTable[232], SinTable[232]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        float x = 1.0f;
        float y = 0.0f;
        RotatePointDeg(x, y, c.degrees);
        EXPECT_NEAR(x, c.x, 1e-6f);
        EXPECT_NEAR(y, c.y, 1e-6f);
    }
    // -90 is exactly 270, through the same table entries.
    float ax = 2.5f, ay = -1.25f, bx = 2.5f, by = -1.25f;
    RotatePointDeg(ax, ay, -90);
    RotatePointDeg(bx, by, 270);
    EXPECT_EQ(ax, bx);
    EXPECT_EQ(ay, by);
}

TEST(Maths, RotatePointRadBringsTheAngleIntoOneTurn) {
    const float pi = 3.14159265f;
    struct Case {
        float radians;
        float x, y;
    };
    // -7 * pi / 2 plus two full turns is pi / 2, hence (0, 1). Around 100 * pi neighbouring floats
    // are about 3e-05 apart, which is why the tolerance below is wider than for whole degrees.
    const Case cases[] = {
        {0, 1, 0},          {pi / 2, 0, 1},      {-pi / 2, 0, -1},
        {5 * pi / 2, 0, 1}, {-7 * pi / 2, 0, 1}, {100 * pi + pi / 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radians);
        float x = 1.0f;
        float y = 0.0f;
        RotatePointRad(x, y, c.radians);
        EXPECT_NEAR(x, c.x, 1e-4f);
        EXPECT_NEAR(y, c.y, 1e-4f);
    }
    // Huge and non-finite angles end at once; a non-finite one leaves the point alone.
    for (float radians :
         {3.0e38f, -3.0e38f, std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(radians);
        float x = 1.0f;
        float y = 0.0f;
        RotatePointRad(x, y, radians);
        if (std::isfinite(radians)) {
            // Near 3e38 neighbouring floats lie far more than a turn apart, so no direction can be
            // expected, only that the point keeps its distance from the origin.
            EXPECT_NEAR(std::hypot(x, y), 1.0f, 1e-5f);
        } else {
            EXPECT_EQ(x, 1.0f);
            EXPECT_EQ(y, 0.0f);
        }
    }
}

TEST(Maths, VectorAngleAndLength) {
    struct Case {
        float dx, dy, degrees;
    };
    // Angles run counter-clockwise from +x and come out from 0 upwards, so (0, -1) is 270 and not
    // -90. The zero vector has no direction and gives 180.
    const Case cases[] = {
        {1, 0, 0},    {-1, 0, 180}, {0, 0, 180},  {0, 1, 90},    {0, -1, 270},
        {1, -1, 315}, {1, 1, 45},   {-1, 1, 135}, {-1, -1, 225}, {5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        EXPECT_NEAR(VectorAngleDeg(c.dx, c.dy), c.degrees, 1e-4f);
    }
    // Just below +x the angle is just below 360, never 0.
    const float nearlyFull = VectorAngleDeg(1.0f, -1e-6f);
    // The true angle is about 0.00006 degrees short of a full turn. The upper bound includes 360
    // because rounding to float may reach it.
    EXPECT_GT(nearlyFull, 359.9f);
    EXPECT_LE(nearlyFull, 360.0f);

    EXPECT_FLOAT_EQ(VectorLength(3, 4), 5.0f);
    EXPECT_FLOAT_EQ(VectorLength(-3, -4), 5.0f);
    EXPECT_FLOAT_EQ(VectorLength(0, 0), 0.0f);
    // 3e30 squared is 9e60, far above the float maximum of about 3.4e38.
    EXPECT_FLOAT_EQ(VectorLength(3e30f, 4e30f), 5e30f) << "no overflow in the squares";
}

TEST(Maths, Identity3x3LeavesThePosition) {
    _R3D_MATRIX m;
    for (int i = 0; i < 9; ++i) {
        // Filled with 9 to 17, so an element that Identity3x3 failed to write could not pass for a
        // 0 or a 1.
        m.m[i] = 9.0f + i;
    }
    m.px = 1, m.py = 2, m.pz = 3;
    Identity3x3(m);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(m.m[i], identity[i]) << i;
    }
    EXPECT_EQ(m.px, 1);
    EXPECT_EQ(m.py, 2);
    EXPECT_EQ(m.pz, 3);
}

TEST(Maths, ParseHexColour) {
    struct Case {
        const char* text;
        float r, g, b;
    };
    // Each pair of characters is read by itself: "FF8" splits into "FF", "8" and nothing, giving
    // 255, 8 and 0.
    const Case cases[] = {
        {"FF8000", 255, 128, 0},
        {"ff8000", 255, 128, 0},
        {"0a0B0c", 10, 11, 12},
        {"FFFFFFAB", 255, 255, 255},  // only six characters are read
        {"1G2H3I", 1, 2, 3},          // "%x" stops at the first non-digit
        {"GG00FF", 0, 0, 255},
        {"FF80", 255, 128, 0},  // short texts: missing pairs read 0
        {"FF8", 255, 8, 0},
        {"F", 15, 0, 0},
        {"", 0, 0, 0},
        {nullptr, 0, 0, 0},
        // Signs and blanks are no digits: "%x" would have read "-1" as 4294967295.
        {"-1-1-1", 0, 0, 0},
        {"+1 1FF", 0, 0, 255},
        {"F-8000", 15, 128, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        // The text alone in a buffer of its own, so reading past it is caught.
        std::unique_ptr<char[]> copy;
        if (c.text != nullptr) {
            copy = std::make_unique<char[]>(std::strlen(c.text) + 1);
            std::strcpy(copy.get(), c.text);
        }
        // Starting at -1 shows that all three outputs are written, even for a null text.
        float r = -1, g = -1, b = -1;
        ParseHexColour(copy.get(), r, g, b);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
    }
}

// The table index of an angle: truncated, then wrapped, so that the 360.0 VectorAngleDeg
// gives for a vector just below +x indexes entry 0.
TEST(Maths, DegreeIndexTruncatesAndWraps) {
    // The angle is under a millionth of a degree short of 360, less than half a float step there,
    // so it rounds to 360.0 exactly.
    const float justBelow = VectorAngleDeg(1.0f, -1e-8f);
    EXPECT_EQ(justBelow, 360.0f);
    struct Case {
        float degrees;
        int index;
    };
    // Truncation goes toward zero before the wrap: -1.5 becomes -1 and then 359, while -0.5
    // becomes 0. Angles beyond the int range give 0 instead of wrapping; 3e9 would otherwise leave
    // 120. 2147483520 is the largest float that still fits an int.
    const Case cases[] = {
        {justBelow, 0},
        {0.0f, 0},
        {359.9f, 359},
        {-0.5f, 0},
        {-1.5f, 359},
        {720.0f, 0},
        {-720.0f, 0},
        {45.7f, 45},
        {3e9f, 0},
        {-3e9f, 0},
        {NAN, 0},
        {INFINITY, 0},
        {2147483520.0f, 2147483520 % 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(DegreeIndex(c.degrees), c.index);
    }
}

class MathsModels : public ModelFake {};

TEST_F(MathsModels, ModelRadiusOfLoadedAndInvalidHandles) {
    Archive({File("m\\a.mdl", r3dtest::Bytes(r3dtest::Model(
                                  {r3dtest::Triangle(0, r3dtest::Mat(1, 1, 1, 1))})))});
    const std::vector<int> handles = Load({"m\\a.mdl"});
    // 1.5 is the radius stored in the fixture's model. The next two handles lie just past the
    // single loaded model and below the range, and both give 0.
    EXPECT_FLOAT_EQ(ModelRadius(handles[0]), 1.5f);
    EXPECT_EQ(ModelRadius(handles[0] + 1), 0.0f);
    EXPECT_EQ(ModelRadius(-1), 0.0f);
}

}  // namespace
