/*
 * Drives the option screen frame by frame with simulated keys and checks what comes of it in the
 * settings, volumes, key bindings and drawn pixels. The fixture replaces the steps that restart
 * the graphics with ones that only write their names and arguments to a shared list, so a test can
 * compare the order of calls. ShowOptions has to run first; selecting a row and pressing a key
 * then build on the screen it opened. Since a move makes the screen ignore input for nine frames,
 * the helpers set the move counter to 10 before they send a key.
 */
#include <string>
#include <vector>

#include "Engine/Music.h"
#include "Engine/SoundBank.h"
#include "ScreenTestFixture.h"

namespace {

using namespace screentest;

// Lives outside the fixture because the lambdas below capture nothing and so could not reach a
// member. It outlasts each test, which is why SetUp empties it.
std::vector<std::string> restartCalls;

class OptionScreenTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        restartCalls.clear();
        OptionDetailRestart = DetailRestartSteps{
            [] { restartCalls.push_back("FreeLightGrid"); },
            [] { restartCalls.push_back("ReleaseFlames"); },
            [] {
                restartCalls.push_back("InitD3D");
                return 1;
            },
            [](int cell, int hardware) {
                // Arguments become part of the recorded text, so a single comparison of strings
                // such as "CreateLightGrid(8,1)" covers the order of steps and their values
                // together.
                restartCalls.push_back("CreateLightGrid(" + std::to_string(cell) + "," +
                                       std::to_string(hardware) + ")");
            },
            [](int enabled) {
                restartCalls.push_back("InitFlames(" + std::to_string(enabled) + ")");
                return 1;
            },
        };
    }
    void TearDown() override {
        // The table of steps is global: without this, later tests in the same program would go on
        // calling the recorders.
        OptionDetailRestart = DefaultDetailRestartSteps();
        ScreenFixture::TearDown();
    }
    void ShowOptions() {
        StartAtMenu();
        SwitchToScreen(&TheOptionScreen, 0);
        // A failed ASSERT here leaves only this helper; the calling test carries on.
        ASSERT_EQ(CurrentScreen(), &TheOptionScreen);
        MenuMoveCounter = 10;
    }
    // Selects a row as the player would: down from row 0 (or up, the shorter way).
    void Select(int row) {
        // Only Down is sent, and rows above the current one are reached by wrapping from 13 to 0.
        // A row outside 0 to 13 would never be met and the loop would not end.
        while (TheOptionScreen.SelectedRow() != row) {
            MenuMoveCounter = 10;
            Frame({}, {kKeyDown});
        }
        MenuMoveCounter = 10;
    }
    // One key press after the move pause.
    void Press(int key) {
        MenuMoveCounter = 10;
        Frame({key});
    }
};

TEST_F(OptionScreenTest, KeyNames) {
    // Codes without a name, as well as 0, -1 and 256, must give the dots and not read outside the
    // names. Code 0 matters most, as it marks an unbound action.
    const struct {
        int code;
        const char* name;
    } rows[] = {{1, "ESC"},      {2, "1"},       {11, "0"},         {28, "RETURN"},  {29, "LCTRL"},
                {43, "SLASH"},   {51, ", L"},    {57, "SPACE"},     {84, "OEM102"},  {85, "....."},
                {86, "....."},   {87, "F11"},    {156, "NUMENTER"}, {183, "SysReq"}, {199, "HOME"},
                {211, "DELETE"}, {212, "....."}, {255, "....."},    {0, "....."},    {-1, "....."},
                {256, "....."}};
    for (const auto& r : rows) EXPECT_STREQ(KeyName(r.code), r.name) << r.code;
}

TEST_F(OptionScreenTest, RowsWrapAndMovesPauseInputForNineFrames) {
    ShowOptions();
    Frame({}, {kKeyUp});
    EXPECT_EQ(TheOptionScreen.SelectedRow(), 13);
    MenuMoveCounter = 10;
    Frame({}, {kKeyDown});
    EXPECT_EQ(TheOptionScreen.SelectedRow(), 0);
    // In the 9 frames after the move Escape, Enter and the arrows are ignored.
    FXSetMusicVolume(50);
    // All four keys are sent in each frame, so any one that slipped through would show up as
    // another screen, row or volume. The tenth frame's Right is the first to count and takes the
    // volume from 50 to 55.
    for (int frame = 1; frame <= 9; ++frame) {
        Frame({kKeyEscape, kKeyEnter, kKeyRight, kKeyDown});
        ASSERT_EQ(CurrentScreen(), &TheOptionScreen) << frame;
        ASSERT_EQ(TheOptionScreen.SelectedRow(), 0) << frame;
    }
    EXPECT_EQ(FXGetMusicVolume(), 50);
    Frame({kKeyRight});
    EXPECT_EQ(FXGetMusicVolume(), 55);
    // Changing a value starts no pause, so Escape works on the very next frame.
    Frame({kKeyEscape});
    EXPECT_EQ(CurrentScreen(), &TheMenuScreen);
}

