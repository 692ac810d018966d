/*
 * Stands in for a 3D device by writing each call down as text and answering from plain memory. The
 * device methods build a line and hand it to Call, which records it and returns whatever result a
 * test injected with Fail. Where a method also keeps state, such as the back buffer, the textures
 * or the open scene, an injected failure generally comes back before that state is checked or
 * changed. Tests set the public fields first, run the code under test, then read the recorded
 * lines with Take and compare the stored values.
 */
#include "platform/Device3DFake.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/Device3DMessageBox.h"

namespace platform {

namespace {

// The names become part of the recorded lines, so changing a string here changes what tests
// compare against. A value outside the enum gives "?" instead of failing.
const char* Name(RenderState3D s) {
    switch (s) {
        case RenderState3D::AlphaBlendEnable:
            return "AlphaBlendEnable";
        case RenderState3D::SrcBlend:
            return "SrcBlend";
        case RenderState3D::DestBlend:
            return "DestBlend";
        case RenderState3D::ColorKeyEnable:
            return "ColorKeyEnable";
        case RenderState3D::FogEnable:
            return "FogEnable";
        case RenderState3D::FogColor:
            return "FogColor";
        case RenderState3D::SpecularEnable:
            return "SpecularEnable";
    }
    return "?";
}

const char* Name(LightState3D s) {
    switch (s) {
        case LightState3D::Ambient:
            return "Ambient";
        case LightState3D::FogMode:
            return "FogMode";
        case LightState3D::FogStart:
            return "FogStart";
        case LightState3D::FogEnd:
            return "FogEnd";
    }
    return "?";
}

const char* Name(TextureStageState3D s) {
    switch (s) {
        case TextureStageState3D::MinFilter:
            return "MinFilter";
        case TextureStageState3D::MagFilter:
            return "MagFilter";
        case TextureStageState3D::MipFilter:
            return "MipFilter";
    }
    return "?";
}

const char* Name(Transform3D t) {
    switch (t) {
        case Transform3D::World:
            return "World";
        case Transform3D::View:
            return "View";
        case Transform3D::Projection:
            return "Projection";
    }
    return "?";
}

// Upper-case hex without padding, so 255 becomes "0xFF" and 0 becomes "0x0". The longest result is
// "0x" plus eight digits and the terminator, 11 characters, which fits the buffer.
std::string Hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", v);
    return buf;
}

}  // namespace

