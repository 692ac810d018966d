// Text effects over virtual frames: the letters' layout and edge positions, the four phases
// and their timing, staggering, movements, rotations, repetition, the live counters, the
// TEXT tag and a text whose font is missing.
#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "FontFixture.h"

namespace {

using namespace fonttest;

// Plays one text through hand-fed frames and checks both the letters' fields and the quads they
// draw. Start, Setup or ReadDefinition lays the letters out; Frame then sets the global FrameTicks
// and calls Update, which takes the letters through waiting, in, idle, out and finished. Time left
// over at the end of a phase is dropped, so even a wait of length 0 costs one frame, and the frame
// counts in the tests rest on that. Drawn hands over the quads gathered since its last call, so a
// test empties it before the frame it wants to look at.
constexpr float kEdgeX = 7.6736264f;
// Both edges are measured from the centre, so the opposite edge is the negative value. TOP starts
// half a unit beyond, at 5.774741 + 0.5 = 6.274741.
constexpr float kEdgeY = 5.774741f;

class TextFake : public FontFake {
protected:
    void SetUp() override {
        FontFake::SetUp();
        font = TestFont();
        ASSERT_NE(font, nullptr);
        text = std::make_unique<TextEffect>();
    }
    // One frame of ticks: the text's update and what it drew.
    int Frame(int ticks) {
        // Update takes no argument for the time; it reads this global, which therefore has to be
        // set before the call.
        FrameTicks = ticks;
        // The result is the number of letters still running, 0 once all have finished, or 1 on the
        // frame in which a repeating text starts over.
        return text->Update();
    }
    // Starts "HELLO" (width 5 in the test font) with the given effects and times.
    void Hello(const char* in, const char* out, const char* modifier = nullptr,
               std::uint32_t start = 0, const char* inMove = nullptr,
               const char* idleMove = nullptr, float x = 0, float y = 0, int repeat = 0) {
        // The order of the times is in, out, start, idle, not the order in which they run. A
        // failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(text->Start("HELLO", font, in, out, modifier, 1000, 1000, start, 2000, inMove,
                                idleMove, nullptr, nullptr, nullptr, nullptr, x, y, repeat));
    }
    Font* font = nullptr;
    // Held outside TextList, so only Frame updates it and AllTextsIdle does not count it.
    std::unique_ptr<TextEffect> text;
};

// The out effect is LEFT in every row, so the end position is the same each time while the start
// varies. LEFT puts the whole string beyond the edge: letter 0 at -7.6736 - 5 = -12.6736 and
// letter 4 at -8.6736, so the word keeps its spacing as it flies in. TOP and BOTTOM keep the
// string's x, which begins at -5 / 2 = -2.5.
TEST_F(TextFake, LettersAreCentredAndStartFromTheirEdges) {
    struct Row {
        const char* effect;
        float x0, y;  // letter 0's position; letter i lies i further right
    } rows[] = {
        {"TOP", -2.5f, 0.5f + kEdgeY},
        {"BOTTOM", -2.5f, -0.5f - kEdgeY},
        {"LEFT", -kEdgeX - 5.0f, 1.0f},
        {"RIGHT", kEdgeX, 1.0f},
        {"TOP_LEFT", -kEdgeX - 5.0f, 0.5f + kEdgeY},
        {"TOP_RIGHT", kEdgeX, 0.5f + kEdgeY},
        {"BOTTOM_LEFT", -kEdgeX - 5.0f, -0.5f - kEdgeY},
        {"BOTTOM_RIGHT", kEdgeX, -0.5f - kEdgeY},
        {"NONE", -2.5f, 0.0f},  // not an edge: the string centred on 0, 0
        {nullptr, -2.5f, 0.0f},
    };
    for (const Row& row : rows) {
        TextEffect t;
        ASSERT_TRUE(t.Start("HELLO", font, row.effect, "LEFT", nullptr, 0, 0, 0, 0, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, 1.0f, 0));
        EXPECT_EQ(t.letterCount, 5);
        for (int i = 0; i < 5; ++i) {
            const TextLetter& l = t.letters[std::size_t(i)];
            const std::string at =
                std::string(row.effect ? row.effect : "null") + " letter " + std::to_string(i);
            EXPECT_NEAR(l.fromX, row.x0 + float(i), 1e-5f) << at;
            EXPECT_NEAR(l.fromY, row.y, 1e-5f) << at;
            EXPECT_FLOAT_EQ(l.startX, l.fromX) << at;
            // The target is the middle of a letter one unit wide, half a unit right of its place
            // in the string: letter 0 goes to -2.5 + 0.5 = -2.0 and letter 4 to 2.0.
            EXPECT_NEAR(l.targetX, float(i) - 2.0f, 1e-5f) << at << ": centred on x = 0";
            EXPECT_FLOAT_EQ(l.targetY, 1.0f);
            EXPECT_FLOAT_EQ(l.restX, l.targetX);
            EXPECT_NEAR(l.endX, -kEdgeX - 5.0f + float(i), 1e-5f) << at;
            EXPECT_EQ(l.glyph[0], "HELLO"[i]);
            EXPECT_EQ(l.font, font);
        }
    }
}

