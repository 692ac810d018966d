/*
 * Runs a stage frame by frame: logic ticks first, then drawing, then the decision whether the
 * stage goes on. Activate hands the stage's texts and score processes to the global lists, which
 * the frame code works on, and RunFrame returns 0 once the stage should end. Lists of other
 * modules are reached through hooks. The configuration tags fill StageList, whose cursor marks the
 * stage that receives texts during loading and that the overlay and the text counters read later.
 * ConnectLevelStages ties all this to the frame loop and the loader.
 */
#include "arcade/LevelStage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <numbers>
#include <string>

#include "arcade/App.h"
#include "arcade/Audio.h"
#include "arcade/Debris.h"
#include "arcade/FrameLoop.h"
#include "arcade/GameObject.h"
#include "arcade/HighScores.h"
#include "arcade/ImageCache.h"
#include "arcade/KeyTable.h"
#include "arcade/ModelRegistry.h"
#include "arcade/Packs.h"
#include "arcade/PowerUp.h"
#include "arcade/ScreenConfig.h"
#include "arcade/Starfield.h"
#include "render3d/ErrorText.h"
#include "render3d/GameClock.h"
#include "render3d/MessageBox.h"
#include "render3d/Scene.h"
#include "render3d/Surface.h"
#include "render3d/SurfaceBlits.h"

CursorList<LevelStage> StageList;
_R3D_MATRIX PanelMatrix = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, 0, 0};
_R3D_MATRIX SpareMatrix = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, 0, 0};
std::int32_t TickIndex = 0;
std::uint32_t ShipDelayTicks = 0;
float DifficultyFactor = kDifficultyNormal;
std::uint32_t LogicTicks = 0, RenderTicks = 0;
std::int32_t ScreenshotNumber = 0;
std::uint32_t VolumeKeyTime = 0;
std::int32_t StatsShown = 0;
std::uint32_t FpsTicks = 0, FpsFrames = 0, FpsValue = 0;

