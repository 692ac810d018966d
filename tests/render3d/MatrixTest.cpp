// The matrix convention: rows of the rotation, R p + position, and the camera-relative
// transforms the scene code gives the device.
#include <gtest/gtest.h>

#include <cmath>

#include "render3d/Matrix.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// The array reference lets a braced list be passed directly and fixes its length at nine, row by
// row.
void ExpectRows(const _R3D_MATRIX& m, const float (&rows)[9], const char* what) {
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(m.m[i], rows[i], 1e-6f) << what << " element " << i;
    }
}

TEST(Matrix, IdentityAndRotationTable) {
    struct Row {
        const char* what;
        float ax, ay, az, angle;
        float rows[9];
        float point[3], rotated[3];
    };
    // A point is multiplied with the rows: for the first entry, (1, 0, 0) against (0 1 0) gives 0
    // and against (-1 0 0) gives -1, so the result is (0, -1, 0).
    const Row table[] = {
        {"z quarter turn", 0, 0, 1, kPi / 2, {0, 1, 0, -1, 0, 0, 0, 0, 1}, {1, 0, 0}, {0, -1, 0}},
        {"z quarter turn, long axis",
         0,
         0,
         7.5f,
         kPi / 2,
         {0, 1, 0, -1, 0, 0, 0, 0, 1},
         {0, 1, 0},
         {1, 0, 0}},
        {"x quarter turn", 1, 0, 0, kPi / 2, {1, 0, 0, 0, 0, 1, 0, -1, 0}, {0, 1, 0}, {0, 0, -1}},
        {"y quarter turn", 0, 1, 0, kPi / 2, {0, 0, -1, 0, 1, 0, 1, 0, 0}, {1, 0, 0}, {0, 0, 1}},
        {"y half turn", 0, -2, 0, kPi, {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {1, 2, 3}, {-1, 2, -3}},
        {"no turn", 1, 1, 1, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Row& row : table) {
        _R3D_MATRIX m;
        r3d_MatrixIdentity(&m);
        // A position other than zero shows that rotating leaves it alone and that transforming a
        // point adds it.
        m.px = 4, m.py = 5, m.pz = 6;
        EXPECT_EQ(r3d_MatrixRotateAxis(&m, row.ax, row.ay, row.az, row.angle), 1);
        ExpectRows(m, row.rows, row.what);
        EXPECT_EQ(m.px, 4) << row.what;
        EXPECT_EQ(m.py, 5) << row.what;
        EXPECT_EQ(m.pz, 6) << row.what;
        float out[3];
        _r3d_MatrixTransformPoint(m, row.point, out);
        for (int k = 0; k < 3; ++k) {
            // Reads px, py and pz as three floats in a row. For the first entry the expected point
            // is (0, -1, 0) + (4, 5, 6), that is (4, 4, 6).
            EXPECT_NEAR(out[k], row.rotated[k] + (&m.px)[k], 1e-5f) << row.what << " axis " << k;
        }
    }
}

TEST(Matrix, RotationsComposeOnTheRows) {
    // Turning the rows: a second turn about z after the first goes on from where it was.
    _R3D_MATRIX m;
    r3d_MatrixIdentity(&m);
    r3d_MatrixRotateAxis(&m, 0, 0, 1, kPi / 4);
    r3d_MatrixRotateAxis(&m, 0, 0, 1, kPi / 4);
    // Two turns of pi / 4 must give the same rows as the single quarter turn in the table above.
    ExpectRows(m, {0, 1, 0, -1, 0, 0, 0, 0, 1}, "two eighth turns");
    // An axis of any length gives the normalised axis's result.
    _R3D_MATRIX a, b;
    r3d_MatrixIdentity(&a);
    r3d_MatrixIdentity(&b);
    r3d_MatrixRotateAxis(&a, 0.3f, -0.4f, 1.2f, 0.7f);
    // The length is 1.3, from 0.09 + 0.16 + 1.44 = 1.69, so matrix a gets an axis that is clearly
    // not normalised.
    const float len = std::sqrt(0.3f * 0.3f + 0.4f * 0.4f + 1.2f * 1.2f);
    r3d_MatrixRotateAxis(&b, 0.3f / len, -0.4f / len, 1.2f / len, 0.7f);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(a.m[i], b.m[i], 1e-6f) << i;
    }
}

TEST(Matrix, ZeroAxisLeavesTheMatrix) {
    _R3D_MATRIX m;
    r3d_MatrixIdentity(&m);
    // The matrix is turned first; starting from the identity, a wrong reset to the identity would
    // go unnoticed.
    r3d_MatrixRotateAxis(&m, 1, 0, 0, 0.5f);
    const _R3D_MATRIX before = m;
    // A zero axis has no direction to normalise, yet the call reports success. The elements are
    // then compared exactly, as nothing may have been recalculated.
    EXPECT_EQ(r3d_MatrixRotateAxis(&m, 0, 0, 0, 1.0f), 1);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(m.m[i], before.m[i]) << i;
    }
}

