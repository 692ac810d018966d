/*
 * Builds a linked tree of displays, their 3D devices and usable modes, and turns index triples
 * from the settings dialog into a current selection. r3d_Enumerate runs r3d_EnumerateDrivers,
 * which frees the old tree, queries the platform device and links in what passes the filters, then
 * copies the names into the caller's tables. _r3d_SelectMode walks the same tree with the same
 * numbering and leaves its choice in _r3d_gpCurrentDriver, pCurrentDevice and currentMode.
 * Enumeration therefore has to come before selection, and a new enumeration drops the selection.
 */
#include "render3d/Display.h"

#include <cstdio>
#include <cstring>

#include "render3d/Device.h"
#include "render3d/ErrorText.h"

// Owns the whole tree: each driver owns its devices and each device its modes. Every raw pointer
// to a record dies with r3d_FreeDeviceList.
std::unique_ptr<_R3D_DRIVER> _r3d_DeviceList;
// Borrowed from _r3d_DeviceList; null until _r3d_SelectMode finds a driver.
_R3D_DRIVER* _r3d_gpCurrentDriver = nullptr;

namespace {

// Set only at the end of r3d_Enumerate; neither r3d_EnumerateDrivers nor freeing the list changes
// it.
bool g_enumerated = false;
int (*g_filter)(const _R3D_DRIVER&, const platform::DeviceCaps3D&) = nullptr;
int g_acceptSoftware = 1;
int g_acceptHardware = 1;

// Taking the array by reference keeps its length, so sizeof yields 40 and not the size of a
// pointer.
void CopyName(char (&out)[kR3dNameLength], const std::string& in) {
    std::snprintf(out, sizeof out, "%s", in.c_str());
}

bool Masks(const platform::DisplayMode3D& m, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return m.redMask == r && m.greenMask == g && m.blueMask == b;
}

// Whether a display mode can be used with the device.
bool ModeAccepted(const _R3D_DEVICE& dev, const platform::DisplayMode3D& m) {
    switch (m.bitsPerPixel) {
        case 8:
            return false;
        case 16:
            // Besides the depth bit, the masks must be 5-6-5 or 5-5-5 with red in the high bits.
            return (dev.desc.renderDepths & platform::kDepth16) &&
                   (Masks(m, 0xF800, 0x07E0, 0x001F) || Masks(m, 0x7C00, 0x03E0, 0x001F));
        case 24:
        case 32:
            // Red and blue may swap places, but each channel must fill one whole byte.
            return (dev.desc.renderDepths &
                    (m.bitsPerPixel == 24 ? platform::kDepth24 : platform::kDepth32)) &&
                   (Masks(m, 0xFF0000, 0x00FF00, 0x0000FF) ||
                    Masks(m, 0x0000FF, 0x00FF00, 0xFF0000));
        default:
            return true;
    }
}

void AddModes(_R3D_DEVICE& dev, const platform::Display3D& display) {
    // Points at the link to fill next, so appending keeps the platform's order and the first node
    // needs no special case.
    std::unique_ptr<_R3D_DISPLAYMODE>* tail = &dev.firstMode;
    for (const auto& m : display.modes) {
        if (!ModeAccepted(dev, m)) {
            continue;
        }
        // Modes that differ only in refresh rate would show the same text: keep the first.
        bool seen = false;
        // Masks are not compared either: of two 16-bit modes of equal size, one 5-6-5 and one
        // 5-5-5, only the first stays.
        for (auto* p = dev.firstMode.get(); p; p = p->next.get()) {
            seen = seen || (p->ddsd.width == m.width && p->ddsd.height == m.height &&
                            p->ddsd.bitsPerPixel == m.bitsPerPixel);
        }
        if (seen) {
            continue;
        }
        auto mode = std::make_unique<_R3D_DISPLAYMODE>();
        mode->ddsd = m;
        std::snprintf(mode->text, sizeof mode->text, "%ld x %ld x %ld", long(m.width),
                      long(m.height), long(m.bitsPerPixel));
        *tail = std::move(mode);
        tail = &(*tail)->next;
    }
}

void CheckWindowedModes(const std::vector<platform::Display3D>& displays) {
    const platform::Display3D* primary = nullptr;
    for (const auto& d : displays) {
        if (d.primary) {
            primary = &d;
            break;
        }
    }
    if (!primary) {
        return;
    }
    for (auto* drv = _r3d_DeviceList.get(); drv; drv = drv->next.get()) {
        // A null lpGuid marks the primary display, the only one whose desktop is compared here.
        if (drv->lpGuid || !drv->canRenderWindowed) {
            continue;
        }
        for (auto* dev = drv->firstDevice.get(); dev; dev = dev->next.get()) {
            dev->window = 0;
            for (auto* m = dev->firstMode.get(); m; m = m->next.get()) {
                // Only the depth has to match, not the size. The loop runs on after a match, so
                // the masks kept are those of the last matching mode.
                if (m->ddsd.bitsPerPixel == primary->desktop.bitsPerPixel) {
                    dev->window = 1;
                    dev->desktopBits = std::uint32_t(m->ddsd.bitsPerPixel);
                    dev->desktopRed = m->ddsd.redMask;
                    dev->desktopGreen = m->ddsd.greenMask;
                    dev->desktopBlue = m->ddsd.blueMask;
                }
            }
        }
    }
}

// A negative index also yields the first entry, and an empty list yields null. With three entries,
// index 5 runs off the end after three steps and falls back to entry 0.
template <typename T>
T* Nth(T* first, int index) {
    T* p = first;
    for (int i = 0; p && i < index; ++i) {
        p = p->next.get();
    }
    return p ? p : first;  // beyond the list: the first entry
}

int Count(const _R3D_DISPLAYMODE* m) {
    int n = 0;
    for (; m; m = m->next.get()) {
        ++n;
    }
    return n;
}

}  // namespace

