/*
 * Checks the fixed pool of particles: which record a spawn takes, how a record moves, animates and
 * ends under UpdateParticles, and how bubbles depend on the water cells of the current level.
 * Pool, current level and random generator are global, so the fixture resets all three before each
 * test. A level is supplied as rows of text through a small cell source. The frame counter passed
 * to UpdateParticles decides whether a frame may emit a bubble.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/LevelCells.h"
#include "Engine/Particles.h"
#include "Engine/Random.h"

namespace {

// A literal level: one character per cell, '.' empty, '#' solid, '1'..'9' water of that kind.
class TextGrid : public LevelCellSource {
public:
    // Rows or columns beyond the grid size are ignored, and cells the text does not cover stay
    // zero, which means empty and dry.
    explicit TextGrid(const std::vector<std::string>& rows) {
        for (int r = 0; r < static_cast<int>(rows.size()) && r < kGridRows; ++r) {
            for (int c = 0; c < static_cast<int>(rows[r].size()) && c < kGridColumns; ++c) {
                LevelCell& cell = cells_[r * kGridColumns + c];
                const char ch = rows[r][c];
                if (ch == '#') {
                    cell.flags = kCellSolid;
                } else if (ch >= '1' && ch <= '9') {
                    // The digit's value is the kind of water: '5' gives 5.
                    cell.water = static_cast<std::uint8_t>(ch - '0');
                }
            }
        }
        // Collects water cells row by row, each as row x columns + column. BubbleSource relies on
        // this order when it predicts which cell a random number picks.
        for (int i = 0; i < kGridColumns * kGridRows; ++i) {
            if (cells_[i].water != 0) {
                water_.push_back({static_cast<std::uint16_t>(i), cells_[i].water});
            }
        }
    }
    LevelCell GetCell(int row, int column) const override {
        ++lookups;
        // Positions outside the grid yield a zeroed cell, so a bubble that leaves the level finds
        // no water there.
        if (row < 0 || row >= kGridRows || column < 0 || column >= kGridColumns) {
            return {};
        }
        return cells_[row * kGridColumns + column];
    }
    // The span refers to the grid's own vector, so the grid has to outlive its use as the current
    // level.
    std::span<const WaterCell> WaterCells() const override { return water_; }
    mutable int lookups = 0;

private:
    LevelCell cells_[kGridColumns * kGridRows] = {};
    std::vector<WaterCell> water_;
};

class ParticlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearParticles();
        SetCurrentLevelCells(nullptr);
        // A known seed makes the first draws predictable; BubbleSource depends on the first one
        // being 41.
        SeedRand(1);
    }
    void TearDown() override {
        // The grids are locals of the test bodies and are gone by now, so the global pointer to
        // them is dropped.
        SetCurrentLevelCells(nullptr);
        ClearParticles();
    }
    static int Alive() {
        int n = 0;
        for (const Particle& p : Particles) {
            // Type 0 marks a free record, so a nonzero type counts as alive.
            n += p.type != 0;
        }
        return n;
    }
    // Runs frames with a counter that never emits bubbles (counter AND 3 != 0).
    static void RunQuietFrames(int n) {
        for (int i = 0; i < n; ++i) {
            UpdateParticles(1);
        }
    }
};

TEST_F(ParticlesTest, SpawnsTakeTheFirstFreeRecord) {
    Particle* a = SpawnParticle(10, 20, 7, 3);
    ASSERT_EQ(a, &Particles[0]);
    EXPECT_EQ(a->x, 10.0f);
    EXPECT_EQ(a->y, 20.0f);
    EXPECT_EQ(a->vx, 0.0f);
    EXPECT_EQ(a->vy, -1.0f);
    EXPECT_EQ(a->life, 150);
    EXPECT_EQ(a->stepCounter, 1);
    EXPECT_EQ(a->parameter, 3);
    Particle* b = SpawnStarParticle(1, 2);
    ASSERT_EQ(b, &Particles[1]);
    EXPECT_EQ(b->type, kParticleStar);
    EXPECT_EQ(b->vy, 0.0f);
    EXPECT_EQ(b->life, 72);
    // Setting the type to 0 frees a record. The next spawn takes this gap at the front although
    // the record after it is in use.
    a->type = 0;
    EXPECT_EQ(SpawnParticle(0, 0, 7, 0), &Particles[0]);
}

TEST_F(ParticlesTest, ExplosionPieceOffsetsAndSpeeds) {
    struct Row {
        int type, speed;
        float x, y, vy;
    };
    // Types 253, 254 and 255 are placed 8, 16 and 32 pixels up and left of the given point, and
    // type 40 is placed 40 away: 100 - 8 = 92, 200 - 8 = 192. A speed of 255 selects a built-in
    // upward speed that depends on the type; the other speeds listed are used as vy directly, so 4
    // moves down by 4.
    const Row rows[] = {
        {253, 255, 92, 192, -2}, {254, 255, 84, 184, -2}, {255, 255, 68, 168, -3},
        {253, 4, 92, 192, 4},    {255, 0, 68, 168, 0},    {40, 1, 60, 160, 1},
    };
    for (const Row& r : rows) {
        ClearParticles();
        Particle* p = SpawnExplosionParticle(100, 200, r.type, r.speed);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->x, r.x) << r.type;
        EXPECT_EQ(p->y, r.y) << r.type;
        EXPECT_EQ(p->vx, 0.0f) << r.type;
        EXPECT_EQ(p->vy, r.vy) << r.type << " speed " << r.speed;
        EXPECT_EQ(p->life, 48);
        EXPECT_EQ(p->parameter, 0);
    }
}

TEST_F(ParticlesTest, FullPool) {
    for (int i = 0; i < kParticleCount; ++i) {
        ASSERT_NE(SpawnParticle(i, 0, 7, 0), nullptr);
    }
    Particles[0].type = kParticleExplosion16;  // not ordinary: is skipped
    // Ordinary and star spawns need a free record and return null when there is none.
    EXPECT_EQ(SpawnParticle(0, 0, 7, 0), nullptr);
    EXPECT_EQ(SpawnStarParticle(0, 0), nullptr);
    Particle* piece = SpawnExplosionParticle(50, 50, 253, 0);
    // Explosion pieces may replace a living particle. Record 0 has just been given an explosion
    // type and is passed over, so the plain particle of type 7 in record 1 gives way.
    ASSERT_EQ(piece, &Particles[1]);  // the first record of a type below 128
    EXPECT_EQ(piece->type, 253);
    // The piece replaced a particle, so the number of living records is unchanged.
    EXPECT_EQ(Alive(), kParticleCount);

    for (Particle& p : Particles) {
        p.type = 254;
    }
    EXPECT_EQ(SpawnExplosionParticle(50, 50, 255, 0), nullptr);
    Particles[299].type = 200;  // a plain particle of a high kind is not taken over
    EXPECT_EQ(SpawnExplosionParticle(50, 50, 255, 0), nullptr);
    // 127 is the highest type that can be taken over. Together with the 200 tried above, it pins
    // the limit from both sides.
    Particles[299].type = 127;
    EXPECT_EQ(SpawnExplosionParticle(50, 50, 255, 0), &Particles[299]);
}

TEST_F(ParticlesTest, LifetimesAndParameters) {
    struct Row {
        const char* name;
        Particle* (*spawn)();
        int frames;
        // Pairs of frame number and expected parameter, checked after that frame. They must ascend
        // and stay below the frame count, since the loop looks at just the next pair.
        std::vector<std::pair<int, int>> parameterAfterFrame;
    };
    // The frame counts follow from the starting life: a star's 72 lasts 36 frames and an explosion
    // piece's 48 lasts 24, two per frame, while a plain particle's 150 lasts 150. The pairs
    // bracket the animation steps, such as a star still at 0 after frame 19 and at 1 after frame
    // 20.
    const Row rows[] = {
        {"star",
         [] { return SpawnStarParticle(5, 5); },
         36,
         {{1, 0}, {19, 0}, {20, 1}, {34, 5}, {35, 6}}},
        {"explosion",
         [] { return SpawnExplosionParticle(50, 50, 254, 0); },
         24,
         {{1, 0}, {5, 0}, {6, 1}, {23, 5}}},
        {"plain", [] { return SpawnParticle(5, 5, 77, 9); }, 150, {{1, 9}, {149, 9}}},
    };
    for (const Row& r : rows) {
        ClearParticles();
        Particle* p = r.spawn();
        ASSERT_NE(p, nullptr);
        std::size_t next = 0;
        // Stops one frame short of the lifetime; the separate frame after the loop must be the one
        // that ends the particle.
        for (int frame = 1; frame < r.frames; ++frame) {
            RunQuietFrames(1);
            ASSERT_NE(p->type, 0) << r.name << " ended at frame " << frame;
            if (next < r.parameterAfterFrame.size() && r.parameterAfterFrame[next].first == frame) {
                EXPECT_EQ(p->parameter, r.parameterAfterFrame[next].second)
                    << r.name << " frame " << frame;
                ++next;
            }
        }
        // Fails if a listed frame was passed over, which would otherwise leave its expected value
        // unchecked.
        EXPECT_EQ(next, r.parameterAfterFrame.size()) << r.name;
        RunQuietFrames(1);
        EXPECT_EQ(p->type, 0) << r.name << " outlived " << r.frames << " frames";
    }
}

TEST_F(ParticlesTest, MotionAndSparkAnimation) {
    Particle* p = SpawnParticle(10, 100, 5, 3);
    p->vx = 1.5f;
    RunQuietFrames(4);
    // Four frames at 1.5 make 6, so x goes from 10 to 16, while the spawn speed of -1 takes y from
    // 100 to 96.
    EXPECT_EQ(p->x, 16.0f);
    EXPECT_EQ(p->y, 96.0f);
    // Frame 1: counter 1 -> 0, step; then a step every second frame.
    EXPECT_EQ(p->parameter, 5);
    RunQuietFrames(30);
    ASSERT_EQ(p->type, 5);
    // 34 frames contain 17 odd ones, each adding a step: 3 + 17 = 20.
    EXPECT_EQ(p->parameter, 20);
    RunQuietFrames(1);  // frame 35: parameter 21 ends it
    EXPECT_EQ(p->type, 0);
}

TEST_F(ParticlesTest, BubblesOverALiteralGrid) {
    TextGrid grid({
        "..........",
        ".111......",
        ".111#.....",
        ".111......",
    });
    SetCurrentLevelCells(&grid);

    struct Row {
        const char* name;
        int x, y;
        bool livesPastFirstFrame;
    };
    // Positions are pixels and cells are 16 wide and high, so 2 * 16 + 8 is the middle of column
    // 2. In the water row the bubble is of type 2 and the water of kind 1, so the two need not
    // match.
    const Row rows[] = {
        {"dry cell", 5 * 16 + 2, 1 * 16 + 8, false},
        {"solid cell", 4 * 16 + 8, 2 * 16 + 8, false},
        {"water cell", 2 * 16 + 8, 3 * 16 + 8, true},
        {"outside the grid reads dry", -300, 3 * 16, false},
    };
    for (const Row& r : rows) {
        ClearParticles();
        Particle* p = SpawnParticle(r.x, r.y, 2, 0);
        RunQuietFrames(1);
        EXPECT_EQ(p->type != 0, r.livesPastFirstFrame) << r.name;
    }

    // Deep water: the bubble rises 3 pixels every second frame and ends once its
    // parameter passes 20.
    TextGrid deep(std::vector<std::string>(kGridRows, std::string(kGridColumns, '3')));
    SetCurrentLevelCells(&deep);
    ClearParticles();
    Particle* p = SpawnParticle(100, 400, 3, 0);
    // The first frame still moves by the spawn speed of -1, from 400 to 399. After that each even
    // frame takes off 3 and the odd ones leave the height alone.
    const float expectedY[] = {399, 396, 396, 393, 393, 390};
    for (float y : expectedY) {
        RunQuietFrames(1);
        EXPECT_EQ(p->y, y);
    }
    // Frames 2, 4 and 6 each added one step; at that pace frame 40 reaches 20.
    EXPECT_EQ(p->parameter, 3);
    RunQuietFrames(34);  // frame 40: parameter 20
    ASSERT_EQ(p->type, 3);
    EXPECT_EQ(p->parameter, 20);
    RunQuietFrames(1);  // frame 41: parameter 21
    EXPECT_EQ(p->type, 0);
}

TEST_F(ParticlesTest, BubbleSource) {
    TextGrid grid({
        "..........",
        "...1......",
        "...1..5...",
    });
    SetCurrentLevelCells(&grid);
    // Frames with counter AND 3 != 0 emit nothing and draw nothing.
    for (std::uint32_t counter : {1u, 2u, 3u, 5u, 0x7Fu}) {
        UpdateParticles(counter);
    }
    EXPECT_EQ(Alive(), 0);
    // Being the first value after seed 1, 41 shows that no number was drawn. This check draws one
    // itself, hence the new seed below.
    EXPECT_EQ(Rand(), 41);  // untouched generator

    // Three water cells; the pick is Rand() mod 3. Seed 1: 41 and 18467 pick the third
    // (kind 5: no bubble), 6334 the second (row 2, column 3, kind 1).
    SeedRand(1);
    UpdateParticles(0);
    EXPECT_EQ(Alive(), 0);
    UpdateParticles(4);
    EXPECT_EQ(Alive(), 0);
    UpdateParticles(8);
    ASSERT_EQ(Alive(), 1);
    EXPECT_EQ(Particles[0].type, 1);
    EXPECT_EQ(Particles[0].x, 3 * 16);
    // At 31 the bubble is already in row 1, which is water in this column too, so it survives its
    // first frame.
    EXPECT_EQ(Particles[0].y, 2 * 16 - 1);  // spawned at row 2 x 16, moved on the same frame

    // A bubble born in the top row of its water rises into the dry cell above and ends.
    ClearParticles();
    // Spawned at y 16, it moves to 15 in the same frame. That is row 0, which is dry.
    SpawnParticle(3 * 16, 1 * 16, 1, 0);
    UpdateParticles(1);
    EXPECT_EQ(Alive(), 0);

    // No current level: nothing is emitted and bubbles meet only dry cells.
    SetCurrentLevelCells(nullptr);
    ClearParticles();
    SpawnParticle(3 * 16, 1 * 16, 1, 0);
    // A counter of 0 would allow an emission, so this covers both the missing source and the
    // existing bubble.
    UpdateParticles(0);
    EXPECT_EQ(Alive(), 0);
}

TEST_F(ParticlesTest, ResetAndClear) {
    for (int i = 0; i < 10; ++i) {
        SpawnParticle(i, i, 7, 0);
    }
    // The argument is a number of records from the start of the pool: 0 to 3 are freed, and record
    // 4 is kept.
    ResetParticles(4);
    EXPECT_EQ(Alive(), 6);
    EXPECT_EQ(Particles[3].type, 0);
    EXPECT_EQ(Particles[4].type, 7);
    // A negative count frees nothing, and the count far above the pool size below is limited to
    // the pool.
    ResetParticles(-3);
    EXPECT_EQ(Alive(), 6);
    ResetParticles(100000);
    EXPECT_EQ(Alive(), 0);
}

}  // namespace
