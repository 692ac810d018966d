#pragma once
// Small numeric services of the arcade game: whole-degree sine and cosine tables and the 2D
// rotations on them, the angle and length of a 2D vector, the identity rotation, colours
// written as six hexadecimal digits, and the radius of a model.
//
// Angles are in degrees where the name says so (the tables, VectorAngleDeg,
// RotatePointDeg) and in radians elsewhere. Rotations are counter-clockwise for positive
// angles: x' = x cos - y sin, y' = x sin + y cos.
#include "render3d/Matrix.h"

// Entry d holds sin and cos of d degrees, d = 0 .. 359; filled by BuildSinCosTables.
extern float SinTable[360];
extern float CosTable[360];

// Fills both tables, with pi / 180 taken at single precision (as the game always has).
void BuildSinCosTables();

// The rotation of m becomes the identity; its position is not touched.
void Identity3x3(_R3D_MATRIX& m);

// r, g, b = the hexadecimal digit pairs text[0..1], text[2..3], text[4..5] (either case),
// each read on its own as floats 0.0 .. 255.0. A pair reads its leading hexadecimal digits
// (a pair cut short by the end of the text, or "F-", reads its one digit); a pair that is
// missing, or starts with anything else (a sign, a blank), reads 0. Nothing is read past the
// text's end; a null text reads 0, 0, 0.
void ParseHexColour(const char* text, float& r, float& g, float& b);

// The index into SinTable and CosTable for an angle in degrees: truncated toward zero, then
// wrapped into 0 .. 359 (so 360.0, which VectorAngleDeg can return, gives 0, and -1.5 gives
// 359). A value beyond the int range, or NaN, gives 0.
int DegreeIndex(float degrees);

// The direction of (dx, dy) in degrees: 0 along +x, 90 along +y, 270 along -y. Any vector
// with dy = 0 that does not point along +x gives 180 (the zero vector too); all others lie
// above 0 and up to 360.
float VectorAngleDeg(float dx, float dy);

// sqrt(dx dx + dy dy).
float VectorLength(float dx, float dy);

// The radius of a registered model (r3d_Get3DModelRadius); 0.0 for an invalid handle.
float ModelRadius(int model);

// Rotates (x, y) about the origin by a whole number of degrees, any value (brought into
// 0 .. 359 first), through the tables.
void RotatePointDeg(float& x, float& y, int degrees);

// Rotates (x, y) about the origin by any angle in radians, with the library's cosine and
// sine of the angle brought into [0, 2 pi). A non-finite angle leaves the point as it is.
void RotatePointRad(float& x, float& y, float radians);
