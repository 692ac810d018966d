// The floating numbers over frames, digit drawing on a memory back buffer and the panel's
// pictures following the session and the window's activation.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Engine/FramesHolder.h"
#include "Engine/Graphics/Graphics.h"
#include "Engine/Random.h"
#include "engine/GraphicsTestSupport.h"
#include "game/Panel.h"
#include "support/TestSupport.h"

namespace {

class FloatingNumbersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearFloatingNumbers();
        SeedRand(7);
    }
    void TearDown() override { ClearFloatingNumbers(); }
};

TEST_F(FloatingNumbersTest, SpawnFillsSlotsInOrderAndDropsWhenFull) {
    SpawnFloatingNumber(400, 300, 10);
    SpawnFloatingNumber(400, 300, 10);
    SpawnFloatingNumber(400, 300, -5);
    SpawnFloatingNumber(400, 300, -5);
    EXPECT_EQ(FloatingNumbers[0].speedY, -3);
    EXPECT_EQ(FloatingNumbers[1].speedY, -2);
    EXPECT_EQ(FloatingNumbers[2].speedY, 6);
    EXPECT_EQ(FloatingNumbers[3].speedY, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(FloatingNumbers[i].speedX, -3);
        EXPECT_LE(FloatingNumbers[i].speedX, 2);
        EXPECT_EQ(FloatingNumbers[i].frameCount, 0);
    }
    for (int i = 4; i < kFloatingNumberSlots; ++i) SpawnFloatingNumber(100, 100, i);
    SpawnFloatingNumber(1, 1, 999);  // table full: dropped
    for (const FloatingNumber& n : FloatingNumbers) EXPECT_NE(n.value, 999);
    // A freed slot is taken again first.
    FloatingNumbers[5].value = 0;
    SpawnFloatingNumber(1, 1, 999);
    EXPECT_EQ(FloatingNumbers[5].value, 999);
}

TEST_F(FloatingNumbersTest, NumbersRiseSlowDownAndExpire) {
    SpawnFloatingNumber(400, 500, 10);  // slot 0: -3
    SpawnFloatingNumber(400, 500, 10);  // slot 1: -2
    SpawnFloatingNumber(400, 500, -7);  // slot 2: rises by 6
    FloatingNumbers[0].speedX = FloatingNumbers[1].speedX = FloatingNumbers[2].speedX = 0;
    UpdateFloatingNumbers();
    EXPECT_EQ(FloatingNumbers[0].y, 497);
    EXPECT_EQ(FloatingNumbers[1].y, 498);
    EXPECT_EQ(FloatingNumbers[2].y, 494);
    for (int i = 1; i < 11; ++i) UpdateFloatingNumbers();
    // The eleventh frame restarts the count and the vertical speed grows by one.
    EXPECT_EQ(FloatingNumbers[0].frameCount, 0);
    EXPECT_EQ(FloatingNumbers[0].speedY, -2);
    EXPECT_EQ(FloatingNumbers[0].y, 500 - 33);
    EXPECT_EQ(FloatingNumbers[2].speedY, 7);
    EXPECT_EQ(FloatingNumbers[2].y, 500 - 66);
    // The negative one leaves the top of the screen and is freed; the positive ones fall
    // back below the bottom.
    for (int i = 0; i < 400 && (FloatingNumbers[0].value || FloatingNumbers[1].value); ++i)
        UpdateFloatingNumbers();
    for (const FloatingNumber& n : FloatingNumbers) EXPECT_EQ(n.value, 0);
}

TEST_F(FloatingNumbersTest, LeavingSidewaysFreesAndClearEmptiesAll) {
    SpawnFloatingNumber(799, 300, 10);
    FloatingNumbers[0].speedX = 2;
    SpawnFloatingNumber(300, 300, 10);
    UpdateFloatingNumbers();
    EXPECT_EQ(FloatingNumbers[0].value, 0);
    EXPECT_NE(FloatingNumbers[1].value, 0);
    ClearFloatingNumbers();
    EXPECT_EQ(FloatingNumbers[1].value, 0);
}

