// The window procedure's handling of size changes in windowed mode, over a real (offscreen)
// window and the recording 3D device.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ArcadeFixture.h"
#include "arcade/App.h"
#include "platform/Window.h"

namespace {

// Sends hand-made size events straight to MainWndProc and reads the outcome from the globals, the
// recorded message boxes and the recording device's back buffer. SetUp opens the window before
// StartWindowed, which brings up the windowed mode the handler then resizes. ChoiceIsHardware
// decides whether the handler asks a question first, so a test that counts boxes sets it
// beforehand.
class WindowResize : public ArcadeFake {
protected:
    void SetUp() override {
        // SDL picks its video driver when it is initialised, so this has to come before the window
        // is opened.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ArcadeFake::SetUp();
        platform::WindowSettings settings;
        settings.title = kAppTitle;
        settings.width = kWindowedWidth;
        settings.height = kWindowedHeight;
        settings.fullscreen = false;
        settings.resizable = true;
        ASSERT_EQ(platform::OpenWindow(settings), 1) << platform::LastWindowError();
        StartWindowed(kWindowedWidth, kWindowedHeight);
        IsReady = 1;
        IsActive = 1;
    }
    void TearDown() override {
        // The window is closed last, after the base fixture has shut down what was set up over it.
        ArcadeFake::TearDown();
        platform::CloseWindow();
    }

    static platform::Event Size(int active) {
        platform::Event e;
        e.type = platform::EventType::Size;
        e.x = kWindowedWidth;
        e.y = kWindowedHeight;
        e.active = active;
        return e;
    }
};

TEST_F(WindowResize, AHardwareDeviceTakesTheWholeClientArea) {
    ChoiceIsHardware = 1;
    MainWndProc(Size(1));
    EXPECT_TRUE(ShownBoxes().empty());
    EXPECT_EQ(fake.backWidth(), kWindowedWidth);
    EXPECT_EQ(fake.backHeight(), kWindowedHeight);
    EXPECT_EQ(ScreenWidth, kWindowedWidth);
    EXPECT_EQ(FrameBuffersChanged, 1);
    EXPECT_EQ(IsReady, 1);
    EXPECT_EQ(SourceRect.right, kWindowedWidth);
    // Compares the width rather than the edges, so the window's position on the desktop does not
    // matter.
    EXPECT_EQ(WindowRect.right - WindowRect.left, kWindowedWidth);
}

TEST_F(WindowResize, ASoftwareDeviceAsksEveryTimeAndYesHalvesTheBackBuffer) {
    ChoiceIsHardware = 0;
    BoxAnswer() = platform::kIdYes;
    MainWndProc(Size(1));
    ASSERT_EQ(ShownBoxes().size(), 1u);
    EXPECT_EQ(ShownBoxes()[0].text,
              "Would you like to optimize rendering performance at the expense of visual quality?");
    EXPECT_EQ(ShownBoxes()[0].caption, "Pelliwhirl v1.51c");
    EXPECT_EQ(ShownBoxes()[0].flags & platform::kMbYesNo, platform::kMbYesNo);
    EXPECT_EQ(fake.backWidth(), kWindowedWidth / 2);
    EXPECT_EQ(fake.backHeight(), kWindowedHeight / 2);
    EXPECT_EQ(ScreenWidth, kWindowedWidth / 2);

    // The event carries the same size as before, yet the question comes again, and No brings back
    // the full size.
    BoxAnswer() = platform::kIdNo;
    MainWndProc(Size(1));
    EXPECT_EQ(ShownBoxes().size(), 2u);
    EXPECT_EQ(fake.backWidth(), kWindowedWidth);
}

TEST_F(WindowResize, AFailedSizeIsReportedAndPlayGoesOn) {
    // A hardware device is not asked about quality, so each box counted below is an error report.
    ChoiceIsHardware = 1;
    fake.Fail("CreateBackBuffer", platform::kResultOutOfMemory, 1);
    MainWndProc(Size(1));
    ASSERT_EQ(ShownBoxes().size(), 1u);
    EXPECT_EQ(ShownBoxes()[0].text,
              "Insufficient video memory available for new window size. Reverting to previous "
              "window size.");
    EXPECT_EQ(IsReady, 1);

    // With 1 above, the player is told of the return to the previous size; with 2, one box under
    // another caption appears.
    fake.Fail("CreateBackBuffer", platform::kResultOutOfMemory, 2);
    MainWndProc(Size(1));
    ASSERT_EQ(ShownBoxes().size(), 2u);
    EXPECT_EQ(ShownBoxes()[1].caption, "r3d_WindowSize");
}

TEST_F(WindowResize, AMinimisedWindowStopsFramesWithoutAResize) {
    // Drops the calls recorded during set-up, so that a CreateBackBuffer found below could only
    // come from the minimising event.
    fake.Take();
    MainWndProc(Size(0));
    EXPECT_EQ(IsActive, 0);
    EXPECT_TRUE(CallsStarting("CreateBackBuffer").empty());
    MainWndProc(Size(1));
    EXPECT_EQ(IsActive, 1);
}

}  // namespace
