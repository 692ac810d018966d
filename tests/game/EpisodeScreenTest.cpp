// The episode selection screen: the hero choice, the episode list with its previews and
// "Back", and the start of the chosen episode.
#include "EpisodeStartFixture.h"
#include "game/screens/EpisodeScreen.h"
#include "game/screens/GameScreen.h"

namespace {

using namespace screentest;
namespace fs = std::filesystem;

constexpr std::uint32_t kPreviewColour = 0xC01010;
constexpr std::uint32_t kFrameColour = 0xC0A000;
constexpr std::uint32_t kPortraitColours[2] = {0x2060C0, 0xC04020};

class EpisodeScreenTest : public EpisodeStartFixture {
protected:
    void SetUp() override {
        SetUpWithTexts(
            "Back = Back:>Episode_Select = Choose an episode:>Character_Select = Choose"
            ":>Episode_Castle =Castle:>Episode_Forest =Forest:>");
        WriteUpArrow();
        testsupport::WriteFile("Pics/EpisodeFrame.bmp",
                               SolidBmp(312, 232, 0xFF00FF, 16, kFrameColour));
        testsupport::WriteFile("Pics/portrait1.jpg", SolidBmp(150, 150, kPortraitColours[0]));
        testsupport::WriteFile("Pics/portrait2.jpg", SolidBmp(150, 150, kPortraitColours[1]));
        // Castle has a preview, Forest none.
        fs::create_directories("Levels/Castle");
        testsupport::WriteFile("Levels/Castle/image.jpg", SolidBmp(280, 200, kPreviewColour));
        testsupport::WriteFile("Levels/Levels.txt",
                               "*EPISODE\n{\n *PATH Castle\n}\n*EPISODE\n{\n *PATH Forest\n}\n");
        LoadEpisodeList();
        ASSERT_EQ(EpisodeCount, 2);
        StartAtMenu();
    }

    // The up arrow: four 32 x 32 frames in the colours of kArrowColours.
    static void WriteUpArrow() {
        for (int f = 0; f < 4; ++f)
            testsupport::WriteFile("Items/arrowu0" + std::to_string(f + 1) + ".bmp",
                                   SolidBmp(32, 32, kArrowColours[f], 4, 0xFF00FF));
        testsupport::WriteFile(
            "Items/ArrowUp.anm",
            "*PARAMS\n{\n*BITMAP_SIZE 32, 32\n}\n*SURFACE Arrow\n{\n*SIZE 4, 1\n"
            "*COLORKEY 16711935\n*FILES arrowu01, arrowu02, arrowu03, arrowu04\n}\n"
            "*ANIMATION GO\n{\n*DELAY 80\n*FRAME Arrow, 0\n*FRAME Arrow, 1\n*FRAME Arrow, 2\n"
            "*FRAME Arrow, 3\n}\n");
    }

