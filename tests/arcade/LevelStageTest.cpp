// Level stages on the recording device: the loader's tags building stages, texts, objects,
// fonts and models; the clean-up between configurations; the logic ticks of a frame; the
// order in which the scene and its panel are drawn; the keys and the end of a stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "FontFixture.h"
#include "arcade/App.h"
#include "arcade/Audio.h"
#include "arcade/Debris.h"
#include "arcade/GameObject.h"
#include "arcade/HighScores.h"
#include "arcade/KeyTable.h"
#include "arcade/LevelStage.h"
#include "arcade/ScreenConfig.h"
#include "arcade/Starfield.h"
#include "platform/Clock.h"

namespace {

using namespace r3dtest;
using Calls = std::vector<std::string>;

// Told apart by their draws: the star is 3 vertices and 3 indices, the object 3 and 6, a
// glyph quad 4 and 6.
const ModelFileData kStar = Model({Triangle(0, Mat(1, 1, 1, 1))});
ModelFileData Thing() {
    // The same triangle twice, the second time with its corners reversed, which makes six indices
    // over three vertices. The recorded draw "3 6" therefore cannot be mistaken for a star's "3
    // 3".
    ModelFileData d = Model({Triangle(0, Mat(1, 1, 1, 1))});
    d.components[0].indices = {0, 1, 2, 2, 1, 0};
    return d;
}

// A TEXT belongs to the last LEVEL before it, so "HE" has no stage, "HELLO" goes to the first
// stage and the second stage stays empty. No font is called "none", which tries a failed font
// lookup. The counts in the tests below rest on this text: two stages, one scene object, one font.
constexpr char kConfig[] = R"(<WAVE STARS="1" SCORE="1">
  <TEXT LETTERS="HE" FONT="t">
  <MODELS><MODEL FILE_NAME="star.mdl" NAME="star_model"><MODEL FILE_NAME="thing.mdl" NAME="thing"></MODELS>
  <FONTS><FONT FACE="test" SCALE="1.0" NAME="t"></FONTS>
  <OBJECT MODEL="thing" X="1.0" Y="2.0">
  <LEVEL SCORE_FONT="t" LIVES_FONT="t" CLUSTER_FONT="none" PERSPECTIVE="1">
  <TEXT LETTERS="HELLO" FONT="t" IN_TIME="100" IDLE_TIME="100000" OUT_TIME="100">
  <LEVEL>
</WAVE>)";

// Gives each test a small archive, one player and cleared game lists. Load reads kConfig without
// activating a stage; EmptyStage adds and activates one with nothing in it. A test then sets
// FrameTicks, ControlState and the hooks itself and calls RunFrame, which answers 1 to go on and 0
// when the stage is over.
class StageFake : public fonttest::FontFake {
protected:
    void SetUp() override {
        FontFake::SetUp();
        ResetFrameLoop();
        ResetScreenConfig();
        ResetLevelStages();
        SceneObjectList.Clear();
        PlayerList.Clear();
        PlayerList.AddTail();
        ControlState = {};
        AtHome = 0;
        HighDetail = 0;
        StarsShown = ScoreShown = 0;
        // The test face has only the letters H, E, L, O and A. Texts with other characters, such
        // as the score "42", draw nothing for them.
        std::vector<ArchiveMember> m = {
            Member("fonts\\test.font", "testH\ntestE\ntestL\ntestO\ntestA\nEND\n"),
            Member("fonts\\loading.font", "loadingA\r\n"), Glyph("loading", 'A'),
            File("m\\star.mdl", Bytes(kStar)), File("m\\thing.mdl", Bytes(Thing()))};
        for (char c : std::string("HELOA")) m.push_back(Glyph("test", c));
        Archive(m);
        // Connected once the archive is in place and the resets are done, so the loader's tags and
        // the frame loop reach the stage code.
        ConnectLevelStages();
    }
    void TearDown() override {
        // Runs before the resets and before FontFake::TearDown, so the lists are emptied while the
        // fixture's device is still there.
        ClearConfiguration();
        ResetLevelStages();
        ResetScreenConfig();
        ResetFrameLoop();
        PlayerList.Clear();
        ControlState = {};
        AtHome = 0;
        HighDetail = 1;
        FontFake::TearDown();
    }
    void Load() {
        DispatchScreenConfig(kConfig);
        InitStars();
        // Drops the calls and draws recorded while loading, so a test sees only what its own
        // frames draw.
        fake.Take();
        fake.litDraws.clear();
    }
    // Counting hooks for the modules a stage ticks.
    static inline int ships = 0, aliens = 0, bullets = 0, debris = 0, capsules = 0, objects = 0;
    // The counter starts at 0 and only goes up, so -1 is never met and the hook keeps returning 1.
    static inline int objectsLeaveAt = -1;  // the scene-object tick that returns 0
    static void CountingHooks() {
        ships = aliens = bullets = debris = capsules = objects = 0;
        objectsLeaveAt = -1;
        // Starts from a fresh set of hooks, so whatever ConnectLevelStages put there is replaced,
        // not only the six counters.
        LevelStageHooks h;
        h.tickShips = [] { ++ships; };
        h.updateAliens = [] { ++aliens; };
        h.updateBullets = [] { ++bullets; };
        h.updateDebris = [] { ++debris; };
        h.updateCapsules = [] { ++capsules; };
        h.tickSceneObjects = [] { return ++objects == objectsLeaveAt ? 0 : 1; };
        SetLevelStageHooks(h);
    }
    // A stage of its own, activated, with nothing in it.
    LevelStage& EmptyStage() {
        StageList.AddTail();
        StageList.current->Activate();
        return *StageList.current;
    }
    // Adds "F2 ... NORMAL"-style text to TextList.
    TextEffect& AddText(const char* letters) {
        // Needs Load to have run, since font "t" comes from kConfig.
        Font* font = FindFont("t");
        TextList.AddTail();
        TextEffect& t = *TextList.current;
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function must
        // return a reference.
        EXPECT_TRUE(t.Start(letters, font, nullptr, nullptr, nullptr, 10, 10, 0, 100000, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0));
        return t;
    }
};

