/*
 * Keeps a grid of light colours over the 800 x 544 playfield and changes the picture's brightness
 * by it. Static light is built from the ambient colour, then the level's lights with shadows, then
 * a blur, and is kept until the next rebuild. In hardware a frame adds the short-lived dynamic
 * lights in a second array, writes the sums into a vertex buffer and multiplies the picture by
 * them. The software path lights the 16-bit pixels cell by cell from the static array alone.
 * CreateLightGrid settles which path runs and has to come before any rebuild.
 */
#include "game/Lighting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Engine/Flames.h"
#include "Engine/Graphics/Blending.h"
#include "Engine/Graphics/Graphics.h"
#include "Engine/Log.h"
#include "game/Config.h"
#include "game/Elements.h"
#include "platform/RasterDevice.h"

LightGridRecord LightGrid;
// Slot 0 stays unused: both the search for a free slot and the accumulation start at 1.
std::array<DynamicLightSlot, kDynamicLightSlots> DynamicLights{};

namespace {

constexpr int kPlayfieldWidth = 800;
constexpr int kPlayfieldHeight = 544;
constexpr int kCellPixels = 16;  // the level's collision cells
// Distance in pixels between two tests along a line, a quarter of a cell. A line that cuts less
// than 4 pixels off a cell's corner can therefore pass unnoticed.
constexpr int kLineStep = 4;
constexpr int kChildAmbientBoost = 50;
constexpr int kFlameLightRadius = 64;
constexpr std::size_t kMaxIndexedVertices = 65536;  // the index list holds 16-bit indices

int Cap255(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, 255));
}

platform::RasterDraw* LightingDevice() {
    if (!Direct3DReady || !D3DDevice)
        return nullptr;
    return platform::AsRasterDraw(D3DDevice);
}

// Narrows the steps [first, end) of a line walk to those whose point along one axis,
// origin + trunc(k x 4 x d / length), can lie in 0..size - 1. The truncation moves a point
// by less than one pixel, so the real line is clipped to -1..size + 1.
void ClipLineSteps(std::int64_t origin, std::int64_t d, std::int64_t length, std::int64_t size,
                   std::int64_t& first, std::int64_t& end) {
    // An empty range has to leave here, because the clamps below need first <= end.
    if (first >= end)
        return;
    // The point does not move along this axis, so either the whole range stays or none of it. This
    // also keeps d = 0 out of the division below.
    if (d == 0) {
        if (origin < 0 || origin >= size)
            end = first;
        return;
    }
    // Steps per pixel along this axis, the inverse of origin + k x 4 x d / length. For origin
    // -400, d 800, length 800 and size 800 it is 0.25, so lo is 99.75 and hi 300.25; a range of
    // 0..200 shrinks to 99..200. Step 99 still lies at -4, which is why the caller tests each
    // point again.
    const double perPixel = static_cast<double>(length) / (static_cast<double>(kLineStep) * d);
    double lo = static_cast<double>(-1 - origin) * perPixel;
    double hi = static_cast<double>(size + 1 - origin) * perPixel;
    // A negative d walks from the far side, which turns the two bounds round.
    if (lo > hi)
        std::swap(lo, hi);
    // Clamping before the conversion keeps huge values from overflowing the 64-bit integers.
    const double from =
        std::floor(std::clamp(lo, static_cast<double>(first), static_cast<double>(end)));
    const double to =
        std::ceil(std::clamp(hi, static_cast<double>(first), static_cast<double>(end)));
    first = std::max(first, static_cast<std::int64_t>(from));
    end = std::min(end, static_cast<std::int64_t>(to) + 1);
}

