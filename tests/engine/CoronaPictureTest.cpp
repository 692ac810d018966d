// The demo corona picture drawn by `kr2data corona` against the committed corona
// rectangles, read back through the game's own readers.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "Engine/Bitmap.h"
#include "Engine/FramesHolder.h"
#include "support/TestSupport.h"

namespace {

// Sum of the three colour bytes, from 0 for black to 765 for white; the top byte is left out.
int Brightness(const Bitmap& b, int x, int y) {
    const std::uint32_t p = b.Pixel32(x, y);
    return static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF));
}

TEST(CoronaPicture, ShapesFitTheirRectanglesAndFadeToBlack) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd(dir.path());
    const std::string tool = testsupport::ToolPath("kr2data");
    // The quotes keep a tool path with blanks in one piece for the shell. The output name is
    // relative, so the picture lands in the temporary directory.
    const int rc = std::system(("'" + tool + "' corona D3D_corona32.bmp").c_str());
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0);
    testsupport::WriteFile(dir / "D3D/corona32.bmp", testsupport::ReadFile("D3D_corona32.bmp"));
    testsupport::WriteFile(
        dir / "D3D/Corona.ini",
        testsupport::ReadFile(std::string(KR_SOURCE_DIR) + "/demo/kestrunde2/D3D/Corona.ini"));

    Bitmap sheet;
    ASSERT_EQ(sheet.Load("D3D\\corona32.bmp"), 1);
    ASSERT_EQ(sheet.width, 256);  // texture coordinates are rectangle / 256
    ASSERT_EQ(sheet.height, 256);
    ASSERT_EQ(sheet.bits, 32);

    FramesHolder frames;
    ASSERT_EQ(frames.Init("D3D\\Corona.ini"), 1);
    ASSERT_EQ(frames.Count(), 5);  // rectangle index = corona type - 1, types 1..5
    for (int i = 0; i < frames.Count(); ++i) {
        platform::Rect r;
        ASSERT_EQ(frames.GetRectByIndex(i, &r), 1);
        ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 256 && r.bottom <= 256) << i;
        // A rectangle without width would pass the loops below with nothing checked.
        ASSERT_GT(r.right - r.left, 8) << i;
        // Right and bottom are exclusive, hence the - 1. The edge must be pure black because
        // coronas are added to the scene, where black changes nothing and a lit edge would show
        // the rectangle's outline.
        for (int x = r.left; x < r.right; ++x) {
            EXPECT_EQ(Brightness(sheet, x, r.top), 0) << "sprite " << i + 1;
            EXPECT_EQ(Brightness(sheet, x, r.bottom - 1), 0) << "sprite " << i + 1;
        }
        for (int y = r.top; y < r.bottom; ++y) {
            EXPECT_EQ(Brightness(sheet, r.left, y), 0) << "sprite " << i + 1;
            EXPECT_EQ(Brightness(sheet, r.right - 1, y), 0) << "sprite " << i + 1;
        }
        int lit = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                lit += Brightness(sheet, x, y) > 30;
            }
        }
        // More than a twentieth of the area must be lit: at least 52 of the 1024 pixels in a 32 by
        // 32 rectangle.
        EXPECT_GT(lit, (r.right - r.left) * (r.bottom - r.top) / 20) << "sprite " << i + 1;
    }
    // The steady glows are brightest in the middle.
    EXPECT_GT(Brightness(sheet, 32, 32), 600);
    EXPECT_GT(Brightness(sheet, 64, 192), 600);
}

}  // namespace
