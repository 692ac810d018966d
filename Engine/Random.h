#pragma once
// The game's random numbers: one linear congruential generator (state x 214013 + 2531011,
// result bits 16..30, 0..32767), seeded once at engine start-up from the calendar time in
// seconds. Every random draw of the game goes through Rand, never through the C library,
// so a seeded run repeats exactly. One global state: window thread only.
#include <cstdint>

inline constexpr int kRandMax = 0x7FFF;

// Sets the generator's state.
void SeedRand(std::uint32_t seed);
// The next value, 0..32767.
int Rand();
// a + Rand() mod (b - a); a when b <= a (the range is empty).
int RandomRange(int a, int b);
