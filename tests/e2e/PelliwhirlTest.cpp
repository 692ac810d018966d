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
    PelliwhirlRun() {
        program = KR_PELLIWHIRL;
        demoName = "pelliwhirl";
        demoMarker = "grumm.ndx";
        programInRunDir = true;
    }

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
    EXPECT_TRUE(Contains(out, "WAVE\nMUSIC\nLEVEL\nNEXT_CONFIG\n")) << out;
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