TEST_F(OptionScreenTest, VolumeSteps) {
    // A step is 5, and the limit is tested before the step, not after: 98 goes up to 103 and 3
    // goes down to -2, while exactly 100 and 0 stay put. Enter acts like Right.
    const struct {
        int row;
        int from;
        int key;
        int to;
    } rows[] = {
        {0, 100, kKeyRight, 100}, {0, 0, kKeyLeft, 0},   {0, 98, kKeyRight, 103},
        {0, 95, kKeyEnter, 100},  {0, 50, kKeyLeft, 45}, {0, 3, kKeyLeft, -2},
        {1, 100, kKeyRight, 100}, {1, 0, kKeyLeft, 0},   {1, 98, kKeyRight, 103},
        {1, 95, kKeyEnter, 100},  {1, 40, kKeyLeft, 35},
    };
    ShowOptions();
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "row " << r.row << " from " << r.from);
        Select(r.row);
        if (r.row == 0)
            FXSetMusicVolume(r.from);
        else
            FXSetSoundVolume(r.from);
        Press(r.key);
        EXPECT_EQ(r.row == 0 ? FXGetMusicVolume() : FXGetSoundVolume(), r.to);
    }
}

TEST_F(OptionScreenTest, DetailLevelCyclesAndIsAppliedOnlyThroughBack) {
    Settings.DetailLevel = 1;
    ShowOptions();
    Select(2);
    std::vector<int> levels;
    for (int i = 0; i < 3; ++i) {
        Press(kKeyEnter);
        levels.push_back(Settings.DetailLevel);
    }
    // Enter steps 1 to 2, wraps to 0 and returns to 1. The setting changes at each press, before
    // anything is restarted.
    EXPECT_EQ(levels, (std::vector<int>{2, 0, 1}));
    // Escape keeps the level at entry and restarts nothing.
    Press(kKeyRight);
    ASSERT_EQ(Settings.DetailLevel, 2);
    Press(kKeyEscape);
    EXPECT_EQ(CurrentScreen(), &TheMenuScreen);
    EXPECT_EQ(Settings.DetailLevel, 1);
    EXPECT_TRUE(restartCalls.empty());

    // Back with the same level restarts nothing.
    SwitchToScreen(&TheOptionScreen, 0);
    Select(13);
    Press(kKeyEnter);
    EXPECT_EQ(CurrentScreen(), &TheMenuScreen);
    EXPECT_TRUE(restartCalls.empty());

    // The rows depend on their order, because each begins at the level the one before it left: 1
    // to 2, 2 to 0, 0 to 1. Swapping them would make one press end at another level.
    const struct {
        int presses;
        int level;
        std::vector<std::string> calls;
    } rows[] = {
        {1,
         2,
         {"FreeLightGrid", "ReleaseFlames", "InitD3D", "CreateLightGrid(8,1)", "InitFlames(1)"}},
        {1,
         0,
         {"FreeLightGrid", "ReleaseFlames", "InitD3D", "CreateLightGrid(4,0)", "InitFlames(0)"}},
        {1,
         1,
         {"FreeLightGrid", "ReleaseFlames", "InitD3D", "CreateLightGrid(16,1)", "InitFlames(1)"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.level);
        restartCalls.clear();
        SwitchToScreen(&TheOptionScreen, 0);
        Select(2);
        for (int i = 0; i < r.presses; ++i) Press(kKeyEnter);
        Select(13);
        // Left on the last row leaves and applies the level just as Enter does.
        Press(kKeyLeft);
        EXPECT_EQ(CurrentScreen(), &TheMenuScreen);
        EXPECT_EQ(Settings.DetailLevel, r.level);
        EXPECT_EQ(restartCalls, r.calls);
    }
}

TEST_F(OptionScreenTest, ForcedLowDetailKeepsTheRow) {
    // Without the flag Enter would take level 0 to 1, as the cycle above shows.
    ForceLowDetail = 1;
    Settings.DetailLevel = 0;
    ShowOptions();
    Select(2);
    Press(kKeyEnter);
    Press(kKeyRight);
    EXPECT_EQ(Settings.DetailLevel, 0);
}

TEST_F(OptionScreenTest, ChildModeAndGamepadToggle) {
    ShowOptions();
    Select(3);
    Press(kKeyEnter);
    EXPECT_EQ(Settings.ChildMode, 1);
    Press(kKeyLeft);
    EXPECT_EQ(Settings.ChildMode, 0);
    Select(4);
    Press(kKeyRight);
    EXPECT_EQ(Settings.Gamepad, 1);
    // The actions now read the joystick table: button 1 is fire.
    Frame({}, {29});
    EXPECT_EQ(ActionHeld(ActionFire), 0);
    Joysticks[0].buttons[1] = 1;
    EXPECT_EQ(ActionHeld(ActionFire), 1);
}

TEST_F(OptionScreenTest, RebindingClearsTheOldUserOfTheKeyAndMovesTheAction) {
    ShowOptions();
    Select(9);  // "Control_Jump"
    Press(kKeyEnter);
    EXPECT_EQ(TheOptionScreen.WaitingRow(), 9);
    // The old key is dropped as soon as waiting begins, not when the new one arrives.
    EXPECT_EQ(Settings.KeyBindings[ActionJump].code, 0);
    // Enter while waiting keeps it waiting (it cannot be bound).
    Press(kKeyEnter);
    EXPECT_EQ(TheOptionScreen.WaitingRow(), 9);
    EXPECT_EQ(Settings.KeyBindings[ActionJump].code, 0);
    // Left control, fire's key, becomes jump's; fire is left unbound.
    Press(29);
    // 0 means that no row waits; row 0 is a volume row and takes no key, so the value is free for
    // this.
    EXPECT_EQ(TheOptionScreen.WaitingRow(), 0);
    EXPECT_EQ(Settings.KeyBindings[ActionJump].code, 29);
    EXPECT_EQ(Settings.KeyBindings[ActionJump].device, 0);
    EXPECT_EQ(Settings.KeyBindings[ActionFire].code, 0);
    EXPECT_STREQ(KeyName(Settings.KeyBindings[ActionFire].code), ".....");
    // The jump action follows the new key; the old one (Space) does nothing now.
    Frame({}, {kKeySpace});
    EXPECT_EQ(ActionHeld(ActionJump), 0);
    Frame({}, {29});
    EXPECT_EQ(ActionHeld(ActionJump), 1);
    EXPECT_EQ(ActionHeld(ActionFire), 0);

    // The key rows show the names, in white at x 640.
    Surface* s = TheOptionScreen.ScreenSurface();
    int white = 0;
    // For row 9 the band covers y 372 to 393 and x 640 to 719. Only pure white, 0xFFFF in 16-bit
    // colour, is counted.
    for (int y = 120 + 30 * 9 - 18; y < 120 + 30 * 9 + 4; ++y)
        for (int x = 640; x < 720; ++x) white += SurfacePixel(s, x, y) == 0xFFFF;
    EXPECT_GT(white, 20);

    // Escape while a row waits leaves that action unbound.
    Select(11);
    Press(kKeyEnter);
    Press(kKeyEscape);
    EXPECT_EQ(CurrentScreen(), &TheMenuScreen);
    EXPECT_EQ(Settings.KeyBindings[ActionNext].code, 0);
}

TEST_F(OptionScreenTest, ArrowPointsAtTheSelectedRowAndTurnsWhileWaiting) {
    ShowOptions();
    Select(5);
    MenuMoveCounter = 0;
    Frame();
    const int y = 84 + 30 * 5;
    // The arrow is 32 pixels wide, so 16 in from its corner is the middle, here (576, 250). The
    // pixel near its corner must match the screen behind, which shows that the arrow's background
    // is left out when it is drawn.
    EXPECT_EQ(BackPixel(560 + 16, y + 16), To565(kLeftArrowColour));
    EXPECT_EQ(BackPixel(561, y + 1), SurfacePixel(TheOptionScreen.ScreenSurface(), 561, y + 1));
    // Waiting for a key: the right arrow.
    Press(kKeyEnter);
    ASSERT_EQ(TheOptionScreen.WaitingRow(), 5);
    MenuMoveCounter = 0;
    Frame();
    EXPECT_EQ(BackPixel(560 + 16, y + 16), To565(kArrowColours[0]));
    // While a row waits, Left is taken as the key to bind and not as a command.
    Press(kKeyLeft);  // binds the left-arrow key to "Control_Left" again
    EXPECT_EQ(Settings.KeyBindings[ActionLeft].code, kKeyLeft);
    EXPECT_EQ(TheOptionScreen.LeftArrow().frameWidth, 32);
    EXPECT_EQ(TheOptionScreen.RightArrow().frameWidth, 32);
    // The help line of the selected row is drawn in the band at the bottom.
    Select(0);
    Surface* s = TheOptionScreen.ScreenSurface();
    EXPECT_GT(CountNot(s, 0, 550, 800, 600, To565(kMenuColour)), 200);
    Select(1);  // "Option_Sound_TXT" is not in the table: "###"
    // Counts the pixels that differ from the menu colour, so any drawn text raises it whatever its
    // own colour.
    const int helpPixels = CountNot(s, 0, 550, 800, 600, To565(kMenuColour));
    EXPECT_GT(helpPixels, 10);
    EXPECT_LT(helpPixels, CountNot(s, 0, 0, 800, 540, To565(kMenuColour)));
}

}  // namespace
