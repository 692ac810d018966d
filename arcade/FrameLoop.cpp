#include "arcade/FrameLoop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "arcade/App.h"
#include "arcade/Audio.h"
#include "arcade/GameObject.h"
#include "arcade/KeyTable.h"
#include "platform/Clock.h"
#include "platform/Window.h"
#include "render3d/Device.h"
#include "render3d/DeviceAccess.h"
#include "render3d/ErrorText.h"
#include "render3d/GameClock.h"
#include "render3d/MessageBox.h"
#include "render3d/SurfaceBlits.h"

std::int32_t AppState = APP_START;
std::int32_t FrameTicks = 0;
std::uint32_t FrameClock = 0;
std::uint32_t LastFrameClock = 0;
_R3D_MATRIX CameraMatrix = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, 0, 0};
float TransitionOffset = 0.0f;
float CameraHistory[3] = {0, 0, 0};
std::uint32_t GameEndTime = 0;
std::int32_t MusicVolume = kStartMusicVolume;
std::int32_t SoundVolume = kStartSoundVolume;
DrawListEntry DrawList[kDrawListSize];
int DrawListCount = 0;
int PolygonCount = 0;

namespace {

FrameLoopHooks hooks;

constexpr float kLeaveHistoryStart = 5.0f;
constexpr int kDefaultRefreshHz = 60;

struct PaceState {
    bool calibrated = false;
    bool enabled = true;
    std::uint64_t period = 0;    // performance-counter counts (microseconds)
    std::uint64_t previous = 0;  // the previous release
} pace;

int StageCount() {
    return hooks.stageCount ? hooks.stageCount() : 0;
}

void LoadNextConfig() {
    AppState = APP_LOADING;
    if (hooks.loadScreenConfig)
        hooks.loadScreenConfig();
}

void ShowFlipError() {
    r3d_MessageBox(r3d_GetErrorText(), "Error", 0);
}

// Fills the back buffer with black, which is 0 in every pixel layout.
void FillBackBufferBlack() {
    void* bits = nullptr;
    int pitch = 0, format = 0;
    if (!r3d_2DBegin(&bits, &pitch, &format) || !bits)
        return;
    int width = 0, height = 0;
    r3d_GetScreenInfo(&width, &height, nullptr, nullptr, nullptr, nullptr, nullptr);
    const int bytes = format <= 1 ? 2 : format <= 3 ? 3 : 4;
    const std::size_t row = std::min<std::size_t>(std::size_t(width) * bytes,
                                                  static_cast<std::size_t>(std::max(pitch, 0)));
    auto* p = static_cast<std::uint8_t*>(bits);
    for (int y = 0; y < height; ++y) std::memset(p + std::size_t(y) * pitch, 0, row);
    r3d_2DEnd();
}

void StepStart() {
    if (IsWindowed) {
        LoadNextConfig();
        return;
    }
    DetectVsync();
}

void StepEnter() {
    if (CurrentSong)
        CurrentSong->Play();
    if (SoundFlag)
        SetVolumes(static_cast<float>(MusicVolume), static_cast<float>(SoundVolume), 0);
    if (StageCount() > 0 && hooks.activateFirstStage)
        hooks.activateFirstStage();
    AppState = APP_RUN;
}

void StepRun() {
    float& offset = TransitionOffset;
    offset = offset > kTransitionStep ? offset - kTransitionStep : 0.0f;
    if (StageCount() == 0) {
        LoadNextConfig();
        return;
    }
    if (hooks.runFirstStage && hooks.runFirstStage() != 0)
        return;
    const bool hasNext = hooks.firstStageHasNext && hooks.firstStageHasNext();
    if (!hasNext || GameEndTime != 0) {
        AppState = APP_LEAVE;
        std::fill(std::begin(CameraHistory), std::end(CameraHistory), kLeaveHistoryStart);
        return;
    }
    if (hooks.dropFirstStage)
        hooks.dropFirstStage();
    if (StageCount() > 0 && hooks.activateFirstStage)
        hooks.activateFirstStage();
}

void StepLeave() {
    if (StageCount() > 0 && hooks.runCurrentStage)
        hooks.runCurrentStage();  // the scene keeps running while it slides out
    float& offset = TransitionOffset;
    offset = std::min(offset + kTransitionStep, kTransitionOut);
    if (CurrentSong && CurrentSong->song != 0 && SoundFlag) {
        const float fade = (kTransitionOut - offset) / kTransitionOut;
        SetVolumes(static_cast<float>(MusicVolume) * fade, static_cast<float>(SoundVolume) * fade,
                   0);
    }
    if (offset == kTransitionOut && CameraHistory[0] == kTransitionOut &&
        CameraHistory[1] == kTransitionOut && CameraHistory[2] == kTransitionOut) {
        if (hooks.clearConfiguration)
            hooks.clearConfiguration();
        LoadNextConfig();
    }
    CameraHistory[0] = CameraHistory[1];
    CameraHistory[1] = CameraHistory[2];
    CameraHistory[2] = offset;
}

void StateStep() {
    switch (AppState) {
        case APP_START:
            StepStart();
            break;
        case APP_LOADING:
            break;
        case APP_ENTER:
            StepEnter();
            break;
        case APP_RUN:
            StepRun();
            break;
        case APP_LEAVE:
            StepLeave();
            break;
        default:
            break;
    }
}

}  // namespace

_R3D_MATRIX ViewCamera() {
    _R3D_MATRIX view = CameraMatrix;
    view.py += TransitionOffset;
    return view;
}

void SetFrameLoopHooks(const FrameLoopHooks& newHooks) {
    hooks = newHooks;
}

