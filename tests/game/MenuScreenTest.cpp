#include "ScreenTestFixture.h"
#include "game/Episodes.h"
#include "game/HexEncode.h"
#include "game/SaveGames.h"
#include "game/screens/EpisodeScreen.h"
#include "game/screens/HelpScreen.h"

namespace {

using namespace screentest;

class MenuScreenTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        StartAtMenu();
    }
    // The arrow frame's colour at the arrow position of a row, by frame index; -1 when no
    // arrow frame is there.
    static int ArrowFrameAt(int x, int y) {
        for (int f = 0; f < 4; ++f)
            if (BackPixel(x + 16, y + 16) == To565(kArrowColours[f]))
                return f;
        return -1;
    }
};

TEST_F(MenuScreenTest, UpAndDownWrapAndRepeatEveryTenFrames) {
    struct Row {
        bool listMode;
        int from;
        int key;
        int to;
    };
    const Row rows[] = {
        {false, 0, kKeyUp, 6},   {false, 6, kKeyDown, 0}, {false, 3, kKeyUp, 2},
        {false, 3, kKeyDown, 4}, {true, 4, kKeyDown, 0},  {true, 0, kKeyUp, 4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "list " << r.listMode << " from " << r.from);
        if (r.listMode != (TheMenuScreen.ListMode() != 0)) {
            MenuSelectedRow = 1;
            Frame(r.listMode ? std::initializer_list<int>{kKeyEnter}
                             : std::initializer_list<int>{kKeyEscape});
            ASSERT_EQ(TheMenuScreen.ListMode() != 0, r.listMode);
        }
        MenuSelectedRow = r.from;
        MenuMoveCounter = 10;
        Frame({}, {r.key});
        EXPECT_EQ(MenuSelectedRow, r.to);
        EXPECT_EQ(MenuMoveCounter, 0);
    }

    // Held down from counter 0: moves at frames 10 and 20 of 25.
    Frame({kKeyEscape});
    ASSERT_EQ(TheMenuScreen.ListMode(), 0);
    MenuMoveCounter = 0;
    std::vector<int> moves;
    for (int frame = 1; frame <= 25; ++frame) {
        const int before = MenuSelectedRow;
        Frame({}, {kKeyDown});
        if (MenuSelectedRow != before)
            moves.push_back(frame);
    }
    EXPECT_EQ(moves, (std::vector<int>{10, 20}));

    // The configured up action and the joystick move it too.
    MenuSelectedRow = 3;
    MenuMoveCounter = 10;
    Settings.KeyBindings[ActionUp] = ActionBinding{0, 17};  // W
    Frame({}, {17});
    EXPECT_EQ(MenuSelectedRow, 2);
    Settings.Gamepad = 1;
    MenuMoveCounter = 10;
    Joysticks[0].y = 8;
    TickScreen();
    EXPECT_EQ(MenuSelectedRow, 3);
}

TEST_F(MenuScreenTest, LoadListShowsEmptySlotsAndEscapeReturnsToRowZero) {
    MenuSelectedRow = 1;
    Frame({kKeyEnter});
    ASSERT_EQ(TheMenuScreen.ListMode(), 1);
    EXPECT_EQ(MenuSelectedRow, 0);
    // Every slot reads "....." and confirming one stays in the list.
    MenuSelectedRow = 2;
    Frame({kKeySpace});
    EXPECT_EQ(TheMenuScreen.ListMode(), 1);
    EXPECT_EQ(CurrentScreen(), &TheMenuScreen);
    // Slot texts start at x 250 (white), the caption is centred near y 230.
    Surface* s = TheMenuScreen.MenuSurface();
    const std::uint16_t bg = To565(kMenuColour);
    EXPECT_GT(CountNot(s, 250, 285, 320, 305, bg), 50);
    EXPECT_GT(CountNot(s, 300, 205, 500, 235, bg), 200);
    EXPECT_EQ(CountNot(s, 300, 20, 500, 190, bg), 0);
    Frame({kKeyEscape});
    EXPECT_EQ(TheMenuScreen.ListMode(), 0);
    EXPECT_EQ(MenuSelectedRow, 0);
}

