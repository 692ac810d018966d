// Object geometry: the sphere test, the mesh test on hand-made geometry (touching, apart,
// edge cases, placed by the objects' matrices), the side walls, orientation with its eased
// roll over the frame's ticks, and aliens steering along path points over virtual ticks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "arcade/Alien.h"
#include "arcade/FrameLoop.h"
#include "arcade/GameObject.h"
#include "arcade/Geometry.h"
#include "arcade/Maths.h"
#include "arcade/Random.h"
#include "render3d/Matrix.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// One component of hand-made geometry that a test object's part points at.
struct Mesh {
    std::vector<_R3D_VERTEX> vertices;
    std::vector<std::uint16_t> indices;
    _R3D_MODELCOMPONENT component{};
    int indexCount = 0;

    Mesh(std::vector<std::array<float, 2>> corners, std::vector<std::uint16_t> idx)
        : indices(std::move(idx)) {
        for (const auto& c : corners) vertices.push_back({c[0], c[1], 0, 0, 0, -1, 0, 0});
        component.vertexCount = int(vertices.size());
        component.indexCount = indexCount = int(indices.size());
        component.vertices = vertices.data();
        component.indices = indices.data();
    }
    void AttachTo(GameObject& o) {
        o.parts.AddTail();
        GeometryPart& p = *o.parts.current;
        p.vertices = vertices.data();
        p.indices = indices.data();
        p.indexCount = &indexCount;
        p.component = &component;
    }
};

// A triangle whose first-to-third edge runs from (-1, 0) to (1, 0).
Mesh FlatEdge() {
    return Mesh({{-1, 0}, {0, -0.5f}, {1, 0}}, {0, 1, 2});
}
// A triangle standing across y = 0 at x = 0: two of its edges cross the flat edge.
Mesh Spike() {
    return Mesh({{0, 1}, {0.25f, -1}, {-0.25f, -1}}, {0, 1, 2});
}

void Place(GameObject& o, float x, float y, float z, float radius) {
    *o.posX = x;
    *o.posY = y;
    *o.posZ = z;
    o.radius = radius;
}

}  // namespace

TEST(GeometrySpheres, TouchOnlyWhenCloserThanTheScaledRadii) {
    const struct {
        float r1, r2, dx, dy, dz, s1, s2;
        int expected;
    } rows[] = {
        {1, 2, 3, 0, 0, 1, 1, 0},        // exactly the sum apart: strict, no touch
        {1, 2, 2.99f, 0, 0, 1, 1, 1},    // just inside
        {1, 1, 1.2f, 1.2f, 0, 1, 1, 1},  // diagonal, 1.70 < 2
        {1, 1, 0, 0, 2.5f, 1, 1, 0},     // z counts
        {1, 1, 1.5f, 0, 0, 0.5f, 0.5f, 0}, {1, 1, 1.5f, 0, 0, 1, 0.6f, 1},
        {0, 0, 0, 0, 0, 1, 1, 0},  // two points at one place: 0 < 0 is false
    };
    for (const auto& r : rows) {
        GameObject a, b;
        Place(a, 0.5f, -1, 2, r.r1);
        Place(b, 0.5f + r.dx, -1 + r.dy, 2 + r.dz, r.r2);
        EXPECT_EQ(a.SpheresTouch(b, r.s1, r.s2), r.expected) << r.dx << " " << r.dy << " " << r.dz;
        EXPECT_EQ(b.SpheresTouch(a, r.s2, r.s1), r.expected) << "symmetric";
    }
}

