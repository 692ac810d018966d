/*
 * Builds and applies rotation-and-position records, and lays them out as the row-vector matrices
 * the device takes. The world matrix already subtracts the camera position, so the view matrix
 * only has to rotate; the two belong together, and _r3d_CameraSpacePoint multiplies a point
 * through both in that order.
 */
#include "render3d/Matrix.h"

#include <cmath>

void r3d_MatrixIdentity(_R3D_MATRIX* matrix) {
    if (!matrix) {
        return;
    }
    *matrix = _R3D_MATRIX{{1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, 0, 0};
}

int r3d_MatrixRotateAxis(_R3D_MATRIX* matrix, float axisX, float axisY, float axisZ, float angle) {
    if (!matrix) {
        return 1;
    }
    const double length =
        std::sqrt(double(axisX) * axisX + double(axisY) * axisY + double(axisZ) * axisZ);
    // Written as a negated comparison so that a NaN length is caught too; an infinite one is
    // refused as well.
    if (!(length > 0.0) || !std::isfinite(length)) {
        return 1;  // no axis to turn about
    }
    // Half the angle and the normalised axis form a unit quaternion (w, x, y, z), which the table
    // below expands into a rotation matrix. A quarter turn about z gives w = z = 0.7071 and sends
    // the row (1, 0, 0) to (0, 1, 0).
    const double half = double(angle) * 0.5;
    const double s = std::sin(half);
    const double w = std::cos(half);
    const double x = s * axisX / length;
    const double y = s * axisY / length;
    const double z = s * axisZ / length;
    const double q[3][3] = {
        {w * w + x * x - y * y - z * z, 2 * (x * y - w * z), 2 * (x * z + w * y)},
        {2 * (x * y + w * z), w * w - x * x + y * y - z * z, 2 * (y * z - w * x)},
        {2 * (x * z - w * y), 2 * (y * z + w * x), w * w - x * x - y * y + z * z}};
    for (int row = 0; row < 3; ++row) {
        float* r = &matrix->m[row * 3];
        // The old row is copied because r is overwritten while all three of its values are still
        // needed.
        const double v[3] = {r[0], r[1], r[2]};
        for (int i = 0; i < 3; ++i) {
            r[i] = float(q[i][0] * v[0] + q[i][1] * v[1] + q[i][2] * v[2]);
        }
    }
    return 1;
}

void _r3d_MatrixRotateVector(const _R3D_MATRIX& a, const float in[3], float out[3]) {
    // Reading the input first allows in and out to be the same array, also when called from
    // _r3d_MatrixTransformPoint.
    const float x = in[0], y = in[1], z = in[2];
    out[0] = a.m[0] * x + a.m[1] * y + a.m[2] * z;
    out[1] = a.m[3] * x + a.m[4] * y + a.m[5] * z;
    out[2] = a.m[6] * x + a.m[7] * y + a.m[8] * z;
}

void _r3d_MatrixTransformPoint(const _R3D_MATRIX& a, const float in[3], float out[3]) {
    _r3d_MatrixRotateVector(a, in, out);
    out[0] += a.px;
    out[1] += a.py;
    out[2] += a.pz;
}

void _r3d_WorldMatrix(const _R3D_MATRIX& a, const float camera[3], float out[16]) {
    const float* m = a.m;
    // Transposed because a row vector multiplies from the left, so the stored columns have to
    // become rows. An object at (10, 0, 5) seen from (8, 0, 1) gets the last row (2, 0, 4, 1).
    const float w[16] = {m[0],
                         m[3],
                         m[6],
                         0,  //
                         m[1],
                         m[4],
                         m[7],
                         0,  //
                         m[2],
                         m[5],
                         m[8],
                         0,  //
                         a.px - camera[0],
                         a.py - camera[1],
                         a.pz - camera[2],
                         1};
    for (int i = 0; i < 16; ++i) {
        out[i] = w[i];
    }
}

void _r3d_ViewMatrix(const _R3D_MATRIX& camera, float out[16]) {
    const float* m = camera.m;
    // The camera's rows are copied untransposed: multiplied by a row vector, they apply the
    // inverse of its rotation, which takes world directions into camera space.
    const float v[16] = {m[0], m[1], m[2], 0,  //
                         m[3], m[4], m[5], 0,  //
                         m[6], m[7], m[8], 0,  //
                         0,    0,    0,    1};
    for (int i = 0; i < 16; ++i) {
        out[i] = v[i];
    }
}

void _r3d_CameraSpacePoint(const _R3D_MATRIX& camera, const _R3D_MATRIX& object, const float in[3],
                           float out[3]) {
    // Row vectors: p_world_rel = p W, p_camera = p_world_rel V.
    const float cam[3] = {camera.px, camera.py, camera.pz};
    float world[16], view[16];
    _r3d_WorldMatrix(object, cam, world);
    _r3d_ViewMatrix(camera, view);
    float rel[3];
    for (int c = 0; c < 3; ++c) {
        // The offset from the eye along the world axes. With no rotations, a camera at (0, 0, -5)
        // and an object at the origin, the point (1, 2, 3) gives (1, 2, 8).
        rel[c] = in[0] * world[c] + in[1] * world[4 + c] + in[2] * world[8 + c] + world[12 + c];
    }
    for (int c = 0; c < 3; ++c) {
        out[c] = rel[0] * view[c] + rel[1] * view[4 + c] + rel[2] * view[8 + c] + view[12 + c];
    }
}
