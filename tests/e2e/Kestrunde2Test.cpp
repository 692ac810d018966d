// End-to-end runs of the real Kestrunde2 program, headless, on a copy of the demo data.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>

#include "Engine/Bitmap.h"
#include "ProgramRun.h"
#include "platform/FileIO.h"
#include "platform/Png.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::WriteFile;

class Kestrunde2Run : public e2e::ProgramRun {};

using e2e::Contains;

// Equal, where '#' in the pattern stands for any digit.
bool Matches(const std::string& text, const std::string& pattern) {
    if (text.size() != pattern.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (pattern[i] == '#' ? !std::isdigit(static_cast<unsigned char>(text[i]))
                              : text[i] != pattern[i])
            return false;
    }
    return true;
}

TEST_F(Kestrunde2Run, ScriptedRunEndsCleanlyOnClose) {
    UseScript(
        "# 120 frames, then the close button\n"
        "120 capture last.png\n"
        "120 close\n");
    WriteFile(runDir + "/data.tmp", "left over");
    ASSERT_EQ(Run(), 0) << Output();

    const std::string log = Log();
    EXPECT_TRUE(Matches(log.substr(0, 49), "Log start: ##/##/#### ##:## \nGame version: 1.22\n\n"))
        << log;
    EXPECT_TRUE(Contains(log, "Config saved\nCall EngineRelease()\nReturn EngineRelease()\n"))
        << log;

    const std::string ini = Ini();
    EXPECT_EQ(ini.rfind("[Settings]\nDetail level = 1\nSound enable = 1\n", 0), 0u) << ini;
    EXPECT_TRUE(Contains(ini, "\n[Keys]\ngamepad = 0\nleft = 203\nright= 205\nup   = 200\n"))
        << ini;
    EXPECT_TRUE(Contains(ini, "map  = 15\n\n[Progress]\n")) << ini;
    EXPECT_EQ(ini.substr(ini.size() - 15), "Episode 16 = 0\n") << ini;

    EXPECT_FALSE(testsupport::FileExists(runDir + "/data.tmp"));
    auto png = platform::ReadWholeFile(runDir + "/last.png");
    ASSERT_TRUE(png);
    auto image = platform::DecodePng(*png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 800);
    EXPECT_EQ(image->height, 600);
}

TEST_F(Kestrunde2Run, LowDetailSwitchIsWrittenBack) {
    WriteFile(runDir + "/Kestrunde2.ini",
              "[Settings]\r\nDetail level = 2\r\nMusic volume = 20\r\n");
    UseScript("3 quit\n");
    ASSERT_EQ(Run({"-x", "forcedetaillevellow"}), 0) << Output();
    const std::string ini = Ini();
    EXPECT_TRUE(Contains(ini, "Detail level = 0\n")) << ini;
    EXPECT_TRUE(Contains(ini, "Music volume = 20\n")) << ini;
}

TEST_F(Kestrunde2Run, SecondCopyEndsAtOnceAndLeavesTheFirstRunning) {
    // The first copy runs in real time until it is sent SIGTERM.
    const pid_t first = Start({}, "first.txt");
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!Contains(Log(), "Game version: 1.22") && std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(waitpid(first, nullptr, WNOHANG), 0)
            << "first copy ended early: " << Output("first.txt");
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(Contains(Log(), "Game version: 1.22")) << Output("first.txt");
    const std::string logBefore = Log();

    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Wait(Start({}, "second.txt"), 30s), 0) << Output("second.txt");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 10s);
    // The second copy neither restarted nor wrote the log (the first may have added lines).
    const std::string logAfter = Log();
    EXPECT_EQ(logAfter.rfind(logBefore, 0), 0u) << logAfter;
    EXPECT_EQ(logAfter.find("Log start:", 1), std::string::npos) << logAfter;
    EXPECT_FALSE(testsupport::FileExists(runDir + "/Kestrunde2.ini"));
    EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0) << "the first copy did not survive";

    ASSERT_EQ(kill(first, SIGTERM), 0);
    EXPECT_EQ(Wait(first, 60s), 0) << Output("first.txt");
    EXPECT_TRUE(Contains(Log(), "Config saved\n"));
    EXPECT_TRUE(testsupport::FileExists(runDir + "/Kestrunde2.ini"));
}

TEST_F(Kestrunde2Run, FailedStartsReportFailure) {
    UseScript("1 dance\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(Contains(Output(), "line 1")) << Output();

    UseScript("10 close\n");
    env["SDL_VIDEODRIVER"] = "no-such-driver";
    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(Contains(Log(), "Can't create the main window")) << Log();
    EXPECT_FALSE(testsupport::FileExists(runDir + "/Kestrunde2.ini"));
}

TEST_F(Kestrunde2Run, PrintScreenWritesTheFrameThatIsPresented) {
    // On the menu, where Print Screen is no menu key: any key on the title would leave it,
    // and the switch clears the pressed keys before the screenshot looks at them.
    UseScript(
        "5 press Return\n"
        "30 press PrintScreen\n"
        "31 capture frame.png\n"
        "40 close\n");
    ASSERT_EQ(Run(), 0) << Output();
    const auto pcx = platform::ReadWholeFile(runDir + "/screen00.pcx");
    ASSERT_TRUE(pcx) << Log();
    EXPECT_FALSE(testsupport::FileExists(runDir + "/screen01.pcx"));  // one file per press
    Bitmap shot;
    ASSERT_EQ(DecodeImage(pcx->data(), pcx->size(), shot), 1);
    const auto png = platform::ReadWholeFile(runDir + "/frame.png");
    ASSERT_TRUE(png);
    const auto frame = platform::DecodePng(*png);
    ASSERT_TRUE(frame);
    ASSERT_EQ(shot.width, frame->width);
    ASSERT_EQ(shot.height, frame->height);
    ASSERT_EQ(shot.width, 800);
    // The file holds each 5-bit field as field x 8 + 7; the capture widens it by bit
    // replication. Both name the same 5-bit fields (green: its top 5 bits).
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            const std::uint32_t p = shot.Pixel32(x, y);
            const std::uint8_t* q =
                frame->pixels.data() + (static_cast<std::size_t>(y) * 800 + x) * 4;
            ASSERT_EQ(((p >> 16) & 0xFF) >> 3, q[0] >> 3u) << x << "," << y;
            ASSERT_EQ(((p >> 8) & 0xFF) >> 3, q[1] >> 3u) << x << "," << y;
            ASSERT_EQ((p & 0xFF) >> 3, q[2] >> 3u) << x << "," << y;
        }
    }
    const std::string log = Log();
    EXPECT_TRUE(Contains(log, "Graphics::Init( 800,600,16 )\n")) << log;
    EXPECT_TRUE(
        Contains(log, "Surface has been created (800x600x16bit) == 960000 bytes [system]\n"))
        << log;
}

}  // namespace
