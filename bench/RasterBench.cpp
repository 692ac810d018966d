// The software rasteriser on the work of a frame: the flames and coronas of a busy level
// and the full-screen lighting multiply, each beside a plain full-screen memcpy of the
// 800 x 600 back buffer. "vs_memcpy" is the time of one frame's work over one memcpy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/FrameRatio.h"
#include "platform/Raster.h"

namespace {

using platform::BlendFactor;
using platform::PixelFormat16;
using platform::RasterState;
using platform::TextureOp;
using platform::TLVertex;

constexpr int kWidth = 800, kHeight = 600;

using benchframe::MemcpySeconds;
using benchframe::RunTimed;

// Appends four corners in the order top left, top right, bottom left, bottom right. c0 colours the
// top left and bottom right corners, c1 the other two.
void AddQuad(std::vector<TLVertex>& v, std::vector<std::uint16_t>& idx, float x0, float y0,
             float x1, float y1, std::uint32_t c0, std::uint32_t c1, float u0, float v0, float u1,
             float v1) {
    // Indices are relative to the vertices already in v, so several quads can share one list and
    // one draw call. The second quad starts at base 4. The 16-bit index limits a list to 65536
    // vertices.
    const auto base = static_cast<std::uint16_t>(v.size());
    v.push_back({x0, y0, 1, 0.5f, c0, u0, v0});
    v.push_back({x1, y0, 1, 0.5f, c1, u1, v0});
    v.push_back({x0, y1, 1, 0.5f, c1, u0, v1});
    v.push_back({x1, y1, 1, 0.5f, c0, u1, v1});
    // Both triangles run the same way round and share the edge from top right to bottom left.
    for (int i : {0, 1, 2, 1, 3, 2}) {
        idx.push_back(static_cast<std::uint16_t>(base + i));
    }
}

struct Frame {
    // Must stay declared before target, which takes its pointer from this vector during
    // initialisation. A copied Frame would still point at the first one's pixels.
    std::vector<std::uint16_t> back = std::vector<std::uint16_t>(kWidth * kHeight, 0x4208);
    platform::RasterTarget target{back.data(), kWidth, kWidth, kHeight, PixelFormat16::Rgb565};
};

using Draw = int (*)(const platform::RasterTarget&, const RasterState&, std::span<const TLVertex>,
                     std::span<const std::uint16_t>);

// Flames and coronas of a level: `count` of each (32 fills both tables).
void Effects(benchmark::State& state, Draw draw) {
    const int count = static_cast<int>(state.range(0));
    std::vector<std::uint16_t> fire(64 * 64), corona(256 * 256);
    for (std::size_t i = 0; i < fire.size(); ++i) {
        // Keeps bits 16 to 31 of the product, a repeatable scatter of texel values: i = 1 gives
        // 0x9E37.
        fire[i] = static_cast<std::uint16_t>(i * 2654435761u >> 16);
    }
    for (std::size_t i = 0; i < corona.size(); ++i) {
        // The factor is odd, so the 65536 texels take each 16-bit value exactly once.
        corona[i] = static_cast<std::uint16_t>(i * 40503u);
    }
    const platform::RasterTexture fireTexture{fire.data(), 64, 64, 64, PixelFormat16::Rgb565};
    const platform::RasterTexture coronaTexture{corona.data(), 256, 256, 256,
                                                PixelFormat16::Rgb565};
    std::vector<TLVertex> cv, fv;
    std::vector<std::uint16_t> ci, fi;
    const int halfSizes[3] = {16, 48, 32};
    for (int i = 0; i < count; ++i) {
        // Spreads the centres over x 40 to 759 and y 80 to 519. For i = 8 that is (96, 128) with
        // half size 32, so the corona covers 64 to 128 by 96 to 160. Up to 32 of each, no quad
        // crosses the frame's edge.
        const float x = 40.0f + (i * 97) % 720, y = 80.0f + (i * 61) % 440;
        const float h = static_cast<float>(halfSizes[i % 3]);
        AddQuad(cv, ci, x - h, y - h, x + h, y + h, 0xFFC08040, 0xFFC08040, 0, 0, 0.5f, 0.5f);
        // The flame stands on y and rises 64 pixels. Its v ends at 0.96875, which is row 62 of 64.
        AddQuad(fv, fi, x - 32, y - 64, x + 32, y, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 1, 0.96875f);
    }
    RasterState coronaState, flameState;
    coronaState.texture = &coronaTexture;
    // One and One add the texel colour to what the frame already holds.
    coronaState.srcBlend = coronaState.dstBlend = BlendFactor::One;
    flameState.texture = &fireTexture;
    flameState.colorOp = TextureOp::Modulate4x;
    flameState.srcBlend = flameState.dstBlend = BlendFactor::One;
    Frame frame;
    // Setup stays outside the timed body. The frame is not reset, so each iteration draws over the
    // result of the last.
    RunTimed(state, [&] {
        draw(frame.target, coronaState, cv, ci);
        draw(frame.target, flameState, fv, fi);
        benchmark::ClobberMemory();
    });
}

// The lighting pass: a grid of Gouraud quads over the 800 x 544 playfield multiplying the
// picture (cell size from the range: 16 for normal detail, 8 for high).
void LightMultiply(benchmark::State& state, Draw draw) {
    const int cell = static_cast<int>(state.range(0));
    std::vector<TLVertex> v;
    std::vector<std::uint16_t> idx;
    std::vector<TLVertex> grid;
    // The cell size must divide both 800 and 544 for the grid to cover the playfield: 16 gives 50
    // x 34 cells, 8 gives 100 x 68.
    const int cols = 800 / cell, rows = 544 / cell;
    // Both loops include the end value, as a grid has one more vertex than cells each way. At cell
    // size 8 that is 101 x 69 = 6969 vertices, well within 16-bit indices.
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= cols; ++i) {
            // Ranges from 64 to 253, so it fits the byte each colour channel gets below.
            const std::uint32_t level = 0x40u + static_cast<std::uint32_t>((i * 7 + j * 13) % 190);
            grid.push_back({static_cast<float>(i * cell), static_cast<float>(j * cell), 1, 0.5f,
                            0xFF000000u | level << 16 | level << 8 | level, 0, 0});
        }
    }
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < cols; ++i) {
            // A row holds cols + 1 vertices. With 50 columns, cell (2, 1) has tl = 53 and the
            // triangles 53, 54, 104 and 54, 105, 104. Neighbouring cells share vertices.
            const int tl = j * (cols + 1) + i;
            for (int k : {tl, tl + 1, tl + cols + 1, tl + 1, tl + cols + 2, tl + cols + 1}) {
                idx.push_back(static_cast<std::uint16_t>(k));
            }
        }
    }
    RasterState multiply;
    // The source is scaled by the frame's colour and the old pixel's own term is dropped, leaving
    // the product of the two.
    multiply.srcBlend = BlendFactor::DestColor;
    multiply.dstBlend = BlendFactor::Zero;
    Frame frame;
    RunTimed(state, [&] {
        draw(frame.target, multiply, grid, idx);
        benchmark::ClobberMemory();
    });
}

// Runs the yardstick's own copy through RunTimed, so its "vs_memcpy" should come out near 1. A
// value far from that means the run was too noisy to compare ratios.
void Memcpy(benchmark::State& state) {
    std::vector<std::uint16_t> a(kWidth * kHeight, 0x1234), b(kWidth * kHeight);
    RunTimed(state, [&] {
        std::memcpy(b.data(), a.data(), a.size() * 2);
        // Nothing reads b, so without these two calls the compiler could drop the copy.
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 2);
}

BENCHMARK(Memcpy);
// The same scene goes through both rasterisers, so rows with equal arguments compare directly.
BENCHMARK_CAPTURE(Effects, stepping, &platform::DrawIndexedTriangles)->Arg(8)->Arg(32);
BENCHMARK_CAPTURE(Effects, reference, &platform::DrawIndexedTrianglesReference)->Arg(8)->Arg(32);
BENCHMARK_CAPTURE(LightMultiply, stepping, &platform::DrawIndexedTriangles)->Arg(16)->Arg(8);
BENCHMARK_CAPTURE(LightMultiply, reference, &platform::DrawIndexedTrianglesReference)
    ->Arg(16)
    ->Arg(8);

}  // namespace

BENCHMARK_MAIN();
