// End-to-end: from the start of "The Castle" through the shop door into the shop, a weapon
// bought, a spin of the slot machine, back through the shop and out to the game. The quick
// save taken afterwards holds the weapon and the stake; the log shows the game's music paused
// on entry and resumed, not started again, on return.
#include <cstdint>
#include <string>

#include "ProgramRun.h"

namespace {

using e2e::B;
using e2e::Contains;
using e2e::CountPixels;
using e2e::G;
using e2e::R;
using e2e::Switches;

// The titles' orange (0xFF8F00) and the board's wood.
bool IsTitleOrange(std::uint32_t c) {
    return R(c) > 0xE8 && G(c) > 0x78 && G(c) < 0xA8 && B(c) < 0x30;
}
// The machine's red cabinet and the reel symbols' cream.
bool IsCabinetRed(std::uint32_t c) {
    return R(c) > 0x80 && G(c) < 0x40 && B(c) < 0x40;
}
bool IsCream(std::uint32_t c) {
    return R(c) > 0xE8 && G(c) > 0xE0 && B(c) > 0xC8 && B(c) < 0xE8;
}

// Each product record of the demo's list that sells a weapon, so that every place of the
// shelf sells one, whatever the offers drawn.
std::string DemoWeaponProducts() {
    const std::string all =
        testsupport::ReadFile(std::string(KR_SOURCE_DIR) + "/demo/kestrunde2/Shop/Shop.ini");
    std::string out;
    for (std::size_t at = all.find("*PRODUCT"); at != std::string::npos;) {
        const std::size_t end = all.find('}', at);
        const std::string record = all.substr(at, end - at + 1);
        if (Contains(record, "AddWeapon"))
            out += record + "\n";
        at = all.find("*PRODUCT", end);
    }
    return out;
}

// The rest of the line after the first occurrence of mark; empty when there is none.
std::string After(const std::string& text, const std::string& mark) {
    const std::size_t at = text.find(mark);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + mark.size();
    return text.substr(start, text.find('\n', start) - start);
}

class ShopRun : public e2e::ProgramRun {
protected:
    std::string Values(const std::string& name) {
        const testsupport::ToolRun run =
            testsupport::RunTool(testsupport::ToolPath("kr2data"), {"save", runDir + "/" + name});
        EXPECT_EQ(run.status, 0) << name << ": " << run.out << run.err;
        return run.out;
    }
};

TEST_F(ShopRun, BuyAWeaponPlayTheMachineAndWalkBackToTheGame) {
    if (!testsupport::FileExists(testsupport::ToolPath("kr2data")))
        GTEST_SKIP() << "kr2data is not built";
    const std::string weapons = DemoWeaponProducts();
    ASSERT_TRUE(Contains(weapons, "AddWeapon")) << "the demo sells weapons";
    std::filesystem::create_directories(runDir + "/Shop");
    testsupport::WriteFile(runDir + "/Shop/Shop.ini", weapons);

    // Title, "Menu_Begin", the first hero, "The Castle"; fire closes the level message; the
    // cheat word gives 10000 gold. A few steps right is the shop door: Down opens the shop.
    // The hero walks in (116 frames); Right to the first place and fire buy it; Left to the
    // slot machine. Down twice is "10 gold", four more "Pull the chain"; then "Back to the
    // shop". Left from the machine entry is the exit: the hero walks out; F6 quick saves.
    ASSERT_EQ(RunScript("10 press Space\n"
                        "30 press Return\n"
                        "50 press Return\n"
                        "80 press Return\n"
                        "150 press Left Ctrl\n"
                        "160 text plankwurd\n"
                        "180 keydown Right\n"
                        "215 keyup Right\n"
                        "225 press Down\n"
                        "370 press Right\n"
                        "385 press Left Ctrl\n"
                        "395 capture shop.png\n"
                        "400 press Left\n"
                        "415 press Return\n"
                        "430 press Down\n"
                        "445 press Down\n"
                        "460 press Return\n"
                        "475 press Down\n"
                        "490 press Down\n"
                        "505 press Down\n"
                        "520 press Down\n"
                        "535 press Return\n"
                        "560 capture spin.png\n"
                        "700 capture machine.png\n"
                        "710 press Down\n"
                        "725 press Return\n"
                        "750 press Left\n"
                        "765 press Return\n"
                        "960 capture back.png\n"
                        "970 press F6\n"
                        "990 close\n"),
              0)
        << Output();
    const std::string log = Log();
    EXPECT_EQ(Switches(log),
              (std::vector<std::string>{"TitleScreen", "MenuScreen", "EpisodeScreen", "LoadScreen",
                                        "GameScreen", "ShopScreen", "MachineScreen", "ShopScreen",
                                        "GameScreen"}))
        << log;

    // The game's module is paused on entry and resumed on return: no module starts after
    // the return, and the one that stops at the end is the game's.
    const std::string entry = log.substr(log.find("Call ShopScreen::OnDisplay()"));
    const std::string gameHandle = After(entry, "FXSavePlayStatus Song handle = ");
    EXPECT_NE(gameHandle, "");
    EXPECT_NE(gameHandle, "00") << "music played in the game";
    const std::string afterReturn = log.substr(log.rfind("Screen switched to GameScreen"));
    EXPECT_FALSE(Contains(afterReturn, "FXPlayMusic")) << afterReturn;
    EXPECT_TRUE(Contains(afterReturn, "FXStopMusic handle = " + gameHandle + "\n")) << afterReturn;

    // The weapon is in the first free slot at level 1 with the product's shots; gold went
    // on it and on the stake of 10.
    ASSERT_TRUE(testsupport::FileExists(runDir + "/game0.sav")) << log;
    const std::string saved = Values("game0.sav");
    const std::string slot = After(saved, "belt_1 ");
    const std::string weapon = slot.substr(0, slot.find(' '));
    EXPECT_EQ(weapon.rfind("bt_", 0), 0u) << saved;
    EXPECT_TRUE(Contains(weapons, "AddWeapon, " + weapon + ",")) << weapon;
    EXPECT_TRUE(Contains(slot, " item=0 ")) << slot;
    EXPECT_TRUE(Contains(slot, " level=1")) << slot;
    EXPECT_TRUE(Contains(
        weapons,
        "QUANTITY " + After(slot, "mana=").substr(0, After(slot, "mana=").find(' ')) + "\n"))
        << slot;
    EXPECT_TRUE(Contains(saved, "\nmoney_bet 10\n")) << saved;
    const int score = std::atoi(After(saved, "\nscore ").c_str());
    EXPECT_LE(score, 10000 - 10 + 200);
    EXPECT_GT(score, 10000 - 200 - 10);

    // The shop: its title on the board, the sold first place (the shelf, no price) beside the
    // other five; the machine: the cabinet and three reel windows of symbols.
    const auto shop = Capture("shop.png");
    ASSERT_EQ(shop.width, 800);
    EXPECT_GT(CountPixels(shop, 150, 40, 650, 80, IsTitleOrange), 500);
    EXPECT_GT(CountPixels(shop, 40, 280, 200, 310, IsTitleOrange), 100) << "ShopGame";
    const auto machine = Capture("machine.png");
    ASSERT_EQ(machine.width, 800);
    EXPECT_GT(CountPixels(machine, 250, 420, 650, 460, IsCabinetRed), 5000);
    for (int reel = 0; reel < 3; ++reel)
        EXPECT_GT(CountPixels(machine, 278 + 94 * reel, 325, 358 + 94 * reel, 405, IsCream), 1000)
            << reel;
    const auto back = Capture("back.png");
    EXPECT_EQ(CountPixels(back, 100, 300, 300, 500, IsCabinetRed), 0) << "the game again";
}

}  // namespace
