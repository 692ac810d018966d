// End-to-end: a game of the demo episode saved into slot 1 from the exit menu, the program
// left and started again, and the slot loaded from the main menu's load list. The quick
// save taken right after the load must hold what the slot held.
#include <cstdint>

#include "ProgramRun.h"

namespace {

using e2e::Contains;
using e2e::CountPixels;
using e2e::G;
using e2e::R;

bool IsWhite(std::uint32_t c) {
    return R(c) > 0xE0 && G(c) > 0xE0 && e2e::B(c) > 0xE0;
}

class SaveGameRun : public e2e::ProgramRun {
protected:
    // What kr2data save prints for a file of the run folder.
    std::string Values(const std::string& name) {
        const std::string tool = testsupport::ToolPath("kr2data");
        const testsupport::ToolRun run = testsupport::RunTool(tool, {"save", runDir + "/" + name});
        EXPECT_EQ(run.status, 0) << name << ": " << run.out << run.err;
        return run.out;
    }
};

TEST_F(SaveGameRun, SavedInPlayAndLoadedFromTheMenuAfterARestart) {
    if (!testsupport::FileExists(testsupport::ToolPath("kr2data")))
        GTEST_SKIP() << "kr2data is not built";
    // Title, "Menu_Begin", the first hero, the first episode; fire closes the level message.
    // The hero walks right, the cheat word gives 10000 gold; Escape opens the exit menu,
    // two rows down is "ExitMenu_Save", the first row of the list is slot 1.
    ASSERT_EQ(RunScript("10 press Space\n"
                        "30 press Return\n"
                        "50 press Return\n"
                        "80 press Return\n"
                        "150 press Left Ctrl\n"
                        "180 keydown Right\n"
                        "220 keyup Right\n"
                        "240 text plankwurd\n"
                        "260 press Escape\n"
                        "280 press Down\n"
                        "295 press Down\n"
                        "310 press Return\n"
                        "330 press Return\n"
                        "350 close\n"),
              0)
        << Output();
    ASSERT_TRUE(testsupport::FileExists(runDir + "/game1.sav")) << Log();
    const std::string saved = Values("game1.sav");
    EXPECT_EQ(saved.rfind("valid 1\nepisode 0\n", 0), 0u) << saved;
    EXPECT_TRUE(Contains(saved, "\nscore 10000\n")) << saved;
    EXPECT_TRUE(Contains(saved, "\ncheater 1\n")) << saved;

    // Started again: "Menu_Load", the list, slot 1; once the game runs, F6 quick saves.
    ASSERT_EQ(RunScript("10 press Space\n"
                        "30 press Down\n"
                        "45 press Return\n"
                        "60 capture list.png\n"
                        "70 press Return\n"
                        "170 press F6\n"
                        "190 close\n"),
              0)
        << Output();
    const std::string log = Log();
    EXPECT_TRUE(Contains(log, "Screen switched to GameScreen")) << log;
    EXPECT_TRUE(Contains(log, "Game started")) << log;
    EXPECT_FALSE(Contains(log, "not a valid save game")) << log;

    // Slot 1 shows the episode's name, which runs on past where "....." ends; slot 2 is empty.
    const auto list = Capture("list.png");
    ASSERT_EQ(list.width, 800);
    EXPECT_GT(CountPixels(list, 320, 285, 500, 305, IsWhite), 30);
    EXPECT_EQ(CountPixels(list, 320, 320, 500, 340, IsWhite), 0);

    // Level, position, counters, belt, visited levels, keys and taken items are back.
    ASSERT_TRUE(testsupport::FileExists(runDir + "/game0.sav")) << log;
    EXPECT_EQ(Values("game0.sav"), saved);
}

}  // namespace
