// High-score tables: the score file and its defaults, damaged files, insertion order, the
// table's rows, the three PROCESS_* tags, name entry by keys and the table waiting for a
// key while its letters fly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "FontFixture.h"
#include "arcade/App.h"
#include "arcade/FrameLoop.h"
#include "arcade/HighScores.h"
#include "arcade/KeyTable.h"
#include "arcade/LevelStage.h"
#include "arcade/ScreenConfig.h"
#include "support/TestSupport.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

ScoreEntry Entry(const char* name, std::uint32_t score, std::uint32_t level) {
    ScoreEntry e;
    std::memcpy(e.name, name, std::min(std::strlen(name), kScoreNameSize - 1));
    e.score = score;
    e.level = level;
    return e;
}

// Score files in a scratch working folder, one stage and one player.
class ScoreFiles : public fonttest::FontFake {
protected:
    void SetUp() override {
        FontFake::SetUp();
        chdir = std::make_unique<testsupport::ScopedChdir>(dir.path());
        ResetHighScores();
        ResetLevelStages();
        ClearKeyTable();
        PlayerList.Clear();
        PlayerList.AddTail();
        StageList.AddTail();
        LevelCounter = 6;
        ControlState = {};
    }
    void TearDown() override {
        ResetHighScores();
        ResetLevelStages();
        PlayerList.Clear();
        ClearKeyTable();
        chdir.reset();
        FontFake::TearDown();
    }
    static ScoreTable Read(const char* name = "pack1.hs") {
        ScoreTable t;
        ReadScoreFile(name, t);
        return t;
    }
    static void Press(int code) {
        MarkKeyDown(code);
        TickScoreProcesses();
        MarkKeyUp(code);
    }
    // Activates the stage so that its processes and texts run.
    static void Activate() { StageList.current->Activate(); }

    testsupport::TempDir dir;
    std::unique_ptr<testsupport::ScopedChdir> chdir;
};

TEST_F(ScoreFiles, TableRoundTripsThroughTheFileLittleEndian) {
    ScoreTable t;
    t[0] = Entry("NINETEEN-CHARACTERS", 0x01020304, 17);
    t[9] = Entry("Z", 5, 1);
    ASSERT_EQ(WriteScoreFile("pack3.hs", t), 1);
    const std::string bytes = ReadFile(dir / "pack3.hs");
    ASSERT_EQ(bytes.size(), kScoreFileBytes);
    EXPECT_EQ(bytes.substr(0, 20), std::string("NINETEEN-CHARACTERS\0", 20));
    EXPECT_EQ(bytes.substr(20, 8), std::string("\x04\x03\x02\x01\x11\0\0\0", 8));
    EXPECT_EQ(bytes.substr(252, 2), std::string("Z\0", 2));

    ScoreTable back;
    EXPECT_EQ(ReadScoreFile("pack3.hs", back), 1);
    EXPECT_STREQ(back[0].name, "NINETEEN-CHARACTERS");
    EXPECT_EQ(back[0].score, 0x01020304u);
    EXPECT_EQ(back[0].level, 17u);
    EXPECT_EQ(back[9].score, 5u);
}

TEST_F(ScoreFiles, MissingShortLongOrUnterminatedFilesReadSafely) {
    ScoreTable t;
    t[0] = Entry("X", 1, 1);
    EXPECT_EQ(ReadScoreFile("none.hs", t), 0);
    EXPECT_EQ(t[0].score, 0u);
    EXPECT_EQ(t[0].name[0], '\0');

    // A file of another length is read as far as it goes, the rest as zeros (ASan watches
    // the short ones).
    ScoreTable sample;
    sample[0] = Entry("FIRST", 900, 3);
    sample[3] = Entry("FOURTH", 700, 2);
    const auto encoded = EncodeScoreTable(sample);
    const std::string whole(encoded.begin(), encoded.end());
    struct Case {
        std::size_t size;
        std::uint32_t firstScore, fourthScore;
    };
    for (Case c : {Case{0, 0, 0}, Case{20, 0, 0}, Case{27, 900, 0}, Case{100, 900, 0},
                   Case{kScoreFileBytes - 1, 900, 700}, Case{kScoreFileBytes + 1, 900, 700}}) {
        SCOPED_TRACE(c.size);
        std::string bytes = whole.substr(0, std::min(c.size, whole.size()));
        bytes.resize(c.size, '\x7f');
        WriteFile(dir / "odd.hs", bytes);
        t[5] = Entry("X", 1, 1);
        EXPECT_EQ(ReadScoreFile("odd.hs", t), 1);
        EXPECT_EQ(t[0].score, c.firstScore);
        EXPECT_EQ(t[3].score, c.fourthScore);
        EXPECT_EQ(t[5].score, 0u);
        EXPECT_EQ(std::string(t[0].name), c.size >= 5 ? "FIRST" : "");
    }

    // Names that fill all 20 bytes are cut to 19 characters.
    WriteFile(dir / "full.hs", std::string(kScoreFileBytes, 'A'));
    EXPECT_EQ(ReadScoreFile("full.hs", t), 1);
    EXPECT_EQ(std::strlen(t[0].name), 19u);
    EXPECT_EQ(ScoreTableRow(0, t[0]).size(), 40u);
}

