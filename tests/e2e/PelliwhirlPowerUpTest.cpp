// End-to-end run of Pelliwhirl into the second level, where killed aliens drop power-up
// capsules: the ship sweeps the floor, catches one and carries its wrecking ball.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ProgramRun.h"

#ifdef KR_PELLIWHIRL

namespace {

class PelliwhirlPowerUps : public e2e::ProgramRun {
protected:
    PelliwhirlPowerUps() { UsePelliwhirl(); }
};

// The first pack is chosen on the pack table and its first level played as the first-level
// run plays it; in the second level the ship fires and sweeps from side to side under the
// falling capsules. The run is the same every time: the capsule caught is a wrecking ball.
// Its name crosses the screen in the green power-up font, and from then on the mace's red
// spikes swing near the floor behind the ship.
TEST_F(PelliwhirlPowerUps, ACaughtCapsuleShowsItsNameAndTheShipSwingsItsMace) {
    std::string script = "100 keydown F1\n104 keyup F1\n200 press F1\n";
    const auto keys = [&](int down, int up, const char* key) {
        script += std::to_string(down) + " keydown " + key + "\n" + std::to_string(up) + " keyup " +
                  key + "\n";
    };
    script += "350 keydown Space\n1100 keyup Space\n";
    for (int f = 400; f < 1100; f += 260) {
        keys(f, f + 40, "Left");
        keys(f + 60, f + 140, "Right");
        keys(f + 160, f + 200, "Left");
    }
    script += "1400 keydown Space\n";
    for (int f = 1420; f < 3050; f += 180) {
        keys(f, f + 60, "Left");
        keys(f + 90, f + 150, "Right");
    }
    constexpr int kFirst = 1500, kLast = 2800, kStep = 20;
    for (int f = kFirst; f <= kLast; f += kStep)
        script += std::to_string(f) + " capture f" + std::to_string(f) + ".png\n";
    script += std::to_string(kLast + 10) + " close\n";
    ASSERT_EQ(RunScript(script), 0) << Output();

    using namespace e2e;
    // The power-up font's green, and the glow of the mace's spikes.
    const auto isTextGreen = [](std::uint32_t c) {
        return G(c) > 200 && R(c) > 100 && R(c) < 215 && B(c) > 100 && B(c) < 215 &&
               G(c) > R(c) + 30;
    };
    const auto isSpikeRed = [](std::uint32_t c) { return R(c) > 180 && G(c) < 80 && B(c) < 80; };
    int caughtAt = -1, textWidth = 0, maceFrames = 0;
    for (int f = kFirst; f <= kLast; f += kStep) {
        const auto frame = Capture("f" + std::to_string(f) + ".png");
        ASSERT_EQ(frame.width, 640) << f;
        ASSERT_GE(frame.height, 480) << f;
        // The name enters from the right, rests and leaves: its widest extent is taken.
        if (CountPixels(frame, 0, 150, 640, 240, isTextGreen) > 500) {
            if (caughtAt < 0)
                caughtAt = f;
            int left = 640, right = 0;
            for (int x = 0; x < 640; ++x) {
                if (CountPixels(frame, x, 150, x + 1, 240, isTextGreen) > 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
            textWidth = std::max(textWidth, right - left);
        }
        const int h = frame.height;
        if (caughtAt >= 0 && CountPixels(frame, 0, h * 3 / 4, 640, h, isSpikeRed) > 60)
            ++maceFrames;
    }
    ASSERT_GE(caughtAt, 0) << "no power-up's name crossed the screen";
    EXPECT_GT(textWidth, 280) << "the long name WRECKING BALL";
    EXPECT_GE(maceFrames, 8) << "the mace swings behind the ship after the catch at " << caughtAt;
}

}  // namespace

#endif
