// The episode completed screen's figures and where it leads, the safe filling of the
// figure lines' text formats, and the end screen's fireworks.
#include "ScreenTestFixture.h"
#include "game/Episodes.h"
#include "game/GameState.h"
#include "game/screens/CompletedScreen.h"
#include "game/screens/ScoreScreen.h"

namespace {

using namespace screentest;
namespace fs = std::filesystem;

// Stands in for the score screen and remembers the score it was shown with.
class ScoreStandIn : public StackReset {
public:
    const char* GetName() override { return "ScoreStandIn"; }
    int OnDisplay(Screen*, int argument) override {
        score = argument;
        return 1;
    }
    int score = -1;
};

class CompletedScreenTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        const std::vector<unsigned char> texts =
            Utf16(std::string(kTexts) +
                  "Completed1 =Done:>Completed2 =Episode %s:>Completed3 =Time %d h %02d min"
                  ":>Completed4 =Items %d/%d:>Completed5 =Secrets %d/%d:>Completed6 =Bet %d won %d"
                  ":>Completed7 =Gold %d:>HappyEnd1 =The end:>");
        GameTexts.Parse(texts);
        fs::create_directories("Levels/Castle");
        testsupport::WriteFile("Levels/Levels.txt",
                               "*EPISODE\n{\n *PATH Castle\n}\n*EPISODE\n{\n *PATH Forest\n}\n");
        LoadEpisodeList();
        ASSERT_EQ(EpisodeCount, 2);
        testsupport::WriteFile("Pics/Score.jpg", SolidBmp(800, 600, 0x000040));
        testsupport::WriteFile("Levels/Castle/image.jpg", SolidBmp(280, 200, 0xC01010));
        GameState = {};
        std::memcpy(GameState.folder, "Levels\\Castle", 14);
        GameState.displayName[0] = u'C';
        GameState.score = 1234;
        GameState.startTime = 5000;
        GameState.endTime = 5000 + (2 * 3600 + 59 * 60 + 59) * 1000u + 999;
        GameState.itemsFound = 3;
        GameState.itemsTotal = 7;
        standIn_ = std::make_unique<ScoreStandIn>();
        ScoreScreenTarget = standIn_.get();
        StartAtMenu();
    }
    void TearDown() override {
        ScoreScreenTarget = &TheScoreScreen;
        ScreenFixture::TearDown();
    }

    // Baselines 120, 160, .. 520 whose 18 rows above hold white text at x 100..400.
    static std::vector<int> WhiteLineBaselines() {
        Surface* s = TheCompletedScreen.workSurface;
        std::vector<int> baselines;
        for (int y = 120; y <= 520; y += 40) {
            int white = 0;
            for (int row = y - 18; row < y; ++row)
                for (int x = 100; x < 400; ++x) white += SurfacePixel(s, x, row) == 0xFFFF;
            if (white > 10)
                baselines.push_back(y);
        }
        return baselines;
    }

    std::unique_ptr<ScoreStandIn> standIn_;
};

TEST(FillTextFormat, FillsValuesInOrderAndNeverReadsPastThem) {
    const StatValue name{u"Castle"};
    struct Row {
        const char16_t* format;
        std::vector<StatValue> values;
        const char16_t* expected;
    };
    const Row rows[] = {
        {u"Time %d h %02d min", {2, 5}, u"Time 2 h 05 min"},
        {u"Episode %s!", {name}, u"Episode Castle!"},
        {u"100%% of %d", {7}, u"100% of 7"},
        // More conversions than values, or of another kind: each prints its value as what
        // it is, the extra ones nothing.
        {u"%s %s %d %n", {3}, u"3   %n"},
        {u"%d/%-4d|", {name, 12}, u"Castle/12  |"},
        {u"%S%u", {name, 4}, u"Castle4"},
        {u"trailing %", {}, u"trailing %"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.values.size());
        EXPECT_EQ(FillTextFormat(r.format, r.values), r.expected);
    }
    EXPECT_EQ(FillTextFormat(nullptr, {}), u"");
}

TEST_F(CompletedScreenTest, FiguresComeFromTheGameStateAndSkipEmptyLines) {
    struct Row {
        int secretTotal;
        int moneyBet;
        int moneyWon;
        std::vector<int> baselines;
    };
    const Row rows[] = {
        {0, 0, 0, {160, 200, 240, 280, 320}},
        {4, 0, 0, {160, 200, 240, 280, 320, 360}},
        {0, 0, 50, {160, 200, 240, 280, 320, 360}},
        {4, 10, 0, {160, 200, 240, 280, 320, 360, 400}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.secretTotal << " " << r.moneyBet << " " << r.moneyWon);
        GameState.secretItemsTotal = r.secretTotal;
        GameState.moneyBet = r.moneyBet;
        GameState.moneyWon = r.moneyWon;
        SwitchToScreen(&TheCompletedScreen, 0);
        EXPECT_EQ(WhiteLineBaselines(), r.baselines);
        // The play time drops the seconds.
        EXPECT_EQ(TheCompletedScreen.playHours, 2);
        EXPECT_EQ(TheCompletedScreen.playMinutes, 59);
        TheCompletedScreen.Back(0);
    }
    // The episode picture sits in the score picture at (475, 275).
    SwitchToScreen(&TheCompletedScreen, 0);
    Surface* s = TheCompletedScreen.cleanSurface;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SurfacePixel(s, 475, 275), To565(0xC01010));
    EXPECT_EQ(SurfacePixel(s, 474, 275), To565(0x000040));
    // The configuration was saved on entry.
    EXPECT_TRUE(fs::exists(kConfigFileName));
}

