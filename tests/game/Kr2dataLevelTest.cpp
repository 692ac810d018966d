// The level compiler of kr2data: text levels compile into level files the game reads,
// dumps compile back to the same bytes, and mistakes in the text name their line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "LevelFixtures.h"

using testsupport::ReadFile;
using testsupport::ToolRun;
using testsupport::WriteFile;

namespace {

const std::string kTool = testsupport::ToolPath("kr2data");

ToolRun Kr2data(std::initializer_list<std::string> args) {
    return testsupport::RunTool(kTool, args);
}

class Kr2dataLevelTest : public levelfixtures::EpisodeFixture {
protected:
    void SetUp() override {
        // Skipping comes before the base set-up, so a build without the tool reports these tests
        // as skipped and not failed.
        if (!testsupport::FileExists(kTool))
            GTEST_SKIP() << "kr2data is not built";
        EpisodeFixture::SetUp();
    }
};

// Covers the statements of the text format in one level, including a quoted name with a space,
// negative positions, and flags given as words, as a number, or both.
const char* const kText =
    "# a test level\n"
    "ambient 10 20 30\n"
    "light-mode 2\n"
    "background \"Back ground\"\n"
    "exit 1\n"
    "grid 16\n"
    "tile # Wall solid visible\n"
    "tile H Ladder visible ladder2 sort=4\n"
    "map\n"
    "##\n"
    ".H #\n"
    "end\n"
    "element Wall 400 -8 mirrored empty-block hidden-block kept flags=0x2\n"
    "light 0xFF00FF 1 2 3 4 -5\n"
    "creature 9 1 -100 200 65535 boss\n"
    "creature 2 0 5 6 7 flags=6\n"
    "item \"Gold Coin\" 1 -2 300\n"
    "sound Level.Drip 7 8 90 -1 2000000000\n"
    "silence 3 4\n"
    "silence-key 0xFFFFFFFF\n";

TEST_F(Kr2dataLevelTest, CompiledLevelReadsBackFieldByField) {
    WriteFile("level.txt", kText);
    ToolRun run = Kr2data({"level-compile", "level.txt", "Level_000_000"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string bytes = ReadFile("Level_000_000");
    LevelFileData d;
    ASSERT_EQ(
        ParseLevelFile({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, d),
        LevelFileStatus::Ok);
    // The three values are packed with red highest: 10, 20, 30 become 0A, 14, 1E.
    EXPECT_EQ(d.ambient, 0x0A141Eu);
    EXPECT_EQ(d.lightMode, 2u);
    EXPECT_STREQ(d.background, "Back ground");
    EXPECT_EQ(d.exitLevel, 1);
    // The map gives four elements, two in its first row and two in its second, and the element
    // statement adds the fifth.
    ASSERT_EQ(d.elements.size(), 5u);
    struct Expect {
        const char* name;
        int x, y;
        std::uint32_t flags;
        int sort;
    };
    // Map tiles come first, row by row and left to right, then the element statement. In ".H #"
    // the dot and the space place nothing but still take a column, so H is at x = 16 and the wall
    // at 48. The last record is visible through flags=0x2, which is combined with the flag words.
    const Expect expected[] = {
        {"Wall", 0, 0, kRecordSolid | kRecordVisible, 0},
        {"Wall", 16, 0, kRecordSolid | kRecordVisible, 0},
        {"Ladder", 16, 16, kRecordVisible | kRecordLadderVariant, 4},
        {"Wall", 48, 16, kRecordSolid | kRecordVisible, 0},
        {"Wall", 400, -8,
         kRecordMirrored | kRecordEmptyBlock | kRecordHiddenBlock | kRecordKept | kRecordVisible,
         0},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_STREQ(d.elements[i].name, expected[i].name) << i;
        EXPECT_EQ(d.elements[i].x, expected[i].x) << i;
        EXPECT_EQ(d.elements[i].y, expected[i].y) << i;
        EXPECT_EQ(d.elements[i].flags, expected[i].flags) << i;
        EXPECT_EQ(d.elements[i].sortPriority, expected[i].sort) << i;
    }
    ASSERT_EQ(d.lights.size(), 1u);
    EXPECT_EQ(d.lights[0].colour, 0xFF00FFu);
    EXPECT_EQ(d.lights[0].parameter, -5);
    ASSERT_EQ(d.creatures.size(), 2u);
    EXPECT_EQ(d.creatures[0].type, 9);
    EXPECT_EQ(d.creatures[0].x, -100);
    EXPECT_EQ(d.creatures[0].hitPoints, 65535);
    // The word boss sets bit 0, while the second creature's flags=6 is stored as given.
    EXPECT_EQ(d.creatures[0].flags, 1);
    EXPECT_EQ(d.creatures[1].flags, 6);
    ASSERT_EQ(d.items.size(), 1u);
    EXPECT_STREQ(d.items[0].name, "Gold Coin");
    EXPECT_EQ(d.items[0].value, 300);
    ASSERT_EQ(d.sounds.size(), 1u);
    EXPECT_EQ(d.sounds[0].periodMin, -1);
    EXPECT_EQ(d.sounds[0].periodMax, 2000000000);
    // silence packs its two numbers into one key, the first in the upper half: 3 and 4 give
    // 0x00030004. silence-key stores its value unchanged.
    EXPECT_EQ(d.silencedKeys, (std::vector<std::uint32_t>{3 << 16 | 4, 0xFFFFFFFF}));
    // 88 + 1 light + 5 elements + 2 creatures + 1 item + 1 sound + 2 keys
    EXPECT_EQ(bytes.size(), 88u + 24 + 5 * 60 + 2 * 10 + 26 + 78 + 2 * 4);
}

TEST_F(Kr2dataLevelTest, DumpCompilesBackToTheSameBytes) {
    WriteFile("level.txt", kText);
    ASSERT_EQ(Kr2data({"level-compile", "level.txt", "a.lvl"}).status, 0);
    ToolRun dump = Kr2data({"level-dump", "a.lvl"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    // A map tile comes back as an element statement with its pixel position, so the dumped text
    // differs from the source although it compiles to the same file.
    EXPECT_NE(dump.out.find("element Ladder 16 16 visible ladder2 sort=4\n"), std::string::npos)
        << dump.out;
    EXPECT_NE(dump.out.find("item \"Gold Coin\" 1 -2 300\n"), std::string::npos) << dump.out;
    WriteFile("dumped.txt", dump.out);
    ASSERT_EQ(Kr2data({"level-compile", "dumped.txt", "b.lvl"}).status, 0);
    // Compares the compiled files and not the texts, since comments and the map layout are not
    // part of the level.
    EXPECT_EQ(ReadFile("a.lvl"), ReadFile("b.lvl"));
}

TEST_F(Kr2dataLevelTest, EveryDemoLevelDumpsBackToItsOwnBytes) {
    namespace fs = std::filesystem;
    int levels = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(KR_SOURCE_DIR) / "demo")) {
        const std::string name = entry.path().filename().string();
        // rfind with start position 0 can match only at the beginning, which makes it a prefix
        // test.
        if (!entry.is_regular_file() || name.rfind("Level_", 0) != 0 ||
            entry.path().extension() != ".txt")
            continue;
        // Message files sit beside their levels under the same name; only level texts start
        // with a level's keys.
        const std::string text = ReadFile(entry.path().string());
        // The leading newline asks for background as the first word of a line, so the word inside
        // a message does not count.
        if (text.find("\nbackground ") == std::string::npos)
            continue;
        SCOPED_TRACE(entry.path().string());
        WriteFile("level.txt", text);
        ASSERT_EQ(Kr2data({"level-compile", "level.txt", "a.lvl"}).status, 0);
        ToolRun dump = Kr2data({"level-dump", "a.lvl"});
        ASSERT_EQ(dump.status, 0) << dump.err;
        WriteFile("dumped.txt", dump.out);
        ASSERT_EQ(Kr2data({"level-compile", "dumped.txt", "b.lvl"}).status, 0);
        EXPECT_EQ(ReadFile("a.lvl"), ReadFile("b.lvl"));
        ++levels;
    }
    // Without this check the test would also pass if the search matched no level at all.
    EXPECT_GT(levels, 0);
}

TEST_F(Kr2dataLevelTest, CompiledLevelLoadsIntoTheGame) {
    Write("Levels/T/groups.ini", "*GROUP T\n");
    Write("Elements/T.ini", "*ELEMENT Wall\n{\n\t*OBTACLE 1\n}\n");
    Write("Elements/Wall.jpg", levelfixtures::Picture(16, 16, 0x808080));
    // LoadGroups and GetOrLoadLevel look for the episode's files under this path, so it has to be
    // set before both.
    std::snprintf(EpisodeSettings.path, sizeof EpisodeSettings.path, "Levels\\T");
    ASSERT_EQ(LoadGroups(), 1);
    WriteFile("level.txt", "grid 16\ntile # Wall solid visible\nmap\n#  #\nend\n");
    ASSERT_EQ(Kr2data({"level-compile", "level.txt", "Levels/T/Level_003_002"}).status, 0);
    Level* level = GetOrLoadLevel(3, 2);
    ASSERT_NE(level, nullptr);
    // GetCell reports empty cells until the grid has been built from the loaded elements.
    level->BuildCollisionGrid();
    // A 16-pixel tile covers exactly one cell, so "#  #" makes columns 0 and 3 solid and leaves 1
    // and 2 free.
    EXPECT_EQ(level->GetCell(0, 0).flags, kCellSolid);
    EXPECT_EQ(level->GetCell(0, 1).flags, 0);
    EXPECT_EQ(level->GetCell(0, 3).flags, kCellSolid);
}

TEST_F(Kr2dataLevelTest, MistakesNameTheirLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Several cases sit just past a limit: 256 for a colour, three values where an item needs
    // four. Those with "level.txt:2" also show that lines count from 1.
    const Case cases[] = {
        {"ambient 1 2 3\nbogus 4\n", "level.txt:2: unknown statement 'bogus'"},
        {"exit x\n", "level.txt:1: 'x' is not a number"},
        {"ambient 256 0 0\n", "'256' is out of range 0..255"},
        {"item Gold 1 2\n", "'item' takes 4 values"},
        {"element ThisElementNameIsLongerThanThirtyOne 0 0\n", "longer than 31 characters"},
        {"element Wall 0 0 shiny\n", "unknown element flag 'shiny'"},
        {"map\nX\nend\n", "level.txt:2: map character 'X' has no tile"},
        {"tile # Wall\nmap\n#\n", "'map' without 'end'"},
        {"item \"Gold 1 2 3\n", "unclosed quote"},
        {"creature 1 2 3 4 70000\n", "out of range 0..65535"},
    };
    for (const Case& c : cases) {
        WriteFile("level.txt", c.text);
        // Removes the output of the previous case, so that the last check really shows that a
        // failed compile writes no file.
        std::remove("out.lvl");
        ToolRun run = Kr2data({"level-compile", "level.txt", "out.lvl"});
        EXPECT_EQ(run.status, 1) << c.text;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.text << "\n" << run.err;
        EXPECT_FALSE(testsupport::FileExists("out.lvl")) << c.text;
    }
}

TEST_F(Kr2dataLevelTest, DumpRefusesDamagedFiles) {
    // The explicit length keeps the zero byte inside the string. These five bytes carry a valid
    // magic, so the refusal comes from the header size and not from the magic.
    WriteFile("short.lvl", std::string("LVL\0\x05", 5));
    ToolRun run = Kr2data({"level-dump", "short.lvl"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("shorter than the 88-byte header"), std::string::npos) << run.err;
    WriteFile("other.lvl", "not a level");
    EXPECT_EQ(Kr2data({"level-dump", "other.lvl"}).status, 1);
    // A file that cannot be opened ends with status 1 in both directions, the same as a damaged
    // one.
    EXPECT_EQ(Kr2data({"level-dump", "missing.lvl"}).status, 1);
    EXPECT_EQ(Kr2data({"level-compile", "missing.txt", "x"}).status, 1);
}

}  // namespace
