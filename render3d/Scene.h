#pragma once
// Scene rendering of the 3D layer: one scene per frame, opened with the camera, models drawn
// with their materials relative to the camera, alpha-blended components deferred (at most
// 6000 triangles) and drawn far to near when the scene ends, then the render-end callback
// (the game's panel) inside the open scene.
#include <cstdint>

#include "render3d/Matrix.h"
#include "render3d/ModelList.h"

inline constexpr int _R3D_MAXALPHAPOLYS = 6000;

// One deferred triangle: its vertices already in camera-relative world space (R p +
// position - camera; a lit model's normals turned by R, a pre-lit model's colour words
// copied), the pre-lit flag of its model and its component's material handle.
struct _R3D_ALPHAPOLY {
    _R3D_VERTEX v[3];
    int preLit;
    int material;
};

// Opens the scene: the triangle counter and the deferred triangles start at 0, the view
// transform becomes the camera's rotation. 1 or 0 with the error text.
int r3d_RenderBegin(const _R3D_MATRIX* camera);

// The world transform for what the caller draws next on the device (inside a scene only).
int r3d_SetMatrix(const _R3D_MATRIX* matrix);

// Draws a loaded model with its materials under the matrix. 1 or 0 with the error text.
int r3d_Render3DModel(int model, const _R3D_MATRIX* matrix);

// Draws the deferred triangles far to near, calls the render-end callback, writes the
// triangle counter (drawn and deferred) to the output when there is one, closes the scene.
// A scene that reached the limit of deferred triangles is drawn and closed all the same,
// and the result is 0 with the error text.
int r3d_RenderEnd(int* triangleCountOut);

using R3dRenderEndCallback = void (*)();
int r3d_SetRenderEndCallback(R3dRenderEndCallback callback);  // null: none. 1.
void r3d_SetImmediateAlpha(int flag);

// Scene state, for the device layer and tests.
int _r3d_AlphaPolyCount();
const _R3D_ALPHAPOLY* _r3d_AlphaPolys();
int _r3d_SceneTriangleCount();
// Forgets the deferred triangles, the counters and the immediate-alpha flag (initialising).
void _r3d_ResetScene();

// Comb sort of the deferred triangles: the next gap is gap x 10 / 13, with 9 and 10 raised
// to 11 and anything below 1 raised to 1.
int _r3d_CombSortGap(int gap);
// Sorts order[0..count) so that larger keys come first; equal keys are never swapped.
// Returns the number of passes made.
int _r3d_CombSort(int* order, const float* keys, int count);

// Debug lines ("alpha polygons: %d\n"); by default they go to stderr when R3D_DEBUG is set
// to a non-empty value other than "0". Null restores that.
using R3dDebugSink = void (*)(const char* line);
void _r3d_SetDebugSink(R3dDebugSink sink);