// Accepts a device that has both blend bits, or the raster bit alone. The failure code turns
// negative as an int (-2147467259), which is what r3d_EnumerateDrivers tests for.
int _r3d_DeviceFilterCallback(const _R3D_DRIVER&, const platform::DeviceCaps3D& desc) {
    if (((desc.srcBlendCaps & 0x10) && (desc.destBlendCaps & 0x20)) || (desc.rasterCaps & 0x80)) {
        return 0;
    }
    return int(0x80004005u);
}

std::uint32_t r3d_EnumerateDrivers(int (*filter)(const _R3D_DRIVER&, const platform::DeviceCaps3D&),
                                   int acceptSoftware, int acceptHardware) {
    g_filter = filter;
    g_acceptSoftware = acceptSoftware;
    g_acceptHardware = acceptHardware;
    // Must come before the new list is built, because the selection would otherwise point into
    // destroyed records.
    r3d_FreeDeviceList();
    platform::Device3D* device = _r3d_Dev();
    const std::vector<platform::Display3D> displays = device->EnumerateDisplays();
    std::unique_ptr<_R3D_DRIVER>* driverTail = &_r3d_DeviceList;
    for (int i = 0; i < int(displays.size()); ++i) {
        const platform::Display3D& display = displays[i];
        auto drv = std::make_unique<_R3D_DRIVER>();
        drv->guid[0] = std::uint8_t(i);
        drv->guid[15] = 0x3D;
        // Points into the record itself, which works because the record stays at its heap address
        // while ownership moves into the list.
        drv->lpGuid = display.primary ? nullptr : drv->guid;
        CopyName(drv->description, display.description);
        CopyName(drv->name, display.name);
        drv->displayIndex = i;
        drv->canRenderWindowed = display.canRenderWindowed;
        drv->desktop = display.desktop;
        std::unique_ptr<_R3D_DEVICE>* devTail = &drv->firstDevice;
        for (int k = 0; k < int(display.devices.size()); ++k) {
            const platform::DeviceCaps3D& caps = display.devices[k];
            if (caps.isNullDevice) {
                continue;
            }
            // Software devices are taken on the primary display only, so they are not listed again
            // for every further monitor.
            if ((!caps.hardware && !g_acceptSoftware) || (caps.hardware && !g_acceptHardware) ||
                (!caps.hardware && !display.primary)) {
                continue;
            }
            // A null filter accepts everything. The driver passed in is still being built and
            // holds only the devices accepted so far.
            if (g_filter && g_filter(*drv, caps) < 0) {
                continue;
            }
            auto dev = std::make_unique<_R3D_DEVICE>();
            dev->guid[0] = std::uint8_t(k);
            dev->lpGuid = dev->guid;
            CopyName(dev->name, caps.name);
            dev->desc = caps;
            dev->hardware = caps.hardware ? 1 : 0;
            AddModes(*dev, display);
            // A device without usable modes is dropped, and below a driver without devices, so
            // every listed entry can be selected.
            if (dev->firstMode) {
                *devTail = std::move(dev);
                devTail = &(*devTail)->next;
            }
        }
        if (drv->firstDevice) {
            *driverTail = std::move(drv);
            driverTail = &(*driverTail)->next;
        }
    }
    CheckWindowedModes(displays);
    return 0;
}