const FrameLoopHooks& GetFrameLoopHooks() {
    return hooks;
}

void RunFrame() {
    if (!(hooks.highScoreRunning && hooks.highScoreRunning()) && hooks.pollControls)
        hooks.pollControls();
    if (GamePaused)
        return;

    R3dDDSurface* front = r3d_GetFrontBuffer();
    if ((front && front->IsLost()) || FrameBuffersChanged) {
        DebugOutput("\nfront lost\n");
        r3d_RestoreSurfaces();
        if (hooks.rewriteTextures)
            hooks.rewriteTextures();
        FrameBuffersChanged = 0;
    }

    FrameTiming();
    StateStep();

    if (!ExitRequested && (AppState == APP_RUN || AppState == APP_LEAVE)) {
        PaceFrame();
        // The colour buffer is cleared with the depth buffer in every frame, High Detail
        // included: after a swap its content is undefined, and what the scene does not
        // cover would otherwise keep the pictures of earlier frames.
        if (!r3d_PageFlip(1, 1))
            ShowFlipError();
    }
}

int FrameTiming() {
    std::uint32_t now = static_cast<std::uint32_t>(r3d_GetTime());
    std::uint32_t delta = now - LastFrameClock;
    while (delta < kMinFrameTicks) {
        platform::SleepMs(1);
        now = static_cast<std::uint32_t>(r3d_GetTime());
        delta = now - LastFrameClock;
    }
    if (delta > kMaxFrameTicks)
        delta = static_cast<std::uint32_t>(FrameTicks);
    LastFrameClock = FrameClock = now;
    FrameTicks = static_cast<std::int32_t>(delta);
    return 1;
}

void DetectVsync() {
    // A start-up that took longer than two seconds of the game clock (started at 0 by
    // InitApp) blacks both buffers; otherwise the loading picture stays up. Either way the
    // first configuration is loaded at once.
    if (r3d_GetTime() > 2000) {
        DebugOutput("\nvsync off\n");
        FillBackBufferBlack();
        if (!r3d_PageFlip(1, 1))
            ShowFlipError();
        FillBackBufferBlack();
    }
    LoadNextConfig();
}

void BuildDrawList() {
    PolygonCount = 0;
    AddSceneObjectsToDrawList();
    // The walks of AlienList (steps without ALIEN_WAITING), ShipList (blink phase 0: ship, atoms,
    // chain), CapsuleList, BulletList and the live debris shards (2 polygons each, then
    // SortDrawListFrom the first shard) run here once those lists exist.
    if (hooks.buildDrawList)
        hooks.buildDrawList();
}

bool AddToDrawList(_R3D_MATRIX* matrix, int model, int polygons) {
    if (model < 0 || matrix == nullptr)
        return false;  // nothing loaded to draw
    if (DrawListCount < 0 || DrawListCount >= kDrawListSize)
        return false;  // a full list drops the rest of the frame's entries
    DrawList[DrawListCount++] = {matrix, model};
    PolygonCount += polygons;
    return true;
}

void SortDrawListFrom(int first) {
    if (first < 0 || first >= DrawListCount)
        return;
    // CompareDrawDepth never says "equal", so it is no strict weak ordering; the sort takes
    // its meaning (farther, larger z, first) and keeps list order at equal depth.
    std::stable_sort(
        DrawList + first, DrawList + DrawListCount,
        [](const DrawListEntry& a, const DrawListEntry& b) { return a.matrix->pz > b.matrix->pz; });
}

int CompareDrawDepth(const DrawListEntry& a, const DrawListEntry& b) {
    return a.matrix->pz < b.matrix->pz ? 1 : -1;
}

int PaceFrame() {
    if (!pace.calibrated) {
        pace.calibrated = true;
        // The period is the display's refresh period as the system reports it (60 Hz when it
        // does not say); the microsecond counter always runs, so pacing stays enabled.
        const int hz = platform::DisplayRefreshRate();
        pace.period = 1000000u / static_cast<std::uint64_t>(hz > 0 ? hz : kDefaultRefreshHz);
        pace.previous = 0;
        char line[64];
        std::snprintf(line, sizeof line, "%llu<---timer set at\n",
                      static_cast<unsigned long long>(pace.period));
        DebugOutput(line);
    }
    if (!pace.enabled)
        return 0;
    // A swap that waits for the refresh paces the frames itself.
    platform::Device3D* device = _r3d_Dev();
    if (device != nullptr && device->PresentWaitsForRefresh()) {
        pace.previous = platform::TimeUs();
        return 1;
    }
    // Otherwise sleep until one period has passed since the previous release.
    const std::uint64_t target = pace.previous + pace.period;
    std::uint64_t now = platform::TimeUs();
    while (now <= target) {
        const std::uint64_t ms = (target - now) / 1000;
        platform::SleepMs(static_cast<std::uint32_t>(std::clamp<std::uint64_t>(ms, 1, 1000)));
        now = platform::TimeUs();
    }
    pace.previous = now;
    return 1;
}

std::uint64_t PacePeriod() {
    return pace.period;
}

void ResetFrameLoop() {
    AppState = APP_START;
    FrameTicks = 0;
    FrameClock = LastFrameClock = 0;
    CameraMatrix = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, 0, 0};
    TransitionOffset = 0.0f;
    std::fill(std::begin(CameraHistory), std::end(CameraHistory), 0.0f);
    GameEndTime = 0;
    MusicVolume = kStartMusicVolume;
    SoundVolume = kStartSoundVolume;
    DrawListCount = 0;
    PolygonCount = 0;
    pace = PaceState{};
    hooks = FrameLoopHooks{};
    GamePaused = 0;
}
