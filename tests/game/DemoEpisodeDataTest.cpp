// The demo archive's episode lists, loading screen, help pages and figures load through the
// game's own code and look as the screens expect.
#include "DemoScreensFixture.h"
#include "Engine/AnimationSet.h"
#include "game/Episodes.h"
#include "game/screens/HelpScreen.h"
#include "game/screens/LoadingScreen.h"

namespace {

using namespace screentest;

using DemoEpisodeData = DemoScreensFixture;

TEST_F(DemoEpisodeData, EpisodeListNamesThePlayableEpisodesWithTheirPreviews) {
    LoadEpisodeList();
    // Checked with ASSERT because the loop below indexes the tables up to this count.
    ASSERT_EQ(EpisodeCount, 2);
    const char* folders[] = {"Castle", "Forest"};
    const char16_t* names[] = {u" The Castle", u" The Forest"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(EpisodeTable[i].folder, folders[i]);
        // Wrapped in a u16string so that the characters are compared and not the pointers. The
        // names begin with a space.
        EXPECT_EQ(std::u16string(EpisodeTable[i].displayName), names[i]);
        EXPECT_EQ(EpisodeImages[i].width, 280);
        EXPECT_EQ(EpisodeImages[i].height, 200);
        EXPECT_EQ(EpisodeImages[i].bits, 16);
    }
}

TEST_F(DemoEpisodeData, LoadingScreenShowsPictureCaptionAndBar) {
    SwitchToScreen(&TheLoadScreen, 0);
    // Set after the switch and before the tick, so the frame drawn next shows one file of four.
    TheLoadScreen.filesExpected = 4;
    TheLoadScreen.filesLoaded = 1;
    TickScreen();
    Snapshot("loading.png");
    // A quarter of the bar is lit: the full bar is brighter than the empty one.
    auto brightness = [](std::uint16_t p) { return (p >> 11) + ((p >> 5) & 63) / 2 + (p & 31); };
    const std::uint16_t* row = BackBuffer->Pixels().data() + 340 * BackBuffer->Pitch();
    EXPECT_GT(brightness(row[100]), brightness(row[600]) + 20);
    // A quarter of the 800 pixel width is 200, so the lit part must end between x 199 and x 201.
    EXPECT_GT(brightness(row[199]), brightness(row[201]) + 20);
    // The black caption on its light plate.
    int dark = 0;
    for (int y = 232; y < 256; ++y)
        for (int x = 300; x < 500; ++x)
            dark += brightness(BackBuffer->Pixels()[y * BackBuffer->Pitch() + x]) < 20;
    EXPECT_GT(dark, 100);
}

// Loads the figures straight from their folders, without the creature tables, and then the page
// texts and shop icons.
TEST_F(DemoEpisodeData, HelpFiguresTextsAndIconsAreThere) {
    for (const char* who : {"Vivarus", "Dwarf1", "Dwarf2"}) {
        SCOPED_TRACE(who);
        AnimationSet set;
        const std::string dir = std::string("Creatures\\") + who + "\\";
        ASSERT_EQ(set.Load(dir.c_str(), (dir + "Creature.ini").c_str()), 1);
        ASSERT_GT(set.surfaceCount, 0);
        EXPECT_NE(set.surfaces[0].surface, nullptr);
        const bool keeper = std::string(who) == "Vivarus";
        // Vivarus needs the three Ask animations, while the dwarves need a walk and a strike.
        for (const char* name : keeper ? std::vector<const char*>{"Ask1", "Ask2", "Ask3"}
                                       : std::vector<const char*>{"GO1", "Strike1"}) {
            const int a = set.FindAnimation(name);
            ASSERT_GT(a, 0) << name;
            EXPECT_GT(set.animations[a].frameCount, 0) << name;
        }
        if (!keeper) {
            // Facing right (direction 1) draws the second row of the sheet.
            AnimationState state{};
            set.Advance(state, "GO1");
            state.direction = 1;
            Surface* sheet = nullptr;
            platform::Rect rect;
            set.GetFrame(state, &sheet, &rect);
            ASSERT_NE(sheet, nullptr);
            // The second row begins one cell height down, at 64; direction 0 would give the top
            // row.
            EXPECT_EQ(rect.top, 64);
        }
    }
    SwitchToScreen(&TheInstructionScreen, 0);
    // More than 40 characters tells a real page from an empty or stub text.
    for (int page = 0; page < kHelpPages; ++page)
        EXPECT_GT(TheInstructionScreen.PageText(page).size(), 40u) << page;
    for (const char* icon : {"pin", "bowl", "hammer", "astrolab01", "map", "ring0011", "ring0022",
                             "ring0033", "ring0044", "ring0055"}) {
        Surface* s = nullptr;
        EXPECT_EQ(LoadSurface((std::string("Shop\\") + icon + ".bmp").c_str(), &s, 0), 1) << icon;
        // Each icon is released at once, since the test needs to know just that it loads.
        ReleaseSurface(s);
    }
    TickScreen();
    Snapshot("help.png");
}

}  // namespace
