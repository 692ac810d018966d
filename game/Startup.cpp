#include "game/Startup.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <utility>

#include "Engine/DataFile.h"
#include "Engine/Flames.h"
#include "Engine/Graphics/Graphics.h"
#include "Engine/Graphics/Screenshot.h"
#include "Engine/IniFile.h"
#include "Engine/Input.h"
#include "Engine/Log.h"
#include "Engine/Music.h"
#include "Engine/Particles.h"
#include "Engine/Random.h"
#include "Engine/SoundBank.h"
#include "Engine/TextFont.h"
#include "Engine/TextTable.h"
#include "game/Config.h"
#include "game/CreatureTypes.h"
#include "game/EpisodeData.h"
#include "game/GameState.h"
#include "game/Hero.h"
#include "game/Items.h"
#include "game/Level.h"
#include "game/Lifts.h"
#include "game/Lighting.h"
#include "game/Monster.h"
#include "game/Panel.h"
#include "game/ScorePost.h"
#include "game/StateReport.h"
#include "game/Weapons.h"
#include "game/screens/ScreenManager.h"
#include "game/screens/TitleScreen.h"
#include "platform/Clock.h"
#include "platform/FileIO.h"
#include "platform/Http.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Script.h"

int QuitRequested = 0;
int AppActive = 0;
int EngineReady = 0;
int ForceLowDetail = 0;
int DisplayWidth = 800;
int DisplayHeight = 600;
std::uint32_t LastFrameTime = 0;
std::uint32_t CoarseClock = 0;

namespace {

constexpr const char* kInstanceMutexName = "KR2.exe running";
constexpr const char* kWindowTitle = "Kestrunde II";
constexpr std::uint32_t kClockTimerPeriodMs = 10;
constexpr std::uint32_t kFpsIntervalMs = 1000;
constexpr int kPrintScreenKey = 0xB7;  // DirectInput code of Print Screen

// FPS meter.
int fpsFrameCount = 0;
std::uint32_t fpsLastMs = 0;
float fpsValue = 0.0f;

// The 10 ms timer.
bool clockTimerRunning = false;
std::uint32_t clockTimerLastMs = 0;

// A note of the start that the log must keep: EngineInit starts the log afresh and writes
// it again after the version line.
std::string startNote;

// A start that cannot go on: one message naming the cause and the file (a message box, or
// stderr without a display), in the log when one can be written. The run ends with 1.
int StartFailed(const std::string& text) {
    LogPrint("%s\n", text.c_str());
    platform::ShowMessageBox(text.c_str(), kWindowTitle);
    return 1;
}

// Why the data archive could not be mounted, for the message of a start that then fails.
std::string ArchiveProblem(const char* name) {
    const std::string path = platform::ResolveExisting(name);
    if (path.empty())
        return std::string("the data archive ") + name + " is missing";
    if (!std::ifstream(path, std::ios::binary))
        return std::string("the data archive ") + name + " can't be read";
    return std::string("the data archive ") + name + " is damaged";
}

// SDL is shut down on every way out of the program run.
struct PlatformShutdown {
    ~PlatformShutdown() { platform::ShutdownPlatform(); }
};

// A session started by this run ends with it (the run may be one of several in a test).
struct ScriptedSessionScope {
    bool started = false;
    ~ScriptedSessionScope() {
        if (started) {
            platform::SetStateReportHook(nullptr);
            platform::EndScriptedSession();
        }
    }
};

}  // namespace

void ApplyCommandLine(std::string_view commandLine) {
    if (commandLine.find("forcedetaillevellow") != std::string_view::npos) {
        ForceLowDetail = 1;
        Settings.DetailLevel = 0;
    }
}

int CreateMainWindow(int fullscreen) {
    // SDL needs no window class; the window carries no icon resources.
    platform::WindowSettings ws;
    ws.title = kWindowTitle;
    ws.width = DisplayWidth;
    ws.height = DisplayHeight;
    ws.fullscreen = fullscreen != 0;
    if (!platform::OpenWindow(ws)) {
        StartFailed("Can't create the main window: " + platform::LastWindowError());
        return 0;
    }
    // SDL may send no first focus event; without this the loop would wait for ever.
    AppActive = 1;
    return 1;
}

