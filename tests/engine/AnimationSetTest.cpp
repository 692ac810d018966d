/*
 * Loads small animation description texts through AnimationSet and checks the tables, sheet pixels
 * and playback state that result. The fixture clears the data sources, starts graphics, switches
 * to a virtual clock and writes two BMP pictures, because loading a set reads those pictures into
 * surfaces. Playback lives in an AnimationState held by the caller: Advance moves it on by clock
 * time or by a requested name, GetFrame turns it into a surface and a rectangle, and
 * GetFrameRecord gives the event of its frame. The set itself is shared by the calls and holds the
 * loaded tables. The last test feeds oversized and incomplete texts to pin down the limits.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/AnimationSet.h"
#include "Engine/DataFile.h"
#include "Engine/Graphics/Blending.h"
#include "GraphicsTestSupport.h"
#include "platform/Clock.h"
#include "tools/picture/PictureWriter.h"

namespace {

constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

std::string Bytes(const std::vector<std::uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// An 8 x 8 picture: left half `left`, right half `right`, top row green.
void WritePicture(const std::string& path, std::uint32_t left, std::uint32_t right, int w = 8,
                  int h = 8) {
    picture::RgbPicture p = picture::MakeRgb(w, h);
    // Row 0 is the top row, so a test can tell a vertical flip by where green lands and a
    // horizontal flip by which half is red.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(x, y) = y == 0 ? kGreen : (x < w / 2 ? left : right);
    testsupport::WriteFile(path, Bytes(picture::WriteBmp24(p)));
}

// Fixture that gives each test a fresh set, running graphics and a clock that moves only when the
// test moves it.
class AnimationSetTest : public ::testing::Test {
protected:
    gfxtest::LoggedFolder folder;
    std::unique_ptr<AnimationSet> set;

    void SetUp() override {
        DataSources.Clear();
        // A fatal failure here leaves SetUp at once, and gtest then skips the test body but still
        // runs TearDown.
        ASSERT_NE(gfxtest::StartGraphics(), nullptr);
        platform::EnableVirtualTime(5000);
        set = std::make_unique<AnimationSet>();
        WritePicture("Pics/a.bmp", kRed, kBlue);
        WritePicture("Pics/small.bmp", kBlue, kBlue, 4, 4);
    }
    void TearDown() override {
        // The set goes first, while graphics is still running, because its surfaces were made
        // through graphics.
        set.reset();
        Graphics::Release();
        platform::DisableVirtualTime();
    }
    void Load(const std::string& text) {
        testsupport::WriteFile("set.anm", text);
        ASSERT_EQ(set->Load("Pics\\", "set.anm"), 1);
    }
    // Reads one pixel in sheet coordinates, not cell coordinates. Pitch is multiplied into an
    // index over pixels, so it counts pixels and not bytes.
    std::uint16_t SheetPixel(int sheet, int x, int y) {
        Surface* s = set->surfaces[sheet].surface;
        return s->Pixels()[static_cast<std::size_t>(y) * s->Pitch() + x];
    }
};

// The sheet has 4 x 4 cells of 8 x 8 pixels, so valid cells are 0 to 15. File names may be split
// by commas or blanks, which makes "a, a a" three files. DELAY serves Walk's frames without a
// delay of their own, while the third frame sets 200 itself. Lost and Ghost hold the deliberate
// mistakes: a follow-up that does not exist, an unknown surface, and cell 16, one past the last.
const char* kWalkSet =
    "*PARAMS\n{\n *BITMAP_SIZE 8, 8\n *WALK_SPEED 3\n}\n"
    "*SURFACE Walk sheet\n{\n *SIZE 4, 4\n *DIRECTION_OFFSET 8\n *COLORKEY 16711935\n"
    " *FILES a, a a\n}\n"
    "*ANIMATION Walk cycle\n{\n *EVENT Early 9\n *DELAY 100\n *FRAME Walk sheet, 0\n"
    " *FRAME Walk sheet, 1\n *FRAME Walk sheet, 2, 200\n *EVENT Step 1 2\n *LOOP\n}\n"
    "*ANIMATION Jump\n{\n *FRAME Walk sheet, 3, 50\n *FRAME Walk sheet, 4, 50\n *GOTO Stay\n}\n"
    "*ANIMATION Stay\n{\n *FRAME Walk sheet, 3, 100\n}\n"
    "*ANIMATION Lost\n{\n *FRAME Walk sheet, 0, 10\n *GOTO Nowhere\n}\n"
    "*ANIMATION Ghost\n{\n *FRAME Nosuch, 0, 10\n *FRAME Walk sheet, 16, 10\n *FRAME Walk sheet, "
    "0\n}\n";

}  // namespace

TEST_F(AnimationSetTest, ParametersAndNames) {
    Load(kWalkSet);
    EXPECT_EQ(set->frameWidth, 8);
    EXPECT_EQ(set->frameHeight, 8);
    EXPECT_EQ(set->height, 8);
    EXPECT_EQ(set->width, 16);
    EXPECT_EQ(set->walkSpeed, 3);
    // Name lookup ignores case. Surfaces count from 0, while named animations start at 1, since
    // FindAnimation answers 0 for an unknown name.
    EXPECT_EQ(set->FindSurface("walk SHEET"), 0);
    EXPECT_EQ(set->FindAnimation("walk"), 1);  // the first word is the name
    EXPECT_EQ(set->FindAnimation("Stay"), 3);
    EXPECT_EQ(set->FindAnimation("Nothing"), 0);
    EXPECT_EQ(set->animations[1].frameCount, 3);
    EXPECT_EQ(set->surfaces[0].cellsLoaded, 3);
    // The key 16711935 in the text is 0xFF00FF, converted to the 16-bit screen format.
    EXPECT_EQ(set->surfaces[0].surface->ColorKey(), RgbTo16(0xFF00FF));
    EXPECT_EQ(set->Load("Pics\\", "missing.anm"), 0);
    EXPECT_NE(folder.log().find("Surface name 'Walk sheet'\n"), std::string::npos);
}

TEST_F(AnimationSetTest, AdvancesByTime) {
    Load(kWalkSet);
    // The fields are animation, start time, frame and direction, in that order.
    AnimationState st{set->FindAnimation("Walk"), platform::TimeMs(), 0, 0};
    // Delays 100, 100, 200: called every millisecond, the frame changes at 100, 200, 400.
    struct Row {
        std::uint32_t t;
        int frame;
    } rows[] = {{0, 0},   {99, 0},  {100, 1}, {199, 1}, {200, 2},
                {399, 2}, {400, 0}, {499, 0}, {500, 1}};
    std::size_t next = 0;
    // Advance runs before the clock moves, so on pass t exactly t milliseconds have gone by. The
    // wrap at 400 (100 + 100 + 200) still returns 0, because looping does not count as a change of
    // animation.
    for (std::uint32_t t = 0; t <= 500; ++t) {
        ASSERT_EQ(set->Advance(st, "Walk"), 0) << t;
        if (next < std::size(rows) && rows[next].t == t) {
            EXPECT_EQ(st.frame, rows[next].frame) << "t = " << t;
            ++next;
        }
        platform::AdvanceVirtualTime(1);
    }
    // Proves that no row was skipped; a time missing from the loop would otherwise go unchecked.
    EXPECT_EQ(next, std::size(rows));
}

TEST_F(AnimationSetTest, FollowUpsAndUnknownNames) {
    Load(kWalkSet);
    AnimationState st{};
    // Advance returns 1 when the animation changes. Asking again for the one that is already
    // running returns 0 and does not restart it.
    EXPECT_EQ(set->Advance(st, "Jump"), 1);
    EXPECT_EQ(set->Advance(st, "Jump"), 0);
    platform::AdvanceVirtualTime(50);
    // A null name requests nothing, so only elapsed time moves the state.
    EXPECT_EQ(set->Advance(st, nullptr), 0);
    EXPECT_EQ(st.frame, 1);
    platform::AdvanceVirtualTime(49);
    EXPECT_EQ(set->Advance(st, nullptr), 0);
    // Jump lasts 50 + 50 ms. At 99 ms its second frame still shows, and at 100 ms GOTO switches to
    // Stay at frame 0.
    platform::AdvanceVirtualTime(1);
    EXPECT_EQ(set->Advance(st, nullptr), 1);
    EXPECT_EQ(st.animation, set->FindAnimation("Stay"));
    EXPECT_EQ(st.frame, 0);
    // A follow-up that no animation has: animation 0, once.
    EXPECT_EQ(set->Advance(st, "Lost"), 1);
    platform::AdvanceVirtualTime(10);
    EXPECT_EQ(set->Advance(st, nullptr), 1);
    EXPECT_EQ(st.animation, 0);
    EXPECT_EQ(set->Advance(st, nullptr), 0);
    // A requested unknown name: animation 0 once, then nothing changes.
    st = AnimationState{1, platform::TimeMs(), 0, 0};
    EXPECT_EQ(set->Advance(st, "Nothing"), 1);
    EXPECT_EQ(st.animation, 0);
    EXPECT_EQ(set->Advance(st, "Nothing"), 0);
    // The bogus pointer shows that GetFrame really stores null and does not merely leave the
    // argument alone. It is never dereferenced here.
    Surface* s = reinterpret_cast<Surface*>(1);
    set->GetFrame(st, &s, nullptr);
    EXPECT_EQ(s, nullptr);
    // Even animation 0 yields a record, with an empty name, so the result can be read without a
    // null check.
    EXPECT_STREQ(set->GetFrameRecord(st)->name, "");
}

TEST_F(AnimationSetTest, FramesRectanglesAndEvents) {
    Load(kWalkSet);
    Surface* s = nullptr;
    platform::Rect r;
    AnimationState st{set->FindAnimation("Stay"), 0, 0, 1};
    set->GetFrame(st, &s, &r);  // cell 3 + 8 x direction 1 = cell 11
    EXPECT_EQ(s, set->surfaces[0].surface);
    // Cell 11 in a sheet 4 cells wide is column 3, row 2, so left is 3 x 8 = 24 and top 2 x 8 =
    // 16. Right and bottom lie one past the last pixel.
    EXPECT_EQ(r.left, 24);
    EXPECT_EQ(r.top, 16);
    EXPECT_EQ(r.right, 32);
    EXPECT_EQ(r.bottom, 24);
    st.direction = 2;  // cell 19: outside the 4 x 4 sheet
    set->GetFrame(st, &s, &r);
    EXPECT_EQ(s, nullptr);

    st = AnimationState{1, 0, 2, 0};
    const AnimationEvent* e = set->GetFrameRecord(st);
    // EVENT belongs to the FRAME line before it, here the third frame. Values not given in the
    // text read as 0.
    EXPECT_STREQ(e->name, "Step");
    EXPECT_EQ(e->values[0], 1);
    EXPECT_EQ(e->values[1], 2);
    EXPECT_EQ(e->values[2], 0);
    st.frame = 0;
    EXPECT_STREQ(set->GetFrameRecord(st)->name, "");  // EVENT before any FRAME is ignored

    const int ghost = set->FindAnimation("Ghost");
    // Frame 0 names an unknown surface and frame 1 names cell 16. Both keep their place in the
    // animation but draw nothing.
    for (int frame : {0, 1}) {
        st = AnimationState{ghost, 0, frame, 0};
        s = reinterpret_cast<Surface*>(1);
        set->GetFrame(st, &s, &r);
        EXPECT_EQ(s, nullptr) << frame;
    }
    st.frame = 2;
    set->GetFrame(st, &s, &r);
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(set->animations[ghost].frames[2].delay, 0);  // no DELAY: 0, advances every call
}

TEST_F(AnimationSetTest, CellsMirroringAndPartialPictures) {
    Load(
        "*PARAMS\n{\n *BITMAP_SIZE 8, 8\n}\n"
        "*SURFACE S\n{\n *SIZE 3, 2\n *FILES a\n *FLIP_X\n *FILES a, missing, small\n"
        " *FLIP_Y\n *FILES a\n *FLIP_NONE\n *FILES a\n}\n");
    const std::uint16_t red = RgbTo16(kRed), blue = RgbTo16(kBlue), green = RgbTo16(kGreen);
    // 1 + 3 + 1 + 1 file names use up all six cells of the 3 x 2 sheet, and the missing picture
    // counts as well. Cell n lies at column n % 3, row n / 3.
    EXPECT_EQ(set->surfaces[0].cellsLoaded, 6);
    // Cell 0 as drawn, cell 1 mirrored left to right.
    EXPECT_EQ(SheetPixel(0, 0, 4), red);
    EXPECT_EQ(SheetPixel(0, 7, 4), blue);
    EXPECT_EQ(SheetPixel(0, 0, 0), green);
    EXPECT_EQ(SheetPixel(0, 8 + 0, 4), blue);
    EXPECT_EQ(SheetPixel(0, 8 + 7, 4), red);
    // Cell 2: the missing picture left it empty but used it.
    EXPECT_EQ(SheetPixel(0, 16 + 3, 4), 0);
    // Cell 3 (row 1): the 4 x 4 picture fills the cell's top left corner only.
    EXPECT_EQ(SheetPixel(0, 1, 8 + 2), blue);
    // Column 5 and row 5 of the cell are outside the 4 x 4 picture and stay 0. The picture is
    // mirrored within its own width, so it does not move to the cell's right side.
    EXPECT_EQ(SheetPixel(0, 5, 8 + 2), 0);
    EXPECT_EQ(SheetPixel(0, 1, 8 + 5), 0);
    // Cell 4 mirrored top to bottom: the green row is at the bottom.
    EXPECT_EQ(SheetPixel(0, 8 + 2, 8 + 7), green);
    // Red at x = 2 also shows that FLIP_Y replaced the earlier FLIP_X; with both in force this
    // pixel would be blue.
    EXPECT_EQ(SheetPixel(0, 8 + 2, 8 + 0), red);
    // Cell 5 back to unmirrored.
    EXPECT_EQ(SheetPixel(0, 16 + 2, 8 + 0), green);
}

TEST_F(AnimationSetTest, HostileFilesStayInBounds) {
    std::string text = "*PARAMS\n{\n *BITMAP_SIZE 8, 8\n}\n";
    text += "*SURFACE Full\n{\n *SIZE 2, 1\n *FILES a, a, a, a, a\n}\n";
    text += "*SURFACE NoSize\n{\n *FILES a, a\n}\n";
    text += "*SURFACE ZeroSize\n{\n *SIZE 0, 3\n *FILES a\n}\n";
    // The three surfaces above and these fourteen, Extra3 to Extra16, already exceed the sixteen
    // that a set keeps.
    for (int i = 3; i < 17; ++i)
        text += "*SURFACE Extra" + std::to_string(i) + "\n{\n *SIZE 1, 1\n}\n";
    text += "*SURFACE ThisSurfaceNameIsLongerThanThirtyOneCharacters\n{\n *SIZE 1, 1\n}\n";
    text += "*ANIMATION Many\n{\n";
    // One frame more than the 64 that an animation keeps.
    for (int i = 0; i < 65; ++i) text += " *FRAME Full, " + std::to_string(i % 2) + ", 10\n";
    text += "}\n*ANIMATION Sizeless\n{\n *FRAME NoSize, 0, 10\n}\n";
    for (int i = 0; i < 31; ++i)
        text += "*ANIMATION A" + std::to_string(i) + "\n{\n *FRAME Full, 0, 10\n}\n";
    Load(text);
    EXPECT_EQ(set->surfaceCount, 16);
    EXPECT_EQ(set->surfaces[0].cellsLoaded, 2);
    EXPECT_NE(folder.log().find("Surface 'Full' is full"), std::string::npos);
    EXPECT_EQ(set->surfaces[1].surface, nullptr);
    EXPECT_EQ(set->surfaces[1].cellsLoaded, 0);
    EXPECT_EQ(set->surfaces[2].surface, nullptr);
    EXPECT_EQ(set->animationCount, 32);
    EXPECT_EQ(set->animations[1].frameCount, 64);
    // The count of 32 includes animation 0. Many is 1, Sizeless is 2 and A0 is 3, so A28 takes the
    // last slot, 31, and A29 is dropped.
    EXPECT_EQ(set->FindAnimation("A28"), 31);
    EXPECT_EQ(set->FindAnimation("A29"), 0);
    Surface* s = reinterpret_cast<Surface*>(1);
    AnimationState st{set->FindAnimation("Sizeless"), 0, 0, 0};
    set->GetFrame(st, &s, nullptr);
    EXPECT_EQ(s, nullptr);
    // States that do not belong to the set give nothing.
    for (AnimationState bad : {AnimationState{-1, 0, 0, 0}, AnimationState{40, 0, 0, 0},
                               AnimationState{1, 0, 64, 0}, AnimationState{1, 0, -3, 0}}) {
        // The cases are an animation below and above the table, then frame 64, one past the last
        // of Many, and a negative frame.
        s = reinterpret_cast<Surface*>(1);
        set->GetFrame(bad, &s, nullptr);
        EXPECT_EQ(s, nullptr);
        EXPECT_STREQ(set->GetFrameRecord(bad)->name, "");
        // No result is checked; the call only has to return for a state like this.
        set->Advance(bad, nullptr);
    }
    // A name past 31 characters is cut (this surface is the 17th, so it is not loaded).
    EXPECT_EQ(set->FindSurface("ThisSurfaceNameIsLongerThanThirt"), -1);
    set->Reset();
    Load("*SURFACE ThisSurfaceNameIsLongerThanThirtyOneCharacters\n{\n *SIZE 1, 1\n}\n");
    // After Reset numbering starts at 0 again. The stored name is the first 31 characters, so the
    // 32-character lookup above misses and this one matches.
    EXPECT_EQ(set->FindSurface("ThisSurfaceNameIsLongerThanThir"), 0);
}
