// End-to-end runs through the title, menu, credits and options screens with scripted keys:
// screen switches from the log, settings from "Kestrunde2.ini", pixels of captured frames.
#include <set>

#include "ProgramRun.h"

namespace {

using e2e::Contains;
using e2e::CountPixels;
using e2e::IsArrow;
using e2e::IsWhite;
using e2e::IsYellow;
using e2e::PixelAt;
using e2e::Switches;

// The screens switched to, in order, from the log.
// The arrow cell of a menu row: x 268..300, y 258 + 35 row.
int ArrowPixels(const platform::RgbaImage& image, int row) {
    return CountPixels(image, 268, 258 + 35 * row, 300, 290 + 35 * row, IsArrow);
}

class ScreensRun : public e2e::ProgramRun {};

TEST_F(ScreensRun, TitleMenuWrapCreditsAndBack) {
    ASSERT_EQ(RunScript("5 capture title.png\n"
                        "10 press Space\n"
                        "25 capture menu.png\n"
                        "30 press Up\n"
                        "45 capture wrapped.png\n"
                        "50 press Down\n"
                        "65 capture wrappedback.png\n"
                        "70 press Up\n"
                        "90 press Up\n"
                        "110 press Return\n"
                        "130 capture credits.png\n"
                        "135 press Escape\n"
                        "150 capture back.png\n"
                        "160 close\n"),
              0)
        << Output();
    EXPECT_EQ(Switches(Log()), (std::vector<std::string>{"TitleScreen", "MenuScreen",
                                                         "CreditsScreen", "MenuScreen"}))
        << Log();
    // Credits return through Screen::Back, whose log lines carry no "Call ".
    EXPECT_TRUE(Contains(Log(), "\nMenuScreen::OnDisplay()\n")) << Log();

    const auto title = Capture("title.png");
    ASSERT_EQ(title.width, 800);
    // "AnyKey" in white around y 528, the version at the bottom right, and a picture that
    // is more than a few colours.
    EXPECT_GT(CountPixels(title, 300, 510, 500, 532, IsWhite), 100);
    EXPECT_GT(CountPixels(title, 735, 558, 800, 572, IsWhite), 15);
    std::set<std::uint32_t> colours;
    for (int y = 0; y < 600; y += 3)
        for (int x = 0; x < 800; x += 3) colours.insert(PixelAt(title, x, y));
    EXPECT_GT(colours.size(), 500u);

    const auto menu = Capture("menu.png");
    ASSERT_EQ(menu.width, 800);
    EXPECT_GT(ArrowPixels(menu, 0), 100);
    EXPECT_EQ(ArrowPixels(menu, 6), 0);
    for (int row = 0; row < 7; ++row)
        EXPECT_GT(CountPixels(menu, 300, 276 + 35 * row, 560, 303 + 35 * row, IsYellow), 150)
            << row;
    // Up on the first row selects the last; down there selects the first again.
    const auto wrapped = Capture("wrapped.png");
    EXPECT_EQ(ArrowPixels(wrapped, 0), 0);
    EXPECT_GT(ArrowPixels(wrapped, 6), 100);
    const auto wrappedBack = Capture("wrappedback.png");
    EXPECT_GT(ArrowPixels(wrappedBack, 0), 100);
    EXPECT_EQ(ArrowPixels(wrappedBack, 6), 0);

    // The credits: white text from (300, 100) over the menu picture, no arrow.
    const auto credits = Capture("credits.png");
    EXPECT_GT(CountPixels(credits, 300, 100, 780, 480, IsWhite), 1000);
    EXPECT_EQ(CountPixels(credits, 0, 0, 800, 600, IsYellow), 0);
    // Back on the menu: row 0 selected.
    const auto back = Capture("back.png");
    EXPECT_GT(ArrowPixels(back, 0), 100);
    EXPECT_EQ(ArrowPixels(back, 5), 0);
}

TEST_F(ScreensRun, OptionsAreSavedAndShownAgainAfterARestart) {
    const std::string toOptions =
        "10 press Space\n"
        "30 press Down\n"
        "50 press Down\n"
        "70 press Down\n"
        "90 press Return\n"
        "100 capture options.png\n";
    ASSERT_EQ(RunScript(toOptions + "110 press Left\n"    // music 50 -> 45
                                    "130 press Down\n"    // sound
                                    "150 press Left\n"    // 100 -> 95
                                    "170 press Down\n"    // detail
                                    "190 press Return\n"  // 1 -> 2
                                    "210 press Down\n"    // parent option
                                    "230 press Return\n"  // on
                                    "250 press Down\n"    // gamepad
                                    "270 press Return\n"  // on
                                    "290 press Down\n"    // left
                                    "310 press Down\n"    // right
                                    "330 press Down\n"    // up
                                    "350 press Down\n"    // down
                                    "370 press Down\n"    // jump
                                    "390 press Return\n"  // waits for a key
                                    "410 press J\n"       // jump = J (36)
                                    "420 capture bound.png\n"
                                    "430 press Down\n"    // fire
                                    "450 press Down\n"    // next
                                    "470 press Down\n"    // map
                                    "490 press Down\n"    // back
                                    "510 press Return\n"  // applies the detail level
                                    "530 close\n"),
              0)
        << Output();
    const std::string log = Log();
    EXPECT_EQ(Switches(log),
              (std::vector<std::string>{"TitleScreen", "MenuScreen", "OptionScreen", "MenuScreen"}))
        << log;
    // Leaving through "Control_Back" with a new level started Direct3D again.
    std::size_t inits = 0;
    for (auto at = log.find("Init D3D\n"); at != std::string::npos;
         at = log.find("Init D3D\n", at + 1))
        ++inits;
    EXPECT_EQ(inits, 2u) << log;
    const auto before = Capture("options.png");
    ASSERT_EQ(before.width, 800);

    const std::string expected[] = {
        "Detail level = 2\n", "Sound volume = 95\n", "Music volume = 45\n", "Parent option = 1\n",
        "gamepad = 1\n",      "jump = 36\n",         "fire = 29\n"};
    std::string ini = Ini();
    for (const std::string& line : expected) EXPECT_TRUE(Contains(ini, line)) << line << ini;

    // Again, straight to the options screen: the file keeps the values and the rows show
    // them.
    ASSERT_EQ(RunScript(toOptions + "110 close\n"), 0) << Output();
    ini = Ini();
    for (const std::string& line : expected) EXPECT_TRUE(Contains(ini, line)) << line << ini;
    const auto after = Capture("options.png");
    ASSERT_EQ(after.width, 800);
    auto differing = [&](int row) {
        int n = 0;
        for (int y = 120 + 30 * row - 20; y < 120 + 30 * row + 6; ++y)
            for (int x = 600; x < 790; ++x) n += PixelAt(before, x, y) != PixelAt(after, x, y);
        return n;
    };
    for (int row : {0, 1, 2, 3, 4, 9}) EXPECT_GT(differing(row), 30) << row;
    for (int row : {5, 6, 7, 8, 10, 11, 12}) EXPECT_EQ(differing(row), 0) << row;
    // "J" is narrower than "SPACE" in the white key column.
    auto keyPixels = [](const platform::RgbaImage& image, int row) {
        return CountPixels(image, 640, 120 + 30 * row - 20, 790, 120 + 30 * row + 6, IsWhite);
    };
    EXPECT_LT(keyPixels(after, 9), keyPixels(before, 9));
    EXPECT_GT(keyPixels(after, 9), 10);
    // The left arrow before the selected first row.
    EXPECT_GT(CountPixels(after, 560, 84, 592, 116, IsArrow), 100);
}

TEST_F(ScreensRun, ExitRowEndsTheProgramThroughTheStopOrder) {
    ASSERT_EQ(RunScript("10 press Space\n"
                        "30 press Up\n"
                        "50 press Return\n"),
              0)
        << Output();
    const std::string log = Log();
    EXPECT_TRUE(Contains(log, "Screen switched to MenuScreen\n")) << log;
    EXPECT_TRUE(Contains(log, "Config saved\nCall EngineRelease()\n")) << log;
    EXPECT_TRUE(testsupport::FileExists(runDir + "/Kestrunde2.ini"));
}

}  // namespace
