// One frame of Kestrunde2's game screen at its busiest: the demo Castle's level with the
// most creatures, every creature awake and hunting, 100 shots in flight (fireballs, each
// with its dynamic light), 300 particles, both effect tables full (32 coronas and 32
// flames) and the level's lighting, at each detail level (0: software lighting in the
// prerender and no Direct3D effects; 1: light grid of 16 pixels; 2: of 8 pixels).
//
// A frame is GameScreen::Run: the game tick and the whole draw into the 800 x 600 memory
// back buffer, the panel included. Before each frame, outside its time, the shots and
// particles are filled up again and the creatures woken, so every frame is as busy as the
// first. Printed per detail level: the frame in milliseconds ("frame_ms"), its share of the
// 16 ms budget of a 60 Hz frame ("of_16ms"), the tick's own share of it ("tick_ms"), the
// frame over one memcpy of the 800 x 600 x 2-byte frame measured in the same run
// ("vs_memcpy", the memcpy itself as "memcpy_us"), and the shots and particles alive at the
// start of a frame.
//
// Run from anywhere: the demo archive is read from the build's demo/kestrunde2; the log is
// written into a temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Engine/DataFile.h"
#include "Engine/Flames.h"
#include "Engine/Graphics/Blending.h"
#include "Engine/Graphics/Graphics.h"
#include "Engine/Log.h"
#include "Engine/Particles.h"
#include "Engine/Random.h"
#include "Engine/TextFont.h"
#include "Engine/TextTable.h"
#include "bench/FrameRatio.h"
#include "game/Config.h"
#include "game/Creature.h"
#include "game/Episodes.h"
#include "game/GameState.h"
#include "game/Hero.h"
#include "game/Items.h"
#include "game/Level.h"
#include "game/Lighting.h"
#include "game/Monster.h"
#include "game/Projectile.h"
#include "game/Startup.h"
#include "game/screens/GameScreen.h"
#include "game/screens/OptionScreen.h"
#include "game/screens/ScreenManager.h"
#include "platform/Video.h"

namespace {

constexpr double kBudgetSeconds = 0.016;
constexpr int kShots = 100;

bool Fail(const char* what) {
    std::fprintf(stderr, "busy frame: %s\n", what);
    return false;
}

int CreatureCount(Level& level) {
    int n = 0;
    for (const auto& c : LevelCreatures(level)) n += c && c->type > 0 ? 1 : 0;
    return n;
}

// The loaded level with the most creatures (the first of equals), as map column and row.
bool FindBusiestLevel(int& column, int& row) {
    int best = -1;
    for (int r = 0; r < kMapRows; ++r) {
        for (int c = 0; c < kMapColumns; ++c) {
            Level* level = LevelTable[static_cast<std::size_t>(r * kMapColumns + c)].get();
            if (!level)
                continue;
            const int n = CreatureCount(*level);
            if (n > best) {
                best = n;
                column = c;
                row = r;
            }
        }
    }
    return best >= 0;
}

// The engine as the program starts it, on a memory back buffer, without input or sound;
// then the Castle on its busiest level.
bool StartBusyGame() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kr_busy_frame_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    LogStart();
    SeedRand(12345);
    const std::string archive = std::string(KR_BINARY_DIR) + "/demo/kestrunde2/KR2.dat";
    if (!MountDataArchive(archive.c_str(), "DATA\\", 1).archive)
        return Fail("the demo archive is not built");
    Settings.SoundEnabled = 0;
    Settings.MusicEnabled = 0;
    Settings.DetailLevel = 1;
    InstallEffectsRasteriser();
    SetDetailLevelSource(&Settings.DetailLevel);
    SetVideoDeviceForNextInit(platform::CreateMemoryVideoDevice());
    if (!Graphics::Init(800, 600, 0, 0))
        return Fail("no graphics");
    if (!GameTexts.Load("Texts\\eng\\str_eng.txt") || !FontZepplin.Load("fonts\\zepplin.ttf") ||
        !FontTahoma.Load("fonts\\tahoma.ttf"))
        return Fail("texts or fonts missing");
    CreateLightGrid(16, 1);
    InitFlames(1);
    LoadItems();
    PickupHooks.keyFound = KeyFound;
    RegisterHeroCreatures();
    RegisterMonsterCreatures();
    if (!StartEpisode("Castle", u"Castle", 1) || CurrentScreen() != &TheGameScreen)
        return Fail("the Castle does not start");
    int column = 0, row = 0;
    if (!FindBusiestLevel(column, row))
        return Fail("no level");
    const int heroX = HeroCreature ? HeroCreature->x : 400;
    const int heroY = HeroCreature ? HeroCreature->y : 300;
    SwitchLevel(column, row, heroX, heroY);
    GameSubState = SubStatePlaying;
    GameState.lives = 99;
    if (HeroCreature)
        HeroCreature->invulnerable = 1;
    std::printf("busy frame: level (%d, %d) with %d creatures\n", column, row,
                CurrentLevel ? CreatureCount(*CurrentLevel) : 0);
    return CurrentLevel != nullptr;
}

