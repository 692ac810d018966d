// End-to-end runs of a game of the demo episode: from the menu through the hero and episode
// choice onto the game screen, the level message, walking, the map view, the exit menu, the
// end of the episode (by the cheat words), the completed screen and the high-score name
// entry (the Castle is the first of the demo's two episodes, so no end screen comes between).
// Screen switches from the log, the panel, the hero and the overlays from captured
// frames, the score from the table file.
#include <cstdint>

#include "ProgramRun.h"

namespace {

using e2e::B;
using e2e::Contains;
using e2e::CountPixels;
using e2e::G;
using e2e::R;
using e2e::Switches;

bool IsHeartRed(std::uint32_t c) {
    return R(c) > 0x90 && G(c) < 0x70 && B(c) < 0x70;
}
// The panel's gold digits and the mini-map's current-level frame; the hero's coat (the
// level's water is darker).
using e2e::IsGold;
using e2e::IsHeroCoat;
// The overlays' text colour 0xAF7000.
bool IsOverlayText(std::uint32_t c) {
    return R(c) > 0x98 && R(c) < 0xC0 && G(c) > 0x60 && G(c) < 0x80 && B(c) < 0x20;
}
bool IsParchment(std::uint32_t c) {
    return R(c) > 0xB0 && G(c) > 0x90 && B(c) > 0x50 && B(c) < 0xB8 && R(c) > B(c) + 0x30;
}

// Title, menu "Menu_Begin", the first hero, the first episode ("Castle"); the level message
// at the start closes with fire (Left Ctrl).
const char* const kToTheGame =
    "10 press Space\n"
    "30 press Return\n"
    "50 press Return\n"
    "80 press Return\n"
    "150 press Left Ctrl\n";

class GameRun : public e2e::ProgramRun {};

TEST_F(GameRun, PlayTheCastleFromTheMenuToTheHighScoreTable) {
    ASSERT_EQ(RunScript(std::string(kToTheGame) + "170 capture start.png\n"
                                                  "180 keydown Right\n"
                                                  "240 keyup Right\n"
                                                  "250 capture walked.png\n"
                                                  "260 press Tab\n"
                                                  "280 capture map.png\n"
                                                  "290 press Tab\n"
                                                  "310 press Escape\n"
                                                  "340 capture exit.png\n"
                                                  "350 press Escape\n"
                                                  "370 text plankwurd\n"
                                                  "380 text muzzip\n"
                                                  "480 capture completed.png\n"
                                                  "500 press Return\n"
                                                  "530 capture entry.png\n"
                                                  "560 text Gimli\n"
                                                  "570 press Return\n"
                                                  "600 capture table.png\n"
                                                  "620 close\n"),
              0)
        << Output();
    const std::string log = Log();
    EXPECT_EQ(Switches(log),
              (std::vector<std::string>{"TitleScreen", "MenuScreen", "EpisodeScreen", "LoadScreen",
                                        "GameScreen", "CompletedScreen", "ScoreScreen"}))
        << log;
    EXPECT_TRUE(Contains(log, "Game started")) << log;
    EXPECT_FALSE(Contains(log, "not started")) << log;
    EXPECT_FALSE(Contains(log, "Can't load FramesHolder")) << log;

    // The panel: the heart, one spare life and the score 0 in gold digits, the mini-map's
    // frame of the current level in its middle.
    const auto start = Capture("start.png");
    ASSERT_EQ(start.width, 800);
    EXPECT_GT(CountPixels(start, 90, 550, 114, 574, IsHeartRed), 60);
    EXPECT_GT(CountPixels(start, 112, 566, 124, 582, IsGold), 15);
    EXPECT_GT(CountPixels(start, 612, 556, 624, 572, IsGold), 15);
    EXPECT_EQ(CountPixels(start, 625, 556, 700, 572, IsGold), 0);  // one digit only
    EXPECT_GE(CountPixels(start, 212, 565, 217, 570, IsGold), 9);
    // The hero stands at the start and walks right while the key is held.
    const int before = CountPixels(start, 230, 380, 320, 480, IsHeroCoat);
    EXPECT_GT(before, 50);
    const auto walked = Capture("walked.png");
    EXPECT_LT(CountPixels(walked, 230, 380, 320, 480, IsHeroCoat), before / 4);
    EXPECT_GT(CountPixels(walked, 320, 380, 700, 480, IsHeroCoat), 50);

    // The map view and the exit menu: parchment with the overlay texts.
    const auto map = Capture("map.png");
    EXPECT_TRUE(IsParchment(e2e::PixelAt(map, 400, 400)));
    EXPECT_GT(CountPixels(map, 100, 140, 330, 170, IsOverlayText), 100);
    const auto exitMenu = Capture("exit.png");
    EXPECT_TRUE(IsParchment(e2e::PixelAt(exitMenu, 600, 250)));
    EXPECT_GT(CountPixels(exitMenu, 170, 130, 420, 360, IsOverlayText), 500);

    // The walk took the gem in the pool (50), "plankwurd" gave 10000 gold, "muzzip" ended
    // the episode: the name entry put the cheater's score in the table.
    const std::string table = testsupport::ReadFile(runDir + "/kr2.hsc");
    ASSERT_EQ(table.size(), 720u);
    EXPECT_TRUE(e2e::TableHolds(table, "Gimli", 10050));
}

// Down through the start's hole into the cellar, up its stair (the gold at its foot), along
// the ledge to the key: 10 gold and 100 for the key make a score of 110.
TEST_F(GameRun, DropIntoTheCellarClimbTheStairAndTakeTheKey) {
    ASSERT_EQ(RunScript(std::string(kToTheGame) + "210 keydown Left\n"
                                                  "245 keyup Left\n"
                                                  "340 keydown Right\n"
                                                  "343 keyup Right\n"
                                                  "350 keydown Up\n"
                                                  "470 keyup Up\n"
                                                  "475 capture climbed.png\n"
                                                  "480 keydown Right\n"
                                                  "580 keyup Right\n"
                                                  "600 capture key.png\n"
                                                  "610 close\n"),
              0)
        << Output();
    EXPECT_TRUE(Contains(Log(), "Level switched to (0,1)")) << Log();
    // At the top of the stair, beside the ledge (the stair rises from x 160 to 416).
    const auto climbed = Capture("climbed.png");
    ASSERT_EQ(climbed.width, 800);
    EXPECT_GT(CountPixels(climbed, 360, 160, 440, 260, IsHeroCoat), 50);
    EXPECT_EQ(CountPixels(climbed, 100, 380, 300, 480, IsHeroCoat), 0);
    // On the ledge where the key lay; the score shows three digits.
    const auto key = Capture("key.png");
    EXPECT_GT(CountPixels(key, 600, 160, 720, 260, IsHeroCoat), 50);
    for (int digit = 0; digit < 3; ++digit)
        EXPECT_GT(CountPixels(key, 612 + 13 * digit, 556, 624 + 13 * digit, 572, IsGold), 10)
            << digit;
    EXPECT_EQ(CountPixels(key, 651, 556, 700, 572, IsGold), 0);
}

}  // namespace
