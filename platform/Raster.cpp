#include "platform/Raster.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "platform/RasterInternal.h"

namespace platform {
namespace raster {

namespace {

constexpr double kMaxCoordinate = 65536.0;
constexpr int kMaxTextureSize = 1 << 14;
constexpr double kMaxGradient = 1099511627776.0;  // 2^40 in 16.16 units
constexpr double kMaxBase = 1125899906842624.0;   // 2^50

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {  // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
    return -FloorDiv(-a, b);
}

Plane MakePlane(const double xs[3], const double ys[3], const double a[3], double d, int ox,
                int oy) {
    const double dadx = ((a[1] - a[0]) * (ys[2] - ys[0]) - (a[2] - a[0]) * (ys[1] - ys[0])) / d;
    const double dady = ((a[2] - a[0]) * (xs[1] - xs[0]) - (a[1] - a[0]) * (xs[2] - xs[0])) / d;
    const double base = a[0] + dadx * (ox - xs[0]) + dady * (oy - ys[0]);
    Plane p;
    p.dx = std::llround(std::clamp(dadx * 65536.0, -kMaxGradient, kMaxGradient));
    p.dy = std::llround(std::clamp(dady * 65536.0, -kMaxGradient, kMaxGradient));
    p.base = std::llround(std::clamp(base * 65536.0, -kMaxBase, kMaxBase));
    return p;
}

bool TargetUsable(const RasterTarget& t) {
    return t.pixels && t.width > 0 && t.height > 0 && t.pitch >= t.width && t.width <= 32767 &&
           t.height <= 32767;
}

bool TextureUsable(const RasterTexture& t) {
    return t.texels && t.width > 0 && t.height > 0 && t.pitch >= t.width &&
           t.width <= kMaxTextureSize && t.height <= kMaxTextureSize;
}

}  // namespace

bool ValidateDraw(const RasterTarget& target, const RasterState& state,
                  std::span<const TLVertex> vertices, std::span<const std::uint16_t> indices) {
    if (!TargetUsable(target) || (state.texture && !TextureUsable(*state.texture))) {
        return false;
    }
    const std::size_t used = indices.size() / 3 * 3;
    for (std::size_t i = 0; i < used; ++i) {
        if (indices[i] >= vertices.size()) {
            return false;
        }
        const TLVertex& v = vertices[indices[i]];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.u) ||
            !std::isfinite(v.v)) {
            return false;
        }
    }
    return true;
}

