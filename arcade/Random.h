#pragma once
// The arcade game's two random generators, both its own so that a run can be repeated.
//
// The small generator of explosions and their debris starts from 0 in every run and is
// never seeded: each step is seed = (seed x 201 + 11) mod 32767, values 0 .. 32766; from 0
// it runs 11, 2222, 20662, ... and repeats after 150 steps.
//
// Every other random choice goes through the runtime generator, which stands in for the C
// library's generator with the same sequence: state x 214013 + 2531011, result bits
// 16 .. 30 (0 .. 32767), seeded once at start-up from the millisecond clock.
//
// One game thread uses both; nothing is locked.
#include <cstdint>

// The small generator's state; 0 at start.
extern std::int32_t RandomSeed;

// Steps RandomSeed and returns it.
int NextRandom();
// 0 when n is 0 (without a step); otherwise NextRandom() mod n, 0 .. n - 1.
int RandomBelow(int n);

inline constexpr int kRuntimeRandMax = 0x7FFF;

// Sets the runtime generator's state.
void SeedRuntimeRand(std::uint32_t seed);
// The runtime generator's next value, 0 .. 32767.
int RuntimeRand();