// One light into the vertices around it.
template <class Slot>
void AccumulateOne(const Slot& light, std::span<LightColour> colours, bool shadows) {
    const LightGridRecord& g = LightGrid;
    const std::int64_t c = g.cellSize;
    const std::int64_t r = light.radius;
    if (r <= 0 || c <= 0)
        return;
    const std::int64_t x = light.x, y = light.y;
    // The box of grid points the radius can reach, with the end exclusive. For x 100, radius 64
    // and cells of 16 it is columns 1 to 10; points in it that are too far away drop out by their
    // weight.
    const std::int64_t firstColumn = std::max<std::int64_t>(0, (x - r) / c - 1);
    const std::int64_t endColumn = std::min<std::int64_t>(g.vertexColumns, (x + r) / c + 1);
    const std::int64_t firstRow = std::max<std::int64_t>(0, (y - r) / c - 1);
    const std::int64_t endRow = std::min<std::int64_t>(g.vertexRows, (y + r) / c + 1);
    // In hardware the points are cell corners, where the vertices stand. In software one colour
    // fills a whole cell, so it is sampled at the cell's centre.
    const std::int64_t offset = g.hardware ? 0 : c / 2;
    for (std::int64_t row = firstRow; row < endRow; ++row) {
        for (std::int64_t column = firstColumn; column < endColumn; ++column) {
            const std::size_t index = static_cast<std::size_t>(row * g.vertexColumns + column);
            if (index >= colours.size())
                continue;
            const std::int64_t px = column * c + offset, py = row * c + offset;
            // The line runs from the grid point to the light, so a point that itself lies in a
            // solid cell gets no light.
            if (shadows && IsLineBlocked(static_cast<int>(px), static_cast<int>(py),
                                         static_cast<int>(x), static_cast<int>(y)))
                continue;
            const double dx = static_cast<double>(px - x), dy = static_cast<double>(py - y);
            // Light falls off linearly: at distance 16 of radius 64 the weight is 0.75, so red 200
            // adds 150. At the radius and beyond nothing is added.
            const double w = 1.0 - std::sqrt(dx * dx + dy * dy) / static_cast<double>(r);
            if (w <= 0.0)
                continue;
            LightColour& v = colours[index];
            // Capping after each light keeps the sums within 0..255 however many lights overlap.
            v.red = Cap255(v.red + static_cast<std::int64_t>(light.red * w));
            v.green = Cap255(v.green + static_cast<std::int64_t>(light.green * w));
            v.blue = Cap255(v.blue + static_cast<std::int64_t>(light.blue * w));
        }
    }
}

template <class Slot>
void AccumulateAll(std::span<const Slot> slots, std::span<LightColour> colours, int count,
                   bool shadows) {
    // The count is a slot limit, not a number of lights: free slots in between are skipped, and it
    // is held to the size of the table.
    const int n = std::min(count, static_cast<int>(slots.size()));
    for (int i = 1; i < n; ++i)
        if (slots[static_cast<std::size_t>(i)].inUse)
            AccumulateOne(slots[static_cast<std::size_t>(i)], colours, shadows);
}

// Two triangles per cell, the diagonal alternating like a chessboard.
void BuildIndexList(LightGridRecord& g) {
    g.indices.clear();
    g.indices.reserve(static_cast<std::size_t>(g.columns) * static_cast<std::size_t>(g.rows) * 6);
    for (int row = 0; row < g.rows; ++row) {
        for (int column = 0; column < g.columns; ++column) {
            // The narrowing to 16 bits loses nothing because CreateVertexBuffer has already
            // refused grids of more than 65536 vertices; it has to run before this. With 51
            // vertices a row, the first cell has corners 0, 1, 51 and 52.
            const auto tl = static_cast<std::uint16_t>(row * g.vertexColumns + column);
            const auto tr = static_cast<std::uint16_t>(tl + 1);
            const auto bl = static_cast<std::uint16_t>(tl + g.vertexColumns);
            const auto br = static_cast<std::uint16_t>(bl + 1);
            // Odd cells are cut from top right to bottom left, even ones from top left to bottom
            // right. Each triangle is listed clockwise on the screen, and a new one should keep
            // that winding.
            if ((column + row) % 2 == 1)
                g.indices.insert(g.indices.end(), {tl, tr, bl, tr, br, bl});
            else
                g.indices.insert(g.indices.end(), {tl, br, bl, tl, tr, br});
        }
    }
}

