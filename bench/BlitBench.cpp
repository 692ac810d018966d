// Full-screen 800 x 600 blits with and without colour key, a full-screen 50 % blend through
// the colour tables, and the game's own blend: a level element with an alpha channel over
// the whole 800 x 544 level picture (DrawElement, as the prerender draws such elements),
// each against a plain memcpy of the same 800 x 600 frame. The ratios are printed after
// the runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Engine/Bitmap.h"
#include "Engine/Graphics/Blending.h"
#include "game/Elements.h"
#include "platform/Surface.h"

namespace {

constexpr int kW = 800;
constexpr int kH = 600;

struct Frame {
    platform::SurfaceHost host;
    platform::Surface* dst = nullptr;
    platform::Surface* src = nullptr;
    Frame() {
        host.CreateSurface(kW, kH, platform::SurfaceKind::BackBuffer, &dst);
        host.CreateSurface(kW, kH, platform::SurfaceKind::Plain, &src);
        auto px = src->Pixels();
        for (std::size_t i = 0; i < px.size(); ++i) {
            // Every fourth pixel is the key, so the keyed path really branches.
            px[i] = (i % 4 == 0) ? 0xF81F : static_cast<std::uint16_t>(i * 2654435761u >> 16);
        }
        src->SetColorKey(0xF81F);
        BuildColorTables(0);
    }
};

Frame& TheFrame() {
    static Frame frame;
    return frame;
}

void BM_Memcpy(benchmark::State& state) {
    Frame& f = TheFrame();
    for (auto _ : state) {
        std::memcpy(f.dst->Pixels().data(), f.src->Pixels().data(), kW * kH * 2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kW * kH * 2);
}

void BM_Blit(benchmark::State& state) {
    Frame& f = TheFrame();
    for (auto _ : state) {
        f.dst->BltFast(0, 0, *f.src, nullptr, false);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kW * kH * 2);
}

void BM_BlitKeyed(benchmark::State& state) {
    Frame& f = TheFrame();
    for (auto _ : state) {
        f.dst->BltFast(0, 0, *f.src, nullptr, true);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kW * kH * 2);
}

// Destination and source mixed half and half per channel, as the software effects do.
void BlendHalf(std::uint16_t* dst, const std::uint16_t* src, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t a = Color16To32[dst[i]];
        const std::uint32_t b = Color16To32[src[i]];
        const std::uint32_t r = (((a >> 16) & 0xFF) + ((b >> 16) & 0xFF)) >> 1;
        const std::uint32_t g = (((a >> 8) & 0xFF) + ((b >> 8) & 0xFF)) >> 1;
        const std::uint32_t bl = ((a & 0xFF) + (b & 0xFF)) >> 1;
        dst[i] = static_cast<std::uint16_t>(RgbTo16Red[r] | RgbTo16Green[g] | RgbTo16Blue[bl]);
    }
}

void BM_Blend(benchmark::State& state) {
    Frame& f = TheFrame();
    for (auto _ : state) {
        BlendHalf(f.dst->Pixels().data(), f.src->Pixels().data(), kW * kH);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kW * kH * 2);
}

// A 32-bit element picture (blue, green, red, alpha) with every alpha from 0 to 255 over
// the whole level picture.
void BM_ElementAlpha(benchmark::State& state) {
    Frame& f = TheFrame();
    Bitmap picture;
    picture.Allocate(kW, 544, 32);
    auto* texels = reinterpret_cast<std::uint32_t*>(picture.pixels);
    for (std::size_t i = 0; i < static_cast<std::size_t>(kW) * 544; ++i) {
        texels[i] =
            static_cast<std::uint32_t>(i * 2654435761u) ^ static_cast<std::uint32_t>(i << 24);
    }
    DrawClipRect = ClipRect{};
    for (auto _ : state) {
        DrawElement(picture, 0, 0, f.dst->Pixels().data(), f.dst->Pitch(), 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kW * 544 * 2);
}

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_Blit);
BENCHMARK(BM_BlitKeyed);
BENCHMARK(BM_Blend);
BENCHMARK(BM_ElementAlpha);

// Collects the mean time per iteration of each run for the ratio lines.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const {
        auto t = [this](const char* name) {
            auto it = times_.find(name);
            return it == times_.end() ? 0.0 : it->second;
        };
        const double base = t("BM_Memcpy");
        if (base <= 0) {
            return;
        }
        std::printf("\nratio to memcpy of the same %d bytes:\n", kW * kH * 2);
        for (const char* name : {"BM_Blit", "BM_BlitKeyed", "BM_Blend", "BM_ElementAlpha"}) {
            std::printf("  %-14s %6.2f x\n", name, t(name) / base);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