// RANDOM gives each letter one of the named edges and keeps its offset i within the string.
// SCRAMBLE puts each letter at a free spot along an edge and ignores that offset. The checks
// therefore accept a set of places for the first and a range for the second.
TEST_F(TextFake, RandomAndScrambleLandOnAnEdge) {
    const char* word = "HELLOHELLOHELLO";  // width 15
    const float top = kEdgeY + 0.5f, bottom = -kEdgeY - 0.5f;
    TextEffect random;
    ASSERT_TRUE(random.Start(word, font, "RANDOM", nullptr, nullptr, 0, 0, 0, 0, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, 0, 0, 0));
    int sides = 0, tops = 0;
    for (int i = 0; i < random.letterCount; ++i) {
        const TextLetter& l = random.letters[std::size_t(i)];
        const float left = -kEdgeX - 15.0f + float(i), right = kEdgeX + float(i);
        const float middle = float(i) - 7.5f;
        const bool x = std::fabs(l.fromX - left) < 1e-4f || std::fabs(l.fromX - right) < 1e-4f ||
                       std::fabs(l.fromX - middle) < 1e-4f;
        const bool y = std::fabs(l.fromY - top) < 1e-4f || std::fabs(l.fromY - bottom) < 1e-4f ||
                       l.fromY == 0.0f;
        EXPECT_TRUE(x && y) << "letter " << i << " at " << l.fromX << ", " << l.fromY;
        // The text is placed at y = 0, so a start height of exactly 0 means a letter that comes in
        // from a side.
        sides += l.fromY == 0.0f;
        tops += l.fromY > 0.0f;
    }
    // Letters on the bottom edge are counted in neither sum. The two limits together ask for at
    // least one letter that is not at the bottom and at least one that is, which a single edge
    // shared by the word could not meet.
    EXPECT_GT(sides + tops, 0);
    EXPECT_LT(sides + tops, 15) << "each letter draws its own edge";

    TextEffect scramble;
    ASSERT_TRUE(scramble.Start(word, font, "SCRAMBLE", nullptr, nullptr, 0, 0, 0, 0, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0));
    for (int i = 0; i < scramble.letterCount; ++i) {
        const TextLetter& l = scramble.letters[std::size_t(i)];
        const bool onTopOrBottom =
            std::fabs(l.fromY - top) < 1e-4f || std::fabs(l.fromY - bottom) < 1e-4f;
        if (onTopOrBottom) {
            EXPECT_LE(std::fabs(l.fromX), 7.67f) << i;
        } else {
            // Half the width of 15 is added to the edge, giving 7.6736 + 7.5 = 15.1736 on either
            // side, the same for each letter whatever its index.
            EXPECT_NEAR(std::fabs(l.fromX), kEdgeX + 7.5f, 1e-4f) << i;
            EXPECT_LE(std::fabs(l.fromY), 5.77f) << i;
        }
    }
}

