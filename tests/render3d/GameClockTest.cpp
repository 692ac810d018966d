/*
 * Runs the game clock on a hand-moved counter, and in the last test on virtual time, so that tick
 * counts can be compared exactly. The fixture installs two reader functions that return the
 * variables below, and a test changes those between readings. The order is init, then an optional
 * set, then readings: the first reading after a set gives the set value plus one and becomes the
 * base for later ones.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Clock.h"
#include "render3d/ErrorText.h"
#include "render3d/GameClock.h"

namespace {

std::uint64_t counterNow = 0;
std::uint64_t counterFrequency = 1024;
bool counterReadable = true;
bool frequencyReadable = true;

// The value is stored even when the reading is reported as failed, so only the result tells the
// clock about the failure.
bool ReadFakeCounter(std::uint64_t* now) {
    *now = counterNow;
    return counterReadable;
}
bool ReadFakeFrequency(std::uint64_t* f) {
    *f = counterFrequency;
    return frequencyReadable;
}

class GameClock : public ::testing::Test {
protected:
    void SetUp() override {
        counterNow = 1000;
        counterFrequency = 1024;
        counterReadable = frequencyReadable = true;
        _r3d_SetCounterSource({ReadFakeCounter, ReadFakeFrequency});
    }
    // The source outlives the test object, so an empty one is put back here.
    void TearDown() override { _r3d_SetCounterSource({}); }
};

TEST_F(GameClock, CountsTicksOfTheCounterFrequency) {
    ASSERT_EQ(_r3d_InitTimer(), 1);
    EXPECT_EQ(r3d_GetTime(), 2);  // the set value 1, plus one
    counterNow += 1;
    EXPECT_EQ(r3d_GetTime(), 3);  // 1,024 Hz: one step is one tick
    counterNow += 1024;
    EXPECT_EQ(r3d_GetTime(), 1027);

    counterFrequency = 2048;
    ASSERT_EQ(_r3d_InitTimer(), 1);
    EXPECT_EQ(r3d_GetTime(), 2);
    counterNow += 1;
    EXPECT_EQ(r3d_GetTime(), 2);  // half a tick adds nothing
    // The half tick read above is not lost: two steps at 2,048 Hz make one tick although a reading
    // came between them.
    counterNow += 1;
    EXPECT_EQ(r3d_GetTime(), 3);
}

TEST_F(GameClock, SetTimeAndHighWordChanges) {
    ASSERT_EQ(_r3d_InitTimer(), 1);
    counterNow += 5000;
    r3d_SetTime(0);
    counterNow += 100000;
    EXPECT_EQ(r3d_GetTime(), 1);  // whatever passed since the set
    counterNow += 10;
    EXPECT_EQ(r3d_GetTime(), 11);

    counterNow = 0xFFFFFFF0u;
    r3d_SetTime(500);
    EXPECT_EQ(r3d_GetTime(), 501);
    counterNow = 0x100000005u;  // the high word changed: one tick after the last value
    EXPECT_EQ(r3d_GetTime(), 502);
    // Counting goes on from the reading after the change: 502 plus 3. The 21 steps across the
    // change counted as a single tick.
    counterNow += 3;
    EXPECT_EQ(r3d_GetTime(), 505);
}

TEST_F(GameClock, MicrosecondCounterKeepsFullPrecision) {
    // At 1 MHz the low word spans 71 minutes; a reading near its end keeps every tick.
    counterFrequency = 1000000;
    counterNow = 0;
    ASSERT_EQ(_r3d_InitTimer(), 1);
    r3d_SetTime(0);
    r3d_GetTime();
    counterNow = 4000002930u;  // just past tick 4,096,003; a float would give one less
    // 4,000,002,930 x 1,024 / 1,000,000 is 4,096,003.0003, added to the first reading of 1.
    EXPECT_EQ(r3d_GetTime(), 1 + 4096003);
}

TEST_F(GameClock, InitTimerFailuresInOrder) {
    struct Row {
        bool counterOk, frequencyOk;
        std::uint64_t frequency;
        const char* text;
    } rows[] = {
        {false, false, 0,
         "High-resolution performance counter is required but\nnone was not found in installed "
         "hardware!"},
        {true, false, 0, "High-resolution performance frequency invalid!"},
        {true, true, std::uint64_t{1} << 32, "High-resolution performance counter too fast!"},
        {true, true, 0, "High-resolution performance freq = 0!"},
    };
    // The first row fails in several ways at once, and the unreadable counter is the one reported;
    // in the second, the unreadable frequency comes before its value of 0.
    for (const Row& row : rows) {
        counterReadable = row.counterOk;
        frequencyReadable = row.frequencyOk;
        counterFrequency = row.frequency;
        EXPECT_EQ(_r3d_InitTimer(), 0);
        EXPECT_EQ(std::string(r3d_GetErrorText()),
                  std::string("_r3d_InitTimer\n") + row.text + "\n\n");
    }
    counterReadable = frequencyReadable = true;
    // The largest accepted frequency, one below the 2^32 refused above.
    counterFrequency = 0xFFFFFFFFu;
    EXPECT_EQ(_r3d_InitTimer(), 1);
}

TEST(GameClockVirtual, Advances1024TicksPerSecondOfVirtualTime) {
    _r3d_SetCounterSource({});
    platform::EnableVirtualTime(123456);
    ASSERT_EQ(_r3d_InitTimer(), 1);
    r3d_SetTime(0);
    EXPECT_EQ(r3d_GetTime(), 1);
    platform::AdvanceVirtualTime(1000);
    EXPECT_EQ(r3d_GetTime(), 1025);
    // 250 ms are 256 ticks, so 1025 becomes 1281.
    platform::AdvanceVirtualTime(250);
    EXPECT_EQ(r3d_GetTime(), 1281);
    platform::DisableVirtualTime();
}

}  // namespace