int WinMain(std::string_view commandLine) {
    // A scripted session must begin before anything reads the clock.
    ScriptedSessionScope script;
    const int scripted = platform::BeginScriptedSessionFromEnvironment();
    if (scripted < 0)
        return 1;
    script.started = scripted > 0;
    if (script.started)
        platform::SetStateReportHook(GameStateReportLine);

    // 1. Single instance: a second copy ends at once, touching nothing.
    platform::InstanceLock instance;
    const int locked = instance.Acquire(kInstanceMutexName);
    if (locked == 0)
        return 0;
    PlatformShutdown platformShutdown;

    // 2. A lock that cannot be made lets the game run; the log and stderr say so.
    LogStart();
    startNote.clear();
    if (locked < 0) {
        startNote = "Can't create the instance lock " +
                    platform::InstanceLock::LockPath(kInstanceMutexName);
        LogPrint("%s\n", startNote.c_str());
        std::fprintf(stderr, "%s\n", startNote.c_str());
    }
    platform::HttpStartup();
    // 3.
    ApplyCommandLine(commandLine);
    // 4. Forces the fullscreen flag to 1.
    LoadConfig();
    // 5.
    DisplayWidth = 800;
    DisplayHeight = 600;
    // 6. Archive, or a plain folder when it cannot be opened.
    const DataMountHandle mounted = MountDataArchive("KR2.dat", "DATA\\", 3);
    const std::string archiveProblem = mounted.archive ? "" : ArchiveProblem("KR2.dat");
    // 7. A window that cannot be made ends the run as a failure.
    if (!CreateMainWindow(Settings.Fullscreen))
        return 1;
    // 8. The full-screen window already covers the desktop at (0, 0); hide the cursor.
    platform::ShowMouseCursor(false);
    // 9. A missing font ends the start as a failure.
    for (auto [font, path] : {std::pair{&FontZepplin, "fonts\\zepplin.ttf"},
                              std::pair{&FontTahoma, "fonts\\tahoma.ttf"}}) {
        if (!font->Load(path)) {
            std::string text = std::string("Can't load font '") + path + "'";
            if (!archiveProblem.empty())
                text += ": " + archiveProblem;
            return StartFailed(text);
        }
    }
    // 10.
    if (EngineInit(Settings.Fullscreen) != 1)
        return -1;
    // 11.
    SwitchToScreen(&TheTitleScreen, 0);
    // 12.
    const int result = RunMainLoop();

    // Stop order. A score post still running is cancelled, waiting for it only briefly.
    EndScorePostWorkers();
    SaveConfig();
    EngineRelease();
    FXShutdown();
    CloseScreens();
    Graphics::Release();
    platform::RemoveFile("data.tmp");
    return result;
}

void WindowProc(const platform::Event& event) {
    switch (event.type) {
        case platform::EventType::Close:
        case platform::EventType::Quit:
            QuitRequested = 1;
            break;
        case platform::EventType::Activate:
            AppActive = event.active;
            // Surfaces other than system-memory ones are lost while inactive.
            SetGraphicsActive(event.active);
            EngineActivate(event.active);
            SetScreenActive(event.active);
            AcquireInput(event.active);
            FXPauseMusic(event.active);
            // The panel's surfaces exist while a session runs.
            if (SessionRunning) {
                if (event.active)
                    LoadHudSurfaces();
                else
                    ReleaseHudSurfaces();
            }
            break;
        case platform::EventType::Char:
            DispatchChar(event.character, event.keyData);
            break;
        case platform::EventType::Move:
            // Windowed presentation only: remember the window position here.
            break;
        case platform::EventType::KeyDown:
        case platform::EventType::KeyUp:
        case platform::EventType::MouseMove:
        case platform::EventType::MouseDown:
        case platform::EventType::MouseUp:
            break;  // read through the input layer
        case platform::EventType::Size:
            break;  // the window keeps its size
    }
}

void RequestQuit() {
    QuitRequested = 1;
}

int RunMainLoop() {
    while (!QuitRequested) {
        ClockTimerProc();
        platform::Event event;
        if (platform::PollEvent(event)) {
            WindowProc(event);
        } else if (AppActive) {
            FrameTick();
        } else {
            platform::WaitEvent();
        }
    }
    return 0;
}

void FrameTick() {
    const std::uint32_t now = platform::TimeMs();
    if (now - LastFrameTime < kMinFrameIntervalMs)
        return;
    LastFrameTime = now;
    PollInput();
    TickScreen();
    // Game logic counts frames: waiting for another refresh rate would change its speed.
    const int hz = platform::DisplayRefreshRate();
    DXFlip(hz >= 59 && hz <= 61 ? 1 : 0);
    FXUpdateMusic();
    if (KeyPressed[kPrintScreenKey])
        TakeScreenshot();
}

float GetFps() {
    ++fpsFrameCount;
    // The unsigned difference keeps measuring across the clock's wrap.
    const std::uint32_t now = platform::TimeMs();
    const std::uint32_t elapsed = now - fpsLastMs;
    if (elapsed > kFpsIntervalMs) {
        fpsValue = static_cast<float>(fpsFrameCount) / (static_cast<float>(elapsed) * 0.001f);
        fpsFrameCount = 0;
        fpsLastMs = now;
    }
    return fpsValue;
}

