#pragma once
// The fixed pool of 300 small particles beside the current level: rising bubbles, short
// spark animations, stars and explosion pieces. The game tick moves them once per frame
// with UpdateParticles, which also lets the current level's water cells emit bubbles;
// cells come from the current level's LevelCellSource (LevelCells.h).
#include <array>
#include <cstdint>

struct Particle {
    std::uint16_t type = 0;         // see the kinds below; any other non-zero value is plain
    std::uint16_t parameter = 0;    // animation frame for most kinds
    float x = 0.0f, y = 0.0f;       // level pixels
    float vx = 0.0f, vy = 0.0f;     // pixels per frame
    std::uint16_t life = 0;         // frames left
    std::uint16_t stepCounter = 0;  // frames to the next animation step (kinds 1..6)
};

inline constexpr int kParticleCount = 300;

// Particle kinds.
inline constexpr std::uint16_t kParticleFree = 0;
inline constexpr std::uint16_t kParticleBubbleFirst = 1;  // 1..3 bubbles
inline constexpr std::uint16_t kParticleBubbleLast = 3;
inline constexpr std::uint16_t kParticleSparkFirst = 4;  // 4..6 short animations
inline constexpr std::uint16_t kParticleSparkLast = 6;
inline constexpr std::uint16_t kParticleStar = 100;
inline constexpr std::uint16_t kParticleExplosion8 = 253;  // explosion pieces of 8, 16, 32 px
inline constexpr std::uint16_t kParticleExplosion16 = 254;
inline constexpr std::uint16_t kParticleExplosion32 = 255;

extern std::array<Particle, kParticleCount> Particles;

// The first free record at (x, y), velocity (0, -1), life 150; none when all are in use.
Particle* SpawnParticle(int x, int y, int type, int parameter);
// Frees the first record whose type is below 128 and spawns an explosion piece at
// (x - s, y - s), s = 8, 16, 32 for kinds 253, 254, 255 (s = type otherwise), moving at
// (0, speed); a speed of 255 means -3 for kind 255 and -2 otherwise. Life 48. None when
// every record holds a type of 128 or more.
Particle* SpawnExplosionParticle(int x, int y, int type, int speed);
// A star (kind 100) at rest, life 72.
Particle* SpawnStarParticle(int x, int y);

// Clears the first n records (at most all of them).
void ResetParticles(int n);
void ClearParticles();
void ReleaseParticles();

// One frame: on frames whose counter AND 3 is 0 a random water cell of the current level
// emits a bubble; then every particle moves and follows the rule of its kind.
void UpdateParticles(std::uint32_t gameFrameCounter);
