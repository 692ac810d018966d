// End-to-end run from the menu's first row through the hero choice and the episode list
// and back: screen switches from the log, pointer, texts and preview from captured frames.
#include "ProgramRun.h"

namespace {

using e2e::B;
using e2e::Contains;
using e2e::CountPixels;
using e2e::G;
using e2e::IsArrow;
using e2e::IsGreen;
using e2e::PixelAt;
using e2e::R;

// "Back" in 0xFF8AFF.
bool IsPink(std::uint32_t c) {
    return R(c) > 0xF0 && G(c) > 0x78 && G(c) < 0x9C && B(c) > 0xF0;
}

class EpisodeSelectRun : public e2e::ProgramRun {};

TEST_F(EpisodeSelectRun, MenuToHeroChoiceToEpisodeListAndBack) {
    ASSERT_EQ(RunScript("10 press Space\n"
                        "30 press Return\n"
                        "50 capture hero1.png\n"
                        "55 press Right\n"
                        "70 capture hero2.png\n"
                        "75 press Return\n"
                        "95 capture list.png\n"
                        "100 press Down\n"
                        "120 press Down\n"
                        "140 capture back.png\n"
                        "145 press Return\n"
                        "165 capture menu.png\n"
                        "170 close\n"),
              0)
        << Output();
    const std::string mark = "Screen switched to ";
    std::vector<std::string> switches;
    for (auto at = Log().find(mark); at != std::string::npos; at = Log().find(mark, at + 1)) {
        const auto start = at + mark.size();
        switches.push_back(Log().substr(start, Log().find('\n', start) - start));
    }
    EXPECT_EQ(switches, (std::vector<std::string>{"TitleScreen", "MenuScreen", "EpisodeScreen",
                                                  "MenuScreen"}))
        << Log();
    EXPECT_FALSE(Contains(Log(), "Load game episode")) << Log();

    // The hero pointer under the first portrait, then under the second.
    const auto hero1 = Capture("hero1.png");
    ASSERT_EQ(hero1.width, 800);
    EXPECT_GT(CountPixels(hero1, 230, 450, 262, 482, IsArrow), 50);
    EXPECT_EQ(CountPixels(hero1, 480, 450, 512, 482, IsArrow), 0);
    const auto hero2 = Capture("hero2.png");
    EXPECT_EQ(CountPixels(hero2, 230, 450, 262, 482, IsArrow), 0);
    EXPECT_GT(CountPixels(hero2, 480, 450, 512, 482, IsArrow), 50);

    // The list: the two unfinished episodes in green, "Back" in pink below them, the pointer
    // on the first row and its preview in the frame.
    const auto list = Capture("list.png");
    EXPECT_GT(CountPixels(list, 450, 242, 700, 262, IsGreen), 50);
    EXPECT_GT(CountPixels(list, 450, 264, 700, 284, IsGreen), 50);
    EXPECT_EQ(CountPixels(list, 450, 286, 700, 306, IsGreen), 0);
    EXPECT_GT(CountPixels(list, 450, 286, 560, 306, IsPink), 30);
    EXPECT_GT(CountPixels(list, 418, 220, 450, 252, IsArrow), 50);
    // On "Back" the pointer moved down two rows and no preview is shown: the preview's
    // place differs between the two frames almost everywhere.
    const auto back = Capture("back.png");
    EXPECT_EQ(CountPixels(back, 418, 220, 450, 262, IsArrow), 0);
    EXPECT_GT(CountPixels(back, 418, 264, 450, 296, IsArrow), 50);
    int differing = 0;
    for (int y = 243; y < 443; y += 2)
        for (int x = 100; x < 380; x += 2) differing += PixelAt(list, x, y) != PixelAt(back, x, y);
    EXPECT_GT(differing, 100 * 140 * 8 / 10);

    const auto menu = Capture("menu.png");
    EXPECT_GT(CountPixels(menu, 268, 258, 300, 290, IsArrow), 100);
}

}  // namespace