TEST_F(StageFake, TheLoaderBuildsStagesWithTheirFontsTextsAndTheSceneObjects) {
    Load();
    ASSERT_EQ(StageList.count, 2);
    const LevelStage& first = *StageList.first;
    const LevelStage& second = *StageList.last;
    Font* font = FindFont("t");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(first.scoreFont, font);
    EXPECT_EQ(first.livesFont, font);
    EXPECT_EQ(first.clusterFont, nullptr) << "an unknown font name leaves the field null";
    EXPECT_EQ(first.perspective, 1);
    EXPECT_EQ(second.perspective, 0);
    // The text before the first LEVEL has no stage and is passed over.
    ASSERT_EQ(first.texts.count, 1);
    EXPECT_STREQ(first.texts.first->text, "HELLO");
    EXPECT_EQ(second.texts.count, 0);
    ASSERT_EQ(SceneObjectList.count, 1);
    EXPECT_EQ(SceneObjectList.first->model, FindModel("thing"));
    // posX is a pointer to the coordinate, so it is the value behind it that must match X="1.0".
    EXPECT_EQ(*SceneObjectList.first->posX, 1.0f);
    // star_model is used by no object, so its handle shows that the pass loads every model
    // registered by then and not just those in use.
    EXPECT_GE(RegisteredModelHandle(FindModel("star_model")), 0) << "the fonts ran the load pass";
    EXPECT_NE(LoadingFont, nullptr);
}

// A configuration without FONTS still loads its models: the pass runs at "/WAVE", or at
// the end of a text that lacks it.
TEST_F(StageFake, WithoutFontsTheLoadPassRunsAtTheEndOfTheConfiguration) {
    for (const char* end : {"</WAVE>", ""}) {
        SCOPED_TRACE(end);
        DispatchScreenConfig(std::string(R"(<WAVE><MODELS><MODEL FILE_NAME="thing.mdl"
            NAME="thing"></MODELS><OBJECT MODEL="thing" X="1.0"><LEVEL>)") +
                             end);
        EXPECT_TRUE(ModelLoadPassDone());
        ASSERT_EQ(SceneObjectList.count, 1);
        EXPECT_GE(RegisteredModelHandle(SceneObjectList.first->model), 0);
        EXPECT_EQ(LoadingFont, nullptr) << "no FONTS, no loading font";
        // Without this the second ending would add to the lists of the first, and the object count
        // of 1 would fail.
        ClearConfiguration();
    }
}