// The detail change of the options screen, then the level's lights and effects again with
// both effect tables filled up, and a prerender.
void SetDetail(int detail) {
    Settings.DetailLevel = detail;
    const DetailRestartSteps steps = DefaultDetailRestartSteps();
    steps.freeLightGrid();
    steps.releaseFlames();
    steps.initD3D();
    steps.createLightGrid(detail == 0 ? 4 : detail == 1 ? 16 : 8, detail == 0 ? 0 : 1);
    steps.initFlames(detail == 0 ? 0 : 1);
    Settings.Direct3DEnabled = Settings.DetailLevel != 0 ? 1 : 0;
    SetupLevelLights();
    for (int i = 0; i < kMaxCoronas; ++i)
        AddCorona(40 + i * 97 % 720, 60 + i * 61 % 440, 0xFFC08040, i % 3 == 2 ? 5 : i % 3 * 2 + 1);
    for (int i = 0; i < kMaxFlames; ++i)
        AddFlame(30 + i * 53 % 740, 80 + i * 37 % 440,
                 i % 3 == 0   ? FlameSize{16, 16}
                 : i % 3 == 1 ? FlameSize{8, 16}
                              : FlameSize{2, 8});
    PrerenderNeeded = 1;
}

int LiveShots() {
    int n = 0;
    for (const Projectile& p : Projectiles) n += p.weaponIndex != 0 ? 1 : 0;
    return n;
}

int LiveParticles() {
    int n = 0;
    for (const Particle& p : Particles) n += p.type != kParticleFree ? 1 : 0;
    return n;
}

// What the frame before left: shots and particles filled up, creatures awake.
void FillUp() {
    for (int shots = LiveShots(); shots < kShots; ++shots) {
        const auto x = static_cast<float>(RandomRange(32, 768));
        const auto y = static_cast<float>(RandomRange(32, 512));
        if (!SpawnProjectile("bt_fireball", 0, x, y, static_cast<float>(RandomRange(0, 360)),
                             shots % 2, false))
            break;
    }
    for (int kind = 0;; ++kind) {
        const int x = RandomRange(16, 784), y = RandomRange(16, 528);
        const Particle* p = nullptr;
        switch (kind % 4) {
            case 0:
                p = SpawnParticle(x, y, kParticleSparkFirst + kind % 3, 1);
                break;
            case 1:
                p = SpawnStarParticle(x, y);
                break;
            default:
                p = SpawnParticle(x, y, kParticleExplosion8 + kind % 3, 0);
                break;
        }
        if (!p)
            break;
    }
    if (CurrentLevel) {
        for (auto& c : LevelCreatures(*CurrentLevel)) {
            if (c && c->type > 0) {
                c->alertState = 2;
                c->invulnerable = 1;
            }
        }
    }
    GameSubState = SubStatePlaying;
    if (HeroCreature)
        HeroCreature->invulnerable = 1;
}

double tickSeconds = 0;
void (*gameTick)() = nullptr;

void TimedTick() {
    const auto start = std::chrono::steady_clock::now();
    gameTick();
    tickSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool Started() {
    static const bool started = [] {
        if (!StartBusyGame())
            return false;
        gameTick = GameScreenFrame.tick;
        GameScreenFrame.tick = TimedTick;
        return true;
    }();
    return started;
}

void BusyFrame(benchmark::State& state) {
    if (!Started()) {
        state.SkipWithError("the busy game did not start");
        return;
    }
    SetDetail(static_cast<int>(state.range(0)));
    // The prerender runs after the first frames' draw; those frames are not measured.
    for (int i = 0; i < 3; ++i) {
        FillUp();
        TheGameScreen.Run();
    }
    double total = 0, shots = 0, particles = 0;
    tickSeconds = 0;
    for (auto _ : state) {
        FillUp();
        shots += LiveShots();
        particles += LiveParticles();
        const auto start = std::chrono::steady_clock::now();
        const int kept = TheGameScreen.Run();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!kept || CurrentScreen() != &TheGameScreen) {
            state.SkipWithError("the game screen was left");
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = total / n * 1000.0;
    state.counters["of_16ms"] = total / n / kBudgetSeconds;
    state.counters["tick_ms"] = tickSeconds / n * 1000.0;
    state.counters["vs_memcpy"] = total / n / benchframe::MemcpySeconds();
    state.counters["shots"] = shots / n;
    state.counters["particles"] = particles / n;
    state.counters["memcpy_us"] = benchframe::MemcpySeconds() * 1e6;
}

BENCHMARK(BusyFrame)->ArgName("detail")->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(
    benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The program's own stop order, so that nothing holds a surface past the graphics.
    if (SessionRunning)
        EndSession(0);
    CloseScreens();
    EngineRelease();
    Graphics::Release();
    return 0;
}
