// pwdata's model subcommands, run as a program: a description written as a model file and
// printed back as the reader sees it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "render3d/ModelFile.h"
#include "support/TestSupport.h"

namespace {

using testsupport::TempDir;

// Runs the pwdata program on small text descriptions of a model and checks its exit status, its
// printed listing and the size of the file it writes. Text goes through model-write to a binary
// .mdl and back through model to text, so a value lost in either direction shows in the listing.
// The refusals take the same path with a bad description or an overwritten file.
const std::string kTool = testsupport::ToolPath("pwdata");

// Returns the exit status; stderr is thrown away, and out is passed only where the printed text
// matters.
int RunTool(const std::string& args, std::string* out = nullptr) {
    return testsupport::RunCapture(kTool + " " + args + " 2>/dev/null", out);
}

class PwDataModel : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so a build without the tool
        // reports a skip, not a failure.
        if (!testsupport::FileExists(kTool))
            GTEST_SKIP() << "pwdata not built";
    }
    TempDir dir;
};

// A vertex line holds position, normal and texture coordinates, eight numbers in all. The second
// component names no texture or alpha map, which the listing shows as empty strings.
const char* kDescription =
    "# a textured quad and an untextured alpha triangle\n"
    "version 2\n"
    "component\n"
    "material 1 1 1 1 4 0.5 0.5 0.5 0 0 0\n"
    "texture skin.bmp\n"
    "alpha skin_a.bmp\n"
    "vertex -1 -1 0 0 0 -1 0 1\n"
    "vertex -1 1 0 0 0 -1 0 0\n"
    "vertex 1 1 0 0 0 -1 1 0\n"
    "vertex 1 -1 0 0 0 -1 1 1\n"
    "triangle 0 1 2\n"
    "triangle 0 2 3\n"
    "component\n"
    "material 0 1 0 0.5 0 0 0 0 0 0 0\n"
    "vertex 0 0 2 0 0 -1 0 0\n"
    "vertex 0 2 2 0 0 -1 0 0\n"
    "vertex 2 0 2 0 0 -1 0 0\n"
    "triangle 0 1 2\n";

TEST_F(PwDataModel, WritesAndPrintsBothVersions) {
    testsupport::WriteFile(dir / "m.txt", kDescription);
    // The / binds tighter than the +, so each path is complete before it is joined to the command.
    ASSERT_EQ(RunTool("model-write " + dir / "m.txt" + " " + dir / "m.mdl"), 0);
    std::string out;
    ASSERT_EQ(RunTool("model " + dir / "m.mdl", &out), 0);
    // The box is the smallest and largest corner over both components. The radius is measured from
    // the origin: (0, 2, 2) is farthest, at the square root of 8, or 2.82843.
    EXPECT_EQ(out,
              "version 2\n"
              "box -1 -1 0 2 2 2\n"
              "radius 2.82843\n"
              "components 2\n"
              "component 0 vertices 4 indices 6\n"
              "  material 1 1 1 1 4 0.5 0.5 0.5 0 0 0\n"
              "  texture \"skin.bmp\"\n"
              "  alpha \"skin_a.bmp\"\n"
              "  vertex 0 -1 -1 0 0 0 -1 0 1\n"
              "  vertex 1 -1 1 0 0 0 -1 0 0\n"
              "  vertex 2 1 1 0 0 0 -1 1 0\n"
              "  vertex 3 1 -1 0 0 0 -1 1 1\n"
              "  triangle 0 1 2\n"
              "  triangle 0 2 3\n"
              "component 1 vertices 3 indices 3\n"
              "  material 0 1 0 0.5 0 0 0 0 0 0 0\n"
              "  texture \"\"\n"
              "  alpha \"\"\n"
              "  vertex 0 0 0 2 0 0 -1 0 0\n"
              "  vertex 1 0 2 2 0 0 -1 0 0\n"
              "  vertex 2 2 0 2 0 0 -1 0 0\n"
              "  triangle 0 1 2\n");
    // 904 bytes: seven vertices of eight 4-byte floats, nine 2-byte indices, 302 bytes for each of
    // the two components, and 58 bytes besides.
    EXPECT_EQ(testsupport::ReadFile(dir / "m.mdl").size(),
              10u + 32 + 16 + 7 * 32 + 9 * 2 + 2 * 302);

    // Version 1 has no alpha maps.
    std::string v1 = kDescription;
    v1.replace(v1.find("version 2"), 9, "version 1");
    testsupport::WriteFile(dir / "v1.txt", v1);
    EXPECT_EQ(RunTool("model-write " + dir / "v1.txt" + " " + dir / "v1.mdl"), 1);
    // The search needs the file name too, because the description's first line also contains the
    // word alpha. The erased line is 17 characters with its newline.
    v1.erase(v1.find("alpha skin_a.bmp\n"), 17);
    testsupport::WriteFile(dir / "v1.txt", v1);
    ASSERT_EQ(RunTool("model-write " + dir / "v1.txt" + " " + dir / "v1.mdl"), 0);
    ASSERT_EQ(RunTool("model " + dir / "v1.mdl", &out), 0);
    EXPECT_EQ(out.substr(0, 10), "version 1\n");
}

TEST_F(PwDataModel, RefusesBadDescriptionsAndDamagedFiles) {
    // In order: a vertex before any component, a triangle whose vertices do not exist, a vertex
    // with three of its eight numbers, an unknown version and an unknown keyword.
    for (const char* bad : {"vertex 0 0 0 0 0 0 0 0\n", "component\ntriangle 0 1 2\n",
                            "component\nvertex 1 2 3\n", "version 3\n", "colour 1\n"}) {
        testsupport::WriteFile(dir / "bad.txt", bad);
        EXPECT_EQ(RunTool("model-write " + dir / "bad.txt" + " " + dir / "bad.mdl"), 1) << bad;
    }
    testsupport::WriteFile(dir / "m.txt", kDescription);
    ASSERT_EQ(RunTool("model-write " + dir / "m.txt" + " " + dir / "m.mdl"), 0);
    std::string bytes = testsupport::ReadFile(dir / "m.mdl");
    // Overwrites the four bytes that follow the first 42 (10 + 32) with 0xFF; the file keeps its
    // length, so the reader must refuse it by its content.
    bytes[42] = char(0xFF), bytes[43] = char(0xFF), bytes[44] = char(0xFF), bytes[45] = char(0xFF);
    testsupport::WriteFile(dir / "bad.mdl", bytes);
    EXPECT_EQ(RunTool("model " + dir / "bad.mdl"), 1);
    EXPECT_EQ(RunTool("model " + dir / "missing.mdl"), 1);
}

}  // namespace