// A 100 x 16 digit sheet: in the top eight rows ("digits1") digit d fills columns
// 10d .. 10d + 9 with blue level d + 1, in the lower eight ("digitsRed") with blue level
// d + 11, so a pixel tells which digit of which sprite was drawn there.
std::string DigitSheetBmp() {
    const int w = 100, h = 16, rowBytes = w * 3;
    std::string out(54 + rowBytes * h, '\0');
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<std::uint32_t>(out.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    out[26] = 1;
    out[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            // Rows are stored bottom-up: file row y is picture row h - 1 - y.
            out[54 + y * rowBytes + x * 3] =
                static_cast<char>((x / 10 + (h - 1 - y >= 8 ? 11 : 1)) * 8);
    return out;
}

class PanelDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(gfxtest::StartGraphics(), nullptr);
        testsupport::WriteFile("fonts/digits.pcx", DigitSheetBmp());
        testsupport::WriteFile("fonts/digits.frm",
                               "[Sprite 1]\nname=digits1\nrectsx=0,0,10,8\n"
                               "[Sprite 2]\nname=digitsRed\nrectsx=0,8,10,8\n"
                               "[Sprite 3]\nname=farRight\nrect=2147483640,0,2147483647,8\n"
                               "[Sprite 4]\nname=tooWide\nrect=-2147483648,0,2147483647,8\n"
                               "[Sprite 5]\nname=wideSteps\nrect=0,0,1073741824,8\n");
        ASSERT_EQ(DigitsFrames.Init("fonts\\digits.frm"), 1);
        LoadHudSurfaces();
        ASSERT_NE(Hud.digits, nullptr);
        BackBuffer->Fill(nullptr, 0xFFFF);
    }
    void TearDown() override {
        ReleaseHudSurfaces();
        Graphics::Release();
    }
    // The digit drawn at (x, y), -1 for untouched (white) pixels.
    int DigitAt(int x, int y) {
        std::uint16_t* pixels = nullptr;
        int pitch = 0;
        EXPECT_EQ(LockSurface(BackBuffer, &pixels, &pitch), 1);
        const std::uint16_t p = pixels[y * pitch + x];
        UnlockSurface(BackBuffer);
        if (p == 0xFFFF)
            return -1;
        return (p & 0x1F) - 1;  // blue level (d + 1) x 8 in 8-bit is d + 1 in 5-bit
    }
    gfxtest::LoggedFolder folder_;
};

TEST_F(PanelDrawTest, NumbersAreDrawnWithoutLeadingZerosAtElevenPixelSteps) {
    struct Case {
        int value;
        std::string digits;
    } cases[] = {{0, "0"},
                 {7, "7"},
                 {1050, "1050"},
                 {999999999, "999999999"},
                 {-5, "0"},
                 {2000000000, "999999999"},
                 {2147483647, "999999999"}};
    for (const Case& c : cases) {
        BackBuffer->Fill(nullptr, 0xFFFF);
        DrawNumber(BackBuffer, 100, 200, c.value, "digits1");
        for (std::size_t i = 0; i < c.digits.size(); ++i)
            EXPECT_EQ(DigitAt(100 + 11 * static_cast<int>(i) + 5, 204), c.digits[i] - '0')
                << c.value << " digit " << i;
        // The gap column and the place after the last digit stay untouched.
        EXPECT_EQ(DigitAt(110, 204), -1) << c.value;
        EXPECT_EQ(DigitAt(100 + 11 * static_cast<int>(c.digits.size()) + 5, 204), -1) << c.value;
    }
}

// Sprite rectangles past the coordinate range draw nothing rather than overflow.
TEST_F(PanelDrawTest, AbsurdDigitRectanglesDrawNothing) {
    for (const char* sprite : {"farRight", "tooWide", "wideSteps"}) {
        BackBuffer->Fill(nullptr, 0xFFFF);
        DrawNumber(BackBuffer, 100, 200, 987654321, sprite);
        EXPECT_EQ(DigitAt(105, 204), -1) << sprite;
    }
    // A place at the end of the range stops before a step would pass it.
    DrawNumber(BackBuffer, 2147483640, 200, 987654321, "digits1");
    DrawNumber(BackBuffer, -2147483647, 200, 987654321, "digits1");
}

TEST_F(PanelDrawTest, FloatingNumbersDrawTheirAbsoluteValueRedWhenNegative) {
    ClearFloatingNumbers();
    SpawnFloatingNumber(300, 100, -42);
    SpawnFloatingNumber(300, 300, 42);
    DrawFloatingNumbers(BackBuffer);
    EXPECT_EQ(DigitAt(305, 104), 14);  // "digitsRed" 4
    EXPECT_EQ(DigitAt(316, 104), 12);
    EXPECT_EQ(DigitAt(305, 304), 4);  // "digits1"
    EXPECT_EQ(DigitAt(316, 304), 2);
    ClearFloatingNumbers();
}

TEST_F(PanelDrawTest, MissingPicturesAreLoggedAndReleaseEmptiesAll) {
    EXPECT_NE(folder_.log().find("panel\\panel.bmp"), std::string::npos);
    EXPECT_EQ(Hud.panel, nullptr);
    ReleaseHudSurfaces();
    EXPECT_EQ(Hud.digits, nullptr);
    // Drawing without pictures draws nothing.
    DrawNumber(BackBuffer, 100, 200, 5, "digits1");
    EXPECT_EQ(DigitAt(105, 204), -1);
}

}  // namespace
