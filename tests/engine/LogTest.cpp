/*
 * Checks the log through its two outputs, Log.txt in a scratch folder and a debug sink that
 * collects text in a string. A fixed clock makes the start line predictable. Tests that compare
 * file text first note what LogStart wrote and then look at what was added after it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "Engine/Log.h"
#include "support/TestSupport.h"

using testsupport::ReadFile;

namespace {

class LogTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    std::string sunk;
    void SetUp() override {
        LogSetClockForTest([] {
            std::tm tm{};
            // Months count from 0 and years from 1900 in std::tm.
            tm.tm_mon = 2;  // March
            tm.tm_mday = 7;
            tm.tm_year = 2026 - 1900;
            tm.tm_hour = 9;
            tm.tm_min = 5;
            return tm;
        });
        LogSetDebugSinkForTest([this](const char* t) { sunk += t; });
    }
    // The sink captures this fixture, so it must be removed before the fixture is destroyed.
    void TearDown() override {
        LogSetClockForTest(nullptr);
        LogSetDebugSinkForTest(nullptr);
        LogSetLevel(0);
    }
};

}  // namespace

TEST_F(LogTest, StartLineIsMonthFirstAndSecondStartTruncates) {
    LogStart();
    LogPrint("old entry\n");
    LogStart();
    EXPECT_EQ(ReadFile("Log.txt"), "Log start: 03/07/2026 09:05 \n");
}

// Each level adds four blanks up to level 63, which gives 252; level 500 is held to the same
// width. The last row shows that LogWrite does not treat its text as a format.
TEST_F(LogTest, IndentByLevelAndTextVerbatim) {
    struct Row {
        int level;
        const char* text;
        std::string expected;
    } rows[] = {
        {0, "a\n", "a\n"},
        {2, "b\n", std::string(8, ' ') + "b\n"},
        {63, "c\n", std::string(252, ' ') + "c\n"},
        {500, "d\n", std::string(252, ' ') + "d\n"},
        {0, "100%s done\n", "100%s done\n"},
    };
    for (const Row& r : rows) {
        LogStart();
        std::string before = ReadFile("Log.txt");
        sunk.clear();
        LogWrite(r.text, r.level);
        EXPECT_EQ(ReadFile("Log.txt").substr(before.size()), r.expected) << r.level;
        EXPECT_EQ(sunk, r.expected) << r.level;
    }
}

TEST_F(LogTest, PrintUsesCurrentLevelAndCutsLongEntries) {
    LogStart();
    std::string before = ReadFile("Log.txt");
    LogSetLevel(1);
    LogPrint("%s=%d\n", "x", 5);
    LogSetLevel(0);
    LogPrint("%s", std::string(5000, 'z').c_str());
    std::string added = ReadFile("Log.txt").substr(before.size());
    // The level 1 entry gets four blanks, and the 5000 letters are cut to 4095 with no newline
    // added.
    EXPECT_EQ(added, "    x=5\n" + std::string(4095, 'z'));
}

TEST_F(LogTest, UnopenableFileStillReachesDebugSink) {
    // A folder with the log's name makes opening the file fail.
    std::filesystem::create_directory("Log.txt");
    LogStart();
    LogPrint("still here\n");
    EXPECT_EQ(sunk, "still here\n");
}

TEST_F(LogTest, TwoThreadsGiveIntactLines) {
    LogStart();
    // SetUp's sink also receives these entries and appends to sunk without a lock of its own, so
    // it relies on the log calling it for one entry at a time.
    auto writer = [](char c) {
        for (int i = 0; i < 1000; ++i) LogPrint("%c%c%c%c%c%c%c%c\n", c, c, c, c, c, c, c, c);
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    std::string text = ReadFile("Log.txt");
    // Skips the start line, leaving 2 x 1000 entries to count.
    std::size_t pos = text.find('\n') + 1, lines = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        std::string line = text.substr(pos, end - pos);
        ASSERT_TRUE(line == "aaaaaaaa" || line == "bbbbbbbb") << line;
        ++lines;
        pos = end + 1;
    }
    EXPECT_EQ(lines, 2000u);
}
