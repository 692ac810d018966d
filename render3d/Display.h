#pragma once
// Display enumeration of the 3D layer: the display drivers (SDL video displays), their 3D
// devices and display modes, as linked records and as the three name tables of the
// display-settings dialog, and the selection of one driver, device and mode by index.
#include <cstdint>
#include <memory>

#include "platform/Device3D.h"

inline constexpr int kR3dNameLength = 40;   // every name: 39 characters and the terminator
inline constexpr int kR3dListEntries = 32;  // per list, the ending empty name included

struct _R3D_DISPLAYMODE {
    platform::DisplayMode3D ddsd;
    char text[kR3dNameLength] = {};  // "%ld x %ld x %ld": width, height, bits
    std::unique_ptr<_R3D_DISPLAYMODE> next;
};

struct _R3D_DEVICE {
    std::uint8_t guid[16] = {};
    std::uint8_t* lpGuid = nullptr;
    char name[kR3dNameLength] = {};
    platform::DeviceCaps3D desc;
    std::uint32_t hardware = 0;
    std::uint32_t window = 0;  // can render into a window on the desktop
    std::uint32_t desktopBits = 0;
    std::uint32_t desktopRed = 0, desktopGreen = 0, desktopBlue = 0;
    _R3D_DISPLAYMODE* currentMode = nullptr;
    std::unique_ptr<_R3D_DISPLAYMODE> firstMode;
    std::unique_ptr<_R3D_DEVICE> next;
};

struct _R3D_DRIVER {
    std::uint8_t guid[16] = {};
    std::uint8_t* lpGuid = nullptr;  // null for the primary display
    char description[kR3dNameLength] = {};
    char name[kR3dNameLength] = {};
    int displayIndex = 0;
    bool canRenderWindowed = false;
    platform::DisplayMode3D desktop;
    _R3D_DEVICE* pCurrentDevice = nullptr;
    std::unique_ptr<_R3D_DEVICE> firstDevice;
    std::unique_ptr<_R3D_DRIVER> next;
};

// The first driver, and the selected one.
extern std::unique_ptr<_R3D_DRIVER> _r3d_DeviceList;
extern _R3D_DRIVER* _r3d_gpCurrentDriver;

using R3dNameTable = char (*)[kR3dNameLength];

// Fills driverNames[32], deviceNames[32 x 32] and modeNames[32 x 32 x 32]. 1, or 0 when the
// enumeration failed.
int r3d_Enumerate(R3dNameTable driverNames, R3dNameTable deviceNames, R3dNameTable modeNames);

// Selects driver, device and mode and reports the mode's size and bits and the device's
// hardware flag (each output may be null). Indices beyond the lists count as 0. Always 1.
int r3d_GetModeInfo(int driver, int device, int mode, int* width, int* height, int* bitsPerPixel,
                    int* isHardware);

// Builds the records from the displays the device reports; 0 on success.
std::uint32_t r3d_EnumerateDrivers(int (*filter)(const _R3D_DRIVER&, const platform::DeviceCaps3D&),
                                   int acceptSoftware, int acceptHardware);
int _r3d_DeviceFilterCallback(const _R3D_DRIVER& driver, const platform::DeviceCaps3D& desc);

// Selects by index as r3d_GetModeInfo does; false when there is no driver, device or mode.
// window (may be null): the selection is the window on the desktop.
bool _r3d_SelectMode(int driver, int device, int mode, bool* window);

// The selected device's description (null when nothing is selected).
const platform::DeviceCaps3D* _r3d_GetCurrentDeviceDesc();

// Whether the enumeration ran, and forgetting that it did (tests).
bool _r3d_Enumerated();
void _r3d_ResetEnumeration();

void r3d_FreeDeviceList();
