#include "ScreenTestFixture.h"
#include "game/GameState.h"
#include "game/HighScores.h"
#include "game/screens/ScoreScreen.h"
#include "platform/Paths.h"

namespace {

using namespace screentest;

constexpr std::uint32_t kScoreColour = 0x102030;

// Stands for the screens that open the score screen with a score (the game screen).
class FakeGameScreen : public Screen {
public:
    void OnChar(int) override {}
    const char* GetName() override { return "GameScreen"; }
    int InitSurface() override { return 1; }
    int ReleaseSurface() override { return 1; }
    int OnDisplay(Screen*, int) override { return 1; }
    int Run() override { return 1; }
};
FakeGameScreen TheFakeGame;

struct PostCalls {
    int starts = 0;
    int stops = 0;
    std::vector<std::string> pages;
};
PostCalls Calls;

class ScoreScreenTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        const std::vector<unsigned char> texts =
            Utf16(std::string(kTexts) +
                  ":>BestPlayers = Best players:>Score_Post = Post:>Score_Back = Back"
                  ":>Post_Name = Name:>Post_Age = Age:>Post_Email = Mail:>Post_Country = Country"
                  ":>Post_Comment = Comment:>Post_Send = Send:>Post_Cancel = Cancel"
                  ":>Fill_Form = Fill in:>Score_Again = Again:>Visit_site = Visit"
                  ":>Visit_cancel = No:>");
        GameTexts.Parse(texts);
        testsupport::WriteFile("Pics/Score.jpg", SolidBmp(800, 600, kScoreColour));
        GameState = {};
        Calls = {};
        ScoreScreenPost = ScorePostSteps{[] { ++Calls.starts; }, [] { ++Calls.stops; },
                                         [](const char* address) {
                                             Calls.pages.push_back(address);
                                             return 1;
                                         }};
        std::lock_guard<std::mutex> hold(ScorePostLock);
        ScorePostDone = ScorePostRetry = ScorePostMessageCount = ScorePostMessagesChanged = 0;
    }
    void TearDown() override {
        ScoreScreenPost = DefaultScorePostSteps();
        GameState = {};
        ScreenFixture::TearDown();
    }

    ScoreScreen& S() { return TheScoreScreen; }

    // Title, menu, a game that ends with this score.
    void OpenAfterGame(int score) {
        StartAtMenu();
        SwitchToScreen(&TheFakeGame, 0);
        SwitchToScreen(&TheScoreScreen, score);
        ASSERT_EQ(CurrentScreen(), &TheScoreScreen);
    }
    void Type(const std::string& text) {
        for (char c : text) DispatchChar(static_cast<unsigned char>(c), 0);
    }
    // Waits out the menu pause, then one frame with these keys.
    void MenuFrame(std::initializer_list<int> pressed, std::initializer_list<int> held = {}) {
        Frames(10);
        Frame(pressed, held);
    }
    // Name entry done: past the first 30 frames, the name typed and Enter.
    void EnterName(const std::string& name) {
        Frames(31);
        Type(name + "\r");
        Frame();
    }

    static HighScoreTable FileTable() {
        const std::string bytes = testsupport::ReadFile("kr2.hsc");
        HighScoreTable t;
        ReadHighScores(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                       t);
        return t;
    }
    static int FileMarker(int rank) {
        const std::string bytes = testsupport::ReadFile("kr2.hsc");
        return bytes.size() == 720 ? bytes[static_cast<std::size_t>(rank) * 72 + 68] : -1;
    }
    // Pixels of a colour in a rectangle of the score picture.
    int PictureCount(int x0, int y0, int x1, int y1, std::uint32_t rgb) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += SurfacePixel(S().Picture(), x, y) == To565(rgb);
        return n;
    }
    // 1 when an arrow frame is drawn with its right edge at x and its top at y.
    static int ArrowAt(int x, int y) {
        for (std::uint32_t c : kArrowColours)
            if (BackPixel(x - 16, y + 16) == To565(c))
                return 1;
        return 0;
    }
    // Rows of the table: text pixels of a colour around the baseline of rank i.
    int RankCount(int i, std::uint32_t rgb, int x0 = 90, int x1 = 710) {
        return PictureCount(x0, 130 + 32 * i, x1, 158 + 32 * i, rgb);
    }
};