namespace {

LevelStageHooks hooks;
bool renderErrorShown = false;  // in the running configuration

std::uint32_t Now() {
    return static_cast<std::uint32_t>(r3d_GetTime());
}

// Update every text of TextList; a finished one is freed and the walk goes on with the
// text that followed it. The cursor ends on the first element.
void UpdateTexts() {
    TextList.WalkDeleting([](TextEffect& text) { return text.Update() != 0; });
}

void SetPerspectiveCamera() {
    // The transition offset is added when the scene is drawn (ViewCamera), so the tilted
    // view slides in and out like any other.
    r3d_MatrixIdentity(&CameraMatrix);
    // A quarter of pi tilts the view by 45 degrees about the x axis.
    r3d_MatrixRotateAxis(&CameraMatrix, 1.0f, 0.0f, 0.0f, std::numbers::pi_v<float> / 4.0f);
    CameraMatrix.px = 0.0f;
    CameraMatrix.py = kPerspectiveCameraY;
    CameraMatrix.pz = kPerspectiveCameraZ;
}

void DrawScene() {
    const _R3D_MATRIX camera = ViewCamera();
    // The overlay is drawn through this callback, which is set for this scene only; the reset at
    // the end keeps other renders from drawing it.
    r3d_SetRenderEndCallback(DrawHudOverlay);
    if (!r3d_RenderBegin(&camera))
        ReportRenderError();
    r3d_SetImmediateAlpha(1);
    r3d_SetMatrix(&camera);
    if (StarsShown)
        DrawStars();
    const std::uint32_t start = Now();
    // Both limits are needed: a count above the list's size must not lead past the array.
    for (int i = 0; i < DrawListCount && i < kDrawListSize; ++i) {
        if (!r3d_Render3DModel(DrawList[i].model, DrawList[i].matrix))
            ReportRenderError();
    }
    DrawListCount = 0;
    // Covers the model loop alone; the stars before it are not in the figure.
    RenderTicks = Now() - start;
    if (!r3d_RenderEnd(nullptr))
        ReportRenderError();
    r3d_SetRenderEndCallback(nullptr);
}

void TakeScreenshot() {
    int surface = 0;
    if (!r3d_SurfaceGrabScreen(&surface))
        return;
    // Counted only after a successful grab, so a failed one leaves no gap and the first file is
    // screenshot1.bmp.
    ++ScreenshotNumber;
    char name[32];
    std::snprintf(name, sizeof name, "screenshot%d.bmp", ScreenshotNumber);
    r3d_SurfaceSave(surface, name);
    r3d_SurfaceDestroy(surface);
}

void CycleDifficulty() {
    const char* word = nullptr;
    if (DifficultyFactor == kDifficultyNormal) {
        DifficultyFactor = kDifficultyHard;
        // Padded to six characters like the other words, so that it fully covers a longer word
        // such as NORMAL.
        word = "HARD  ";
    } else if (DifficultyFactor == kDifficultyHard) {
        DifficultyFactor = kDifficultyEasy;
        word = "EASY  ";
    } else if (DifficultyFactor == kDifficultyEasy) {
        DifficultyFactor = kDifficultyNormal;
        word = "NORMAL";
    } else {
        // A factor that is none of the three constants stays as it is, and so do the texts.
        return;
    }
    constexpr int kWordLength = 6;
    for (TextEffect* text = TextList.first; text != nullptr; text = text->next) {
        const int count = text->letterCount;
        // Only a text with room for the whole word is rewritten ("F2" alone stays as it is).
        if (count < kWordLength || count > kTextEffectLength || text->text[0] != 'F' ||
            text->text[1] != '2')
            continue;
        // The word replaces the last six characters: with a count of 15, i runs from 9 to 14 and
        // the index into word from 0 to 5. The letters' glyph strings are changed along with the
        // text so that the two agree.
        for (int i = count - kWordLength; i < count; ++i) {
            const char c = word[kWordLength - (count - i)];
            text->text[i] = c;
            text->letters[static_cast<std::size_t>(i)].glyph[0] = c;
            text->letters[static_cast<std::size_t>(i)].glyph[1] = '\0';
        }
    }
}

// A volume key: up adds 10 up to 100, down takes 10 off and stops at 1 below 10.
void StepVolume(std::int32_t& volume, bool up) {
    if (up) {
        // A step that would pass 100 is not taken: from 1 the volume climbs to 91 and stays there.
        if (volume <= 90)
            volume += 10;
    } else {
        volume = volume >= 10 ? volume - 10 : 1;
    }
}

bool HandleVolumeKeys() {
    struct Key {
        std::int32_t ControlRecord::*flag;
        std::int32_t* volume;
        bool up;
    };
    const Key keys[] = {{&ControlRecord::musicUp, &MusicVolume, true},
                        {&ControlRecord::musicDown, &MusicVolume, false},
                        {&ControlRecord::soundUp, &SoundVolume, true},
                        {&ControlRecord::soundDown, &SoundVolume, false}};
    bool changed = false;
    for (const Key& key : keys) {
        // One timer serves all four keys. The first that acts sets it to the present, so when
        // several are held the one earliest in the table wins and the others wait.
        if (!(ControlState.*key.flag) || FrameClock - VolumeKeyTime <= kVolumeKeyRepeat)
            continue;
        VolumeKeyTime = FrameClock;
        StepVolume(*key.volume, key.up);
        changed = true;
    }
    return changed;
}

void DrawStatistics() {
    if (ControlState.statistics)
        StatsShown = !StatsShown;
    if (!StatsShown)
        return;
    // Frames are gathered until more than 1024 ticks have passed, then scaled: 60 frames in 1030
    // ticks give 59. The frame that does this sum is not counted itself, and counting rests while
    // the line is hidden.
    if (FpsTicks > 1024) {
        FpsValue = FpsFrames * 1024 / FpsTicks;
        FpsTicks = FpsFrames = 0;
    } else {
        FpsTicks += static_cast<std::uint32_t>(FrameTicks);
        ++FpsFrames;
    }
    Font* font = FontList.first;
    if (font == nullptr)
        return;  // the line needs a font
    char line[160];
    std::snprintf(line, sizeof line, "%u FPS  %d POLYGONS  %u MS LOGIC  %u MS RENDER", FpsValue,
                  PolygonCount, LogicTicks, RenderTicks);
    font->DrawText(line, -7.0f, -5.5f, 1.0f, nullptr);
}

int StageCount() {
    return StageList.count;
}

void ActivateFirstStage() {
    // Moving the cursor matters as much as the activation: the overlay and the text counters read
    // the current stage.
    if (StageList.GoHead())
        StageList.current->Activate();
}

int RunFirstStage() {
    return StageList.first ? StageList.first->RunFrame() : 0;
}

int RunCurrentStage() {
    return StageList.current ? StageList.current->RunFrame() : 0;
}

bool FirstStageHasNext() {
    return StageList.first != nullptr && StageList.first->next != nullptr;
}

void DropFirstStage() {
    // Deleting the stage runs its destructor, which empties the global lists too. The next stage
    // must therefore be activated afterwards, or its texts would be lost.
    if (StageList.GoHead())
        StageList.DeleteCurrent();
}

int StageNumber(TextCounter counter) {
    const LevelStage* stage = StageList.current;
    switch (counter) {
        case COUNTER_ALIENS:
            // Before any stage exists the counters read 0; the level number does not depend on a
            // stage.
            return stage ? stage->alienCount : 0;
        case COUNTER_KILLS:
            return stage ? stage->killCount : 0;
        case COUNTER_LEVEL:
            return LevelCounter;
    }
    return 0;
}

void ReadFontsSection(std::string_view position, MarkupTag& tag) {
    ReadFontList(position, tag);
}

void ReadModelsSection(std::string_view position, MarkupTag& tag) {
    ReadModelList(position, tag);
}

void ReadStageText(std::string_view /*position*/, MarkupTag& tag) {
    AddStageText(tag);
}

}  // namespace

