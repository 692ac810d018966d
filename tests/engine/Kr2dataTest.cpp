// Runs the kr2data tool of the build tree and reads its results back through the engine.
#include <gtest/gtest.h>

#include <string>

#include "Engine/DataFile.h"
#include "Engine/IniFile.h"
#include "Engine/Log.h"
#include "support/TestSupport.h"

using testsupport::ReadFile;
using testsupport::ToolRun;
using testsupport::WriteFile;

namespace {

const std::string kTool = testsupport::ToolPath("kr2data");

ToolRun Kr2data(std::initializer_list<std::string> args) {
    return testsupport::RunTool(kTool, args);
}

class Kr2dataTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};

    void SetUp() override {
        if (!testsupport::FileExists(kTool))
            GTEST_SKIP() << "kr2data is not built";
        DataSources.Clear();
        // Swallows the log text of the engine calls made in this process; the tool has its own
        // stderr.
        LogSetDebugSinkForTest([](const char*) {});
    }
    // Both are global, so mounted archives and the sink must not carry over into the next test.
    void TearDown() override {
        DataSources.Clear();
        LogSetDebugSinkForTest(nullptr);
    }
};

}  // namespace

// Packs a folder, then reads the archive back through the tool and through the engine, and finally
// damages one member to check the error path.
TEST_F(Kr2dataTest, PackListCatRoundTrip) {
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    const std::string binary("\0\x01\xff\0bin", 7);
    WriteFile("src/Pics/Menu1.jpg", binary);
    WriteFile("src/texts/eng/str.txt", "hello");
    WriteFile("src/empty", "");
    WriteFile("src/a", "x");

    ToolRun pack = Kr2data({"pack", "src", "KR2.dat"});
    ASSERT_EQ(pack.status, 0) << pack.err;
    EXPECT_FALSE(testsupport::FileExists("Log.txt"));  // the tool logs to stderr only

    ToolRun list = Kr2data({"list", "KR2.dat"});
    ASSERT_EQ(list.status, 0);
    EXPECT_EQ(list.out,
              "DATA\\Pics\\Menu1.jpg\t7\n"
              "DATA\\a\t1\n"
              "DATA\\empty\t0\n"
              "DATA\\texts\\eng\\str.txt\t5\n");

    // Member names are matched without regard to case, but the slash must be a backslash, as the
    // DATA/a case below shows.
    ToolRun cat = Kr2data({"cat", "KR2.dat", "data\\pics\\MENU1.JPG"});
    EXPECT_EQ(cat.status, 0);
    EXPECT_EQ(cat.out, binary);
    EXPECT_EQ(Kr2data({"cat", "KR2.dat", "DATA\\empty"}).out, "");
    EXPECT_EQ(Kr2data({"cat", "KR2.dat", "DATA\\absent"}).status, 1);
    EXPECT_EQ(Kr2data({"cat", "KR2.dat", "DATA/a"}).status, 1);
    EXPECT_EQ(Kr2data({"cat", "missing.dat", "DATA\\a"}).status, 1);
    EXPECT_EQ(Kr2data({"cat", "KR2.dat"}).status, 2);

    // The game's loader reads the packed archive the same way.
    ASSERT_TRUE(MountDataArchive("KR2.dat", "DATA\\", 3).archive);
    DataFilePtr text(LoadDataFile("Texts\\Eng\\STR.txt"));
    ASSERT_TRUE(text);
    // The member holds just the 5 letters, and this comparison reads up to a zero byte, so the
    // loaded buffer has to end in one.
    EXPECT_STREQ(text.get(), "hello");
    // Drops the mounted archive before KR2.dat is rewritten below.
    DataSources.Clear();

    // A damaged member fails the cat with status 1.
    std::string image = ReadFile("KR2.dat");
    std::size_t at = image.find("DATA\\texts\\eng\\str.txt");
    ASSERT_NE(at, std::string::npos);
    // Changes one byte a little after the first occurrence of the name, leaving the name intact so
    // that the member is still found and the failure comes from its data.
    image[at + std::string("DATA\\texts\\eng\\str.txt").size() + 3] ^= 0x55;
    WriteFile("KR2.dat", image);
    ToolRun damaged = Kr2data({"cat", "KR2.dat", "DATA\\texts\\eng\\str.txt"});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.err.find("does not inflate"), std::string::npos) << damaged.err;
}

