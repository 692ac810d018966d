/*
 * Pins the game's random generator to an exact sequence and guards its exclusive use. The first
 * tests compare Rand and RandomRange with known values and with the recurrence written out
 * independently. The last ones scan the production folders line by line for calls to the C
 * library's generators, using a small matcher that has its own test.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "Engine/Random.h"

namespace {

TEST(Random, FirstValuesAfterSeedOne) {
    SeedRand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Rand(), expected[i]) << "value " << i;
    }
}

TEST(Random, FollowsTheFormulaForOtherSeeds) {
    for (std::uint32_t seed : {0u, 12345u, 0xFFFFFFFFu, 1734567890u}) {
        SeedRand(seed);
        std::uint64_t state = seed;
        for (int i = 0; i < 100; ++i) {
            // 64-bit arithmetic with an explicit modulo repeats what a 32-bit state does by
            // wrapping. From seed 1 the state becomes 214013 + 2531011 = 2745024, and shifting
            // that right by 16 gives 41, the first value in the list above.
            state = (state * 214013u + 2531011u) % (1ull << 32);
            ASSERT_EQ(Rand(), static_cast<int>((state >> 16) & 0x7FFF)) << seed << " #" << i;
        }
    }
}

TEST(Random, RandomRange) {
    SeedRand(1);
    EXPECT_EQ(RandomRange(10, 20), 10 + 41 % 10);
    EXPECT_EQ(RandomRange(-5, 5), -5 + 18467 % 10);
    // An empty range gives its start and draws nothing.
    EXPECT_EQ(RandomRange(7, 7), 7);
    EXPECT_EQ(RandomRange(9, 3), 9);
    // The third value of the sequence, so just the two non-empty ranges have drawn.
    EXPECT_EQ(Rand(), 6334);
}

// Whether a line calls one of the C library's generators: the name stands alone (not part
// of a longer name, nor a member after "." or "->") and an opening parenthesis follows it.
bool CallsCLibraryGenerator(std::string_view line) {
    static constexpr std::string_view kNames[] = {
        "rand", "srand", "rand_r", "random", "srandom", "drand48", "erand48", "lrand48", "srand48"};
    const auto identifier = [](char c) {
        // The cast is needed because isalnum has undefined behaviour for negative values other
        // than EOF, which a plain char can hold.
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    };
    for (const std::string_view name : kNames) {
        for (std::size_t at = line.find(name); at != std::string_view::npos;
             at = line.find(name, at + 1)) {
            // Rejects the "rand" inside "operand" or "srand"; the latter is found under its own
            // entry in the list. A colon is not rejected, so "std::srand" counts as a call.
            if (at > 0 && (identifier(line[at - 1]) || line[at - 1] == '.' || line[at - 1] == '>'))
                continue;
            std::size_t next = at + name.size();
            // Rejects longer names, such as "rand" at the start of "rand_r". The loop goes on, as
            // a later place in the line may still match.
            if (next < line.size() && identifier(line[next]))
                continue;
            while (next < line.size() && (line[next] == ' ' || line[next] == '\t')) ++next;
            if (next < line.size() && line[next] == '(')
                return true;
        }
    }
    return false;
}

// Every random draw must come from the game's generator: no production source may call
// the C library's generators.
TEST(Random, TheScanFindsCallsOfTheCLibraryGeneratorOnly) {
    for (const char* line : {"x = rand();", "std::srand (7);", "int r = random( );",
                             "v = drand48();", "(rand_r(&seed))"})
        EXPECT_TRUE(CallsCLibraryGenerator(line)) << line;
    for (const char* line : {"x = Rand();", "operand(1);", "g.rand();", "p->random();",
                             "// rand is not used", "RandomRange(1, 2);", "srand48x(1);"})
        EXPECT_FALSE(CallsCLibraryGenerator(line)) << line;
}

TEST(Random, NoSourceUsesTheCLibraryGenerator) {
    const std::filesystem::path root = KR_SOURCE_DIR;
    int scanned = 0;
    // The tests folder is left out, since the sample lines above contain such calls on purpose.
    for (const char* folder :
         {"Engine", "game", "platform", "render3d", "arcade", "apps", "tools"}) {
        if (!std::filesystem::exists(root / folder)) {
            continue;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) {
                continue;
            }
            std::ifstream in(entry.path());
            std::string line;
            int number = 0;
            while (std::getline(in, line)) {
                ++number;
                EXPECT_FALSE(CallsCLibraryGenerator(line)) << entry.path() << ":" << number;
            }
            ++scanned;
        }
    }
    // Without this the test would pass when the root is wrong and no file is found.
    EXPECT_GT(scanned, 0);
}

}  // namespace