bool CreateVertexBuffer(LightGridRecord& g) {
    // Cells of 16 need 51 x 35 = 1785 vertices and pass, while cells of 1 need 801 x 545 = 436545
    // and are refused, which sends the caller to the software path.
    if (!LightingDevice() || static_cast<std::size_t>(g.VertexCount()) > kMaxIndexedVertices)
        return false;
    g.vertices = std::make_unique<platform::VertexBuffer>(g.VertexCount());
    platform::TLVertex* v = g.vertices->Lock();
    if (!v) {
        g.vertices.reset();
        return false;
    }
    for (int row = 0; row < g.vertexRows; ++row) {
        for (int column = 0; column < g.vertexColumns; ++column) {
            platform::TLVertex& vertex = v[row * g.vertexColumns + column];
            // Positions, depth and rhw are written just once here; UpdateLightVertices later
            // replaces the diffuse colour alone.
            vertex.x = static_cast<float>(column * g.cellSize);
            vertex.y = static_cast<float>(row * g.cellSize);
            vertex.z = 1.0f;
            vertex.rhw = 0.5f;
            vertex.diffuse = 0xFF000000u;
        }
    }
    g.vertices->Unlock();
    return true;
}

}  // namespace

int CreateLightGrid(int cellSize, int hardware) {
    FreeLightGrid();
    DynamicLights.fill(DynamicLightSlot{});
    if (cellSize < 1) {
        LogPrint("Light grid cell size %d is not usable\n", cellSize);
        return 0;
    }
    LightGridRecord& g = LightGrid;
    g.cellSize = cellSize;
    // The wish is stored apart from the result in g.hardware, so that a grid which fell back to
    // software tries hardware again when the window is next activated.
    g.requestedHardware = hardware;
    // The division rounds down: cells of 16 give 50 x 34, while cells of 24 give 33 columns that
    // cover 792 of the 800 pixels. There is one more vertex than cells each way, to close the
    // right and bottom edges.
    g.columns = kPlayfieldWidth / cellSize;
    g.rows = kPlayfieldHeight / cellSize;
    g.vertexColumns = g.columns + 1;
    g.vertexRows = g.rows + 1;
    g.colours.assign(static_cast<std::size_t>(g.VertexCount()), LightColour{});
    g.dynamicColours.assign(static_cast<std::size_t>(g.VertexCount()), LightColour{});
    g.hardware = hardware ? 1 : 0;
    if (!g.hardware)
        return 1;
    if (!CreateVertexBuffer(g)) {
        // Falling back still counts as success. The flag has to be cleared, since
        // ApplyLightSoftware does nothing while it is set.
        LogPrint("Light grid drawn in software: no vertex buffer\n");
        g.hardware = 0;
        return 1;
    }
    BuildIndexList(g);
    return 1;
}

void FreeLightGrid() {
    // The cell size and the requested mode are kept, because ActivateLighting builds the grid
    // again from them. The hardware flag is kept too, so the drawing code tests the vertex buffer
    // as well.
    LightGridRecord& g = LightGrid;
    g.colours = {};
    g.dynamicColours = {};
    g.indices = {};
    g.vertices.reset();
}

void ActivateLighting(int active) {
    if (!active) {
        FreeLightGrid();
        return;
    }
    // No grid was ever set up, so there is nothing to bring back.
    if (LightGrid.cellSize < 1)
        return;
    // The new grid starts out black, so the static light has to be worked out again after it.
    // Dynamic lights that were still burning are cleared along with it.
    CreateLightGrid(LightGrid.cellSize, LightGrid.requestedHardware);
    RebuildStaticLighting();
}

int AddStaticLight(int x, int y, int radius, std::uint32_t colour) {
    // The grid is not touched here; the light shows after the next RebuildStaticLighting. Without
    // a level the result is 0, the same as "no slot".
    return CurrentLevel ? CurrentLevel->AddStaticLight(x, y, radius, colour) : 0;
}