bool SetupTriangle(const TLVertex& a, const TLVertex& b, const TLVertex& c,
                   const RasterState& state, const RasterTarget& target, Triangle& out) {
    const TLVertex* v[3] = {&a, &b, &c};
    for (const TLVertex* p : v) {
        if (std::fabs(p->x) > kMaxCoordinate || std::fabs(p->y) > kMaxCoordinate) {
            return false;
        }
    }
    std::int64_t x[3], y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = std::llround(static_cast<double>(v[i]->x) * 256.0);
        y[i] = std::llround(static_cast<double>(v[i]->y) * 256.0);
    }
    // Positive area: clockwise on screen (y down), the winding Direct3D keeps by default.
    std::int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (area == 0 || (area < 0 && state.cull == CullMode::CounterClockwise) ||
        (area > 0 && state.cull == CullMode::Clockwise)) {
        return false;
    }
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(x[1], x[2]);
        std::swap(y[1], y[2]);
        area = -area;
    }

    static constexpr int kEdgeEnds[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    for (int e = 0; e < 3; ++e) {
        const int i = kEdgeEnds[e][0], j = kEdgeEnds[e][1];
        const std::int64_t dx = x[j] - x[i], dy = y[j] - y[i];
        Edge& edge = out.edges[e];
        edge.ax = -dy * 256;
        edge.ay = dx * 256;
        edge.c = dy * x[i] - dx * y[i];
        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        if (!topLeft) {
            edge.c -= 1;  // a centre exactly on this edge is left to the neighbour
        }
    }

    const std::int64_t minX = std::min({x[0], x[1], x[2]}), maxX = std::max({x[0], x[1], x[2]});
    const std::int64_t minY = std::min({y[0], y[1], y[2]}), maxY = std::max({y[0], y[1], y[2]});
    out.minX = static_cast<int>(std::max<std::int64_t>(CeilDiv(minX, 256), 0));
    out.maxX = static_cast<int>(std::min<std::int64_t>(FloorDiv(maxX, 256), target.width - 1));
    out.minY = static_cast<int>(std::max<std::int64_t>(CeilDiv(minY, 256), 0));
    out.maxY = static_cast<int>(std::min<std::int64_t>(FloorDiv(maxY, 256), target.height - 1));
    if (out.minX > out.maxX || out.minY > out.maxY) {
        return false;
    }

    const double xs[3] = {x[0] / 256.0, x[1] / 256.0, x[2] / 256.0};
    const double ys[3] = {y[0] / 256.0, y[1] / 256.0, y[2] / 256.0};
    const double d = static_cast<double>(area) / 65536.0;
    double channel[3];
    for (int shift : {16, 8, 0}) {
        for (int i = 0; i < 3; ++i) {
            channel[i] = static_cast<double>((v[i]->diffuse >> shift) & 0xFF);
        }
        Plane& p = shift == 16 ? out.r : shift == 8 ? out.g : out.b;
        p = MakePlane(xs, ys, channel, d, out.minX, out.minY);
    }
    if (state.texture) {
        double coord[3];
        for (int i = 0; i < 3; ++i) {
            coord[i] = static_cast<double>(v[i]->u) * state.texture->width - 0.5;
        }
        out.u = MakePlane(xs, ys, coord, d, out.minX, out.minY);
        for (int i = 0; i < 3; ++i) {
            coord[i] = static_cast<double>(v[i]->v) * state.texture->height - 0.5;
        }
        out.v = MakePlane(xs, ys, coord, d, out.minX, out.minY);
    }
    return true;
}

