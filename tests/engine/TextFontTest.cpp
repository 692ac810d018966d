/*
 * Draws text into an in-memory 16-bit surface and judges it by its pixels. The fixture copies an
 * installed font into a temporary directory, loads it and aims it at a 120 x 80 window inside a
 * guarded buffer. A test then prints, and snapshots or counts colours, with Clear between prints
 * so that earlier glyphs don't count. Target, clip, size and blend mode persist from one print to
 * the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Engine/DataFile.h"
#include "Engine/Graphics/Blending.h"
#include "Engine/TextFont.h"
#include "support/TestSupport.h"

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr std::uint16_t kGuard = 0xDEAD;

// A 120 x 80 target inside a larger buffer whose border must never be written.
class TextFontTest : public ::testing::Test {
protected:
    // The pitch counts pixels, not bytes: 120 + 2 * 40 = 200, by 160 rows. At(-40, -40) is
    // therefore the buffer's first element.
    static constexpr int kW = 120, kH = 80, kBorder = 40, kPitch = kW + 2 * kBorder;
    testsupport::TempDir dir;
    testsupport::ScopedChdir cd{dir.path()};
    std::vector<std::uint16_t> buffer;
    TextFont font;

    void SetUp() override {
        if (!std::filesystem::exists(kFontPath))
            GTEST_SKIP() << "no DejaVu font";
        BuildColorTables(0);
        DataSources.Clear();
        std::filesystem::create_directories("fonts");
        std::filesystem::copy_file(kFontPath, "fonts/tahoma.ttf");
        ASSERT_EQ(font.Load("fonts\\TAHOMA.ttf"), 1);
        // Must run before SetTarget: it allocates the buffer that At(0, 0) points into.
        Clear();
        font.SetTarget(At(0, 0), kPitch, kW, kH);
        font.SetSize(16);
        // Mode 0 gives a pixel either the full text colour or its old value (see BlendTable),
        // which is why tests can count exact colours.
        font.SetBlend(0, 0);
        font.SetClipRect({0, 0, kW, kH});
    }
    void Clear() {
        // The size is the same on each call, so assign reuses the storage and the pointer handed
        // to SetTarget stays valid.
        buffer.assign(static_cast<std::size_t>(kPitch) * (kH + 2 * kBorder), kGuard);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) *At(x, y) = 0;
    }
    std::uint16_t* At(int x, int y) {
        return &buffer[static_cast<std::size_t>(y + kBorder) * kPitch + kBorder + x];
    }
    // Pixels of the target, row by row.
    std::vector<std::uint16_t> Target() {
        std::vector<std::uint16_t> out;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) out.push_back(*At(x, y));
        return out;
    }
    int CountColour(std::uint16_t c, int x0 = 0, int x1 = kW) {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = x0; x < x1; ++x) n += *At(x, y) == c;
        return n;
    }
    bool GuardIntact() {
        for (int y = -kBorder; y < kH + kBorder; ++y)
            for (int x = -kBorder; x < kW + kBorder; ++x)
                if ((x < 0 || y < 0 || x >= kW || y >= kH) && *At(x, y) != kGuard)
                    return false;
        return true;
    }
    // Measures through %s, so that a character such as a percent sign is taken as text and not as
    // a conversion.
    int Advance(char16_t c) {
        const char16_t text[2] = {c, 0};
        return font.GetTextWidth(u"%s", text);
    }
};

}  // namespace

TEST_F(TextFontTest, ColourEscapesChangeTheColourAndAreNotDrawn) {
    const std::uint16_t green = RgbTo16(0x00FF00), red = RgbTo16(0xFF0000);
    font.PrintfW(10, 30, 0x00FF00, u"AB");
    const auto plain = Target();
    // B starts at the pen's x of 10 plus the advance of A, so the columns left of splitX belong to
    // A and the rest to B.
    const int splitX = 10 + Advance(u'A');
    Clear();
    font.PrintfW(10, 30, 0x00FF00, u"A<0xFF0000>B");
    // Same shapes in the same places; A in the current colour, B in red.
    const auto escaped = Target();
    for (std::size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(plain[i] != 0, escaped[i] != 0) << i;
    EXPECT_GT(CountColour(green, 0, splitX), 10);
    EXPECT_EQ(CountColour(red, 0, splitX), 0);
    EXPECT_GT(CountColour(red, splitX, kW), 10);
    EXPECT_EQ(CountColour(green, splitX, kW), 0);
    // Escapes disabled: skipped all the same, both letters in the current colour.
    Clear();
    font.SetColorEscapes(0);
    font.PrintfW(10, 30, 0x00FF00, u"A<0xFF0000>B");
    EXPECT_EQ(CountColour(red), 0);
    EXPECT_EQ(Target(), plain);
    font.SetColorEscapes(1);
    // Byte texts take escapes too.
    Clear();
    // Here the escape arrives inside the argument, so escapes have to be read from the formatted
    // text, and lower-case hex digits must work too.
    font.Printf(10, 30, 0x00FF00, "%s", "A<0xff0000>B");
    EXPECT_GT(CountColour(red, splitX, kW), 10);
    EXPECT_EQ(font.GetTextWidth(u"A<0xFF0000>B"), font.GetTextWidth(u"AB"));
}

TEST_F(TextFontTest, UnterminatedEscapeStopsAtTheEnd) {
    // Fills the shared text buffer with W's. The short texts below end inside an escape, and a
    // parser that ran past their terminator would find these leftovers and draw them.
    font.PrintfW(0, 30, 0xFFFFFF, u"%s", std::u16string(200, u'W').c_str());
    Clear();
    font.PrintfW(10, 30, 0xFFFFFF, u"<0xFF0000");  // whatever lies behind the end stays unread
    EXPECT_EQ(CountColour(0), kW * kH);
    font.Printf(10, 30, 0xFFFFFF, "<0x12");
    EXPECT_EQ(CountColour(0), kW * kH);
}

TEST_F(TextFontTest, LineFeedAndLineGates) {
    font.SetSize(20);
    font.PrintfW(10, 25, 0xFFFFFF, u"T");
    const auto one = Target();
    Clear();
    font.PrintfW(10, 25, 0xFFFFFF, u"T\r\nT");
    // The line step is the size plus 2: 25 + 20 + 2 = 47.
    EXPECT_EQ(font.PenY(), 25 + 22);
    const std::uint16_t white = RgbTo16(0xFFFFFF);
    // The second T is the first moved down by size + 2, at the same x.
    for (int y = 0; y + 22 < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (one[static_cast<std::size_t>(y) * kW + x] == white) {
                ASSERT_EQ(*At(x, y + 22), white) << x << "," << y;
            }
    // Below the clip bottom nothing is drawn.
    Clear();
    font.SetClipRect({0, 0, kW, 40});
    // The gate compares the baseline, 41, with the bottom, 40. The T rises above its baseline into
    // the clip, so cutting pixels alone would still show part of it.
    font.PrintfW(10, 41, 0xFFFFFF, u"T");
    EXPECT_EQ(CountColour(0), kW * kH);
    // A line more than 16 pixels above the clip top is skipped; the next one is drawn.
    Clear();
    font.SetClipRect({0, 50, kW, kH});
    font.PrintfW(10, 33, 0xFFFFFF, u"T\nT");  // 33 + 16 < 50, then 55
    int top = kH;
    for (int y = 0; y < kH && top == kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (*At(x, y) != 0) {
                top = y;
                break;
            }
    EXPECT_GT(top, 33);
    // Needed beside the check on top, which would also pass with nothing drawn, as top then stays
    // at kH.
    EXPECT_GT(CountColour(white), 10);
    Clear();
    // A T has nothing below its baseline, so the white counted here lies above the clip top of 50:
    // that edge drops whole lines but doesn't cut glyph rows.
    font.PrintfW(10, 34, 0xFFFFFF, u"T");  // 34 + 16 = 50: drawn
    EXPECT_GT(CountColour(white), 10);
}

TEST_F(TextFontTest, GlyphsAtEveryEdgeStayInsideTheSurface) {
    font.SetSize(40);
    // Mode 2 also writes faintly covered edge pixels, which mode 0 would leave alone, so a stray
    // write is more likely to show.
    font.SetBlend(2, 0);
    const int spots[][2] = {{-20, 20}, {kW - 10, 30}, {30, 10}, {30, kH + 20}, {-25, kH + 15}};
    for (const auto& s : spots) {
        // Reaches 100 rows beyond the target above and below, so that the line gates let a
        // baseline of kH + 20 through and the glyphs really meet the surface's edges.
        font.SetClipRect({0, -100, kW, kH + 100});
        font.PrintfW(s[0], s[1], 0xFFFFFF, u"W@g");
    }
    EXPECT_TRUE(GuardIntact());
    EXPECT_GT(CountColour(RgbTo16(0xFFFFFF)), 10);
}

TEST_F(TextFontTest, BlendTable) {
    const std::uint16_t dest = RgbTo16(0x8040F8), colour = RgbTo16(0x10F808);
    const std::uint32_t d = Color16To32[dest], k = Color16To32[colour];
    // Expected value of one channel, with weights in 32nds: v for the old pixel and u for the text
    // colour.
    auto mix = [&](int shift, std::uint32_t v, std::uint32_t u) {
        return ((((d >> shift) & 0xFF) * v + ((k >> shift) & 0xFF) * u) >> 5) & 0xFF;
    };
    const std::uint16_t eighth = static_cast<std::uint16_t>(
        RgbTo16Red[mix(16, 30, 1)] | RgbTo16Green[mix(8, 30, 1)] | RgbTo16Blue[mix(0, 30, 1)]);
    // Coverage below 8 adds none of the colour but still scales the old pixel by 31/32: a channel
    // of 128 becomes 128 * 31 >> 5 = 124.
    const std::uint16_t dark = static_cast<std::uint16_t>(
        RgbTo16Red[mix(16, 31, 0)] | RgbTo16Green[mix(8, 31, 0)] | RgbTo16Blue[mix(0, 31, 0)]);
    struct Row {
        int coverage, mode;
        std::uint16_t expected;
    } rows[] = {{0, 2, dest}, {224, 2, colour}, {255, 2, colour}, {8, 2, eighth}, {7, 2, dark},
                {1, 2, dark}, {64, 0, dest},    {65, 0, colour},  {0, 0, dest},   {255, 0, colour}};
    for (const Row& r : rows)
        EXPECT_EQ(TextFont::BlendCoverage(dest, colour, r.coverage, r.mode), r.expected)
            << r.coverage << " mode " << r.mode;
}

TEST_F(TextFontTest, WidthsAndLongTexts) {
    EXPECT_EQ(font.GetTextWidth(u""), 0);
    EXPECT_EQ(font.GetTextWidth(u"AB"), Advance(u'A') + Advance(u'B'));
    EXPECT_GT(Advance(u'A'), 0);
    EXPECT_EQ(font.GetTextWidth(u"%d / %d", 3, 9),
              Advance(u'3') + 2 * Advance(u' ') + Advance(u'/') + Advance(u'9'));
    // A 5,000-byte argument and a 3,000-unit page are cut at the shared buffer.
    const std::string bytes(5000, 'i');
    font.Printf(0, 30, 0xFFFFFF, "%s", bytes.c_str());
    // Both cuts leave room for a terminator in 4096 bytes: 4095 + 1 single bytes, or (2047 + 1) *
    // 2 for 16-bit units.
    EXPECT_EQ(TextFont::LastTextLength(), 4095);
    const std::u16string page(3000, u'i');
    EXPECT_EQ(font.GetTextWidth(u"%s", page.c_str()), 2047 * Advance(u'i'));
    font.PrintfW(0, 30, 0xFFFFFF, u"%s", page.c_str());
    EXPECT_EQ(TextFont::LastTextLength(), 2047);
    EXPECT_TRUE(GuardIntact());
    // A missing font fails.
    TextFont none;
    EXPECT_EQ(none.Load("fonts\\nothing.ttf"), 0);
    EXPECT_EQ(none.GetTextWidth(u"AB"), 0);
}

// A font of bitmap strikes gives one bit per pixel, not coverage bytes: the glyph must be
// drawn from its own bits (left half set) without reading past them.
TEST_F(TextFontTest, OneBitGlyphsAreDrawnFromTheirOwnBits) {
    std::string bdf =
        "STARTFONT 2.1\n"
        "FONT -kr-test-medium-r-normal--32-320-75-75-c-320-iso10646-1\n"
        "SIZE 32 75 75\nFONTBOUNDINGBOX 32 32 0 -4\n"
        "STARTPROPERTIES 3\nPIXEL_SIZE 32\nFONT_ASCENT 28\nFONT_DESCENT 4\nENDPROPERTIES\n"
        "CHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 1000 0\nDWIDTH 32 0\nBBX 32 32 0 -4\n"
        "BITMAP\n";
    // Eight hex digits are 32 pixels in 4 bytes, so the glyph has 128 bytes of bits; taken as one
    // coverage byte per pixel it would need 1024.
    for (int row = 0; row < 32; ++row) bdf += "FFFF0000\n";
    bdf += "ENDCHAR\nENDFONT\n";
    testsupport::WriteFile("fonts/strike.bdf", bdf);
    TextFont strike;
    ASSERT_EQ(strike.Load("fonts\\strike.bdf"), 1);
    strike.SetTarget(At(0, 0), kPitch, kW, kH);
    strike.SetClipRect({0, 0, kW, kH});
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        Clear();
        strike.SetBlend(mode, 0);
        strike.PrintfW(10, 40, 0xFFFFFF, u"A");
        EXPECT_EQ(strike.PenX(), 10 + 32);
        // Rows 12..43 (baseline 40, 28 above it), columns 10..25 set, 26..41 clear.
        const std::uint16_t white = RgbTo16(0xFFFFFF);
        int inside = 0;
        for (int y = 12; y < 44; ++y)
            for (int x = 10; x < 26; ++x) inside += *At(x, y) == white;
        EXPECT_EQ(inside, 16 * 32);
        // The same 512 as inside the left half, so no white pixel lies anywhere else in the
        // target.
        EXPECT_EQ(CountColour(white), 16 * 32);
        EXPECT_TRUE(GuardIntact());
    }
}
