// A whole screen configuration text through the loader's real tag handlers: levels, texts,
// scene objects, fonts, models, the score processes and the power-ups, over the 3D layer's
// recording device and a small archive holding one font (glyphs A and B) and one model ("s.mdl").
// Each run loads the text and then clears the configuration as the frame loop does.
#include <cstdint>
#include <string>
#include <vector>

#include "arcade/App.h"
#include "arcade/HighScores.h"
#include "arcade/LevelStage.h"
#include "arcade/PowerUp.h"
#include "arcade/ScreenConfig.h"
#include "platform/Device3DFake.h"
#include "render3d/Device.h"
#include "render3d/MessageBox.h"
#include "render3d/ModelFile.h"
#include "render3d/ResourceArchive.h"
#include "render3d/Surface.h"

namespace {

platform::Device3DFake fake;

std::vector<std::uint8_t> Text(const std::string& s) {
    return {s.begin(), s.end()};
}

// An uncompressed 32-bit 4 x 4 white TGA.
std::vector<std::uint8_t> Glyph() {
    std::vector<std::uint8_t> out(18, 0);
    out[2] = 2;
    out[12] = 4, out[14] = 4, out[16] = 32, out[17] = 8;
    out.resize(18 + 4 * 4 * 4, 0xFF);
    return out;
}

std::vector<std::uint8_t> OneTriangleModel() {
    ModelFileData model;
    for (int i = 0; i < 6; ++i) model.box[i] = i < 3 ? -1.0f : 1.0f;
    model.radius = 1.7f;
    ModelFileComponent comp;
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 8; ++k) comp.vertices.push_back(static_cast<float>(v + k) / 8.0f);
    comp.indices = {0, 1, 2};
    for (std::size_t k = 0; k < kModelMaterialValues; ++k) comp.material.values[k] = 0.5f;
    model.components.push_back(comp);
    std::vector<std::uint8_t> out;
    if (!BuildModelFile(model, 1, out, nullptr))
        __builtin_trap();
    return out;
}

bool Start() {
    _wad_SetQuiet(true);
    SetDebugOutputSink([](const char*) {});
    _r3d_SetMessageBoxHook([](const char*, const char*, unsigned) { return 1; });
    _r3d_ResetDeviceLayer();
    _r3d_SurfaceTableReset();
    r3d_SetDevice3D(&fake);
    r3d_SetLayerHooks({});
    ResetAppShell();
    DisplayNames = std::make_unique<DisplayNameTables>();
    if (!DisplayNames->Enumerate())
        __builtin_trap();
    IsWindowed = 1;
    r3d_SetWindowRects(0, 0, 640, 480, 0, 0, 640, 480);
    if (!r3d_Initialize(nullptr, kFarClip, kFieldOfView, 0, 0, 0))
        __builtin_trap();
    r3d_GetScreenInfo(&ScreenWidth, &ScreenHeight, nullptr, nullptr, nullptr, nullptr, nullptr);

    const std::vector<ArchiveMember> members = {
        {"fonts\\f.font", Text("fA\r\nfB\r\nEND\r\n")},
        {"fonts\\fa.tga", Glyph()},
        {"fonts\\fb.tga", Glyph()},
        {"m\\s.mdl", OneTriangleModel()},
    };
    std::vector<std::uint8_t> index, data;
    if (!BuildArchive(members, index, data))
        __builtin_trap();
    _wad_Archive() = ParseArchive(index, data);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = Start();
    (void)started;
    const std::vector<char> text(data, data + size);
    ResetScreenConfig();
    ResetLevelStages();
    ResetHighScores();
    ConnectLevelStages();
    ConnectHighScores();
    ScreenConfigHandlers handlers = GetScreenConfigHandlers();
    handlers.powerUps = ReadPowerUpList;
    SetScreenConfigHandlers(handlers);
    DispatchScreenConfig(std::string_view(text.data(), text.size()));
    ClearConfiguration();
    ResetLevelStages();
    ResetPowerUpDefs();
    fake.Take();
    fake.litDraws.clear();
    return 0;
}
