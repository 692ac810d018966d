// Element groups and element files, element pictures with and without alpha, and the
// drawing of element pictures into a 16-bit buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "LevelFixtures.h"

using levelfixtures::Picture;

namespace {

// Tests how group and element files fill the global tables and how element pictures are drawn into
// 16-bit pixels. The loading tests write small files, call LoadGroups and look the results up by
// name, where index 0 means not found. Most drawing tests build a bitmap in memory instead and
// draw it under DrawClipRect. The clip rectangle and the colour tables are global, so a test that
// switches the tables to 5-5-5 has to switch them back.
class ElementsTest : public levelfixtures::EpisodeFixture {};

// Wall01 names its group in lower case and Ladder01 carries an unknown key, so lookup without
// regard to case and the skipping of unknown keys are covered too. Missing is listed here but gets
// no picture file.
const char* const kElementFile =
    "*GROUP Walls\n{\n\t*SORT_PRIORITY 7\n\t*OBTACLE 1\n\t*WATER 3\n\t*GEM_INSIDE\n"
    "\t*PATH Castle\n}\n"
    "*GROUP Ladders\n{\n\t*LADDER 1\n\t*SORT_PRIORITY 2\n}\n"
    // The group comes after OBTACLE: the group's obstacle value wins.
    "*ELEMENT Wall01\n{\n\t*OBTACLE 0\n\t*BELONGS_TO_GROUP walls\n\t*HOSTILE 12\n}\n"
    // OBTACLE after the group overrides it.
    "*ELEMENT Passable\n{\n\t*BELONGS_TO_GROUP Walls\n\t*OBTACLE 0\n\t*TERRIFIC\n}\n"
    "*ELEMENT Ladder01\n{\n\t*BELONGS_TO_GROUP Ladders\n\t*UNKNOWN_KEY 5\n}\n"
    "*ELEMENT Missing\n{\n\t*BELONGS_TO_GROUP Ladders\n}\n"
    "*ELEMENT Loose\n{\n\t*WATER 9\n}\n";

TEST_F(ElementsTest, GroupsAndElementsTakeTheirValuesInFileOrder) {
    WriteElements(kElementFile);
    Write("Elements/Castle/Wall01.jpg", Picture(32, 16, 0x808080));
    Write("Elements/Castle/Passable.jpg", Picture(8, 8, 0x808080));
    Write("Elements/Ladder01.jpg", Picture(16, 48, 0x806040));  // group without PATH
    Write("Elements/Loose.jpg", Picture(4, 4, 0x0000FF));
    ASSERT_EQ(LoadGroups(), 1);

    // The first group gets index 1, since 0 is the answer for a name that is not found.
    ASSERT_EQ(FindGroup("WALLS"), 1);
    EXPECT_EQ(FindGroup("Ladders"), 2);
    EXPECT_EQ(FindGroup(""), 0);
    const ElementGroup& walls = ElementGroups[1];
    EXPECT_STREQ(walls.path, "Castle");
    EXPECT_EQ(walls.sortPriority, 7);
    EXPECT_EQ(walls.water, 3);
    EXPECT_EQ(walls.gemInside, 1);

    const int wall = FindElement("wall01");
    ASSERT_NE(wall, 0);
    const Element& w = Elements[wall];
    EXPECT_EQ(w.obstacle, 1);
    EXPECT_EQ(w.water, 3);
    EXPECT_EQ(w.sortPriority, 7);
    EXPECT_EQ(w.gemInside, 1);
    EXPECT_EQ(w.hostile, 12);
    EXPECT_EQ(w.picture.width, 32);
    EXPECT_EQ(w.picture.height, 16);
    // There is no Wall01a picture to supply alpha, so the picture stays 16-bit.
    EXPECT_EQ(w.picture.bits, 16);

    const Element& p = Elements[FindElement("Passable")];
    EXPECT_EQ(p.obstacle, 0);
    EXPECT_EQ(p.terrific, 1);
    const Element& l = Elements[FindElement("Ladder01")];
    EXPECT_EQ(l.ladder, 1);
    EXPECT_EQ(l.sortPriority, 2);
    EXPECT_EQ(l.picture.height, 48);
    EXPECT_EQ(Elements[FindElement("Loose")].water, 9);

    EXPECT_EQ(FindElement("Missing"), 0);
    EXPECT_EQ(FindElement(""), 0);
    EXPECT_NE(log.find("Loading group Test ..."), std::string::npos);
    EXPECT_NE(log.find("Element Wall01 loaded\n"), std::string::npos);
    // This text would also match a success line, so the check after it rules out that Missing was
    // reported as loaded.
    EXPECT_NE(log.find("Element Missing "), std::string::npos) << log;
    EXPECT_EQ(log.find("Element Missing loaded"), std::string::npos);
}

TEST_F(ElementsTest, AMissingPictureLeavesItsSlotForTheNextElement) {
    WriteElements("*ELEMENT Gone\n{\n}\n*ELEMENT Here\n{\n}\n");
    Write("Elements/Here.jpg", Picture(4, 4, 0));
    ASSERT_EQ(LoadGroups(), 1);
    EXPECT_EQ(FindElement("Here"), 1);
    EXPECT_EQ(FindElement("Gone"), 0);
}

TEST_F(ElementsTest, MissingFilesFailCleanly) {
    // Sets the folder in which LoadGroups looks for groups.ini; this one does not exist.
    BoundedCopyPath("Levels\\Nowhere");
    EXPECT_EQ(LoadGroups(), 0);
    EXPECT_NE(log.find("Can't find Groups.ini file\n"), std::string::npos);
    EXPECT_EQ(LoadElementFile("Elements\\Nowhere.ini", true), 0);
}

TEST_F(ElementsTest, GroupsINamesItsElementFilesInOrderAndTheFirstFreesTheTables) {
    BoundedCopyPath("Levels\\Test");
    // Each group line here also names a file in Elements. Numbering runs on from one file to the
    // next: One gets index 1 and Two index 2.
    Write("Levels/Test/groups.ini", "*GROUP A\n*GROUP B\n");
    Write("Elements/A.ini", "*ELEMENT One\n{\n}\n");
    Write("Elements/B.ini", "*ELEMENT Two\n{\n}\n");
    Write("Elements/One.jpg", Picture(2, 2, 0));
    Write("Elements/Two.jpg", Picture(2, 2, 0));
    ASSERT_EQ(LoadGroups(), 1);
    EXPECT_EQ(FindElement("One"), 1);
    EXPECT_EQ(FindElement("Two"), 2);
    ASSERT_EQ(LoadGroups(), 1);  // a second load starts from empty tables
    EXPECT_EQ(FindElement("Two"), 2);
}

TEST_F(ElementsTest, FullGroupTableDropsFurtherGroups) {
    std::string text;
    for (int i = 1; i <= 70; ++i) text += "*GROUP G" + std::to_string(i) + "\n{\n}\n";
    WriteElements(text);
    ASSERT_EQ(LoadGroups(), 1);
    // With index 0 kept for "not found", the last group that fits is number 63. G64 to G70 are
    // dropped, yet the load still returns 1.
    EXPECT_EQ(FindGroup("G63"), 63);
    EXPECT_EQ(FindGroup("G64"), 0);
}

TEST_F(ElementsTest, AlphaPictureGivesA32BitPictureEvenAtAnotherSize) {
    WriteElements("*ELEMENT Glass\n{\n}\n*ELEMENT Wide\n{\n}\n");
    Write("Elements/Glass.jpg", Picture(4, 3, 0xFF0000));
    // 2 x 2 grey 0x404040: the pixels it covers take alpha 0x40, the rest stay opaque.
    Write("Elements/Glassa.jpg", Picture(2, 2, 0x404040));
    // An alpha picture wider but lower than its picture: only its own rows count.
    Write("Elements/Wide.jpg", Picture(2, 2, 0x0000FF));
    // Its single row gives alpha 0x80 to both pixels of row 0; the four columns past the picture's
    // width are ignored, and row 1 stays opaque.
    Write("Elements/Widea.jpg", Picture(6, 1, 0x808080));
    ASSERT_EQ(LoadGroups(), 1);
    const Element& g = Elements[FindElement("Glass")];
    ASSERT_EQ(g.picture.bits, 32);
    struct Case {
        int x, y;
        std::uint32_t pixel;
    };
    // Copying the four alpha values in one run would fill row 0 of the 4-pixel-wide picture, so
    // (2,0) and (3,0) catch a loader that ignores the alpha picture's own row length.
    for (const Case& c :
         {Case{0, 0, 0x40FF0000u}, Case{1, 1, 0x40FF0000u}, Case{2, 0, 0xFFFF0000u},
          Case{3, 0, 0xFFFF0000u}, Case{0, 2, 0xFFFF0000u}, Case{3, 2, 0xFFFF0000u}})
        EXPECT_EQ(g.picture.Pixel32(c.x, c.y), c.pixel) << c.x << "," << c.y;
    const Element& w = Elements[FindElement("Wide")];
    ASSERT_EQ(w.picture.bits, 32);
    EXPECT_EQ(w.picture.Pixel32(1, 0), 0x800000FFu);
    EXPECT_EQ(w.picture.Pixel32(0, 1), 0xFF0000FFu);
    EXPECT_NE(log.find("image and alpha-channel sizes don't match! "), std::string::npos);
}

// Drawing into a 16 x 8 buffer of 5-6-5 pixels.
class DrawElementTest : public levelfixtures::EpisodeFixture {
protected:
    std::vector<std::uint16_t> buffer = std::vector<std::uint16_t>(16 * 8, 0);
    std::uint16_t At(int x, int y) const { return buffer[static_cast<std::size_t>(y) * 16 + x]; }
    void SetUp() override {
        EpisodeFixture::SetUp();
        DrawClipRect = {0, 0, 16, 8};  // the whole buffer
    }
};

TEST_F(DrawElementTest, SixteenBitPicturesAreCopiedInsideTheClipRectangle) {
    Bitmap pic;
    pic.Allocate(4, 4, 16);
    // Each value tells its source position: column x of row y holds 100 + y * 4 + x.
    for (int i = 0; i < 16; ++i) reinterpret_cast<std::uint16_t*>(pic.pixels)[i] = 100 + i;
    DrawClipRect = {2, 1, 5, 3};
    DrawElement(pic, 1, 0, buffer.data(), 16, kDrawMirrored);  // 16-bit rows never mirror
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            // The picture starts at x 1, so buffer pixel (2,1) shows source column 1 of row 1,
            // which is 105.
            const int expected = inside ? 100 + y * 4 + (x - 1) : 0;
            EXPECT_EQ(At(x, y), expected) << "pixel " << x << "," << y;
        }
    }
    DrawClipRect = {0, 0, 16, 8};
    // Only source column 3 reaches the buffer, at x 0, and only rows 0 and 1 fit above the bottom
    // edge: 103 and 107.
    DrawElement(pic, -3, 6, buffer.data(), 16, 0);  // cut at the left and the bottom
    EXPECT_EQ(At(0, 6), 103);
    EXPECT_EQ(At(0, 7), 107);
}

