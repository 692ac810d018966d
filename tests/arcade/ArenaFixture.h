#pragma once
// The arena on the recording device: the stage, loader, arena and scene-object globals start
// afresh and are emptied again, and a configuration text (a fixture, or one of the demo's
// from its readable source with the built demo archive for its models) can be loaded and
// played tick by tick without drawing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FontFixture.h"
#include "arcade/AlienSteps.h"
#include "arcade/App.h"
#include "arcade/ArenaLists.h"
#include "arcade/Bullet.h"
#include "arcade/Debris.h"
#include "arcade/FrameLoop.h"
#include "arcade/ImageCache.h"
#include "arcade/KeyTable.h"
#include "arcade/LevelStage.h"
#include "arcade/Maths.h"
#include "arcade/PlayerShip.h"
#include "arcade/PowerUp.h"
#include "arcade/Random.h"
#include "arcade/SceneObject.h"
#include "arcade/ScreenConfig.h"
#include "support/TestSupport.h"

namespace arenatest {

inline std::uint32_t& ClockValue() {
    static std::uint32_t value = 0;
    return value;
}

class ArenaFake : public fonttest::FontFake {
protected:
    void SetUp() override {
        FontFake::SetUp();
        ResetAll();
        PlayerList.AddTail();
        BuildSinCosTables();
        SeedRuntimeRand(1234);
        RandomSeed = 0;
        ConnectLevelStages();
        ConnectArena();
        ClockValue() = 10000;
        SetShipClock([] { return ClockValue(); });
        FrameTicks = 16;
        TickIndex = 0;
    }
    void TearDown() override {
        ResetAll();
        _ImageCacheReset();
        FontFake::TearDown();
    }
    static void ResetAll() {
        ResetArena();
        ResetLevelStages();
        ResetScreenConfig();
        ResetFrameLoop();
        ResetSceneObjects();
        ResetDebrisPool();
        SceneObjectList.Clear();
        PlayerList.Clear();
        ControlState = {};
        ClearKeyTable();
        AtHome = 0;
        FirstDebrisFrame = 0;
        for (SampleEntry** sound :
             {&ShipSpawnSound, &CapFireSound, &SpinnersFireSound, &FireballFireSound,
              &RailgunFireSound, &AvoidSound, &CaptureSound})
            *sound = nullptr;
    }

    // Reads the demo's configuration source name (from demo/pelliwhirl) with the built demo
    // archive for its files, and activates its first stage. False when the demo is not built.
    bool LoadDemoConfig(const std::string& name) {
        const std::string demo = std::string(KR_BINARY_DIR) + "/demo/pelliwhirl";
        if (!std::filesystem::exists(demo + "/grumm.ndx"))
            return false;
        std::filesystem::current_path(demo);
        _wad_UnloadArchive();
        LoadImageCache();
        const std::string text =
            testsupport::ReadFile(std::string(KR_SOURCE_DIR) + "/demo/pelliwhirl/" + name);
        DispatchScreenConfig(text);
        LoadExplosionBanks();
        ActivateFirstStage();
        return true;
    }
    static void ActivateFirstStage() {
        if (StageList.GoHead())
            StageList.current->Activate();
    }

    // The logic ticks of one frame of the running stage, as the stage runs them, without the
    // drawing.
    static void Frame(int ticks = 16) {
        FrameTicks = ticks;
        for (TickIndex = 0; TickIndex < FrameTicks; ++TickIndex) {
            if (++ShipDelayTicks > kShipDelay)
                TickShips();
            UpdateAliens();
            UpdateBullets();
            UpdateDebris(TickIndex == FrameTicks - 1);
            TickSceneObjects();
            ++ClockValue();
        }
    }

    // A flat square mesh of half side `half` in the x-y plane as o's only geometry part, with
    // the matching radius, so the mesh collision test can see it.
    void GiveSquare(GameObject& o, float half) {
        auto mesh = std::make_unique<SquareMesh>();
        const float c[4][2] = {{-half, -half}, {-half, half}, {half, half}, {half, -half}};
        for (int i = 0; i < 4; ++i) {
            mesh->vertices[i] = {};
            mesh->vertices[i].x = c[i][0];
            mesh->vertices[i].y = c[i][1];
        }
        const std::uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
        std::copy(std::begin(idx), std::end(idx), std::begin(mesh->indices));
        mesh->component.vertexCount = 4;
        mesh->component.indexCount = 6;
        mesh->component.vertices = mesh->vertices;
        mesh->component.indices = mesh->indices;
        o.parts.AddTail();
        GeometryPart& part = *o.parts.current;
        part.indices = mesh->indices;
        part.indexCount = &mesh->component.indexCount;
        part.component = &mesh->component;
        part.vertices = mesh->vertices;
        o.radius = half * 1.4142f;
        meshes.push_back(std::move(mesh));
    }
    struct SquareMesh {
        _R3D_VERTEX vertices[4];
        std::uint16_t indices[6];
        _R3D_MODELCOMPONENT component{};
    };
    std::vector<std::unique_ptr<SquareMesh>> meshes;

    // A new alien at the end of AlienList at (x, y).
    static Alien& AddAlien(float x, float y) {
        AlienList.AddTail();
        Alien& a = *AlienList.current;
        *a.posX = x;
        *a.posY = y;
        return a;
    }
    static void SetStep(GameObject& o, int track, int n, std::uint64_t flags) {
        SetStepFlags(o.steps[track][n], flags);
    }

    std::string cwdBefore = std::filesystem::current_path().string();
    ~ArenaFake() override { std::filesystem::current_path(cwdBefore); }
};

}  // namespace arenatest
