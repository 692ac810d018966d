// The frame loop: tick counting on virtual time, pause, surface repair, the application
// state machine over stand-in level stages, flips and pacing, and the draw list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArcadeFixture.h"
#include "arcade/App.h"
#include "arcade/FrameLoop.h"
#include "arcade/KeyTable.h"
#include "platform/Clock.h"
#include "render3d/GameClock.h"

namespace {

// The stand-in for StageList and the modules around it: counts what the frame asks for.
struct Stages {
    // dropFirstStage lowers this by one and clearConfiguration sets it to zero, so the loop under
    // test sees its stage list shrink.
    int count = 0;
    std::vector<int> results;  // RunFrame results of the first stage, in turn; then 1
    bool hasNext = false;
    int polls = 0, activations = 0, runs = 0, currentRuns = 0, drops = 0, loads = 0, clears = 0,
        rewrites = 0;
    bool highScore = false;
};
// The hooks reach the running test's record through this pointer. SetUp fills it before installing
// the hooks and TearDown nulls it, so a hook must not be called outside a test.
Stages* stages = nullptr;

FrameLoopHooks StageHooks() {
    FrameLoopHooks h;
    h.pollControls = [] { ++stages->polls; };
    h.highScoreRunning = [] { return stages->highScore; };
    h.stageCount = [] { return stages->count; };
    h.activateFirstStage = [] { ++stages->activations; };
    h.runFirstStage = [] {
        // The run number before the increment picks the result. With results {1, 0} the first run
        // gives 1, the second 0 and any later one 1.
        const int i = stages->runs++;
        return i < int(stages->results.size()) ? stages->results[std::size_t(i)] : 1;
    };
    h.runCurrentStage = [] {
        ++stages->currentRuns;
        return 1;
    };
    h.firstStageHasNext = [] { return stages->hasNext; };
    h.dropFirstStage = [] {
        ++stages->drops;
        --stages->count;
    };
    h.loadScreenConfig = [] { ++stages->loads; };
    h.clearConfiguration = [] {
        ++stages->clears;
        stages->count = 0;
    };
    h.rewriteTextures = [] { ++stages->rewrites; };
    return h;
}

// The game clock on virtual time, one tick per virtual millisecond.
bool CounterUs(std::uint64_t* now) {
    *now = platform::TimeUs();
    return true;
}
// CounterUs counts microseconds, so a tick of one millisecond is 1000 counts. The rate given here
// makes 1024 such ticks to the nominal second: 1024000 / 1000 = 1024.
bool TickPerMillisecond(std::uint64_t* perSecond) {
    *perSecond = 1024000u;
    return true;
}

class FrameLoop : public ArcadeFake {
protected:
    // The order matters: virtual time is on before the counter source reads it, and the source is
    // in place before the timer starts, so the clock begins on the test's time base.
    void SetUp() override {
        ArcadeFake::SetUp();
        platform::EnableVirtualTime(100000);
        StartWindowed();
        _r3d_SetCounterSource({CounterUs, TickPerMillisecond});
        ASSERT_EQ(_r3d_InitTimer(), 1);
        r3d_SetTime(0);
        stages = &fake_stages;
        SetFrameLoopHooks(StageHooks());
    }
    void TearDown() override {
        stages = nullptr;
        _r3d_SetCounterSource({});
        platform::DisableVirtualTime();
        ArcadeFake::TearDown();
    }

    // The colour-and-depth flags of every viewport clear since the last look.
    std::vector<std::string> ClearFlags() {
        std::vector<std::string> out;
        for (const std::string& c : CallsStarting("Clear ")) {
            // Position 6 is just past "Clear ", so this finds the space after the first argument,
            // and the substring below is the second one: "Clear 0 3 7" gives "3".
            const auto first = c.find(' ', 6);
            out.push_back(c.substr(first + 1, c.find(' ', first + 1) - first - 1));
        }
        return out;
    }