TEST_F(DrawElementTest, ThirtyTwoBitPicturesBlendByAlphaAndMirror) {
    struct Case {
        std::uint32_t source;  // 0xAARRGGBB
        std::uint16_t target;
        std::uint16_t expected;
    };
    // Red and blue: (s x a + t x (255 - a)) / 2040; green: that / 255 with two bits dropped.
    const Case cases[] = {
        {0xFFFFFFFF, 0x0000, 0xFFFF},
        {0x00FFFFFF, 0x1234, 0x1234 & 0xFFFF},
        {0x80FF0000, 0x0000, static_cast<std::uint16_t>((255 * 128 / 2040) << 11)},
        {0x8000FF00, 0x0000, static_cast<std::uint16_t>(((255 * 128 / 255) >> 2) << 5)},
        {0x40000000, 0xF800, static_cast<std::uint16_t>((0xF8 * 191 / 2040) << 11)},
    };
    // Worked through: red 255 at alpha 128 gives 32640 / 2040 = 16; green gives 32640 / 255 = 128,
    // then 32 after dropping two bits; black at alpha 64 over red 248 leaves 47368 / 2040 = 23.
    for (const Case& c : cases) {
        Bitmap pic;
        pic.Allocate(1, 1, 32);
        *reinterpret_cast<std::uint32_t*>(pic.pixels) = c.source;
        buffer[0] = c.target;
        DrawElement(pic, 0, 0, buffer.data(), 16, 0);
        EXPECT_EQ(At(0, 0), c.expected) << std::hex << "source " << c.source;
    }
    // A 5-5-5 display packs green into five bits.
    BuildColorTables(1);
    Bitmap green;
    green.Allocate(1, 1, 32);
    *reinterpret_cast<std::uint32_t*>(green.pixels) = 0x8000FF00;
    buffer[0] = 0;
    DrawElement(green, 0, 0, buffer.data(), 16, 0);
    // Green 128 loses three bits to become 16, and 16 << 5 is 512, the same as 128 << 2.
    EXPECT_EQ(At(0, 0), 128 << 2);
    // Back to 5-6-5 before the mirrored row, whose expected green 0x07E0 is a six-bit value.
    BuildColorTables(0);

    Bitmap row;
    row.Allocate(3, 1, 32);
    auto* px = reinterpret_cast<std::uint32_t*>(row.pixels);
    px[0] = 0xFFFF0000;  // red, green, blue from left to right
    px[1] = 0xFF00FF00;
    px[2] = 0xFF0000FF;
    // Mirroring swaps columns within the picture's own three pixels and does not move it: blue,
    // the last pixel, lands at x 4.
    DrawElement(row, 4, 2, buffer.data(), 16, kDrawMirrored);
    EXPECT_EQ(At(4, 2), 0x001F);
    EXPECT_EQ(At(5, 2), 0x07E0);
    EXPECT_EQ(At(6, 2), 0xF800);
}

