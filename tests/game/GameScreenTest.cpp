// The game screen: the frame's draw order and prerender through recording steps, the exit
// menu and the load list's input, format checks of the map texts, particle rectangles at
// the sheet's edge, and the panel's heart gauge and map cells.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Engine/FramesHolder.h"
#include "Engine/Graphics/Graphics.h"
#include "Engine/Input.h"
#include "Engine/Particles.h"
#include "engine/GraphicsTestSupport.h"
#include "game/Creature.h"
#include "game/EpisodeData.h"
#include "game/GameState.h"
#include "game/GameTick.h"
#include "game/Level.h"
#include "game/Panel.h"
#include "game/ScreenTestFixture.h"
#include "game/screens/GameScreen.h"
#include "game/screens/ScreenManager.h"

namespace {

std::vector<std::string> Calls;

// A screen that does nothing, for the frame that leaves the game screen.
class OtherScreen : public Screen {
public:
    void OnChar(int) override {}
    const char* GetName() override { return "OtherScreen"; }
    int InitSurface() override { return 1; }
    int ReleaseSurface() override { return 1; }
    int OnDisplay(Screen*, int) override { return 1; }
    int Run() override { return 1; }
} Other;

GameScreenSteps RecordingSteps() {
    GameScreenSteps s{};
    s.tick = [] { Calls.push_back("tick"); };
    s.effects = [] { Calls.push_back("effects"); };
    s.speechBubbles = [](Surface*) { Calls.push_back("bubbles"); };
    s.lighting = [] { Calls.push_back("lighting"); };
    s.items = [](Surface*) { Calls.push_back("items"); };
    s.lifts = [](Surface*) { Calls.push_back("lifts"); };
    s.creatures = [](Surface*) { Calls.push_back("creatures"); };
    s.particles = [](Surface*) { Calls.push_back("particles"); };
    s.projectiles = [](Surface*) { Calls.push_back("projectiles"); };
    s.floatingNumbers = [](Surface*) { Calls.push_back("numbers"); };
    s.bossBar = [](Surface*) { Calls.push_back("boss"); };
    s.overlay = [](Surface*) {
        Calls.push_back("overlay");
        return 1;
    };
    s.panel = [](Surface*) { Calls.push_back("panel"); };
    s.prerender = [] { Calls.push_back("prerender"); };
    return s;
}

class GameScreenTest : public ::testing::Test {
protected:
    gfxtest::LoggedFolder folder;