// With frames of 100 ticks the timeline is frame 1 for the wait, 2 to 11 for the way in, 12 to 31
// for the rest and 32 to 41 for the way out. A change to how a phase ends shifts these numbers.
TEST_F(TextFake, AWordSlidesInRestsAndSlidesOutFrameByFrame) {
    Hello("LEFT", "RIGHT");
    // Frame 1: the start time 0 passes, nothing is drawn yet.
    EXPECT_EQ(Frame(100), 5);
    EXPECT_EQ(text->letters[0].phase, TEXT_IN);
    EXPECT_TRUE(Drawn().empty());
    // Frame 2: a tenth of the way in; letters still beyond the left edge are skipped.
    EXPECT_EQ(Frame(100), 5);
    auto quads = Drawn();
    std::vector<float> expected;
    for (int i = 0; i < 5; ++i) {
        const float from = -kEdgeX - 5.0f + float(i), to = float(i) - 2.0f;
        const float x = from + (to - from) * 0.1f;
        // A letter is drawn once it is within 2 units of the left edge, at -9.6736. After a tenth
        // of the 10.6736 units of travel, letter 1 is at -10.606 and is skipped, while letter 2 at
        // -9.606 is drawn, so three quads are expected.
        if (x >= -kEdgeX - 2.0f) {
            expected.push_back(x);
        }
    }
    ASSERT_EQ(quads.size(), expected.size());
    for (std::size_t i = 0; i < quads.size(); ++i) {
        EXPECT_NEAR(quads[i].x, expected[i], 1e-4f) << i;
    }
    // Frames 3 .. 11 finish the in phase; the letters then rest for 2000 ticks.
    for (int f = 3; f <= 11; ++f) {
        EXPECT_EQ(Frame(100), 5) << f;
    }
    EXPECT_EQ(text->letters[4].phase, TEXT_IDLE);
    EXPECT_TRUE(AllTextsIdle()) << "an empty list";
    // Throws away the quads of frames 3 to 11, so that the count of 5 below belongs to one resting
    // frame.
    Drawn();
    Frame(100);
    quads = Drawn();
    ASSERT_EQ(quads.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(quads[std::size_t(i)].x, float(i) - 2.0f, 1e-5f) << "resting, letter " << i;
    }
    // 19 more idle frames, 10 out frames; the last returns 0.
    for (int f = 13; f <= 31; ++f) {
        Frame(100);
    }
    EXPECT_EQ(text->letters[0].phase, TEXT_OUT);
    for (int f = 32; f <= 40; ++f) {
        EXPECT_EQ(Frame(100), 5) << f;
    }
    EXPECT_EQ(Frame(100), 0) << "finished after about four seconds";
    EXPECT_GE(text->letters[0].phase, TEXT_FINISHED);
    Drawn();
    // A finished text may be updated again: it keeps returning 0 and draws nothing.
    EXPECT_EQ(Frame(100), 0);
    EXPECT_TRUE(Drawn().empty());
}

TEST_F(TextFake, StaggeredLettersSetOffOneAfterTheOther) {
    Hello("LEFT", "RIGHT", "STAGGERED", 50);
    // Letter i waits start + (in time + 100) * i / letter count. For letter 4 that is 50 + 1100 *
    // 4 / 5 = 930.
    const std::uint32_t expected[5] = {50, 270, 490, 710, 930};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(text->letters[std::size_t(i)].phaseLength, expected[i]) << i;
    }
    Frame(300);
    EXPECT_EQ(text->letters[1].phase, TEXT_IN);
    EXPECT_EQ(text->letters[2].phase, TEXT_WAITING);
    // A frame longer than what is left of a phase stops at its end.
    EXPECT_EQ(text->letters[2].phaseTime, 300u);
    // Letter 2 has waited 300 of its 490 ticks. The frame of 1000 uses 190 of them and drops the
    // other 810, so the in phase begins at 0.
    Frame(1000);
    EXPECT_EQ(text->letters[2].phase, TEXT_IN);
    EXPECT_EQ(text->letters[2].phaseTime, 0u);
}