    Stages fake_stages;
};

TEST_F(FrameLoop, FrameTicksCountTheClockWithAFloorAndALongFrameLimit) {
    struct Step {
        std::uint32_t advanceMs;  // = ticks
        std::int32_t ticks;
    };
    // The clock stands at 1 after r3d_SetTime(0); the previous frame clock is 0.
    const Step steps[] = {
        {0, 4},                  // 1 tick since 0: waits for 4
        {1, 4},                  // at least 4 per frame
        {10, 10},   {512, 512},  // the longest frame counted as it is
        {513, 512},              // longer: the previous count again
        {20, 20},   {5000, 20},  // a stall (a load) repeats the previous step
    };
    std::uint32_t clock = 0;
    // If a wait stops at exactly 4 ticks, the clock reads 4, 8, 18, 530, 1043, 1063 and 6063 after
    // these steps. The 513 step is over the limit of 512 and repeats the count before it, which is
    // also 512.
    for (const Step& s : steps) {
        platform::AdvanceVirtualTime(s.advanceMs);
        ASSERT_EQ(FrameTiming(), 1);
        EXPECT_EQ(FrameTicks, s.ticks) << "after " << s.advanceMs;
        EXPECT_EQ(FrameClock, LastFrameClock);
        // The floor is a real wait and not just a reported number: the clock itself has moved by 4
        // even where the test advanced it by 0 or 1.
        EXPECT_GE(FrameClock - clock, 4u);
        clock = FrameClock;
    }
}

TEST_F(FrameLoop, TheFirstFrameAfterALongStartUpCountsNoTicks) {
    r3d_GetTime();  // the clock starts at 1 here
    platform::AdvanceVirtualTime(3000);
    // About 3000 ticks since frame clock 0 are over the limit of 512, so the previous count is
    // used, and before the first frame that is 0.
    FrameTiming();
    EXPECT_EQ(FrameTicks, 0);
}

TEST_F(FrameLoop, PauseFreezesEverythingButThePoll) {
    AppState = APP_RUN;
    fake_stages.count = 1;
    RunFrame();
    const std::uint32_t clock = FrameClock;
    const std::int32_t ticks = FrameTicks;
    ASSERT_EQ(fake_stages.runs, 1);
    // Discards the calls recorded so far, so that the flip count below covers the paused frames
    // alone.
    fake.Take();

    GamePaused = 1;
    for (int i = 0; i < 5; ++i) {
        platform::AdvanceVirtualTime(500);
        RunFrame();
    }
    // One poll comes from the frame before the pause and five from the paused ones.
    EXPECT_EQ(fake_stages.polls, 6);
    EXPECT_EQ(fake_stages.runs, 1);
    EXPECT_EQ(FrameClock, clock);
    EXPECT_EQ(Flips(), 0);

    // On resume the long gap reuses the previous frame's count.
    GamePaused = 0;
    RunFrame();
    EXPECT_EQ(FrameTicks, ticks);
    EXPECT_EQ(fake_stages.runs, 2);
}

TEST_F(FrameLoop, AppFrameRunsNoFrameOnceTheExitIsAskedFor) {
    AppState = APP_LOADING;
    EXPECT_EQ(AppFrame(), 1);
    EXPECT_EQ(fake_stages.polls, 1);
    ExitRequested = 1;
    EXPECT_EQ(AppFrame(), 1);
    // AppFrame gives 1 with or without the exit request, so the unchanged poll count is what shows
    // that no frame ran.
    EXPECT_EQ(fake_stages.polls, 1);
}

TEST_F(FrameLoop, ControlsAreNotPolledWhileAHighScoreProcessRuns) {
    AppState = APP_LOADING;
    fake_stages.highScore = true;
    RunFrame();
    EXPECT_EQ(fake_stages.polls, 0);
    fake_stages.highScore = false;
    RunFrame();
    EXPECT_EQ(fake_stages.polls, 1);
}

TEST_F(FrameLoop, LostOrChangedFrameBuffersAreRepairedFirst) {
    AppState = APP_LOADING;
    RunFrame();
    EXPECT_EQ(fake_stages.rewrites, 0);
    FrameBuffersChanged = 1;
    RunFrame();
    EXPECT_EQ(fake_stages.rewrites, 1);
    EXPECT_EQ(FrameBuffersChanged, 0);
    // A lost device leads to the same repair without FrameBuffersChanged being set.
    fake.lost = true;
    RunFrame();
    EXPECT_EQ(fake_stages.rewrites, 2);
}

TEST_F(FrameLoop, StartLoadsTheFirstConfigurationAndWaitsForTheLoader) {
    ASSERT_EQ(AppState, APP_START);
    RunFrame();
    EXPECT_EQ(AppState, APP_LOADING);
    EXPECT_EQ(fake_stages.loads, 1);
    RunFrame();
    RunFrame();
    EXPECT_EQ(AppState, APP_LOADING);
    EXPECT_EQ(fake_stages.loads, 1);
    EXPECT_EQ(Flips(), 0);

    // The loader's screen-ready message.
    AppState = APP_ENTER;
    fake_stages.count = 2;
    RunFrame();
    EXPECT_EQ(AppState, APP_RUN);
    EXPECT_EQ(fake_stages.activations, 1);
    EXPECT_EQ(fake_stages.runs, 0);
    // The entering frame activates the stage and flips but does not run it; the first run belongs
    // to the next frame.
    EXPECT_EQ(Flips(), 1);
}

TEST_F(FrameLoop, FullScreenStartLoadsAtOnceAndBlacksOnlyAfterASlowStart) {
    IsWindowed = 0;
    RunFrame();
    EXPECT_EQ(AppState, APP_LOADING) << "no wait";
    EXPECT_EQ(fake_stages.loads, 1);
    EXPECT_EQ(Flips(), 0) << "the loading picture stays up";

    // A start-up that took over two seconds of the game clock: both buffers go black first.
    AppState = APP_START;
    platform::AdvanceVirtualTime(2100);
    fake.Take();
    RunFrame();
    EXPECT_EQ(AppState, APP_LOADING);
    EXPECT_EQ(fake_stages.loads, 2);
    EXPECT_EQ(Flips(), 1);
}

TEST_F(FrameLoop, AnEmptyConfigurationGoesOnToTheNextOne) {
    AppState = APP_ENTER;
    RunFrame();
    EXPECT_EQ(AppState, APP_RUN);
    EXPECT_EQ(fake_stages.activations, 0);
    // With no stages left, APP_RUN goes straight to loading the next configuration and does not
    // pass through APP_LEAVE.
    RunFrame();
    EXPECT_EQ(AppState, APP_LOADING);
    EXPECT_EQ(fake_stages.loads, 1);
}

TEST_F(FrameLoop, StagesFollowEachOtherUntilTheLastOrTheGameEnd) {
    struct Case {
        const char* name;
        bool hasNext;
        std::uint32_t gameEnd;
        std::int32_t state;
        int drops;
    };
    const Case cases[] = {
        {"next stage", true, 0, APP_RUN, 1},
        {"last stage", false, 0, APP_LEAVE, 0},
        {"game over", true, 12345, APP_LEAVE, 0},
    };
    for (const Case& c : cases) {
        fake_stages = Stages{};
        fake_stages.count = 2;
        // The stage goes on in the first frame and reports its end in the second, so the case's
        // outcome shows only after the second RunFrame.
        fake_stages.results = {1, 0};
        fake_stages.hasNext = c.hasNext;
        GameEndTime = c.gameEnd;
        AppState = APP_RUN;
        // Zeroed so that the 5.0 checked below can only have been written on the change to
        // APP_LEAVE.
        CameraHistory[0] = CameraHistory[1] = CameraHistory[2] = 0.0f;
        RunFrame();
        EXPECT_EQ(AppState, APP_RUN) << c.name;
        RunFrame();
        EXPECT_EQ(AppState, c.state) << c.name;
        EXPECT_EQ(fake_stages.drops, c.drops) << c.name;
        // A dropped stage is followed by the activation of its successor, so the two counts agree;
        // on leaving, both stay at zero.
        EXPECT_EQ(fake_stages.activations, c.drops) << c.name;
        if (c.state == APP_LEAVE) {
            EXPECT_EQ(CameraHistory[2], 5.0f) << c.name;
        }
    }
}

TEST_F(FrameLoop, TheSceneSlidesInBeforeTheStageRuns) {
    AppState = APP_RUN;
    fake_stages.count = 1;
    TransitionOffset = 1.0f;
    CameraMatrix.py = -3.0f;  // the stage's own camera is not the transition
    RunFrame();
    EXPECT_FLOAT_EQ(TransitionOffset, 0.6f);
    RunFrame();
    EXPECT_FLOAT_EQ(TransitionOffset, 0.2f);
    RunFrame();
    // The offset falls by 0.4 a frame: 1.0, 0.6, 0.2, then it stops at exactly 0 instead of going
    // on to -0.2.
    EXPECT_EQ(TransitionOffset, 0.0f);
    EXPECT_EQ(CameraMatrix.py, -3.0f);
    EXPECT_EQ(ViewCamera().py, -3.0f);
    TransitionOffset = 2.0f;
    EXPECT_FLOAT_EQ(ViewCamera().py, -1.0f) << "the offset is added when the scene is drawn";
}

TEST_F(FrameLoop, LeaveWaitsForFourFramesFullyOutBeforeClearing) {
    AppState = APP_LEAVE;
    fake_stages.count = 1;
    TransitionOffset = 16.0f;
    // The offset is already fully out at 16, but the history is not, so the wait still has to run
    // its whole length.
    CameraHistory[0] = CameraHistory[1] = CameraHistory[2] = 5.0f;
    for (int frame = 1; frame <= 3; ++frame) {
        RunFrame();
        EXPECT_EQ(fake_stages.clears, 0) << "frame " << frame;
        EXPECT_EQ(AppState, APP_LEAVE);
    }
    RunFrame();
    EXPECT_EQ(fake_stages.clears, 1);
    EXPECT_EQ(AppState, APP_LOADING);
    EXPECT_EQ(fake_stages.loads, 1);
    EXPECT_EQ(fake_stages.currentRuns, 4);  // the scene runs while it slides out
}

TEST_F(FrameLoop, ASlideOutFromTheSceneTakesFortyFramesAndFourMore) {
    AppState = APP_LEAVE;
    fake_stages.count = 1;
    CameraHistory[0] = CameraHistory[1] = CameraHistory[2] = 5.0f;
    CameraMatrix.py = -6.774741f;  // a perspective stage's camera changes nothing
    int frames = 0;
    int firstOut = 0;
    while (fake_stages.clears == 0 && frames < 100) {
        RunFrame();
        ++frames;
        EXPECT_GE(TransitionOffset, 0.0f);
        // The comparison can be exact because the offset is held at 16 once it gets there; the
        // zero test keeps the first such frame.
        if (firstOut == 0 && TransitionOffset == 16.0f)
            firstOut = frames;
    }
    EXPECT_EQ(fake_stages.clears, 1);
    // 16 / 0.4 is 40 steps. Adding 0.4 repeatedly in floats may end just short of 16, which costs
    // one more frame, hence 40 or 41.
    EXPECT_GE(firstOut, 40);
    EXPECT_LE(firstOut, 41);
    // The frame that first reaches 16 is itself one of the four fully out, so three more follow
    // it: 40 gives 43.
    EXPECT_EQ(frames, firstOut + 3);
}

TEST_F(FrameLoop, OnlyRunAndLeaveFlipAndEveryFlipClearsTheColourToo) {
    AppState = APP_RUN;
    fake_stages.count = 1;
    HighDetail = 1;
    RunFrame();
    EXPECT_EQ(ClearFlags(), (std::vector<std::string>{"3"})) << "High Detail at rest";
    TransitionOffset = 4.0f;
    RunFrame();
    EXPECT_EQ(ClearFlags(), (std::vector<std::string>{"3"}));
    HighDetail = 0;
    TransitionOffset = 0.0f;
    RunFrame();
    EXPECT_EQ(ClearFlags(), (std::vector<std::string>{"3"}));

    ExitRequested = 1;
    RunFrame();
    // ClearFlags has already taken the calls of the earlier frames, so a flip counted here would
    // come from the frame after the exit request.
    EXPECT_EQ(Flips(), 0);
    ExitRequested = 0;
    AppState = APP_LOADING;
    RunFrame();
    EXPECT_EQ(Flips(), 0);
}

TEST_F(FrameLoop, PacingSleepsToTheRefreshPeriodUnlessTheSwapWaits) {
    ASSERT_EQ(PaceFrame(), 1);
    // No display rate is known here: 60 Hz.
    EXPECT_EQ(PacePeriod(), 16666u);
    // The first PaceFrame above gave the pacing its starting point; the intervals are measured
    // from here on.
    std::uint64_t previous = platform::TimeUs();
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(PaceFrame(), 1);
        const std::uint64_t now = platform::TimeUs();
        EXPECT_GT(now - previous, PacePeriod());
        EXPECT_LT(now - previous, PacePeriod() + 2000u) << "sleeps to the target, no further";
        previous = now;
    }
    // A swap that waits for the refresh paces the frames: no wait here.
    fake.swapWaits = true;
    const std::uint64_t before = platform::TimeUs();
    // Two calls in a row, since without the swap wait the second would have to sleep for about a
    // whole period.
    ASSERT_EQ(PaceFrame(), 1);
    ASSERT_EQ(PaceFrame(), 1);
    EXPECT_EQ(platform::TimeUs(), before);
}

