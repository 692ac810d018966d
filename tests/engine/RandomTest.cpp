#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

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
    EXPECT_EQ(Rand(), 6334);
}

// Every random draw must come from the game's generator: no production source may call
// the C library's generators.
TEST(Random, NoSourceUsesTheCLibraryGenerator) {
    const std::regex call(R"((^|[^A-Za-z0-9_.>])(s?rand|rand_r|s?random|[dels]rand48)\s*\()");
    const std::filesystem::path root = KR_SOURCE_DIR;
    int scanned = 0;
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
                EXPECT_FALSE(std::regex_search(line, call)) << entry.path() << ":" << number;
            }
            ++scanned;
        }
    }
    EXPECT_GT(scanned, 0);
}

}  // namespace
