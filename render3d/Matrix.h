#pragma once
// The 3D layer's matrix record: a 3 x 3 rotation stored row by row and a position. A point p
// of an object goes to R p + position in world space, so the object's own axes are the
// rotation's columns. The camera is the same record: its columns are the right, up and
// viewing directions and its position is the eye point.
//
// Scenes are drawn relative to the camera: the world transform holds the transposed rotation
// and position - camera, the view transform only the camera's rotation, so a point ends in
// camera space as Rcam^T (R p + position - camera).
#include <cstdint>

struct _R3D_MATRIX {
    float m[9];        // m0 .. m8, row by row
    float px, py, pz;  // position
};
static_assert(sizeof(_R3D_MATRIX) == 12 * sizeof(float));

// Identity rotation, position (0, 0, 0).
void r3d_MatrixIdentity(_R3D_MATRIX* matrix);

// Turns the rotation about an axis (any length) by angle radians; the position stays.
// Each row of the rotation, read as a column vector, is replaced by Q row, with Q the
// rotation of the axis and angle (in double precision). A zero-length axis leaves the
// matrix unchanged. Always 1.
int r3d_MatrixRotateAxis(_R3D_MATRIX* matrix, float axisX, float axisY, float axisZ, float angle);

// R p + position.
void _r3d_MatrixTransformPoint(const _R3D_MATRIX& matrix, const float in[3], float out[3]);
// R n (no translation).
void _r3d_MatrixRotateVector(const _R3D_MATRIX& matrix, const float in[3], float out[3]);

// Direct3D matrices (row vectors, 16 floats row by row).
// World: rows (m0 m3 m6 0), (m1 m4 m7 0), (m2 m5 m8 0), (position - camera, 1).
void _r3d_WorldMatrix(const _R3D_MATRIX& matrix, const float camera[3], float out[16]);
// View: rows (m0 m1 m2 0), (m3 m4 m5 0), (m6 m7 m8 0), (0 0 0 1) of the camera.
void _r3d_ViewMatrix(const _R3D_MATRIX& camera, float out[16]);

// Camera space of a point of an object, as the two device matrices together give it:
// Rcam^T (R p + position - camera position).
void _r3d_CameraSpacePoint(const _R3D_MATRIX& camera, const _R3D_MATRIX& object, const float in[3],
                           float out[3]);