TEST(DrawList, FullListDropsTheRestAndShardsSortFarFirst) {
    ResetFrameLoop();
    std::vector<_R3D_MATRIX> matrices(kDrawListSize + 5);
    for (std::size_t i = 0; i < matrices.size(); ++i) matrices[i].pz = float(i % 7);
    int added = 0;
    for (auto& m : matrices) added += AddToDrawList(&m, 1, 2) ? 1 : 0;
    EXPECT_EQ(added, kDrawListSize);
    EXPECT_EQ(DrawListCount, kDrawListSize);
    // The five refused entries add no polygons: the count follows what was accepted, at 2 for each
    // entry.
    EXPECT_EQ(PolygonCount, 2 * kDrawListSize);

    ResetFrameLoop();
    _R3D_MATRIX ship{}, near{}, far{}, mid{};
    ship.pz = 0.0f;
    near.pz = 1.0f;
    far.pz = 9.0f;
    mid.pz = 4.0f;
    AddToDrawList(&ship, 1, 10);
    AddToDrawList(&near, 2, 2);
    AddToDrawList(&far, 2, 2);
    AddToDrawList(&mid, 2, 2);
    // Sorting from 1 leaves entry 0 alone. The ship has depth 0 and would come last if it took
    // part; behind it the depths become 9, 4, 1.
    SortDrawListFrom(1);
    EXPECT_EQ(DrawList[0].matrix, &ship);
    EXPECT_EQ(DrawList[1].matrix, &far);
    EXPECT_EQ(DrawList[2].matrix, &mid);
    EXPECT_EQ(DrawList[3].matrix, &near);

    EXPECT_EQ(CompareDrawDepth({&near, 0}, {&far, 0}), 1);
    EXPECT_EQ(CompareDrawDepth({&far, 0}, {&near, 0}), -1);
    // Equal depths compare as -1, not 0, so the first argument is placed ahead.
    EXPECT_EQ(CompareDrawDepth({&mid, 0}, {&mid, 0}), -1);
    // The list holds plain pointers to the local matrices above, so it is emptied before they go
    // out of scope.
    ResetFrameLoop();
}

