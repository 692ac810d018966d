#pragma once
// A fixture for the 3D layer over the recording device: the layer starts afresh, the fake
// is installed, and the name tables are ready for r3d_Enumerate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Device3DFake.h"
#include "render3d/Device.h"
#include "render3d/Display.h"
#include "render3d/ErrorText.h"
#include "render3d/Surface.h"

class Render3dFake : public ::testing::Test {
protected:
    void SetUp() override {
        _r3d_ResetDeviceLayer();
        _r3d_SurfaceTableReset();
        r3d_SetDevice3D(&fake);
        r3d_SetLayerHooks({});
        drivers.assign(kR3dListEntries * kR3dNameLength, 'x');
        devices.assign(kR3dListEntries * kR3dListEntries * kR3dNameLength, 'x');
        modes.assign(kR3dListEntries * kR3dListEntries * kR3dListEntries * kR3dNameLength, 'x');
    }
    void TearDown() override {
        r3d_Shutdown();
        r3d_SetDevice3D(nullptr);
        r3d_SetLayerHooks({});
        _r3d_ResetDeviceLayer();
    }

    int Enumerate() { return r3d_Enumerate(Table(drivers), Table(devices), Table(modes)); }
    static R3dNameTable Table(std::vector<char>& v) {
        return reinterpret_cast<R3dNameTable>(v.data());
    }
    std::string Driver(int d) { return Table(drivers)[d]; }
    std::string Device(int d, int k) { return Table(devices)[d * kR3dListEntries + k]; }
    std::string Mode(int d, int k, int m) {
        return Table(modes)[(d * kR3dListEntries + k) * kR3dListEntries + m];
    }

    // Enumerates and starts a 640 x 480 window (mode 0 of the fake's window device).
    void StartWindow(int width = 640, int height = 480) {
        ASSERT_EQ(Enumerate(), 1);
        r3d_SetWindowRects(100, 50, 100 + width, 50 + height, 0, 0, width, height);
        ASSERT_EQ(r3d_Initialize(nullptr, 100.0f, 75.0f, 0, 0, 0), 1) << r3d_GetErrorText();
        fake.Take();
    }

    static std::string Error() { return r3d_GetErrorText(); }

    platform::Device3DFake fake;
    std::vector<char> drivers, devices, modes;
};
