// Pelliwhirl's busiest demo wave (the second level: stingers, a mother ship, its riders and
// their shots and bombs) on the offscreen OpenGL device: the logic ticks of one 60 Hz frame
// (17 ticks of 1/1024 s) as a share of that frame, and the frames per second of whole frames
// (those ticks, then the scene: stars, nebula, draw list, panel, and a page flip), in the
// same run.
//
// Run from anywhere: the demo data is read from the build's demo/pelliwhirl.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "arcade/AlienSteps.h"
#include "arcade/App.h"
#include "arcade/ArenaLists.h"
#include "arcade/FrameLoop.h"
#include "arcade/ImageCache.h"
#include "arcade/KeyTable.h"
#include "arcade/LevelStage.h"
#include "arcade/Maths.h"
#include "arcade/PlayerShip.h"
#include "arcade/Random.h"
#include "arcade/ScreenConfig.h"
#include "arcade/Starfield.h"
#include "platform/Window.h"
#include "render3d/Device.h"
#include "render3d/DeviceAccess.h"
#include "render3d/ErrorText.h"
#include "render3d/Lights.h"
#include "render3d/Scene.h"

namespace {

constexpr int kTicksPerFrame = 17;  // 1024 ticks per second at 60 frames per second
constexpr double kFrameSeconds = 1.0 / 60.0;

bool StartWave() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::filesystem::current_path(std::filesystem::path(KR_BINARY_DIR) / "demo" / "pelliwhirl");
    std::vector<char> drivers(kR3dListEntries * kR3dNameLength);
    std::vector<char> devices(kR3dListEntries * kR3dListEntries * kR3dNameLength);
    std::vector<char> modes(kR3dListEntries * kR3dListEntries * kR3dListEntries * kR3dNameLength);
    auto table = [](std::vector<char>& v) { return reinterpret_cast<R3dNameTable>(v.data()); };
    if (r3d_Enumerate(table(drivers), table(devices), table(modes)) != 1)
        return false;
    // The game's own window: 640 x 480, OpenGL, on the offscreen video driver.
    platform::WindowSettings settings;
    settings.title = kAppTitle;
    settings.opengl = true;
    settings.width = 640;
    settings.height = 480;
    if (!platform::OpenWindow(settings))
        return false;
    MainWindow = platform::NativeWindow();
    IsWindowed = 1;
    r3d_SetWindowRects(0, 0, 640, 480, 0, 0, 640, 480);
    if (r3d_Initialize(MainWindow, kFarClip, kFieldOfView, 0, 0, 0) != 1) {
        std::fprintf(stderr, "%s\n", r3d_GetErrorText());
        return false;
    }
    r3d_GetScreenInfo(&ScreenWidth, &ScreenHeight, nullptr, nullptr, nullptr, nullptr, nullptr);
    r3d_EnableSpecular(1);
    r3d_SetLightLocationColor(1.2f, 1.2f, -9.0f, 1.0f, 1.0f, 1.0f);
    r3d_LightSetAmbient(0.0f, 0.0f, 0.0f);
    r3d_SetFilteringAndMipMapOptions(3);
    r3d_MatrixIdentity(&CameraMatrix);
    CameraMatrix.pz = kCameraZ;
    BuildSinCosTables();
    SeedRuntimeRand(12345);
    InitStars();
    LoadImageCache();
    PlayerList.AddTail();
    PlayerList.current->lives = 1000000;  // the wave keeps its ship however often it is hit
    ConnectLevelStages();
    ConnectArena();
    SetNextConfigName("level2.xml");
    LoadScreenConfigFile();
    if (!StageList.GoHead())
        return false;
    StageList.current->Activate();
    AppState = APP_RUN;
    // The first frames upload every texture to the device; they are not measured.
    for (int i = 0; i < 3; ++i) {
        FrameTicks = kTicksPerFrame;
        StageList.first->RunFrame();
        r3d_PageFlip(1, 1);
    }
    return true;
}

bool WaveReady() {
    static const bool ready = StartWave();
    return ready;
}

void LogicTicksOfOneFrame(benchmark::State& state) {
    if (!WaveReady()) {
        state.SkipWithError("the demo wave could not be loaded");
        return;
    }
    FrameTicks = kTicksPerFrame;
    int frame = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The ship sweeps without firing, so the wave keeps all its aliens busy.
        ControlState.left = (frame / 60) % 2 ? 1.0f : 0.0f;
        ControlState.right = (frame / 60) % 2 ? 0.0f : 1.0f;
        ++frame;
        for (TickIndex = 0; TickIndex < FrameTicks; ++TickIndex) {
            if (++ShipDelayTicks > kShipDelay)
                TickShips();
            GetLevelStageHooks().updateAliens();
            GetLevelStageHooks().updateBullets();
            GetLevelStageHooks().updateDebris();
            GetLevelStageHooks().tickSceneObjects();
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["percent_of_60Hz_frame"] =
        100.0 * seconds / double(std::max<std::int64_t>(state.iterations(), 1)) / kFrameSeconds;
    state.counters["aliens"] = double(AlienList.count);
}

void DrawOneFrame(benchmark::State& state) {
    if (!WaveReady()) {
        state.SkipWithError("the demo wave could not be loaded");
        return;
    }
    for (auto _ : state) {
        // A whole frame of the stage at 60 Hz; its logic ticks cost a small share of it.
        FrameTicks = kTicksPerFrame;
        StageList.first->RunFrame();
        r3d_PageFlip(1, 1);
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(LogicTicksOfOneFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawOneFrame)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