void AddDynamicLight(int x, int y, int radius, std::uint32_t colour, int frames) {
    // A black light adds nothing, and one without a reach would be divided by.
    if ((colour & 0xFFFFFF) == 0 || radius <= 0)
        return;
    // At least one frame, as the count is divided by below.
    frames = std::max(frames, 1);
    for (int i = 1; i < kDynamicLightSlots; ++i) {
        DynamicLightSlot& l = DynamicLights[static_cast<std::size_t>(i)];
        if (l.inUse)
            continue;
        l = DynamicLightSlot{};
        l.inUse = 1;
        l.red = static_cast<int>((colour >> 16) & 0xFF);
        l.green = static_cast<int>((colour >> 8) & 0xFF);
        l.blue = static_cast<int>(colour & 0xFF);
        l.radius = radius;
        l.x = x;
        l.y = y;
        l.framesLeft = frames;
        // Rounded down, so the radius stays above zero for as long as the light burns: radius 64
        // over 10 frames loses 6 a frame and is 10 in the last one. Radius 5 over 10 frames loses
        // nothing and goes out at full size. When no slot is free the light is dropped.
        l.shrink = radius / frames;
        return;
    }
}

void AccumulateLights(std::span<const LightSlot> slots, std::span<LightColour> colours, int count,
                      bool shadows) {
    AccumulateAll(slots, colours, count, shadows);
}

void AccumulateLights(std::span<const DynamicLightSlot> slots, std::span<LightColour> colours,
                      int count, bool shadows) {
    AccumulateAll(slots, colours, count, shadows);
}

bool IsLineBlocked(int x0, int y0, int x1, int y1) {
    if (!CurrentLevel)
        return false;
    const std::int64_t dx = std::int64_t{x1} - x0, dy = std::int64_t{y1} - y0;
    const auto ddx = static_cast<double>(dx), ddy = static_cast<double>(dy);
    // The rounded-up step count tests the start but not the end: length 10 gives 3 steps, at 0, 4
    // and 8 pixels. Two equal points give length 0 and no steps, so the divisions by length below
    // are not reached.
    const auto length = static_cast<std::int64_t>(std::sqrt(ddx * ddx + ddy * ddy));
    // Only the steps inside the grid can be blocked, so the walk is clipped to them: a light
    // far outside the playfield costs no more than one inside it.
    std::int64_t first = 0, end = (length + kLineStep - 1) / kLineStep;
    // Each call narrows the range left by the one before, so what remains can lie inside the grid
    // on both axes.
    ClipLineSteps(x0, dx, length, std::int64_t{kGridColumns} * kCellPixels, first, end);
    ClipLineSteps(y0, dy, length, std::int64_t{kGridRows} * kCellPixels, first, end);
    for (std::int64_t k = first; k < end; ++k) {
        // The products reach past 64 bits for lines across the whole int range.
        const auto px = static_cast<std::int64_t>(x0 + __int128{k} * kLineStep * dx / length);
        const auto py = static_cast<std::int64_t>(y0 + __int128{k} * kLineStep * dy / length);
        // The clipping is loose by a step or so at each end, hence this exact test before the cell
        // is read.
        if (px < 0 || py < 0 || px >= std::int64_t{kGridColumns} * kCellPixels ||
            py >= std::int64_t{kGridRows} * kCellPixels)
            continue;
        // GetCell takes the row first, then the column.
        const LevelCell cell = CurrentLevel->GetCell(static_cast<int>(py / kCellPixels),
                                                     static_cast<int>(px / kCellPixels));
        if (cell.flags & kCellSolid)
            return true;
    }
    return false;
}

