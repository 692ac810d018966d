/*
 * Checks how FramesHolder turns a sprite text file into named rectangles. The tests write a small
 * file into the fixture's folder, load it with Init and read the result back by name or by index;
 * one test instead loads a path that was never written. Section numbers in the file start at 1
 * while indices start at 0. Init and the rectangle lookups return 1 on success and 0 on failure.
 */
#include <gtest/gtest.h>

#include "Engine/FramesHolder.h"
#include "GraphicsTestSupport.h"

namespace {

struct FramesFile : ::testing::Test {
    gfxtest::LoggedFolder folder;
};

TEST_F(FramesFile, ReadsBothRectangleFormsAndCountsToTheFirstGap) {
    testsupport::WriteFile(folder.dir() / "frames.frm",
                           "[Sprite 1]\r\nname = Bubble\r\nrectsx = 10, 20, 30, 40\r\n"
                           "[Sprite 2]\nname=Coin\nrect = 0 0 64 48\n"
                           "[Sprite 4]\nname=Lost\nrect = 1 2 3 4\n");
    FramesHolder h;
    // The file is written in lower case and opened in upper case, so the load must not depend on
    // letter case.
    ASSERT_EQ(h.Init("FRAMES.FRM"), 1);
    // Section 3 is absent, so counting stops at 2 and section 4 is never reached, which is why
    // "Lost" is not found below.
    EXPECT_EQ(h.count, 2);
    platform::Rect r;
    ASSERT_EQ(h.GetRect("bubble", &r), 1);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    // The rectsx form is position plus size, so right is 10 + 30 = 40 and bottom is 20 + 40 = 60.
    // The rect form already holds the edges and is taken as it stands.
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 60);
    ASSERT_EQ(h.GetRect("COIN", &r), 1);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 64);
    EXPECT_EQ(r.bottom, 48);
    EXPECT_EQ(h.FindIndex("coin"), 1);
    EXPECT_EQ(h.FindIndex("Lost"), -1);
}

TEST_F(FramesFile, MissingKeysAndNumbersCountAsZero) {
    testsupport::WriteFile(folder.dir() / "f.ini",
                           "[Sprite 1]\nname=Empty\n"
                           "[Sprite 2]\nname=Short\nrectsx = 5 6\n"
                           "[Sprite 3]\nname=Half\nrect = 7,8,9\n");
    FramesHolder h;
    ASSERT_EQ(h.Init("f.ini"), 1);
    ASSERT_EQ(h.count, 3);
    struct Case {
        int index;
        platform::Rect want;
    };
    // A section with no rectangle key gives all zeros. In "rectsx = 5 6" the size counts as 0, so
    // right and bottom equal left and top. In "rect = 7,8,9" only the bottom edge is 0.
    for (const Case c : {Case{0, {0, 0, 0, 0}}, Case{1, {5, 6, 5, 6}}, Case{2, {7, 8, 9, 0}}}) {
        // Starting from -1 proves that the zeros are really written by the lookup.
        platform::Rect r{-1, -1, -1, -1};
        ASSERT_EQ(h.GetRectByIndex(c.index, &r), 1);
        EXPECT_EQ(r.left, c.want.left) << c.index;
        EXPECT_EQ(r.top, c.want.top) << c.index;
        EXPECT_EQ(r.right, c.want.right) << c.index;
        EXPECT_EQ(r.bottom, c.want.bottom) << c.index;
    }
}

TEST_F(FramesFile, HugeNumbersAreHeldSoPositionPlusSizeFits) {
    testsupport::WriteFile(folder.dir() / "f.ini",
                           "[Sprite 1]\nname=Far\nrectsx = 2147483000 -99999999999 2000 5\n"
                           "[Sprite 2]\nname=Wide\nrectsx = 99999999999, 1, 99999999999, 1\n");
    FramesHolder h;
    ASSERT_EQ(h.Init("f.ini"), 1);
    platform::Rect r;
    ASSERT_EQ(h.GetRect("far", &r), 1);
    // Each number is held within plus or minus 1000000000 before the addition. Left drops from
    // 2147483000 to that limit, then right adds 2000; bottom is -1000000000 + 5.
    EXPECT_EQ(r.left, 1000000000);
    EXPECT_EQ(r.right, 1000002000);
    EXPECT_EQ(r.top, -1000000000);
    EXPECT_EQ(r.bottom, -999999995);
    ASSERT_EQ(h.GetRect("wide", &r), 1);
    // Both position and size are at the limit here, and their sum of 2000000000 still fits a
    // signed 32-bit int.
    EXPECT_EQ(r.right, 2000000000);
    EXPECT_GE(r.right, r.left);
}

TEST_F(FramesFile, LookupsOutsideTheTableFailAndLeaveOutputAlone) {
    testsupport::WriteFile(folder.dir() / "f.ini", "[Sprite 1]\nname=A\nrect=1 2 3 4\n");
    FramesHolder h;
    ASSERT_EQ(h.Init("f.ini"), 1);
    platform::Rect r{9, 9, 9, 9};
    EXPECT_EQ(h.GetRect("nothing", &r), 0);
    EXPECT_EQ(h.FindIndex("nothing"), -1);
    EXPECT_EQ(h.GetRectByIndex(h.count, &r), 0);
    EXPECT_EQ(h.GetRectByIndex(-1, &r), 0);
    // The -1 from a failed FindIndex can be passed straight on, because a negative index is
    // refused like one past the end.
    EXPECT_EQ(h.GetRectByIndex(h.FindIndex("nothing"), &r), 0);
    EXPECT_EQ(r.left, 9);
    EXPECT_EQ(r.bottom, 9);
}

TEST_F(FramesFile, MissingFileLeavesHolderEmpty) {
    FramesHolder h;
    EXPECT_EQ(h.Init("sprites\\sprites.frm"), 0);
    EXPECT_EQ(h.count, 0);
    EXPECT_NE(folder.log().find("Can't load FramesHolder::Init('sprites\\sprites.frm')\n"),
              std::string::npos);
    platform::Rect r;
    EXPECT_EQ(h.GetRectByIndex(0, &r), 0);
}

}  // namespace
