#pragma once
// The yardstick of the drawing benchmarks: one plain memcpy of an 800 x 600 x 2-byte frame,
// measured in the same run. RunTimed reports a benchmark's time per iteration over it as
// the counter "vs_memcpy".
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace benchframe {

inline double MemcpySeconds() {
    static const double seconds = [] {
        std::vector<std::uint16_t> a(800 * 600, 0x1234), b(800 * 600);
        const int rounds = 400;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i) {
            std::memcpy(b.data(), a.data(), a.size() * 2);
            benchmark::DoNotOptimize(b.data());
            benchmark::ClobberMemory();
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
               rounds;
    }();
    return seconds;
}

inline void RunTimed(benchmark::State& state, auto&& body) {
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["vs_memcpy"] = total / static_cast<double>(state.iterations()) / MemcpySeconds();
}

}  // namespace benchframe
