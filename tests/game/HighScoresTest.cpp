#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/GraphicsTestSupport.h"
#include "game/HighScores.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

namespace {

std::vector<int> Scores(const HighScoreTable& t) {
    std::vector<int> out;
    for (int i = 0; i < kHighScoreRanks; ++i) out.push_back(t.records[i].score);
    return out;
}

TEST(HighScoresTest, InsertionKeepsRankOrderAndPutsTiesBelow) {
    struct Row {
        int score;
        int rank;
        std::vector<int> scores;
    };
    const Row rows[] = {
        {2000, -1, {20000, 18000, 16000, 14000, 12000, 10000, 8000, 6000, 4000, 2000}},
        {1999, -1, {20000, 18000, 16000, 14000, 12000, 10000, 8000, 6000, 4000, 2000}},
        {2001, 9, {20000, 18000, 16000, 14000, 12000, 10000, 8000, 6000, 4000, 2001}},
        {12000, 5, {20000, 18000, 16000, 14000, 12000, 12000, 10000, 8000, 6000, 4000}},
        {20000, 1, {20000, 20000, 18000, 16000, 14000, 12000, 10000, 8000, 6000, 4000}},
        {25000, 0, {25000, 20000, 18000, 16000, 14000, 12000, 10000, 8000, 6000, 4000}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.score);
        HighScoreTable t;
        DefaultHighScores(t);
        SetHighScoreName(t.records[4], "Tied");  // the 12000 entry
        SetHighScoreName(t.records[0], "Top");   // the 20000 entry
        EXPECT_EQ(InsertHighScore(t, r.score), r.rank);
        EXPECT_EQ(Scores(t), r.scores);
        for (int i = 0; i < kHighScoreRanks; ++i) {
            EXPECT_EQ(t.records[i].isNew, i == r.rank ? 1 : 0) << i;
            if (i == r.rank) {
                EXPECT_STREQ(t.records[i].name, "");
            }
        }
        // The old entry of an equal score stays above the new one.
        if (r.score == 12000) {
            EXPECT_STREQ(t.records[4].name, "Tied");
        }
        if (r.score == 20000) {
            EXPECT_STREQ(t.records[0].name, "Top");
        }
    }

    // A table of equal scores takes only a higher one, at the top.
    HighScoreTable same{};
    for (int i = 0; i < kHighScoreRanks; ++i) same.records[i].score = 5000;
    EXPECT_EQ(InsertHighScore(same, 5000), -1);
    EXPECT_EQ(InsertHighScore(same, 5001), 0);
    // An unsorted table is sorted, and the score beats its lowest entry wherever it stood.
    HighScoreTable unsorted{};
    const int scrambled[kHighScoreRanks] = {300, 900, 100, 800, 200, 700, 400, 600, 500, 1000};
    for (int i = 0; i < kHighScoreRanks; ++i) unsorted.records[i].score = scrambled[i];
    EXPECT_EQ(InsertHighScore(unsorted, 150), 9);
    EXPECT_EQ(Scores(unsorted),
              (std::vector<int>{1000, 900, 800, 700, 600, 500, 400, 300, 200, 150}));
}

TEST(HighScoresTest, FileBytesRoundTrip) {
    HighScoreTable t;
    DefaultHighScores(t);
    SetHighScoreName(t.records[0], "B\xE4rbel");
    SetHighScoreName(t.records[1], std::string(80, 'x'));  // cut to 63
    t.records[2].score = -5;
    t.records[3].score = 0x12345678;
    t.records[3].isNew = 1;
    const std::vector<std::uint8_t> bytes = EncodeHighScores(t);
    ASSERT_EQ(bytes.size(), 720u);
    // Record 3: the name at 216, the score at 280 and the marker at 284, little-endian.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[216]), 4), std::string("...\0", 4));
    EXPECT_EQ(bytes[280], 0x78);
    EXPECT_EQ(bytes[283], 0x12);
    EXPECT_EQ(bytes[284], 1);
    EXPECT_EQ(bytes[64 + 72 * 1 - 1], 0);  // the cut name keeps its terminator
    EXPECT_EQ(bytes[72 * 2 + 64], 0xFB);   // -5

    HighScoreTable back;
    const HighScoreReadResult r = ReadHighScores(bytes, back);
    EXPECT_EQ(r.wholeRecords, 10);
    EXPECT_FALSE(r.damaged);
    EXPECT_STREQ(back.records[0].name, "B\xE4rbel");
    EXPECT_EQ(std::string(back.records[1].name), std::string(63, 'x'));
    EXPECT_EQ(Scores(back), Scores(t));
    // The marker is cleared by reading.
    EXPECT_EQ(back.records[3].isNew, 0);
    EXPECT_EQ(back.records[10].score, 0);
}

TEST(HighScoresTest, ShortLongAndUnterminatedFilesAreReadWithinTheirBytes) {
    HighScoreTable full;
    DefaultHighScores(full);
    std::vector<std::uint8_t> bytes = EncodeHighScores(full);
    bytes.resize(1000, 0x41);
    struct Row {
        std::size_t size;
        int whole;
        bool damaged;
    };
    const Row rows[] = {{0, 0, true},   {71, 0, true},    {72, 1, true},   {100, 1, true},
                        {719, 9, true}, {720, 10, false}, {721, 10, true}, {1000, 10, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        // Read from a copy of exactly that size, so the sanitizer sees any overread.
        const std::vector<std::uint8_t> file(bytes.begin(), bytes.begin() + row.size);
        HighScoreTable t;
        DefaultHighScores(t);
        const HighScoreReadResult r = ReadHighScores(file, t);
        EXPECT_EQ(r.wholeRecords, row.whole);
        EXPECT_EQ(r.damaged, row.damaged);
        for (int i = 0; i < kHighScoreRanks; ++i) {
            EXPECT_EQ(t.records[i].score, i < row.whole ? 20000 - 2000 * i : 0) << i;
            EXPECT_STREQ(t.records[i].name, i < row.whole ? "..." : "") << i;
        }
    }

    // A name that fills its 64 bytes is cut at the last one.
    std::vector<std::uint8_t> unterminated(720, 'N');
    HighScoreTable t;
    ReadHighScores(unterminated, t);
    EXPECT_EQ(std::string(t.records[9].name), std::string(63, 'N'));
}

TEST(HighScoresTest, LoadAndSaveTheFileInTheWorkingFolder) {
    gfxtest::LoggedFolder folder;
    HighScoreTable t;
    // Missing: the default table.
    EXPECT_EQ(LoadHighScores(t), 0);
    EXPECT_EQ(Scores(t)[0], 20000);
    EXPECT_STREQ(t.records[9].name, "...");

    SetHighScoreName(t.records[0], "Ann");
    ASSERT_EQ(SaveHighScores(t), 1);
    EXPECT_EQ(testsupport::ReadFile("kr2.hsc").size(), 720u);
    HighScoreTable back;
    EXPECT_EQ(LoadHighScores(back), 1);
    EXPECT_STREQ(back.records[0].name, "Ann");

    // A short file keeps its whole records and says so in the log.
    const std::string bytes = testsupport::ReadFile("kr2.hsc");
    testsupport::WriteFile("kr2.hsc", bytes.substr(0, 150));
    EXPECT_EQ(LoadHighScores(back), 1);
    EXPECT_STREQ(back.records[0].name, "Ann");
    EXPECT_EQ(back.records[1].score, 18000);
    EXPECT_EQ(back.records[2].score, 0);
    EXPECT_NE(folder.log().find("kr2.hsc is short (150 bytes): 2 whole records read"),
              std::string::npos)
        << folder.log();
    testsupport::WriteFile("kr2.hsc", bytes + "extra");
    EXPECT_EQ(LoadHighScores(back), 1);
    EXPECT_NE(folder.log().find("kr2.hsc is longer than 10 records"), std::string::npos);

    // Found without regard to case, and written back under the spelling found.
    std::filesystem::rename("kr2.hsc", "KR2.HSC");
    platform::ForgetPathCache();
    EXPECT_EQ(LoadHighScores(back), 1);
    EXPECT_STREQ(back.records[0].name, "Ann");
    EXPECT_EQ(SaveHighScores(back), 1);
    EXPECT_EQ(testsupport::ReadFile("KR2.HSC").size(), 720u);
    int tables = 0;
    for (const auto& e : std::filesystem::directory_iterator("."))
        tables += platform::EqualsNoCase(e.path().filename().string(), "kr2.hsc") ? 1 : 0;
    EXPECT_EQ(tables, 1);

    // A table that cannot be written fails with a log line; a folder in its place is not
    // read as an empty table.
    std::filesystem::remove("KR2.HSC");
    std::filesystem::create_directory("kr2.hsc");
    platform::ForgetPathCache();
    folder.ClearLog();
    EXPECT_EQ(SaveHighScores(back), 0);
    EXPECT_NE(folder.log().find("Can't write kr2.hsc"), std::string::npos);
    EXPECT_EQ(LoadHighScores(back), 0);  // a folder is not a table: defaults
    EXPECT_EQ(back.records[0].score, 20000);
}

// kr2data scores prints a table as the score screen reads it.
TEST(HighScoresTest, TheDataToolPrintsATableAsTheScreenReadsIt) {
    const std::string tool = testsupport::ToolPath("kr2data");
    if (!testsupport::FileExists(tool))
        GTEST_SKIP() << "kr2data is not built";
    testsupport::TempDir dir;
    testsupport::ScopedChdir in(dir.path());
    HighScoreTable t;
    DefaultHighScores(t);
    SetHighScoreName(t.records[0], "J\xF6rg\tX");
    t.records[0].score = 2147483647;
    const std::vector<std::uint8_t> bytes = EncodeHighScores(t);
    testsupport::WriteFile("whole.hsc", std::string(bytes.begin(), bytes.end()));
    testsupport::WriteFile("short.hsc", std::string(bytes.begin(), bytes.begin() + 100));

    testsupport::ToolRun run = testsupport::RunTool(tool, {"scores", "whole.hsc"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string expected = "1\tJ\xC3\xB6rg\\x09X\t2147483647\n";
    for (int i = 1; i < kHighScoreRanks; ++i)
        expected += std::to_string(i + 1) + "\t...\t" + std::to_string(20000 - 2000 * i) + "\n";
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");

    run = testsupport::RunTool(tool, {"scores", "short.hsc"});
    ASSERT_EQ(run.status, 0) << run.err;
    expected = "1\tJ\xC3\xB6rg\\x09X\t2147483647\n";
    for (int i = 1; i < kHighScoreRanks; ++i) expected += std::to_string(i + 1) + "\t\t0\n";
    EXPECT_EQ(run.out, expected);
    EXPECT_NE(run.err.find("kr2.hsc is short (100 bytes): 1 whole records read"), std::string::npos)
        << run.err;

    run = testsupport::RunTool(tool, {"scores", "missing.hsc"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("cannot read 'missing.hsc'"), std::string::npos) << run.err;
}

}  // namespace
