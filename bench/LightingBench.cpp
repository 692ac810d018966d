// The lighting of a level: the static rebuild with shadows (31 lights over a level with
// walls), the software pass over the whole 800 x 544 level picture in each light mode,
// and the Direct3D pass (vertex update with 63 dynamic lights and the multiplied grid) on
// the software rasteriser, at the grid sizes the detail levels use. Items are pixels for
// the passes and vertices for the rebuild; the passes also report their time over one
// frame's memcpy ("vs_memcpy").
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Engine/Flames.h"
#include "Engine/Graphics/Blending.h"
#include "Engine/Graphics/Graphics.h"
#include "bench/FrameRatio.h"
#include "game/Elements.h"
#include "game/Level.h"
#include "game/Lighting.h"
#include "platform/Video.h"

namespace {

constexpr int kW = 800;
constexpr int kH = 544;

// One level with a wall every few cells and a full set of coloured lights.
struct Scene {
    std::unique_ptr<Level> level = std::make_unique<Level>(0);
    int detail = 1;
    Scene() {
        SetDetailLevelSource(&detail);
        InstallEffectsRasteriser();
        SetVideoDeviceForNextInit(platform::CreateMemoryVideoDevice());
        Graphics::Init(800, 600, 0, 0);
        BuildColorTables(0);
        int placed = 0;
        for (ElementInstance& e : level->elements) {
            if (placed == 60)
                break;
            e.flags = kInstanceInUse | kInstanceSolid;
            e.x = (placed * 7 % 50) * 16;
            e.y = (placed * 11 % 34) * 16;
            e.width = 16;
            e.height = 48;
            ++placed;
        }
        level->BuildCollisionGrid();
        level->ambientRed = level->ambientGreen = level->ambientBlue = 60;
        for (int i = 1; i < kLevelLightSlots; ++i)
            level->AddStaticLight(i * 97 % kW, i * 61 % kH, 80 + i * 5,
                                  0x404040u + static_cast<std::uint32_t>(i) * 0x050301u);
        CurrentLevel = level.get();
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void StaticRebuild(benchmark::State& state) {
    TheScene();
    CreateLightGrid(static_cast<int>(state.range(0)), 0);
    for (auto _ : state) {
        RebuildStaticLighting();
        benchmark::DoNotOptimize(LightGrid.colours.data());
    }
    state.SetItemsProcessed(state.iterations() * LightGrid.VertexCount());
}

void SoftwarePass(benchmark::State& state) {
    Scene& scene = TheScene();
    scene.level->lightMode = static_cast<int>(state.range(0));
    CreateLightGrid(4, 0);
    RebuildStaticLighting();
    DrawClipRect = ClipRect{};
    std::vector<std::uint16_t> picture(static_cast<std::size_t>(kW) * kH);
    for (std::size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<std::uint16_t>(i * 2654435761u >> 16);
    benchframe::RunTimed(state, [&] {
        ApplyLightSoftware(picture, kW);
        benchmark::ClobberMemory();
    });
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

void Direct3DPass(benchmark::State& state) {
    TheScene();
    CreateLightGrid(static_cast<int>(state.range(0)), 1);
    RebuildStaticLighting();
    if (!LightGrid.hardware) {
        state.SkipWithError("no Direct3D device");
        return;
    }
    benchframe::RunTimed(state, [&] {
        for (int i = 1; i < kDynamicLightSlots; ++i)
            AddDynamicLight(i * 37 % kW, i * 53 % kH, 60 + i, 0xFFC080, 1);
        DrawLightingPass();
        benchmark::ClobberMemory();
    });
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

BENCHMARK(StaticRebuild)->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(SoftwarePass)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(Direct3DPass)->Arg(16)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
