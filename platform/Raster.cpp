#include "platform/Raster.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "platform/RasterInternal.h"

// 32-byte vectors pass only between helpers of this file that are always inlined, so the
// calling convention for them never matters.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace platform {
namespace raster {

namespace {

constexpr double kMaxCoordinate = 65536.0;
constexpr int kMaxTextureSize = 1 << 14;
constexpr double kMaxGradient = 1099511627776.0;  // 2^40 in 16.16 units
constexpr double kMaxBase = 1125899906842624.0;   // 2^50

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {  // b > 0
    if ((b & (b - 1)) == 0) {
        return a >> std::countr_zero(static_cast<std::uint64_t>(b));  // shifts round down
    }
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

void MakeEdges(const std::int64_t x[3], const std::int64_t y[3], Edge edges[3]) {
    static constexpr int kEdgeEnds[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    for (int e = 0; e < 3; ++e) {
        const int i = kEdgeEnds[e][0], j = kEdgeEnds[e][1];
        const std::int64_t dx = x[j] - x[i], dy = y[j] - y[i];
        Edge& edge = edges[e];
        edge.ax = -dy * 256;
        edge.ay = dx * 256;
        edge.c = dy * x[i] - dx * y[i];
        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        if (!topLeft) {
            edge.c -= 1;  // a centre exactly on this edge is left to the neighbour
        }
    }
}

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

    MakeEdges(x, y, out.edges);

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

// a x b / 255 rounded to nearest (Mul255) without a division, on one value or on lanes:
// exact for a x b <= 255 x 255, and with lanes of 32 bits up to 1020 x 255.
template <class V>
[[gnu::always_inline]] inline V Mul255Fast(const V& a, const V& b) {
    const V t = a * b + 128;
    if constexpr (sizeof(t[0]) == 2) {
        return (t + (t >> 8)) >> 8;
    } else {
        return (t + (t >> 8) + (t >> 16)) >> 8;
    }
}

[[gnu::always_inline]] inline int Mul255Fast(int a, int b) {
    const int t = a * b + 128;
    return (t + (t >> 8) + (t >> 16)) >> 8;
}

// One term of the blend: the value times its factor.
template <BlendFactor F, class V>
[[gnu::always_inline]] inline V Term(const V& value, const V& dest) {
    if constexpr (F == BlendFactor::Zero) {
        return V{};
    } else if constexpr (F == BlendFactor::One) {
        return value;
    } else {
        return Mul255Fast(value, dest);
    }
}

[[gnu::always_inline]] inline int Channel32(int fixed) {
    return std::clamp((fixed + 32768) >> 16, 0, 255);
}

// 16-bit pixels widened to 8-bit channels by repeating their top bits: one pixel in an
// int, or a vector of them in lanes of 16 or 32 bits.
template <bool Is565, class V>
[[gnu::always_inline]] inline void Widen(const V& p, V& r, V& g, V& b) {
    if constexpr (Is565) {
        const V r5 = (p >> 11) & 31, g6 = (p >> 5) & 63, b5 = p & 31;
        r = (r5 << 3) | (r5 >> 2);
        g = (g6 << 2) | (g6 >> 4);
        b = (b5 << 3) | (b5 >> 2);
    } else {
        const V r5 = (p >> 10) & 31, g5 = (p >> 5) & 31, b5 = p & 31;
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

// One pixel blended with the colour channels given, packed again.
template <BlendFactor Src, BlendFactor Dst, bool Is565>
[[gnu::always_inline]] inline std::uint16_t Shade1(int cr, int cg, int cb, std::uint16_t p) {
    constexpr bool kReadsDest = Dst != BlendFactor::Zero || Src == BlendFactor::DestColor;
    int er = 0, eg = 0, eb = 0;
    if constexpr (kReadsDest) {
        Widen<Is565>(static_cast<int>(p), er, eg, eb);
    }
    return Pack32<Is565>(std::min(255, Term<Src>(cr, er) + Term<Dst>(er, er)),
                         std::min(255, Term<Src>(cg, eg) + Term<Dst>(eg, eg)),
                         std::min(255, Term<Src>(cb, eb) + Term<Dst>(eb, eb)));
}

// Eight pixels at a time for untextured spans: channel values live in 16-bit lanes (every
// product of two channels fits), colour steps in 32-bit lanes.
using U16x8 = std::uint16_t __attribute__((vector_size(16)));
using I16x8 = std::int16_t __attribute__((vector_size(16)));
using I32x8 = std::int32_t __attribute__((vector_size(32)));

using U16x16 = std::uint16_t __attribute__((vector_size(32)));
using I16x16 = std::int16_t __attribute__((vector_size(32)));

// The signed vector of the same lanes.
template <class V>
struct SignedLanes;
template <>
struct SignedLanes<U16x8> {
    using Type = I16x8;
};
template <>
struct SignedLanes<U16x16> {
    using Type = I16x16;
};

// Lane numbers 0, 1, 2, ... of a vector of 16-bit lanes.
template <class V>
[[gnu::always_inline]] inline V LaneNumbers() {
    V lanes{};
    for (int i = 0; i < static_cast<int>(sizeof(V) / 2); ++i) {
        lanes[i] = static_cast<std::uint16_t>(i);
    }
    return lanes;
}

template <class V>
[[gnu::always_inline]] inline V Min255(const V& x) {
    return x > 255 ? V{} + 255 : x;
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

// Eight (or sixteen) pixels `p` blended with the colour channels given, packed again.
template <BlendFactor Src, BlendFactor Dst, bool Is565, class V>
[[gnu::always_inline]] inline V Shade8(const V& cr, const V& cg, const V& cb, const V& p) {
    constexpr bool kReadsDest = Dst != BlendFactor::Zero || Src == BlendFactor::DestColor;
    V er{}, eg{}, eb{};
    if constexpr (kReadsDest) {
        Widen<Is565>(p, er, eg, eb);
    }
    const V nr = Min255(Term<Src>(cr, er) + Term<Dst>(er, er));
    const V ng = Min255(Term<Src>(cg, eg) + Term<Dst>(eg, eg));
    const V nb = Min255(Term<Src>(cb, eb) + Term<Dst>(eb, eb));
    if constexpr (Is565) {
        return ((nr >> 3) << 11) | ((ng >> 2) << 5) | (nb >> 3);
    } else {
        return ((nr >> 3) << 10) | ((ng >> 3) << 5) | (nb >> 3);
    }
}

// Lanes from `n` on keep the pixels they read.
template <class V>
[[gnu::always_inline]] inline V KeepPast(const V& packed, const V& read, int n) {
    return LaneNumbers<V>() >= static_cast<std::uint16_t>(n) ? read : packed;
}

// The span in groups of eight pixels; returns how many pixels it drew, the rest are left
// to the caller's pixel loop. A last, shorter group is drawn too when `room` (the pixels
// from `out` to the row's end) holds a whole group: the pixels past the span are read and
// written back unchanged.
template <BlendFactor Src, BlendFactor Dst, bool Is565>
int UntexturedSpan8(std::uint16_t* out, const SpanStart& s, int room) {
    if (room < 8) {
        return 0;
    }
    std::int64_t r = s.r, g = s.g, b = s.b;
    int i = 0;
    // Stops where no whole group fits before the row's end; the caller draws the rest.
    for (; i < s.n && i + 8 <= room; i += 8) {
        std::uint16_t* group = out + i;
        U16x8 p;
        std::memcpy(&p, group, sizeof p);
        U16x8 packed =
            Shade8<Src, Dst, Is565>(Channels8(r, s.dr), Channels8(g, s.dg), Channels8(b, s.db), p);
        if (s.n - i < 8) {
            packed = KeepPast(packed, p, s.n - i);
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
    const int i0 = UntexturedSpan8<Src, Dst, Is565>(out, s, room);
    const int dr = static_cast<int>(s.dr), dg = static_cast<int>(s.dg), db = static_cast<int>(s.db);
    int r = static_cast<int>(s.r) + i0 * dr, g = static_cast<int>(s.g) + i0 * dg,
        b = static_cast<int>(s.b) + i0 * db;
    for (int i = i0; i < s.n; ++i) {
        out[i] = Shade1<Src, Dst, Is565>(Channel32(r), Channel32(g), Channel32(b), out[i]);
        r += dr;
        g += dg;
        b += db;
    }
}

// An axis-aligned rectangle with corners on whole pixels, drawn as two untextured
// triangles that split it along a diagonal: a cell of the light grid. Under the fill rule
// its pixels are those with centres in [x0, x1) x [y0, y1), and the diagonal's edge
// equation, taken from the first triangle, parts each row between the two. Each
// triangle's channels are affine in the pixel position with 16.16 gradients that are
// whole multiples of 256 (checked when matching; cells of up to 256 pixels in powers of
// two give them); the general set-up computes such planes without rounding, so these
// values are the ones its planes give.
struct RectPair {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Edge diagonal;  // the first triangle's
    // Per triangle and channel (r, g, b): the 16.16 value at (x0, y0) and its gradients.
    std::int64_t at[2][3]{}, gx[2][3]{}, gy[2][3]{};
};

constexpr float kMaxRectCoordinate = 32768.0f;

[[gnu::always_inline]] inline bool WholePixel(const TLVertex& v, std::int64_t& x, std::int64_t& y) {
    if (!(std::fabs(v.x) <= kMaxRectCoordinate && std::fabs(v.y) <= kMaxRectCoordinate)) {
        return false;
    }
    const int ix = static_cast<int>(v.x), iy = static_cast<int>(v.y);
    x = ix;
    y = iy;
    return static_cast<float>(ix) == v.x && static_cast<float>(iy) == v.y;
}

// One triangle of a pair: drawn (not culled), with positive winding, its vertices three
// corners of one rectangle, and exact channel gradients.
struct RectHalf {
    const TLVertex* v[3];
    std::int64_t x[3], y[3], area;
};

[[gnu::always_inline]] inline bool MatchHalf(const TLVertex& a, const TLVertex& b,
                                             const TLVertex& c, CullMode cull, RectHalf& h) {
    h.v[0] = &a;
    h.v[1] = &b;
    h.v[2] = &c;
    for (int i = 0; i < 3; ++i) {
        if (!WholePixel(*h.v[i], h.x[i], h.y[i])) {
            return false;
        }
    }
    h.area = (h.x[1] - h.x[0]) * (h.y[2] - h.y[0]) - (h.y[1] - h.y[0]) * (h.x[2] - h.x[0]);
    if (h.area == 0 || (h.area < 0 && cull == CullMode::CounterClockwise) ||
        (h.area > 0 && cull == CullMode::Clockwise)) {
        return false;
    }
    if (h.area < 0) {
        std::swap(h.v[1], h.v[2]);
        std::swap(h.x[1], h.x[2]);
        std::swap(h.y[1], h.y[2]);
        h.area = -h.area;
    }
    return true;
}

// a / b when b (> 0) divides a; cells of powers of two take no division.
bool ExactQuotient(std::int64_t a, std::int64_t b, std::int64_t& q) {
    if ((b & (b - 1)) == 0) {
        const std::int64_t mask = b - 1;
        q = a >> std::countr_zero(static_cast<std::uint64_t>(b));
        return (a & mask) == 0;
    }
    q = a / b;
    return a % b == 0;
}

bool MatchRectPair(const TLVertex* const t[6], CullMode cull, RectPair& out) {
    RectHalf h[2];
    if (!MatchHalf(*t[0], *t[1], *t[2], cull, h[0]) ||
        !MatchHalf(*t[3], *t[4], *t[5], cull, h[1])) {
        return false;
    }
    const std::int64_t x0 = std::min({h[0].x[0], h[0].x[1], h[0].x[2]});
    const std::int64_t x1 = std::max({h[0].x[0], h[0].x[1], h[0].x[2]});
    const std::int64_t y0 = std::min({h[0].y[0], h[0].y[1], h[0].y[2]});
    const std::int64_t y1 = std::max({h[0].y[0], h[0].y[1], h[0].y[2]});
    // Each half holds three corners, and the corners they lack lie opposite each other.
    int missing[2];
    for (int k = 0; k < 2; ++k) {
        int corners = 0;
        for (int i = 0; i < 3; ++i) {
            const bool left = h[k].x[i] == x0, top = h[k].y[i] == y0;
            if ((!left && h[k].x[i] != x1) || (!top && h[k].y[i] != y1)) {
                return false;
            }
            corners |= 1 << ((left ? 0 : 1) + (top ? 0 : 2));
        }
        // The corner left out of three (bit 0 top left, 1 top right, 2 bottom left, 3
        // bottom right), or -1.
        static constexpr int kLeftOut[16] = {-1, -1, -1, -1, -1, -1, -1, 3,
                                             -1, -1, -1, 2,  -1, 1,  0,  -1};
        missing[k] = kLeftOut[corners];
        if (missing[k] < 0) {
            return false;
        }
    }
    if ((missing[0] ^ missing[1]) != 3) {
        return false;
    }
    out.x0 = static_cast<int>(x0);
    out.y0 = static_cast<int>(y0);
    out.x1 = static_cast<int>(x1);
    out.y1 = static_cast<int>(y1);
    for (int k = 0; k < 2; ++k) {
        const RectHalf& t = h[k];
        for (int c = 0; c < 3; ++c) {
            const int shift = 16 - 8 * c;
            std::int64_t a[3];
            for (int i = 0; i < 3; ++i) {
                a[i] = (t.v[i]->diffuse >> shift) & 0xFF;
            }
            const std::int64_t nx =
                (a[1] - a[0]) * (t.y[2] - t.y[0]) - (a[2] - a[0]) * (t.y[1] - t.y[0]);
            const std::int64_t ny =
                (a[2] - a[0]) * (t.x[1] - t.x[0]) - (a[1] - a[0]) * (t.x[2] - t.x[0]);
            // Gradients in whole 1/256 steps, so that 16-bit lanes hold the values.
            if (!ExactQuotient(nx * 256, t.area, out.gx[k][c]) ||
                !ExactQuotient(ny * 256, t.area, out.gy[k][c])) {
                return false;
            }
            out.gx[k][c] *= 256;
            out.gy[k][c] *= 256;
            out.at[k][c] =
                a[0] * 65536 + out.gx[k][c] * (x0 - t.x[0]) + out.gy[k][c] * (y0 - t.y[0]);
        }
    }
    std::int64_t sx[3], sy[3];
    for (int i = 0; i < 3; ++i) {
        sx[i] = h[0].x[i] * 256;
        sy[i] = h[0].y[i] * 256;
    }
    Edge edges[3];
    MakeEdges(sx, sy, edges);
    for (const Edge& e : edges) {
        if (e.ax != 0 && e.ay != 0) {
            out.diagonal = e;
            return true;
        }
    }
    return false;
}

// Draws a matched pair row by row, eight pixels at a time where the row has room; each
// pixel takes the channels of the triangle the diagonal gives it.
template <BlendFactor Src, BlendFactor Dst, bool Is565>
[[gnu::target_clones("avx2", "default")]] void FillRectPair(const RectPair& r,
                                                            const RasterTarget& target) {
    const int xa = std::max(r.x0, 0), xb = std::min(r.x1, target.width) - 1;
    const int ya = std::max(r.y0, 0), yb = std::min(r.y1, target.height) - 1;
    if (xa > xb || ya > yb) {
        return;
    }
    const Edge& e = r.diagonal;
    // The first triangle holds px >= q (a left bound) or px <= q (a right bound).
    const bool leftBound = e.ax > 0;
    EdgeBound split;
    const std::int64_t k = e.c + e.ay * ya;
    if (leftBound) {
        split.Start(e.ax - 1 - k, -e.ay, e.ax);
    } else {
        split.Start(k, e.ay, -e.ax);
    }
    const int n = xb - xa + 1;
    const int room = target.width - xa;
    // Values in 8.8 (the gradients are whole multiples of 256), computed modulo 2^16: a
    // pixel's value lies in 0..255.5 inside its own triangle, where it comes out exact;
    // lanes outside it are not used.
    // Per triangle and channel: the values of the row's first sixteen pixels, with the
    // channel rounding's half added; they move by gy a row and by gx a pixel.
    std::uint16_t gx[2][3], gy[2][3];
    U16x16 row[2][3];
    for (int t = 0; t < 2; ++t) {
        for (int c = 0; c < 3; ++c) {
            gx[t][c] = static_cast<std::uint16_t>(r.gx[t][c] >> 8);
            gy[t][c] = static_cast<std::uint16_t>(r.gy[t][c] >> 8);
            const auto first = static_cast<std::uint16_t>(
                (r.at[t][c] + r.gx[t][c] * (xa - r.x0) + r.gy[t][c] * (ya - r.y0) + 32768) >> 8);
            row[t][c] = LaneNumbers<U16x16>() * gx[t][c] + first;
        }
    }
    // The values of triangle t, channel c, from pixel i of the row on.
    auto values16 = [&](int t, int c, int i) {
        return row[t][c] + static_cast<std::uint16_t>(i * gx[t][c]);
    };
    auto values8 = [&](int t, int c, int i) {
        const U16x8 low = __builtin_shufflevector(row[t][c], row[t][c], 0, 1, 2, 3, 4, 5, 6, 7);
        return low + static_cast<std::uint16_t>(i * gx[t][c]);
    };
    // One group of pixels from pixel i of the row on, each from the triangle it lies in.
    auto group = [&]<class V>(std::uint16_t* out, int i, int q, auto values) {
        using Signed = typename SignedLanes<V>::Type;
        const Signed at = reinterpret_cast<Signed>(LaneNumbers<V>()) + static_cast<std::int16_t>(i);
        const auto bound = static_cast<std::int16_t>(q);
        const V first = reinterpret_cast<V>(leftBound ? at >= bound : at <= bound);
        V channel[3];
        for (int c = 0; c < 3; ++c) {
            channel[c] = ((values(0, c, i) & first) | (values(1, c, i) & ~first)) >> 8;
        }
        V p;
        std::memcpy(&p, out + i, sizeof p);
        V packed = Shade8<Src, Dst, Is565>(channel[0], channel[1], channel[2], p);
        constexpr int kLanes = sizeof(V) / 2;
        if (n - i < kLanes) {
            packed = KeepPast(packed, p, n - i);
        }
        std::memcpy(out + i, &packed, sizeof packed);
    };
    for (int py = ya; py <= yb; ++py) {
        const int q = static_cast<int>(std::clamp<std::int64_t>(split.q, xa - 1, xb + 1)) - xa;
        split.Next();
        std::uint16_t* out = target.pixels + static_cast<std::ptrdiff_t>(py) * target.pitch + xa;
        int i = 0;
        for (; i + 16 <= n; i += 16) {
            group.template operator()<U16x16>(out, i, q, values16);
        }
        for (; i < n && i + 8 <= room; i += 8) {
            group.template operator()<U16x8>(out, i, q, values8);
        }
        for (; i < n; ++i) {
            const int t = (leftBound ? i >= q : i <= q) ? 0 : 1;
            int channel[3];
            for (int c = 0; c < 3; ++c) {
                channel[c] = static_cast<std::uint16_t>(row[t][c][0] + i * gx[t][c]) >> 8;
            }
            out[i] = Shade1<Src, Dst, Is565>(channel[0], channel[1], channel[2], out[i]);
        }
        for (int t = 0; t < 2; ++t) {
            for (int c = 0; c < 3; ++c) {
                row[t][c] += gy[t][c];
            }
        }
    }
}

// Cells of 8 or 16 pixels side by side in one row of the grid, all inside the target, are
// drawn a group of sixteen pixels (two cells of 8 or one of 16) at a time, down all the
// rows of the cells with every value in lanes. Each pixel takes the values FillRectPair
// gives it: the diagonal's edge value and the channel values are affine in the pixel, so
// they start once per cell and step by whole amounts.
constexpr int kMaxRowCells = 128;

// True when `r` may join a row of cells: inside the target, 8 or 16 pixels wide, and its
// diagonal a whole number of pixels in each direction.
bool RowCell(const RectPair& r, const RasterTarget& target) {
    const int w = r.x1 - r.x0;
    return (w == 8 || w == 16) && r.x0 >= 0 && r.y0 >= 0 && r.x1 <= target.width &&
           r.y1 <= target.height && r.y1 > r.y0 && (r.diagonal.ax & 0xFFFF) == 0 &&
           (r.diagonal.ay & 0xFFFF) == 0;
}

// The lanes of cell a below `split`, those of cell b from it on.
template <class V>
[[gnu::always_inline]] inline V Halves(std::uint16_t a, std::uint16_t b, const V& upper) {
    return (upper & (V{} + b)) | (~upper & (V{} + a));
}

template <BlendFactor Src, BlendFactor Dst, bool Is565, class V>
[[gnu::always_inline]] inline void SweepCells(const RectPair& a, const RectPair& b, int w,
                                              const RasterTarget& target) {
    using Signed = typename SignedLanes<V>::Type;
    const V lanes = LaneNumbers<V>();
    const V upper = lanes >= static_cast<std::uint16_t>(w);
    const V inCell = lanes & static_cast<std::uint16_t>(w - 1);
    V value[2][3], step[2][3];
    for (int t = 0; t < 2; ++t) {
        for (int c = 0; c < 3; ++c) {
            auto first = [&](const RectPair& r) {
                return static_cast<std::uint16_t>((r.at[t][c] + 32768) >> 8);
            };
            auto gx = [&](const RectPair& r) {
                return static_cast<std::uint16_t>(r.gx[t][c] >> 8);
            };
            auto gy = [&](const RectPair& r) {
                return static_cast<std::uint16_t>(r.gy[t][c] >> 8);
            };
            value[t][c] = inCell * Halves(gx(a), gx(b), upper) + Halves(first(a), first(b), upper);
            step[t][c] = Halves(gy(a), gy(b), upper);
        }
    }
    // The diagonal's edge value over 65536 (its coefficients are whole multiples of it): a
    // pixel lies in the first triangle when it is at least 0.
    auto side0 = [](const RectPair& r) {
        const Edge& e = r.diagonal;
        return static_cast<std::uint16_t>(FloorDiv(e.c, 65536) + (e.ax >> 16) * r.x0 +
                                          (e.ay >> 16) * r.y0);
    };
    auto sideX = [](const RectPair& r) { return static_cast<std::uint16_t>(r.diagonal.ax >> 16); };
    auto sideY = [](const RectPair& r) { return static_cast<std::uint16_t>(r.diagonal.ay >> 16); };
    Signed side = reinterpret_cast<Signed>(inCell * Halves(sideX(a), sideX(b), upper) +
                                           Halves(side0(a), side0(b), upper));
    const Signed sideStep = reinterpret_cast<Signed>(Halves(sideY(a), sideY(b), upper));
    std::uint16_t* out = target.pixels + static_cast<std::ptrdiff_t>(a.y0) * target.pitch + a.x0;
    for (int py = a.y0; py < a.y1; ++py) {
        const V first = reinterpret_cast<V>(side >= 0);
        V channel[3];
        for (int c = 0; c < 3; ++c) {
            channel[c] = ((value[0][c] & first) | (value[1][c] & ~first)) >> 8;
            value[0][c] += step[0][c];
            value[1][c] += step[1][c];
        }
        side += sideStep;
        V p;
        std::memcpy(&p, out, sizeof p);
        const V packed = Shade8<Src, Dst, Is565>(channel[0], channel[1], channel[2], p);
        std::memcpy(out, &packed, sizeof packed);
        out += target.pitch;
    }
}

// A row of cells that RowCell accepted, each starting where the one before ends, all of
// one size and height.
template <BlendFactor Src, BlendFactor Dst, bool Is565>
[[gnu::target_clones("avx2", "default")]] void FillRectRow(const RectPair* cells, int count,
                                                           const RasterTarget& target) {
    const int w = cells[0].x1 - cells[0].x0;
    if (w == 16) {
        for (int k = 0; k < count; ++k) {
            SweepCells<Src, Dst, Is565, U16x16>(cells[k], cells[k], 16, target);
        }
        return;
    }
    int k = 0;
    for (; k + 1 < count; k += 2) {
        SweepCells<Src, Dst, Is565, U16x16>(cells[k], cells[k + 1], 8, target);
    }
    if (k < count) {
        SweepCells<Src, Dst, Is565, U16x8>(cells[k], cells[k], 8, target);
    }
}

using RectRowFunction = void (*)(const RectPair*, int, const RasterTarget&);

template <BlendFactor Src, BlendFactor Dst>
RectRowFunction PickRowFormat(PixelFormat16 format) {
    return format == PixelFormat16::Rgb565 ? &FillRectRow<Src, Dst, true>
                                           : &FillRectRow<Src, Dst, false>;
}

template <BlendFactor Src>
RectRowFunction PickRowDest(BlendFactor dst, PixelFormat16 format) {
    switch (dst) {
        case BlendFactor::Zero:
            return PickRowFormat<Src, BlendFactor::Zero>(format);
        case BlendFactor::One:
            return PickRowFormat<Src, BlendFactor::One>(format);
        case BlendFactor::DestColor:
            return PickRowFormat<Src, BlendFactor::DestColor>(format);
    }
    return nullptr;
}

// The row drawer for an untextured state; none for a textured one.
RectRowFunction PickRowFill(const RasterState& state, PixelFormat16 format) {
    if (state.texture) {
        return nullptr;
    }
    switch (state.srcBlend) {
        case BlendFactor::Zero:
            return PickRowDest<BlendFactor::Zero>(state.dstBlend, format);
        case BlendFactor::One:
            return PickRowDest<BlendFactor::One>(state.dstBlend, format);
        case BlendFactor::DestColor:
            return PickRowDest<BlendFactor::DestColor>(state.dstBlend, format);
    }
    return nullptr;
}

using RectFillFunction = void (*)(const RectPair&, const RasterTarget&);

template <BlendFactor Src, BlendFactor Dst>
RectFillFunction PickRectFormat(PixelFormat16 format) {
    return format == PixelFormat16::Rgb565 ? &FillRectPair<Src, Dst, true>
                                           : &FillRectPair<Src, Dst, false>;
}

template <BlendFactor Src>
RectFillFunction PickRectDest(BlendFactor dst, PixelFormat16 format) {
    switch (dst) {
        case BlendFactor::Zero:
            return PickRectFormat<Src, BlendFactor::Zero>(format);
        case BlendFactor::One:
            return PickRectFormat<Src, BlendFactor::One>(format);
        case BlendFactor::DestColor:
            return PickRectFormat<Src, BlendFactor::DestColor>(format);
    }
    return nullptr;
}

// The pair drawer for an untextured state; none for a textured one.
RectFillFunction PickRectFill(const RasterState& state, PixelFormat16 format) {
    if (state.texture) {
        return nullptr;
    }
    switch (state.srcBlend) {
        case BlendFactor::Zero:
            return PickRectDest<BlendFactor::Zero>(state.dstBlend, format);
        case BlendFactor::One:
            return PickRectDest<BlendFactor::One>(state.dstBlend, format);
        case BlendFactor::DestColor:
            return PickRectDest<BlendFactor::DestColor>(state.dstBlend, format);
    }
    return nullptr;
}

// The span of each row of a triangle: each edge bounds it by its exact integer quotient,
// stepped from row to row.
class RowWalker {
public:
    explicit RowWalker(const Triangle& t) : t_(t) {
        for (const Edge& e : t.edges) {
            const std::int64_t k = e.c + e.ay * t.minY;
            if (e.ax > 0) {
                // ceil(-k / ax) = floor((ax - 1 - k) / ax); -k falls by ay a row.
                lefts_[nLeft_++].Start(e.ax - 1 - k, -e.ay, e.ax);
            } else if (e.ax < 0) {
                rights_[nRight_++].Start(k, e.ay, -e.ax);
            }
        }
    }
    // Row py's span [x0, x1]; call it for every row from the top, in turn. False when the
    // row is empty.
    bool Next(int py, int& x0, int& x1) {
        std::int64_t left = t_.minX, right = t_.maxX;
        for (int i = 0; i < nLeft_; ++i) {
            left = std::max(left, lefts_[i].q);
            lefts_[i].Next();
        }
        for (int i = 0; i < nRight_; ++i) {
            right = std::min(right, rights_[i].q);
            rights_[i].Next();
        }
        for (const Edge& e : t_.edges) {
            if (e.ax == 0 && e.c + e.ay * py < 0) {
                return false;  // a horizontal edge with the row on its outside
            }
        }
        x0 = static_cast<int>(left);
        x1 = static_cast<int>(right);
        return left <= right;
    }

private:
    const Triangle& t_;
    EdgeBound lefts_[3], rights_[3];
    int nLeft_ = 0, nRight_ = 0;
};

// Textured triangles whose texture runs along the axes (u moves with x only, v with y
// only) in one colour, as the flame and corona quads do, sample with taps worked out once
// per column and once per row.
constexpr int kMaxAxisColumns = 1024;

bool AxisTextured(const Triangle& t, const RasterTarget& target, const RasterTexture& texture) {
    for (const Plane* p : {&t.r, &t.g, &t.b}) {
        if (p->dx != 0 || p->dy != 0) {
            return false;
        }
    }
    return t.u.dy == 0 && t.v.dx == 0 && texture.format == target.format &&
           t.maxX - t.minX < kMaxAxisColumns;
}

// The texel pair and weight of one coordinate, as SampleLinearMirror takes them.
struct Tap {
    int i0 = 0, i1 = 0, f = 0;
};

[[gnu::always_inline]] inline Tap TapAt(std::int64_t fixed, int size) {
    const int i = static_cast<int>(std::clamp<std::int64_t>(fixed >> 16, -(1 << 28), 1 << 28));
    return {MirrorIndex(i, size), MirrorIndex(i + 1, size), static_cast<int>((fixed >> 8) & 255)};
}

[[gnu::always_inline]] inline I32x8 Min8(const I32x8& a, int limit) {
    return a > limit ? limit : a;
}

template <TextureOp Op, BlendFactor Src, BlendFactor Dst, bool Is565>
[[gnu::target_clones("avx2", "default")]] void FillAxisTextured(const Triangle& t,
                                                                const RasterTarget& target,
                                                                const RasterTexture& texture) {
    constexpr bool kReadsDest = Dst != BlendFactor::Zero || Src == BlendFactor::DestColor;
    // The columns' taps, with a group's worth of harmless ones past the last.
    // Both texels of a column lie in the pair at `at` and `at + 1` (they are equal or next to
    // each other), so one 32-bit read fetches them: the first texel is the pair's low half
    // (shift 0) or its high half (shift 16), and so is the second.
    std::array<int, kMaxAxisColumns + 8> at, shift0, shift1, fx;
    const int columns = t.maxX - t.minX + 1;
    const bool pairs = texture.width >= 2;
    for (int i = 0; i < columns + 8; ++i) {
        const Tap tap = i < columns ? TapAt(t.u.base + t.u.dx * i, texture.width) : Tap{};
        const auto k = static_cast<std::size_t>(i);
        at[k] = pairs ? std::min({tap.i0, tap.i1, texture.width - 2}) : tap.i0;
        shift0[k] = tap.i0 == at[k] ? 0 : 16;
        shift1[k] = tap.i1 == at[k] ? 0 : 16;
        fx[k] = tap.f;
    }
    const int diffuse[3] = {ChannelOf(t.r.base), ChannelOf(t.g.base), ChannelOf(t.b.base)};
    const I32x8 lanes = {0, 1, 2, 3, 4, 5, 6, 7};
    RowWalker rows(t);
    for (int py = t.minY; py <= t.maxY; ++py) {
        int x0 = 0, x1 = 0;
        if (!rows.Next(py, x0, x1)) {
            continue;
        }
        const Tap ty = TapAt(t.PlaneAt(t.v, x0, py), texture.height);
        const std::uint16_t* row0 =
            texture.texels + static_cast<std::ptrdiff_t>(ty.i0) * texture.pitch;
        const std::uint16_t* row1 =
            texture.texels + static_cast<std::ptrdiff_t>(ty.i1) * texture.pitch;
        std::uint16_t* out = target.pixels + static_cast<std::ptrdiff_t>(py) * target.pitch;
        const int n = x1 - x0 + 1;
        const int room = target.width - x0;
        int i = 0;
        // Whole groups of eight while the row has room for them; the rest pixel by pixel.
        for (; i < n && i + 8 <= room; i += 8) {
            const std::size_t column = static_cast<std::size_t>(x0 + i - t.minX);
            I32x8 a, b, c, d, wx;
            std::memcpy(&wx, &fx[column], sizeof wx);
            if (pairs) {
                I32x8 top, bottom, s0, s1;
                for (int l = 0; l < 8; ++l) {
                    const int k = at[column + static_cast<std::size_t>(l)];
                    std::uint32_t pair0, pair1;
                    std::memcpy(&pair0, row0 + k, sizeof pair0);
                    std::memcpy(&pair1, row1 + k, sizeof pair1);
                    top[l] = static_cast<std::int32_t>(pair0);
                    bottom[l] = static_cast<std::int32_t>(pair1);
                }
                std::memcpy(&s0, &shift0[column], sizeof s0);
                std::memcpy(&s1, &shift1[column], sizeof s1);
                // Little-endian: the texel at `at` is the low half.
                a = (top >> s0) & 0xFFFF;
                b = (top >> s1) & 0xFFFF;
                c = (bottom >> s0) & 0xFFFF;
                d = (bottom >> s1) & 0xFFFF;
            } else {
                a = b = I32x8{} + row0[0];
                c = d = I32x8{} + row1[0];
            }
            I32x8 tap[4][3];
            Widen<Is565>(a, tap[0][0], tap[0][1], tap[0][2]);
            Widen<Is565>(b, tap[1][0], tap[1][1], tap[1][2]);
            Widen<Is565>(c, tap[2][0], tap[2][1], tap[2][2]);
            Widen<Is565>(d, tap[3][0], tap[3][1], tap[3][2]);
            U16x8 p;
            std::memcpy(&p, out + x0 + i, sizeof p);
            const I32x8 dest = __builtin_convertvector(p, I32x8);
            I32x8 e[3]{};
            if constexpr (kReadsDest) {
                Widen<Is565>(dest, e[0], e[1], e[2]);
            }
            I32x8 result[3];
            for (int ch = 0; ch < 3; ++ch) {
                // The sample's sums with one product each: p (256 - w) + q w = 256 p + (q - p) w.
                const I32x8 top = (tap[0][ch] << 8) + (tap[1][ch] - tap[0][ch]) * wx;
                const I32x8 bottom = (tap[2][ch] << 8) + (tap[3][ch] - tap[2][ch]) * wx;
                const I32x8 texel = ((top << 8) + (bottom - top) * ty.f + 32768) >> 16;
                // A full channel of the colour leaves the texel as it is (255 t / 255 = t).
                const I32x8 lit = Op == TextureOp::Modulate4x ? texel * 4 : texel;
                I32x8 colour = diffuse[ch] == 255 ? lit : Mul255Fast(lit, I32x8{} + diffuse[ch]);
                if constexpr (Op == TextureOp::Modulate4x) {
                    colour = Min8(colour, 255);
                }
                result[ch] = Min8(Term<Src>(colour, e[ch]) + Term<Dst>(e[ch], e[ch]), 255);
            }
            I32x8 packed;
            if constexpr (Is565) {
                packed = ((result[0] >> 3) << 11) | ((result[1] >> 2) << 5) | (result[2] >> 3);
            } else {
                packed = ((result[0] >> 3) << 10) | ((result[1] >> 3) << 5) | (result[2] >> 3);
            }
            packed = lanes < n - i ? packed : dest;
            const U16x8 pixels = __builtin_convertvector(packed, U16x8);
            std::memcpy(out + x0 + i, &pixels, sizeof pixels);
        }
        for (; i < n; ++i) {
            const std::size_t column = static_cast<std::size_t>(x0 + i - t.minX);
            const int k0 = at[column] + shift0[column] / 16, k1 = at[column] + shift1[column] / 16;
            const int wx = fx[column];
            const Rgb s00 = Unpack(row0[k0], texture.format),
                      s10 = Unpack(row0[k1], texture.format);
            const Rgb s01 = Unpack(row1[k0], texture.format),
                      s11 = Unpack(row1[k1], texture.format);
            auto mix = [wx, wy = ty.f](int p, int q, int r, int s) {
                const int top = p * (256 - wx) + q * wx;
                const int bottom = r * (256 - wx) + s * wx;
                return (top * (256 - wy) + bottom * wy + 32768) >> 16;
            };
            const Rgb texel{mix(s00.r, s10.r, s01.r, s11.r), mix(s00.g, s10.g, s01.g, s11.g),
                            mix(s00.b, s10.b, s01.b, s11.b)};
            const Rgb colour = ApplyTextureOp(Op, texel, {diffuse[0], diffuse[1], diffuse[2]});
            std::uint16_t& pixel = out[x0 + i];
            Rgb dest;
            if constexpr (kReadsDest) {
                dest = Unpack(pixel, target.format);
            }
            pixel = Pack(Blend(Src, Dst, colour, dest), target.format);
        }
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
    if constexpr (Textured) {
        if (AxisTextured(t, target, *texture)) {
            if (format == PixelFormat16::Rgb565) {
                FillAxisTextured<Op, Src, Dst, true>(t, target, *texture);
            } else {
                FillAxisTextured<Op, Src, Dst, false>(t, target, *texture);
            }
            return;
        }
    }
    RowWalker rows(t);
    for (int py = t.minY; py <= t.maxY; ++py) {
        int x0 = 0, x1 = 0;
        if (!rows.Next(py, x0, x1)) {
            continue;
        }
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
    const raster::RectFillFunction fillRect = raster::PickRectFill(state, target.format);
    const raster::RectRowFunction fillRow = raster::PickRowFill(state, target.format);
    // Cells that make a row are kept until the row ends, then drawn together; they do not
    // overlap, and nothing else is drawn in between.
    std::array<raster::RectPair, raster::kMaxRowCells> row;
    int rowCells = 0;
    auto flush = [&] {
        if (rowCells > 0) {
            fillRow(row.data(), rowCells, target);
            rowCells = 0;
        }
    };
    std::size_t i = 0;
    while (i + 2 < indices.size()) {
        // Two triangles that make a rectangle are drawn together.
        if (fillRect && i + 5 < indices.size()) {
            const TLVertex* pair[6];
            for (std::size_t k = 0; k < 6; ++k) {
                pair[k] = &vertices[indices[i + k]];
            }
            raster::RectPair rect;
            if (raster::MatchRectPair(pair, state.cull, rect)) {
                i += 6;
                if (!raster::RowCell(rect, target)) {
                    flush();
                    fillRect(rect, target);
                    continue;
                }
                if (rowCells > 0) {
                    const raster::RectPair& last = row[static_cast<std::size_t>(rowCells - 1)];
                    if (rowCells == raster::kMaxRowCells || rect.x0 != last.x1 ||
                        rect.y0 != last.y0 || rect.y1 != last.y1 ||
                        rect.x1 - rect.x0 != last.x1 - last.x0) {
                        flush();
                    }
                }
                row[static_cast<std::size_t>(rowCells++)] = rect;
                continue;
            }
        }
        flush();
        raster::Triangle t;
        if (raster::SetupTriangle(vertices[indices[i]], vertices[indices[i + 1]],
                                  vertices[indices[i + 2]], state, target, t)) {
            fill(t, target, state.texture);
        }
        i += 3;
    }
    flush();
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
