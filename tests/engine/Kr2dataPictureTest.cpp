// kr2data picture: the game's decoding and 5-6-5 conversion, saved as PNG.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "platform/FileIO.h"
#include "platform/Png.h"
#include "support/TestSupport.h"
#include "tools/picture/PictureWriter.h"

namespace {

const std::string kTool = testsupport::ToolPath("kr2data");

// Runs the picture subcommand through the shell, leaving its output in tool.out and tool.err in
// the working folder. The arguments are not quoted, so names must not contain blanks. A tool that
// did not exit normally gives -1, which no exit status can equal.
int RunTool(const std::string& args) {
    const int rc =
        std::system(("'" + kTool + "' picture " + args + " >tool.out 2>tool.err").c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Repeats the top bits in the low ones so that the full range is reached: 31 gives 248 | 7 = 255,
// and 0 stays 0.
std::uint8_t Widen5(unsigned v) {
    return static_cast<std::uint8_t>(v << 3 | v >> 2);
}
// The same for six bits: 63 gives 252 | 3 = 255.
std::uint8_t Widen6(unsigned v) {
    return static_cast<std::uint8_t>(v << 2 | v >> 4);
}

TEST(Kr2dataPicture, EveryFormatDecodesToTheSame565Picture) {
    if (!testsupport::FileExists(kTool)) {
        GTEST_SKIP() << "kr2data is not built";
    }
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    picture::RgbPicture p = picture::MakeRgb(6, 3);
    const std::uint32_t colours[] = {0xFF00FF, 0x123456, 0xFFFFFF, 0x000000, 0x7F807F, 0x0F0F0F};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 6; ++x) {
            // Shifting the colours by one per row makes a picture stored upside down show up as a
            // mismatch.
            p.at(x, y) = colours[(x + y) % 6];
        }
    }
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {{"a.pcx", picture::WritePcx24(p)},
                          {"b.bmp", picture::WriteBmp24(p)},
                          {"c.tga", picture::WriteTga(p, 10, 24)}};
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::WriteFileAtomic(c.name, c.bytes));
        ASSERT_EQ(RunTool(std::string(c.name) + " out.png"), 0)
            << c.name << ": " << testsupport::ReadFile("tool.err");
        const std::string png = testsupport::ReadFile("out.png");
        auto image = platform::DecodePng(
            std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
        ASSERT_TRUE(image) << c.name;
        ASSERT_EQ(image->width, 6);
        ASSERT_EQ(image->height, 3);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 6; ++x) {
                const std::uint32_t col = p.at(x, y);
                const std::uint8_t* q = image->pixels.data() + (y * 6 + x) * 4;
                // Each channel loses its low bits and is widened again. For 0x123456, red 0x12
                // becomes 2 and then 16, green 0x34 becomes 13 and then 52, and blue 0x56 becomes
                // 10 and then 82.
                EXPECT_EQ(q[0], Widen5((col >> 19) & 31)) << c.name << " " << x << "," << y;
                EXPECT_EQ(q[1], Widen6((col >> 10) & 63)) << c.name << " " << x << "," << y;
                EXPECT_EQ(q[2], Widen5((col >> 3) & 31)) << c.name << " " << x << "," << y;
            }
        }
    }
    // A bare header of zeros describes a picture of no size; the tool must fail without leaving an
    // output file.
    testsupport::WriteFile("bad.tga", std::string(18, '\0'));
    EXPECT_EQ(RunTool("bad.tga out2.png"), 1);
    EXPECT_FALSE(testsupport::FileExists("out2.png"));
}

}  // namespace