TEST_F(TextFake, MovementsShapeThePathOfAPhase) {
    struct Row {
        const char* movement;
        float fraction;  // of the way from the edge at half time
    } rows[] = {{"SQUARED", 0.25f}, {"SQUARE_ROOT", 0.5f}, {nullptr, 0.5f}, {"X_SIN", 0.5f}};
    for (const Row& row : rows) {
        text = std::make_unique<TextEffect>();
        Hello("TOP", "TOP", nullptr, 0, row.movement);
        // Spends the frame that ends the empty wait. The next 500 ticks are then exactly half of
        // the 1000-tick in phase.
        Frame(10);
        Frame(500);
        const auto quads = Drawn();
        ASSERT_EQ(quads.size(), 5u) << row.movement;
        const float from = kEdgeY + 0.5f;
        // The height goes from 6.2747 to 0. SQUARED has covered 0.5 * 0.5 = 0.25 of the way at
        // half time, which leaves y at 4.7061 and x at -2.5 + 0.125 = -2.375.
        EXPECT_NEAR(quads[0].y, from - from * row.fraction, 1e-4f) << row.movement;
        // From the letter's place in the string at the edge (-2.5) to its centre (-2.0);
        // X_SIN adds 2 sin(2 pi f), which is 0 at half time.
        EXPECT_NEAR(quads[0].x, -2.5f + 0.5f * row.fraction, 1e-4f) << row.movement;
    }
}

TEST_F(TextFake, IdleYSinBobsOncePerIdlePhase) {
    Hello("NONE", "NONE", nullptr, 0, nullptr, "Y_SIN", 0, 1.0f);
    // One frame for the wait and ten for the 1000-tick way in, so the idle phase starts at exactly
    // 0 and the quarter points below fall where they should.
    for (int f = 0; f < 11; ++f) {
        Frame(100);
    }
    ASSERT_EQ(text->letters[0].phase, TEXT_IDLE);
    Drawn();
    Frame(500);  // a quarter of the 2000-tick idle phase: the top of the bob
    auto quads = Drawn();
    ASSERT_EQ(quads.size(), 5u);
    // The bob is 2 sin(2 pi f) added to the resting height of 1. At f = 500 / 2000 the sine is 1
    // and y is 3; at f = 1500 / 2000 it is -1 and y is -1.
    EXPECT_NEAR(quads[0].y, 1.0f + 2.0f, 1e-4f);
    EXPECT_NEAR(quads[0].x, -2.0f, 1e-4f);
    Frame(1000);  // three quarters: the bottom
    quads = Drawn();
    EXPECT_NEAR(quads[0].y, 1.0f - 2.0f, 1e-4f);
}

TEST_F(TextFake, RotationsTurnOnceAndEndSquare) {
    ASSERT_TRUE(text->Start("A", font, "NONE", "NONE", nullptr, 1000, 0, 0, 0, nullptr, nullptr,
                            nullptr, "ROTATE_Z", nullptr, nullptr, 0, 0, 0));
    EXPECT_EQ(text->letters[0].rotation[0], ROTATE_Z);
    Frame(10);
    Frame(250);
    _R3D_MATRIX expected;
    r3d_MatrixIdentity(&expected);
    // A quarter into the phase the letter stands at three quarters of a turn, (1 - 0.25) * 2 pi.
    // The angle is what remains of the turn, so it reaches 0 and the letter is upright as the
    // phase ends.
    r3d_MatrixRotateAxis(&expected, 0, 0, 1, 0.75f * 6.28318530717958647692f);
    for (int k = 0; k < 9; ++k) {
        EXPECT_NEAR(text->letters[0].matrix.m[k], expected.m[k], 1e-5f) << k;
    }
    Frame(750);
    for (int k = 0; k < 9; ++k) {
        // Entries 0, 4 and 8 are the diagonal of the 3 by 3 rotation, so this compares with the
        // identity.
        EXPECT_NEAR(text->letters[0].matrix.m[k], k % 4 == 0 ? 1.0f : 0.0f, 1e-5f) << k;
    }
}