// Seconds are dropped, and a clock that wrapped during the episode still gives its length.
TEST_F(CompletedScreenTest, PlayTimeInHoursAndMinutes) {
    struct Row {
        std::uint32_t start;
        std::uint32_t end;
        int hours;
        int minutes;
    };
    const Row rows[] = {
        {5000, 5000 + 59999, 0, 0},
        {0, (2 * 3600 + 59 * 60 + 59) * 1000u, 2, 59},
        {0xFFFFF000u, 61 * 60 * 1000u, 1, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.end);
        GameState.startTime = r.start;
        GameState.endTime = r.end;
        TheCompletedScreen.OnDisplay(nullptr, 0);
        EXPECT_EQ(TheCompletedScreen.playHours, r.hours);
        EXPECT_EQ(TheCompletedScreen.playMinutes, r.minutes);
    }
}

TEST_F(CompletedScreenTest, LeavesToTheScoreScreenOrAfterTheLastEpisodeToTheEnd) {
    GameState.episodeIndex = 0;
    SwitchToScreen(&TheCompletedScreen, 0);
    // Other keys wait for the first 10 frames; the fire action does not.
    for (int i = 0; i < 10; ++i) Frame({kKeySpace});
    EXPECT_EQ(CurrentScreen(), &TheCompletedScreen);
    Frame({kKeySpace});
    EXPECT_EQ(CurrentScreen(), standIn_.get());
    EXPECT_EQ(standIn_->score, 1234);

    GameState.episodeIndex = 1;
    SwitchToScreen(&TheCompletedScreen, 0);
    Frame({}, {29});
    EXPECT_EQ(CurrentScreen(), &TheEndScreen);
    // The end screen waits more than 60 frames for a key, then hands the score on.
    standIn_->score = -1;
    for (int i = 0; i < 60; ++i) Frame({kKeyEscape});
    EXPECT_EQ(CurrentScreen(), &TheEndScreen);
    Frame({kKeyEnter});
    EXPECT_EQ(CurrentScreen(), standIn_.get());
    EXPECT_EQ(standIn_->score, 1234);
}

TEST_F(CompletedScreenTest, WithoutAScoreScreenBothReturnToTheTitle) {
    ScoreScreenTarget = nullptr;
    GameState.episodeIndex = 0;
    SwitchToScreen(&TheCompletedScreen, 0);
    Frame({}, {29});
    EXPECT_EQ(CurrentScreen(), &TheTitleScreen);
}

class EndScreenTest : public CompletedScreenTest {
protected:
    static int Used() {
        int n = 0;
        for (const FireworkParticle& p : FireworkPool) n += p.type != 0;
        return n;
    }
};

TEST_F(EndScreenTest, RocketsStartEveryHundredFramesAndBurstIntoTheOldestRecords) {
    SwitchToScreen(&TheEndScreen, 0);
    Frames(99);
    for (const Rocket& r : Rockets) EXPECT_EQ(r.fuse, 0);
    EXPECT_EQ(Used(), 0);
    Frame();
    const Rocket& rocket = Rockets[0];
    ASSERT_GT(rocket.fuse, 0);
    EXPECT_GE(rocket.colour, 4);
    EXPECT_LE(rocket.colour, 6);
    EXPECT_LT(rocket.vy, 0.0f);  // upward
    const int colour = rocket.colour;
    // It trails particles of its colour less 3 while it burns, then bursts.
    Frame();
    EXPECT_GT(Used(), 0);
    EXPECT_EQ(FireworkPool[0].type, colour - 3);
    int frames = 0;
    while (rocket.fuse > 0 && frames < 100) {
        Frame();
        ++frames;
    }
    ASSERT_EQ(rocket.fuse, 0);
    int burst = 0;
    for (int i = 0; i < 200; ++i) burst += FireworkPool[i].type == colour;
    EXPECT_EQ(burst, 200);

    // A second burst replaces the first: the first 200 records again.
    for (int i = 0; i < 200; ++i) FireworkPool[i].type = 1;
    TheEndScreen.FramesShown = 1;
    Rockets[1] = Rocket{1, 300.0f, 300.0f, 0.0f, -1.0f, 5, 2};
    TheEndScreen.UpdateRockets();
    for (int i = 0; i < 200; ++i) ASSERT_EQ(FireworkPool[i].type, 5) << i;
}