// Nameless tags in mid-text and a second FONTS section leave the rest of the configuration
// as it is written: everything after them is read, and the first section's fonts and the
// models of the one load pass stay valid.
TEST_F(StageFake, NamelessTagsAndASecondFontsSectionLeaveTheConfigurationWhole) {
    // Captured only to keep the log lines out of the test output; their text is not checked.
    testing::internal::CaptureStderr();
    DispatchScreenConfig(R"(<WAVE><>
  <MODELS><MODEL FILE_NAME="thing.mdl" NAME="thing">< ></MODELS>
  <FONTS><FONT FACE="test" SCALE="1.0" NAME="t"></FONTS>
  < >
  <FONTS><FONT FACE="test" SCALE="1.0" NAME="u"></FONTS>
  <OBJECT MODEL="thing" X="1.0">
  <LEVEL SCORE_FONT="t">
  <NEXT_CONFIG NAME="after.xml">
</WAVE>)");
    testing::internal::GetCapturedStderr();
    // NEXT_CONFIG is the last tag before the end, so its name can only arrive if the walk got past
    // all the others.
    EXPECT_EQ(NextConfigName, "after.xml") << "the walk went on past the nameless tags";
    ASSERT_EQ(StageList.count, 1);
    EXPECT_EQ(StageList.first->scoreFont, FindFont("t"));
    EXPECT_EQ(FindFont("u"), nullptr) << "the second section was left out";
    ASSERT_EQ(SceneObjectList.count, 1);
    EXPECT_GE(RegisteredModelHandle(SceneObjectList.first->model), 0);
    Font* t = FindFont("t");
    ASSERT_NE(t, nullptr);
    fake.litDraws.clear();
    t->DrawText("HE", 0, 0, 1, nullptr);
    // One draw for each of the letters H and E.
    EXPECT_EQ(fake.litDraws.size(), 2u) << "the first section's glyphs still draw";
}

// The shutdown sequence empties every list of the game in its fixed order, leaving nothing
// for static destruction.
TEST_F(StageFake, ReleasingTheGameListsEmptiesThemAll) {
    Load();
    StageList.GoHead();
    // Activation moves the stage's text into TextList, so that list has something to release as
    // well.
    StageList.current->Activate();
    ASSERT_FALSE(TextList.Empty());
    ReleaseGameLists();
    EXPECT_TRUE(StageList.Empty());
    EXPECT_TRUE(TextList.Empty());
    EXPECT_TRUE(FontList.Empty());
    EXPECT_TRUE(SceneObjectList.Empty());
    EXPECT_TRUE(GlyphTintList.Empty());
    EXPECT_TRUE(ModelColourList.Empty());
    EXPECT_TRUE(PlayerList.Empty());
    EXPECT_EQ(ModelRegistryCount, 0);
    EXPECT_EQ(LoadingFont, nullptr);
    PlayerList.AddTail();  // as the fixture expects
}

TEST_F(StageFake, TheFrameLoopRunsTheStagesInPlayOrderThroughItsHooks) {
    Load();
    const FrameLoopHooks& hooks = GetFrameLoopHooks();
    // Calling a hook that was not set would end the whole test program, so all of them are checked
    // first.
    ASSERT_TRUE(hooks.stageCount && hooks.activateFirstStage && hooks.runFirstStage &&
                hooks.runCurrentStage && hooks.firstStageHasNext && hooks.dropFirstStage &&
                hooks.clearConfiguration && hooks.rewriteTextures);
    EXPECT_EQ(hooks.stageCount(), 2);
    // Each activation raises the counter by one: from -1 to 0 for the first stage, then to 1 for
    // the second.
    LevelCounter = -1;
    hooks.activateFirstStage();
    EXPECT_EQ(LevelCounter, 0);
    EXPECT_EQ(TextList.count, 1) << "the first stage's text runs";
    FrameTicks = 4;
    EXPECT_EQ(hooks.runFirstStage(), 1);
    EXPECT_TRUE(hooks.firstStageHasNext());
    hooks.dropFirstStage();
    EXPECT_EQ(hooks.stageCount(), 1);
    // The text lives in the global TextList by now, so destroying the running stage has to empty
    // that list too.
    EXPECT_TRUE(TextList.Empty()) << "the finished stage took its texts along";
    hooks.activateFirstStage();
    EXPECT_EQ(LevelCounter, 1);
    EXPECT_FALSE(hooks.firstStageHasNext());
    // The second LEVEL has no text, and scene objects do not keep a stage alive, so its first
    // frame already ends it.
    EXPECT_EQ(hooks.runCurrentStage(), 0) << "nothing left in the last stage";
    hooks.rewriteTextures();  // colours and tints again, without a fault
}