TEST_F(ScoreScreenTest, FromTheMenuTheTableIsShownAndAKeyReturns) {
    // A file whose lowest score is below 0 must not start a name entry for score 0.
    HighScoreTable low;
    DefaultHighScores(low);
    low.records[9].score = -100;
    ASSERT_EQ(SaveHighScores(low), 1);

    // Chosen with fire, which stays held.
    StartAtMenu();
    Frame();
    MenuSelectedRow = 2;
    Frame({}, {29});
    ASSERT_EQ(CurrentScreen(), &TheScoreScreen);
    EXPECT_EQ(S().State(), ScoreStateTable);
    EXPECT_EQ(S().NewEntryRank(), -1);
    Frame({}, {29});
    // The heading, yellow and green rows, the prompt; score right-aligned at 700.
    EXPECT_GT(PictureCount(300, 55, 500, 85, 0xFFFFFF), 100);
    EXPECT_GT(RankCount(0, 0xFFFF00), 100);
    EXPECT_GT(RankCount(1, 0x00FF00), 100);
    EXPECT_EQ(RankCount(1, 0xFFFF00), 0);
    EXPECT_GT(RankCount(0, 0xFFFF00, 640, 700), 30);
    EXPECT_EQ(RankCount(0, 0xFFFF00, 700, 710), 0);
    EXPECT_GT(PictureCount(300, 550, 500, 575, 0xFFFFFF), 50);
    EXPECT_EQ(BackPixel(5, 5), To565(kScoreColour));
    // The screen shows what the file holds.
    EXPECT_EQ(S().Table().records[9].score, -100);

    // Fire held since the menu and keys in the first five frames do not leave.
    Frame({kKeySpace}, {29});
    Frames(3, {29});
    EXPECT_EQ(CurrentScreen(), &TheScoreScreen);
    EXPECT_EQ(S().FramesShown, 5);
    Frame({kKeySpace});
    ASSERT_EQ(CurrentScreen(), &TheMenuScreen);
    EXPECT_EQ(ScreenStackTop(), 2);

    // Fire pressed anew leaves at once.
    MenuSelectedRow = 2;
    Frame({kKeyEnter});
    ASSERT_EQ(CurrentScreen(), &TheScoreScreen);
    Frame();
    Frame({}, {29});
    EXPECT_EQ(CurrentScreen(), &TheMenuScreen);
}

TEST_F(ScoreScreenTest, NameEntryTypesTheNameAndWritesTheFile) {
    OpenAfterGame(15000);
    EXPECT_EQ(S().State(), ScoreStateNameEntry);
    EXPECT_EQ(S().NewEntryRank(), 3);
    // Written at once, with the empty new entry and its marker.
    HighScoreTable file = FileTable();
    EXPECT_EQ(file.records[3].score, 15000);
    EXPECT_EQ(FileMarker(3), 1);

    // Enter in the first 30 frames does nothing.
    Frames(5);
    Type("Bo\r");
    Frame();
    EXPECT_EQ(S().State(), ScoreStateNameEntry);
    EXPECT_STREQ(S().Table().records[3].name, "Bo_");
    // The entry is drawn in white; the rows around it keep their colours.
    EXPECT_GT(RankCount(3, 0xFFFFFF), 50);
    EXPECT_EQ(RankCount(3, 0x00FF00), 0);
    EXPECT_GT(RankCount(4, 0xFFFF00), 50);
    // Backspace, control codes and codes above 255 are handled or dropped.
    DispatchChar(8, 0);
    DispatchChar(7, 0);
    DispatchChar(300, 0);
    DispatchChar(0xE9, 0);
    DispatchChar('x', 0x80000000u);  // a key going up types nothing
    Frame();
    EXPECT_EQ(S().EditBuffer(), "B\xE9");
    // At most 32 characters.
    Type(std::string(40, 'z'));
    EXPECT_EQ(S().EditBuffer().size(), 32u);
    for (int i = 0; i < 32; ++i) DispatchChar(8, 0);
    EXPECT_EQ(S().EditBuffer(), "");

    EnterName("Bob");
    EXPECT_EQ(S().State(), ScoreStatePostQuestion);
    file = FileTable();
    EXPECT_STREQ(file.records[3].name, "Bob");
    EXPECT_STREQ(file.records[2].name, "...");
    EXPECT_EQ(file.records[9].score, 4000);
}

