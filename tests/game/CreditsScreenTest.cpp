/*
 * Drives the credits screen frame by frame and checks the pixels it draws, the lines it logs and
 * the screen that is current afterwards. A test that wants a text writes it under texts/eng before
 * calling ShowCredits, which goes through the menu so that leaving has a screen to return to. The
 * tests pin down when keys begin to work, how colour escapes affect glyphs and shadows, and where
 * an overlong text is cut.
 */
#include "ScreenTestFixture.h"

namespace {

using namespace screentest;

class CreditsScreenTest : public ScreenFixture {
protected:
    void ShowCredits() {
        StartAtMenu();
        SwitchToScreen(&TheCreditsScreen, 0);
        ASSERT_EQ(CurrentScreen(), &TheCreditsScreen);
    }
};

TEST_F(CreditsScreenTest, KeysReturnOnlyAfterTenFrames) {
    std::filesystem::create_directories("texts/eng");
    testsupport::WriteFile("texts/eng/Credits_eng.txt", "Made by\nthe dwarves\n");
    for (int key : {kKeyEscape, kKeySpace, kKeyEnter}) {
        SCOPED_TRACE(key);
        ShowCredits();
        for (int frame = 1; frame <= 10; ++frame) {
            Frame({key});
            ASSERT_EQ(CurrentScreen(), &TheCreditsScreen) << frame;
        }
        Frame({key});
        EXPECT_EQ(CurrentScreen(), &TheMenuScreen);
        // Screen::Back's log lines carry no "Call " prefix.
        EXPECT_NE(folder.log().find("\nMenuScreen::OnDisplay()\n"), std::string::npos);
        EXPECT_NE(folder.log().rfind("Screen switched to MenuScreen\n"), std::string::npos);
        // Cleared so that the next key's round must produce its own log lines.
        folder.ClearLog();
    }
    // The fire action held after frame 10 returns too; other keys do not.
    ShowCredits();
    // Holding 29 through the first ten frames has no effect. Frame 11 gets key 30 and stays, and
    // frame 12, with 29 held, leaves.
    Frames(10, {29});
    Frame({30});
    EXPECT_EQ(CurrentScreen(), &TheCreditsScreen);
    Frame({}, {29});
    EXPECT_EQ(CurrentScreen(), &TheMenuScreen);
}

TEST_F(CreditsScreenTest, MissingTextShowsTheBarePicture) {
    ShowCredits();
    Frame();
    // Counts the pixels that differ from the plain picture, so a single stray glyph or shadow
    // would show.
    EXPECT_EQ(CountNot(BackBuffer, 0, 0, 800, 600, To565(kMenuColour)), 0);
    Frames(10);
    Frame({kKeyEscape});
    EXPECT_EQ(CurrentScreen(), &TheMenuScreen);
}

TEST_F(CreditsScreenTest, ColourEscapeColoursTheTextButNotItsShadow) {
    std::filesystem::create_directories("texts/eng");
    // Upper-case folder on disk, lower-case in the game's path: found all the same.
    std::filesystem::rename("texts", "TEXTS");
    testsupport::WriteFile("TEXTS/eng/Credits_eng.txt", "<0x00FF00>IIII\r\n<0xFF0000>W\xE9");
    ShowCredits();
    Surface* s = TheCreditsScreen.CreditsSurface();
    int green = 0, red = 0, dark = 0, white = 0;
    for (int y = 70; y < 160; ++y) {
        for (int x = 290; x < 400; ++x) {
            const std::uint16_t p = SurfacePixel(s, x, y);
            // Green has six bits against five for red and blue, so an even grey has g at twice r
            // or one more: r 5 and b 5 go with g 10 or 11.
            const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
            green += p == To565(0x00FF00);
            red += p == To565(0xFF0000);
            white += p == 0xFFFF;
            // Shadow pixels darken the grey picture evenly: never tinted.
            if (r < 8 && g < 16 && b < 8 && !(g == 0 && r > 0))
                dark += (r * 2 == g || r * 2 + 1 == g) && r == b;
        }
    }
    EXPECT_GT(green, 20);
    EXPECT_GT(red, 20);
    EXPECT_EQ(white, 0);
    EXPECT_GT(dark, 20);
    // The second line (after the CR LF) starts 22 pixels lower: red only below y 115.
    int redAbove = 0;
    for (int y = 70; y < 105; ++y)
        for (int x = 290; x < 400; ++x) redAbove += SurfacePixel(s, x, y) == To565(0xFF0000);
    EXPECT_EQ(redAbove, 0);
}

TEST_F(CreditsScreenTest, LongTextIsCutToTheSharedBuffer) {
    std::filesystem::create_directories("texts/eng");
    std::string text;
    while (text.size() < 6000) text += "The dwarves of the deep hall\n";
    // Lines of 29 characters overshoot to 6003, hence the cut to exactly 6000.
    testsupport::WriteFile("texts/eng/Credits_eng.txt", text.substr(0, 6000));
    ShowCredits();
    EXPECT_EQ(TextFont::LastTextLength(), 4095);
}

}  // namespace
