// The game under a real X server (Xvfb) with keys sent as a player's are (xdotool, through
// the XTEST extension): through the menus onto the game screen, then the hero walks while
// the right arrow key is held. The game's own screenshots (PrintScreen) show the frames.
// Skipped where Xvfb or xdotool is not installed (scripts/install-deps.sh installs both).
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "ProgramRun.h"
#include "XServer.h"

namespace {

using e2e::B;
using e2e::CountPixels;
using e2e::G;
using e2e::R;

bool IsHeroCoat(std::uint32_t c) {
    return R(c) < 0x40 && G(c) > 0x50 && G(c) < 0x70 && B(c) > 0xB0;
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        struct stat info;
        if (!dir.empty() && stat((dir + "/" + program).c_str(), &info) == 0)
            return true;
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    }
    return false;
}

class XServerRun : public e2e::ProgramRun {
protected:
    std::unique_ptr<e2e::XServer> server;
    pid_t game = -1;

    void SetUp() override {
        if (!OnPath("Xvfb") || !OnPath("xdotool"))
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        ProgramRun::SetUp();
        server = std::make_unique<e2e::XServer>();
        ASSERT_FALSE(server->display().empty()) << "Xvfb did not start";
        env.erase("SDL_VIDEODRIVER");
        env["DISPLAY"] = server->display();
    }
    void TearDown() override {
        if (game > 0) {
            kill(game, SIGTERM);
            if (!Wait(game, std::chrono::seconds(10)))
                kill(game, SIGKILL);
        }
        server.reset();
    }

    // Starts a program found on the PATH with the test's environment and DISPLAY.
    pid_t Spawn(const std::vector<std::string>& args, const std::string& outName) {
        const std::string saved = program;
        program = "/usr/bin/env";
        const pid_t pid = Start(args, outName);
        program = saved;
        return pid;
    }
    int Xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"xdotool"};
        all.insert(all.end(), args.begin(), args.end());
        const auto status = Wait(Spawn(all, "xdotool.txt"), std::chrono::seconds(20));
        return status ? *status : -1;
    }
    // Held long enough for a frame to see it also when the machine is busy.
    void Press(const std::string& key) {
        Xdotool({"keydown", key});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Xdotool({"keyup", key});
    }
    bool PressUntil(const std::string& key, const std::string& logText) {
        for (int attempt = 0; attempt < 20; ++attempt) {
            Press(key);
            if (WaitForLog(logText, 3))
                return true;
        }
        return false;
    }
    // Waits until the log holds text (real time: the game runs at its own pace).
    bool WaitForLog(const std::string& text, int seconds = 60) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (e2e::Contains(Log(), text))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    bool WaitForFile(const std::string& name, int seconds = 30) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (testsupport::FileExists(runDir + "/" + name))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The game's PCX screenshot as a picture, through kr2data.
    platform::RgbaImage Screenshot(const std::string& pcx) {
        const std::string png = pcx + ".png";
        testsupport::RunTool(testsupport::ToolPath("kr2data"),
                             {"picture", runDir + "/" + pcx, runDir + "/" + png});
        return Capture(png);
    }
};

TEST_F(XServerRun, TheHeroWalksWhileTheRightArrowIsHeld) {
    game = Start({}, "game.txt");
    ASSERT_TRUE(WaitForLog("Screen switched to TitleScreen")) << Output("game.txt");
    // The window found first may be one that the video start replaces: focus is tried
    // again until it holds.
    bool focused = false;
    for (int attempt = 0; attempt < 20 && !focused; ++attempt) {
        focused =
            Xdotool({"search", "--sync", "--name", "Kestrunde", "windowfocus", "--sync"}) == 0;
        if (!focused)
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_TRUE(focused) << Output("xdotool.txt");
    // A busy machine runs the game slower than the clock: each key is pressed again until
    // the screen it leads to shows in the log.
    ASSERT_TRUE(PressUntil("space", "Screen switched to MenuScreen")) << Log();
    ASSERT_TRUE(PressUntil("Return", "Screen switched to EpisodeScreen")) << Log();
    // The first hero, then the first episode.
    ASSERT_TRUE(PressUntil("Return", "Game started")) << Log();
    // Fire closes the level message (a second press only strikes).
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    Press("Control_L");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    Press("Control_L");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    Press("Print");
    ASSERT_TRUE(WaitForFile("screen00.pcx"));
    Xdotool({"keydown", "Right"});
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    Press("Print");
    Xdotool({"keyup", "Right"});
    ASSERT_TRUE(WaitForFile("screen01.pcx"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    const auto before = Screenshot("screen00.pcx");
    const auto after = Screenshot("screen01.pcx");
    ASSERT_EQ(before.width, 800);
    ASSERT_EQ(after.width, 800);
    // The hero stood at the start and has walked to the right.
    const int standing = CountPixels(before, 230, 380, 320, 480, IsHeroCoat);
    EXPECT_GT(standing, 50);
    EXPECT_LT(CountPixels(after, 230, 380, 320, 480, IsHeroCoat), standing / 4);
    EXPECT_GT(CountPixels(after, 320, 380, 760, 480, IsHeroCoat), 50);
    EXPECT_NE(before.pixels, after.pixels);
}

}  // namespace