TEST_F(MenuScreenTest, AValidSlotShowsItsEpisodeName) {
    const EpisodeEntry savedEntry = EpisodeTable[0];
    const int savedCount = EpisodeCount;
    EpisodeTable[0] = EpisodeEntry{u"Wildwood Hollow Deep", "Wild"};
    EpisodeCount = 1;
    const std::string text = "[save game]\nepisode = 0\nhero    = 1\n";
    testsupport::WriteFile("game2.sav", Md5Hex(text) + "\n" + std::string(kSaveBanner) + text);
    // Slot 3 is the same file with its text changed after the digest.
    testsupport::WriteFile("game3.sav", Md5Hex(text) + "\n" + std::string(kSaveBanner) +
                                            "[save game]\nepisode = 0\nhero    = 2\n");
    MenuSelectedRow = 1;
    Frame({kKeyEnter});
    ASSERT_EQ(TheMenuScreen.ListMode(), 1);
    Surface* s = TheMenuScreen.MenuSurface();
    const std::uint16_t bg = To565(kMenuColour);
    // "....." ends before x 330; the name runs on past it.
    EXPECT_EQ(CountNot(s, 330, 285, 500, 305, bg), 0);
    EXPECT_GT(CountNot(s, 330, 320, 500, 340, bg), 100);
    EXPECT_EQ(CountNot(s, 330, 355, 500, 375, bg), 0);
    EpisodeTable[0] = savedEntry;
    EpisodeCount = savedCount;
}

TEST_F(MenuScreenTest, FireConfirmsOnlyAfterItWasSeenReleased) {
    // Fire held from the title: row 1 would open the list.
    MenuSelectedRow = 1;
    Frames(3, {29});
    EXPECT_EQ(TheMenuScreen.ListMode(), 0);
    Frame();
    Frame({}, {29});
    ASSERT_EQ(TheMenuScreen.ListMode(), 1);
    // Still held on entering the list: nothing happens until released and pressed again.
    Frames(3, {29});
    EXPECT_EQ(TheMenuScreen.ListMode(), 1);
    // Space and Enter are not guarded.
    SwitchToScreen(&TheTitleScreen, 0);
    SwitchToScreen(&TheMenuScreen, 0);
    MenuSelectedRow = 1;
    Frame({kKeyEnter}, {29});
    EXPECT_EQ(TheMenuScreen.ListMode(), 1);
}

TEST_F(MenuScreenTest, RowsSwitchScreensOrQuit) {
    struct Row {
        int row;
        Screen* target;  // none: stays on the menu
    };
    const Row rows[] = {{0, &TheEpisodeScreen},
                        {2, &TheScoreScreen},
                        {3, &TheOptionScreen},
                        {4, &TheInstructionScreen},
                        {5, &TheCreditsScreen}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        MenuSelectedRow = r.row;
        Frame({kKeyEnter});
        EXPECT_EQ(CurrentScreen(), r.target ? r.target : &TheMenuScreen);
        if (r.target) {
            EXPECT_EQ(ScreenStackEntry(ScreenStackTop() - 1), &TheMenuScreen);
            CurrentScreen()->Back(0);
            ASSERT_EQ(CurrentScreen(), &TheMenuScreen);
        }
    }
    EXPECT_EQ(QuitRequested, 0);
    MenuSelectedRow = 6;
    Frame({kKeySpace});
    EXPECT_EQ(QuitRequested, 1);
}

TEST_F(MenuScreenTest, ArrowSitsBeforeTheRowAndPlaysAfterThirtyFrames) {
    ASSERT_EQ(TheMenuScreen.Arrow().frameWidth, 32);
    MenuMoveCounter = 0;
    Frame();
    EXPECT_EQ(ArrowFrameAt(300 - 32, 258), 0);
    // Its colour-keyed border shows the menu picture.
    EXPECT_EQ(BackPixel(300 - 32 + 1, 258 + 1), To565(kMenuColour));
    // The texts are yellow, starting at x 300 below the arrow's top.
    Surface* s = TheMenuScreen.MenuSurface();
    int yellow = 0;
    for (int y = 270; y < 305; ++y)
        for (int x = 300; x < 450; ++x) yellow += SurfacePixel(s, x, y) == To565(0xFFFF00);
    EXPECT_GT(yellow, 100);

    MenuSelectedRow = 3;
    std::vector<int> seen;
    for (int frame = 2; frame <= 60; ++frame) {
        Frame();
        const int f = ArrowFrameAt(268, 258 + 35 * 3);
        ASSERT_GE(f, 0) << frame;
        if (MenuMoveCounter <= 30) {
            EXPECT_EQ(f, 0) << frame;
        }
        if (seen.empty() || seen.back() != f)
            seen.push_back(f);
    }
    // 80 ms a frame at 16 ms per frame: frame 0 until the counter passes 30, then 1, 2, 3.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ((std::vector<int>(seen.begin(), seen.begin() + 4)), (std::vector<int>{0, 1, 2, 3}));

    // In list mode it stands 50 pixels further left.
    MenuSelectedRow = 1;
    Frame({kKeyEnter});
    MenuMoveCounter = 0;
    Frame();
    EXPECT_EQ(ArrowFrameAt(250 - 32, 258), 0);
}

}  // namespace
