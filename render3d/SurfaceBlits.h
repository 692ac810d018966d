#pragma once
// Image surfaces loaded through DevIL, the screen grab, the 2D mode over the locked back
// buffer, and the clipped, nearest-neighbour scaled blits of surfaces into the back buffer
// (optionally alpha-blended) and into locked textures.
#include <cstdint>

// Loads an image member of the resource archive into a new surface. The name is lower-cased
// in place; a name with ".bmp" reads the ".tga" member of the same name, rows reversed.
// An image that cannot be read or decoded gives a 1 x 1 opaque black surface. 1; 0 when no
// surface could be created.
int r3d_SurfaceLoad(int* handle, char* fileName);

// Writes the green channel of an image into the alpha bytes of a surface (rows reversed
// for ".bmp" names), over the rectangle both share. 1; 0 for an invalid handle.
int r3d_SurfaceLoadAlpha(int handle, char* fileName);

// A new surface holding the back buffer's picture. 1 or 0 (no surface is left behind).
int r3d_SurfaceGrabScreen(int* handle);

int r3d_2DBegin(void** bits, int* pitch, int* pixelFormat);
int r3d_2DEnd();

// Rectangles are inclusive corners; source in surface pixels, destination in screen pixels.
int r3d_2DBlit(int surface, int srcX0, int srcX1, int srcY0, int srcY1, int dstX0, int dstX1,
               int dstY0, int dstY1, int alphaBlend);
int r3d_2DBlitToTexture(int surface, int destSide, int destTextureFormat, void* destBits,
                        int destPitch, int srcX0, int srcX1, int srcY0, int srcY1, int dstX0,
                        int dstX1, int dstY0, int dstY1);
