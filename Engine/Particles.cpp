/*
 * Runs a fixed pool of particles in which type 0 marks a free record. The spawn functions fill the
 * first free record, and UpdateParticles moves the used ones, applies the rule of their kind and
 * clears those that end. Bubbles depend on the current level, both for where they start and for
 * how long they may rise. Returned pointers lead into the pool, so a record can later be cleared
 * and used again for another particle.
 */
#include "Engine/Particles.h"

#include <algorithm>

#include "Engine/LevelCells.h"
#include "Engine/Random.h"

std::array<Particle, kParticleCount> Particles;

namespace {

Particle* FirstFree() {
    for (Particle& p : Particles) {
        if (p.type == kParticleFree) {
            return &p;
        }
    }
    return nullptr;
}

LevelCell CellUnder(const Particle& p) {
    const LevelCellSource* level = CurrentLevelCells();
    if (!level) {
        return LevelCell{};
    }
    // A position off the grid reads the nearest edge cell: x = 805 gives column 50, held to 49.
    const int column = std::clamp(static_cast<int>(p.x / 16.0f), 0, kGridColumns - 1);
    const int row = std::clamp(static_cast<int>(p.y / 16.0f), 0, kGridRows - 1);
    return level->GetCell(row, column);
}

void EmitBubble() {
    const LevelCellSource* level = CurrentLevelCells();
    if (!level) {
        return;
    }
    const auto cells = level->WaterCells();
    if (cells.empty()) {
        return;
    }
    // The draw is made before the kind is checked, so it advances the shared random sequence even
    // when no bubble follows. The remainder keeps the index inside the list.
    const WaterCell& cell = cells[static_cast<std::size_t>(Rand()) % cells.size()];
    // Index 127 is row 2, column 27, so the bubble starts at (432, 32).
    const int row = cell.cellIndex / kGridColumns;
    const int column = cell.cellIndex % kGridColumns;
    if (cell.water >= kParticleBubbleFirst && cell.water <= kParticleBubbleLast) {
        SpawnParticle(column * 16, row * 16, cell.water, 0);
    }
}

// Steps the animation of kinds 1..6; true when the particle has run through its frames.
bool StepAnimation(Particle& p, bool bubble) {
    // Needs a counter of at least 1, as SpawnParticle sets it. The first call advances the frame,
    // then every second one does; from parameter 0 the limit is passed at call 41, well before a
    // life of 150 runs out.
    --p.stepCounter;
    if (p.stepCounter == 0) {
        ++p.parameter;
        p.stepCounter = 2;
        if (bubble) {
            // Used by the next frame's move and set back to 0 after it, so a bubble rises in jerks
            // of 3 pixels every other frame.
            p.vy = -3.0f;
        }
    } else if (bubble) {
        p.vy = 0.0f;
    }
    return p.parameter > 20;
}

}  // namespace

Particle* SpawnParticle(int x, int y, int type, int parameter) {
    Particle* p = FirstFree();
    if (!p) {
        return nullptr;
    }
    *p = Particle{};
    p->type = static_cast<std::uint16_t>(type);
    p->parameter = static_cast<std::uint16_t>(parameter);
    p->x = static_cast<float>(x);
    p->y = static_cast<float>(y);
    p->vx = 0.0f;
    p->vy = -1.0f;
    p->life = 150;
    p->stepCounter = 1;
    return p;
}

Particle* SpawnExplosionParticle(int x, int y, int type, int speed) {
    // Explosion pieces take over the first ordinary record when the pool is full.
    for (Particle& p : Particles) {
        // A free record matches too, since its type is 0. FirstFree then returns the record
        // cleared here, as any free one before it would have matched first.
        if (p.type < 128) {
            p = Particle{};
            break;
        }
    }
    Particle* p = FirstFree();
    if (!p) {
        return nullptr;
    }
    int size = type;
    switch (type) {
        case kParticleExplosion8:
            size = 8;
            break;
        case kParticleExplosion16:
            size = 16;
            break;
        case kParticleExplosion32:
            size = 32;
            break;
        default:
            break;
    }
    float vy = static_cast<float>(speed);
    // 255 asks for the default speed of the kind; other values are used as they are, and positive
    // ones move down.
    if (speed == 255) {
        vy = type == kParticleExplosion32 ? -3.0f : -2.0f;
    }
    *p = Particle{};
    p->type = static_cast<std::uint16_t>(type);
    p->x = static_cast<float>(x - size);
    p->y = static_cast<float>(y - size);
    p->vy = vy;
    p->life = 48;
    return p;
}

Particle* SpawnStarParticle(int x, int y) {
    Particle* p = FirstFree();
    if (!p) {
        return nullptr;
    }
    *p = Particle{};
    p->type = kParticleStar;
    p->x = static_cast<float>(x);
    p->y = static_cast<float>(y);
    p->life = 72;
    return p;
}

void ResetParticles(int n) {
    const int count = std::clamp(n, 0, kParticleCount);
    std::fill_n(Particles.begin(), count, Particle{});
}

void ClearParticles() {
    ResetParticles(kParticleCount);
}

void ReleaseParticles() {}

void UpdateParticles(std::uint32_t gameFrameCounter) {
    // Emitted before the loop, so a new bubble already moves in this frame.
    if ((gameFrameCounter & 3u) == 0) {
        EmitBubble();
    }
    for (Particle& p : Particles) {
        if (p.type == kParticleFree) {
            continue;
        }
        p.x += p.vx;
        p.y += p.vy;
        bool ends = false;
        if (p.type >= kParticleBubbleFirst && p.type <= kParticleBubbleLast) {
            const LevelCell cell = CellUnder(p);
            // Without a level the cell reads as water 0, so bubbles end at once. The animation is
            // not stepped when the cell already ends the bubble.
            ends = (cell.flags & kCellSolid) != 0 || cell.water == 0 || StepAnimation(p, true);
        } else if (p.type >= kParticleSparkFirst && p.type <= kParticleSparkLast) {
            ends = StepAnimation(p, false);
        } else if (p.type == kParticleStar) {
            // With the countdown below, life falls by 2 per frame, so 72 lasts 36 frames and must
            // start even to reach exactly 0. The parameter stays 0 down to life 36, is 1 at 30 and
            // 6 below 6.
            p.parameter = static_cast<std::uint16_t>(std::max(0, 6 - p.life / 6));
            --p.life;
        } else if (p.type >= kParticleExplosion8 && p.type <= kParticleExplosion32) {
            // Also 2 per frame: 48 lasts 24 frames, with parameter 0 down to life 40 and 5 below
            // 8.
            p.parameter = static_cast<std::uint16_t>(std::max(0, 5 - p.life / 8));
            --p.life;
        }
        if (ends) {
            p = Particle{};
            // Skips the countdown, which would wrap the cleared record's life from 0 to 65535.
            continue;
        }
        --p.life;
        if (p.life == 0) {
            p = Particle{};
        }
    }
}