TEST_F(ScoreFiles, DefaultsFillOnlyTheMissingPackFiles) {
    ScoreTable mine;
    mine[0] = Entry("MINE", 1, 1);
    ASSERT_EQ(WriteScoreFile("pack2.hs", mine), 1);
    WriteDefaultScoreFiles();
    for (char d = '1'; d <= '9'; ++d) {
        const std::string name = std::string("pack") + d + ".hs";
        EXPECT_EQ(ReadFile(dir / name).size(), kScoreFileBytes) << name;
    }
    EXPECT_STREQ(Read("pack2.hs")[0].name, "MINE");
    const ScoreTable d = Read("pack5.hs");
    const std::uint32_t scores[] = {8000, 7500, 7000, 6500, 6000, 5500, 5000, 4500, 4000, 3500};
    const std::uint32_t levels[] = {15, 14, 13, 11, 9, 7, 6, 5, 4, 4};
    for (std::size_t k = 0; k < d.size(); ++k) {
        EXPECT_EQ(d[k].score, scores[k]);
        EXPECT_EQ(d[k].level, levels[k]);
        EXPECT_GT(std::strlen(d[k].name), 0u);
        EXPECT_LE(std::strlen(d[k].name), 10u);
    }
}

TEST_F(ScoreFiles, CompareOrdersUnsignedScoresHighestFirst) {
    EXPECT_EQ(CompareScoreEntries(Entry("", 5, 0), Entry("", 4, 0)), -1);
    EXPECT_EQ(CompareScoreEntries(Entry("", 4, 0), Entry("", 5, 0)), 1);
    EXPECT_EQ(CompareScoreEntries(Entry("", 4, 0), Entry("", 4, 9)), 0);
    EXPECT_EQ(CompareScoreEntries(Entry("", 0x80000000u, 0), Entry("", 1, 0)), -1);
}