// The tables are flat: driver 1, device 2 has its name at 1 * 32 + 2 = 34 and its modes from 34 *
// 32 = 1088. Entries after an ending empty name keep their old contents.
int r3d_Enumerate(R3dNameTable driverNames, R3dNameTable deviceNames, R3dNameTable modeNames) {
    std::uint32_t result = r3d_EnumerateDrivers(_r3d_DeviceFilterCallback, 1, 1);
    if (result != 0) {
        r3d_SetError("r3d_Enumerate", "Fatal Error", result);
        return 0;
    }
    // Each list stops at 31 entries so that its ending empty name still fits.
    constexpr int kMax = kR3dListEntries - 1;
    int d = 0;
    for (auto* drv = _r3d_DeviceList.get(); drv && d < kMax; drv = drv->next.get(), ++d) {
        std::snprintf(driverNames[d], kR3dNameLength, "%s", drv->description);
        int k = 0;
        for (auto* dev = drv->firstDevice.get(); dev && k < kMax; dev = dev->next.get(), ++k) {
            char* devName = deviceNames[d * kR3dListEntries + k];
            // Compares only the first 12 characters, so longer names with this beginning match
            // too. The record keeps the original name.
            if (std::strncmp(dev->name, "Direct3D HAL", 12) == 0) {
                std::snprintf(devName, kR3dNameLength, "%s", "3D Hardware Acceleration");
            } else if (std::strncmp(dev->name, "RGB Emulation", 13) == 0) {
                std::snprintf(devName, kR3dNameLength, "%s", "3D Software Emulation");
            } else {
                std::snprintf(devName, kR3dNameLength, "%s", dev->name);
            }
            const int base = (d * kR3dListEntries + k) * kR3dListEntries;
            int m = 0;
            // Takes entry 0 and shifts the display modes by one, as _r3d_SelectMode expects; 30 of
            // them then fit instead of 31.
            if (dev->window == 1) {
                std::snprintf(modeNames[base + m++], kR3dNameLength, "%s", "Window");
            }
            for (auto* mode = dev->firstMode.get(); mode && m < kMax; mode = mode->next.get()) {
                std::snprintf(modeNames[base + m++], kR3dNameLength, "%s", mode->text);
            }
            modeNames[base + m][0] = '\0';
        }
        deviceNames[d * kR3dListEntries + k][0] = '\0';
    }
    driverNames[d][0] = '\0';
    g_enumerated = true;
    return 1;
}

bool _r3d_Enumerated() {
    return g_enumerated;
}
void _r3d_ResetEnumeration() {
    g_enumerated = false;
}

// Changes the shared selection even when it returns false, since the driver and device are stored
// before the checks.
bool _r3d_SelectMode(int driver, int device, int mode, bool* window) {
    if (window) {
        *window = false;
    }
    _R3D_DRIVER* drv = Nth(_r3d_DeviceList.get(), driver);
    if (!drv) {
        return false;
    }
    _r3d_gpCurrentDriver = drv;
    _R3D_DEVICE* dev = Nth(drv->firstDevice.get(), device);
    drv->pCurrentDevice = dev;
    if (!dev || !dev->firstMode) {
        return false;
    }
    const int count = Count(dev->firstMode.get());
    // Stays in force when the mode index is out of range.
    dev->currentMode = dev->firstMode.get();
    // With five modes, 5 picks the last one, while 0, 6 or a negative number means the window.
    if (dev->window == 1) {
        // Mode 0 is the window; display mode m - 1 follows as mode m.
        if (mode >= 1 && mode <= count) {
            dev->currentMode = Nth(dev->firstMode.get(), mode - 1);
        } else if (window) {
            *window = true;
        }
    } else if (mode >= 0 && mode < count) {
        dev->currentMode = Nth(dev->firstMode.get(), mode);
    }
    return true;
}

// Also changes the current selection. When nothing can be selected, the outputs are set to 0, and
// the return value does not show it.
int r3d_GetModeInfo(int driver, int device, int mode, int* width, int* height, int* bitsPerPixel,
                    int* isHardware) {
    int w = 0, h = 0, bits = 0, hw = 0;
    bool window = false;
    if (_r3d_SelectMode(driver, device, mode, &window)) {
        _R3D_DEVICE* dev = _r3d_gpCurrentDriver->pCurrentDevice;
        bits = dev->currentMode->ddsd.bitsPerPixel;
        // For the window, width and height stay 0.
        if (!window) {
            w = dev->currentMode->ddsd.width;
            h = dev->currentMode->ddsd.height;
        }
        hw = int(dev->hardware);
    }
    if (width) {
        *width = w;
    }
    if (height) {
        *height = h;
    }
    if (bitsPerPixel) {
        *bitsPerPixel = bits;
    }
    if (isHardware) {
        *isHardware = hw;
    }
    return 1;
}

// Points into the device record, so it is valid only until the list is freed or enumerated again.
const platform::DeviceCaps3D* _r3d_GetCurrentDeviceDesc() {
    if (!_r3d_gpCurrentDriver || !_r3d_gpCurrentDriver->pCurrentDevice) {
        return nullptr;
    }
    return &_r3d_gpCurrentDriver->pCurrentDevice->desc;
}

void r3d_FreeDeviceList() {
    _r3d_gpCurrentDriver = nullptr;
    // Unlink iteratively so that long lists do not recurse deeply.
    while (_r3d_DeviceList) {
        // The move empties the old head's next before that head is destroyed, so its destructor
        // takes only its own devices and modes along.
        _r3d_DeviceList = std::move(_r3d_DeviceList->next);
    }
}
