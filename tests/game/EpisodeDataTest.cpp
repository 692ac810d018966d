// The episode's settings, the load and unload order of an episode, the episode map, and
// the demo episode of the build.
#include <gtest/gtest.h>

#include "Engine/Music.h"
#include "LevelFixtures.h"

using levelfixtures::Bytes;
using levelfixtures::Picture;

namespace {

class EpisodeDataTest : public levelfixtures::EpisodeFixture {
protected:
    // A level of 16-pixel cells: rows of '#' (solid wall), 'H' (ladder) and blanks.
    static std::string LevelOf(const std::vector<std::string>& rows) {
        LevelFileData d;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (std::size_t c = 0; c < rows[r].size(); ++c) {
                if (rows[r][c] == ' ')
                    continue;
                LevelFileElement e;
                std::snprintf(e.name, sizeof e.name, "%s", rows[r][c] == '#' ? "Wall" : "Ladder");
                e.x = static_cast<int>(c) * 16;
                e.y = static_cast<int>(r) * 16;
                e.flags = rows[r][c] == '#' ? kRecordSolid | kRecordVisible : kRecordVisible;
                d.elements.push_back(e);
            }
        }
        return Bytes(WriteLevelFile(d));
    }
    // A level whose left and right columns are solid except for `gap` cells from row 10,
    // with optional ladders in the top and bottom rows.
    static std::string Room(int gapLeft, int gapRight, bool ladderTop, bool ladderBottom) {
        std::vector<std::string> rows(kGridRows, std::string(kGridColumns, ' '));
        for (int r = 0; r < kGridRows; ++r) {
            rows[r][0] = (r >= 10 && r < 10 + gapLeft) ? ' ' : '#';
            rows[r][kGridColumns - 1] = (r >= 10 && r < 10 + gapRight) ? ' ' : '#';
        }
        rows[0][20] = ladderTop ? 'H' : ' ';
        rows[kGridRows - 1][20] = ladderBottom ? 'H' : ' ';
        return LevelOf(rows);
    }
    void WriteEpisode(const std::string& extra = "") {
        Write("Levels/Test/episode.ini",
              "[Kestrunde]\nPath = Levels\\Test\nBorder = 0,0,3,2\n" + extra);
        Write("Levels/Test/groups.ini", "*GROUP Test\n");
        Write("Elements/Test.ini",
              "*GROUP Solid\n{\n\t*OBTACLE 1\n}\n*GROUP Ladders\n{\n\t*LADDER 1\n}\n"
              "*ELEMENT Wall\n{\n\t*BELONGS_TO_GROUP Solid\n}\n"
              "*ELEMENT Ladder\n{\n\t*BELONGS_TO_GROUP Ladders\n}\n");
        Write("Elements/Wall.jpg", Picture(16, 16, 0x808080));
        Write("Elements/Ladder.jpg", Picture(16, 16, 0x806030));
    }
    void WriteLevel(int column, int row, const std::string& bytes) {
        Write("Levels/Test/" + LevelFileName(column, row), bytes);
    }
    static std::string LevelFileName(int column, int row) {
        char name[32];
        std::snprintf(name, sizeof name, "Level_%03d_%03d", column, row);
        return name;
    }
    static int Flags(int column, int row) { return EpisodeMapFlags[column + row * kMapColumns]; }
};

TEST_F(EpisodeDataTest, EpisodeIniValuesAndDefaults) {
    Write("Levels/A/episode.ini",
          "[Kestrunde]\nAddonType = 7\nWorld start = 3, 4\nPlayer start = 120\t300\n"
          "Path = Levels\\A\nLift name = Cage\nMain keys = 3\nCheck head = 0\n"
          "Gate Opened = GateOpen\nGate Closed = " +
              std::string(40, 'g') + "\nBorder = -2,1,90,45\n");
    ASSERT_TRUE(ReadEpisodeIni("Levels\\A\\episode.ini"));
    const EpisodeSettingsRecord& s = EpisodeSettings;
    EXPECT_EQ(s.addonType, 7);
    EXPECT_STREQ(s.addonText, "7");
    EXPECT_EQ(s.worldStartColumn, 3);
    EXPECT_EQ(s.worldStartRow, 4);
    EXPECT_EQ(s.playerStartX, 120);
    EXPECT_EQ(s.playerStartY, 300);
    EXPECT_STREQ(s.liftName, "Cage");
    EXPECT_EQ(s.mainKeys, 3);
    EXPECT_EQ(s.checkHead, 0);
    EXPECT_STREQ(s.gateOpened, "GateOpen");
    EXPECT_EQ(std::string(s.gateClosed), std::string(31, 'g'));
    // The border is held to the 80 x 40 map.
    EXPECT_EQ(s.borderX0, 0);
    EXPECT_EQ(s.borderY0, 1);
    EXPECT_EQ(s.borderX1, 80);
    EXPECT_EQ(s.borderY1, 40);
    EXPECT_STREQ(LastEpisodeIniPath, "Levels\\A\\episode.ini");

    Write("Levels/B/episode.ini", "[Kestrunde]\nPath = Levels\\B\n");
    ASSERT_TRUE(ReadEpisodeIni("Levels\\B\\episode.ini"));
    EXPECT_EQ(s.addonType, 0);
    EXPECT_STREQ(s.addonText, "");
    EXPECT_EQ(s.worldStartColumn, 0);
    EXPECT_EQ(s.playerStartX, 100);
    EXPECT_EQ(s.playerStartY, 100);
    EXPECT_STREQ(s.name, "noname");
    EXPECT_STREQ(s.liftName, "Lift1");
    EXPECT_EQ(s.mainKeys, 1);
    EXPECT_EQ(s.checkHead, 1);
    EXPECT_EQ(s.borderX1, 50);
    EXPECT_EQ(s.borderY1, 40);  // the default 50 rows do not fit the map
    EXPECT_STREQ(LastEpisodeIniPath, "Levels\\B\\episode.ini");
    // No path: the last one.
    ASSERT_TRUE(ReadEpisodeIni(nullptr));
    EXPECT_STREQ(EpisodeSettings.path, "Levels\\B");
}

