#pragma once
// Shared by the graphics tests: a scratch working folder with the log captured, and video
// devices with the quirks the tests need.
#include <string>

#include "Engine/Graphics/Graphics.h"
#include "Engine/Log.h"
#include "support/TestSupport.h"

namespace gfxtest {

// Runs in a fresh working folder and records every log entry.
class LoggedFolder {
public:
    LoggedFolder() : cd_(dir_.path()) {
        LogSetDebugSinkForTest([this](const char* text) { log_ += text; });
    }
    ~LoggedFolder() { LogSetDebugSinkForTest(nullptr); }
    const std::string& log() const { return log_; }
    void ClearLog() { log_.clear(); }
    const testsupport::TempDir& dir() const { return dir_; }

private:
    testsupport::TempDir dir_;
    testsupport::ScopedChdir cd_;
    std::string log_;
};

// A memory device with a chosen green mask, padded rows and failure switches.
class TestDevice : public platform::VideoDevice {
public:
    std::uint32_t greenMask = 0x07E0;
    int padding = 0;
    bool wide = true;
    platform::DxResult flipResult = platform::DD_OK;
    platform::DxResult queryResult = platform::DD_OK;
    platform::DxResult deviceResult = platform::DD_OK;
    platform::DxResult lockFailure = platform::DD_OK;
    int flips = 0;

    std::uint32_t GreenMask() const override { return greenMask; }
    bool WideSurfaces() const override { return wide; }
    platform::DxResult Flip(bool) override {
        ++flips;
        return flipResult;
    }
    platform::DxResult QueryDirect3D() override { return queryResult; }
    platform::DxResult CreateRasterDevice(Surface& target,
                                          std::unique_ptr<platform::RasterDevice>& out) override {
        if (deviceResult != platform::DD_OK) {
            out.reset();
            return deviceResult;
        }
        return VideoDevice::CreateRasterDevice(target, out);
    }
    platform::DxResult CreateSurface(int w, int h, platform::SurfaceKind kind,
                                     Surface** out) override {
        const platform::DxResult r = VideoDevice::CreateSurface(w, h, kind, out);
        if (r == platform::DD_OK && kind != platform::SurfaceKind::BackBuffer) {
            (*out)->FailLocksForTest(lockFailure);
        }
        return r;
    }

protected:
    int PitchFor(int width) const override { return width + padding; }
};

// Starts the graphics on a fresh test device; the pointer stays valid until Release.
inline TestDevice* StartGraphics(std::unique_ptr<TestDevice> device = nullptr) {
    if (!device) {
        device = std::make_unique<TestDevice>();
    }
    TestDevice* raw = device.get();
    SetVideoDeviceForNextInit(std::move(device));
    return Graphics::Init(800, 600, 1, 0) ? raw : nullptr;
}

}  // namespace gfxtest