TEST_F(ScoreScreenTest, ACheaterGoesFromTheNameStraightToTheTable) {
    GameState.cheaterCount = 1;
    OpenAfterGame(30000);
    EXPECT_EQ(S().NewEntryRank(), 0);
    EnterName("Cheat");
    EXPECT_EQ(S().State(), ScoreStateTable);
    EXPECT_STREQ(FileTable().records[0].name, "Cheat");
    // Opened from a game, a key leaves to the title screen.
    Frames(6);
    Frame({kKeyEscape});
    EXPECT_EQ(CurrentScreen(), &TheTitleScreen);
    EXPECT_EQ(ScreenStackTop(), 1);
}

TEST_F(ScoreScreenTest, AScoreThatDoesNotEnterShowsTheTable) {
    OpenAfterGame(2000);
    EXPECT_EQ(S().State(), ScoreStateTable);
    EXPECT_EQ(S().NewEntryRank(), -1);
    EXPECT_EQ(FileTable().records[9].score, 2000);
    for (int i = 0; i < kHighScoreRanks; ++i) EXPECT_EQ(FileMarker(i), 0) << i;
}

TEST_F(ScoreScreenTest, PostQuestionFormAndResult) {
    std::strcpy(Settings.UserName, "Ann");
    std::strcpy(Settings.UserAge, "33");
    std::strcpy(Settings.UserEmail, "ann@example.org");
    OpenAfterGame(19000);
    EnterName("Ann");
    ASSERT_EQ(S().State(), ScoreStatePostQuestion);
    Frame();
    EXPECT_GT(PictureCount(250, 500, 400, 525, 0xFFFFFF), 50);  // "Score_Post"
    EXPECT_EQ(ArrowAt(250, 476), 1);

    // Down toggles to "Score_Back" and back; the arrow follows.
    MenuFrame({}, {kKeyDown});
    EXPECT_EQ(S().FormRow(), 1);
    Frame();
    EXPECT_EQ(ArrowAt(250, 516), 1);
    MenuFrame({}, {kKeyUp});
    EXPECT_EQ(S().FormRow(), 0);
    MenuFrame({kKeyEnter});
    ASSERT_EQ(S().State(), ScoreStatePostForm);
    EXPECT_EQ(S().EditBuffer(), "Ann");

    // Typing edits the row's field; the next row loads its own.
    Type("e");
    Frame();
    EXPECT_STREQ(ScorePostForm.name, "Anne");
    EXPECT_GT(PictureCount(250, 180, 400, 205, 0xFFFF00), 50);
    MenuFrame({}, {kKeyDown});
    EXPECT_EQ(S().FormRow(), 1);
    EXPECT_EQ(S().EditBuffer(), "33");
    // A field keeps at most 31 characters.
    Type("\b\b" + std::string(40, '9'));
    Frame();
    EXPECT_EQ(std::string(ScorePostForm.age), std::string(31, '9'));
    // Up from the first row wraps to "Post_Cancel"; Enter on a field moves to the next row.
    MenuFrame({}, {kKeyUp});
    MenuFrame({}, {kKeyUp});
    EXPECT_EQ(S().FormRow(), 6);
    MenuFrame({}, {kKeyUp});
    MenuFrame({}, {kKeyUp});
    EXPECT_EQ(S().FormRow(), 4);
    Type("Hi & bye");
    Frame();
    Frames(10);
    Type("\r");
    Frame();
    EXPECT_EQ(S().FormRow(), 5);
    EXPECT_STREQ(ScorePostForm.comment, "Hi & bye");
    // Enter is ignored during the pause after a choice.
    Type("\r");
    Frame();
    EXPECT_EQ(Calls.starts, 0);

    // "Post_Send" starts the post; the screen waits for it.
    Frames(10);
    Type("\r");
    Frame();
    ASSERT_EQ(S().State(), ScoreStateSending);
    EXPECT_EQ(Calls.starts, 1);
    Frames(5);
    EXPECT_EQ(S().State(), ScoreStateSending);
    {
        std::lock_guard<std::mutex> hold(ScorePostLock);
        ScorePostMessages[0] = ">Connecting to server. Please wait..";
        ScorePostMessages[1] = ">Switch to windows to ";
        ScorePostMessageCount = 2;
        ScorePostMessagesChanged = 1;
    }
    Frame();
    EXPECT_GT(PictureCount(100, 185, 400, 222, 0xFFFFFF), 100);
    EXPECT_EQ(ScorePostMessagesChanged, 0);
    // A post that failed: it offers "Score_Again", and the details reach the configuration.
    folder.ClearLog();
    {
        std::lock_guard<std::mutex> hold(ScorePostLock);
        ScorePostDone = 1;
        ScorePostRetry = 1;
    }
    Frame();
    ASSERT_EQ(S().State(), ScoreStatePostResult);
    EXPECT_EQ(Calls.stops, 1);
    EXPECT_NE(folder.log().find("Need send again\n"), std::string::npos);
    EXPECT_STREQ(Settings.UserName, "Anne");
    EXPECT_EQ(std::string(Settings.UserAge), std::string(31, '9'));
    MenuFrame({kKeySpace});
    ASSERT_EQ(S().State(), ScoreStateSending);
    EXPECT_EQ(Calls.starts, 2);

    // Esc abandons it; without a retry the first choice opens the web page.
    {
        std::lock_guard<std::mutex> hold(ScorePostLock);
        ScorePostDone = 0;
        ScorePostRetry = 0;
    }
    folder.ClearLog();
    Frame({kKeyEscape});
    ASSERT_EQ(S().State(), ScoreStatePostResult);
    EXPECT_EQ(Calls.stops, 2);
    EXPECT_EQ(folder.log().find("Need send again"), std::string::npos);
    Settings.HighScorePageUrl = "http://scores.example.org/kr2best/";
    MenuFrame({kKeyEnter});
    EXPECT_EQ(S().State(), ScoreStateTable);
    EXPECT_EQ(Calls.pages, (std::vector<std::string>{"http://scores.example.org/kr2best/"}));
}