namespace {

using FillFunction = void (*)(const Triangle&, const RasterTarget&, const RasterTexture*);

// True when the planes stay below 2^28 in size over the triangle's bounding box, so that
// the fast span path can work in 32 bits. A plane is linear, so its extremes over the box
// lie at the box's corners.
bool PlanesFit(const Triangle& t, std::initializer_list<const Plane*> planes) {
    constexpr std::int64_t kLimit = std::int64_t{1} << 28;
    for (const Plane* p : planes) {
        if (p->dx <= -kLimit || p->dx >= kLimit) {
            return false;
        }
        for (int y : {t.minY, t.maxY}) {
            for (int x : {t.minX, t.maxX}) {
                const std::int64_t value = t.PlaneAt(*p, x, y);
                if (value <= -kLimit || value >= kLimit) {
                    return false;
                }
            }
        }
    }
    return true;
}

// One edge's bound on the span of each row, stepped from row to row without a division:
// the exact quotient of the row's edge value and its remainder move by fixed amounts.
// A left edge (ax > 0) gives ceil(-k / ax), a right edge (ax < 0) floor(k / -ax), with
// k = c + ay * py.
struct EdgeBound {
    std::int64_t q = 0, rem = 0, dq = 0, dr = 0, d = 1;
    void Start(std::int64_t numerator, std::int64_t step, std::int64_t divisor) {
        d = divisor;
        q = FloorDiv(numerator, d);
        rem = numerator - q * d;
        dq = FloorDiv(step, d);
        dr = step - dq * d;
    }
    void Next() {
        q += dq;
        rem += dr;
        if (rem >= d) {
            rem -= d;
            ++q;
        }
    }
};

// The start values and steps of one span's attributes.
struct SpanStart {
    std::int64_t r, g, b, dr, dg, db;
    int n;
};

// a x b / 255 rounded to nearest, for a x b <= 255 x 255, without a division.
[[gnu::always_inline]] inline int Mul255Fast(int a, int b) {
    const int t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

[[gnu::always_inline]] inline int Channel32(int fixed) {
    return std::clamp((fixed + 32768) >> 16, 0, 255);
}

template <bool Is565>
[[gnu::always_inline]] inline void Unpack32(std::uint32_t p, int& r, int& g, int& b) {
    if constexpr (Is565) {
        const int r5 = (p >> 11) & 31, g6 = (p >> 5) & 63, b5 = p & 31;
        r = (r5 << 3) | (r5 >> 2);
        g = (g6 << 2) | (g6 >> 4);
        b = (b5 << 3) | (b5 >> 2);
    } else {
        const int r5 = (p >> 10) & 31, g5 = (p >> 5) & 31, b5 = p & 31;
        r = (r5 << 3) | (r5 >> 2);
        g = (g5 << 3) | (g5 >> 2);
        b = (b5 << 3) | (b5 >> 2);
    }
}

template <bool Is565>
[[gnu::always_inline]] inline std::uint16_t Pack32(int r, int g, int b) {
    if constexpr (Is565) {
        return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    }
    return static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

template <BlendFactor F>
[[gnu::always_inline]] inline int Term32(int value, int dest) {
    if constexpr (F == BlendFactor::Zero) {
        return 0;
    } else if constexpr (F == BlendFactor::One) {
        return value;
    } else {
        return Mul255Fast(value, dest);
    }
}

// Eight pixels at a time for untextured spans: channel values live in 16-bit lanes (every
// product of two channels fits), colour steps in 32-bit lanes.
using U16x8 = std::uint16_t __attribute__((vector_size(16)));
using I16x8 = std::int16_t __attribute__((vector_size(16)));

[[gnu::always_inline]] inline U16x8 Min255(U16x8 x) {
    const U16x8 over = reinterpret_cast<U16x8>(static_cast<I16x8>(x > 255));
    return (x & ~over) | (over & 255);
}

// Steps are kept in unsigned lanes, which wrap where a dropped lane runs past the checked
// range; kept lanes hold their exact signed values.
// The 8-bit channel clamp((f + 32768) >> 16) of eight pixels whose 16.16 value starts at
// `fixed` and moves by `step` a pixel, in 16-bit lanes only. With f + 32768 = H 2^16 + L
// and step = D 2^16 + E (0 <= L, E < 2^16), lane i is H + i D + floor((L + i E) / 2^16);
// splitting L and E into bytes keeps every partial sum of the last term below 2^16.
// Values inside the span stay below 2^12 in size, so the 16-bit lanes hold them exactly;
// lanes past the span may wrap, and are dropped.
[[gnu::always_inline]] inline U16x8 Channels8(std::int64_t fixed, std::int64_t step) {
    const U16x8 lane = {0, 1, 2, 3, 4, 5, 6, 7};
    const std::int64_t start = fixed + 32768;
    const auto h = static_cast<std::uint16_t>(start >> 16);
    const auto d = static_cast<std::uint16_t>(step >> 16);
    const auto low = static_cast<std::uint16_t>(start & 0xFFFF);
    const auto e = static_cast<std::uint16_t>(step & 0xFFFF);
    const U16x8 q =
        lane * static_cast<std::uint16_t>(e & 0xFF) + static_cast<std::uint16_t>(low & 0xFF);
    const U16x8 carry = (lane * static_cast<std::uint16_t>(e >> 8) +
                         static_cast<std::uint16_t>(low >> 8) + (q >> 8)) >>
                        8;
    I16x8 c = reinterpret_cast<I16x8>(lane * d + h + carry);
    c &= ~(c >> 15);             // below 0 becomes 0
    const I16x8 over = c > 255;  // above 255 becomes 255
    c = (c & ~over) | (over & 255);
    return reinterpret_cast<U16x8>(c);
}

[[gnu::always_inline]] inline U16x8 Mul255x8(U16x8 a, U16x8 b) {
    const U16x8 t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

template <BlendFactor F>
[[gnu::always_inline]] inline U16x8 Term8(U16x8 value, U16x8 dest) {
    if constexpr (F == BlendFactor::Zero) {
        return U16x8{};
    } else if constexpr (F == BlendFactor::One) {
        return value;
    } else {
        return Mul255x8(value, dest);
    }
}

// The span in groups of eight pixels; returns how many pixels it drew, the rest are left
// to the caller's pixel loop. A last, shorter group is drawn too when `room` (the pixels
// from `out` to the row's end) holds a whole group: the pixels past the span are read and
// written back unchanged.
template <BlendFactor Src, BlendFactor Dst, bool Is565>
int UntexturedSpan8(std::uint16_t* out, const SpanStart& s, int room) {
    constexpr bool kReadsDest = Dst != BlendFactor::Zero || Src == BlendFactor::DestColor;
    if (room < 8) {
        return 0;
    }
    std::int64_t r = s.r, g = s.g, b = s.b;
    int i = 0;
    // Stops where no whole group fits before the row's end; the caller draws the rest.
    for (; i < s.n && i + 8 <= room; i += 8) {
        std::uint16_t* group = out + i;
        const U16x8 cr = Channels8(r, s.dr), cg = Channels8(g, s.dg), cb = Channels8(b, s.db);
        U16x8 er{}, eg{}, eb{};
        U16x8 p;
        std::memcpy(&p, group, sizeof p);
        if constexpr (kReadsDest) {
            if constexpr (Is565) {
                const U16x8 r5 = (p >> 11) & 31, g6 = (p >> 5) & 63, b5 = p & 31;
                er = (r5 << 3) | (r5 >> 2);
                eg = (g6 << 2) | (g6 >> 4);
                eb = (b5 << 3) | (b5 >> 2);
            } else {
                const U16x8 r5 = (p >> 10) & 31, g5 = (p >> 5) & 31, b5 = p & 31;
                er = (r5 << 3) | (r5 >> 2);
                eg = (g5 << 3) | (g5 >> 2);
                eb = (b5 << 3) | (b5 >> 2);
            }
        }
        const U16x8 nr = Min255(Term8<Src>(cr, er) + Term8<Dst>(er, er));
        const U16x8 ng = Min255(Term8<Src>(cg, eg) + Term8<Dst>(eg, eg));
        const U16x8 nb = Min255(Term8<Src>(cb, eb) + Term8<Dst>(eb, eb));
        U16x8 packed;
        if constexpr (Is565) {
            packed = ((nr >> 3) << 11) | ((ng >> 2) << 5) | (nb >> 3);
        } else {
            packed = ((nr >> 3) << 10) | ((ng >> 3) << 5) | (nb >> 3);
        }
        if (s.n - i < 8) {
            // Lanes past the span keep the pixels they read.
            const U16x8 lanes = {0, 1, 2, 3, 4, 5, 6, 7};
            const U16x8 keep = reinterpret_cast<U16x8>(
                static_cast<I16x8>(lanes >= static_cast<std::uint16_t>(s.n - i)));
            packed = (packed & ~keep) | (p & keep);
        }
        std::memcpy(group, &packed, sizeof packed);
        r += 8 * s.dr;
        g += 8 * s.dg;
        b += 8 * s.db;
    }
    return std::min(i, s.n);
}

// One untextured span in 32-bit arithmetic, the pixel format and every state fixed at
// compile time: groups of eight first, then the pixels left. Its results are those of the
// general loop below, pixel for pixel.
template <BlendFactor Src, BlendFactor Dst, bool Is565>
void UntexturedSpan(std::uint16_t* out, const SpanStart& s, int room) {
    constexpr bool kReadsDest = Dst != BlendFactor::Zero || Src == BlendFactor::DestColor;
    const int i0 = UntexturedSpan8<Src, Dst, Is565>(out, s, room);
    const int dr = static_cast<int>(s.dr), dg = static_cast<int>(s.dg), db = static_cast<int>(s.db);
    int r = static_cast<int>(s.r) + i0 * dr, g = static_cast<int>(s.g) + i0 * dg,
        b = static_cast<int>(s.b) + i0 * db;
    for (int i = i0; i < s.n; ++i) {
        const int cr = Channel32(r), cg = Channel32(g), cb = Channel32(b);
        int er = 0, eg = 0, eb = 0;
        if constexpr (kReadsDest) {
            Unpack32<Is565>(out[i], er, eg, eb);
        }
        out[i] = Pack32<Is565>(std::min(255, Term32<Src>(cr, er) + Term32<Dst>(er, er)),
                               std::min(255, Term32<Src>(cg, eg) + Term32<Dst>(eg, eg)),
                               std::min(255, Term32<Src>(cb, eb) + Term32<Dst>(eb, eb)));
        r += dr;
        g += dg;
        b += db;
    }
}

// Walks the triangle row by row: each edge bounds the row's span by its exact integer
// quotient, then attributes step by their plane gradients.
template <bool Textured, TextureOp Op, BlendFactor Src, BlendFactor Dst>
void FillTriangle(const Triangle& t, const RasterTarget& target, const RasterTexture* texture) {
    constexpr bool kReadsDest = Dst != BlendFactor::Zero || Src == BlendFactor::DestColor;
    const PixelFormat16 format = target.format;
    // Untextured triangles whose colour planes fit take the fast span path. Textured spans
    // take the general loop: their cost is the bilinear sample, which a 32-bit version
    // does not make cheaper.
    const bool fitsFastPath = !Textured && PlanesFit(t, {&t.r, &t.g, &t.b});
    EdgeBound lefts[3], rights[3];
    int nLeft = 0, nRight = 0;
    for (const Edge& e : t.edges) {
        const std::int64_t k = e.c + e.ay * t.minY;
        if (e.ax > 0) {
            // ceil(-k / ax) = floor((ax - 1 - k) / ax); -k falls by ay a row.
            lefts[nLeft++].Start(e.ax - 1 - k, -e.ay, e.ax);
        } else if (e.ax < 0) {
            rights[nRight++].Start(k, e.ay, -e.ax);
        }
    }
    for (int py = t.minY; py <= t.maxY; ++py) {
        std::int64_t left = t.minX, right = t.maxX;
        for (int i = 0; i < nLeft; ++i) {
            left = std::max(left, lefts[i].q);
            lefts[i].Next();
        }
        for (int i = 0; i < nRight; ++i) {
            right = std::min(right, rights[i].q);
            rights[i].Next();
        }
        for (const Edge& e : t.edges) {
            if (e.ax == 0 && e.c + e.ay * py < 0) {
                right = left - 1;  // a horizontal edge with the row on its outside
            }
        }
        if (left > right) {
            continue;
        }
        const int x0 = static_cast<int>(left), x1 = static_cast<int>(right);
        std::int64_t r = t.PlaneAt(t.r, x0, py), g = t.PlaneAt(t.g, x0, py),
                     b = t.PlaneAt(t.b, x0, py);
        std::int64_t u = 0, v = 0;
        if constexpr (Textured) {
            u = t.PlaneAt(t.u, x0, py);
            v = t.PlaneAt(t.v, x0, py);
        }
        std::uint16_t* out = target.pixels + static_cast<std::ptrdiff_t>(py) * target.pitch;
        if constexpr (!Textured) {
            if (fitsFastPath) {
                const SpanStart span{r, g, b, t.r.dx, t.g.dx, t.b.dx, x1 - x0 + 1};
                if (format == PixelFormat16::Rgb565) {
                    UntexturedSpan<Src, Dst, true>(out + x0, span, target.width - x0);
                } else {
                    UntexturedSpan<Src, Dst, false>(out + x0, span, target.width - x0);
                }
                continue;
            }
        }
        for (int px = x0; px <= x1; ++px) {
            Rgb colour{ChannelOf(r), ChannelOf(g), ChannelOf(b)};
            if constexpr (Textured) {
                colour = ApplyTextureOp(Op, SampleLinearMirror(*texture, u, v), colour);
                u += t.u.dx;
                v += t.v.dx;
            }
            Rgb dest;
            if constexpr (kReadsDest) {
                dest = Unpack(out[px], format);
            }
            out[px] = Pack(Blend(Src, Dst, colour, dest), format);
            r += t.r.dx;
            g += t.g.dx;
            b += t.b.dx;
        }
    }
}

template <bool Textured, TextureOp Op, BlendFactor Src>
FillFunction PickDest(BlendFactor dst) {
    switch (dst) {
        case BlendFactor::Zero:
            return &FillTriangle<Textured, Op, Src, BlendFactor::Zero>;
        case BlendFactor::One:
            return &FillTriangle<Textured, Op, Src, BlendFactor::One>;
        case BlendFactor::DestColor:
            return &FillTriangle<Textured, Op, Src, BlendFactor::DestColor>;
    }
    return nullptr;
}

template <bool Textured, TextureOp Op>
FillFunction PickSource(BlendFactor src, BlendFactor dst) {
    switch (src) {
        case BlendFactor::Zero:
            return PickDest<Textured, Op, BlendFactor::Zero>(dst);
        case BlendFactor::One:
            return PickDest<Textured, Op, BlendFactor::One>(dst);
        case BlendFactor::DestColor:
            return PickDest<Textured, Op, BlendFactor::DestColor>(dst);
    }
    return nullptr;
}

FillFunction PickFill(const RasterState& state) {
    if (!state.texture) {
        return PickSource<false, TextureOp::Modulate>(state.srcBlend, state.dstBlend);
    }
    if (state.colorOp == TextureOp::Modulate4x) {
        return PickSource<true, TextureOp::Modulate4x>(state.srcBlend, state.dstBlend);
    }
    return PickSource<true, TextureOp::Modulate>(state.srcBlend, state.dstBlend);
}

}  // namespace
}  // namespace raster

int DrawIndexedTriangles(const RasterTarget& target, const RasterState& state,
                         std::span<const TLVertex> vertices,
                         std::span<const std::uint16_t> indices) {
    if (!raster::ValidateDraw(target, state, vertices, indices)) {
        return 0;
    }
    const raster::FillFunction fill = raster::PickFill(state);
    if (!fill) {
        return 0;
    }
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        raster::Triangle t;
        if (raster::SetupTriangle(vertices[indices[i]], vertices[indices[i + 1]],
                                  vertices[indices[i + 2]], state, target, t)) {
            fill(t, target, state.texture);
        }
    }
    return 1;
}

VertexBuffer::VertexBuffer(int capacity)
    : vertices_(static_cast<std::size_t>(std::max(capacity, 0))) {}

TLVertex* VertexBuffer::Lock() {
    if (locked_) {
        return nullptr;
    }
    locked_ = true;
    return vertices_.data();
}

void VertexBuffer::Unlock() {
    locked_ = false;
}

RasterDraw::~RasterDraw() = default;

std::span<const TLVertex> DrawableVertices(const VertexBuffer& buffer, int firstVertex,
                                           int vertexCount, bool& ok) {
    ok = !buffer.Locked() && firstVertex >= 0 && vertexCount >= 0 &&
         firstVertex <= buffer.Capacity() - vertexCount;
    if (!ok) {
        return {};
    }
    return buffer.Vertices().subspan(static_cast<std::size_t>(firstVertex),
                                     static_cast<std::size_t>(vertexCount));
}

}  // namespace platform