TEST_F(StageFake, ClearingAConfigurationEmptiesItsListsSoAReloadDoesNotPileUp) {
    Load();
    StageList.GoHead();
    StageList.current->Activate();
    ASSERT_EQ(TextList.count, 1);
    // Game-wide sounds a definition set point into the sample cache, which the clear frees.
    SampleEntry sample;
    // sample lives on this test's stack. The pointers must be null again before it goes, just as
    // they must be before the real sample cache is freed.
    for (SampleEntry** sound : {&ShipSpawnSound, &CapFireSound, &SpinnersFireSound,
                                &FireballFireSound, &RailgunFireSound, &AvoidSound, &CaptureSound})
        *sound = &sample;
    ClearConfiguration();
    for (SampleEntry* sound : {ShipSpawnSound, CapFireSound, SpinnersFireSound, FireballFireSound,
                               RailgunFireSound, AvoidSound, CaptureSound})
        EXPECT_EQ(sound, nullptr) << "no game-wide sound outlives the sample cache";
    EXPECT_TRUE(StageList.Empty());
    EXPECT_TRUE(TextList.Empty());
    EXPECT_TRUE(SceneObjectList.Empty());
    EXPECT_TRUE(FontList.Empty());
    EXPECT_TRUE(GlyphTintList.Empty());
    EXPECT_EQ(LoadingFont, nullptr);
    EXPECT_EQ(ModelRegistryCount, 0);

    Load();
    // The same counts as after one load. LoadingFont is kept outside FontList, which is why a
    // single font is counted.
    EXPECT_EQ(StageList.count, 2);
    EXPECT_EQ(SceneObjectList.count, 1);
    EXPECT_EQ(FontList.count, 1);
    EXPECT_GE(RegisteredModelHandle(FindModel("thing")), 0);
}

TEST_F(StageFake, EachLogicTickRunsEveryModuleAndShipsWaitTwoThousandTicks) {
    CountingHooks();
    LevelStage& stage = EmptyStage();
    // The seven ticks raise the delay to 1996 and on to 2002. Ships are ticked only once it is
    // above 2000, which leaves two of the seven.
    ShipDelayTicks = 1995;
    FrameTicks = 7;
    stage.RunFrame();
    EXPECT_EQ(aliens, 7);
    EXPECT_EQ(bullets, 7);
    EXPECT_EQ(debris, 7);
    EXPECT_EQ(capsules, 7);
    EXPECT_EQ(objects, 7);
    EXPECT_EQ(ships, 2) << "ticks 2001 and 2002";
    EXPECT_EQ(ShipDelayTicks, 2002u);
    EXPECT_EQ(TickIndex, 7);

    // Away from home a scene object's leave action does not stop the frame.
    objects = 0;
    objectsLeaveAt = 2;
    FrameTicks = 4;
    stage.RunFrame();
    EXPECT_EQ(objects, 4);
    EXPECT_EQ(ExitRequested, 0);
}