TEST_F(ScoreFiles, RowsAndTitleKeepTheirColumns) {
    EXPECT_EQ(ScoreTableTitle("pack1.hs"), "PACK 1 HIGH SCORES");
    EXPECT_EQ(ScoreTableTitle("pack7.hs"), "PACK 7 HIGH SCORES");
    EXPECT_EQ(ScoreTableTitle("pack12.hs"), "PACK 12 HIGH SCORES");
    EXPECT_EQ(ScoreTableRow(0, Entry("ACE", 8000, 15)), "1    ACE                   8000      15 ");
    EXPECT_EQ(ScoreTableRow(9, Entry("JET", 3500, 17)), "10   JET                   3500      WON");
    EXPECT_EQ(ScoreTableRow(1, Entry("", 0, 16)).substr(37), "16 ");
    const std::string row = ScoreTableRow(2, Entry("ABCDEFGHIJKLMNOPQRS", 4294967295u, 3));
    EXPECT_EQ(row.size(), 40u);
    EXPECT_EQ(row.substr(5, 19), "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(row.substr(24, 3), "   ");
    EXPECT_EQ(row.substr(27, 10), "4294967295");
    EXPECT_EQ(row.substr(37), "3  ");
}

TEST_F(ScoreFiles, NameEntryIsOfferedFromTheTenthScoreOn) {
    WriteDefaultScoreFiles();
    struct Case {
        std::int32_t score;
        bool offered;
    };
    for (Case c : {Case{3499, false}, Case{3500, true}, Case{9000, true}}) {
        StageList.Clear();
        StageList.AddTail();
        PlayerList.current->score = c.score;
        AddScoreProcess(0);
        LevelStage& stage = *StageList.current;
        EXPECT_EQ(stage.scoreProcesses.count, c.offered ? 1 : 0) << c.score;
        EXPECT_EQ(stage.texts.count, c.offered ? 2 : 0) << c.score;
    }
    EXPECT_STREQ(StageList.current->texts.first->text, "CONGRATULATIONS!");
    EXPECT_STREQ(StageList.current->texts.last->text,
                 "PLEASE ENTER YOUR NAME FOR THE HIGH SCORE LIST");

    // Without a file every score qualifies; the table and the message always join.
    SetScoreFileName("pack0.hs");
    StageList.Clear();
    StageList.AddTail();
    PlayerList.current->score = 0;
    for (int mode : {0, 1, 2}) AddScoreProcess(mode);
    ScoreProcess* p = StageList.current->scoreProcesses.first;
    ASSERT_EQ(StageList.current->scoreProcesses.count, 3);
    EXPECT_EQ(p->state, SCORE_NAME_ENTRY);
    EXPECT_EQ(p->next->state, SCORE_BUILD_TABLE);
    EXPECT_EQ(p->next->next->state, SCORE_MESSAGE_SHOWN);
}

TEST_F(ScoreFiles, TypedNameIsSavedInItsPlaceAndTheLastEntryFallsOff) {
    WriteDefaultScoreFiles();
    PlayerList.current->score = 9000;
    ConnectHighScores();
    GetScreenConfigHandlers().addScoreProcess(0);
    Activate();
    ASSERT_TRUE(GetFrameLoopHooks().highScoreRunning());
    ScoreProcess& p = *ScoreProcessList.current;

    EXPECT_STREQ(p.cursorLine, "-");
    Press(0x08);  // nothing to remove
    EXPECT_STREQ(p.typedName, "");
    for (char c : std::string("ZED 7")) Press(c);
    EXPECT_STREQ(p.typedName, "ZED 7");
    EXPECT_STREQ(p.cursorLine, "      -");
    Press(0x08);
    EXPECT_STREQ(p.typedName, "ZED ");

    ControlState.fire = 1;
    MarkKeyDown(0x0D);
    GetLevelStageHooks().tickScoreProcesses();
    EXPECT_EQ(ControlState.fire, 0);
    EXPECT_TRUE(ScoreProcessList.Empty());
    EXPECT_FALSE(GetFrameLoopHooks().highScoreRunning());

    const ScoreTable t = Read();
    EXPECT_STREQ(t[0].name, "ZED ");
    EXPECT_EQ(t[0].score, 9000u);
    EXPECT_EQ(t[0].level, 6u);  // LevelCounter 6, raised to 7 by the activation, less 1
    EXPECT_EQ(t[1].score, 8000u);
    EXPECT_EQ(t[9].score, 4000u);
    // The name and its cursor joined the texts, and every letter is on its way out.
    ASSERT_EQ(TextList.count, 4);
    EXPECT_STREQ(TextList.last->prev->text, "ZED ");
    for (TextEffect* text = TextList.first; text; text = text->next)
        for (int j = 0; j < text->letterCount; ++j)
            EXPECT_EQ(text->letters[std::size_t(j)].phase, TEXT_OUT);
}

TEST_F(ScoreFiles, TypingStopsAtNineteenAndSeveralKeysCountInOneTick) {
    AddScoreProcess(0);
    Activate();
    ScoreProcess& p = *ScoreProcessList.current;
    MarkKeyDown('B');
    MarkKeyDown('A');
    MarkKeyDown('1');
    TickScoreProcesses();
    EXPECT_STREQ(p.typedName, "AB1");  // in the order of testing: letters, digits, Space
    ClearKeyTable();
    for (int i = 0; i < 25; ++i) Press('A' + i);
    EXPECT_EQ(std::strlen(p.typedName), 19u);
    EXPECT_STREQ(p.typedName, "AB1ABCDEFGHIJKLMNOP");
    Press('a');  // not a key of the table
    EXPECT_EQ(std::strlen(p.typedName), 19u);
}

// A score equal to the tenth entry was offered name entry, so it enters the table: the new
// entry goes before older entries of the same score.
TEST_F(ScoreFiles, AnEqualScoreEntersBeforeTheOlderEntries) {
    WriteDefaultScoreFiles();
    PlayerList.current->score = 3500;
    AddScoreProcess(0);
    ASSERT_FALSE(StageList.current->scoreProcesses.Empty()) << "name entry was offered";
    Activate();
    Press('N');
    Press(0x0D);
    const ScoreTable t = Read();
    EXPECT_EQ(t[9].score, 3500u);
    EXPECT_STREQ(t[9].name, "N");
    EXPECT_EQ(t[8].score, 4000u);
}

// A score file of another length keeps what it held when a new entry is saved over it.
TEST_F(ScoreFiles, SavingOverAShortFileKeepsItsEntries) {
    ScoreTable old;
    old[0] = Entry("OLD", 5000, 2);
    const auto encoded = EncodeScoreTable(old);
    WriteFile(dir / "pack1.hs", std::string(encoded.begin(), encoded.begin() + 100));
    PlayerList.current->score = 9000;
    AddScoreProcess(0);
    Activate();
    Press('N');
    Press(0x0D);
    const ScoreTable t = Read();
    EXPECT_STREQ(t[0].name, "N");
    EXPECT_STREQ(t[1].name, "OLD");
    EXPECT_EQ(t[1].score, 5000u);
    EXPECT_EQ(ReadFile(dir / "pack1.hs").size(), kScoreFileBytes);
}

// A PROCESS_* tag before the first LEVEL has no stage to go to: it is skipped with a log
// line, whatever its mode.
TEST_F(ScoreFiles, AProcessBeforeAnyLevelIsSkipped) {
    StageList.Clear();
    PlayerList.current->score = 9000;
    testing::internal::CaptureStderr();
    for (int mode : {0, 1, 2}) AddScoreProcess(mode);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Score process without a level stage"), std::string::npos) << log;
    EXPECT_TRUE(ScoreProcessList.Empty());
    EXPECT_TRUE(TextList.Empty());
}

// A pack file named in another case ("Pack2.xml.lev") gives "Pack2.hs": it reads, counts
// and saves into the "pack2.hs" the defaults wrote, and a long name is used whole.
TEST_F(ScoreFiles, ScoreFileNamesIgnoreCaseAndAreKeptWhole) {
    WriteDefaultScoreFiles();
    EXPECT_TRUE(ScoreFileExists("PACK2.HS"));
    SetScoreFileName("Pack2.hs");
    PlayerList.current->score = 9000;
    AddScoreProcess(0);
    Activate();
    Press('Z');
    Press(0x0D);
    EXPECT_STREQ(Read("pack2.hs")[0].name, "Z");
    EXPECT_FALSE(testsupport::FileExists(dir / "Pack2.hs")) << "no second file";

    const std::string longName = "pack" + std::string(150, 'q') + ".hs";
    SetScoreFileName(longName);
    EXPECT_EQ(ScoreFileName, longName);
    ScoreTable t = DefaultScoreTable();
    ASSERT_EQ(WriteScoreFile(ScoreFileName.c_str(), t), 1);
    EXPECT_TRUE(testsupport::FileExists(dir / longName));
}

TEST_F(ScoreFiles, AnUnwritableFileLosesTheEntryQuietly) {
    SetScoreFileName("nofolder/pack1.hs");
    PlayerList.current->score = 10;
    AddScoreProcess(0);
    Activate();
    Press('Q');
    Press(0x0D);
    EXPECT_TRUE(ScoreProcessList.Empty());
    EXPECT_FALSE(testsupport::FileExists(dir / "nofolder/pack1.hs"));
}

// The table in real fonts: it flies in, ignores keys until every letter rests, then leaves
// letter by letter.
TEST_F(ScoreFiles, TableWaitsForAllLettersToRestBeforeAKeyEndsIt) {
    StandardArchive();
    fonttest::FontFake::Fonts(
        R"(<FONT FACE="test" SCALE="1.0" NAME="high score green"></FONT><FONT FACE="test" SCALE="1.0" NAME="high score red"></FONTS>)");
    ASSERT_NE(FindFont("high score green"), nullptr);
    WriteDefaultScoreFiles();
    AddScoreProcess(1);
    Activate();
    TickScoreProcesses();
    ASSERT_EQ(TextList.count, 13);
    EXPECT_STREQ(TextList.first->text, "PACK 1 HIGH SCORES");
    EXPECT_EQ(ScoreProcessList.current->state, SCORE_TABLE_SHOWN);

    Press(0x0D);  // letters still flying in
    EXPECT_FALSE(ScoreProcessList.Empty());

    for (TextEffect* text = TextList.first; text; text = text->next)
        for (int j = 0; j < text->letterCount; ++j) text->letters[std::size_t(j)].phase = TEXT_IDLE;
    Press(0x20);
    EXPECT_TRUE(ScoreProcessList.Empty());
    const TextEffect& title = *TextList.first;
    ASSERT_GT(title.letterCount, 1);
    EXPECT_EQ(title.letters[0].phaseTime, 2000000u);
    EXPECT_EQ(title.letters[0].phaseLength, 2000000u + 60u);
    EXPECT_EQ(title.letters[1].phaseLength, 2000000u + 60u + 20u);
    EXPECT_EQ(TextList.first->next->letters[0].phaseLength, 2000000u + 120u);
}

TEST_F(ScoreFiles, AMessageLeavesAtOnceOnAFreshPress) {
    AddScoreProcess(2);
    Activate();
    MarkKeyDown(1);  // the left mouse button
    TickScoreProcesses();
    EXPECT_TRUE(ScoreProcessList.Empty());
}

TEST_F(ScoreFiles, LeavingTheScreenDropsUnfinishedProcesses) {
    AddScoreProcess(2);
    Activate();
    ASSERT_FALSE(ScoreProcessList.Empty());
    ClearConfiguration();
    EXPECT_TRUE(ScoreProcessList.Empty());
}

}  // namespace