TEST_F(TextFake, ARepeatingTextStartsOverFromItsFirstPositions) {
    ASSERT_TRUE(text->Start("AB", font, "LEFT", "RIGHT", nullptr, 100, 100, 0, 100, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 500));
    // With two letters the running count is 2, so a result of 1 can only mean that the text
    // started over. The limit of 100 frames ends the loop if that never comes.
    int result = 2;
    int frames = 0;
    while (result != 1 && frames < 100) {
        result = Frame(100);
        ++frames;
    }
    ASSERT_EQ(result, 1) << "started over";
    for (const TextLetter& l : {text->letters[0], text->letters[1]}) {
        EXPECT_EQ(l.phase, TEXT_WAITING);
        // The second round waits for the repeat time instead of the start time, which was 0 here.
        EXPECT_EQ(l.phaseLength, 500u);
        // The places kept in startX and restX are copied back into fromX and targetX, the pair a
        // phase moves between.
        EXPECT_FLOAT_EQ(l.fromX, l.startX);
        EXPECT_FLOAT_EQ(l.targetX, l.restX);
    }
    for (int f = 0; f < 5; ++f) {
        EXPECT_EQ(Frame(100), 2);
    }
    EXPECT_EQ(text->letters[0].phase, TEXT_IN) << "flies in again after 500 ticks";
}

TEST_F(TextFake, SpecialCharactersShowTheStageNumbersWhenFirstDrawn) {
    // Static, so that the lambda can read it without a capture and still see the later change to
    // 99.
    static int aliens = 37;
    TextCounterSource = [](TextCounter c) {
        return c == COUNTER_ALIENS ? aliens : c == COUNTER_KILLS ? 5 : 123;
    };
    ASSERT_TRUE(text->Start("{}[]<>", font, "NONE", "NONE", nullptr, 100, 0, 0, 1000, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0));
    EXPECT_STREQ(text->letters[0].glyph, "{");
    Frame(10);
    Frame(10);
    // Each pair of characters shares one number: the first shows value / 10, the second value %
    // 10. So 37 gives 3 and 7, 5 gives 0 and 5, and 123 gives 12 and 3, the first glyph then
    // holding two digits.
    const char* shown[6] = {"3", "7", "0", "5", "12", "3"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(text->letters[std::size_t(i)].glyph, shown[i]) << i;
    }
    aliens = 99;
    Frame(10);
    EXPECT_STREQ(text->letters[0].glyph, "3") << "the value stays";
}

TEST_F(TextFake, AMissingFontShowsNothingAndFinishesAfterItsWait) {
    EXPECT_FALSE(text->Setup("HELLO", "nope", "LEFT", "RIGHT", nullptr, 1000, 1000, 0, 2000,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0));
    EXPECT_EQ(text->font, nullptr);
    EXPECT_EQ(text->letterCount, 5);
    EXPECT_EQ(text->letters[0].phaseLength, 600u);
    int frames = 0;
    while (Frame(100) != 0 && frames < 100) {
        ++frames;
    }
    // Frame 6 ends the wait and frames 7 and 8 pass the empty in and idle phases. The ninth passes
    // the out phase and returns 0, so the loop body has run 8 times. The times of 1000 and 2000
    // given to Setup play no part.
    EXPECT_EQ(frames, 8) << "600 ticks of waiting, then three empty phases, then finished";
    EXPECT_TRUE(Drawn().empty());
    TextEffect empty;
    EXPECT_FALSE(empty.Start("X", nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, 0, 0, 0));
}

