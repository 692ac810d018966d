#pragma once
// The program's entry and outermost loop: the single-instance guard, the order in which the
// engine services and the game's global data are started and stopped, the window's event
// handling, the frame pacing of the main loop, the frames-per-second meter and the 10 ms
// coarse clock. Window thread only.
#include <cstdint>
#include <string_view>

#include "platform/Window.h"

extern int QuitRequested;   // ends the main loop at the top of its next turn
extern int AppActive;       // the application is in the foreground; frames tick only then
extern int EngineReady;     // EngineInit finished; EngineActivate does nothing while clear
extern int ForceLowDetail;  // the command line holds "forcedetaillevellow"
extern int DisplayWidth;    // 800 x 600, set before the window is made
extern int DisplayHeight;
extern std::uint32_t LastFrameTime;  // TimeMs of the last ticked frame
extern std::uint32_t CoarseClock;    // time stamp of the 10 ms clock timer

constexpr std::uint32_t kMinFrameIntervalMs = 16;

// The whole program run. commandLine is the arguments joined by blanks. Returns 0 when
// another instance runs (or after a normal end), -1 when the engine start-up fails, and 1
// when the window cannot be made, a font is missing or the KR_SCRIPT script is bad.
int WinMain(std::string_view commandLine);

// Start-up step 3: "forcedetaillevellow" anywhere in the command line (case-sensitive)
// sets ForceLowDetail and detail level 0.
void ApplyCommandLine(std::string_view commandLine);
// The window: 800 x 600, desktop full screen when fullscreen is non-zero. 1 or 0. Sets
// AppActive once the window is shown.
int CreateMainWindow(int fullscreen);
// Handles one window event (what the window procedure does for its messages).
void WindowProc(const platform::Event& event);
// Sets QuitRequested (the main menu's exit).
void RequestQuit();
// The main loop, until QuitRequested. Returns the program's result (0).
int RunMainLoop();
// One frame of the main loop, at most one per 16 ms of TimeMs (unsigned difference).
void FrameTick();
// Frames per second: every call counts a frame; a new value is computed when more than
// one second has passed since the last one, and held in between.
float GetFps();

// 1 ready; 0 the graphics start-up failed; -1 the input start-up or the text table failed.
int EngineInit(int fullscreen);
// Reacquires (active non-zero) or drops per-activation resources; nothing before EngineInit.
void EngineActivate(int active);
// Frees the engine's and the world's global resources.
void EngineRelease();

// The coarse clock: StartClockTimer sets CoarseClock to 0 and starts a 10 ms timer;
// ClockTimerProc, run on every turn of the main loop, stores TimeMs into CoarseClock once
// 10 ms have passed since its last store. It does not advance while the loop is blocked.
void StartClockTimer();
void StopClockTimer();
void ClockTimerProc();

// Returns every value above and the FPS meter to its state before start-up.
void ResetStartupStateForTest();