// Fills in one primary display with one hardware device, so a test can run without any set-up. All
// of these are public fields that a test may replace before the code under test asks for them.
Device3DFake::Device3DFake() {
    zFormats = {PixelFormat3D{kPfZBuffer, 16, 0, 0, 0, 0}};
    // The position in this list is the format code: the first row is code 0 and the last is code
    // 5. Reordering the rows would change which masks belong to a code.
    textureFormats = {
        {kPfRgb, 16, 0xF800, 0x07E0, 0x001F, 0},
        {kPfRgb | kPfAlphaPixels, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
        {kPfRgb | kPfAlphaPixels, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
        {kPfRgb | kPfAlphaPixels, 32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000},
        {kPfRgb, 16, 0x001F, 0x07E0, 0xF800, 0},
        {kPfRgb, 16, 0x7C00, 0x03E0, 0x001F, 0},
    };
    Display3D d;
    d.description = "Fake Display";
    d.name = "display0";
    d.primary = true;
    d.canRenderWindowed = true;
    d.desktop = {1024, 768, 32, 0xFF0000, 0x00FF00, 0x0000FF, 60};
    d.modes = {{640, 480, 16, 0xF800, 0x07E0, 0x001F, 60},
               {640, 480, 32, 0xFF0000, 0x00FF00, 0x0000FF, 60},
               {1024, 768, 32, 0xFF0000, 0x00FF00, 0x0000FF, 60}};
    DeviceCaps3D dev;
    dev.name = "Direct3D HAL";
    dev.hardware = true;
    dev.srcBlendCaps = 0x10;
    dev.destBlendCaps = 0x20;
    dev.rasterCaps = 0x80;
    dev.textureFilterCaps = 0x3F;
    dev.triCapsValid = true;
    dev.linearFilter = true;
    dev.renderDepths = kDepth16 | kDepth24 | kDepth32;
    dev.minTextureWidth = dev.minTextureHeight = 1;
    dev.maxTextureWidth = dev.maxTextureHeight = 1024;
    d.devices = {dev};
    displays = {d};
}

// Keeps one failure per name, so a second call for the same name replaces the first together with
// its remaining count.
void Device3DFake::Fail(const std::string& name, Result3D result, int times) {
    failures_[name] = Failure{result, times};
}

// Moves the recorded lines out and leaves the list empty, so the next Take holds only what was
// called in between.
std::vector<std::string> Device3DFake::Take() {
    return std::exchange(calls_, {});
}

// Only the text before the first space picks the failure: "CreateBackBuffer 640x480" looks up
// "CreateBackBuffer", and a line without a space is its own name. A failure on "SetTransform"
// therefore hits all three matrices. The line is recorded even when the call is made to fail.
Result3D Device3DFake::Call(const std::string& line) {
    calls_.push_back(line);
    const std::string name = line.substr(0, line.find(' '));
    auto it = failures_.find(name);
    if (it == failures_.end() || it->second.times == 0) {
        return kResultOk;
    }
    // A positive count runs down to 0, where the check above lets calls succeed again: with times
    // 2, two calls fail and the third returns kResultOk. A negative count is never changed, so it
    // fails for good.
    if (it->second.times > 0) {
        --it->second.times;
    }
    return it->second.result;
}

// Returns a copy, which later writes through a lock do not change. An unknown texture and a
// missing level both give an empty vector.
std::vector<std::uint8_t> Device3DFake::TextureLevel(TextureId3D id, int level) const {
    auto it = textures_.find(id);
    if (it == textures_.end() || !it->second.HasLevel(level)) {
        return {};
    }
    return it->second.levels[level];
}

int Device3DFake::TextureLevels(TextureId3D id) const {
    auto it = textures_.find(id);
    return it == textures_.end() ? 0 : int(it->second.levels.size());
}

// The result of Call is dropped because a list has no room for an error. A failure set for this
// name has no visible effect, yet a counted one is still used up.
std::vector<Display3D> Device3DFake::EnumerateDisplays() {
    Call("EnumerateDisplays");
    return displays;
}

Result3D Device3DFake::CreateDirectDraw(int displayIndex) {
    return Call("CreateDirectDraw " + std::to_string(displayIndex));
}

Result3D Device3DFake::SetCooperativeLevel(void*, bool fullScreen) {
    return Call(std::string("SetCooperativeLevel ") + (fullScreen ? "full" : "normal"));
}

Result3D Device3DFake::CreateDirect3D() {
    return Call("CreateDirect3D");
}

std::vector<PixelFormat3D> Device3DFake::EnumZBufferFormats() {
    Call("EnumZBufferFormats");
    return zFormats;
}

Result3D Device3DFake::SetDisplayMode(int width, int height, int bits, int refreshRate) {
    Result3D r = Call("SetDisplayMode " + std::to_string(width) + "x" + std::to_string(height) +
                      "x" + std::to_string(bits) + "@" + std::to_string(refreshRate));
    // The size changes only on success, so after an injected failure backWidth and backHeight
    // still tell of the earlier mode.
    if (r == kResultOk) {
        backWidth_ = width;
        backHeight_ = height;
    }
    return r;
}

Result3D Device3DFake::RestoreDisplayMode() {
    return Call("RestoreDisplayMode");
}
void Device3DFake::ReleaseDirect3D() {
    Call("ReleaseDirect3D");
}
void Device3DFake::ReleaseDirectDraw() {
    Call("ReleaseDirectDraw");
}

Result3D Device3DFake::CreatePrimary(bool flippingChain) {
    return Call(std::string("CreatePrimary") + (flippingChain ? " flip" : ""));
}

Result3D Device3DFake::CreateBackBuffer(int width, int height) {
    Result3D r = Call("CreateBackBuffer " + std::to_string(width) + "x" + std::to_string(height));
    if (r == kResultOk) {
        backWidth_ = width;
        backHeight_ = height;
        // The size in bytes follows backBufferCode as it stands now, so a test picks the code
        // before this call. At 640x480, code 4 takes 4 bytes a pixel, 1228800 in all, and code 0
        // takes 2, which gives 614400. The buffer starts zeroed.
        back_.assign(std::size_t(width) * height * BytesOf(backBufferCode), 0);
    }
    return r;
}

Result3D Device3DFake::CreateDepthBuffer(const PixelFormat3D& format) {
    return Call("CreateDepthBuffer " + std::to_string(format.bits));
}

Result3D Device3DFake::CreateDevice() {
    return Call("CreateDevice");
}

Result3D Device3DFake::CreateViewport(int x, int y, int width, int height) {
    return Call("CreateViewport " + std::to_string(x) + "," + std::to_string(y) + "," +
                std::to_string(width) + "," + std::to_string(height));
}

Result3D Device3DFake::CreateLight() {
    return Call("CreateLight");
}
void Device3DFake::ReleaseLight() {
    Call("ReleaseLight");
}
void Device3DFake::ReleaseViewport() {
    Call("ReleaseViewport");
}
void Device3DFake::ReleaseDevice() {
    Call("ReleaseDevice");
    // Releasing the device closes an open scene, so a device created afterwards can call
    // BeginScene at once.
    inScene_ = false;
}
void Device3DFake::ReleaseDepthBuffer() {
    Call("ReleaseDepthBuffer");
}
void Device3DFake::ReleaseBackBuffer() {
    Call("ReleaseBackBuffer");
}
void Device3DFake::ReleasePrimary() {
    Call("ReleasePrimary");
}

bool Device3DFake::SurfacesLost() {
    Call("SurfacesLost");
    return lost;
}

// Clears the flag the test raised in lost, but only on success. With an injected failure
// SurfacesLost goes on returning true, which lets a test drive a retry loop.
Result3D Device3DFake::RestoreAllSurfaces() {
    Result3D r = Call("RestoreAllSurfaces");
    if (r == kResultOk) {
        lost = false;
    }
    return r;
}

std::vector<PixelFormat3D> Device3DFake::EnumTextureFormats() {
    Call("EnumTextureFormats");
    return textureFormats;
}

Result3D Device3DFake::Present(const Rect3D& src, const Rect3D& dst, bool fullScreenFlip) {
    auto r = [](const Rect3D& x) {
        return std::to_string(x.left) + "," + std::to_string(x.top) + "," +
               std::to_string(x.right) + "," + std::to_string(x.bottom);
    };
    // A flip is recorded without rectangles, while a windowed present lists source and destination
    // as left,top,right,bottom.
    Result3D res =
        Call(fullScreenFlip ? std::string("Present flip") : "Present " + r(src) + " " + r(dst));
    // An injected result wins over the lost flag; kResultSurfaceLost is returned only when the
    // call would otherwise have succeeded.
    if (res == kResultOk && lost) {
        return kResultSurfaceLost;
    }
    return res;
}

Result3D Device3DFake::Clear(const Rect3D& rect, std::uint32_t flags, std::uint32_t color,
                             float depth) {
    (void)depth;
    Result3D r = Call("Clear " + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
                      std::to_string(rect.right) + "," + std::to_string(rect.bottom) + " " +
                      std::to_string(flags) + " " + Hex(color));
    // Bit 0 of flags selects the colour buffer; a depth-only clear leaves the pixels alone. The
    // whole buffer goes to zero, while the rectangle and colour appear only in the recorded line.
    if (r == kResultOk && (flags & 1) && !back_.empty()) {
        std::fill(back_.begin(), back_.end(), 0);
    }
    return r;
}

Result3D Device3DFake::LockBackBuffer(Lock3D& lock) {
    Result3D r = Call("LockBackBuffer");
    if (r != kResultOk) {
        return r;
    }
    // Locking needs a back buffer and no lock already open, so an unbalanced Lock and Unlock pair
    // shows up as kResultGeneric. The pointer handed out is the fake's own memory, and writes
    // appear in backPixels straight away.
    if (back_.empty() || backLocked_) {
        return kResultGeneric;
    }
    backLocked_ = true;
    lock.bits = back_.data();
    lock.pitch = backPitch();
    return kResultOk;
}

Result3D Device3DFake::UnlockBackBuffer() {
    Result3D r = Call("UnlockBackBuffer");
    if (r != kResultOk) {
        return r;
    }
    if (!backLocked_) {
        return kResultGeneric;
    }
    backLocked_ = false;
    return kResultOk;
}

int Device3DFake::BackBufferPixelCode() {
    return backBufferCode;
}

Result3D Device3DFake::SetRenderState(RenderState3D state, std::uint32_t value) {
    return Call(std::string("SetRenderState ") + Name(state) + " " + std::to_string(value));
}

// The value is written in hex because some light states carry the bits of a float: a FogStart of
// 1.0 is recorded as "SetLightState FogStart 0x3F800000".
Result3D Device3DFake::SetLightState(LightState3D state, std::uint32_t value) {
    return Call(std::string("SetLightState ") + Name(state) + " " + Hex(value));
}

Result3D Device3DFake::SetTextureStageState(TextureStageState3D state, std::uint32_t value) {
    return Call(std::string("SetTextureStageState ") + Name(state) + " " + std::to_string(value));
}

Result3D Device3DFake::SetTransform(Transform3D which, const float matrix[16]) {
    Result3D r = Call(std::string("SetTransform ") + Name(which));
    // The sixteen floats are copied under the transform's name even when the call is made to fail.
    // A null matrix is recorded as a call but leaves the last stored one in place.
    if (matrix) {
        lastTransform[Name(which)] = std::vector<float>(matrix, matrix + 16);
    }
    return r;
}

Result3D Device3DFake::SetLight(const Light3D& light) {
    lastLight = light;
    return Call("SetLight");
}

Result3D Device3DFake::SetMaterial(const Material3D& material) {
    lastMaterial = material;
    return Call("SetMaterial");
}

Result3D Device3DFake::SetTexture(TextureId3D texture) {
    return Call("SetTexture " + std::to_string(texture));
}

// Scenes do not nest: a second BeginScene without an EndScene fails, and so does an EndScene
// without a BeginScene. An injected failure returns before inScene_ changes.
Result3D Device3DFake::BeginScene() {
    Result3D r = Call("BeginScene");
    if (r != kResultOk) {
        return r;
    }
    if (inScene_) {
        return kResultGeneric;
    }
    inScene_ = true;
    return kResultOk;
}

Result3D Device3DFake::EndScene() {
    Result3D r = Call("EndScene");
    if (r != kResultOk) {
        return r;
    }
    if (!inScene_) {
        return kResultGeneric;
    }
    inScene_ = false;
    return kResultOk;
}

Result3D Device3DFake::DrawIndexed(std::span<const LitVertex3D> vertices,
                                   std::span<const std::uint16_t> indices) {
    // Copies the vertices, since the span points to memory that belongs to the caller and may be
    // gone when the test looks.
    litDraws.emplace_back(vertices.begin(), vertices.end());
    return Call("DrawIndexed lit " + std::to_string(vertices.size()) + " " +
                std::to_string(indices.size()));
}

Result3D Device3DFake::DrawIndexed(std::span<const PrelitVertex3D> vertices,
                                   std::span<const std::uint16_t> indices) {
    return Call("DrawIndexed prelit " + std::to_string(vertices.size()) + " " +
                std::to_string(indices.size()));
}

Result3D Device3DFake::CreateTexture(int side, int formatCode, bool mipmap, bool colorKey,
                                     TextureId3D& out) {
    Result3D r = Call("CreateTexture " + std::to_string(side) + " " + std::to_string(formatCode) +
                      (mipmap ? " mip" : "") + (colorKey ? " key" : ""));
    if (r != kResultOk) {
        return r;
    }
    // A side outside 1 to 1024 or a code without a texel size is refused before an id is used up,
    // and out stays untouched.
    if (side < 1 || side > 1024 || TexelBytes3D(formatCode) == 0) {
        return kResultInvalidParams;
    }
    out = nextTexture_++;
    // The levels are filled with 0xCD, so bytes that were never written can be told from bytes
    // written as zero.
    textures_[out].Allocate(side, formatCode, mipmap, 0xCD);
    return kResultOk;
}

Result3D Device3DFake::LockTexture(TextureId3D texture, int level, Lock3D& lock) {
    Result3D r = Call("LockTexture " + std::to_string(texture) + " " + std::to_string(level));
    if (r != kResultOk) {
        return r;
    }
    auto it = textures_.find(texture);
    if (it == textures_.end()) {
        return kResultInvalidParams;
    }
    return it->second.Lock(level, lock);
}

Result3D Device3DFake::UnlockTexture(TextureId3D texture, int level) {
    Result3D r = Call("UnlockTexture " + std::to_string(texture) + " " + std::to_string(level));
    if (r != kResultOk) {
        return r;
    }
    return textures_.count(texture) ? kResultOk : kResultInvalidParams;
}

void Device3DFake::ReleaseTexture(TextureId3D texture) {
    Call("ReleaseTexture " + std::to_string(texture));
    // Erasing an unknown id does nothing, so a double release shows only as a second recorded
    // line.
    textures_.erase(texture);
}

int Device3DFake::MessageBox(const char* text, const char* caption, std::uint32_t flags) {
    Call(std::string("MessageBox ") + (caption ? caption : "") + " " + Hex(flags));
    int answer = 0;
    // An installed hook answers first; messageBoxAnswer counts only when the hook declines. The
    // text is passed to the hook but is not part of the recorded line.
    if (CallMessageBoxHook3D(text, caption, flags, answer)) {
        return answer;
    }
    return messageBoxAnswer;
}

}  // namespace platform