// Wide rows are blended eight pixels at a time; every pixel must still be what the
// colour tables give: random pictures with every kind of alpha over random pixels, in both
// formats, mirrored or not, cut at either side.
TEST_F(DrawElementTest, WideAlphaRowsGiveWhatTheColourTablesGive) {
    // The fixed seed makes a failing round repeatable.
    std::mt19937 gen(321);
    std::uniform_int_distribution<std::uint32_t> any;
    std::uniform_int_distribution<int> offset(-12, 12), alphaKind(0, 3);
    constexpr int kW = 45, kH = 3;
    for (int round = 0; round < 200; ++round) {
        const int is555 = round % 2;
        BuildColorTables(is555);
        Bitmap pic;
        // A width of 37 leaves five pixels after four groups of eight, so an uncut row also
        // exercises the remainder.
        pic.Allocate(37, kH, 32);
        auto* px = reinterpret_cast<std::uint32_t*>(pic.pixels);
        for (int i = 0; i < 37 * kH; ++i) {
            const int kind = alphaKind(gen);
            // A quarter of the pixels are fully clear and a quarter opaque, since random bytes
            // alone would seldom hit either end.
            const std::uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : any(gen) & 0xFF;
            px[i] = (any(gen) & 0xFFFFFF) | alpha << 24;
        }
        std::vector<std::uint16_t> pixels(kW * kH), expected;
        for (auto& p : pixels) p = static_cast<std::uint16_t>(any(gen));
        // x runs from -8 to 16: below 0 the row is cut at the left, above 8 it passes the right
        // edge at 45, and in between it fits whole.
        const int x = offset(gen) + 4;
        // Together with the format, which changes every round, rounds 0 to 3 already cover all
        // four pairings of format and mirroring.
        const bool mirrored = round % 3 == 0;
        // Copied before drawing, because the reference blend needs the untouched background.
        expected = pixels;
        for (int ty = 0; ty < kH; ++ty) {
            for (int tx = std::max(x, 0); tx < std::min(x + 37, kW); ++tx) {
                // The mirrored column counts from the full width, not from the visible part: with
                // x -8, target column 0 reads source column 28.
                const int sx = mirrored ? 36 - (tx - x) : tx - x;
                const std::uint32_t s = px[ty * 37 + sx], a = s >> 24;
                std::uint16_t& out = expected[static_cast<std::size_t>(ty * kW + tx)];
                // The reference expands the target to eight bits a channel, blends there and packs
                // the result through the tables of the current format.
                const std::uint32_t t = Color16To32[out];
                auto mix = [&](int shift) {
                    return (((s >> shift) & 0xFF) * a + ((t >> shift) & 0xFF) * (255 - a)) / 255;
                };
                out = static_cast<std::uint16_t>(RgbTo16Red[mix(16)] | RgbTo16Green[mix(8)] |
                                                 RgbTo16Blue[mix(0)]);
            }
        }
        DrawClipRect = {0, 0, kW, kH};
        DrawElement(pic, x, 0, pixels.data(), kW, mirrored ? kDrawMirrored : 0);
        ASSERT_EQ(pixels, expected) << "round " << round;
    }
    BuildColorTables(0);
}

