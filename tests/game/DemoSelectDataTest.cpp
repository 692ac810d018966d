// The demo archive's pictures, keeper figure and texts of the episode selection, completed
// and end screens load through the game's own code and look as the screens expect.
#include <cstdlib>

#include "ScreenTestFixture.h"
#include "game/Episodes.h"
#include "game/GameState.h"
#include "game/screens/CompletedScreen.h"
#include "game/screens/EpisodeScreen.h"
#include "platform/Png.h"

namespace {

using namespace screentest;

const std::string kArchive = std::string(KR_BINARY_DIR) + "/demo/kestrunde2/KR2.dat";

std::uint16_t SurfacePixelOf(Surface* s, int x, int y) {
    return s->Pixels()[static_cast<std::size_t>(y) * s->Pitch() + x];
}

class DemoSelectData : public ::testing::Test {
protected:
    gfxtest::LoggedFolder folder;
    void SetUp() override {
        if (!std::filesystem::exists(kArchive))
            GTEST_SKIP() << "demo archive not built";
        DataSources.Clear();
        ASSERT_TRUE(MountDataArchive(kArchive.c_str(), "DATA\\", 1));
        ASSERT_NE(gfxtest::StartGraphics(), nullptr);
        ASSERT_EQ(GameTexts.Load("Texts\\eng\\str_eng.txt"), 1);
        ASSERT_EQ(FontZepplin.Load("fonts\\zepplin.ttf"), 1);
        ASSERT_EQ(FontTahoma.Load("fonts\\tahoma.ttf"), 1);
        CloseScreens();
        StackReset{};
        LoadEpisodeList();
        GameState = {};
        std::snprintf(GameState.folder, sizeof GameState.folder, "Levels\\Castle");
        GameState.heroType = 2;
    }
    void TearDown() override {
        CloseScreens();
        Graphics::Release();
        DataSources.Clear();
    }

    // Writes the back buffer as a PNG when KR_DEMO_SNAPSHOTS names a folder (for a look).
    static void Snapshot(const std::string& name) {
        const char* dir = std::getenv("KR_DEMO_SNAPSHOTS");
        if (!dir || !*dir)
            return;
        platform::RgbaImage image{800, 600, std::vector<std::uint8_t>(800 * 600 * 4)};
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const std::uint16_t p = BackBuffer->Pixels()[y * BackBuffer->Pitch() + x];
                std::uint8_t* out = &image.pixels[(y * 800 + x) * 4];
                out[0] = static_cast<std::uint8_t>((p >> 11) << 3);
                out[1] = static_cast<std::uint8_t>(((p >> 5) & 63) << 2);
                out[2] = static_cast<std::uint8_t>((p & 31) << 3);
                out[3] = 255;
            }
        platform::WritePng(std::string(dir) + "/" + name, image);
    }
};

TEST_F(DemoSelectData, TextsOfTheScreensAreListed) {
    for (const char16_t* key :
         {u"Back", u"Episode_Select", u"Character_Select", u"Completed1", u"Completed2",
          u"Completed3", u"Completed4", u"Completed5", u"Completed6", u"Completed7", u"AnyKey",
          u"HappyEnd1", u"HappyEnd2", u"HappyEnd3", u"HappyEnd4"})
        EXPECT_GE(GameTexts.FindIndex(key), 0) << std::string(key, key + StrLenW(key));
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
