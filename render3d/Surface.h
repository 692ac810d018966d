#pragma once
// Image surfaces of the 3D layer: 32-bit RGBA pictures in memory named by handles 0..4095.
// Each pixel holds the bytes R, G, B, A in memory order (as a little-endian u32:
// A << 24 | B << 16 | G << 8 | R). The table owns every surface; -1 is the game's "no
// surface".
#include <cstdint>

struct _R3D_SURFACE {
    std::uint32_t* pixels;  // width x height values, rows from the top
    std::int32_t width;
    std::int32_t height;
};

inline constexpr int kR3dSurfaceCount = 4096;

// Takes the lowest free handle and fills the new surface with opaque black. 1; 0 when no
// handle is free (the handle is left unchanged) or memory is short (with the error text).
int r3d_SurfaceCreate(int* handle, int width, int height);

// 1; 0 with "Invalid Surface Handle" for a handle outside 0..4095 or a free one.
int r3d_SurfaceDestroy(int handle);
int r3d_SurfaceDestroyAll();  // 1

// Null or 0 (with the error text) for an invalid handle.
std::uint32_t* r3d_SurfaceGet(int handle);
int r3d_SurfaceGetWidth(int handle);
int r3d_SurfaceGetHeight(int handle);

// The screenshot's second half: accepts a surface and a file name, writes nothing, 1.
int r3d_SurfaceSave(int handle, const char* fileName);

// The record of a valid handle, or null; sets no error text.
_R3D_SURFACE* _r3d_SurfaceRecord(int handle);

// Frees every surface and marks all handles free.
void _r3d_SurfaceTableReset();