void BlurLightGrid(std::span<LightColour> colours) {
    const LightGridRecord& g = LightGrid;
    const int w = g.vertexColumns, h = g.vertexRows;
    // An array smaller than the grid is left as it is rather than read past its end.
    if (static_cast<std::size_t>(w) * static_cast<std::size_t>(h) > colours.size())
        return;
    // The means are taken from a copy; in place, values already blurred would flow into their
    // right and lower neighbours.
    const std::vector<LightColour> copy(colours.begin(), colours.end());
    // The outermost points lack some of their eight neighbours and keep their colour. Inside, a
    // single point of 90 among zeros becomes a 3 x 3 patch of 10.
    for (int row = 1; row < h - 1; ++row) {
        for (int column = 1; column < w - 1; ++column) {
            LightColour sum;
            for (int j = -1; j <= 1; ++j) {
                for (int i = -1; i <= 1; ++i) {
                    const LightColour& v =
                        copy[static_cast<std::size_t>((row + j) * w + column + i)];
                    sum.red += v.red;
                    sum.green += v.green;
                    sum.blue += v.blue;
                }
            }
            colours[static_cast<std::size_t>(row * w + column)] = {sum.red / 9, sum.green / 9,
                                                                   sum.blue / 9};
        }
    }
}

void RebuildStaticLighting() {
    if (!CurrentLevel || !LightGrid.Ready())
        return;
    const Level& level = *CurrentLevel;
    const int boost = Settings.ChildMode ? kChildAmbientBoost : 0;
    const LightColour ambient{Cap255(level.ambientRed + boost), Cap255(level.ambientGreen + boost),
                              Cap255(level.ambientBlue + boost)};
    // The fill wipes the previous result, so a rebuild can be repeated without adding light twice.
    // The lights go on top of the ambient colour, and the blur comes last to soften their shadow
    // edges.
    std::fill(LightGrid.colours.begin(), LightGrid.colours.end(), ambient);
    AccumulateLights(std::span<const LightSlot>(level.lights), LightGrid.colours, kLevelLightSlots,
                     true);
    BlurLightGrid(LightGrid.colours);
}

void SetupLevelLights() {
    // Coronas and flames are added anew below, so the old ones go first, even when there is no
    // level.
    ClearEffectTables();
    if (CurrentLevel) {
        Level& level = *CurrentLevel;
        // The flame lights of an earlier set-up of this level go first.
        for (LightSlot& l : level.lights)
            if (l.inUse && l.reserved == kFlameLightMark)
                l = LightSlot{};
        for (int i = 1; i < kLevelLightSlots; ++i) {
            // A copy, because the loop adds lights to the same table. An added light can land in a
            // slot still to come, and its mark makes the loop pass over it.
            const LightSlot l = level.lights[static_cast<std::size_t>(i)];
            if (!l.inUse || l.reserved == kFlameLightMark)
                continue;
            // The light's own colour as opaque ARGB. Pulsing coronas use it, while the small and
            // large ones take theirs from the parameter field.
            const std::uint32_t own = 0xFF000000u | static_cast<std::uint32_t>(l.red & 0xFF) << 16 |
                                      static_cast<std::uint32_t>(l.green & 0xFF) << 8 |
                                      static_cast<std::uint32_t>(l.blue & 0xFF);
            FlameSize flame{};
            switch (l.type) {
                case kLightCoronaSmall:
                case kLightCoronaLarge:
                    AddCorona(l.x, l.y, static_cast<std::uint32_t>(l.parameter), l.type);
                    // Inside the switch this goes on to the next light, so a corona does not reach
                    // the flame code below.
                    continue;
                case kLightCoronaPulsing:
                    AddCorona(l.x, l.y, own, l.type);
                    continue;
                // A flame quad spans twice its half width and twice its height: 32 x 32,
                // 16 x 32 and 4 x 16 pixels.
                case kLightFlameLarge:
                    flame = {16, 16};
                    break;
                case kLightFlameNarrow:
                    flame = {8, 16};
                    break;
                case kLightFlameSmall:
                    flame = {2, 8};
                    break;
                default:
                    continue;
            }
            AddFlame(l.x, l.y, flame);
            // A flame also lights its surroundings in white with radius 64. When the level has no
            // free slot the result is 0 and the flame burns without a light.
            if (const int slot = level.AddStaticLight(l.x, l.y, kFlameLightRadius, 0xFFFFFF))
                level.lights[static_cast<std::size_t>(slot)].reserved = kFlameLightMark;
        }
    }
    // This has to follow the loop, so that the flame lights just added are part of the static
    // light.
    RebuildStaticLighting();
    DynamicLights.fill(DynamicLightSlot{});
}