TEST_F(StageFake, TheSceneDrawsCameraStarsListThenThePanelInsideIt) {
    Load();
    StarsShown = 1;
    ScoreShown = 1;
    PlayerList.current->score = 42;
    PlayerList.current->lives = 2;
    StageList.GoHead();
    LevelStage& stage = *StageList.current;
    // The first LEVEL asks for the perspective camera; this test wants the straight one.
    stage.perspective = 0;
    stage.Activate();
    FrameTicks = 4;
    ASSERT_EQ(stage.RunFrame(), 1) << "its text keeps it going";
    const Calls calls = fake.Take();
    // Index of the first such call, or calls.size() if there is none, which is why the assertion
    // on BeginScene compares with the size.
    const auto at = [&](const std::string& line) {
        return std::find(calls.begin(), calls.end(), line) - calls.begin();
    };
    // Index of the last such call. base() of a reverse iterator points one past the element found,
    // hence the -1.
    const auto last = [&](const std::string& line) {
        return std::find(calls.rbegin(), calls.rend(), line).base() - calls.begin() - 1;
    };
    const auto begin = at("BeginScene");
    ASSERT_LT(begin, static_cast<long>(calls.size()));
    // One draw per star. The count also ensures that the star comparisons below have something to
    // find.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "DrawIndexed lit 3 3"), kStarCount);
    EXPECT_LT(begin, at("DrawIndexed lit 3 3"));
    EXPECT_LT(last("DrawIndexed lit 3 3"), at("DrawIndexed lit 3 6")) << "stars, then the list";
    EXPECT_LT(at("DrawIndexed lit 3 6"), at("DrawIndexed lit 4 6")) << "the list, then the panel";
    EXPECT_LT(last("DrawIndexed lit 4 6"), at("EndScene"));
    EXPECT_EQ(DrawListCount, 0);
    // Score "42" (no such glyphs in the test face: nothing drawn), lives "AA" right-aligned
    // at the arena's top right, the loading glyph "A" above the arena.
    const auto quads = Drawn();
    // Looks for a quad at this position wherever it comes in the draw order. The small tolerance
    // takes up float rounding in the layout.
    const auto near = [&](float x, float y) {
        return std::any_of(quads.begin(), quads.end(), [&](const fonttest::Quad& q) {
            return std::abs(q.x - x) < 1e-3f && std::abs(q.y - y) < 1e-3f;
        });
    };
    Font* font = FindFont("t");
    // The font's box is shifted so that its lower edge lies on the arena's top edge, which puts
    // the panel just outside the arena.
    const float top = kScreenEdgeY - font->boxBottom;
    // Right-aligned: the text starts its whole width before the edge, and the box offset moves the
    // glyph quad within its cell. Two lives make "AA", so the second quad stands one letter width
    // further right.
    const float livesX = kScreenEdgeX - Font::TextWidth("AA", font) + font->boxLeft;
    EXPECT_TRUE(near(livesX, top)) << "first life";
    EXPECT_TRUE(near(livesX + Font::TextWidth("A", font), top)) << "second life";
    EXPECT_TRUE(near(0.0f, kLoadingGlyphY)) << "the loading glyph";
}

TEST_F(StageFake, APerspectiveStageTiltsTheCameraAndTheNextStageStraightensIt) {
    Load();
    StageList.GoHead();
    LevelStage& tilted = *StageList.current;
    tilted.Activate();
    FrameTicks = 4;
    AppState = APP_RUN;
    tilted.RunFrame();
    EXPECT_FLOAT_EQ(CameraMatrix.pz, -4.0f);
    EXPECT_FLOAT_EQ(CameraMatrix.py, kPerspectiveCameraY);
    // m[4] is the cosine of the tilt: about 0.707 for 45 degrees, and 1 once the camera is
    // straight again.
    EXPECT_NEAR(CameraMatrix.m[4], std::cos(3.14159265f / 4), 1e-5f);
    // The transition is added when the scene is drawn; the stage keeps its own camera.
    AppState = APP_LEAVE;
    // Only ViewCamera may contain the offset. Added to CameraMatrix, it would shift the stage's
    // own camera while the scene slides.
    TransitionOffset = 3.0f;
    tilted.RunFrame();
    EXPECT_FLOAT_EQ(CameraMatrix.py, kPerspectiveCameraY);
    EXPECT_FLOAT_EQ(ViewCamera().py, kPerspectiveCameraY + 3.0f);
    TransitionOffset = 0.0f;

    // Activation alone resets the position and the tilt; no frame of the new stage is needed.
    StageList.last->Activate();
    EXPECT_FLOAT_EQ(CameraMatrix.pz, -10.0f);
    EXPECT_FLOAT_EQ(CameraMatrix.py, 0.0f);
    EXPECT_FLOAT_EQ(CameraMatrix.m[4], 1.0f);
}