TEST_F(ScoreScreenTest, AnEmptyPageAddressOpensNoBrowser) {
    Settings.HighScorePageUrl = "";
    OpenAfterGame(19000);
    EnterName("A");
    MenuFrame({kKeyEnter});
    ASSERT_EQ(S().State(), ScoreStatePostForm);
    for (int i = 0; i < 2; ++i) MenuFrame({}, {kKeyUp});
    ASSERT_EQ(S().FormRow(), 5);
    Frames(10);
    Type("\r");
    Frame();
    ASSERT_EQ(S().State(), ScoreStateSending);
    {
        std::lock_guard<std::mutex> hold(ScorePostLock);
        ScorePostDone = 1;
        ScorePostRetry = 0;
    }
    Frame();
    ASSERT_EQ(S().State(), ScoreStatePostResult);
    MenuFrame({kKeyEnter});
    EXPECT_EQ(S().State(), ScoreStateTable);
    EXPECT_TRUE(Calls.pages.empty());
}

TEST_F(ScoreScreenTest, BackAndCancelLeadToTheTable) {
    OpenAfterGame(19000);
    EnterName("A");
    MenuFrame({}, {kKeyDown});
    MenuFrame({kKeyEnter});
    EXPECT_EQ(S().State(), ScoreStateTable);

    OpenAfterGame(19500);
    EnterName("B");
    MenuFrame({kKeyEnter});
    ASSERT_EQ(S().State(), ScoreStatePostForm);
    MenuFrame({}, {kKeyUp});
    ASSERT_EQ(S().FormRow(), 6);
    Frames(10);
    Type("\r");
    Frame();
    EXPECT_EQ(S().State(), ScoreStateTable);
    EXPECT_EQ(Calls.starts, 0);
}

TEST_F(ScoreScreenTest, ReactivationInTheFormKeepsEveryField) {
    std::strcpy(Settings.UserName, "Ann");
    std::strcpy(Settings.UserCountry, "NZ");
    OpenAfterGame(19000);
    EnterName("Ann");
    MenuFrame({kKeyEnter});
    ASSERT_EQ(S().State(), ScoreStatePostForm);
    for (int i = 0; i < 3; ++i) MenuFrame({}, {kKeyDown});
    ASSERT_EQ(S().EditBuffer(), "NZ");
    SetScreenActive(0);
    SetScreenActive(1);
    Frame();
    EXPECT_EQ(S().FormRow(), 0);
    EXPECT_STREQ(ScorePostForm.name, "Ann");
    EXPECT_STREQ(ScorePostForm.country, "NZ");
    EXPECT_EQ(S().EditBuffer(), "Ann");
}

TEST_F(ScoreScreenTest, ATableThatCannotBeWrittenIsIgnored) {
    std::filesystem::create_directory("kr2.hsc");
    platform::ForgetPathCache();
    OpenAfterGame(19000);
    EXPECT_EQ(S().State(), ScoreStateNameEntry);
    EXPECT_EQ(S().Table().records[0].score, 20000);
    EnterName("X");
    EXPECT_EQ(S().State(), ScoreStatePostQuestion);
    EXPECT_NE(folder.log().find("Can't write kr2.hsc"), std::string::npos);
}

}  // namespace
