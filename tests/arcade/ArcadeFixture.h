#pragma once
// The arcade shell over the 3D layer's recording device: the layer, the shell's globals and
// the frame loop start afresh, message boxes are recorded instead of shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arcade/App.h"
#include "arcade/FrameLoop.h"
#include "platform/Device3DFake.h"
#include "render3d/Device.h"
#include "render3d/MessageBox.h"
#include "render3d/Surface.h"

struct ShownBox {
    std::string text;
    std::string caption;
    unsigned flags = 0;
};

inline std::vector<ShownBox>& ShownBoxes() {
    static std::vector<ShownBox> boxes;
    return boxes;
}

inline int& BoxAnswer() {
    static int answer = 1;
    return answer;
}

class ArcadeFake : public ::testing::Test {
protected:
    void SetUp() override {
        _r3d_ResetDeviceLayer();
        _r3d_SurfaceTableReset();
        r3d_SetDevice3D(&fake);
        r3d_SetLayerHooks({});
        ShownBoxes().clear();
        BoxAnswer() = 1;
        _r3d_SetMessageBoxHook([](const char* text, const char* caption, unsigned flags) {
            ShownBoxes().push_back({text ? text : "", caption ? caption : "", flags});
            return BoxAnswer();
        });
        ResetAppShell();
        ResetFrameLoop();
        DisplayNames = std::make_unique<DisplayNameTables>();
    }
    void TearDown() override {
        r3d_Shutdown();
        r3d_SetDevice3D(nullptr);
        _r3d_SetMessageBoxHook(nullptr);
        _r3d_ResetDeviceLayer();
        DisplayNames.reset();
        ResetAppShell();
        ResetFrameLoop();
    }

    int Enumerate() { return DisplayNames->Enumerate(); }

    // Enumerates and starts the layer in a window of the given client size.
    void StartWindowed(int width = 640, int height = 500) {
        ASSERT_EQ(Enumerate(), 1);
        IsWindowed = 1;
        r3d_SetWindowRects(0, 0, width, height, 0, 0, width, height);
        ASSERT_EQ(r3d_Initialize(nullptr, kFarClip, kFieldOfView, 0, 0, 0), 1);
        r3d_GetScreenInfo(&ScreenWidth, &ScreenHeight, nullptr, nullptr, nullptr, nullptr, nullptr);
        fake.Take();
    }

    // The flips (presentations) since the last look.
    int Flips() { return int(CallsStarting("Present").size()); }

    // The calls of the fake since the last look that begin with prefix.
    std::vector<std::string> CallsStarting(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& c : fake.Take())
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }

    platform::Device3DFake fake;
};