TEST_F(EndScreenTest, ARocketTrailsOnlyWhileMoreThanThirtyOfItsFuseIsLeft) {
    SwitchToScreen(&TheEndScreen, 0);
    TheEndScreen.FramesShown = 1;
    Rockets[0] = Rocket{40, 300.0f, 300.0f, 0.0f, -2.0f, 6, 5};
    TheEndScreen.UpdateRockets();
    EXPECT_EQ(Rockets[0].fuse, 35);
    EXPECT_EQ(Used(), 2);
    EXPECT_EQ(FireworkPool[0].type, 3);
    EXPECT_EQ(FireworkPool[0].vy, -1.0f);  // half the rocket's speed
    TheEndScreen.UpdateRockets();
    EXPECT_EQ(Rockets[0].fuse, 30);
    EXPECT_EQ(Used(), 2);
}

TEST_F(EndScreenTest, ParticlesStepTheirPicturesFallAndDie) {
    SwitchToScreen(&TheEndScreen, 0);
    FireworkParticle* trail = SpawnFireworkParticle(10.0f, 20.0f, 2, 3);
    FireworkParticle* burst = SpawnFireworkParticle(10.0f, 20.0f, 5, 19);
    ASSERT_NE(trail, nullptr);
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(trail->vy, -1.0f);
    EXPECT_EQ(trail->life, 150);
    burst->vy = 0.0f;
    TheEndScreen.FramesShown = 16;
    TheEndScreen.UpdateParticles();
    EXPECT_EQ(trail->y, 19.0f);
    EXPECT_EQ(trail->frame, 4);
    EXPECT_EQ(trail->delay, 2);
    EXPECT_EQ(burst->vy, 1.0f);  // falls in frames that are multiples of 16
    EXPECT_EQ(burst->frame, 20);
    EXPECT_EQ(burst->delay, 5);
    TheEndScreen.FramesShown = 17;
    TheEndScreen.UpdateParticles();
    EXPECT_EQ(burst->vy, 1.0f);
    for (int i = 0; i < 4; ++i) TheEndScreen.UpdateParticles();
    EXPECT_EQ(burst->type, 0);  // past frame 20

    // A full pool takes no more.
    for (int i = 0; i < kFireworkParticles; ++i)
        if (!SpawnFireworkParticle(0.0f, 0.0f, 1, 3))
            break;
    EXPECT_EQ(Used(), kFireworkParticles);
    EXPECT_EQ(SpawnFireworkParticle(0.0f, 0.0f, 1, 3), nullptr);
    // Drawn from their cell of the sheet, clipped to the playfield: particles below it or
    // off its edges are cut or skipped. Each 5 x 5 cell of the sheet has its own colour.
    const auto cell = [](int column, int row) {
        return (static_cast<std::uint32_t>(column * 8) << 16) |
               (static_cast<std::uint32_t>(row * 32) << 8) | 0x80;
    };
    testsupport::WriteFile("Particles.pcx",
                           PatternBmp(115, 30, [&](int x, int y) { return cell(x / 5, y / 5); }));
    TheEndScreen.InitSurface();
    for (FireworkParticle& p : FireworkPool) p = FireworkParticle{};
    const float places[][2] = {
        {-3.0f, 100.0f}, {798.0f, 100.0f}, {400.0f, 560.0f}, {-50.0f, -50.0f}};
    for (const auto& at : places) SpawnFireworkParticle(at[0], at[1], 4, 3);
    SpawnFireworkParticle(100.0f, 200.0f, 1, 3);
    BackBuffer->BltFast(0, 0, *TheEndScreen.workSurface, nullptr, false);
    const std::uint16_t below = BackPixel(400, 560);
    TheEndScreen.DrawParticles();
    // A burst (type 4, frame 3) is the cell at (10, 15); a trail (type 1) the one at (25, 15).
    EXPECT_EQ(BackPixel(0, 100), To565(cell(2, 3)));
    EXPECT_EQ(BackPixel(799, 104), To565(cell(2, 3)));
    EXPECT_EQ(BackPixel(104, 204), To565(cell(5, 3)));
    EXPECT_EQ(BackPixel(400, 560), below);
}

// The keeper's first gesture comes 2 to 5 s after entry, however late the clock runs.
TEST_F(EndScreenTest, TheKeeperGesturesAfterTheClockPassesHalfItsRange) {
    for (Screen* screen :
         {static_cast<Screen*>(&TheCompletedScreen), static_cast<Screen*>(&TheEndScreen)}) {
        SCOPED_TRACE(screen->GetName());
        platform::EnableVirtualTime(0x80000000u + 5000);
        const int completed = CompletedAskCounter;
        const int end = EndAskCounter;
        SwitchToScreen(screen, 0);
        Frames(2000 / 16);
        EXPECT_EQ(CompletedAskCounter + EndAskCounter, completed + end) << "not before 2 s";
        Frames(3100 / 16);
        EXPECT_GT(CompletedAskCounter + EndAskCounter, completed + end);
        ResetToRootScreen();
    }
}

}  // namespace
