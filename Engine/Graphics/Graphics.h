#pragma once
// The main game's display: one 800 x 600 16-bit back buffer that every screen draws into,
// surfaces for pictures, sprite sheets and textures, presentation, and the Direct3D device
// of the light, flame and corona effects. Window thread only.
//
// Surfaces are platform::Surface objects owned by the video device; whoever creates one
// releases it (ReleaseSurface). All take the display's 16-bit format (Is555).
#include <cstdint>
#include <memory>

#include "Engine/Graphics/PixelFormat.h"
#include "platform/Surface.h"
#include "platform/Video.h"

class Bitmap;
using platform::Surface;

// Surface kinds by their DirectDraw capability flags.
inline constexpr int SurfacePlainCaps = 64;       // pictures and sprite sheets
inline constexpr int SurfaceSystemCaps = 2112;    // pictures software code reads
inline constexpr int SurfaceTextureCaps = 20480;  // Direct3D textures

namespace Graphics {
// Starts the display: (800, 600, 1, 0) from the game. 1 ok, 0 failed (logged).
int Init(int width, int height, int fullscreen, int extra);
// Releases the device, the back buffer and every surface still held.
void Release();
}  // namespace Graphics

// (Re)starts the Direct3D device unless the detail level is 0; a failure lowers the detail
// level to 0. Always 1.
int InitD3D();
// DirectX result names; none for 0, "Not defined error" for unknown codes.
const char* DxErrorName(std::uint32_t code);
void ReportVideoMemory(int reset);

int DXCreateSurface(int width, int height, Surface** out, int caps);
// Locks the whole surface: first pixel and pitch in pixels; 0 on failure. Locking the back
// buffer also refreshes DrawPixels and DrawPitch.
int LockSurface(Surface* surface, std::uint16_t** pixels, int* pitch);
int UnlockSurface(Surface* surface);
void SetSurfaceColorKey(Surface* surface, std::uint16_t key);
platform::DxResult RestoreAllSurfaces();
// Presents the back buffer; its contents stay.
void DXFlip(int waitVsync);
// A plain (or system) surface holding the picture converted to 16 bit; none on failure.
void BitmapToSurface(const Bitmap& bitmap, Surface** out, int systemMemory);
int LoadSurface(const char* path, Surface** out, int systemMemory);
int LoadTexture(const char* path, Surface** out);
// Releases a surface (none is allowed) and clears the pointer.
void ReleaseSurface(Surface*& surface);
// Marks surfaces lost while the program is inactive (window activation).
void SetGraphicsActive(int active);

// Module state read by the drawing code.
extern Surface* BackBuffer;
extern std::uint16_t* DrawPixels;  // back buffer's pixels at its last lock
extern int DrawPitch;              // in pixels
extern int ScreenWidth;
extern int ScreenHeight;
extern int ScreenDepth;
extern int Direct3DReady;
extern platform::RasterDevice* D3DDevice;  // none without Direct3D

// The detail level InitD3D reads and lowers (the game points it at its settings); without
// one the level counts as 1.
void SetDetailLevelSource(int* level);
int CurrentDetailLevel();

// The video device in use (none before Init); tests may install their own before Init.
platform::VideoDevice* GetVideoDevice();
void SetVideoDeviceForNextInit(std::unique_ptr<platform::VideoDevice> device);
