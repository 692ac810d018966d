// The data tool, run as a program on files made here.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "render3d/PackedBlock.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;

// Drives the pwdata program over files made in a temporary directory and checks its exit status
// and output. One test packs a directory tree into an archive, then lists it and reads members
// back; the other takes a text through the .lev form and the bare packed block beneath it. Status
// 1 marks a failed operation and 2 an unknown subcommand.
const std::string kTool = testsupport::ToolPath("pwdata");

int RunTool(const std::string& args, std::string* out = nullptr) {
    return testsupport::RunCapture(kTool + " " + args + " 2>/dev/null", out);
}

class PwData : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::FileExists(kTool))
            GTEST_SKIP() << "pwdata not built";
    }
    TempDir dir;
};

TEST_F(PwData, PacksListsAndCatsAnArchive) {
    testsupport::WriteFile(dir / "src/Graphics/Loading.BMP", "picture");
    testsupport::WriteFile(dir / "src/models/ship.mdl", std::string(5000, 'm'));
    testsupport::WriteFile(dir / "src/empty", "");
    ASSERT_EQ(RunTool("pack " + dir / "src" + " " + dir / "out"), 0);
    std::string listing;
    ASSERT_EQ(RunTool("list " + dir / "out", &listing), 0);
    // Member names come out in lower case with backslashes, in sorted order, each with its size in
    // bytes.
    EXPECT_EQ(listing, "empty 0\ngraphics\\loading.bmp 7\nmodels\\ship.mdl 5000\n");
    std::string bytes;
    // Lookup ignores case. The single quotes keep the shell from consuming the backslash.
    EXPECT_EQ(RunTool("cat " + dir / "out" + " 'GRAPHICS\\LOADING.BMP'", &bytes), 0);
    EXPECT_EQ(bytes, "picture");
    // An empty member is a success with no output, unlike the missing one below; bytes still holds
    // the previous text, so it must be replaced.
    EXPECT_EQ(RunTool("cat " + dir / "out" + " empty", &bytes), 0);
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(RunTool("cat " + dir / "out" + " missing", &bytes), 1);
}

TEST_F(PwData, LevFilesAndBareBlocks) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "<LEVEL NAME=\"wave" + std::to_string(i) + "\">\r\n";
    testsupport::WriteFile(dir / "config.xml", text);
    ASSERT_EQ(RunTool("lev-pack " + dir / "config.xml" + " " + dir / "config.xml.lev"), 0);
    std::string lev = testsupport::ReadFile(dir / "config.xml.lev");
    ASSERT_GT(lev.size(), kPackedBlockHeaderSize);
    EXPECT_NE(lev.substr(0, 2), "QV");  // scrambled, header included
    ASSERT_EQ(RunTool("lev-unpack " + dir / "config.xml.lev" + " " + dir / "back.xml"), 0);
    EXPECT_EQ(testsupport::ReadFile(dir / "back.xml"), text);

    // Undo the scramble: the bare block unpacks; cut short, it is refused.
    std::vector<std::uint8_t> block(lev.begin(), lev.end());
    // Scrambling is its own inverse: applied in place to scrambled bytes, it restores the plain
    // block.
    ScrambleLevBytes(block);
    testsupport::WriteFile(dir / "bare", std::string(block.begin(), block.end()));
    ASSERT_EQ(RunTool("unpack " + dir / "bare" + " " + dir / "bare.out"), 0);
    EXPECT_EQ(testsupport::ReadFile(dir / "bare.out"), text);
    testsupport::WriteFile(dir / "cut", std::string(block.begin(), block.end() - 5));
    EXPECT_EQ(RunTool("unpack " + dir / "cut" + " " + dir / "cut.out"), 1);
    // A refused block must not leave a partial output file behind.
    EXPECT_FALSE(testsupport::FileExists(dir / "cut.out"));
    EXPECT_EQ(RunTool("lev-unpack " + dir / "bare" + " " + dir / "x"), 1);  // not scrambled
    EXPECT_EQ(RunTool("frobnicate"), 2);
}

}  // namespace
