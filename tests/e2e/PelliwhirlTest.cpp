// End-to-end runs of the real Pelliwhirl program, headless, on a copy of the demo data. The
// program works in its own folder, so it runs from a copy beside the data.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "platform/FileIO.h"
#include "support/TestSupport.h"

#ifdef KR_PELLIWHIRL

namespace {

using e2e::Contains;

class PelliwhirlRun : public e2e::ProgramRun {
protected:
    PelliwhirlRun() { UsePelliwhirl(); }

    std::vector<std::uint8_t> DisplayDat() {
        auto bytes = platform::ReadWholeFile(runDir + "/display.dat");
        return bytes ? *bytes : std::vector<std::uint8_t>{};
    }
};

TEST_F(PelliwhirlRun, ScriptedRunTakesTheWindowRunsFramesAndClosesCleanly) {
    UseScript(
        "# the settings dialog is answered for the script: the window, Play\n"
        "60 capture last.png\n"
        "120 close\n");
    ASSERT_EQ(Run(), 0) << Output();
    // The choice is remembered: driver 0, device 0, the "Window" mode 0, High Detail on.
    EXPECT_EQ(DisplayDat(),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
    const auto png = platform::ReadWholeFile(runDir + "/last.png");
    ASSERT_TRUE(png);
    auto image = platform::DecodePng(*png);
    ASSERT_TRUE(image);
}

// The home screen is drawn: the starfield, the title text and the scene object light up
// the captured frame, and the title's letters stand in its upper half.
TEST_F(PelliwhirlRun, TheHomeScreenShowsItsStarsTextAndObject) {
    UseScript(
        "90 capture home.png\n"
        "100 close\n");
    ASSERT_EQ(Run(), 0) << Output();
    const auto png = platform::ReadWholeFile(runDir + "/home.png");
    ASSERT_TRUE(png);
    auto image = platform::DecodePng(*png);
    ASSERT_TRUE(image);
    ASSERT_GT(image->width, 0);
    ASSERT_GT(image->height, 0);
    const auto pixel = [&](int x, int y) {
        return &image->pixels[(std::size_t(y) * image->width + x) * 4];
    };
    int lit = 0, yellowTop = 0;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const std::uint8_t* p = pixel(x, y);
            if (p[0] > 16 || p[1] > 16 || p[2] > 16)
                ++lit;
            // The yellow font: red and green high, blue well below them.
            if (y < image->height / 2 && p[0] > 180 && p[1] > 180 && p[2] + 40 < p[1])
                ++yellowTop;
        }
    }
    EXPECT_GT(lit, 1000) << "the frame is not black";
    EXPECT_GT(yellowTop, 50) << "the title's letters";
}

TEST_F(PelliwhirlRun, SavedSettingsAreReadAndADamagedFileIsRepaired) {
    // A short file: what it lacks keeps its start value (High Detail on).
    testsupport::WriteFile(runDir + "/display.dat",
                           std::string("\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 14));
    UseScript("10 close\n");
    ASSERT_EQ(Run(), 0) << Output();
    auto bytes = DisplayDat();
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes[12], 1);  // the short file gave no detail word

    testsupport::WriteFile(runDir + "/display.dat",
                           std::string("\x05\0\0\0\x09\0\0\0\x40\0\0\0\0\0\0\0", 16));
    ASSERT_EQ(Run(), 0) << Output();
    bytes = DisplayDat();
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes[0], 0);   // the vanished driver falls back to the first
    EXPECT_EQ(bytes[8], 0);   // the script took the window
    EXPECT_EQ(bytes[12], 0);  // High Detail off, as saved
}

TEST_F(PelliwhirlRun, AQuitRequestEndsTheRunWithZero) {
    UseScript("5 focus lost\n8 focus gained\n20 quit\n");
    ASSERT_EQ(Run(), 0) << Output();
    const std::string out = Output();
    EXPECT_TRUE(Contains(out, "PAUSED\n")) << out;
    EXPECT_TRUE(Contains(out, "RESUMED\n")) << out;
}

TEST_F(PelliwhirlRun, TheHomeConfigurationIsLoadedFromItsLevFile) {
    UseScript("30 close\n");
    ASSERT_EQ(Run(), 0) << Output();
    std::string out = Output();
    // The loader names each top-level tag it meets, in file order.
    EXPECT_TRUE(Contains(out, "WAVE\nMUSIC\nMODELS\nFONTS\nOBJECT\nLEVEL\nTEXT\nNEXT_CONFIG\n"))
        << out;
    EXPECT_FALSE(Contains(out, "Screen configuration")) << out;

    // Without the file the loader says so and the program waits, then closes cleanly.
    std::remove((runDir + "/config.xml.lev").c_str());
    ASSERT_EQ(Run(), 0) << Output();
    out = Output();
    EXPECT_TRUE(Contains(out, "Screen configuration not found: config.xml.lev")) << out;
    EXPECT_FALSE(Contains(out, "NEXT_CONFIG\n")) << out;
}

}  // namespace

#endif