LevelStage::~LevelStage() {
    // After Activate the stage's contents are in the global lists, so these are emptied together
    // with the stage's own. This happens even for a stage that was never activated.
    if (hooks.drainGlobalLists)
        hooks.drainGlobalLists();
    TextList.Clear();
    ScoreProcessList.Clear();
    if (hooks.drainStageLists)
        hooks.drainStageLists(*this);
    texts.Clear();
    scoreProcesses.Clear();
}

void LevelStage::Activate() {
    if (hooks.activateLists)
        hooks.activateLists(*this);
    TextList.TakeChain(texts);
    ScoreProcessList.TakeChain(scoreProcesses);
    // A perspective stage sets its camera in every frame, a flat one never does, so it would
    // inherit the tilt. The exact comparison works because pz was assigned this very constant; a
    // camera with another pz is kept.
    if (!perspective && CameraMatrix.pz == kPerspectiveCameraZ) {
        r3d_MatrixIdentity(&CameraMatrix);
        CameraMatrix.pz = kCameraZ;
        CameraMatrix.py = 0.0f;
    }
    ++LevelCounter;
}

int LevelStage::RunFrame() {
    const std::uint32_t logicStart = Now();
    // A frame worth three ticks runs the logic three times and draws once; with zero ticks it only
    // draws. The index is global because the debris step asks whether this is the frame's last
    // tick.
    for (TickIndex = 0; TickIndex < FrameTicks; ++TickIndex) {
        // The count comes first in the condition, so it advances even when no ship hook is set.
        // Ships stand still until it exceeds the delay.
        if (++ShipDelayTicks > kShipDelay && hooks.tickShips)
            hooks.tickShips();
        if (hooks.updateAliens)
            hooks.updateAliens();
        if (hooks.updateBullets)
            hooks.updateBullets();
        if (hooks.updateDebris)
            hooks.updateDebris();
        if (hooks.updateCapsules)
            hooks.updateCapsules();
        // An unset hook counts as one object, so that its absence does not close the program on
        // the home screen.
        const int objects = hooks.tickSceneObjects ? hooks.tickSceneObjects() : 1;
        if (objects == 0 && AtHome) {
            ExitRequested = 1;
            CloseMainWindow();
            // Leaves in the middle of the ticks, with nothing drawn for this frame.
            return 0;
        }
    }
    LogicTicks = Now() - logicStart;
    BuildDrawList();

    if (perspective)
        SetPerspectiveCamera();
    DrawScene();

    if (ControlState.screenshot)
        TakeScreenshot();
    if (ControlState.difficulty && AtHome)
        CycleDifficulty();

    // The tests that keep the stage alive come first; those after them only set the flag back to
    // false, so a player's choice to leave overrides living objects.
    bool goesOn = false;
    if (hooks.aliensGoOn && hooks.aliensGoOn()) {
        goesOn = true;
    } else if (hooks.removeAliens) {
        hooks.removeAliens();
    }
    if (DebrisEndedCount != 0 || (hooks.othersAlive && hooks.othersAlive()) || !TextList.Empty())
        goesOn = true;
    // Fire counts only after the delay, so a button still held from play does not skip the ending.
    // Restarting the time makes a further press wait again.
    if (GameEndTime != 0 && FrameClock - GameEndTime > kGameEndFireDelay && ControlState.fire) {
        GameEndTime = FrameClock;
        goesOn = false;
    }
    if ((AtHome && ControlState.start) || ControlState.packChosen)
        goesOn = false;
    if (AtHome && ControlState.highScores) {
        SetNextConfigName(kHighScoresConfigName);
        goesOn = false;
    }

    // The keys are handled before the sound flag is tested, so the numbers change even with sound
    // off. Music is passed one lower than its setting and never below 0: 50 gives 49, 1 gives 0.
    if (HandleVolumeKeys() && SoundFlag)
        SetVolumes(static_cast<float>(std::max(MusicVolume - 1, 0)),
                   static_cast<float>(SoundVolume), 0);

    if (ControlState.escape) {
        goesOn = false;
        if (AtHome) {
            ExitRequested = 1;
            CloseMainWindow();
        } else if (GameEndTime != 0) {
            // PollControls turns Escape into fire once GameEndTime is set, so with its record this
            // case arises when the game ended after the poll, during this frame's ticks.
            SetNextConfigName(kHighScoresConfigName);
        } else {
            SetNextConfigName(kHomeConfigName);
        }
    }
    return goesOn ? 1 : 0;
}

