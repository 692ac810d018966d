// The demo archive's pictures, keeper figure and texts of the episode selection, completed
// and end screens load through the game's own code and look as the screens expect.
#include <cstdio>

#include "DemoScreensFixture.h"
#include "game/Episodes.h"
#include "game/GameState.h"
#include "game/screens/CompletedScreen.h"
#include "game/screens/EpisodeScreen.h"

namespace {

using namespace screentest;

// Checks, against the real demo data, that the selection, completed and end screens find what they
// draw. The fixture adds the second font, the episode list and a fresh game state; each screen
// test then switches to a screen, so that screen's own loading runs, and inspects the surfaces it
// filled. After that the test ticks the screen and hands the back buffer to Snapshot. The helper
// here reads one 16-bit pixel; its rows lie Pitch() entries apart, which need not equal the width.
std::uint16_t SurfacePixelOf(Surface* s, int x, int y) {
    return s->Pixels()[static_cast<std::size_t>(y) * s->Pitch() + x];
}

class DemoSelectData : public DemoScreensFixture {
protected:
    void SetUp() override {
        DemoScreensFixture::SetUp();
        // The return in the base SetUp leaves only that function, so the check is repeated before
        // anything is loaded here.
        if (NotMounted())
            return;
        ASSERT_EQ(FontTahoma.Load("fonts\\tahoma.ttf"), 1);
        LoadEpisodeList();
        // Cleared first, so that no field except the two set below carries a value over from an
        // earlier test.
        GameState = {};
        std::snprintf(GameState.folder, sizeof GameState.folder, "Levels\\Castle");
        GameState.heroType = 2;
    }
};

TEST_F(DemoSelectData, TextsOfTheScreensAreListed) {
    for (const char16_t* key :
         {u"Back", u"Episode_Select", u"Character_Select", u"Completed1", u"Completed2",
          u"Completed3", u"Completed4", u"Completed5", u"Completed6", u"Completed7", u"AnyKey",
          u"HappyEnd1", u"HappyEnd2", u"HappyEnd3", u"HappyEnd4"})
        EXPECT_GE(GameTexts.FindIndex(key), 0) << std::string(key, key + StrLenW(key));
    // The minutes are padded to two digits, 5 becoming 05, while the hours stay a plain 2.
    const StatValue time[] = {2, 5};
    EXPECT_EQ(FillTextFormat(GameTexts.Get(u"Completed3"), time), u" Play time: 2 h 05 min");
}

TEST_F(DemoSelectData, SelectionScreenHasPortraitsFrameAndArrows) {
    SwitchToScreen(&TheEpisodeScreen, 0);
    for (Surface* s : {TheEpisodeScreen.portrait1, TheEpisodeScreen.portrait2}) {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Width(), 150);
    }
    ASSERT_NE(TheEpisodeScreen.framePicture, nullptr);
    // The frame's opening is the colour key, the size of an episode picture.
    EXPECT_EQ(TheEpisodeScreen.framePicture->Width(), 312);
    EXPECT_EQ(SurfacePixelOf(TheEpisodeScreen.framePicture, 160, 116), To565(0xFF00FF));
    EXPECT_NE(SurfacePixelOf(TheEpisodeScreen.framePicture, 8, 8), To565(0xFF00FF));
    EXPECT_EQ(TheEpisodeScreen.arrowUp.surfaces[0].cellsLoaded, 4);
    ASSERT_EQ(EpisodeCount, 2);
    EXPECT_NE(TheEpisodeScreen.previews[0], nullptr);
    EXPECT_NE(TheEpisodeScreen.previews[1], nullptr);
    TickScreen();
    Snapshot("heroes.png");
}

TEST_F(DemoSelectData, CompletedAndEndScreensFindTheirPicturesAndFigures) {
    SwitchToScreen(&TheCompletedScreen, 0);
    EXPECT_EQ(TheCompletedScreen.character.surfaces[0].cellsLoaded, 4);
    ASSERT_NE(TheCompletedScreen.cleanSurface, nullptr);
    // The episode's picture in the frame.
    EXPECT_EQ(SurfacePixelOf(TheCompletedScreen.cleanSurface, 475 + 140, 275 + 100),
              EpisodeImages[0].Pixel16(140, 100));
    TickScreen();
    Snapshot("completed.png");

    SwitchToScreen(&TheEndScreen, 0);
    ASSERT_NE(TheEndScreen.workSurface, nullptr);
    EXPECT_EQ(TheEndScreen.character.surfaces[0].cellsLoaded, 4);
    EXPECT_EQ(TheEndScreen.heroSet.surfaces[0].cellsLoaded, 14);
    ASSERT_NE(TheEndScreen.particleSheet, nullptr);
    // Sparks in the rows and columns the fireworks read; the colour key around them.
    for (int type = 1; type <= 6; ++type) {
        // Types 1 to 3 start at x 25 and types 4 to 6 at x 10, both with y 15, 20 and 25. Two
        // pixels in there must be a spark; the corner itself must be the colour key.
        const int x = type <= 3 ? 3 * 5 + 10 : 3 * 5 - 5;
        const int y = type <= 3 ? type * 5 + 10 : type * 5 - 5;
        EXPECT_NE(SurfacePixelOf(TheEndScreen.particleSheet, x + 2, y + 2), To565(0xFF00FF))
            << type;
        EXPECT_EQ(SurfacePixelOf(TheEndScreen.particleSheet, x, y), To565(0xFF00FF)) << type;
    }
    for (int i = 0; i < 260; ++i) TickScreen();
    Snapshot("end.png");
}

}  // namespace
