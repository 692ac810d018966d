// The demo archive's episode lists, loading screen, help pages and figures load through the
// game's own code and look as the screens expect.
#include <cstdlib>

#include "Engine/AnimationSet.h"
#include "ScreenTestFixture.h"
#include "game/Episodes.h"
#include "game/screens/HelpScreen.h"
#include "game/screens/LoadingScreen.h"
#include "platform/Png.h"

namespace {

using namespace screentest;

const std::string kArchive = std::string(KR_BINARY_DIR) + "/demo/kestrunde2/KR2.dat";

class DemoEpisodeData : public ::testing::Test {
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
        CloseScreens();
        StackReset{};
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

TEST_F(DemoEpisodeData, EpisodeListNamesTwoEpisodesWithPreviews) {
    LoadEpisodeList();
    ASSERT_EQ(EpisodeCount, 2);
    const char* folders[] = {"Castle", "Forest"};
    const char16_t* names[] = {u" The Castle", u" The Forest"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(EpisodeTable[i].folder, folders[i]);
        EXPECT_EQ(std::u16string(EpisodeTable[i].displayName), names[i]);
        EXPECT_EQ(EpisodeImages[i].width, 280);
        EXPECT_EQ(EpisodeImages[i].height, 200);
        EXPECT_EQ(EpisodeImages[i].bits, 16);
    }
}

TEST_F(DemoEpisodeData, LoadingScreenShowsPictureCaptionAndBar) {
    SwitchToScreen(&TheLoadScreen, 0);
    TheLoadScreen.filesExpected = 4;
    TheLoadScreen.filesLoaded = 1;
    TickScreen();
    Snapshot("loading.png");
    // A quarter of the bar is lit: the full bar is brighter than the empty one.
    auto brightness = [](std::uint16_t p) { return (p >> 11) + ((p >> 5) & 63) / 2 + (p & 31); };
    const std::uint16_t* row = BackBuffer->Pixels().data() + 340 * BackBuffer->Pitch();
    EXPECT_GT(brightness(row[100]), brightness(row[600]) + 20);
    EXPECT_GT(brightness(row[199]), brightness(row[201]) + 20);
    // The black caption on its light plate.
    int dark = 0;
    for (int y = 232; y < 256; ++y)
        for (int x = 300; x < 500; ++x)
            dark += brightness(BackBuffer->Pixels()[y * BackBuffer->Pitch() + x]) < 20;
    EXPECT_GT(dark, 100);
}

TEST_F(DemoEpisodeData, HelpFiguresTextsAndIconsAreThere) {
    for (const char* who : {"Vivarus", "Dwarf1", "Dwarf2"}) {
        SCOPED_TRACE(who);
        AnimationSet set;
        const std::string dir = std::string("Creatures\\") + who + "\\";
        ASSERT_EQ(set.Load(dir.c_str(), (dir + "Creature.ini").c_str()), 1);
        ASSERT_GT(set.surfaceCount, 0);
        EXPECT_NE(set.surfaces[0].surface, nullptr);
        const bool keeper = std::string(who) == "Vivarus";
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
            EXPECT_EQ(rect.top, 64);
        }
    }
    SwitchToScreen(&TheInstructionScreen, 0);
    for (int page = 0; page < kHelpPages; ++page)
        EXPECT_GT(TheInstructionScreen.PageText(page).size(), 40u) << page;
    for (const char* icon : {"pin", "bowl", "hammer", "astrolab01", "map", "ring0011", "ring0022",
                             "ring0033", "ring0044", "ring0055"}) {
        Surface* s = nullptr;
        EXPECT_EQ(LoadSurface((std::string("Shop\\") + icon + ".bmp").c_str(), &s, 0), 1) << icon;
        ReleaseSurface(s);
    }
    TickScreen();
    Snapshot("help.png");
}

}  // namespace