TEST(DrawList, ShardsAtEqualDepthKeepTheirListOrder) {
    ResetFrameLoop();
    std::vector<_R3D_MATRIX> shards(200);
    for (std::size_t i = 0; i < shards.size(); ++i) {
        shards[i].pz = float(i % 3);
        // The model number is the index of insertion and serves as the mark of the original order.
        // Sorted, the list should read 2, 5, 8 and so on at depth 2, then 1, 4, 7, then 0, 3, 6.
        AddToDrawList(&shards[i], int(i), 2);
    }
    SortDrawListFrom(0);
    for (int i = 1; i < DrawListCount; ++i) {
        const DrawListEntry& a = DrawList[i - 1];
        const DrawListEntry& b = DrawList[i];
        ASSERT_GE(a.matrix->pz, b.matrix->pz) << i;
        if (a.matrix->pz == b.matrix->pz) {
            ASSERT_LT(a.model, b.model) << "entry " << i;
        }
    }
    ResetFrameLoop();
}

TEST(DrawList, AnEntryWithoutALoadedModelIsLeftOut) {
    ResetFrameLoop();
    _R3D_MATRIX m{};
    EXPECT_FALSE(AddToDrawList(&m, -1, 10));
    EXPECT_FALSE(AddToDrawList(nullptr, 3, 10));
    EXPECT_EQ(DrawListCount, 0);
    EXPECT_EQ(PolygonCount, 0);
    // Index 0 is a valid model, so only negative numbers count as having none.
    EXPECT_TRUE(AddToDrawList(&m, 0, 10));
    ResetFrameLoop();
}

}  // namespace
