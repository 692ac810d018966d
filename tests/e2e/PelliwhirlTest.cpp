// End-to-end runs of the real Pelliwhirl program, headless, on a copy of the demo data. The
// program works in its own folder, so it runs from a copy beside the data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

    void SetUp() override {
        e2e::ProgramRun::SetUp();
        env["PELLIWHIRL_DEBUG"] = "1";  // the debug lines the tests read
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

// Nothing of an earlier frame stays where the scene draws nothing: the stars drift down the
// screen, and a frame that kept the previous pictures would show each one as a streak.
TEST_F(PelliwhirlRun, TheHomeScreenLeavesNoTrailsInEitherDetail) {
    // White pixels with white four rows above and four below: a star is smaller than that.
    const auto streaks = [](const platform::RgbaImage& image) {
        int n = 0;
        for (int y = 4; y + 4 < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                n += e2e::IsWhite(e2e::PixelAt(image, x, y)) &&
                             e2e::IsWhite(e2e::PixelAt(image, x, y - 4)) &&
                             e2e::IsWhite(e2e::PixelAt(image, x, y + 4))
                         ? 1
                         : 0;
        return n;
    };
    for (const char detail : {'\1', '\0'}) {
        SCOPED_TRACE(detail ? "High Detail" : "low detail");
        std::string settings(16, '\0');
        settings[12] = detail;
        testsupport::WriteFile(runDir + "/display.dat", settings);
        UseScript("60 capture early.png\n150 capture late.png\n151 close\n");
        ASSERT_EQ(Run(), 0) << Output();
        for (const char* name : {"early.png", "late.png"}) {
            const platform::RgbaImage image = Capture(name);
            ASSERT_EQ(image.width, 640) << name;
            ASSERT_EQ(image.height, 480) << name << ": the window's client area";
            EXPECT_LT(streaks(image), 20) << name;
        }
    }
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
    const std::string out = Output();
    // The loader names each top-level tag it meets, in file order.
    EXPECT_TRUE(
        Contains(out, "WAVE\nMUSIC\nMODELS\nFONTS\nOBJECT\nLEVEL\nTEXT\nTEXT\nNEXT_CONFIG\n"))
        << out;
    EXPECT_FALSE(Contains(out, "Screen configuration")) << out;
}

TEST_F(PelliwhirlRun, EscapeOnTheHomeScreenEndsTheProgram) {
    UseScript("60 press Escape\n");
    ASSERT_EQ(Run(), 0) << Output();
    EXPECT_FALSE(Contains(Output(), "AddressSanitizer")) << Output();
    ASSERT_EQ(DisplayDat().size(), 16u) << "the settings are written at the end";
}

TEST_F(PelliwhirlRun, AConfigurationNameFindsItsFileWhateverTheCase) {
    namespace fs = std::filesystem;
    fs::rename(runDir + "/config.xml.lev", runDir + "/Config.XML.lev");
    UseScript("30 close\n");
    ASSERT_EQ(Run(), 0) << Output();
    const std::string out = Output();
    EXPECT_TRUE(Contains(out, "LEVEL\nTEXT\nTEXT\nNEXT_CONFIG\n")) << out;
    EXPECT_FALSE(Contains(out, "Screen configuration")) << out;
}

// Without a readable home configuration the loader says why, there is no screen to go back
// to, and the program ends by itself with a box (the script has no close).
TEST_F(PelliwhirlRun, AnUnreadableHomeConfigurationEndsTheProgramWithABox) {
    struct Case {
        const char* bytes;  // the file's content; none when null
        const char* line;
    };
    for (const Case c :
         {Case{nullptr, "Screen configuration not found: config.xml.lev"},
          Case{"QV\x01\x02garbage", "Screen configuration damaged: config.xml.lev"}}) {
        SCOPED_TRACE(c.line);
        std::remove((runDir + "/config.xml.lev").c_str());
        if (c.bytes)
            testsupport::WriteFile(runDir + "/config.xml.lev", std::string(c.bytes));
        UseScript("# no close\n");
        ASSERT_EQ(Run(), 0) << Output();
        const std::string out = Output();
        EXPECT_TRUE(Contains(out, c.line)) << out;
        EXPECT_TRUE(Contains(out, "[Program Aborting]")) << out;
        EXPECT_FALSE(Contains(out, "NEXT_CONFIG\n")) << out;
    }
}

// The first demo level played with the keys: F1 at home, F1 again on the pack table for the
// first pack, fire held while the ship sweeps left and right under the drones. Frames are
// captured every 10 frames of the wave and judged by their colours: the orange of the
// drones' explosions and the yellow of the score popups, the cyan lives glyphs at the top
// right, the grey ship in the bottom band. Fire is let go at the end so the last shots can
// leave and the wave ends; the loader then reads the second level.
TEST_F(PelliwhirlRun, TheFirstLevelIsPlayedToItsEndAndTheNextLevelFollows) {
    // The pack table comes between the home screen and the first level.
    const int o = 100;
    std::string script = "100 keydown F1\n104 keyup F1\n200 press F1\n";
    const auto at = [o](int frame) { return std::to_string(frame + o); };
    script += at(250) + " keydown Space\n" + at(1000) + " keyup Space\n";
    for (int f = 300; f < 1000; f += 260) {
        script += at(f) + " keydown Left\n" + at(f + 40) + " keyup Left\n";
        script += at(f + 60) + " keydown Right\n" + at(f + 140) + " keyup Right\n";
        script += at(f + 160) + " keydown Left\n" + at(f + 200) + " keyup Left\n";
    }
    for (int f = 200; f <= 1000; f += 10)
        script += at(f) + " capture f" + std::to_string(f) + ".png\n";
    script += at(1250) + " capture next.png\n" + at(1260) + " close\n";
    ASSERT_EQ(RunScript(script), 0) << Output();

    using namespace e2e;
    const auto isOrange = [](std::uint32_t c) {
        return R(c) > 200 && G(c) > 80 && G(c) < 190 && B(c) < 90;
    };
    const auto isCyan = [](std::uint32_t c) {
        return G(c) > 150 && B(c) > 150 && R(c) + 40 < G(c);
    };
    const auto isSoftYellow = [](std::uint32_t c) {
        return R(c) > 180 && G(c) > 180 && B(c) + 40 < G(c);
    };
    const auto isGrey = [](std::uint32_t c) {
        return R(c) > 90 && std::abs(R(c) - G(c)) < 25 && std::abs(G(c) - B(c)) < 30;
    };
    int explosions = 0, popups = 0, minShipX = 1 << 20, maxShipX = -1;
    int firstLives = -1, lastLives = -1, lastScore = 0;
    bool wasExploding = false;
    for (int f = 200; f <= 1000; f += 10) {
        const auto frame = Capture("f" + std::to_string(f) + ".png");
        ASSERT_EQ(frame.width, 640) << f;
        ASSERT_GE(frame.height, 480) << f;
        const int bottom = frame.height;
        const bool exploding = CountPixels(frame, 0, 0, 640, bottom, isOrange) > 150;
        explosions += exploding && !wasExploding ? 1 : 0;
        wasExploding = exploding;
        popups += CountPixels(frame, 0, 40, 640, 400, isSoftYellow) > 300 ? 1 : 0;
        const int lives = CountPixels(frame, 480, 0, 640, 30, isCyan);
        if (firstLives < 0)
            firstLives = lives;
        lastLives = lives;
        lastScore = CountPixels(frame, 0, 0, 160, 30, isSoftYellow);
        long sum = 0;
        int n = 0;
        for (int y = bottom * 4 / 5; y < bottom; ++y)
            for (int x = 0; x < 640; ++x)
                if (isGrey(PixelAt(frame, x, y))) {
                    sum += x;
                    ++n;
                }
        if (n > 300) {  // the ship is in the playing plane, not a speck far away
            minShipX = std::min<int>(minShipX, int(sum / n));
            maxShipX = std::max<int>(maxShipX, int(sum / n));
        }
    }
    EXPECT_GE(explosions, 4) << "drones were shot down";
    EXPECT_GE(popups, 4) << "their points popped up";
    EXPECT_GT(maxShipX - minShipX, 150) << "the ship flew in and moved";
    EXPECT_GT(firstLives, lastLives) << "a life was lost to an alien shot";
    EXPECT_GT(lastLives, 0) << "and the game goes on";
    EXPECT_GT(lastScore, 100) << "the score is shown";

    // The wave ended and the second level was loaded: its seven aliens, its title.
    const std::string out = Output();
    const std::string level1 = "SHIP\nLEVEL\nTEXT\n" + std::string("ALIEN\n") +
                               "ALIEN\nALIEN\nALIEN\nALIEN\nALIEN\nNEXT_CONFIG\n";
    const std::string level2 =
        "SHIP\nLEVEL\nTEXT\nALIEN\nALIEN\nALIEN\nALIEN\nALIEN\nALIEN\nALIEN\nNEXT_CONFIG\n";
    EXPECT_TRUE(Contains(out, level1)) << out;
    EXPECT_TRUE(Contains(out, level2)) << out;
    const auto next = Capture("next.png");
    ASSERT_EQ(next.width, 640);
    EXPECT_GT(CountPixels(next, 480, 0, 640, 30, isCyan), 0) << "the lives carry on";
    EXPECT_GT(CountPixels(next, 0, 0, 160, 30, isSoftYellow), 100) << "and so does the score";
}

// Lit glyph pixels of the high-score table's row `rank` (0..9) in the columns first to end
// (by default those that only a name longer than the default names fills, 10 to 23): the
// table is 40 columns of 0.32 arena units centred in the 640 x 480 window, row i at arena
// y 2.0 - 0.75 i.
int NameColumnPixels(const platform::RgbaImage& table, int rank, int first = 10, int end = 24) {
    const double pixelsPerUnit = 480.0 / 11.549482;
    const double y = 2.0 - 0.75 * rank;
    const int top = int(240 - (y + 0.25) * pixelsPerUnit);
    const int bottom = int(240 - (y - 0.25) * pixelsPerUnit);
    const int left = int(320 + (-6.4 + 0.32 * first) * pixelsPerUnit);
    const int right = int(320 + (-6.4 + 0.32 * end) * pixelsPerUnit);
    // The row fonts are pale tints of white glyphs; the nebula behind them is saturated.
    return e2e::CountPixels(table, left, top, right, bottom, [](std::uint32_t c) {
        return std::max({e2e::R(c), e2e::G(c), e2e::B(c)}) > 170 &&
               std::min({e2e::R(c), e2e::G(c), e2e::B(c)}) > 110;
    });
}

// The second pack played to its end: F1 at home, F2 on the pack table, fire held while the
// ship sweeps to and fro under the swarm. A killed alien drops a fireball capsule; the ship
// catches one (its word flies across the screen) and fires fireballs from then on. Then the
// ship is left to the aliens' shots until the game is over. Fire then leads to the high-score
// screen, where the name is typed and saved into "pack2.hs", and the table of pack 2 shows
// it. A second run shows the first pack's
// table from the home screen (F2): its file and its rows are as the defaults made them.
TEST_F(PelliwhirlRun, TheSecondPackIsPlayedToGameOverAndItsTableKeepsTheName) {
    const std::string name = "SWARMPILOTNUMBERONE";  // 19 characters, the longest name
    std::string script = "100 keydown F1\n104 keyup F1\n200 press F2\n300 keydown Space\n";
    script += "400 keydown Right\n445 keyup Right\n";
    for (int f = 450, k = 1; f < 1250; f += 95, ++k) {
        const char* key = k % 2 ? "Left" : "Right";
        script += std::to_string(f) + " keydown " + key + "\n" + std::to_string(f + 90) +
                  " keyup " + key + "\n";
    }
    script += "1300 keyup Space\n";
    for (int f = 400; f <= 1200; f += 20)
        script += std::to_string(f) + " capture f" + std::to_string(f) + ".png\n";
    // Ctrl fires: a shot or two while the last ship lives; once the game has been over for
    // three seconds, a press leads to the high-score screen; name entry ignores it.
    for (int f = 2150; f <= 2700; f += 25) script += std::to_string(f) + " press Left Ctrl\n";
    int f = 2750;
    for (char c : name) {
        script += std::to_string(f) + " press " + c + "\n";
        f += 2;
    }
    script += "2800 press Return\n3150 capture table.png\n3170 press Return\n3350 close\n";
    ASSERT_EQ(RunScript(script), 0) << Output();
    const std::string out = Output();
    EXPECT_TRUE(Contains(out, "PROCESS_PACKS\n")) << out;
    EXPECT_TRUE(Contains(out, "PROCESS_HIGH_SCORED\nLEVEL\nPROCESS_HIGH_SCORES_LIST\n")) << out;
    EXPECT_FALSE(Contains(out, "could not be read")) << out;

    // The catch: the power-up's word in the middle of the screen (after the wave's title has
    // gone); before it the ship's shots are pale, after it orange fireballs rise.
    using e2e::B;
    using e2e::G;
    using e2e::R;
    const auto isWord = [](std::uint32_t c) { return R(c) > 200 && G(c) > 200 && B(c) < 150; };
    const auto isFireball = [](std::uint32_t c) {
        return R(c) > 180 && G(c) > 90 && G(c) < 200 && B(c) < 100 && R(c) - G(c) > 50;
    };
    int caught = -1, firstFireballs = -1, orangeBefore = 0;
    for (int f = 400; f <= 1200; f += 20) {
        const auto frame = Capture("f" + std::to_string(f) + ".png");
        ASSERT_EQ(frame.width, 640) << f;
        const int orange = e2e::CountPixels(frame, 0, 30, 640, 420, isFireball);
        if (caught < 0 && e2e::CountPixels(frame, 100, 150, 540, 330, isWord) > 300)
            caught = f;
        if (caught < 0)
            orangeBefore = std::max(orangeBefore, orange);
        else if (firstFireballs < 0 && orange > 1200)
            firstFireballs = f;
    }
    ASSERT_GT(caught, 0) << "a capsule was caught";
    EXPECT_LT(orangeBefore, 600) << "no fireballs before the catch";
    EXPECT_GT(firstFireballs, 0) << "fireballs after the catch at frame " << caught;
    EXPECT_LT(firstFireballs, caught + 200);

    // The name stands in the second pack's file, as pwdata shows it.
    const auto scores =
        testsupport::RunTool(testsupport::ToolPath("pwdata"), {"scores", runDir + "/pack2.hs"});
    ASSERT_EQ(scores.status, 0) << scores.err;
    const auto at = scores.out.find(name);
    ASSERT_NE(at, std::string::npos) << scores.out;
    EXPECT_TRUE(scores.out.starts_with("PACK 2 HIGH SCORES\n")) << scores.out;
    const std::size_t lineStart = scores.out.rfind('\n', at) + 1;
    const int rank = std::stoi(scores.out.substr(lineStart, 4)) - 1;
    EXPECT_EQ(at - lineStart, 5u) << "the name from column 5";
    const std::string row = scores.out.substr(lineStart, scores.out.find('\n', at) - lineStart);
    EXPECT_GE(std::stoi(row.substr(37)), 1) << "the level reached, counted from the first";
    EXPECT_GE(std::stoi(row.substr(27, 10)), 3500) << "a score that earned a place";

    // The table screen of pack 2 shows the long name in its row, and only there.
    const auto table = Capture("table.png");
    ASSERT_EQ(table.width, 640);
    for (int i = 0; i < 10; ++i) {
        if (i == rank)
            EXPECT_GT(NameColumnPixels(table, i), 250) << "row " << i;
        else
            EXPECT_LT(NameColumnPixels(table, i), 60) << "row " << i;
    }

    // The first pack's file is untouched: the same defaults as another pack's.
    const std::string pack1 = testsupport::ReadFile(runDir + "/pack1.hs");
    EXPECT_EQ(pack1.size(), 280u);
    EXPECT_EQ(pack1, testsupport::ReadFile(runDir + "/pack3.hs"));
    EXPECT_EQ(pack1.find(name), std::string::npos);

    // Its table, from the home screen of a new run, shows no such name either.
    ASSERT_EQ(RunScript("100 press F2\n450 capture table1.png\n460 close\n"), 0) << Output();
    const auto table1 = Capture("table1.png");
    ASSERT_EQ(table1.width, 640);
    EXPECT_GT(NameColumnPixels(table1, 0, 0, 40), 300) << "the table is shown";
    for (int i = 0; i < 10; ++i) EXPECT_LT(NameColumnPixels(table1, i), 60) << "row " << i;
    EXPECT_EQ(testsupport::ReadFile(runDir + "/pack1.hs"), pack1);
}

}  // namespace

#endif