TEST_F(EpisodeDataTest, KeysAndBorderAreHeldToTheTablesTheyIndex) {
    struct Case {
        const char* lines;
        int mainKeys;
        int x0, y0, x1, y1;
    };
    const Case cases[] = {
        {"Main keys = 65\n", 64, 0, 0, 50, 40},
        {"Main keys = 2147483647\nBorder = -5,0,200,90\n", 64, 0, 0, 80, 40},
        {"Main keys = -3\nBorder = 30,20,10,5\n", 0, 30, 20, 30, 20},
        {"Main keys = 64\nBorder = 79,39,80,40\n", 64, 79, 39, 80, 40},
        {"Border = 0,0,99999999999,1\n", 1, 0, 0, 80, 1},  // past 32 bits: the int limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        Write("Levels/C/episode.ini", std::string("[Kestrunde]\nPath = Levels\\C\n") + c.lines);
        ASSERT_TRUE(ReadEpisodeIni("Levels\\C\\episode.ini"));
        const EpisodeSettingsRecord& s = EpisodeSettings;
        EXPECT_EQ(s.mainKeys, c.mainKeys);
        EXPECT_EQ(s.borderX0, c.x0);
        EXPECT_EQ(s.borderY0, c.y0);
        EXPECT_EQ(s.borderX1, c.x1);
        EXPECT_EQ(s.borderY1, c.y1);
        // Loading and drawing the map stay inside the 80 x 40 tables.
        LoadEpisode("Levels\\C\\episode.ini");
        EXPECT_EQ(EpisodeLoaded, 1);
    }
    // Unloading leaves nothing for window activation to reload.
    UnloadEpisode();
    EXPECT_EQ(EpisodeLoaded, 0);
}

TEST_F(EpisodeDataTest, MissingEpisodeIniLoadsNothing) {
    LoadEpisode("Levels\\Nowhere\\episode.ini");
    EXPECT_EQ(EpisodeLoaded, 0);
    EXPECT_FALSE(ReadEpisodeIni("Levels\\Nowhere\\episode.ini"));
}

TEST_F(EpisodeDataTest, LoadsTheLevelsInsideTheBorderAndDrawsTheMap) {
    WriteEpisode();
    // (0,0) -> (1,0): three open cells on (0,0)'s right side are not a way; four on
    // (1,0)'s left side are. (0,0) and (0,1) share a ladder; (2,1) has a ladder up, but
    // (2,0) has none down, so the second pass closes (2,1)'s top.
    WriteLevel(0, 0, Room(0, 3, false, true));
    WriteLevel(1, 0, Room(4, 0, false, false));
    WriteLevel(2, 0, Room(0, 0, false, false));
    WriteLevel(0, 1, Room(0, 0, true, false));
    WriteLevel(2, 1, Room(0, 0, true, false));
    WriteLevel(5, 0, Room(0, 0, false, false));  // outside the border
    LoadEpisode("Levels\\Test\\episode.ini");
    EXPECT_EQ(EpisodeLoaded, 1);
    EXPECT_EQ(LevelsLoading, 0);
    EXPECT_EQ(CurrentLevel, nullptr);
    EXPECT_NE(FindElement("Wall"), 0);

    for (auto [c, r] : {std::pair{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}}) {
        ASSERT_NE(LevelTable[c + r * kMapColumns], nullptr) << c << "," << r;
        EXPECT_FALSE(LevelTable[c + r * kMapColumns]->HasGrid()) << c << "," << r;
    }
    EXPECT_EQ(LevelTable[1 + 1 * kMapColumns], nullptr);
    EXPECT_EQ(LevelTable[5], nullptr);

    const int all = kMapLeftClosed | kMapRightClosed | kMapTopClosed | kMapBottomClosed;
    EXPECT_EQ(Flags(0, 0), kMapLevelExists | (all & ~kMapBottomClosed));
    EXPECT_EQ(Flags(1, 0), kMapLevelExists | (all & ~kMapLeftClosed));
    EXPECT_EQ(Flags(2, 0), kMapLevelExists | all);
    EXPECT_EQ(Flags(0, 1), kMapLevelExists | (all & ~kMapTopClosed));
    EXPECT_EQ(Flags(2, 1), kMapLevelExists | all);
    EXPECT_EQ(Flags(1, 1), 0);
    EXPECT_EQ(Flags(5, 0), 0);

    EXPECT_NE(log.find("Elements loaded "), std::string::npos);
    EXPECT_NE(log.find("Level load time = "), std::string::npos);
    EXPECT_NE(log.find("Episode map has been generated. Time "), std::string::npos);

    UnloadEpisode();
    EXPECT_EQ(FindElement("Wall"), 0);
    for (const auto& level : LevelTable) ASSERT_EQ(level, nullptr);
    EXPECT_EQ(CurrentLevel, nullptr);
}

