#pragma once
// Device set-up and presentation of the 3D layer: creating the frame buffers, 3D device,
// viewport, light, fog and projection from the selected driver, device and mode; page
// flips, viewport clears, recovery after lost surfaces or a failed re-creation, window
// moves and resizes, message boxes and shutdown.
//
// The layer draws through a platform::Device3D. r3d_SetDevice3D installs one (a test's
// recording fake); otherwise the OpenGL device is made on first use.
//
// When re-creating the device after a loss or a resize fails, the layer is "unavailable":
// calls that need the device fail with the "Device unavailable" text until a later
// r3d_PageFlip or r3d_RestoreSurfaces manages to create it again.
#include <cstdint>
#include <vector>

#include "platform/Device3D.h"

// The back buffer's pixel code (_R3D_PIXELFORMAT): 0 R5G6B5, 1 X1R5G5B5, 2 24-bit B,G,R in
// memory, 3 24-bit R,G,B, 4 0x00RRGGBB, 5 0x00BBGGRR.
using _R3D_PIXELFORMAT = int;

// One texture format the device offers.
struct _R3D_TEXTUREFORMAT {
    std::uint32_t present = 0;
    platform::PixelFormat3D ddpf;
};

struct R3dRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The layer's device state (one for the process).
struct R3dDeviceState {
    // what exists
    bool haveDirectDraw = false, haveCooperative = false, haveDirect3D = false,
         displayModeSet = false, havePrimary = false, haveBackBuffer = false, haveZBuffer = false,
         haveDevice = false, haveViewport = false, haveLight = false;
    bool initialised = false;
    bool windowMode = false;
    bool shutDown = false;
    bool unavailable = false;
    bool sceneOpen = false;  // the scene code's flag
    bool mode2D = false;     // the 2D blits' flag

    int screenWidth = 0, screenHeight = 0, bitsPerPixel = 0;
    std::uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    _R3D_PIXELFORMAT pixelFormat = 0;

    _R3D_TEXTUREFORMAT textureFormats[7];
    int opaqueTextureFormat = 0, alphaTextureFormat = 0;
    int minTextureSide = 2, maxTextureSide = 1024;
    int transformedVertices = 0;

    R3dRect dest, source;  // window mode: on the screen, within the back buffer
    R3dRect clearRect;
    std::vector<std::uint32_t> columnTable;  // one entry per destination column of a blit
    int clipRight = 0, clipBottom = 0;       // 2D clip bounds: width - 1, height - 1

    float farClip = 0, fovDegrees = 0, fogStart = 0, fogEnd = 0;
    std::uint32_t fogEnable = 0, fogColor = 0;
    float lightLocation[3] = {0, 1, 0};
    float lightColor[3] = {1.0f, 0.95f, 0.9f};
    float clearR = 0, clearG = 0, clearB = 0;
    platform::PixelFormat3D zBufferFormat;
    float world[16] = {}, view[16] = {}, projection[16] = {};
};

R3dDeviceState& _r3d_State();
extern float _r3d_AmbientR, _r3d_AmbientG, _r3d_AmbientB;
extern void* _r3d_ghWnd;

// The device the layer uses (made on first use when none was installed).
platform::Device3D* _r3d_Dev();
// Installs a device (null: back to the OpenGL device on next use). The caller keeps it
// alive while the layer uses it.
void r3d_SetDevice3D(platform::Device3D* device);

// What the model lists and the scene code supply; unset entries are skipped.
struct R3dLayerHooks {
    int (*listUnloadInternal)() = nullptr;       // save and release every material
    int (*listReloadMaterials)() = nullptr;      // make them again
    int (*listUnload)() = nullptr;               // unload models and materials
    int (*renderEnd)(int* triangles) = nullptr;  // close an open scene
    void (*resetScene)() = nullptr;  // forget pool counts and scene flags at initialisation
};
void r3d_SetLayerHooks(const R3dLayerHooks& hooks);

int r3d_Initialize(void* hwnd, float farClip, float fovDegrees, int driver, int device, int mode);
void r3d_SetWindowRects(int dstLeft, int dstTop, int dstRight, int dstBottom, int srcLeft,
                        int srcTop, int srcRight, int srcBottom);
void r3d_WindowMoved(int x, int y);
int r3d_WindowSize(int dstLeft, int dstTop, int dstRight, int dstBottom, int srcLeft, int srcTop,
                   int srcRight, int srcBottom);
int r3d_ViewportClear(int clearZ, int clearTarget);
int r3d_PageFlip(int clearZ, int clearTarget);
int r3d_RestoreSurfaces();
// The message box over the device: ends an open scene on the device while it shows and
// adds MB_SYSTEMMODAL (r3d_MessageBox shows its boxes through this).
int _r3d_DeviceMessageBox(const char* text, const char* caption, unsigned flags);
void r3d_GetScreenInfo(int* width, int* height, int* bitsPerPixel, std::uint32_t* redMask,
                       std::uint32_t* greenMask, std::uint32_t* blueMask, int* pixelFormat);
void r3d_Shutdown();

int _r3d_CreateDirectX();
void _r3d_ReleaseDirectX();
void _r3d_D3DMatrixIdentity(float m[16]);
void _r3d_D3DMatrixZero(float m[16]);
// The projection for the current screen (row vectors, depth 0..1).
void _r3d_D3DMatrixProjection(float m[16]);

// The pixel code for a screen's bits and masks; -1 when none fits.
int _r3d_PixelFormatCode(int bits, std::uint32_t red, std::uint32_t green, std::uint32_t blue);

// Starts the layer afresh, as in a new process (tests).
void _r3d_ResetDeviceLayer();

// The objects r3d_GetDirectDraw, r3d_GetFrontBuffer and r3d_GetBackBuffer hand out.
class R3dDirectDraw {
public:
    platform::Device3D* device = nullptr;
};
class R3dDDSurface {
public:
    platform::Device3D* device = nullptr;
    // Whether the frame buffers were lost (full screen, focus lost).
    bool IsLost() const { return device && device->SurfacesLost(); }
};

// True when the device can be used; otherwise sets ("function", "Device unavailable").
bool _r3d_DeviceReady(const char* function);