void DrawHudOverlay() {
    // Replaces the camera matrix that DrawScene set, so that the overlay does not move with the
    // view.
    r3d_SetMatrix(&PanelMatrix);
    const LevelStage* stage = StageList.current;
    const PlayerRecord* player = PlayerList.current;
    if (ScoreShown && stage && stage->scoreFont && player) {
        Font* font = stage->scoreFont;
        const std::string score = std::to_string(player->score);
        // Glyphs are centred on the pen: the box's half sizes bring the first glyph's corner
        // onto the arena's corner, inside the view.
        font->DrawText(score.c_str(), -kScreenEdgeX - font->boxLeft, kScreenEdgeY + font->boxBottom,
                       1.0f, nullptr);
    }
    // Runs once per drawn frame, not once per logic tick; the same holds for the texts below.
    if (hooks.tickScoreProcesses)
        hooks.tickScoreProcesses();
    if (ScoreShown && stage && stage->livesFont && player) {
        Font* font = stage->livesFont;
        // One letter A per life, so 3 lives give "AAA". A negative count is raised to 0, as the
        // conversion to an unsigned size would make it huge.
        const std::string lives(static_cast<std::size_t>(std::max(player->lives, 0)), 'A');
        // The text's width is taken off the right edge, so the row grows to the left as lives are
        // added.
        font->DrawText(lives.c_str(),
                       kScreenEdgeX - Font::TextWidth(lives.c_str(), font) - font->boxLeft,
                       kScreenEdgeY + font->boxBottom, 1.0f, nullptr);
    }
    // RunFrame tests TextList after drawing, so a stage whose last text finishes here can end in
    // the same frame.
    UpdateTexts();
    if (LoadingFont)
        LoadingFont->DrawText("A", 0.0f, kLoadingGlyphY, 1.0f, nullptr);
    DrawStatistics();
}

void SetLevelStageHooks(const LevelStageHooks& newHooks) {
    hooks = newHooks;
}

const LevelStageHooks& GetLevelStageHooks() {
    return hooks;
}

void AddLevelStage(const MarkupTag& tag) {
    // The new stage becomes current, and the text tags that follow belong to it until the next
    // stage is added.
    StageList.AddTail();
    LevelStage& stage = *StageList.current;
    if (const char* name = tag.GetAttribute("CLUSTER_FONT"))
        stage.clusterFont = FindFont(name);
    if (const char* name = tag.GetAttribute("SCORE_FONT"))
        stage.scoreFont = FindFont(name);
    if (const char* name = tag.GetAttribute("LIVES_FONT"))
        stage.livesFont = FindFont(name);
    (void)tag.GetAttribute("POWER_UP_FONT");  // read, and without effect
    // A missing attribute and a value of 0 both leave the stage's default.
    if (tag.GetAttribute("PERSPECTIVE")) {
        if (const std::int32_t value = tag.GetAttributeInt("PERSPECTIVE"); value != 0)
            stage.perspective = value;
    }
    std::fill(std::begin(stage.powerUpBag), std::end(stage.powerUpBag), nullptr);
}