namespace {

// Sixteen pixels a step: one AVX2 register, or two SSE2 ones.
using Pixels16 = std::uint16_t __attribute__((vector_size(32)));
using Mask16 = std::int16_t __attribute__((vector_size(32)));
// The 32-byte vectors pass only between helpers of this file that are always inlined, so
// the calling convention for them never matters.
#pragma GCC diagnostic ignored "-Wpsabi"

[[gnu::always_inline]] inline Pixels16 Min16(const Pixels16& a, std::uint16_t limit) {
    // The comparison gives all ones in lanes above the limit and zeros elsewhere, so the mask
    // picks between limit and value: with limit 255, lanes of 300 and 20 become 255 and 20.
    const Pixels16 over = reinterpret_cast<Pixels16>(static_cast<Mask16>(a > limit));
    return (a & ~over) | (over & limit);
}

// One channel of a pixel lit by a light value l (0..255), the way the colour tables give
// it: the channel widens to 8 bits with zero low bits (value x 2^(8 - bits)), is lit, and
// keeps its top `bits` bits. Worked out on the narrow value: multiply gives v l >> 8,
// double gives min(max, v l >> 7), add gives min(255, wide + l) >> (8 - bits). Works on
// single values and on sixteen at a time.
template <int Mode, class V>
[[gnu::always_inline]] inline V LightChannel(const V& v, const V& l, int bits) {
    const int shift = 8 - bits;
    const auto max = static_cast<std::uint16_t>((1 << bits) - 1);
    if constexpr (Mode == kLightModeMultiply) {
        // The 5-bit value 20 under light 128 gives 2560 >> 8 = 10. Lanes cannot overflow, as the
        // largest product is 63 x 255 = 16065. Full light 255 still dims a little: 31 becomes 30.
        return static_cast<V>((v * l) >> 8);
    } else if constexpr (Mode == kLightModeDouble) {
        // Light 128 leaves a channel as it is: 20 x 128 >> 7 = 20. Light 255 gives 39, which is
        // cut to 31 so that it does not spill into the next channel's bits.
        const V doubled = static_cast<V>((v * l) >> 7);
        if constexpr (std::is_integral_v<V>) {
            return std::min<V>(doubled, max);
        } else {
            return Min16(doubled, max);
        }
    } else {
        // The 5-bit value 20 widens to 160; light 40 makes it 200, which is 25 again in 5 bits.
        // Light 128 would make 288, held at 255, which gives 31.
        const V wide = static_cast<V>((v << shift) + l);
        if constexpr (std::is_integral_v<V>) {
            return static_cast<V>(std::min<V>(wide, 255) >> shift);
        } else {
            return Min16(wide, 255) >> shift;
        }
    }
}

// One run of pixels, each under the light given beside it.
template <int Mode, bool Format555>
[[gnu::always_inline]] inline void LightRun(std::uint16_t* line, int n, const std::uint16_t* lr,
                                            const std::uint16_t* lg, const std::uint16_t* lb) {
    constexpr int kRedShift = Format555 ? 10 : 11;
    constexpr int kGreenBits = Format555 ? 5 : 6;
    constexpr std::uint16_t kGreenMask = (1 << kGreenBits) - 1;
    int x = 0;
    // Whole groups of sixteen first; the loop below takes the rest, so a run of 40 pixels is two
    // groups and 8 single ones. Both loops have to use the same arithmetic, or a seam would show
    // where they meet.
    for (; x + 16 <= n; x += 16) {
        Pixels16 p, r, g, b;
        // Copying through memcpy allows any alignment, as a run may start at any pixel of the row.
        std::memcpy(&p, line + x, sizeof p);
        std::memcpy(&r, lr + x, sizeof r);
        std::memcpy(&g, lg + x, sizeof g);
        std::memcpy(&b, lb + x, sizeof b);
        r = LightChannel<Mode>(Pixels16((p >> kRedShift) & 31), r, 5);
        g = LightChannel<Mode>(Pixels16((p >> 5) & kGreenMask), g, kGreenBits);
        b = LightChannel<Mode>(Pixels16(p & 31), b, 5);
        // The fields are rejoined without masking, which relies on LightChannel keeping each
        // channel within its bits.
        p = (r << kRedShift) | (g << 5) | b;
        std::memcpy(line + x, &p, sizeof p);
    }
    for (; x < n; ++x) {
        const std::uint16_t p = line[x];
        const auto r =
            LightChannel<Mode>(static_cast<std::uint16_t>((p >> kRedShift) & 31), lr[x], 5);
        const auto g = LightChannel<Mode>(static_cast<std::uint16_t>((p >> 5) & kGreenMask), lg[x],
                                          kGreenBits);
        const auto b = LightChannel<Mode>(static_cast<std::uint16_t>(p & 31), lb[x], 5);
        line[x] = static_cast<std::uint16_t>((r << kRedShift) | (g << 5) | b);
    }
}

// Every whole cell inside the clip rectangle under its cell's light. The lights of a row of
// cells are spread over a row of pixels once, so each picture row is one run.
template <int Mode, bool Format555>
[[gnu::target_clones("avx2", "default")]] void ApplyLightCells(std::span<std::uint16_t> buffer,
                                                               int pitch) {
    const LightGridRecord& g = LightGrid;
    const int c = g.cellSize;
    // The pitch counts pixels, not bytes. Only complete rows count, so a short buffer is not
    // written past its end.
    const int bufferRows = static_cast<int>(buffer.size() / static_cast<std::size_t>(pitch));
    const ClipRect clip = DrawClipRect;
    const int firstColumn = std::max(0, clip.left / c);
    const int endColumn = std::min(g.columns, clip.right / c);
    const int firstRow = std::max(0, clip.top / c);
    const int endRow = std::min(g.rows, clip.bottom / c);
    // The right end is held to the pitch, so a run cannot carry on into the next picture row.
    const int xBegin = firstColumn * c, xEnd = std::min(endColumn * c, pitch);
    if (xEnd <= xBegin)
        return;
    const auto n = static_cast<std::size_t>(xEnd - xBegin);
    // One block for three arrays of n values each, red, green and blue in turn, because LightRun
    // reads each channel as a run of its own.
    std::vector<std::uint16_t> lights(3 * n);
    std::uint16_t* const lr = lights.data();
    std::uint16_t* const lg = lr + n;
    std::uint16_t* const lb = lg + n;
    const auto level = [](std::int32_t v) {
        // LightChannel relies on 0..255 to keep its 16-bit products from overflowing.
        return static_cast<std::uint16_t>(std::clamp(v, 0, 255));
    };
    for (int row = firstRow; row < endRow; ++row) {
        for (std::size_t i = 0; i < n; ++i) {
            // With xBegin 16 and cells of 16, i = 20 is pixel 36 and so column 2. The colour array
            // has the stride of the vertices, one more than the cells in a row.
            const int column = (xBegin + static_cast<int>(i)) / c;
            const LightColour& v =
                g.colours[static_cast<std::size_t>(row * g.vertexColumns + column)];
            lr[i] = level(v.red);
            lg[i] = level(v.green);
            lb[i] = level(v.blue);
        }
        const int yEnd = std::min((row + 1) * c, bufferRows);
        for (int y = row * c; y < yEnd; ++y) {
            std::uint16_t* line = buffer.data() + static_cast<std::size_t>(y) * pitch + xBegin;
            LightRun<Mode, Format555>(line, static_cast<int>(n), lr, lg, lb);
        }
    }
}

template <int Mode>
void ApplyLightCellsIn(std::span<std::uint16_t> buffer, int pitch) {
    // The pixel format is chosen once per call, which keeps the test out of the pixel loops.
    if (Is555)
        ApplyLightCells<Mode, true>(buffer, pitch);
    else
        ApplyLightCells<Mode, false>(buffer, pitch);
}

}  // namespace