TEST(GeometryMesh, OneTryCrossesTheTargetsFirstToThirdEdgeInTheXYPlane) {
    Mesh edge = FlatEdge();
    GameObject target, source;
    edge.AttachTo(target);
    const auto V = [](float x, float y, float z = 0) {
        return _R3D_VERTEX{x, y, z, 0, 0, 0, 0, 0};
    };
    const struct {
        _R3D_VERTEX a, b;
        int expected;
        const char* what;
    } rows[] = {
        {V(0, 1), V(0, -1), 1, "crossing"},
        {V(0.9f, 1, 5), V(0.9f, -1, -5), 1, "z is ignored"},
        {V(1, 1), V(1, -1), 1, "through the edge's end (u = 1)"},
        {V(0, 0), V(0, 1), 1, "starting on the edge (v = 0)"},
        {V(1.5f, 1), V(1.5f, -1), 0, "beside the edge"},
        {V(0, 0.5f), V(0, 2), 0, "stopping short"},
        {V(-2, 0.1f), V(2, 0.1f), 0, "parallel"},
        {V(-2, 0), V(2, 0), 0, "on the same line: parallel too"},
        {V(0, 0), V(0, 0), 0, "a point"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(target.SegmentHitsTriangle(source, r.a, r.b), r.expected) << r.what;

    // Both segments are placed by their objects' matrices: the source moved up misses, the
    // target turned a quarter about z (its edge now vertical) is crossed by a level segment.
    *source.posY = 3;
    EXPECT_EQ(target.SegmentHitsTriangle(source, V(0, 1), V(0, -1)), 0);
    *source.posY = 0;
    r3d_MatrixRotateAxis(&target.matrix, 0, 0, 1, kPi / 2);
    EXPECT_EQ(target.SegmentHitsTriangle(source, V(0.5f, 1), V(0.5f, -1)), 0);
    EXPECT_EQ(target.SegmentHitsTriangle(source, V(-1, 0.5f), V(1, 0.5f)), 1);
}

// An L-shaped mesh turned a quarter about z pins which way the collision shape turns: the
// mesh is placed with x' = m0 x + m3 y + m6 z, y' = m1 x + m4 y + m7 z, the transpose of the
// rotation the model is drawn with, so its foot (the edge from (0, 0) to (2, 0)) swings to
// the side opposite the drawn model's.
TEST(GeometryMesh, ARotatedLShapedMeshTurnsByTheTransposedMatrix) {
    Mesh foot({{0, 0}, {0, 3}, {2, 0}}, {0, 1, 2});  // the L: a long upright, a foot along +x
    GameObject target, source;
    foot.AttachTo(target);
    const auto V = [](float x, float y) { return _R3D_VERTEX{x, y, 0, 0, 0, 0, 0, 0}; };
    SeedRuntimeRand(1);
    EXPECT_EQ(target.SegmentHitsTriangle(source, V(1, 1), V(1, -1)), 1) << "unturned foot";
    r3d_MatrixRotateAxis(&target.matrix, 0, 0, 1, kPi / 2);
    const float* m = target.matrix.m;
    // Where the foot's end (2, 0) is drawn, and where the collision test puts it.
    // Drawn: (m0 x + m1 y, m3 x + m4 y); placed for collisions: (m0 x + m3 y, m1 x + m4 y).
    const float drawnY = m[3] * 2.0f;
    const float placedY = m[1] * 2.0f;
    ASSERT_NEAR(std::fabs(placedY), 2.0f, 1e-5f) << "a quarter turn";
    EXPECT_NEAR(drawnY, -placedY, 1e-5f) << "opposite sides";
    const float side = placedY > 0 ? 1.0f : -1.0f;
    EXPECT_EQ(target.SegmentHitsTriangle(source, V(-1, side), V(1, side)), 1)
        << "the placed foot is crossed";
    EXPECT_EQ(target.SegmentHitsTriangle(source, V(-1, -side), V(1, -side)), 0)
        << "nothing on the other side";
}

TEST(GeometryMesh, CollidesNeedsTheSpheresAndThenAnEdgeCrossing) {
    SeedRuntimeRand(12345);
    Mesh edge = FlatEdge(), spike = Spike(), spike2 = Spike();
    GameObject flat, crossing;
    edge.AttachTo(flat);
    spike.AttachTo(crossing);
    Place(flat, 0, 0, 0, 1);
    Place(crossing, 0.2f, 0, 0, 1);
    EXPECT_EQ(crossing.Collides(flat, 1, 1), 1);
    EXPECT_EQ(flat.Collides(crossing, 1, 1), 1);

    // Spheres overlap, meshes never cross: 0 after every try, with any scales.
    Place(crossing, 0.2f, 1.5f, 0, 1);
    for (float s : {1.0f, 0.1f}) EXPECT_EQ(crossing.Collides(flat, s, s * 6), 0) << s;
    // Meshes would cross but the spheres are apart (radius too small): 0.
    Place(crossing, 0.2f, 0, 0, 0.05f);
    Place(flat, 0, 0, 0, 0.05f);
    EXPECT_EQ(crossing.Collides(flat, 1, 1), 0);
    // The scales do not shrink the sphere test either.
    Place(crossing, 0.2f, 0, 0, 1);
    Place(flat, 0, 0, 0, 1);
    EXPECT_EQ(crossing.Collides(flat, 0.1f, 0.6f), 1);

    // With a second part the tries pick among both parts; a hit still comes.
    spike2.AttachTo(crossing);
    EXPECT_EQ(crossing.Collides(flat, 1, 1), 1);
}

// Without usable geometry (no parts, or a part without vertices or triangles) the sphere
// test alone decides, with no random draws.
TEST(GeometryMesh, ObjectsWithoutUsableGeometryCollideByTheirSpheres) {
    SeedRuntimeRand(7);
    Mesh edge = FlatEdge(), spike = Spike();
    Mesh noVertices({}, {});
    Mesh noTriangles({{0, 1}, {0, -1}}, {0});
    Mesh badIndex({{-1, 0}, {0, -1}, {1, 0}}, {0, 1, 200});
    GameObject flat;
    edge.AttachTo(flat);
    Place(flat, 0, 0, 0, 1);
    GameObject bare;
    Place(bare, 0, 0, 0, 1);
    const int next = [] {
        SeedRuntimeRand(7);
        return RuntimeRand();
    }();
    SeedRuntimeRand(7);
    EXPECT_EQ(bare.Collides(flat, 1, 1), 1) << "no parts";
    EXPECT_EQ(flat.Collides(bare, 1, 1), 1) << "target without parts";
    GameObject far;
    Place(far, 5, 0, 0, 1);
    EXPECT_EQ(bare.Collides(far, 1, 1), 0) << "spheres apart";
    EXPECT_EQ(RuntimeRand(), next) << "no random draws";
    // A part without vertices or triangles leaves the spheres to decide; a bad index (the
    // model loader refuses such files) only makes its triangle miss.
    struct Row {
        Mesh* mesh;
        int asTarget, asSource;
    };
    for (const Row& row : {Row{&noVertices, 1, 1}, Row{&noTriangles, 1, 1}, Row{&badIndex, 0, 1}}) {
        GameObject odd;
        row.mesh->AttachTo(odd);
        Place(odd, 0, 0, 0, 1);
        GameObject sp;
        spike.AttachTo(sp);
        Place(sp, 0.1f, 0, 0, 1);
        SCOPED_TRACE(std::to_string(row.mesh->vertices.size()) + " " +
                     std::to_string(row.mesh->indices.size()));
        EXPECT_EQ(sp.Collides(odd, 1, 1), row.asTarget);
        EXPECT_EQ(odd.Collides(sp, 1, 1), row.asSource);
    }
    GameObject none;
    noTriangles.AttachTo(none);
    EXPECT_EQ(none.SegmentHitsTriangle(flat, _R3D_VERTEX{0, 1, 0, 0, 0, 0, 0, 0},
                                       _R3D_VERTEX{0, -1, 0, 0, 0, 0, 0, 0}),
              0)
        << "a target part without triangles";
}

TEST(GeometryWalls, BounceReversesAndStopZeroesTheXSpeedAtTheWall) {
    const struct {
        float x;
        int hit;
        float wallX;
    } rows[] = {
        {8.0f, 1, kArenaHalfWidth},
        {-8.0f, 1, -kArenaHalfWidth},
        {kArenaHalfWidth, 0, kArenaHalfWidth},
        {-kArenaHalfWidth, 0, -kArenaHalfWidth},
        {0.0f, 0, 0.0f},
    };
    for (const auto& r : rows) {
        GameObject bounce, stop;
        *bounce.posX = *stop.posX = r.x;
        bounce.speed[0] = stop.speed[0] = 2.5f;
        bounce.speed[1] = stop.speed[1] = 1.0f;
        EXPECT_EQ(bounce.BounceOffSideWalls(), r.hit) << r.x;
        EXPECT_EQ(stop.StopAtSideWalls(), r.hit) << r.x;
        EXPECT_EQ(*bounce.posX, r.wallX) << r.x;
        EXPECT_EQ(*stop.posX, r.wallX) << r.x;
        EXPECT_EQ(bounce.speed[0], r.hit ? -2.5f : 2.5f) << r.x;
        EXPECT_EQ(stop.speed[0], r.hit ? 0.0f : 2.5f) << r.x;
        EXPECT_EQ(bounce.speed[1] + stop.speed[1], 2.0f) << "y speed untouched";
    }
    EXPECT_EQ(kArenaHalfWidth, 7.6736264f);
}

namespace {

class OrientTicks : public ::testing::Test {
protected:
    void SetUp() override { FrameTicks = 4; }
    void TearDown() override {
        FrameTicks = 0;
        SetGeometryHooks({});
    }
    // The object's own x axis in the arena: the rotation's first column.
    static std::array<float, 3> XAxis(const GameObject& o) {
        return {o.matrix.m[0], o.matrix.m[3], o.matrix.m[6]};
    }
};

}  // namespace

TEST_F(OrientTicks, TheObjectsXAxisPointsAlongTheDirectionWhateverTheRoll) {
    const float dirs[][3] = {{1, 0, 0}, {0, 1, 0}, {-1, -1, 0}, {0.3f, -0.4f, 1.2f}, {0, 0, -1}};
    for (int mode : {0, 1, 2, 3, 5, 6, 7, 99}) {
        for (const auto& d : dirs) {
            GameObject o;
            Place(o, 1, 2, 3, 0);
            o.twist = 1.0f;
            o.Orient(d[0], d[1], d[2], 0.01f, mode, 0.5f);
            const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            const auto x = XAxis(o);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(x[i], d[i] / len, 1e-5f) << "mode " << mode << " axis " << i;
            EXPECT_EQ(*o.posX + *o.posY + *o.posZ, 6.0f) << "the position stays";
        }
    }
}

TEST_F(OrientTicks, TheRollEasesTowardTheTargetOfTheMode) {
    // Along +x with no spin: the roll turns the object's y axis to (0, cos t, -sin t).
    const struct {
        int mode;
        float spin;      // angle[0] before
        float twist;     // twist before
        float maxTwist;  // degrees
        int ticks;
        float expected;  // twist after
    } rows[] = {
        {7, 0, 1.0f, 90, 1, 0.95f},            // 0.05 of the distance toward 0
        {7, 0, 1.0f, 1, 1, 1.0f - kPi / 180},  // capped at one degree
        {7, 0, 1.0f, 90, 0, 1.0f},             // a frame without ticks eases nothing
        {0, 0.5f, 0.4f, 90, 1, 0.405f},        // toward the spin phase
        {4, 0.5f, 0.4f, 90, 1, 0.405f},        // no ship: mode 4 acts as an unlisted mode
        {1, kPi / 2, 0.0f, 90, 1, 0.025f},     // 0.5 sin(pi / 2)
        {2, 0, 0.0f, 90, 1, 0.05f * kPi / 2},  // z angle + pi / 2
        {3, 0, 6.0f, 90, 1, 6.0f - 0.05f * (6.0f - 3 * kPi / 2)},  // -pi / 2 wrapped
    };
    for (const auto& r : rows) {
        GameObject o;
        o.angle[0] = r.spin;
        o.twist = r.twist;
        FrameTicks = r.ticks;
        o.Orient(1, 0, 0, 0.0f, r.mode, r.maxTwist);
        EXPECT_NEAR(o.twist, r.expected, 1e-5f) << "mode " << r.mode;
        EXPECT_NEAR(o.matrix.m[4], std::cos(o.twist), 1e-5f) << "mode " << r.mode;
        EXPECT_NEAR(o.matrix.m[7], -std::sin(o.twist), 1e-5f) << "mode " << r.mode;
    }
}

TEST_F(OrientTicks, TheLongWayRoundWrapsThroughZero) {
    // twist 0.1, target 6.2: d = 6.1 is above pi, so the roll goes down through 0.
    GameObject o;
    o.angle[0] = 6.2f;
    o.twist = 0.1f;
    const float step = 0.5f * kPi / 180;  // capped: 0.05 (d - pi) is larger
    FrameTicks = 11;
    o.Orient(1, 0, 0, 0.0f, 0, 0.5f);
    EXPECT_NEAR(o.twist, 0.1f - 11 * step, 1e-5f);
    FrameTicks = 1;
    o.Orient(1, 0, 0, 0.0f, 0, 0.5f);
    EXPECT_NEAR(o.twist, 0.1f - 12 * step + 2 * kPi, 1e-4f);
    EXPECT_GT(o.twist, 6.2f);
    EXPECT_LT(o.twist, 2 * kPi);
}

TEST_F(OrientTicks, TheSpinPhaseAdvancesByTheFramesTicksAndWraps) {
    GameObject o;
    FrameTicks = 10;
    o.Orient(1, 0, 0, 0.1f, 7, 0.5f);
    EXPECT_NEAR(o.angle[0], 1.0f, 1e-6f);
    o.angle[0] = 6.0f;
    o.Orient(1, 0, 0, 0.1f, 7, 0.5f);
    EXPECT_NEAR(o.angle[0], 7.0f - 2 * kPi, 1e-5f);
    o.angle[0] = 0.5f;
    o.Orient(1, 0, 0, -0.1f, 7, 0.5f);
    EXPECT_NEAR(o.angle[0], 2 * kPi - 0.5f, 1e-5f);
}

TEST_F(OrientTicks, FacingTheShipTakesItsBearingAndTheFaceUserRoll) {
    SetGeometryHooks({[](float& x, float& y) {
        x = 3;
        y = 0;
        return true;
    }});
    GameObject o;  // at the origin, flying along +y, the ship off to +x
    FrameTicks = 1;
    o.Orient(0, 1, 0, 0.0f, ROTATE_FACE_SHIP, 90);
    EXPECT_NEAR(o.angle[2], 0.0f, 1e-6f) << "VectorAngleDeg(3, 0) = 0";
    const auto x = XAxis(o);
    EXPECT_NEAR(x[0], 1.0f, 1e-5f) << "the object faces the ship";
    // Face-user roll: z angle - pi / 2 wrapped = 3 pi / 2, approached the long way round.
    EXPECT_NEAR(o.twist, 2 * kPi - 0.05f * (3 * kPi / 2 - kPi), 1e-5f);
}

// ---- path following over virtual ticks ----

namespace {

void AddPoint(AlienPath& path, float x, float y, float z, float radius, float speed,
              float acceleration) {
    path.points.AddTail();
    PathPoint& p = *path.points.current;
    p.x = x;
    p.y = y;
    p.z = z;
    p.radius = radius;
    p.speed = speed;
    p.acceleration = acceleration;
    path.points.GoHead();
}

float Speed(const Alien& a) {
    return std::sqrt(a.speed[0] * a.speed[0] + a.speed[1] * a.speed[1] + a.speed[2] * a.speed[2]);
}

}  // namespace

TEST(GeometryPath, AnAlienSteersThroughEveryPointAndReportsTheEnd) {
    Alien a;
    a.decay = 0.98f;
    AlienPath path;
    const float corners[][2] = {{2, 0}, {2, 2}, {0, 2}, {0, 0}};
    for (const auto& c : corners) AddPoint(path, c[0], c[1], 0, 0.2f, 3.0f, 0.1f);
    int reached = 0;
    int ticks = 0;
    const PathPoint* last = path.points.current;
    for (; ticks < 40000; ++ticks) {
        const int r = a.FollowPath(path);
        if (path.points.current != last) {
            ++reached;
            last = path.points.current;
        }
        if (r == 0)
            break;
    }
    ASSERT_LT(ticks, 5000) << "the alien reaches the end of its path";
    EXPECT_GT(ticks, 1000) << "8 units of path at about 3 units per 1024 ticks";
    EXPECT_EQ(reached, 4) << "three moves on, then back to the first point";
    EXPECT_EQ(path.points.current, path.points.first);
    EXPECT_LT(std::fabs(*a.posX), 0.2f);
    EXPECT_LT(std::fabs(*a.posY), 0.2f);
}

TEST(GeometryPath, OneTickOfSteering) {
    // A slower alien is brought up to exactly the point's speed.
    Alien a;
    AlienPath path;
    path.xdir = 0.5f;
    AddPoint(path, 10, 0, 0, 0.1f, 2.0f, 0.01f);
    a.speed[0] = 0.5f;
    EXPECT_EQ(a.FollowPath(path), 1);
    EXPECT_EQ(a.oldXSpeed, 0.5f);
    EXPECT_NEAR(a.speed[0], 2.0f, 1e-6f);
    EXPECT_NEAR(*a.posX, 2.0f / 1024, 1e-7f);
    EXPECT_NEAR(a.heading[0], 0.5f + a.speed[0], 1e-6f) << "decay 1: direction + speed";

    // A faster one is damped by decay; a small z speed is dropped.
    Alien fast;
    fast.decay = 0.5f;
    fast.speed[0] = 20.0f;
    fast.speed[2] = 0.5f;
    fast.heading[0] = 4.0f;
    EXPECT_EQ(fast.FollowPath(path), 1);
    EXPECT_NEAR(fast.speed[0], (20.0f + 0.1f) * 0.5f, 1e-5f);
    EXPECT_EQ(fast.speed[2], 0.0f);
    EXPECT_NEAR(fast.heading[0], (4.0f * 0.5f + 0.5f + fast.speed[0]) * 0.5f, 1e-5f);

    // A point of speed 0 gives f = 0, which is below 1: the alien is damped by decay.
    Alien stopping;
    stopping.decay = 0.5f;
    AlienPath halt;
    AddPoint(halt, 10, 0, 0, 0.1f, 0.0f, 0.01f);
    stopping.speed[0] = 3.0f;
    EXPECT_EQ(stopping.FollowPath(halt), 1);
    EXPECT_NEAR(stopping.speed[0], (3.0f + 10 * 0.01f) * 0.5f, 1e-5f);

    // At rest on the point itself the speed stays 0 (no division by a zero length).
    Alien resting;
    AlienPath here;
    AddPoint(here, 0, 0, 0, 0.1f, 2.0f, 0.01f);
    EXPECT_EQ(resting.FollowPath(here), 0);
    EXPECT_EQ(Speed(resting), 0.0f);
}

TEST(GeometryPath, AOnePointPathEndsOnEveryTickWithinItsRadius) {
    Alien a;
    AlienPath path;
    AddPoint(path, 0, 0, 0, 0.01f, 1.0f, 0.0f);
    a.speed[0] = 1.0f;
    *a.posX = -0.02f;
    std::vector<int> results;
    for (int t = 0; t < 40; ++t) results.push_back(a.FollowPath(path));
    // 1/1024 per tick from -0.02: outside until x > -0.01, inside up to 0.01, then outside.
    for (int t = 0; t < 40; ++t) {
        const float x = -0.02f + (t + 1) / 1024.0f;
        if (std::fabs(std::fabs(x) - 0.01f) < 1e-4f)
            continue;  // too close to call
        EXPECT_EQ(results[t], std::fabs(x) < 0.01f ? 0 : 1) << "tick " << t;
    }
    EXPECT_EQ(path.points.current, path.points.first);
}

TEST(GeometryPath, AnEmptyPathMovesNothingAndEnds) {
    Alien a;
    a.speed[0] = 5.0f;
    AlienPath path;
    EXPECT_EQ(a.FollowPath(path), 0);
    EXPECT_EQ(*a.posX, 0.0f);
    EXPECT_EQ(a.speed[0], 5.0f);
    EXPECT_EQ(a.oldXSpeed, 0.0f);
}
