// End-to-end run of the demo's boss level: the Forest from the episode list, both keys by
// the cheat word, through the gate in the clearing down into the Gribarus' lair, and the
// fight until the boss is beaten and the episode, the demo's last, is completed. The boss's
// health bar, its stances and the bees it summons from captured frames, the screens and the
// level switch from the log. The game seeds its random numbers from the wall clock, so
// every run fights a little differently: the checks hold for any of them.
#include <cstdint>
#include <string>

#include "ProgramRun.h"

namespace {

using e2e::B;
using e2e::Contains;
using e2e::CountPixels;
using e2e::G;
using e2e::R;
using e2e::Switches;

// The boss health bar's red.
bool IsBarRed(std::uint32_t c) {
    return R(c) > 0x96 && G(c) < 0x50 && B(c) < 0x50;
}
// The Gribarus' purple body in its first two stances, its pink one while it swells to burst.
bool IsBossPurple(std::uint32_t c) {
    return R(c) > 0x40 && R(c) < 0xB0 && G(c) < 0x50 && B(c) > 0x60;
}
bool IsBossPink(std::uint32_t c) {
    return R(c) > 0xA0 && G(c) < 0x70 && B(c) > 0x60;
}
// A bee's yellow stripes and a bat's wings.
bool IsBeeYellow(std::uint32_t c) {
    return R(c) > 0xF0 && G(c) > 0xB8 && G(c) < 0xCC && B(c) > 0x18 && B(c) < 0x2A;
}
bool IsBatWing(std::uint32_t c) {
    return R(c) > 0x50 && R(c) < 0x62 && G(c) > 0x30 && G(c) < 0x40 && B(c) > 0x48 && B(c) < 0x5A;
}

int BarPixels(const platform::RgbaImage& image) {
    return CountPixels(image, 220, 68, 580, 72, IsBarRed);
}
int BossPixels(const platform::RgbaImage& image) {
    return CountPixels(image, 540, 300, 720, 480, IsBossPurple) +
           CountPixels(image, 540, 300, 720, 480, IsBossPink);
}

// The fight's frames, and the end of the run: the boss falls after about 1500 frames, the
// summoned creatures it leaves live up to 15 seconds longer, and the episode's end counts
// 600 frames.
constexpr int kFirstFight = 500, kLastFight = 3000, kFightStep = 100, kLastFrame = 5000;

// Title, menu "Menu_Begin", the first hero, the second episode ("Forest"); the level message
// at the start closes with fire; "zorbquintex" gives both keys; right to the gate and down
// through it; the lair's message closes with fire; right to the middle of the lair, then fire
// held for as long as a fight can last. Return, pressed now and then afterwards, leads from
// the completed screen on to the end screen.
std::string BossScript() {
    std::string s =
        "10 press Space\n"
        "30 press Return\n"
        "50 press Return\n"
        "80 press Down\n"
        "90 press Return\n"
        "170 press Left Ctrl\n"
        "190 text zorbquintex\n"
        "200 capture clearing.png\n"
        "210 keydown Right\n"
        "285 keyup Right\n"
        "290 press Down\n"
        "340 capture message.png\n"
        "350 press Left Ctrl\n"
        "365 capture lair.png\n"
        "370 keydown Right\n"
        "460 keyup Right\n"
        "470 keydown Left Ctrl\n";
    for (int frame = kFirstFight; frame <= kLastFight; frame += kFightStep)
        s += std::to_string(frame) + " capture fight" + std::to_string(frame) + ".png\n";
    s += std::to_string(kLastFight + 10) + " keyup Left Ctrl\n";
    for (int frame = kLastFight + 200; frame < kLastFrame; frame += 200)
        s += std::to_string(frame) + " press Return\n";
    s += std::to_string(kLastFrame) + " close\n";
    return s;
}

class BossRun : public e2e::ProgramRun {};

TEST_F(BossRun, TheGribarusFightsWithItsStancesAndBurstsAndIsBeaten) {
    ASSERT_EQ(RunScript(BossScript()), 0) << Output();
    const std::string log = Log();
    std::vector<std::string> switches = Switches(log);
    ASSERT_GE(switches.size(), 7u) << log;
    switches.resize(7);
    EXPECT_EQ(switches,
              (std::vector<std::string>{"TitleScreen", "MenuScreen", "EpisodeScreen", "LoadScreen",
                                        "GameScreen", "CompletedScreen", "EndScreen"}))
        << log;
    EXPECT_TRUE(Contains(log, "Level switched to (0,1)")) << log;

    // In the lair: the boss at the right with its health bar full.
    const auto lair = Capture("lair.png");
    ASSERT_EQ(lair.width, 800);
    const int fullBar = BarPixels(lair);
    EXPECT_GT(fullBar, 1300);
    EXPECT_GT(BossPixels(lair), 3000);

    // The fight: the bar only shrinks; the boss changes between its stances, swelling pink
    // before it bursts its orbiting shots, which turn into bees or bats it summons, or into
    // balls and seekers that leave its orbit (pink shots far to its left). Once the bar is
    // empty the boss is gone.
    int lastBar = fullBar;
    bool purple = false, pink = false, burst = false, beaten = false;
    for (int frame = kFirstFight; frame <= kLastFight; frame += kFightStep) {
        SCOPED_TRACE(frame);
        const auto shot = Capture("fight" + std::to_string(frame) + ".png");
        ASSERT_EQ(shot.width, 800);
        const int bar = BarPixels(shot);
        EXPECT_LE(bar, lastBar);
        lastBar = bar;
        if (bar == 0) {
            beaten = true;
            EXPECT_LT(BossPixels(shot), 100);
            continue;
        }
        purple = purple || CountPixels(shot, 540, 300, 720, 480, IsBossPurple) > 3000;
        pink = pink || CountPixels(shot, 540, 300, 720, 480, IsBossPink) > 3000;
        burst = burst || CountPixels(shot, 0, 0, 800, 540, IsBeeYellow) > 100 ||
                CountPixels(shot, 0, 0, 800, 540, IsBatWing) > 40 ||
                CountPixels(shot, 0, 100, 440, 540, IsBossPink) > 20;
    }
    EXPECT_TRUE(purple);
    EXPECT_TRUE(pink);
    EXPECT_TRUE(burst);
    EXPECT_TRUE(beaten);
}

}  // namespace
