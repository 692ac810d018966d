/*
 * Checks scripted input from its text to its effect: the parser alone, a session started from the
 * environment, the event pump fed by a script, and last a real SDL window on the off-screen
 * driver. Parse turns text into a script, Begin starts a session with it, and Frame drains one
 * frame, which also moves the virtual clock on. Session and hooks are process-wide, so PumpTest
 * ends the one and clears the others after each test. A hook must be installed before the frame
 * that is to use it is drained.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileIO.h"
#include "platform/Script.h"
#include "platform/Window.h"
#include "support/TestSupport.h"

namespace {

using Kind = platform::ScriptEvent::Kind;

// A parse failure is reported with the parser's own message but does not stop the test, so s comes
// back either way.
platform::Script Parse(const std::string& text) {
    platform::Script s;
    std::string error;
    EXPECT_TRUE(platform::ParseScript(text, s, error)) << error;
    return s;
}

TEST(ScriptParse, CommandsAndSettings) {
    // The script lines are not in frame order; the parsed events are sorted by frame and keep
    // script order within a frame. CRLF, empty lines, comments and leading blanks are accepted.
    platform::Script s = Parse(
        "# comment\r\n"
        "\n"
        "step 20\n"
        "start 4000000000\n"
        "  7 keydown Left Ctrl\n"
        "3 press space\n"
        "5 text  two  blanks\n"
        "5 click 10 20 right\n"
        "6 mousedown middle\n"
        "6 mouseup 2\n"
        "8 focus lost\n"
        "9 focus gained\n"
        "9 capture out dir/f.png\n"
        "10 quit\n"
        "10 close\n");
    EXPECT_EQ(s.stepMs, 20u);
    // 4000000000 is above the signed 32-bit maximum of 2147483647, so the start time has to stay
    // unsigned all the way.
    EXPECT_EQ(s.startMs, 4000000000u);
    // Eleven event lines give fourteen events. "3 press space" becomes KeyDown in frame 3 and
    // KeyUp in frame 4; "5 click 10 20 right" becomes MouseMove and MouseDown in frame 5 and
    // MouseUp in frame 6, ahead of the frame 6 lines that follow it in the script.
    struct Want {
        std::uint32_t frame;
        Kind kind;
    } want[] = {{3, Kind::KeyDown},   {4, Kind::KeyUp},       {5, Kind::Text},
                {5, Kind::MouseMove}, {5, Kind::MouseDown},   {6, Kind::MouseUp},
                {6, Kind::MouseDown}, {6, Kind::MouseUp},     {7, Kind::KeyDown},
                {8, Kind::FocusLost}, {9, Kind::FocusGained}, {9, Kind::Capture},
                {10, Kind::Quit},     {10, Kind::Close}};
    // Fatal on a mismatch, because the loop and the fixed indices below would otherwise read past
    // the end of the events.
    ASSERT_EQ(s.events.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(s.events[i].frame, want[i].frame) << i;
        EXPECT_EQ(s.events[i].kind, want[i].kind) << i;
    }
    EXPECT_EQ(s.events[0].scancode, platform::ScancodeFromName("Space"));
    // One blank separates the command from its text; the second leading blank and the double blank
    // inside belong to the text.
    EXPECT_EQ(s.events[2].text, " two  blanks");
    EXPECT_EQ(s.events[3].x, 10);
    EXPECT_EQ(s.events[3].y, 20);
    EXPECT_EQ(s.events[4].button, 3);
    // Buttons can be given by name or number: "middle" is 2 and "right" is 3.
    EXPECT_EQ(s.events[6].button, 2);
    EXPECT_EQ(s.events[8].scancode, platform::ScancodeFromName("Left Ctrl"));
    // Zero means an unknown key, so without this check two failed lookups would count as equal
    // above.
    EXPECT_NE(s.events[8].scancode, 0);
    EXPECT_EQ(s.events[11].text, "out dir/f.png");
}

TEST(ScriptParse, KeyNamesOfTheFormatDescription) {
    for (const char* name : {"Left",
                             "Right",
                             "Up",
                             "Down",
                             "Space",
                             "Return",
                             "Escape",
                             "Backspace",
                             "Tab",
                             "Left Ctrl",
                             "Left Shift",
                             "A",
                             "z",
                             "0",
                             "9",
                             "F1",
                             "F12",
                             "PrintScreen",
                             "Keypad Enter",
                             "left ctrl"}) {
        EXPECT_NE(platform::ScancodeFromName(name), 0) << name;
    }
    // Names must match in their blanks: "PrintScreen" is known, the form with a blank is not. Case
    // does not matter, as "left ctrl" above shows.
    EXPECT_EQ(platform::ScancodeFromName("Print Screen"), 0);
}

TEST(ScriptParse, ErrorsNameTheLine) {
    struct Row {
        const char* text;
        const char* line;
    } rows[] = {
        {"1 close\n2 jump\n", "line 2:"},
        {"1 keydown NoSuchKey\n", "line 1:"},
        {"x close\n", "line 1:"},
        {"\n\nstep 0\n", "line 3:"},
        {"step\n", "line 1:"},
        {"1 click 5\n", "line 1:"},
        {"1 mousedown thumb\n", "line 1:"},
        {"1 focus sideways\n", "line 1:"},
        {"1 capture\n", "line 1:"},
        {"1 report\n", "line 1:"},
        {"1 close now\n", "line 1:"},
        {"99999999999 close\n", "line 1:"},
        // The release in frame N + 1 would wrap round to frame 0, before the press.
        {"4294967295 press Space\n", "line 1:"},
        {"1 close\n4294967295 click 1 2\n", "line 2:"},
    };
    for (const Row& r : rows) {
        platform::Script s;
        std::string error;
        EXPECT_FALSE(platform::ParseScript(r.text, s, error)) << r.text;
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // message begins with the line number.
        EXPECT_EQ(error.rfind(r.line, 0), 0u) << r.text << " gave " << error;
    }
    // One frame earlier the release still fits.
    platform::Script s;
    std::string error;
    // The press is in frame 4294967294 and its release in 4294967295, the largest 32-bit frame
    // number.
    ASSERT_TRUE(platform::ParseScript("4294967294 press Space\n", s, error)) << error;
    ASSERT_EQ(s.events.size(), 2u);
    EXPECT_EQ(s.events[1].kind, platform::ScriptEvent::Kind::KeyUp);
    EXPECT_EQ(s.events[1].frame, 4294967295u);
}

// The three results are 0 when the variable is unset, -1 when the script cannot be read or parsed,
// and 1 when a session has begun. A failed start leaves no session active.
TEST(ScriptSession, FromEnvironment) {
    testsupport::TempDir dir;
    unsetenv("KR_SCRIPT");
    EXPECT_EQ(platform::BeginScriptedSessionFromEnvironment(), 0);
    EXPECT_FALSE(platform::ScriptedSessionActive());
    setenv("KR_SCRIPT", (dir / "missing.txt").c_str(), 1);
    EXPECT_EQ(platform::BeginScriptedSessionFromEnvironment(), -1);
    testsupport::WriteFile(dir / "bad.txt", "1 dance\n");
    setenv("KR_SCRIPT", (dir / "bad.txt").c_str(), 1);
    EXPECT_EQ(platform::BeginScriptedSessionFromEnvironment(), -1);
    EXPECT_FALSE(platform::ScriptedSessionActive());
    testsupport::WriteFile(dir / "good.txt", "start 777\n1 close\n");
    setenv("KR_SCRIPT", (dir / "good.txt").c_str(), 1);
    EXPECT_EQ(platform::BeginScriptedSessionFromEnvironment(), 1);
    EXPECT_TRUE(platform::ScriptedSessionActive());
    // Before a frame has ended the virtual clock still shows the script's start value.
    EXPECT_EQ(platform::TimeMs(), 777u);
    // The variable would otherwise stay set for the tests that run later in this process.
    unsetenv("KR_SCRIPT");
    platform::EndScriptedSession();
    EXPECT_FALSE(platform::VirtualTimeEnabled());
}

// The event pump without a window: scripted events go through the same translation.
class PumpTest : public ::testing::Test {
protected:
    // Runs after the test body, whose locals are gone by then. A hook that captured one of them by
    // reference must not stay installed.
    void TearDown() override {
        platform::EndScriptedSession();
        platform::SetFrameCaptureHook(nullptr);
        platform::SetStateReportHook(nullptr);
    }
    void Begin(const std::string& text) { platform::BeginScriptedSession(Parse(text)); }
    // Every event of the current frame, then ends it.
    std::vector<platform::Event> Frame() {
        std::vector<platform::Event> out;
        platform::Event e;
        while (platform::PollEvent(e)) out.push_back(e);
        return out;
    }
};

TEST_F(PumpTest, FramesAdvanceTheVirtualClock) {
    Begin("start 1000\nstep 16\n0 close\n2 quit\n");
    EXPECT_EQ(platform::ScriptFrame(), 0u);
    auto f0 = Frame();
    ASSERT_EQ(f0.size(), 1u);
    EXPECT_EQ(f0[0].type, platform::EventType::Close);
    EXPECT_EQ(platform::ScriptFrame(), 1u);
    // One frame has ended: 1000 + 1 * 16.
    EXPECT_EQ(platform::TimeMs(), 1016u);
    EXPECT_TRUE(Frame().empty());
    // Frame 1 is empty, but the quit in frame 2 is still to come, so an empty frame does not
    // finish the script.
    EXPECT_FALSE(platform::ScriptFinished());
    auto f2 = Frame();
    ASSERT_EQ(f2.size(), 1u);
    EXPECT_EQ(f2[0].type, platform::EventType::Quit);
    EXPECT_TRUE(platform::ScriptFinished());
    // Three frames have ended: 1000 + 3 * 16.
    EXPECT_EQ(platform::TimeMs(), 1048u);
    platform::WaitEvent();  // returns at once in a session
}

TEST_F(PumpTest, KeysTextAndCharacters) {
    const int ret = platform::ScancodeFromName("Return");
    const int bs = platform::ScancodeFromName("Backspace");
    const int a = platform::ScancodeFromName("A");
    Begin(
        "0 keydown Return\n"
        "0 keydown A\n"
        "0 text a\xC3\xBF\xE2\x82\xAC\xF0\x9F\x98\x80\xFF"
        "b\n"  // a, y-diaeresis, euro, emoji, bad byte, b
        "1 keyup Return\n"
        "1 press Backspace\n");
    auto f0 = Frame();
    // Return gives KeyDown and a character, A gives only KeyDown, and the text gives three
    // characters. The euro sign, the emoji and the bad byte produce no event, since only
    // characters up to 0xFF come through.
    ASSERT_EQ(f0.size(), 6u);
    EXPECT_EQ(f0[0].type, platform::EventType::KeyDown);
    EXPECT_EQ(f0[0].scancode, ret);
    EXPECT_EQ(f0[1].type, platform::EventType::Char);
    // The carriage return follows directly on its own key press, before the next key.
    EXPECT_EQ(f0[1].character, 13);
    EXPECT_EQ(f0[1].keyData & 0x80000000u, 0u);
    EXPECT_EQ(f0[2].type, platform::EventType::KeyDown);
    EXPECT_EQ(f0[2].scancode, a);
    EXPECT_EQ(f0[3].character, 'a');
    // The two bytes C3 BF decode to the single character U+00FF.
    EXPECT_EQ(f0[4].character, 0xFF);
    EXPECT_EQ(f0[5].character, 'b');
    // Both keys still count as held after the frame, because no release has been scripted yet.
    EXPECT_EQ(platform::KeyboardState()[static_cast<std::size_t>(ret)], 1);
    EXPECT_EQ(platform::KeyboardState()[static_cast<std::size_t>(a)], 1);

    auto f1 = Frame();
    // The release of Return brings no character, while Backspace brings its KeyDown and character
    // 8. The release that belongs to the press waits for the next frame.
    ASSERT_EQ(f1.size(), 3u);
    EXPECT_EQ(f1[0].type, platform::EventType::KeyUp);
    EXPECT_EQ(f1[1].type, platform::EventType::KeyDown);
    EXPECT_EQ(f1[2].character, 8);
    EXPECT_EQ(platform::KeyboardState()[static_cast<std::size_t>(ret)], 0);
    EXPECT_EQ(platform::KeyboardState()[static_cast<std::size_t>(bs)], 1);
    auto f2 = Frame();
    ASSERT_EQ(f2.size(), 1u);
    EXPECT_EQ(f2[0].type, platform::EventType::KeyUp);
    EXPECT_EQ(platform::KeyboardState()[static_cast<std::size_t>(bs)], 0);
}

TEST_F(PumpTest, LongTextArrivesWhole) {
    std::string text;
    // An SDL 2 text event holds 32 bytes with its terminator. A cut after 31 bytes would fall
    // between C3 and A4 of the eleventh pair and lose that character.
    for (int i = 0; i < 20; ++i) text += "\xC3\xA4z";  // 60 bytes, cut between characters
    Begin("0 text " + text + "\n");
    auto f0 = Frame();
    ASSERT_EQ(f0.size(), 40u);
    for (std::size_t i = 0; i < f0.size(); ++i)
        EXPECT_EQ(f0[i].character, i % 2 == 0 ? 0xE4 : 'z') << i;
}

TEST_F(PumpTest, MouseAndFocus) {
    Begin(
        "0 focus gained\n"
        "1 click 400 300\n"
        "3 focus lost\n"
        "3 focus lost\n"
        "4 focus gained\n");
    // The result is ignored, since a focus gain gives an event only if the application was
    // inactive before.
    Frame();  // the application may already count as active
    auto f1 = Frame();
    // The click's release is due one frame later, so this frame holds only the move and the press.
    ASSERT_EQ(f1.size(), 2u);
    EXPECT_EQ(f1[0].type, platform::EventType::MouseMove);
    EXPECT_EQ(f1[1].type, platform::EventType::MouseDown);
    EXPECT_EQ(f1[1].button, 1);
    EXPECT_EQ(f1[1].x, 400);
    EXPECT_EQ(f1[1].y, 300);
    // The left button is bit 0 of the mask, although its number in the event is 1.
    EXPECT_EQ(platform::GetMouseState().buttons, 1u);
    auto f2 = Frame();
    ASSERT_EQ(f2.size(), 1u);
    EXPECT_EQ(f2[0].type, platform::EventType::MouseUp);
    EXPECT_EQ(platform::GetMouseState().buttons, 0u);
    EXPECT_EQ(platform::GetMouseState().x, 400);
    // Activation is reported on changes only.
    auto f3 = Frame();
    // The second "focus lost" changes nothing and is dropped.
    ASSERT_EQ(f3.size(), 1u);
    EXPECT_EQ(f3[0].type, platform::EventType::Activate);
    EXPECT_EQ(f3[0].active, 0);
    auto f4 = Frame();
    ASSERT_EQ(f4.size(), 1u);
    EXPECT_EQ(f4[0].active, 1);
}

TEST_F(PumpTest, CaptureSavesTheHooksPictureOrBlack) {
    testsupport::TempDir dir;
    Begin("0 capture " + (dir / "black.png") + "\n" + "1 capture " + (dir / "hook.png") + "\n" +
          "2 capture " + (dir / "nothing/x.png") + "\n");
    // Frame 0 is drained before the hook exists, so its capture falls back to a black picture of
    // 800 x 600.
    Frame();
    platform::SetFrameCaptureHook([](platform::RgbaImage& out) {
        out = platform::RgbaImage{2, 1, {1, 2, 3, 255, 4, 5, 6, 128}};
        return true;
    });
    Frame();
    Frame();  // a capture that cannot be written does not stop the run

    auto black = platform::DecodePng(*platform::ReadWholeFile(dir / "black.png"));
    ASSERT_TRUE(black);
    EXPECT_EQ(black->width, 800);
    EXPECT_EQ(black->height, 600);
    for (std::size_t i = 0; i < black->pixels.size(); i += 4) {
        // The OR of the three colour channels is zero only if each of them is zero.
        ASSERT_EQ(black->pixels[i] | black->pixels[i + 1] | black->pixels[i + 2], 0) << i;
        ASSERT_EQ(black->pixels[i + 3], 255) << i;
    }
    auto hooked = platform::DecodePng(*platform::ReadWholeFile(dir / "hook.png"));
    ASSERT_TRUE(hooked);
    EXPECT_EQ(hooked->width, 2);
    // The half-transparent second pixel keeps its colour and its alpha of 128, so the picture is
    // stored without blending.
    EXPECT_EQ(hooked->pixels, (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 128}));
    EXPECT_TRUE(platform::ScriptFinished());
}

TEST_F(PumpTest, ReportsAppendTheHooksLine) {
    testsupport::TempDir dir;
    const std::string file = dir / "state.txt";
    Begin("0 report " + file + "\n2 report " + file + "\n2 report " + (dir / "nothing/x.txt") +
          "\n");
    // Without a hook the report still writes its frame number, with nothing after the colon.
    Frame();
    int calls = 0;
    // The lambda holds a reference to calls, which therefore has to outlive each frame that
    // reports.
    platform::SetStateReportHook([&] { return "calls=" + std::to_string(++calls); });
    Frame();
    Frame();  // a report that cannot be written does not stop the run
    // The second report is added after the first instead of replacing it. The hook was not asked
    // in frame 0, so the count in frame 2 is 1.
    EXPECT_EQ(testsupport::ReadFile(file), "frame 0:\nframe 2: calls=1\n");
    EXPECT_TRUE(platform::ScriptFinished());
}

// A real window on SDL's off-screen driver.
TEST(Window, OpensHeadlessAndPumps) {
    // SDL picks its video driver when video starts, so the variable has to be set before the
    // window is opened.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform::WindowSettings ws;
    ws.title = "test";
    ASSERT_EQ(platform::OpenWindow(ws), 1) << platform::LastWindowError();
    EXPECT_TRUE(platform::WindowOpen());
    EXPECT_NE(platform::NativeWindow(), nullptr);
    EXPECT_EQ(platform::WindowWidth(), 800);
    EXPECT_EQ(platform::WindowHeight(), 600);
    platform::ShowMouseCursor(false);
    platform::KeepDisplayAwake();
    platform::Event e;
    // The count bounds the loop: a pump that never ran dry would stop at 100 and fail the check
    // instead of hanging the test.
    int n = 0;
    while (platform::PollEvent(e) && n < 100) ++n;  // whatever the driver sends, it ends
    EXPECT_LT(n, 100);
    platform::ShutdownPlatform();
    EXPECT_FALSE(platform::WindowOpen());
}

TEST(Window, TheStepsOfOneResizeComeOutAsOneSizeEvent) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform::WindowSettings ws;
    ws.title = "test";
    ws.fullscreen = false;
    ws.resizable = true;
    ASSERT_EQ(platform::OpenWindow(ws), 1) << platform::LastWindowError();
    platform::Event e;
    // Events from opening the window are drained first, so that they are not counted among the
    // pushed ones.
    while (platform::PollEvent(e)) {
    }
    // Puts a window event straight into SDL's queue under the real window's id, as if the driver
    // had sent it.
    const auto push = [](Uint8 event) {
        SDL_Event s;
        SDL_zero(s);
        s.type = SDL_WINDOWEVENT;
        s.window.windowID = SDL_GetWindowID(platform::NativeWindow());
        s.window.event = event;
        SDL_PushEvent(&s);
    };
    // All seven events are queued before the first poll, which lets the pump see the steps of the
    // resize together.
    for (int i = 0; i < 5; ++i) push(SDL_WINDOWEVENT_SIZE_CHANGED);
    push(SDL_WINDOWEVENT_MINIMIZED);
    push(SDL_WINDOWEVENT_RESTORED);
    std::vector<int> sizes;  // the active flag of each Size event
    while (platform::PollEvent(e))
        if (e.type == platform::EventType::Size)
            sizes.push_back(e.active);
    // The five size changes merge into one event with flag 1, the minimise gives 0 and the restore
    // gives 1.
    EXPECT_EQ(sizes, (std::vector<int>{1, 0, 1})) << "a minimise is never merged away";
    platform::ShutdownPlatform();
}

// No SDL driver has this name, so opening fails with 0 and leaves a message. Shutting down
// afterwards must work without a window.
TEST(Window, FailureIsReported) {
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    platform::WindowSettings ws;
    EXPECT_EQ(platform::OpenWindow(ws), 0);
    EXPECT_FALSE(platform::LastWindowError().empty());
    platform::ShutdownPlatform();
    // The environment outlives the test, so a usable driver name is put back.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

}  // namespace