void AddStageText(MarkupTag& tag) {
    LevelStage* stage = StageList.current;
    if (stage == nullptr)
        return;  // no stage to hold it
    // Goes to the stage's own list and not to TextList, so that the texts of later stages wait
    // until their stage is activated.
    stage->texts.AddTail();
    stage->texts.current->ReadDefinition({}, tag);
}

void ReportRenderError() {
    if (renderErrorShown)
        return;  // once per configuration, not in every frame
    renderErrorShown = true;
    const char* text = r3d_GetErrorText();
    LogWarning((std::string("Render error: ") + text + "\n").c_str());
    r3d_MessageBox(text, "Error", 0);
}

void ResetRenderErrorReport() {
    renderErrorShown = false;
}

void ClearConfiguration() {
    FreeAllSongs();
    // The songs are freed above, so the pointer must not outlive them.
    CurrentSong = nullptr;
    if (hooks.drainGlobalLists)
        hooks.drainGlobalLists();
    TextList.Clear();
    // A process the screen left unfinished would keep the controls from being polled.
    ScoreProcessList.Clear();
    FontList.Clear();
    if (hooks.drainShips)
        hooks.drainShips();
    FreeAllSamples();
    // They pointed into the freed cache.
    ClearGameSounds();
    ClearPowerUpSounds();
    UnloadModels();
    // Each stage's destructor drains the global lists again, so the hooks must cope with lists
    // that are already empty.
    StageList.Clear();
    ModelColourList.Clear();
    GlyphTintList.Clear();
    PackList.Clear();
    SceneObjectList.Clear();
    ResetDebrisPool();
    FreeLoadingFont();
    ResetRenderErrorReport();
    ResetStarDrawLog();
}

void ReleaseGameLists() {
    ClearConfiguration();
    // Pictures and players outlast a change of configuration, which is why they are released here
    // and not in ClearConfiguration.
    ReleaseImageCache();
    PlayerList.Clear();
}

void RewriteTextures() {
    ApplyModelColours();
    ApplyGlyphTints();
    BuildExplosionBanks(1);
}

void ConnectLevelStages() {
    // The hooks in force are copied, changed and set again, here and twice below, so that entries
    // connected by other modules survive.
    FrameLoopHooks frame = GetFrameLoopHooks();
    frame.stageCount = StageCount;
    frame.activateFirstStage = ActivateFirstStage;
    frame.runFirstStage = RunFirstStage;
    frame.runCurrentStage = RunCurrentStage;
    frame.firstStageHasNext = FirstStageHasNext;
    frame.dropFirstStage = DropFirstStage;
    frame.clearConfiguration = ClearConfiguration;
    frame.rewriteTextures = RewriteTextures;
    // The other lists' entries join here, before the debris, once those lists exist.
    frame.buildDrawList = AddDebrisToDrawList;
    SetFrameLoopHooks(frame);

    LevelStageHooks stage = GetLevelStageHooks();
    // The argument is true only in the frame's last tick: with three ticks, when the index is 2.
    stage.updateDebris = [] { UpdateDebris(TickIndex == FrameTicks - 1); };
    SetLevelStageHooks(stage);

    ScreenConfigHandlers loader = GetScreenConfigHandlers();
    loader.level = AddLevelStage;
    loader.object = AddSceneObject;
    loader.fonts = ReadFontsSection;
    loader.text = ReadStageText;
    loader.models = ReadModelsSection;
    loader.endOfConfig = [] {
        // Runs the pass only if it has not been done by the end of the configuration.
        if (!ModelLoadPassDone())
            RunModelLoadPass();
    };
    loader.afterLoad = LoadExplosionBanks;
    SetScreenConfigHandlers(loader);

    TextCounterSource = StageNumber;
}

void ResetLevelStages() {
    // Must come before the hooks are reset, because the stage destructors still call them to drain
    // the other lists.
    StageList.Clear();
    TextList.Clear();
    // This also drops the debris step, so ConnectLevelStages has to be called again before stages
    // run as usual.
    hooks = LevelStageHooks{};
    r3d_MatrixIdentity(&PanelMatrix);
    r3d_MatrixIdentity(&SpareMatrix);
    TickIndex = 0;
    ShipDelayTicks = 0;
    DifficultyFactor = kDifficultyNormal;
    LogicTicks = RenderTicks = 0;
    ScreenshotNumber = 0;
    VolumeKeyTime = 0;
    StatsShown = 0;
    FpsTicks = FpsFrames = FpsValue = 0;
    TextCounterSource = nullptr;
    renderErrorShown = false;
}
