/*
 * Steps the title screen frame by frame with chosen keys and checks where it leads, what it draws
 * and what each visit loads again. Screens are changed with SwitchToScreen, and ResetToRootScreen
 * leads from the menu back to the title. Most results are read from the current screen, from
 * single pixels or from the global background bitmaps. The music test puts a fake backend in place
 * and compares load counts.
 */
#include "Engine/Music.h"
#include "Engine/SoundBank.h"
#include "ScreenTestFixture.h"
#include "engine/FakeMusicBackend.h"
#include "platform/Audio.h"

namespace {

using namespace screentest;

class TitleScreenTest : public ScreenFixture {};

TEST_F(TitleScreenTest, AnyKeyPressedInTheFrameOrFireHeldOpensTheMenu) {
    SwitchToScreen(&TheTitleScreen, 0);
    ASSERT_EQ(CurrentScreen(), &TheTitleScreen);
    Frames(20);
    EXPECT_EQ(CurrentScreen(), &TheTitleScreen) << "no input";
    // A key held since before the switch is not pressed in this frame.
    Frames(5, {kKeySpace});
    EXPECT_EQ(CurrentScreen(), &TheTitleScreen) << "held key";
    // The first list holds keys pressed in this frame, the second keys held down; any key counts
    // in the first, but in the second just the fire key does.
    Frame({30});  // A
    EXPECT_EQ(CurrentScreen(), &TheMenuScreen);
    EXPECT_STREQ(CurrentScreen()->GetName(), "MenuScreen");

    // The fire action (left control by default) held leaves too.
    SwitchToScreen(&TheTitleScreen, 0);
    Frame({}, {29});
    EXPECT_EQ(CurrentScreen(), &TheMenuScreen);

    // A rebound fire action is followed.
    SwitchToScreen(&TheTitleScreen, 0);
    Settings.KeyBindings[ActionFire] = ActionBinding{0, 45};
    // The old fire key no longer leaves the screen once the action is bound to 45.
    Frame({}, {29});
    EXPECT_EQ(CurrentScreen(), &TheTitleScreen);
    Frame({}, {45});
    EXPECT_EQ(CurrentScreen(), &TheMenuScreen);
}

TEST_F(TitleScreenTest, LogoShowsFromTheSecondFrameAndTextsAreDrawn) {
    SwitchToScreen(&TheTitleScreen, 0);
    // The back buffer is 16-bit, so the colours are converted before pixels are compared.
    const std::uint16_t title = To565(kTitleColour), logo = To565(kLogoColour);
    Frame();
    EXPECT_EQ(BackPixel(100, 520), title) << "first frame: no logo yet";
    Frame();
    // The two logo checks are opposite corners of a 160 by 80 area, from (50, 482) to (209, 561);
    // one pixel further diagonally the background shows again.
    EXPECT_EQ(BackPixel(50, 482), logo);
    EXPECT_EQ(BackPixel(209, 561), logo);
    EXPECT_EQ(BackPixel(210, 562), title);
    // The prompt near y 528 and the version near the bottom right corner.
    Surface* s = TheTitleScreen.TitleSurface();
    // Counting pixels that differ from the background proves text is there without fixing its
    // exact shapes; the empty band below shows that the prompt ends in time.
    EXPECT_GT(CountNot(s, 300, 510, 500, 535, title), 100);
    EXPECT_EQ(CountNot(s, 300, 540, 500, 560, title), 0);
    EXPECT_GT(CountNot(s, 735, 558, 800, 574, title), 20);
}

TEST_F(TitleScreenTest, MissingLogoRunsWithoutIt) {
    std::filesystem::remove("logo.bmp");
    SwitchToScreen(&TheTitleScreen, 0);
    EXPECT_EQ(TheTitleScreen.LogoSurface(), nullptr);
    Frames(3);
    EXPECT_EQ(BackPixel(100, 520), To565(kTitleColour));
}

TEST_F(TitleScreenTest, BackgroundsAreConvertedOnEveryVisitWithoutGrowingMemory) {
    SwitchToScreen(&TheTitleScreen, 0);
    for (Bitmap* b : {&MenuBackground, &ShopBackground}) {
        EXPECT_EQ(b->width, 800);
        EXPECT_EQ(b->height, 600);
        EXPECT_EQ(b->bits, 16);
    }
    EXPECT_EQ(MenuBackground.Pixel16(400, 300), To565(kMenuColour));
    std::uint32_t total = 0, freeBefore = 0, freeAfter = 0;
    // Taken after the first visit, so the surfaces that stay loaded are already counted and five
    // more round trips must leave the same amount free.
    GetVideoDevice()->GetAvailableVidMem(&total, &freeBefore);
    for (int visit = 0; visit < 5; ++visit) {
        SwitchToScreen(&TheMenuScreen, 0);
        ResetToRootScreen();
        EXPECT_EQ(CurrentScreen(), &TheTitleScreen);
    }
    GetVideoDevice()->GetAvailableVidMem(&total, &freeAfter);
    EXPECT_EQ(freeAfter, freeBefore);
    EXPECT_EQ(MenuBackground.byteCount, 800 * 600 * 2);

    // A missing picture leaves a black background of the full size.
    std::filesystem::remove("Pics/shop2.jpg");
    // The pictures are read on arrival at the title, so the removal shows only after leaving and
    // coming back.
    SwitchToScreen(&TheMenuScreen, 0);
    ResetToRootScreen();
    EXPECT_EQ(ShopBackground.width, 800);
    EXPECT_EQ(ShopBackground.Pixel16(400, 300), 0);
    EXPECT_NE(folder.log().find("Can't load file 'Pics\\shop2.jpg'"), std::string::npos);
}

TEST_F(TitleScreenTest, EveryVisitStartsTheTitlePlaylistAgain) {
    FakeMusicBackend music;
    // Declared after the backend it refers to, so the session ends first.
    const MusicSession session(music);
    testsupport::WriteFile("Music/Music.ini",
                           "*MUSIC Title\n{\n *FILE title.mod\n}\n*MUSIC Forest\n{\n *FILE "
                           "forest.mod\n}\n");
    testsupport::WriteFile("Music/title.mod", "title");
    testsupport::WriteFile("Music/forest.mod", "forest");
    testsupport::WriteFile("music_list.ini", "*TRACK Title, 90\n*TRACK Forest, 60\n");
    ASSERT_EQ(FXInit(nullptr), 0);

    SwitchToScreen(&TheTitleScreen, 0);
    FXUpdateMusic();
    EXPECT_EQ(music.Audible(), "title");
    // "title" is audible whether the track went on or began again, so the number of loads has to
    // tell the two apart.
    const int loads = music.loads;
    // Back to the title while its first track plays: the playlist starts over.
    SwitchToScreen(&TheMenuScreen, 0);
    ResetToRootScreen();
    // The restart is carried out by the music updates, which get three frames of 16 ms.
    for (int i = 0; i < 3; ++i) {
        platform::AdvanceVirtualTime(16);
        FXUpdateMusic();
    }
    EXPECT_EQ(music.Audible(), "title");
    EXPECT_GT(music.loads, loads);
}

}  // namespace
