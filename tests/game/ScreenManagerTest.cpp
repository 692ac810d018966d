/*
 * Checks the screen manager's switching, back, reset, input and frame handling by driving it with
 * mock screens that do nothing but record their calls. The manager's state and the call record are
 * global, so the fixture closes all screens around each test and empties the record before it. A
 * typical test switches to a few screens, clears the record, performs one operation and then
 * compares the recorded calls, the stack and Log.txt with exact expectations. The order of the
 * recorded calls matters as much as their content.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Input.h"
#include "Engine/Log.h"
#include "game/screens/ScreenManager.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

namespace {

// Shared by all mock screens, so calls made on different screens appear in one sequence. Tests
// clear it after their preparation to keep only the calls of the step under test.
std::vector<std::string> calls;

// Records every operation as "Name.Op(previous,argument)".
class MockScreen : public Screen {
public:
    explicit MockScreen(std::string name) : name_(std::move(name)) {}
    void OnChar(int c) override { calls.push_back(name_ + ".OnChar(" + std::to_string(c) + ")"); }
    const char* GetName() override { return name_.c_str(); }
    int InitSurface() override {
        calls.push_back(name_ + ".InitSurface");
        return 1;
    }
    int ReleaseSurface() override {
        calls.push_back(name_ + ".ReleaseSurface");
        return 1;
    }
    int OnDisplay(Screen* previous, int argument) override {
        // A null previous screen is written as "none", which is how the first switch appears in
        // the record.
        calls.push_back(name_ + ".OnDisplay(" + (previous ? previous->GetName() : "none") + "," +
                        std::to_string(argument) + ")");
        return 1;
    }
    int Run() override {
        // Appends the frame counter, so the record shows its value at the moment Run is entered,
        // for example "TitleScreen.Run1".
        calls.push_back(name_ + ".Run" + std::to_string(FramesShown));
        return 1;
    }

private:
    std::string name_;
};

class ScreenManagerTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Declared after dir because it needs its path; members are destroyed in reverse order, so the
    // working directory is restored before the temporary one goes.
    testsupport::ScopedChdir cd{dir.path()};
    std::unique_ptr<MockScreen> title, menu, options;

    void SetUp() override {
        CloseScreens();
        title = std::make_unique<MockScreen>("TitleScreen");
        menu = std::make_unique<MockScreen>("MenuScreen");
        options = std::make_unique<MockScreen>("OptionScreen");
        // Comes after CloseScreens, so nothing that call may record leaks into the test.
        calls.clear();
        LogStart();
    }
    void TearDown() override {
        // The manager holds plain pointers to the mocks, so it must let go of them while the
        // fixture still owns them.
        CloseScreens();
        platform::DisableVirtualTime();
    }

    // The log after its start line.
    std::string LogBody() {
        std::string log = testsupport::ReadFile(dir / "Log.txt");
        // Without a newline, find returns npos, adding 1 wraps to 0, and the whole text is
        // returned.
        return log.substr(log.find('\n') + 1);
    }
    // Lists the screens to go back to, oldest first. The current screen is not among them.
    std::vector<Screen*> Stack() {
        std::vector<Screen*> s;
        for (int i = 0; i < ScreenStackTop(); ++i) s.push_back(ScreenStackEntry(i));
        return s;
    }
};

TEST_F(ScreenManagerTest, FirstSwitchPushesNone) {
    SwitchToScreen(title.get(), 7);
    EXPECT_EQ(CurrentScreen(), title.get());
    EXPECT_EQ(Stack(), std::vector<Screen*>{nullptr});
    EXPECT_EQ(calls, (std::vector<std::string>{"TitleScreen.OnDisplay(none,7)",
                                               "TitleScreen.InitSurface"}));
    EXPECT_EQ(LogBody(),
              "Call TitleScreen::OnDisplay()\n"
              "Call TitleScreen::InitSurface()\n"
              "Screen switched to TitleScreen\n\n");
}

TEST_F(ScreenManagerTest, ForwardAndBack) {
    SwitchToScreen(title.get(), 0);
    SwitchToScreen(menu.get(), 0);
    SwitchToScreen(options.get(), 3);
    calls.clear();
    // Starts the log afresh, so LogBody holds only what Back writes.
    LogStart();
    // Nonzero values, so the zeros expected below prove that Back resets the screen being left.
    options->FramesShown = 9;
    options->LastCharTime = 5;
    ASSERT_EQ(options->Back(4), 1);

    EXPECT_EQ(CurrentScreen(), menu.get());
    EXPECT_EQ(Stack(), (std::vector<Screen*>{nullptr, title.get()}));
    EXPECT_EQ(calls, (std::vector<std::string>{"OptionScreen.ReleaseSurface",
                                               "MenuScreen.OnDisplay(OptionScreen,4)",
                                               "MenuScreen.InitSurface"}));
    EXPECT_EQ(options->FramesShown, 0);
    EXPECT_EQ(options->LastCharTime, 0u);
    EXPECT_EQ(LogBody(),
              "MenuScreen::OnDisplay()\n"
              "MenuScreen::InitSurface()\n"
              "Screen switched to MenuScreen\n");
}

TEST_F(ScreenManagerTest, ShowReleasesThePreviousScreenFirst) {
    SwitchToScreen(title.get(), 0);
    title->FramesShown = 4;
    menu->FramesShown = 8;
    menu->LastCharTime = 8;
    calls.clear();
    SwitchToScreen(menu.get(), 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"TitleScreen.ReleaseSurface",
                                               "MenuScreen.OnDisplay(TitleScreen,2)",
                                               "MenuScreen.InitSurface"}));
    EXPECT_EQ(menu->FramesShown, 0);
    EXPECT_EQ(menu->LastCharTime, 0u);
    // A forward switch resets the counters of the screen being entered; the one being left keeps
    // its own.
    EXPECT_EQ(title->FramesShown, 4);
}

TEST_F(ScreenManagerTest, SwitchToTheCurrentScreenOnlyClearsTheInput) {
    SwitchToScreen(title.get(), 0);
    calls.clear();
    KeyPressed[28] = 1;
    KeyPressed[0xB7] = 1;
    Joysticks[0].buttons[1] = 1;
    Joysticks[1].buttons[3] = 1;
    SwitchToScreen(title.get(), 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(ScreenStackTop(), 1);
    EXPECT_EQ(KeyPressed[28], 0);
    EXPECT_EQ(KeyPressed[0xB7], 0);
    EXPECT_EQ(Joysticks[0].buttons[1], 0);
    EXPECT_EQ(Joysticks[1].buttons[3], 0);
}

TEST_F(ScreenManagerTest, BackAndResetKeepTheInput) {
    SwitchToScreen(title.get(), 0);
    SwitchToScreen(menu.get(), 0);
    KeyPressed[57] = 1;
    Joysticks[0].buttons[0] = 1;
    menu->Back(0);
    EXPECT_EQ(KeyPressed[57], 1);
    EXPECT_EQ(Joysticks[0].buttons[0], 1);
    SwitchToScreen(menu.get(), 0);
    SwitchToScreen(options.get(), 0);
    // Set again after the two switches, because SwitchToScreen can clear both arrays.
    KeyPressed[57] = 1;
    Joysticks[0].buttons[0] = 1;
    ResetToRootScreen();
    EXPECT_EQ(KeyPressed[57], 1);
    EXPECT_EQ(Joysticks[0].buttons[0], 1);
    // The input arrays are global, so the values set here must not remain for later tests.
    ClearPressedKeys();
    ClearJoystickButtons();
}

TEST_F(ScreenManagerTest, ResetToRootFromDepth) {
    MockScreen a("A"), b("B");
    SwitchToScreen(title.get(), 0);
    SwitchToScreen(menu.get(), 0);
    SwitchToScreen(options.get(), 0);
    SwitchToScreen(&a, 0);
    SwitchToScreen(&b, 0);
    // The five entries are none, title, menu, options and A; B is current and therefore not
    // counted.
    ASSERT_EQ(ScreenStackTop(), 5);
    title->FramesShown = 11;
    title->LastCharTime = 12;
    calls.clear();
    LogStart();
    ResetToRootScreen();
    EXPECT_EQ(CurrentScreen(), title.get());
    EXPECT_EQ(Stack(), std::vector<Screen*>{nullptr});
    // A reset calls InitSurface before OnDisplay, the reverse of a switch, and also releases the
    // title before initialising it. The title sees B, the screen that was current, as its
    // predecessor.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"B.ReleaseSurface", "TitleScreen.ReleaseSurface",
                                        "TitleScreen.InitSurface", "TitleScreen.OnDisplay(B,0)"}));
    EXPECT_EQ(title->FramesShown, 0);
    EXPECT_EQ(title->LastCharTime, 0u);
    EXPECT_EQ(LogBody(),
              "TitleScreen::InitSurface()\n"
              "TitleScreen::OnDisplay()\n"
              "Screen switched to TitleScreen\n");
    // A new forward move starts from the title again.
    SwitchToScreen(menu.get(), 0);
    EXPECT_EQ(Stack(), (std::vector<Screen*>{nullptr, title.get()}));
}

TEST_F(ScreenManagerTest, UnguardedMovesAreRefused) {
    // Back from the first screen would return to "none"; a reset needs a root.
    SwitchToScreen(title.get(), 0);
    calls.clear();
    title->Back(0);
    ResetToRootScreen();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(CurrentScreen(), title.get());
    EXPECT_EQ(ScreenStackTop(), 1);
    const std::string log = LogBody();
    EXPECT_NE(log.find("Screen stack empty"), std::string::npos);
    EXPECT_NE(log.find("No root screen"), std::string::npos);
}

TEST_F(ScreenManagerTest, FullStackKeepsNoneAndTheTitle) {
    // Twenty forward moves alternating between menu and options, as episode restarts do.
    SwitchToScreen(title.get(), 0);
    // With the title's own switch this makes 21 pushes. The last move, i = 19, leaves options
    // current and menu as the newest entry.
    for (int i = 0; i < 20; ++i) SwitchToScreen(i % 2 == 0 ? menu.get() : options.get(), 0);
    ASSERT_EQ(ScreenStackTop(), kScreenStackSize);
    EXPECT_EQ(ScreenStackEntry(0), nullptr);
    EXPECT_EQ(ScreenStackEntry(1), title.get());
    // The newest entries are the most recent screens, alternating.
    EXPECT_EQ(ScreenStackEntry(15), menu.get());
    EXPECT_EQ(ScreenStackEntry(14), options.get());
    EXPECT_NE(LogBody().find("Screen stack full, dropping "), std::string::npos);
    // Back walks down to the title and stops there.
    Screen* s = CurrentScreen();
    // Each Back removes one entry, so 15 of them take the stack from 16 entries to 1.
    for (int i = 0; i < 15; ++i) {
        s->Back(0);
        s = CurrentScreen();
    }
    EXPECT_EQ(CurrentScreen(), title.get());
    EXPECT_EQ(ScreenStackTop(), 1);
}

TEST_F(ScreenManagerTest, CharactersReachTheCurrentScreenOnKeyDown) {
    platform::EnableVirtualTime(123456);
    DispatchChar('a', 0);  // no screen yet: nothing happens
    SwitchToScreen(title.get(), 0);
    calls.clear();
    // The top bit of the second argument marks a key going up, so neither OnChar nor LastCharTime
    // is touched.
    DispatchChar('x', 0x80000000u);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(title->LastCharTime, 0u);
    DispatchChar(0xE9, 0x00000001u);
    // 0xE9 must arrive as 233, not as a negative number from a signed char.
    EXPECT_EQ(calls, std::vector<std::string>{"TitleScreen.OnChar(233)"});
    EXPECT_EQ(title->LastCharTime, 123456u);
}

TEST_F(ScreenManagerTest, TickActivateAndClose) {
    TickScreen();  // no screen: nothing
    SwitchToScreen(title.get(), 0);
    calls.clear();
    TickScreen();
    TickScreen();
    SetScreenActive(0);
    SetScreenActive(1);
    CloseScreens();
    TickScreen();
    // The counter is already 1 in the first Run. Deactivating and reactivating releases and
    // initialises the surface without another OnDisplay, and the tick after closing adds nothing.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "TitleScreen.Run1", "TitleScreen.Run2", "TitleScreen.ReleaseSurface",
                         "TitleScreen.InitSurface", "TitleScreen.ReleaseSurface"}));
    EXPECT_EQ(CurrentScreen(), nullptr);
}

// With an argument of 10 the value falls from 10 at frame 0 to 0 at frame 10 and is back at 10 at
// frame 20; frame 13 gives 3.
TEST_F(ScreenManagerTest, OscillateIsATriangleWave) {
    std::vector<int> got;
    for (int f = 0; f <= 20; ++f) {
        title->FramesShown = f;
        got.push_back(title->Oscillate(10));
    }
    const std::vector<int> expected = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                       1,  2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(got, expected);
}

}  // namespace