TEST_F(DrawElementTest, ByIndexMirrorsByTheInstanceAndSkipsMissingElements) {
    WriteElements("*ELEMENT Duo\n{\n}\n*ELEMENT Duoa\n{\n}\n");
    picture::RgbPicture p = picture::MakeRgb(2, 1);
    p.at(0, 0) = 0xFF0000;
    p.at(1, 0) = 0x0000FF;
    // BMP data under a .jpg name keeps the two colours exact, where lossy compression could blend
    // them.
    Write("Elements/Duo.jpg", levelfixtures::Bytes(picture::WriteBmp24(p)));
    // The white alpha picture makes Duo 32-bit and fully opaque; a 16-bit picture would ignore the
    // mirror flag.
    Write("Elements/Duoa.jpg", Picture(2, 1, 0xFFFFFF));
    ASSERT_EQ(LoadGroups(), 1);
    ElementInstance instance;
    instance.flags = kInstanceInUse | kInstanceMirrored;
    DrawElementByIndex(FindElement("Duo"), 0, 0, buffer.data(), 16, &instance);
    EXPECT_EQ(At(0, 0), 0x001F);
    EXPECT_EQ(At(1, 0), 0xF800);
    // Index 0 is the result of a failed lookup and kMaxElements is the upper bound; both must be
    // skipped, here with no instance given, and leave the pixel at 0.
    DrawElementByIndex(0, 0, 1, buffer.data(), 16, nullptr);
    DrawElementByIndex(kMaxElements, 0, 1, buffer.data(), 16, nullptr);
    EXPECT_EQ(At(0, 1), 0);
}

}  // namespace