// The level editor's last workspace replaces the default episode path; a missing key
// leaves it empty, a missing file leaves the default.
static void ReadEditorWorkspace() {
    IniFile editor;
    if (editor.Open("Editor\\settings.ini"))
        editor.GetString("Editor settings", "Last workspace", "", LastEpisodeIniPath,
                         sizeof LastEpisodeIniPath);
}

int EngineInit(int fullscreen) {
    EngineReady = 0;
    LogStart();
    LogPrint("Game version: %s.%s\n\n", "1", "22");
    if (!startNote.empty())
        LogPrint("%s\n", startNote.c_str());
    // The millisecond clock is exact without asking for a timer resolution.
    platform::KeepDisplayAwake();
    // The one seeding of the game's generator: the calendar time in seconds; a scripted
    // session takes its virtual clock instead, so that its runs repeat exactly.
    SeedRand(platform::ScriptedSessionActive() ? platform::TimeMs()
                                               : static_cast<std::uint32_t>(std::time(nullptr)));
    MountDataArchive("KR2.dat", "DATA\\", 3);
    // The effects draw through the software rasteriser standing in for Direct3D.
    InstallEffectsRasteriser();
    // InitD3D reads the detail level and lowers it to 0 when Direct3D cannot start.
    SetDetailLevelSource(&Settings.DetailLevel);
    if (!Graphics::Init(800, 600, fullscreen, 0))
        return 0;
    // A failed Direct3D start has lowered the detail level to 0.
    Settings.Direct3DEnabled = Settings.DetailLevel != 0 ? 1 : 0;
    if (!InitInput(1))
        return -1;
    if (!GameTexts.Load("Texts\\eng\\str_eng.txt")) {
        StartFailed("Can't load the text table 'Texts\\eng\\str_eng.txt'");
        return -1;
    }
    // Without a sound device the game runs silent, and says so in the configuration.
    FXBindSettings(&Settings.SoundEnabled, &Settings.MusicEnabled, &Settings.ChildMode);
    if (Settings.SoundEnabled && FXInit(nullptr) != 0)
        Settings.SoundEnabled = 0;
    ReadEditorWorkspace();
    // World: clear the current-level reference and its three related values.
    // Lighting: cell size 4 in software; with Direct3D 32, 16 or 8 by detail level.
    if (!Settings.Direct3DEnabled)
        CreateLightGrid(4, 0);
    else
        CreateLightGrid(Settings.DetailLevel == 0 ? 32 : Settings.DetailLevel == 1 ? 16 : 8, 1);
    InitFlames(Settings.Direct3DEnabled);
    StartClockTimer();
    LoadItems();
    PickupHooks.keyFound = KeyFound;
    RegisterHeroCreatures();
    RegisterMonsterCreatures();
    EngineReady = 1;
    return 1;
}

void EngineActivate(int active) {
    if (!EngineReady)
        return;
    RestoreAllSurfaces();
    ActivateLighting(active);
    EnableFlames(active);
    ActivateItemDefs(active);
    if (EpisodeLoaded) {
        ActivateLifts(active);
        ActivateCreatureResources(active);
        ActivateWeaponResources(active);
    }
    // Game screen: set its redraw flag.
}

void EngineRelease() {
    LogPrint("Call EngineRelease()\n");
    FreeLightGrid();
    // Elements: FreeElements().
    // Levels: FreeAllLevels().
    StopClockTimer();
    // Lifts: UnloadLifts().
    ReleaseFlames();
    ClearItemDefs();
    ReleaseParticles();
    EngineReady = 0;
    LogPrint("Return EngineRelease()\n");
}

void StartClockTimer() {
    CoarseClock = 0;
    clockTimerRunning = true;
    clockTimerLastMs = platform::TimeMs();
}

void StopClockTimer() {
    clockTimerRunning = false;
}

void ClockTimerProc() {
    if (!clockTimerRunning)
        return;
    const std::uint32_t now = platform::TimeMs();
    if (now - clockTimerLastMs < kClockTimerPeriodMs)
        return;
    clockTimerLastMs = now;
    CoarseClock = now;
}

void ResetStartupStateForTest() {
    QuitRequested = 0;
    AppActive = 0;
    EngineReady = 0;
    ForceLowDetail = 0;
    DisplayWidth = 800;
    DisplayHeight = 600;
    LastFrameTime = 0;
    CoarseClock = 0;
    fpsFrameCount = 0;
    fpsLastMs = 0;
    fpsValue = 0.0f;
    clockTimerRunning = false;
    clockTimerLastMs = 0;
    startNote.clear();
}
