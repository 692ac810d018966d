// End-to-end runs to the high-score table from the main menu and back: the table file as
// the program leaves it, screen switches from the log, pixels of the captured table.
#include "ProgramRun.h"

namespace {

using e2e::CountPixels;
using e2e::IsGreen;
using e2e::IsWhite;
using e2e::IsYellow;

// Title, menu, two rows down to "Menu_Score", open it, look, leave with a key.
const char* const kScript =
    "10 press Space\n"
    "30 press Down\n"
    "50 press Down\n"
    "70 press Return\n"
    "90 capture scores.png\n"
    "100 press Space\n"
    "120 capture back.png\n"
    "130 close\n";

// A table file as the game writes it: ten records of a 64-byte name, the score and the
// new-entry marker (little-endian), with "..." and 20000 down to 2000 unless named here.
std::string TableFile(const std::vector<std::string>& names = {}) {
    std::string out(720, '\0');
    for (int rank = 0; rank < 10; ++rank) {
        const std::string name =
            rank < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(rank)] : "...";
        out.replace(static_cast<std::size_t>(rank) * 72, name.size(), name);
        const std::uint32_t score = 20000 - 2000 * rank;
        for (int i = 0; i < 4; ++i)
            out[static_cast<std::size_t>(rank) * 72 + 64 + i] =
                static_cast<char>((score >> (8 * i)) & 0xFF);
    }
    return out;
}

class ScoreScreenRun : public e2e::ProgramRun {};

TEST_F(ScoreScreenRun, MenuToHighScoresAndBack) {
    const std::string bytes = TableFile({"Gimli", "Thorin"});
    testsupport::WriteFile(runDir + "/kr2.hsc", bytes);

    ASSERT_EQ(RunScript(kScript), 0) << Output();
    const std::string log = Log();
    std::vector<std::string> names;
    const std::string mark = "Screen switched to ";
    for (auto at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        const auto start = at + mark.size();
        names.push_back(log.substr(start, log.find('\n', start) - start));
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"TitleScreen", "MenuScreen", "ScoreScreen", "MenuScreen"}))
        << log;
    // Opened from the menu the table is only shown: the file is written back unchanged.
    EXPECT_EQ(testsupport::ReadFile(runDir + "/kr2.hsc"), bytes);

    const auto scores = Capture("scores.png");
    ASSERT_EQ(scores.width, 800);
    // Ranks alternate yellow and green, names from x 100, scores ending at x 700; the
    // heading and the prompt are white.
    for (int rank = 0; rank < 10; ++rank) {
        const int top = 130 + 32 * rank, bottom = 158 + 32 * rank;
        auto colour = rank % 2 == 0 ? IsYellow : IsGreen;
        auto other = rank % 2 == 0 ? IsGreen : IsYellow;
        EXPECT_GT(CountPixels(scores, 630, top, 700, bottom, colour), 30) << rank;
        EXPECT_EQ(CountPixels(scores, 90, top, 710, bottom, other), 0) << rank;
        EXPECT_EQ(CountPixels(scores, 702, top, 790, bottom, colour), 0) << rank;
    }
    // "Thorin" is wider than "...".
    EXPECT_GT(CountPixels(scores, 100, 162, 200, 190, IsGreen),
              3 * CountPixels(scores, 100, 258, 200, 286, IsGreen));
    EXPECT_GT(CountPixels(scores, 250, 55, 550, 85, IsWhite), 150);
    EXPECT_GT(CountPixels(scores, 250, 550, 550, 575, IsWhite), 80);

    // Back on the menu: its yellow rows and no table.
    const auto back = Capture("back.png");
    ASSERT_EQ(back.width, 800);
    EXPECT_GT(CountPixels(back, 300, 276, 560, 303, IsYellow), 150);
    EXPECT_EQ(CountPixels(back, 0, 130, 250, 450, IsGreen), 0);
}

TEST_F(ScoreScreenRun, AFirstVisitWritesTheDefaultTable) {
    ASSERT_EQ(RunScript(kScript), 0) << Output();
    EXPECT_EQ(testsupport::ReadFile(runDir + "/kr2.hsc"), TableFile());
}

}  // namespace