// Compares the two text dumps with what the parsers keep. For ini, an empty value is reported like
// an absent key, with status 1 and no output.
TEST_F(Kr2dataTest, IniAndBlockDumps) {
    WriteFile("t.ini", "[Options]\r\nDetail level = 2  \r\ndetail = \r\n");
    struct Row {
        const char* section;
        const char* key;
        int status;
        const char* out;
    } rows[] = {
        {"Options", "Detail level", 0, "2\n"},
        {"Options", "detail level", 1, ""},
        {"Options", "detail", 1, ""},
        {"Other", "Detail level", 1, ""},
    };
    for (const Row& r : rows) {
        ToolRun run = Kr2data({"ini", "t.ini", r.section, r.key});
        EXPECT_EQ(run.status, r.status) << r.key;
        EXPECT_EQ(run.out, r.out) << r.key;
    }
    EXPECT_EQ(Kr2data({"ini", "none.ini", "A", "b"}).status, 1);

    WriteFile("b.txt",
              "; list\n"
              "*MUSIC Title\ttitle.mod\n"
              "{\n"
              "  *VOLUME 80\n"
              "  *PARTS\n"
              "  {\n"
              "    * PART a b\n"
              "  }\n"
              "}\n"
              "*END\n");
    ToolRun block = Kr2data({"block", "b.txt"});
    EXPECT_EQ(block.status, 0);
    // Nesting shows as four blanks per level, while braces and the comment line are dropped. A tab
    // follows the keyword even when it has no arguments, and "* PART" with a blank after the star
    // is accepted.
    EXPECT_EQ(block.out,
              "MUSIC\tTitle\n"
              "    VOLUME\t80\n"
              "    PARTS\t\n"
              "        PART\ta b\n"
              "END\t\n");
    EXPECT_EQ(Kr2data({"block", "none.txt"}).status, 1);
    EXPECT_EQ(Kr2data({"nonsense"}).status, 2);
}

TEST_F(Kr2dataTest, DemoArchiveServesTheEditorSettings) {
    const std::string demo = std::string(KR_BINARY_DIR) + "/demo/kestrunde2/KR2.dat";
    if (!testsupport::FileExists(demo))
        GTEST_SKIP() << "demo data is not built";
    // The working folder is an empty scratch folder, so the settings can come only from the
    // archive.
    ASSERT_TRUE(MountDataArchive(demo.c_str(), "DATA\\", 1).archive);
    IniFile ini("Editor\\settings.ini");
    char path[256];
    ini.GetString("Editor settings", "Last workspace", "", path, sizeof path);
    EXPECT_STREQ(path, "Levels\\Castle\\episode.ini");
}

// rectsx holds left, top, width and height, so 9, 0, 9, 9 ends at 18 and 9. rect holds the
// corners, and the size is their difference: 30 - 1 = 29 and 40 - 2 = 38. Numbers may be separated
// by commas or blanks. Sections count from 1 but the output from 0, and reading stops at the
// missing Sprite 3, so Sprite 4 is not printed.
TEST_F(Kr2dataTest, FramesPrintsEachSpriteAsTheGameReadsIt) {
    WriteFile("cells.ini",
              "[Sprite 1]\nname = cell_present\nrectsx = 9, 0, 9, 9\n"
              "[Sprite 2]\nname=left\nrect=1 2,30 40\n"
              "[Sprite 4]\nname=unreached\nrectsx=0,0,1,1\n");
    const ToolRun frames = Kr2data({"frames", "cells.ini"});
    EXPECT_EQ(frames.status, 0);
    EXPECT_EQ(frames.out,
              "0 cell_present 9 0 18 9 (9 x 9)\n"
              "1 left 1 2 30 40 (29 x 38)\n"
              "2 sprites\n");
    EXPECT_EQ(Kr2data({"frames", "none.ini"}).status, 1);
}