    // From the menu's first row to the episode screen.
    void OpenEpisodeScreen() {
        MenuSelectedRow = 0;
        Frame({kKeyEnter});
        ASSERT_EQ(CurrentScreen(), &TheEpisodeScreen);
    }
    // Past the first frames, then Enter chooses the highlighted hero.
    void ChooseHero(int index) {
        Frames(6);
        EpisodeSelection = index;
        Frame({kKeyEnter});
        ASSERT_EQ(TheEpisodeScreen.selectMode, 0);
        Frames(6);
    }
    static int ArrowFrameAt(int x, int y) {
        for (int f = 0; f < 4; ++f)
            if (BackPixel(x + 16, y + 16) == To565(kArrowColours[f]))
                return f;
        return -1;
    }
    static int CountColour(Surface* s, int x0, int y0, int x1, int y1, std::uint32_t rgb) {
        return (x1 - x0) * (y1 - y0) - CountNot(s, x0, y0, x1, y1, To565(rgb));
    }
};

TEST_F(EpisodeScreenTest, HeroChoiceShowsPortraitsAndMovesOnceEveryTenFrames) {
    OpenEpisodeScreen();
    EXPECT_EQ(TheEpisodeScreen.selectMode, 1);
    EXPECT_EQ(EpisodeSelection, 0);
    SelectionDelay = 0;
    Frame();
    EXPECT_EQ(BackPixel(275, 375), To565(kPortraitColours[0]));
    EXPECT_EQ(BackPixel(525, 375), To565(kPortraitColours[1]));
    EXPECT_EQ(ArrowFrameAt(230, 450), 0);

    // Right held from a rested selection: moves at once, then every ten frames.
    SelectionDelay = 10;
    std::vector<int> moves;
    for (int frame = 1; frame <= 22; ++frame) {
        const int before = SelectionDelay;
        Frame({}, {kKeyRight});
        if (SelectionDelay == 0 && before >= 9)
            moves.push_back(frame);
    }
    EXPECT_EQ(moves, (std::vector<int>{1, 11, 21}));
    EXPECT_EQ(EpisodeSelection, 1);
    Frame();
    EXPECT_EQ(ArrowFrameAt(480, 450), 0);
    // Left through the configured action.
    Settings.KeyBindings[ActionLeft] = ActionBinding{0, 30};  // A
    SelectionDelay = 10;
    Frame({}, {30});
    EXPECT_EQ(EpisodeSelection, 0);
    // The pointer animates only once the selection rested more than 20 frames.
    Frames(25);
    bool moved = false;
    for (int i = 0; i < 10 && !moved; ++i) {
        Frame();
        moved = ArrowFrameAt(230, 450) > 0;
    }
    EXPECT_TRUE(moved);
}

TEST_F(EpisodeScreenTest, ChoosingWaitsFiveFramesAndHeldFireMustBeReleased) {
    // Fire (Ctrl) held while the menu row is confirmed stays held on the new screen.
    MenuSelectedRow = 0;
    Frame({kKeyEnter}, {29});
    ASSERT_EQ(CurrentScreen(), &TheEpisodeScreen);
    Frames(10, {29});
    EXPECT_EQ(TheEpisodeScreen.selectMode, 1);

    // Released, then pressed within the first five frames of a visit: nothing.
    Frame({kKeyEscape});
    ASSERT_EQ(CurrentScreen(), &TheMenuScreen);
    OpenEpisodeScreen();
    for (int i = 0; i < 5; ++i) Frame({kKeyEnter});
    EXPECT_EQ(TheEpisodeScreen.selectMode, 1);
    // The sixth frame chooses, here by the fire action; the frame count starts again.
    EpisodeSelection = 1;
    Frame({}, {29});
    EXPECT_EQ(TheEpisodeScreen.selectMode, 0);
    EXPECT_EQ(TheEpisodeScreen.chosenHero, 2);
    EXPECT_EQ(EpisodeSelection, 0);
    EXPECT_EQ(TheEpisodeScreen.FramesShown, 0);
    // Fire still held from the hero choice chooses no episode.
    Frames(10, {29});
    EXPECT_EQ(CurrentScreen(), &TheEpisodeScreen);
    EXPECT_FALSE(SessionRunning);
}

TEST_F(EpisodeScreenTest, ListWrapsThroughBackAndShowsPreviewsInTheirFrame) {
    OpenEpisodeScreen();
    ChooseHero(0);
    struct Row {
        int from;
        int key;
        int to;
    };
    const Row rows[] = {
        {0, kKeyUp, 2}, {2, kKeyDown, 0}, {0, kKeyDown, 1}, {1, kKeyDown, 2}, {2, kKeyUp, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "from " << r.from << " key " << r.key);
        EpisodeSelection = r.from;
        SelectionDelay = 10;
        Frame({}, {r.key});
        EXPECT_EQ(EpisodeSelection, r.to);
        EXPECT_EQ(SelectionDelay, 0);
    }

    // The pointer's right edge is at x 450 on the highlighted row.
    EpisodeSelection = 1;
    Frame();
    EXPECT_EQ(ArrowFrameAt(450 - 32, 220 + 22), 0);
    // Forest has no preview: neither the picture nor the frame.
    EXPECT_EQ(BackPixel(250, 343), To565(kMenuColour));
    EXPECT_EQ(BackPixel(90, 233), To565(kMenuColour));
    // Castle's preview at (100, 243), the frame over it with its colour key.
    EpisodeSelection = 0;
    Frame();
    EXPECT_EQ(BackPixel(250, 343), To565(kPreviewColour));
    EXPECT_EQ(BackPixel(100, 243), To565(kPreviewColour));
    EXPECT_EQ(BackPixel(90, 233), To565(kFrameColour));
    EXPECT_EQ(BackPixel(84 + 311, 227 + 231), To565(kFrameColour));
}

TEST_F(EpisodeScreenTest, FinishedEpisodesAreYellowOthersGreenAndBackPink) {
    Settings.EpisodeProgress[1] = 1;
    OpenEpisodeScreen();
    ChooseHero(0);
    Surface* s = TheEpisodeScreen.workSurface;
    ASSERT_NE(s, nullptr);
    // The pen's y is the baseline: a row's letters lie in the 18 pixels above it.
    auto band = [&](int row, std::uint32_t rgb) {
        return CountColour(s, 450, 242 + 22 * row, 650, 260 + 22 * row, rgb);
    };
    EXPECT_GT(band(0, 0x00FF00), 10);
    EXPECT_EQ(band(0, 0xFFFF00), 0);
    EXPECT_GT(band(1, 0xFFFF00), 10);
    EXPECT_EQ(band(1, 0x00FF00), 0);
    EXPECT_GT(band(2, 0xFF8AFF), 10);
    // The title in white at (120, 500).
    EXPECT_GT(CountColour(s, 120, 476, 500, 500, 0xFFFFFF), 10);
}

TEST_F(EpisodeScreenTest, ChoosingAnEpisodeStartsItWithTheChosenHero) {
    WriteEpisodeFiles("Forest");
    OpenEpisodeScreen();
    ChooseHero(1);
    EpisodeSelection = 1;
    Frame({kKeyEnter});
    EXPECT_EQ(CurrentScreen(), &TheGameScreen);
    EXPECT_TRUE(SessionRunning);
    EXPECT_STREQ(GameState.folder, "Levels\\Forest");
    EXPECT_EQ(std::u16string(GameState.displayName), u"Forest");
    EXPECT_EQ(GameState.heroType, 2);
    EXPECT_EQ(GameState.episodeIndex, 1);
    // The screen gave back its surfaces, previews included.
    EXPECT_EQ(TheEpisodeScreen.workSurface, nullptr);
    EXPECT_EQ(TheEpisodeScreen.previews[0], nullptr);
    EndSession(0);
}

TEST_F(EpisodeScreenTest, BackAndEscapeReturnToTheMenu) {
    OpenEpisodeScreen();
    Frames(2);
    ClearKeys();
    KeyState[kKeyEscape] = 0x80;
    KeyPressed[kKeyEscape] = 1;
    EXPECT_EQ(TheEpisodeScreen.Run(), 0) << "Escape switched screens";
    EXPECT_EQ(CurrentScreen(), &TheMenuScreen);
    EXPECT_EQ(TheEpisodeScreen.workSurface, nullptr);

    // With an empty table only "Back" is listed, and choosing it returns.
    fs::remove("Levels/Levels.txt");
    LoadEpisodeList();
    ASSERT_EQ(EpisodeCount, 0);
    OpenEpisodeScreen();
    ChooseHero(0);
    SelectionDelay = 10;
    Frame({}, {kKeyDown});
    EXPECT_EQ(EpisodeSelection, 0);
    Surface* s = TheEpisodeScreen.workSurface;
    ASSERT_NE(s, nullptr);
    EXPECT_GT(CountColour(s, 450, 242, 650, 260, 0xFF8AFF), 10);
    Frame({kKeyEnter});
    EXPECT_EQ(CurrentScreen(), &TheMenuScreen);
    EXPECT_FALSE(SessionRunning);
}

}  // namespace
