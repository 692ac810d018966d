#pragma once
// One frame of Pelliwhirl (RunFrame) and the application state machine: start, load a
// screen configuration, enter it, run its level stages, slide out and clear. Also the
// frame's length in clock ticks of 1/1024 s, the pacing to the display's refresh period,
// and the list of what the level stage draws.
#include <cstdint>

#include "render3d/Matrix.h"

enum AppStateValue : std::int32_t {
    APP_LOADING = 1,  // a configuration is loaded; waiting for the loader's screen-ready message
    APP_ENTER = 2,    // start its song and its first level stage
    APP_LEAVE = 3,    // the scene slides out, then the configuration is cleared
    APP_RUN = 5,      // the current level stage runs
    APP_START = 6,    // first frames after start-up
};
// Any other value makes the state step do nothing.
extern std::int32_t AppState;

// Frame time, in clock ticks of r3d_GetTime.
extern std::int32_t FrameTicks;       // length of the current frame: its count of logic ticks
extern std::uint32_t FrameClock;      // clock at the end of the current frame's wait
extern std::uint32_t LastFrameClock;  // FrameClock of the previous frame

inline constexpr std::uint32_t kMinFrameTicks = 4;
inline constexpr std::uint32_t kMaxFrameTicks = 512;

// The camera of the scene, as the stage sets it (a perspective stage tilts and lowers it).
// Shared with the level stage, which draws from it.
extern _R3D_MATRIX CameraMatrix;
// The screen transition: 0.0 shows the scene, 16.0 has it slid fully out. It is added to
// the camera's y when the scene is drawn (ViewCamera), so a stage that sets its own camera
// every frame still slides in and out.
extern float TransitionOffset;
inline constexpr float kTransitionOut = 16.0f;
inline constexpr float kTransitionStep = 0.4f;  // per frame
// The offset of the three previous frames, oldest first.
extern float CameraHistory[3];
// CameraMatrix with the transition offset added to its y: the camera the scene is drawn with.
_R3D_MATRIX ViewCamera();

// Music and effect volumes in whole percent, 0 .. 100, handed to SetVolumes.
inline constexpr std::int32_t kStartMusicVolume = 90;
inline constexpr std::int32_t kStartSoundVolume = 25;
extern std::int32_t MusicVolume;
extern std::int32_t SoundVolume;

// FrameClock when the game ended (the last life lost); 0 while a game runs.
extern std::uint32_t GameEndTime;

// What the level stage draws this frame.
struct DrawListEntry {
    _R3D_MATRIX* matrix = nullptr;
    int model = 0;
};
inline constexpr int kDrawListSize = 4000;
extern DrawListEntry DrawList[kDrawListSize];
extern int DrawListCount;
extern int PolygonCount;

// The parts of the game the frame drives that live in other modules: the input poll, the
// level stages of StageList, the configuration loader and the clean-up of a configuration,
// and the textures the game rewrites after a surface repair. An unset entry stands for
// "nothing there": no stage, nothing to load, nothing to rewrite.
struct FrameLoopHooks {
    void (*pollControls)() = nullptr;        // PollControls(ControlState)
    bool (*highScoreRunning)() = nullptr;    // the high-score process list is not empty
    int (*stageCount)() = nullptr;           // StageList's count
    void (*activateFirstStage)() = nullptr;  // cursor on the first stage, LevelStage::Activate
    int (*runFirstStage)() = nullptr;        // LevelStage::RunFrame of the first stage
    int (*runCurrentStage)() = nullptr;      // LevelStage::RunFrame of the current stage
    bool (*firstStageHasNext)() = nullptr;   // the first stage names a next stage
    void (*dropFirstStage)() = nullptr;      // unlink, destroy and free the first stage
    void (*loadScreenConfig)() = nullptr;    // LoadScreenConfig(0)
    void (*clearConfiguration)() = nullptr;  // songs, lists, samples, models, pools, font
    void (*rewriteTextures)() = nullptr;     // recoloured models, tinted glyphs, explosions
    void (*buildDrawList)() = nullptr;       // the object lists' entries (BuildDrawList)
};
void SetFrameLoopHooks(const FrameLoopHooks& hooks);
// The hooks in force, so that each module can connect its own entries.
const FrameLoopHooks& GetFrameLoopHooks();

void RunFrame();
// Waits until at least 4 ticks have passed since the previous frame and sets FrameTicks,
// FrameClock and LastFrameClock. 1.
int FrameTiming();
// The action of APP_START in full screen.
void DetectVsync();
// Appends the frame's drawable objects to DrawList from DrawListCount on.
void BuildDrawList();
// Appends one entry and its polygons; false (nothing written) when the list is full or the
// model handle is negative (nothing loaded).
bool AddToDrawList(_R3D_MATRIX* matrix, int model, int polygons);
// Sorts entries [first, DrawListCount) far first with CompareDrawDepth.
void SortDrawListFrom(int first);
// 1 when a's position z is smaller than b's, otherwise -1 (never 0).
int CompareDrawDepth(const DrawListEntry& a, const DrawListEntry& b);
// Holds the frame until one refresh period of the display has passed since the previous
// release, sleeping (not spinning); at once when the 3D device's swap waits for the refresh
// itself. 1, or 0 when pacing is unavailable.
int PaceFrame();
// The refresh period in microseconds of the performance counter (0 before the first
// PaceFrame).
std::uint64_t PacePeriod();

// Back to the start values (tests).
void ResetFrameLoop();