void ApplyLightSoftware(std::span<std::uint16_t> buffer, int pitch) {
    const LightGridRecord& g = LightGrid;
    // A grid in hardware mode is drawn by DrawLightingPass instead. The pitch has to be at least 1
    // because the buffer size is divided by it.
    if (g.hardware || !g.Ready() || !CurrentLevel || pitch < 1)
        return;
    switch (CurrentLevel->lightMode) {
        case kLightModeMultiply:
            ApplyLightCellsIn<kLightModeMultiply>(buffer, pitch);
            break;
        case kLightModeDouble:
            ApplyLightCellsIn<kLightModeDouble>(buffer, pitch);
            break;
        case kLightModeAdd:
            ApplyLightCellsIn<kLightModeAdd>(buffer, pitch);
            break;
        // With any other mode the picture stays unlit.
        default:
            break;
    }
}

void UpdateLightVertices() {
    LightGridRecord& g = LightGrid;
    if (!g.hardware || !g.vertices || !g.Ready())
        return;
    // The dynamic part starts from black on each call, while the static colours are only read.
    // Dynamic lights cast no shadows, which spares a line walk per light and grid point.
    std::fill(g.dynamicColours.begin(), g.dynamicColours.end(), LightColour{});
    AccumulateLights(std::span<const DynamicLightSlot>(DynamicLights), g.dynamicColours,
                     kDynamicLightSlots, false);
    if (platform::TLVertex* v = g.vertices->Lock()) {
        // Bounded by the buffer's capacity as well as by the grid.
        const int n = std::min(g.VertexCount(), g.vertices->Capacity());
        for (int i = 0; i < n; ++i) {
            const LightColour& s = g.colours[static_cast<std::size_t>(i)];
            const LightColour& d = g.dynamicColours[static_cast<std::size_t>(i)];
            v[i].diffuse = 0xFF000000u |
                           static_cast<std::uint32_t>(std::min(255, s.red + d.red)) << 16 |
                           static_cast<std::uint32_t>(std::min(255, s.green + d.green)) << 8 |
                           static_cast<std::uint32_t>(std::min(255, s.blue + d.blue));
        }
        g.vertices->Unlock();
    }
    // Ageing comes after the lights are added, so a new light shows once at full radius, and one
    // of a single frame is drawn before it goes out. Each call counts as one frame, so a second
    // call in the same frame would burn the lights down twice as fast.
    for (DynamicLightSlot& l : DynamicLights) {
        if (!l.inUse)
            continue;
        l.radius -= l.shrink;
        if (--l.framesLeft <= 0)
            l = DynamicLightSlot{};
    }
}

void DrawLightingPass() {
    LightGridRecord& g = LightGrid;
    if (!g.hardware || !g.vertices)
        return;
    // Done before the device is tested, so the lights burn down even in frames that cannot be
    // drawn.
    UpdateLightVertices();
    platform::RasterDraw* device = LightingDevice();
    if (!device)
        return;
    platform::RasterState state;
    // Without a texture the vertex colours alone are the source. The blend gives source x
    // destination + 0, so white leaves the picture as it is, 128 about halves it and black blacks
    // it out. The level's light mode plays no part here.
    state.texture = nullptr;
    state.srcBlend = platform::BlendFactor::DestColor;
    state.dstBlend = platform::BlendFactor::Zero;
    device->DrawIndexedPrimitiveVB(state, *g.vertices, 0, g.VertexCount(), g.indices);
}
