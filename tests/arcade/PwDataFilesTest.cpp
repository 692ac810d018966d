// pwdata's views of the game's own files: a score file as its table shows it and
// "display.dat" as the settings dialog reads it, run as a program on files made here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "arcade/HighScores.h"
#include "support/TestSupport.h"

namespace {

const std::string kTool = testsupport::ToolPath("pwdata");

class PwDataFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::FileExists(kTool))
            GTEST_SKIP() << "pwdata not built";
        chdir = std::make_unique<testsupport::ScopedChdir>(dir.path());
    }
    void TearDown() override { chdir.reset(); }
    testsupport::TempDir dir;
    std::unique_ptr<testsupport::ScopedChdir> chdir;
};

TEST_F(PwDataFiles, ScoresPrintsTheTableAsTheScreenShowsIt) {
    ScoreTable table = DefaultScoreTable();
    std::memcpy(table[0].name, "NINETEEN CHARACTERS", 19);
    table[0].score = 9000;
    table[0].level = 17;
    const auto bytes = EncodeScoreTable(table);
    testsupport::WriteFile(dir / "pack2.hs", std::string(bytes.begin(), bytes.end()));
    const auto run = testsupport::RunTool(kTool, {"scores", dir / "pack2.hs"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string expected =
        "PACK 2 HIGH SCORES\n"
        "RANK NAME                  SCORE     LEV\n"
        "---- -------------------   -----     ---\n";
    expected += "1    NINETEEN CHARACTERS   9000      WON\n";
    for (int i = 1; i < kScoreEntryCount; ++i)
        expected += ScoreTableRow(i, table[std::size_t(i)]) + "\n";
    EXPECT_EQ(run.out, expected);

    // A short file is shown as far as it goes, with a note; a missing one is an error.
    testsupport::WriteFile(dir / "pack3.hs", std::string(bytes.begin(), bytes.begin() + 28));
    const auto shortRun = testsupport::RunTool(kTool, {"scores", "pack3.hs"});
    EXPECT_EQ(shortRun.status, 0);
    EXPECT_NE(shortRun.err.find("28 bytes"), std::string::npos) << shortRun.err;
    EXPECT_NE(shortRun.out.find("PACK 3 HIGH SCORES\n"), std::string::npos);
    EXPECT_NE(shortRun.out.find("2    " + std::string(22, ' ') + "0         0"), std::string::npos)
        << shortRun.out;
    EXPECT_EQ(testsupport::RunTool(kTool, {"scores", "none.hs"}).status, 1);
}

TEST_F(PwDataFiles, DisplayPrintsTheSavedChoiceAndFailsOnNothingToRead) {
    struct Case {
        std::string bytes;
        int status;
        std::string out;
    };
    const Case cases[] = {
        {std::string("\x02\0\0\0\x01\0\0\0\x05\0\0\0\0\0\0\0", 16), 0,
         "driver 2\ndevice 1\nmode 5\nhigh detail off\n"},
        // What a short file lacks keeps the dialog's start values.
        {std::string("\x03\0\0\0\x04\0\0", 7), 0, "driver 3\ndevice 0\nmode 0\nhigh detail on\n"},
        {std::string("\x03\0\0", 3), 1, ""},
        {"", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        testsupport::WriteFile(dir / "display.dat", c.bytes);
        const auto run = testsupport::RunTool(kTool, {"display", "display.dat"});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
    }
    EXPECT_EQ(testsupport::RunTool(kTool, {"display", "missing.dat"}).status, 1);
}

}  // namespace