TEST_F(TextFake, TheTextTagReadsItsKeys) {
    MarkupTag tag;
    ReadMarkupTag(R"(<TEXT LETTERS="HELLO" FONT="t" X="1.5" Y="-2" IN_EFFECT="TOP"
        OUT_EFFECT="BOTTOM" MODIFIER="STAGGERED" START_TIME="40" IN_TIME="400" IDLE_TIME="900"
        OUT_TIME="300" IN_MOVEMENT="SQUARED" IDLE_MOVEMENT="X_SIN" OUT_MOVEMENT="Y_SIN"
        IN_ROTATION="ROTATE_X" IDLE_ROTATION="ROTATE_Y" OUT_ROTATION="SPIN" REPEAT="250">)",
                  tag);
    text->ReadDefinition("", tag);
    EXPECT_EQ(text->font, font);
    EXPECT_STREQ(text->text, "HELLO");
    EXPECT_EQ(text->repeat, 250);
    const TextLetter& l = text->letters[4];
    // The staggered wait again, for the last of five letters: 40 + 500 * 4 / 5 = 440.
    EXPECT_EQ(l.phaseLength, 40u + 500u * 4 / 5);
    EXPECT_EQ(l.inTime, 400u);
    EXPECT_EQ(l.idleTime, 900u);
    EXPECT_EQ(l.outTime, 300u);
    EXPECT_EQ(l.movement[0], MOVE_SQUARED);
    EXPECT_EQ(l.movement[1], MOVE_X_SIN);
    EXPECT_EQ(l.movement[2], MOVE_Y_SIN);
    EXPECT_EQ(l.rotation[0], ROTATE_X);
    EXPECT_EQ(l.rotation[1], ROTATE_Y);
    // SPIN is not a known rotation, and an unknown name reads as none.
    EXPECT_EQ(l.rotation[2], ROTATE_NONE);
    EXPECT_NEAR(l.targetX, 1.5f + 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(l.targetY, -2.0f);
    EXPECT_NEAR(l.endY, -0.5f - kEdgeY, 1e-5f);

    // A bare tag: no text, nothing to wait for beyond the constructor's timeline.
    ReadMarkupTag("<TEXT>", tag);
    // The tag object still held the HELLO keys before it was read again. No letters here means
    // that reading a tag drops the earlier keys.
    TextEffect bare;
    bare.ReadDefinition("", tag);
    EXPECT_EQ(bare.letterCount, 0);
    EXPECT_EQ(bare.font, nullptr);
}

// LETTERS as long as a tag value can be: the text is cut to 2127 characters and there is
// one letter per character kept, no more (ASan watches the writes).
TEST_F(TextFake, ALongTextIsCutAndGetsOneLetterPerCharacter) {
    const std::string letters(2199, 'H');
    MarkupTag tag;
    ReadMarkupTag(R"(<TEXT FONT="t" LETTERS=")" + letters + R"(">)", tag);
    text->ReadDefinition("", tag);
    // The length constant includes the terminating null, so one character fewer is kept from the
    // 2199 given.
    EXPECT_EQ(text->letterCount, kTextEffectLength - 1);
    EXPECT_EQ(text->letters.size(), std::size_t(kTextEffectLength - 1));
    EXPECT_EQ(std::strlen(text->text), std::size_t(kTextEffectLength - 1));
    Frame(100);
    ReadMarkupTag(R"(<TEXT FONT="t" LETTERS="HE">)", tag);
    text->ReadDefinition("", tag);
    EXPECT_EQ(text->letters.size(), 2u) << "a shorter text holds only its own letters";
}

TEST_F(TextFake, AllTextsIdleWantsEveryLetterOfEveryTextResting) {
    EXPECT_TRUE(AllTextsIdle());
    for (int k = 0; k < 2; ++k) {
        TextList.AddTail();
        // AddTail makes the new text current. The second text starts 1000 ticks after the first,
        // and the long idle time of 5000 keeps the first at rest throughout.
        ASSERT_TRUE(TextList.current->Start("AB", font, "NONE", "NONE", nullptr, 0, 0,
                                            std::uint32_t(k * 1000), 5000, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, 0, 0, 0));
    }
    FrameTicks = 10;
    for (int f = 0; f < 3; ++f) {
        TextList.first->Update();
        TextList.last->Update();
    }
    EXPECT_EQ(TextList.first->letters[0].phase, TEXT_IDLE);
    EXPECT_FALSE(AllTextsIdle()) << "the second text still waits";
    FrameTicks = 1000;
    for (int f = 0; f < 3; ++f) {
        // Only the second text is moved on: one frame ends its wait, one its empty in phase, and
        // the third leaves it 1000 ticks into its rest.
        TextList.last->Update();
    }
    EXPECT_TRUE(AllTextsIdle());
    // The check moves the list's current pointer to the first text, so a caller must not expect to
    // find its own position there afterwards.
    EXPECT_EQ(TextList.current, TextList.first);
}

}  // namespace