TEST_F(EpisodeDataTest, LevelsStillLoadWithoutGroups) {
    WriteEpisode();
    testsupport::WriteFile(dir / "Levels/Test/groups.ini", "");
    std::remove((dir / "Levels/Test/groups.ini").c_str());
    WriteLevel(0, 0, Room(0, 0, false, false));
    LoadEpisode("Levels\\Test\\episode.ini");
    EXPECT_EQ(EpisodeLoaded, 1);
    ASSERT_NE(LevelTable[0], nullptr);
    EXPECT_EQ(LevelTable[0]->elements[0].flags, 0u);  // no elements to place
    EXPECT_NE(log.find("Can't find Groups.ini file\n"), std::string::npos);
}

// The demo episode as the build packs it into the archive.
TEST_F(EpisodeDataTest, DemoEpisodeLoadsFromTheArchive) {
    if (!testsupport::FileExists(levelfixtures::kDemoArchive))
        GTEST_SKIP() << "the demo data is not built";
    levelfixtures::LoadDemoCastle();
    if (HasFatalFailure())
        return;
    EXPECT_STREQ(EpisodeSettings.path, "Levels\\Castle");
    for (const char* name : {"Back01", "Wall01", "Brick01", "Block01", "Ladder01", "Water01",
                             "GateOpen", "GateClosed", "Torch", "Spikes", "Lava01"})
        EXPECT_NE(FindElement(name), 0) << name;
    EXPECT_EQ(Elements[FindElement("Water01")].picture.bits, 32);
    EXPECT_EQ(Elements[FindElement("Wall01")].picture.bits, 16);
    EXPECT_EQ(Elements[FindElement("Spikes")].hostile, 10);

    // Six levels on a map of three by two, and the way out behind the gate at its right
    // end, where the episode ends (the gate level itself does not end it).
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            ASSERT_NE(LevelTable[column + row * kMapColumns], nullptr) << column << "," << row;
    ASSERT_NE(LevelTable[3], nullptr);
    EXPECT_EQ(LevelTable[3 + kMapColumns], nullptr);
    EXPECT_EQ(LevelTable[4], nullptr);
    EXPECT_EQ(LevelTable[2 * kMapColumns], nullptr);
    EXPECT_EQ(GateList.count, 1);
    EXPECT_EQ(GateList.columns[0], 1);
    EXPECT_EQ(LevelTable[1]->exitLevel, 0);
    EXPECT_EQ(LevelTable[3]->exitLevel, 1);
    EXPECT_NE(Elements[FindElement("Lava01")].hostile, 0);
    EXPECT_EQ(Elements[FindElement("Lava01")].water, 1);
    EXPECT_EQ(LevelTable[1]->blocks[0].kind, kBlockEmpty);
    EXPECT_EQ(LevelTable[1]->blocks[2].kind, kBlockHidden);
    ASSERT_TRUE(LevelTable[0]->messages[0].text.has_value());
    EXPECT_NE(LevelTable[0]->messages[0].text->find("\r\n"), std::string::npos);
    // The start leads right and down; the way right is open from the gate level too.
    EXPECT_EQ(Flags(0, 0) & (kMapRightClosed | kMapBottomClosed), 0);
    EXPECT_EQ(Flags(1, 0) & kMapLeftClosed, 0);
    EXPECT_EQ(Flags(0, 1) & kMapTopClosed, 0);
    EXPECT_EQ(Music.playlistCount, 2);
}

}  // namespace