TEST_F(StageFake, AStageEndsWhenNothingIsLeftOrAKeyEndsIt) {
    Load();  // for the font
    FrameTicks = 4;
    // Each row is one frame of a fresh stage. Keys not named in a row are zero, and "keep" stands
    // for a NextConfigName the frame left alone. Most rows have a text, so that a result of 0
    // comes from the key and not from an empty stage.
    struct Row {
        const char* what;
        bool text;
        int atHome;
        std::uint32_t gameEnd;
        ControlRecord keys;
        int expected;
        const char* next;  // NextConfigName afterwards
    } rows[] = {
        {"nothing alive", false, 0, 0, {}, 0, "keep"},
        {"a text keeps it", true, 0, 0, {}, 1, "keep"},
        {"F1 at home", true, 1, 0, {.start = 1}, 0, "keep"},
        {"F1 away", true, 0, 0, {.start = 1}, 1, "keep"},
        {"a pack chosen", true, 0, 0, {.packChosen = 1}, 0, "keep"},
        {"F2 at home", true, 1, 0, {.highScores = 1}, 0, "highscores.xml"},
        {"escape away", true, 0, 0, {.escape = 1}, 0, "config.xml"},
        {"escape after the game", true, 0, 50, {.escape = 1}, 0, "highscores.xml"},
        {"fire too soon after the game", true, 0, 50, {.fire = 1}, 1, "keep"},
        {"fire later", true, 0, 50, {.fire = 1}, 0, "keep"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        StageList.Clear();
        LevelStage& stage = EmptyStage();
        if (row.text)
            AddText("HELLO");
        AtHome = row.atHome;
        GameEndTime = row.gameEnd;
        // Fire counts only after more than 3000 ticks from the end of the game at 50: 3050 is
        // exactly 3000 later and too soon, 3051 is enough.
        FrameClock = std::strcmp(row.what, "fire later") == 0 ? 3051 : 3050;
        ControlState = row.keys;
        SetNextConfigName("keep");
        EXPECT_EQ(stage.RunFrame(), row.expected);
        EXPECT_EQ(NextConfigName, row.next);
        if (std::strcmp(row.what, "fire later") == 0) {
            // The accepted press moves GameEndTime up to the current clock, so the waiting time
            // would start again from here.
            EXPECT_EQ(GameEndTime, 3051u);
        }
        // A text left over here would keep the next row's stage alive.
        TextList.Clear();
    }
}

TEST_F(StageFake, AliensAliveKeepTheStageAndInertOnesAreRemoved) {
    // Static, so that the lambdas can use them without a capture.
    static bool alive = true;
    static int removed = 0;
    LevelStageHooks h;
    h.aliensGoOn = [] { return alive; };
    h.removeAliens = [] { ++removed; };
    SetLevelStageHooks(h);
    LevelStage& stage = EmptyStage();
    FrameTicks = 4;
    EXPECT_EQ(stage.RunFrame(), 1);
    // The aliens are removed only in the frame that finds none of them going on, not in each
    // frame.
    EXPECT_EQ(removed, 0);
    alive = false;
    EXPECT_EQ(stage.RunFrame(), 0);
    EXPECT_EQ(removed, 1);
}

TEST_F(StageFake, VolumeKeysStepByTenAndRepeatAtMostEvery256Ticks) {
    // A key field of ControlRecord, the volume it changes and the values before and after. A step
    // up that would pass 100 is not taken, so 95 stays 95. A step down may land on 0, as 10 does,
    // but one that would go below gives 1: both 5 and 0 end there.
    struct Row {
        std::int32_t ControlRecord::*key;
        std::int32_t* volume;
        std::int32_t from, to;
    } rows[] = {
        {&ControlRecord::musicUp, &MusicVolume, 90, 100},
        {&ControlRecord::musicUp, &MusicVolume, 95, 95},
        {&ControlRecord::musicDown, &MusicVolume, 10, 0},
        {&ControlRecord::musicDown, &MusicVolume, 5, 1},
        {&ControlRecord::soundUp, &SoundVolume, 25, 35},
        {&ControlRecord::soundDown, &SoundVolume, 0, 1},
    };
    LevelStage& stage = EmptyStage();
    FrameTicks = 4;
    for (const Row& row : rows) {
        *row.volume = row.from;
        ControlState = {};
        ControlState.*row.key = 1;
        // 257 ticks since the last change at 0, just past the waiting time, so every row may act
        // at once.
        VolumeKeyTime = 0;
        FrameClock = 257;
        stage.RunFrame();
        EXPECT_EQ(*row.volume, row.to) << row.from;
    }
    // Held: the next change waits for more than 256 ticks.
    ControlState = {};
    ControlState.musicUp = 1;
    MusicVolume = 50;
    VolumeKeyTime = 1000;
    // 1256 - 1000 is exactly 256 and still too soon; at 1257 the step is taken and that tick
    // becomes the new start of the wait.
    FrameClock = 1256;
    stage.RunFrame();
    EXPECT_EQ(MusicVolume, 50);
    FrameClock = 1257;
    stage.RunFrame();
    EXPECT_EQ(MusicVolume, 60);
    EXPECT_EQ(VolumeKeyTime, 1257u);
}

TEST_F(StageFake, TheDifficultyKeyCyclesAtHomeAndRewritesTheDifficultyText) {
    Load();
    LevelStage& stage = EmptyStage();
    // Only this text both begins with "F2" and is long enough to hold a difficulty word at its
    // end. The other three each miss one of these.
    TextEffect& shown = AddText("F2 HELLO NORMAL");
    TextEffect& other = AddText("HELLO NORMAL");
    TextEffect& bare = AddText("F2");
    TextEffect& shortOne = AddText("F2 ON");
    FrameTicks = 4;
    // Set directly and not through the input poll, so it stays 1 and each RunFrame below sees a
    // fresh press.
    ControlState.difficulty = 1;
    stage.RunFrame();
    EXPECT_EQ(DifficultyFactor, kDifficultyNormal) << "away from home nothing changes";
    AtHome = 1;
    // Padded to six letters, the length of NORMAL, because the new word is written over the old
    // one in place and the text keeps its length.
    const char* words[] = {"HARD  ", "EASY  ", "NORMAL"};
    const float factors[] = {kDifficultyHard, kDifficultyEasy, kDifficultyNormal};
    for (int i = 0; i < 3; ++i) {
        stage.RunFrame();
        EXPECT_EQ(DifficultyFactor, factors[i]);
        EXPECT_EQ(std::string(shown.text), std::string("F2 HELLO ") + words[i]);
        // "F2 HELLO " is nine characters, spaces included, so letter 9 is the first of the word.
        // The running letters must change along with the text, or the screen would go on showing
        // the old word.
        EXPECT_EQ(shown.letters[9].glyph[0], words[i][0]);
    }
    EXPECT_STREQ(other.text, "HELLO NORMAL");
    // Texts shorter than the word are left whole, and nothing before them is written.
    EXPECT_STREQ(bare.text, "F2");
    EXPECT_STREQ(shortOne.text, "F2 ON");
    EXPECT_EQ(bare.letterCount, 2);
    EXPECT_STREQ(bare.letters[0].glyph, "F");
    EXPECT_STREQ(bare.letters[1].glyph, "2");

    // Any other factor stays, and the texts with it.
    DifficultyFactor = 2.0f;
    stage.RunFrame();
    EXPECT_EQ(DifficultyFactor, 2.0f);
    EXPECT_EQ(std::string(shown.text), "F2 HELLO NORMAL");
    ControlState = {};
}

TEST_F(StageFake, ARenderFailureIsShownOncePerConfiguration) {
    Load();
    LevelStage& stage = EmptyStage();
    FrameTicks = 4;
    // The failure stays on for the whole test, so all three frames fail, yet only the first may
    // open a box.
    fake.Fail("BeginScene");
    testing::internal::CaptureStderr();
    stage.RunFrame();
    stage.RunFrame();
    stage.RunFrame();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(boxes.size(), 1u);
    // rfind with position 0 looks only at the start, so this asks whether the message begins with
    // "Error: ".
    EXPECT_EQ(boxes[0].rfind("Error: ", 0), 0u) << boxes[0];
    EXPECT_NE(log.find("Render error"), std::string::npos) << log;
    // The next configuration shows its own first failure.
    ClearConfiguration();
    // ClearConfiguration has emptied StageList, so the old stage is gone and a new one is needed
    // for the next frame.
    LevelStage& next = EmptyStage();
    testing::internal::CaptureStderr();
    next.RunFrame();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(boxes.size(), 2u);
    fake.ClearFailures();
}

TEST_F(StageFake, ClearingAConfigurationForgetsTheGameWideSounds) {
    // Stand-ins: the pointers are only compared, never used.
    static SampleEntry samples[7];
    SampleEntry** sounds[] = {&ShipSpawnSound,    &CapFireSound,     &SpinnersFireSound,
                              &FireballFireSound, &RailgunFireSound, &AvoidSound,
                              &CaptureSound};
    // Each pointer gets an entry of its own, and none may be left set after the clear.
    for (std::size_t i = 0; i < std::size(sounds); ++i) *sounds[i] = &samples[i];
    ClearConfiguration();
    for (SampleEntry** sound : sounds) EXPECT_EQ(*sound, nullptr);
}

TEST_F(StageFake, AShardThatEndedKeepsTheStageGoing) {
    static int ended = 0;
    LevelStageHooks h;
    // Runs in each logic tick, so DebrisEndedCount holds this value when the stage decides at the
    // end of the frame whether to go on.
    h.updateDebris = [] { DebrisEndedCount = ended; };
    SetLevelStageHooks(h);
    LevelStage& stage = EmptyStage();
    FrameTicks = 4;
    ended = 1;
    // There is no text, alien or other debris here: the ended shard alone holds the stage for this
    // frame, and the next frame without one ends it.
    EXPECT_EQ(stage.RunFrame(), 1);
    ended = 0;
    EXPECT_EQ(stage.RunFrame(), 0);
}

TEST_F(StageFake, APerspectiveStageSlidesFullyOut) {
    struct VirtualClock {
        VirtualClock() { platform::EnableVirtualTime(100000); }
        // Done in the destructor, so real time comes back even when an assertion leaves the test
        // early.
        ~VirtualClock() { platform::DisableVirtualTime(); }
    } clock;
    Load();
    AppState = APP_ENTER;
    FrameTicks = 4;
    // The frame loop's own RunFrame, not the stage's: it activates the first stage and goes from
    // APP_ENTER to APP_RUN.
    RunFrame();
    ASSERT_EQ(AppState, APP_RUN);
    ASSERT_EQ(StageList.current->perspective, 1);
    AppState = APP_LEAVE;
    std::fill(std::begin(CameraHistory), std::end(CameraHistory), 5.0f);
    int frames = 0;
    // The limit of 100 frames ends the loop if the state never changes, so the frame count below
    // fails instead of the test hanging.
    while (AppState == APP_LEAVE && frames < 100) {
        RunFrame();
        ++frames;
        EXPECT_GE(TransitionOffset, 0.0f);
        EXPECT_LE(TransitionOffset, kTransitionOut);
        // The frame that ends the slide also clears the configuration, so the stage's camera is
        // checked only while the slide goes on.
        if (AppState == APP_LEAVE) {
            EXPECT_FLOAT_EQ(CameraMatrix.py, kPerspectiveCameraY);
        }
    }
    // 40 frames out (41 when the sum of the steps falls just short), three more at 16.
    EXPECT_GE(frames, 43);
    EXPECT_LE(frames, 44);
    EXPECT_TRUE(StageList.Empty()) << "the configuration was cleared";
}

TEST_F(StageFake, DestroyingAStageDrainsTheRunningScoreProcesses) {
    LevelStage& stage = EmptyStage();
    (void)stage;
    // The list is global and belongs to no single stage, so entries added here by hand stand for
    // those of the running stage.
    ScoreProcessList.AddTail();
    ScoreProcessList.AddTail();
    StageList.GoHead();
    StageList.DeleteCurrent();
    EXPECT_TRUE(ScoreProcessList.Empty());
}

TEST_F(StageFake, TheStatisticsKeyFlipsTheLineEveryFrameItIsHeld) {
    Load();
    LevelStage& stage = EmptyStage();
    FrameTicks = 4;
    // Set directly, so it reads as held in both frames; the line goes on in the first and off in
    // the second, with no wait between them.
    ControlState.statistics = 1;
    stage.RunFrame();
    EXPECT_EQ(StatsShown, 1);
    stage.RunFrame();
    EXPECT_EQ(StatsShown, 0);
    ControlState = {};
}

TEST_F(StageFake, DestroyingTheRunningStageDrainsTheGlobalTexts) {
    static int drained = 0;
    LevelStageHooks h;
    h.drainGlobalLists = [] { ++drained; };
    SetLevelStageHooks(h);
    Load();
    StageList.GoHead();
    StageList.current->Activate();
    ASSERT_EQ(TextList.count, 1);
    EXPECT_TRUE(StageList.first->texts.Empty()) << "the texts moved to the global list";
    // Loading and activating may already have called the hook, so only the increase is checked.
    const int before = drained;
    // DeleteCurrent acts on the cursor, so it is put back on the running stage first; the second
    // stage must survive, as the final count shows.
    StageList.GoHead();
    StageList.DeleteCurrent();
    EXPECT_TRUE(TextList.Empty());
    EXPECT_EQ(drained, before + 1);
    EXPECT_EQ(StageList.count, 1);
}

}  // namespace