    void SetUp() override {
        ASSERT_NE(gfxtest::StartGraphics(), nullptr);
        GameState = GameStateRecord{};
        GameSubState = SubStatePlaying;
        PrerenderNeeded = 0;
        Calls.clear();
        ClearKeys();
    }
    void TearDown() override {
        CloseScreens();
        GameScreenFrame = DefaultGameScreenSteps();
        GameState = GameStateRecord{};
        GameSubState = SubStatePlaying;
        PrerenderNeeded = 0;
        ClearKeys();
        Graphics::Release();
    }
    static void ClearKeys() {
        std::memset(KeyState, 0, sizeof KeyState);
        std::memset(KeyPressed, 0, sizeof KeyPressed);
    }
    // One frame of the exit menu or list with a key pressed this frame.
    static int MenuFrameWith(int pressedKey, bool list) {
        std::memset(KeyPressed, 0, sizeof KeyPressed);
        if (pressedKey)
            KeyPressed[pressedKey] = 1;
        if (list) {
            TheGameScreen.RunSaveLoadList(BackBuffer);
            return 1;
        }
        return TheGameScreen.RunExitMenu(BackBuffer);
    }
};

TEST_F(GameScreenTest, AFrameDrawsInOrderAndPrerendersInItsFirstTwoFramesAndOnRequest) {
    SwitchToScreen(&TheGameScreen, 0);
    ASSERT_EQ(CurrentScreen(), &TheGameScreen);
    GameScreenFrame = RecordingSteps();
    const std::vector<std::string> frame = {
        "tick",      "effects",     "bubbles", "lighting", "items",   "lifts", "creatures",
        "particles", "projectiles", "numbers", "boss",     "overlay", "panel"};
    std::vector<std::string> withPrerender = frame;
    withPrerender.push_back("prerender");
    for (int i = 0; i < 3; ++i) {
        Calls.clear();
        TickScreen();
        EXPECT_EQ(Calls, i < 2 ? withPrerender : frame) << "frame " << i + 1;
    }
    PrerenderNeeded = 1;
    Calls.clear();
    TickScreen();
    EXPECT_EQ(Calls, withPrerender);
    // A tick that leaves the screen ends the frame before anything is drawn.
    GameScreenFrame.tick = [] {
        Calls.push_back("tick");
        SwitchToScreen(&Other, 0);
    };
    Calls.clear();
    EXPECT_EQ(TheGameScreen.Run(), 0);
    EXPECT_EQ(Calls, std::vector<std::string>{"tick"});
}

TEST_F(GameScreenTest, TheExitMenuWaitsNineFramesWrapsAndEscLetsGo) {
    OpenExitMenu();
    EXPECT_EQ(GameSubState, SubStateExitMenu);
    EXPECT_EQ(GameState.overlayMenuOpen, 1);
    // Enter in the first nine frames does nothing; in the tenth it chooses "No".
    for (int i = 0; i < kMenuInputPause; ++i) EXPECT_EQ(MenuFrameWith(28, false), 1);
    EXPECT_EQ(GameState.overlayMenuOpen, 1);
    EXPECT_EQ(MenuFrameWith(28, false), 1);
    EXPECT_EQ(GameState.overlayMenuOpen, 0);

    // Up from "No" wraps to "Yes", down from "Yes" wraps back to "No".
    OpenExitMenu();
    for (int i = 0; i < kMenuInputPause; ++i) MenuFrameWith(0, false);
    KeyState[200] = 0x80;
    MenuFrameWith(0, false);
    KeyState[200] = 0;
    EXPECT_EQ(TheGameScreen.menuSelection, 4);
    for (int i = 0; i < kMenuInputPause; ++i) MenuFrameWith(0, false);
    KeyState[208] = 0x80;
    MenuFrameWith(0, false);
    KeyState[208] = 0;
    EXPECT_EQ(TheGameScreen.menuSelection, 0);
    for (int i = 0; i < kMenuInputPause; ++i) MenuFrameWith(1, false);
    EXPECT_EQ(GameState.overlayMenuOpen, 1);
    MenuFrameWith(1, false);  // Esc
    EXPECT_EQ(GameState.overlayMenuOpen, 0);
    GameTick();  // the tick closes the menu
    EXPECT_EQ(GameSubState, SubStatePlaying);
}

TEST_F(GameScreenTest, AFailedLoadKeepsTheLoadListOpenAndOnlyEnterChooses) {
    testsupport::WriteFile("game1.sav", "not a save game\n");
    OpenExitMenu();
    OpenSaveLoadList(0);
    EXPECT_EQ(GameSubState, SubStateSaveLoadList);
    EXPECT_EQ(TheGameScreen.saveLoadMode, 0);
    for (int i = 0; i < kMenuInputPause; ++i) MenuFrameWith(0, true);
    // Space (the default fire key) does not choose; Enter tries slot 1, which is damaged.
    KeyState[57] = 0x80;
    MenuFrameWith(57, true);
    KeyState[57] = 0;
    MenuFrameWith(28, true);
    EXPECT_EQ(GameState.overlayMenuOpen, 1);
    EXPECT_NE(folder.log().find("game1.sav is not a valid save game"), std::string::npos);
    GameTick();
    EXPECT_EQ(GameSubState, SubStateSaveLoadList);
    MenuFrameWith(1, true);
    GameTick();
    EXPECT_EQ(GameSubState, SubStatePlaying);
}

TEST(GameScreenFormat, MapTextsAreFormatsOnlyWithExactlyTheirIntegerConversions) {
    struct Case {
        const char16_t* text;
        int count;
        bool format;
    } cases[] = {
        {u"Keys: %d of %d", 2, true},
        {u"%s of %s", 2, false},
        {u"%d of %d of %d", 2, false},
        {u"%d", 2, false},
        {u"Score %d", 1, true},
        {u"100%% %02d", 1, true},
        {u"%n", 1, false},
        {u"no conversion", 1, false},
        {u"%d%", 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTakesInts(c.text, c.count), c.format)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

TEST_F(GameScreenTest, ParticlesAtFrameZeroDrawNothingAndReadNothingOutsideTheSheet) {
    testsupport::WriteFile("Stars.bmp", screentest::SolidBmp(48, 12, 0x00FF00));
    testsupport::WriteFile("explode.pcx", screentest::SolidBmp(512, 64, 0xFF0000));
    SwitchToScreen(&TheGameScreen, 0);
    ASSERT_NE(TheGameScreen.starSheet, nullptr);
    ClearParticles();
    BackBuffer->Fill(nullptr, 0);
    Particle* star = SpawnParticle(100, 100, kParticleStar, 0);
    ASSERT_NE(star, nullptr);
    TheGameScreen.DrawParticles(BackBuffer);
    for (std::uint16_t p : BackBuffer->Pixels()) ASSERT_EQ(p, 0);
    // Frame 1 draws the sheet's first star; a big explosion piece at frame 0 its first.
    star->parameter = 1;
    SpawnParticle(300, 200, kParticleExplosion32, 0);
    TheGameScreen.DrawParticles(BackBuffer);
    const auto at = [](int x, int y) { return BackBuffer->Pixels()[y * BackBuffer->Pitch() + x]; };
    EXPECT_EQ(at(105, 105), screentest::To565(0x00FF00));
    EXPECT_EQ(at(112, 105), 0);
    EXPECT_EQ(at(330, 230), screentest::To565(0xFF0000));
    ClearParticles();
}

TEST(PanelHeart, TheDrawnHeightStaysWithinTheSprite) {
    struct Case {
        int health, maximum, h, expected;
    } cases[] = {{0, 100, 30, 0},  {50, 100, 30, 15},  {100, 100, 30, 30}, {200, 100, 30, 30},
                 {-5, 100, 30, 0}, {150, 200, 30, 22}, {10, 0, 30, 0},     {2147483647, 1, 30, 30}};
    for (const Case& c : cases)
        EXPECT_EQ(HeartFillHeight(c.health, c.maximum, c.h), c.expected)
            << c.health << "/" << c.maximum;
}

// Map cells on a 90 x 9 sheet: ten 9 x 9 sprites of distinct colours, "cell_present",
// "cell_current", "cell_key", "cell_hasbeen", "cell_teleport", then "left" and the four
// passage marks ... (the last three wall marks are missing, so no marks are drawn).
class MapCellsTest : public GameScreenTest {
protected:
    void SetUp() override {
        GameScreenTest::SetUp();
        std::string bmp = screentest::SolidBmp(90, 9, 0x000000);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 90; ++x) {
                const std::size_t at = 54 + static_cast<std::size_t>(y) * 272 + x * 3;
                bmp[at + 2] = static_cast<char>(20 + 20 * (x / 9));
            }
        testsupport::WriteFile("map/cells.bmp", bmp);
        std::string ini;
        const char* names[] = {"cell_present",  "cell_current", "cell_key", "cell_hasbeen",
                               "cell_teleport", "left",         "right",    "top",
                               "bottom",        "wall_left"};
        for (int i = 0; i < 10; ++i)
            ini += "[Sprite " + std::to_string(i + 1) + "]\nname=" + names[i] +
                   "\nrectsx=" + std::to_string(9 * i) + ",0,9,9\n";
        testsupport::WriteFile("map/cells.ini", ini);
        LoadHudSurfaces();
        ASSERT_NE(Hud.mapCells, nullptr);
        std::memset(EpisodeMapFlags, 0, sizeof EpisodeMapFlags);
        BackBuffer->Fill(nullptr, 0);
    }
    void TearDown() override {
        std::memset(EpisodeMapFlags, 0, sizeof EpisodeMapFlags);
        ReleaseHudSurfaces();
        FreeAllLevels();
        CurrentMapColumn = CurrentMapRow = 0;
        GameScreenTest::TearDown();
    }
    static int RedAt(int x, int y) {
        return BackBuffer->Pixels()[y * BackBuffer->Pitch() + x] >> 11;
    }
};

TEST_F(MapCellsTest, UnvisitedLevelsShowOnlyWithTheMapItemAndTheMiniMapStaysInsideTheMap) {
    CurrentMapColumn = 5;                  // elsewhere: no "cell_current" mark over the cells below
    EpisodeMapFlags[0] = kMapLevelExists;  // (0, 0)
    EpisodeMapFlags[79 + 39 * kMapColumns] = kMapLevelExists;  // (79, 39)
    DrawMapCells(BackBuffer, 0, 0, 1, 1, 100, 100);
    EXPECT_EQ(RedAt(104, 104), 0);  // never visited, no map item: not drawn
    GameState.hasMap = 1;
    DrawMapCells(BackBuffer, 0, 0, 1, 1, 100, 100);
    EXPECT_EQ(RedAt(104, 104), (20 >> 3));  // "cell_present"
    EXPECT_EQ(RedAt(113, 104), 0);          // (1, 0) is no level
    // Around the map's corners the window reaches outside the map: skipped there.
    BackBuffer->Fill(nullptr, 0);
    CurrentMapColumn = CurrentMapRow = 0;
    DrawMiniMap(BackBuffer, 210, 563);
    EXPECT_NE(RedAt(210, 563), 0);  // (0, 0) in the window's middle column
    CurrentMapColumn = 79;
    CurrentMapRow = 39;
    DrawMiniMap(BackBuffer, 210, 563);
    EXPECT_NE(RedAt(212, 565), 0);
}

}  // namespace