TEST(Matrix, DeviceMatricesAreCameraRelative) {
    _R3D_MATRIX object;
    r3d_MatrixIdentity(&object);
    r3d_MatrixRotateAxis(&object, 0, 0, 1, kPi / 2);  // rows (0 1 0) (-1 0 0) (0 0 1)
    object.px = 11, object.py = 12, object.pz = 13;
    const float camera[3] = {1, 2, 3};
    float w[16];
    _r3d_WorldMatrix(object, camera, w);
    // The world matrix holds the rotation transposed, so its first row (0 -1 0) is the first
    // column of the object. Elements 12 to 14 are the object's position less the camera's: 11 - 1,
    // 12 - 2 and 13 - 3.
    const float expected[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 10, 10, 10, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(w[i], expected[i], 1e-6f) << i;
    }
    float v[16];
    _r3d_ViewMatrix(object, v);
    // The view matrix takes the rows as they stand and has no translation, even though a position
    // is set, because the world matrix has already subtracted the camera's.
    const float view[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(v[i], view[i], 1e-6f) << i;
    }
}

TEST(Matrix, CameraSpaceOfTheGamesCamera) {
    struct Row {
        const char* what;
        float offset;
        float point[3], expected[3];
    };
    // The game's camera: identity rotation at z = -10 looking along +z.
    const Row table[] = {
        {"origin", 0, {0, 0, 0}, {0, 0, 10}},
        {"right and up", 0, {1, 2, 0}, {1, 2, 10}},
        {"far from the origin", 1e6f, {0, 0, 0}, {0, 0, 10}},
        {"far, a vertex off centre", 1e6f, {0.25f, -0.5f, 1}, {0.25f, -0.5f, 11}},
    };
    for (const Row& row : table) {
        _R3D_MATRIX camera, object;
        r3d_MatrixIdentity(&camera);
        r3d_MatrixIdentity(&object);
        // Near 1,000,000 a float moves in steps of 1/16, far coarser than the 1e-5 allowed below.
        // Subtracting the positions before the vertex is added keeps the numbers small: (0, 0,
        // 10), then (0.25, -0.5, 11) in the last row.
        camera.px = camera.py = row.offset;
        camera.pz = row.offset - 10;
        object.px = object.py = object.pz = row.offset;
        float out[3];
        _r3d_CameraSpacePoint(camera, object, row.point, out);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(out[k], row.expected[k], 1e-5f) << row.what << " axis " << k;
        }
    }
    // A camera turned a quarter about y sees along its third column, here world -x.
    _R3D_MATRIX camera, object;
    r3d_MatrixIdentity(&camera);
    r3d_MatrixIdentity(&object);
    r3d_MatrixRotateAxis(&camera, 0, 1, 0, kPi / 2);
    object.px = -5;
    const float p[3] = {0, 0, 0};
    float out[3];
    // The offset from the camera is (-5, 0, 0). Against the camera's third column (-1, 0, 0) it
    // gives depth 5, and against the other two columns it gives 0.
    _r3d_CameraSpacePoint(camera, object, p, out);
    EXPECT_NEAR(out[0], 0, 1e-5f);
    EXPECT_NEAR(out[1], 0, 1e-5f);
    EXPECT_NEAR(out[2], 5, 1e-5f);
}

}  // namespace
