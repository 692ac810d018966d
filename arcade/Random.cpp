#include "arcade/Random.h"

std::int32_t RandomSeed = 0;

namespace {
std::uint32_t runtimeState = 1;  // unseeded, it runs as if seeded with 1, like the C library's
}

int NextRandom() {
    // In 64 bits: a state set from outside cannot overflow the step.
    RandomSeed =
        static_cast<std::int32_t>((static_cast<std::int64_t>(RandomSeed) * 201 + 11) % 32767);
    return RandomSeed;
}

int RandomBelow(int n) {
    if (n == 0) {
        return 0;
    }
    return NextRandom() % n;
}

void SeedRuntimeRand(std::uint32_t seed) {
    runtimeState = seed;
}

int RuntimeRand() {
    runtimeState = runtimeState * 214013u + 2531011u;
    return static_cast<int>((runtimeState >> 16) & 0x7FFF);
}
