#pragma once
// A recording 3D device for unit tests. Every call appends one line to calls() ("Name
// arg ..."), so a test can check the order of the calls the 3D layer makes. Any named call
// can be made to fail with a given result; the back buffer is plain memory in a chosen
// pixel code (0..5) and textures are plain memory in their format.
#include <map>
#include <string>
#include <vector>

#include "platform/Device3D.h"

namespace platform {

class Device3DFake final : public Device3D {
public:
    Device3DFake();

    // --- set-up by the test ---
    std::vector<Display3D> displays;
    std::vector<PixelFormat3D> zFormats;        // default: one 16-bit depth format
    std::vector<PixelFormat3D> textureFormats;  // default: codes 0..5
    int backBufferCode = 4;
    bool lost = false;
    bool swapWaits = false;  // PresentWaitsForRefresh
    int messageBoxAnswer = kIdOk;
    // The call named name fails with result; times < 0: always, else that many times.
    void Fail(const std::string& name, Result3D result = kResultGeneric, int times = -1);
    void ClearFailures() { failures_.clear(); }

    // --- inspection ---
    std::vector<std::string>& calls() { return calls_; }
    // The calls recorded since the last Take, and forget them.
    std::vector<std::string> Take();
    int backWidth() const { return backWidth_; }
    int backHeight() const { return backHeight_; }
    std::vector<std::uint8_t>& backPixels() { return back_; }
    int backPitch() const { return backWidth_ * BytesOf(backBufferCode); }
    bool inScene() const { return inScene_; }
    int liveTextures() const { return int(textures_.size()); }
    // The texture's CPU copy of a level (empty when there is none).
    std::vector<std::uint8_t> TextureLevel(TextureId3D id, int level) const;
    int TextureLevels(TextureId3D id) const;
    static int BytesOf(int pixelCode) { return pixelCode <= 1 ? 2 : pixelCode <= 3 ? 3 : 4; }

    // --- Device3D ---
    std::vector<Display3D> EnumerateDisplays() override;
    Result3D CreateDirectDraw(int displayIndex) override;
    Result3D SetCooperativeLevel(void* window, bool fullScreen) override;
    Result3D CreateDirect3D() override;
    std::vector<PixelFormat3D> EnumZBufferFormats() override;
    Result3D SetDisplayMode(int width, int height, int bits, int refreshRate) override;
    Result3D RestoreDisplayMode() override;
    void ReleaseDirect3D() override;
    void ReleaseDirectDraw() override;
    Result3D CreatePrimary(bool flippingChain) override;
    Result3D CreateBackBuffer(int width, int height) override;
    Result3D CreateDepthBuffer(const PixelFormat3D& format) override;
    Result3D CreateDevice() override;
    Result3D CreateViewport(int x, int y, int width, int height) override;
    Result3D CreateLight() override;
    void ReleaseLight() override;
    void ReleaseViewport() override;
    void ReleaseDevice() override;
    void ReleaseDepthBuffer() override;
    void ReleaseBackBuffer() override;
    void ReleasePrimary() override;
    bool SurfacesLost() override;
    Result3D RestoreAllSurfaces() override;
    std::vector<PixelFormat3D> EnumTextureFormats() override;
    Result3D Present(const Rect3D& src, const Rect3D& dst, bool fullScreenFlip) override;
    bool PresentWaitsForRefresh() override { return swapWaits; }
    Result3D Clear(const Rect3D& rect, std::uint32_t flags, std::uint32_t color,
                   float depth) override;
    Result3D LockBackBuffer(Lock3D& lock) override;
    Result3D UnlockBackBuffer() override;
    int BackBufferPixelCode() override;
    Result3D SetRenderState(RenderState3D state, std::uint32_t value) override;
    Result3D SetLightState(LightState3D state, std::uint32_t value) override;
    Result3D SetTextureStageState(TextureStageState3D state, std::uint32_t value) override;
    Result3D SetTransform(Transform3D which, const float matrix[16]) override;
    Result3D SetLight(const Light3D& light) override;
    Result3D SetMaterial(const Material3D& material) override;
    Result3D SetTexture(TextureId3D texture) override;
    Result3D BeginScene() override;
    Result3D EndScene() override;
    Result3D DrawIndexed(std::span<const LitVertex3D> vertices,
                         std::span<const std::uint16_t> indices) override;
    Result3D DrawIndexed(std::span<const PrelitVertex3D> vertices,
                         std::span<const std::uint16_t> indices) override;
    Result3D CreateTexture(int side, int formatCode, bool mipmap, bool colorKey,
                           TextureId3D& out) override;
    Result3D LockTexture(TextureId3D texture, int level, Lock3D& lock) override;
    Result3D UnlockTexture(TextureId3D texture, int level) override;
    void ReleaseTexture(TextureId3D texture) override;
    int MessageBox(const char* text, const char* caption, std::uint32_t flags) override;
    void* NativeWindow() override { return nullptr; }

    // The last values given, for checks.
    std::map<std::string, std::vector<float>> lastTransform;
    Material3D lastMaterial;
    Light3D lastLight;
    // The vertices of every lit draw, in call order (tests clear it when they like).
    std::vector<std::vector<LitVertex3D>> litDraws;

private:
    // Records the call and returns its injected failure (0 when none).
    Result3D Call(const std::string& line);

    struct Failure {
        Result3D result;
        int times;
    };
    std::map<std::string, Failure> failures_;
    std::vector<std::string> calls_;
    int backWidth_ = 0;
    int backHeight_ = 0;
    std::vector<std::uint8_t> back_;
    bool backLocked_ = false;
    bool inScene_ = false;
    std::map<int, TexelLevels3D> textures_;
    int nextTexture_ = 1;
};

}  // namespace platform
