#pragma once
// Level stages: one LEVEL of a screen configuration each, the aliens and texts that appear
// together, the fonts of the panel and the camera. The loader appends the stages to
// StageList in play order; the frame loop activates the first, runs it once per frame and
// moves on when RunFrame reports that it is over.
//
// Running a stage: the frame's logic ticks, the scene drawn through the 3D layer (camera,
// starfield, the draw list in order), the panel drawn inside the scene by the render-end
// callback DrawHudOverlay, and the keys that act on the stage.
//
// One game thread uses all of this; nothing is locked.
#include <cstdint>

#include "arcade/Alien.h"
#include "arcade/CursorList.h"
#include "arcade/Debris.h"
#include "arcade/Font.h"
#include "arcade/HighScores.h"
#include "arcade/MarkupTag.h"
#include "arcade/TextEffect.h"
#include "render3d/Matrix.h"

struct PowerUpDef;

inline constexpr int kPowerUpBagSize = 1000;
inline constexpr float kPerspectiveCameraY = -6.774741f;
inline constexpr float kPerspectiveCameraZ = -4.0f;
inline constexpr float kCameraZ = -10.0f;
inline constexpr float kLoadingGlyphY = 15.880538f;
inline constexpr std::uint32_t kVolumeKeyRepeat = 256;
inline constexpr std::uint32_t kGameEndFireDelay = 3000;
inline constexpr std::uint32_t kShipDelay = 2000;
inline constexpr float kDifficultyNormal = 4.0f;
inline constexpr float kDifficultyHard = 1.0f;
inline constexpr float kDifficultyEasy = 8.0f;

struct LevelStage {
    LevelStage* next = nullptr;
    LevelStage* prev = nullptr;
    CursorList<Alien> aliens;  // ALIEN tags; to AlienList on activation
    CursorList<TextEffect> texts;
    CursorList<ScoreProcess> scoreProcesses;  // PROCESS_* tags; to ScoreProcessList on activation
    PowerUpDef* powerUpBag[kPowerUpBagSize] = {};
    Font* scoreFont = nullptr;
    Font* clusterFont = nullptr;
    Font* livesFont = nullptr;
    std::int32_t alienCount = 0;
    std::int32_t killCount = 0;
    std::int32_t perspective = 0;
    std::int32_t clusterMembers[kClusterCount] = {};

    LevelStage() = default;
    // Drains the global alien, capsule, bullet and text lists, then the stage's own lists.
    ~LevelStage();
    LevelStage(const LevelStage&) = delete;
    LevelStage& operator=(const LevelStage&) = delete;

    // Makes the stage the running one: its lists move into the global lists.
    void Activate();
    // One frame of the stage: 0 when the stage is over, 1 while it goes on.
    int RunFrame();
};

extern CursorList<LevelStage> StageList;

// The camera (CameraMatrix) belongs to the frame loop (FrameLoop.h).
extern _R3D_MATRIX PanelMatrix;  // identity: the world matrix of the panel
extern _R3D_MATRIX SpareMatrix;  // identity; set at start-up
extern std::int32_t TickIndex;   // the logic tick being run within the frame, from 0
extern std::uint32_t ShipDelayTicks;
extern float DifficultyFactor;
extern std::uint32_t LogicTicks, RenderTicks;
extern std::int32_t ScreenshotNumber;
extern std::uint32_t VolumeKeyTime;
extern std::int32_t StatsShown;
extern std::uint32_t FpsTicks, FpsFrames, FpsValue;

// The render-end callback: the panel, drawn inside the open scene.
void DrawHudOverlay();

// The parts of a stage that live in other modules: ships, aliens, bullets, debris,
// capsules, scene-object ticks and score processes. An unset entry stands for "nothing
// there": no aliens alive, nothing to tick, the scene objects stay (1).
struct LevelStageHooks {
    void (*tickShips)() = nullptr;                       // TickShips
    void (*updateAliens)() = nullptr;                    // UpdateAliens
    void (*updateBullets)() = nullptr;                   // UpdateBullets
    void (*updateDebris)() = nullptr;                    // UpdateDebris
    void (*updateCapsules)() = nullptr;                  // UpdateCapsules
    int (*tickSceneObjects)() = nullptr;                 // TickSceneObjects: 0 for a leave action
    void (*activateLists)(LevelStage& stage) = nullptr;  // aliens, score processes to the
                                                         // global lists; alien scales restored
    // Some alien of AlienList has a current track-0 step without ALIEN_INERT.
    bool (*aliensGoOn)() = nullptr;
    // Every alien of AlienList goes (those not waiting explode first).
    void (*removeAliens)() = nullptr;
    // A debris shard ended in the last update, or CapsuleList or BulletList is not empty.
    bool (*othersAlive)() = nullptr;
    void (*drainGlobalLists)() = nullptr;  // AlienList, CapsuleList, BulletList
    void (*drainShips)() = nullptr;        // ShipList, and the sample pointers the ships keep
    void (*drainStageLists)(LevelStage& stage) = nullptr;  // its aliens and score processes
    void (*tickScoreProcesses)() = nullptr;                // ScoreProcessList, panel step
};
void SetLevelStageHooks(const LevelStageHooks& hooks);
const LevelStageHooks& GetLevelStageHooks();

// The loader's LEVEL tag: a new stage at the end of StageList with the tag's fonts and
// perspective flag.
void AddLevelStage(const MarkupTag& tag);
// The loader's TEXT tag: a new text effect in the current stage's text list.
void AddStageText(MarkupTag& tag);

// A failing scene draw: the 3D layer's error text, on stderr and in a box captioned "Error",
// for the first failure of the running configuration only; the frame goes on.
void ReportRenderError();
// The next failure is shown again (a new configuration; tests).
void ResetRenderErrorReport();

// Clears a configuration when the frame loop leaves it: songs, the object and text lists,
// fonts, samples, models, stages, colour and tint records, scene objects, the loading font.
void ClearConfiguration();
// The shutdown sequence's release of the game's lists, in a fixed order while every list
// and the 3D layer are still there (before r3d_Shutdown; static destruction would run the
// lists' destructors in no fixed order, some walking lists already gone): the
// configuration as ClearConfiguration clears it, then the image cache and the player list.
void ReleaseGameLists();
// After the device made its textures anew: the model colours and the glyph tints again.
void RewriteTextures();

// Connects the stages, the configuration readers of the built modules, the clean-up and the
// texture rewrite to the frame loop and the loader, and the stage's numbers to the texts.
void ConnectLevelStages();

// Back to the start values (tests); empties StageList.
void ResetLevelStages();
