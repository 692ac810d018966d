/*
 * Drives start-up, the frame loop and shutdown through their global functions and checks the
 * global state, the log and the screen calls they leave behind. The fixture gives each test a
 * temporary working folder holding a text table, and a current screen that records what is done to
 * it. Time comes from a virtual clock that the tests set or advance, so frame limits and the
 * 32-bit wrap can be hit to the millisecond. The last tests run the real main loop from a script
 * whose frame numbers decide when input arrives.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Graphics/Graphics.h"
#include "game/Config.h"
#include "game/EpisodeData.h"
#include "game/Lighting.h"
#include "game/Startup.h"
#include "game/screens/ScreenManager.h"
#include "platform/Clock.h"
#include "platform/InstanceLock.h"
#include "platform/Script.h"
#include "platform/Video.h"
#include "platform/Window.h"
#include "support/TestSupport.h"

namespace {

// Records what the main loop does to the current screen.
class RecordingScreen : public Screen {
public:
    // Events in order, with consecutive runs folded into a single "run N" entry, so an expected
    // list stays short and still shows what came between the frames.
    std::vector<std::string> calls;
    int runs = 0;
    void OnChar(int c) override { calls.push_back("char " + std::to_string(c)); }
    const char* GetName() override { return "RecordingScreen"; }
    int InitSurface() override {
        calls.push_back("init");
        return 1;
    }
    int ReleaseSurface() override {
        calls.push_back("release");
        return 1;
    }
    int OnDisplay(Screen*, int) override { return 1; }
    int Run() override {
        ++runs;
        // The prefix test decides between a new entry and a count: after "run 4" the text from
        // index 4 is "4", so the entry becomes "run 5"; after "init" a new "run 1" is added.
        if (calls.empty() || calls.back().rfind("run", 0) != 0) {
            calls.push_back("run 1");
        } else {
            calls.back() = "run " + std::to_string(std::stoi(calls.back().substr(4)) + 1);
        }
        return 1;
    }
};

class StartupTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the folder object outlives the directory change
    // made into it.
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    RecordingScreen screen;

    void SetUp() override {
        CloseScreens();
        ResetStartupStateForTest();
        Settings = GameSettings{};
        SwitchToScreen(&screen, 0);
        // Whatever the switch itself recorded is dropped, so a test's list holds just its own
        // events.
        screen.calls.clear();
        // The engine start-up needs its text table: one UTF-16LE entry with a BOM.
        std::string table = "\xff\xfe";
        // Each character becomes its own byte followed by a zero high byte, which is valid
        // UTF-16LE as long as the text is plain ASCII.
        for (char c : std::string(":>AnyKey = Press any key\r\n")) {
            table += c;
            table += '\0';
        }
        testsupport::WriteFile(dir / "Texts/eng/str_eng.txt", table);
    }
    void TearDown() override {
        // The screen is a member of the fixture and was passed on by address, so it is closed
        // here, before the member is destroyed.
        CloseScreens();
        platform::EndScriptedSession();
        platform::ShutdownPlatform();
        ResetStartupStateForTest();
        platform::DisableVirtualTime();
    }
};

TEST_F(StartupTest, FramePacing) {
    // A tick is due once the unsigned difference between now and the last frame reaches 16 ms.
    // From 0xFFFFFFF8 to 8 that is 16 and ticks, to 7 it is 15 and does not.
    struct Row {
        std::uint32_t last, now;
        bool ticks;
    } rows[] = {
        {1000, 1015, false},     {1000, 1016, true},
        {1000, 1000, false},     {0xFFFFFFF8u, 8, true},  // across the wrap: 16 ms
        {0xFFFFFFF8u, 7, false}, {0, 100000, true},       // the first frame
    };
    for (const Row& r : rows) {
        platform::EnableVirtualTime(r.now);
        LastFrameTime = r.last;
        const int before = screen.runs;
        FrameTick();
        EXPECT_EQ(screen.runs - before, r.ticks ? 1 : 0) << r.last << " -> " << r.now;
        // A skipped tick leaves the last time alone, so waiting time adds up. A tick takes over
        // the current time with no catching up: the row from 0 to 100000 runs one frame and ends
        // at 100000.
        EXPECT_EQ(LastFrameTime, r.ticks ? r.now : r.last) << r.last << " -> " << r.now;
    }
}

TEST_F(StartupTest, FlipWaitsForVsyncOnlyAtSixtyHertz) {
    class FlipRecorder : public platform::VideoDevice {
    public:
        // Ownership of the device passes to the graphics, so the results go to a vector that the
        // test keeps and can read after the release.
        std::vector<bool>* flips = nullptr;
        platform::DxResult Flip(bool vsync) override {
            flips->push_back(vsync);
            return platform::DD_OK;
        }
    };
    std::vector<bool> flips;
    auto device = std::make_unique<FlipRecorder>();
    device->flips = &flips;
    SetVideoDeviceForNextInit(std::move(device));
    ASSERT_EQ(Graphics::Init(800, 600, 1, 0), 1);
    platform::EnableVirtualTime(100000);
    FrameTick();  // no window: the refresh rate is unknown
    // The offscreen driver lets a window be created on a machine without a display.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(CreateMainWindow(1), 1) << platform::LastWindowError();
    const int hz = platform::DisplayRefreshRate();
    EXPECT_GE(hz, 0);
    // A full 16 ms must pass, or the second tick would not be due and no second flip would be
    // recorded.
    platform::AdvanceVirtualTime(16);
    FrameTick();
    Graphics::Release();
    // The second value depends on the machine: a reported 60 Hz expects a wait for vsync, while 0
    // (unknown) or 144 expects none.
    EXPECT_EQ(flips, (std::vector<bool>{false, hz >= 59 && hz <= 61})) << hz << " Hz";
}

TEST_F(StartupTest, FpsIsMeasuredOverMoreThanOneSecond) {
    platform::EnableVirtualTime(5000);
    EXPECT_FLOAT_EQ(GetFps(), 0.2f);  // one frame over the 5 s since 0
    // 62 frames at 16 ms steps up to 5992 ms: the value holds.
    for (int i = 1; i <= 62; ++i) {
        // The steps add up to 992 ms, still short of the second after which a new value is worked
        // out.
        platform::AdvanceVirtualTime(16);
        ASSERT_FLOAT_EQ(GetFps(), 0.2f) << i;
    }
    platform::EnableVirtualTime(6000);  // exactly one second: still held
    EXPECT_FLOAT_EQ(GetFps(), 0.2f);
    // Held calls count as frames too: 62 in the loop, one at 6000 and this one make 64 since the
    // measure at 5000.
    platform::EnableVirtualTime(6008);  // 64 frames in 1.008 s
    EXPECT_FLOAT_EQ(GetFps(), 64.0f / 1.008f);
    platform::EnableVirtualTime(6500);
    EXPECT_FLOAT_EQ(GetFps(), 64.0f / 1.008f);
}

TEST_F(StartupTest, FpsKeepsMeasuringAcrossTheClockWrap) {
    platform::EnableVirtualTime(0xFFFFFC00u);  // 1024 ms before the wrap
    GetFps();
    platform::AdvanceVirtualTime(400);
    // The first call measured one frame over the roughly 4.29 million seconds since 0, about
    // 2.3e-7, and that value is still held here.
    EXPECT_NEAR(GetFps(), 0.0f, 1e-6f);
    platform::AdvanceVirtualTime(400);
    GetFps();
    platform::AdvanceVirtualTime(400);  // 176 ms after the wrap, 1.2 s since the measure
    // Makes sure the clock really wrapped: 1200 - 1024 = 176. The elapsed time must still come out
    // as 1200 ms, with three calls counted since the first.
    ASSERT_LT(platform::TimeMs(), 1000u);
    EXPECT_FLOAT_EQ(GetFps(), 3.0f / 1.2f);
}

TEST_F(StartupTest, CoarseClockFollowsTheTenMillisecondTimer) {
    platform::EnableVirtualTime(50000);
    StartClockTimer();
    // Starting the timer does not set the value; it stays 0 until 10 ms have passed.
    EXPECT_EQ(CoarseClock, 0u);
    platform::AdvanceVirtualTime(9);
    ClockTimerProc();
    EXPECT_EQ(CoarseClock, 0u);
    platform::AdvanceVirtualTime(1);
    ClockTimerProc();
    // The value is the clock's own time at the tick, 50000 + 10, not a count of ticks.
    EXPECT_EQ(CoarseClock, 50010u);
    StopClockTimer();
    platform::AdvanceVirtualTime(100);
    ClockTimerProc();
    // After the stop the last value stays, although 100 ms more have gone by.
    EXPECT_EQ(CoarseClock, 50010u);
}

TEST_F(StartupTest, EngineInitStartsTheLogAndIsReleasedAgain) {
    platform::EnableVirtualTime(70000);
    ASSERT_EQ(EngineInit(1), 1);
    EXPECT_EQ(EngineReady, 1);
    const std::string log = testsupport::ReadFile(dir / "Log.txt");
    // The rest of the first line varies from run to run, so just its start is compared; the 20
    // characters after the line break are then fixed.
    ASSERT_EQ(log.rfind("Log start: ", 0), 0u) << log;
    EXPECT_EQ(log.substr(log.find('\n') + 1, 20), "Game version: 1.22\n\n");
    // Then the graphics and the input start-up.
    EXPECT_NE(log.find("Graphics::Init( 800,600,16 )\n"), std::string::npos);
    EXPECT_NE(log.find("\nInit input devices...\n"), std::string::npos);
    EngineRelease();
    Graphics::Release();
    EXPECT_EQ(EngineReady, 0);
    EXPECT_NE(testsupport::ReadFile(dir / "Log.txt")
                  .find("Call EngineRelease()\nReturn EngineRelease()\n"),
              std::string::npos);
}

TEST_F(StartupTest, FailedDirect3DStartRunsTheEffectsWithout) {
    class NoDirect3D : public platform::VideoDevice {
    public:
        platform::DxResult QueryDirect3D() override { return platform::DDERR_GENERIC; }
    };
    // Detail 2 gives light cells of 8 and detail 1 cells of 16, both with hardware. If the device
    // refuses Direct3D, a wish for detail 2 ends in the same state as asking for detail 0: cells
    // of 4, no hardware.
    struct Row {
        int detail;
        bool withDirect3D;
        int detailAfter, enabledAfter;
        int lightCell, lightHardware;
    } rows[] = {{2, true, 2, 1, 8, 1},
                {1, true, 1, 1, 16, 1},
                {2, false, 0, 0, 4, 0},
                {0, true, 0, 0, 4, 0}};
    for (const Row& r : rows) {
        Settings = GameSettings{};
        Settings.DetailLevel = r.detail;
        Settings.Direct3DEnabled = r.detail != 0;
        // The device serves the next start alone, so the row after a refusal gets Direct3D again
        // without any undoing.
        if (!r.withDirect3D)
            SetVideoDeviceForNextInit(std::make_unique<NoDirect3D>());
        platform::EnableVirtualTime(70000);
        ASSERT_EQ(EngineInit(1), 1);
        EXPECT_EQ(Settings.DetailLevel, r.detailAfter) << r.detail << " " << r.withDirect3D;
        EXPECT_EQ(Settings.Direct3DEnabled, r.enabledAfter) << r.detail << " " << r.withDirect3D;
        EXPECT_EQ(LightGrid.cellSize, r.lightCell) << r.detail << " " << r.withDirect3D;
        EXPECT_EQ(LightGrid.hardware, r.lightHardware) << r.detail << " " << r.withDirect3D;
        EngineRelease();
        EXPECT_FALSE(LightGrid.Ready());
        Graphics::Release();
    }
}

TEST_F(StartupTest, MissingTextTableFailsTheEngineStart) {
    std::filesystem::remove_all(dir / "Texts");
    platform::EnableVirtualTime(70000);
    // The failure is -1, not 0, and the engine is not marked ready.
    EXPECT_EQ(EngineInit(1), -1);
    EXPECT_EQ(EngineReady, 0);
}

TEST_F(StartupTest, EditorWorkspaceReplacesTheEpisodePath) {
    // Without a settings file the path stays as it was. With one, the key's value replaces it, and
    // a file lacking the key empties it.
    struct Row {
        const char* settings;  // nullptr: no file
        const char* path;
    } rows[] = {
        {nullptr, "Levels\\Castle\\episode.ini"},
        {"[Editor settings]\nLast workspace = Levels\\Mine\\episode.ini\n",
         "Levels\\Mine\\episode.ini"},
        {"[Editor settings]\nOther = 1\n", ""},
    };
    for (const Row& r : rows) {
        std::snprintf(LastEpisodeIniPath, sizeof LastEpisodeIniPath, "%s",
                      "Levels\\Castle\\episode.ini");
        std::filesystem::remove_all(dir / "Editor");
        if (r.settings)
            testsupport::WriteFile(dir / "editor/Settings.ini", r.settings);
        platform::EnableVirtualTime(70000);
        ASSERT_EQ(EngineInit(1), 1);
        EngineRelease();
        // Removed before the next row, which would otherwise find this row's settings.
        std::filesystem::remove_all(dir / "editor");
        EXPECT_STREQ(LastEpisodeIniPath, r.path) << (r.settings ? r.settings : "no file");
    }
}

TEST_F(StartupTest, SecondInstanceEndsAtOnceTouchingNothing) {
    // A private runtime folder keeps this lock apart from a copy of the game that may be running
    // on the same machine.
    testsupport::TempDir runtime;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    const std::string logBefore = testsupport::ReadFile(dir / "Log.txt");
    {
        // This lock lives through the WinMain call, which therefore finds the name taken and
        // returns 0 at once.
        platform::InstanceLock first;
        ASSERT_EQ(first.Acquire("KR2.exe running"), 1);
        EXPECT_EQ(WinMain(""), 0);
    }
    if (old) {
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
    EXPECT_EQ(testsupport::ReadFile(dir / "Log.txt"), logBefore);
    EXPECT_FALSE(testsupport::FileExists(dir / "Kestrunde2.ini"));
    EXPECT_FALSE(platform::WindowOpen());
}

// The real loop over the real event pump, driven by a script.
class MainLoopTest : public StartupTest {
protected:
    void Run(const std::string& scriptText) {
        platform::Script script;
        std::string error;
        // A failed ASSERT leaves just this helper; the checks after Run in the calling test are
        // still carried out.
        ASSERT_TRUE(platform::ParseScript(scriptText, script, error)) << error;
        platform::BeginScriptedSession(script);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(CreateMainWindow(1), 1) << platform::LastWindowError();
        EXPECT_EQ(AppActive, 1);
        EXPECT_EQ(RunMainLoop(), 0);
    }
};

TEST_F(MainLoopTest, FocusLossStopsTicking) {
    Run("5 focus lost\n"
        "7 focus lost\n"
        "10 focus gained\n"
        "15 close\n");
    // Frames count from 0: 0 to 4 run before the loss and 10 to 14 after the return. The second
    // loss at frame 7 adds no second release.
    EXPECT_EQ(screen.runs, 10);
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"run 5", "release", "init", "run 5"}));
    EXPECT_EQ(QuitRequested, 1);
}

TEST_F(MainLoopTest, TypedCharactersReachTheScreen) {
    Run("2 text h\xC3\xA9\xE2\x82\xAC!\n"  // h, e acute, euro sign (dropped), !
        "3 press Return\n"
        "4 keydown Backspace\n"
        "5 keyup Backspace\n"
        "6 quit\n");
    // Events come before the run of their frame: two runs (0 and 1), then the text of frame 2 and
    // its run. Releasing Backspace records nothing.
    EXPECT_EQ(screen.calls,
              (std::vector<std::string>{"run 2", "char 104", "char 233", "char 33", "run 1",
                                        "char 13", "run 1", "char 8", "run 2"}));
    // Without a start line the script's clock begins at 100000; Backspace arrives in frame 4,
    // after four steps of 16 ms.
    EXPECT_EQ(screen.LastCharTime, 100000u + 4 * 16);
}

TEST_F(MainLoopTest, EachFrameTicksOnceAndAdvancesTheClock) {
    Run("start 4294967000\n"  // the clock wraps during the run
        "120 close\n");
    EXPECT_EQ(screen.runs, 120);
    // The sum is cut to 32 bits as the clock is: 4294967000 + 1920 passes 2^32 and leaves 1624.
    EXPECT_EQ(platform::TimeMs(), static_cast<std::uint32_t>(4294967000u + 120 * 16));
}

}  // namespace
