// End-to-end run from the title through the main menu to the help pages, one page on, and
// back to the menu, with the demo data's pages, keeper and heroes.
#include "ProgramRun.h"

namespace {

using e2e::Contains;
using e2e::CountPixels;

bool Near(std::uint32_t c, std::uint32_t want, int tolerance) {
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((c >> shift) & 0xFF);
        const int b = static_cast<int>((want >> shift) & 0xFF);
        if (a - b > tolerance || b - a > tolerance)
            return false;
    }
    return true;
}

class HelpPagesRun : public e2e::ProgramRun {};

TEST_F(HelpPagesRun, MenuOpensTheHelpPagesWhichTurnAndReturn) {
    ASSERT_EQ(RunScript("10 press Space\n"
                        "30 press Down\n"
                        "50 press Down\n"
                        "70 press Down\n"
                        "90 press Down\n"
                        "110 press Return\n"
                        "125 capture help.png\n"
                        "130 press Down\n"
                        "145 capture page2.png\n"
                        "160 press Escape\n"
                        "175 capture back.png\n"
                        "180 close\n"),
              0)
        << Output();
    const std::string log = Log();
    EXPECT_TRUE(Contains(log, "Screen switched to InstructionScreen\n")) << log;
    EXPECT_TRUE(Contains(log, "\nMenuScreen::OnDisplay()\n")) << log;
    EXPECT_FALSE(Contains(log, "image.jpg")) << "the episode previews load";
    EXPECT_FALSE(Contains(log, "Creature.ini")) << log;

    const auto help = Capture("help.png");
    ASSERT_EQ(help.width, 800);
    // Page 1: yellow text from (50, 50), the green caption at (700, 20), the help line in
    // white at the bottom and the keeper standing on the floor at (400, 547).
    auto yellow = [](std::uint32_t c) { return Near(c, 0xFFFF00, 12); };
    auto green = [](std::uint32_t c) { return Near(c, 0x00FF00, 12); };
    auto white = [](std::uint32_t c) { return Near(c, 0xFFFFFF, 12); };
    auto keeper = [](std::uint32_t c) { return Near(c, 0x6030A0, 12); };
    auto dwarf = [](std::uint32_t c) { return Near(c, 0x2060C0, 12); };
    EXPECT_GT(CountPixels(help, 50, 30, 760, 140, yellow), 300);
    EXPECT_GT(CountPixels(help, 700, 0, 800, 25, green), 20);
    EXPECT_GT(CountPixels(help, 0, 562, 800, 590, white), 100);
    EXPECT_GT(CountPixels(help, 400, 451, 464, 547, keeper), 300);
    EXPECT_EQ(CountPixels(help, 100, 152, 148, 200, dwarf), 0);

    // Page 2: the first dwarf at (100, 200 - 64) (below the shelf at y 152), and other text.
    const auto page2 = Capture("page2.png");
    EXPECT_GT(CountPixels(page2, 100, 152, 148, 200, dwarf), 60);
    int changed = 0;
    for (int y = 30; y < 140; ++y)
        for (int x = 50; x < 760; ++x)
            changed += e2e::PixelAt(help, x, y) != e2e::PixelAt(page2, x, y);
    EXPECT_GT(changed, 500);

    // Back on the menu with its yellow rows.
    const auto back = Capture("back.png");
    EXPECT_GT(CountPixels(back, 300, 276, 560, 303, yellow), 150);
    EXPECT_EQ(CountPixels(back, 400, 451, 464, 547, keeper), 0);
}

}  // namespace
