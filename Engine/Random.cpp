/*
 * Advances one shared state per draw, so the order of calls decides the values.
 */
#include "Engine/Random.h"

namespace {

std::uint32_t randState = 1;  // the runtime's state before any seeding

}  // namespace

void SeedRand(std::uint32_t seed) {
    randState = seed;
}

int Rand() {
    // State 1 becomes 2745024, which gives 41.
    randState = randState * 214013u + 2531011u;
    return static_cast<int>((randState >> 16) & 0x7FFFu);
}

int RandomRange(int a, int b) {
    if (b <= a) {
        return a;
    }
    return a + Rand() % (b - a);
}
