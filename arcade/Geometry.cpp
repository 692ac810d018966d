// Object geometry: orientation toward a direction with an eased roll, the sphere and mesh
// collision tests, the side walls, and path following.
#include "arcade/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "arcade/Alien.h"
#include "arcade/FrameLoop.h"
#include "arcade/GameObject.h"
#include "arcade/Maths.h"
#include "arcade/Random.h"

namespace {

// Until SetGeometryHooks runs, currentShipPosition is null and Orient treats ROTATE_FACE_SHIP as a
// plain spin.
GeometryHooks Hooks;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;

// Brings an angle that left 0 .. 2 pi by less than one turn back into it.
float WrapOnce(float a) {
    // At most one turn is added or taken away, so callers must keep their step below 2 pi. 6.5
    // becomes about 0.217, while 13 would come out near 6.717, still outside the range.
    if (a < 0.0f) {
        a += kTwoPi;
    } else if (a > kTwoPi) {
        a -= kTwoPi;
    }
    return a;
}

// A model vertex of an object placed in the arena's x-y plane.
struct Point2 {
    float x, y;
};
Point2 PlaceXY(const GameObject& o, const _R3D_VERTEX& v) {
    // The 3x3 part is read by columns: m[0], m[1] and m[2] say where the model's x axis points.
    // The vertex's z takes part in the rotation, but the placed z is dropped, which makes the mesh
    // test flat.
    const float* m = o.matrix.m;
    return {m[0] * v.x + m[3] * v.y + m[6] * v.z + o.matrix.px,
            m[1] * v.x + m[4] * v.y + m[7] * v.z + o.matrix.py};
}

// The part at index n of a list, counted from its first element.
const GeometryPart* PartAt(const CursorList<GeometryPart>& parts, int n) {
    // Walks the links and leaves the list's cursor alone. The result is null when n lies past the
    // end.
    const GeometryPart* part = parts.first;
    for (; part != nullptr && n > 0; --n) {
        part = part->next;
    }
    return part;
}

// A null component or vertex array counts as 0 vertices, so callers can test one number before
// they index or take a remainder.
int VertexCount(const GeometryPart& part) {
    return part.component != nullptr && part.vertices != nullptr ? part.component->vertexCount : 0;
}

int IndexCount(const GeometryPart& part) {
    return part.indexCount != nullptr && part.indices != nullptr ? *part.indexCount : 0;
}

// Parts to test against: at least one, and every one with vertices and a triangle.
bool HasUsableGeometry(const GameObject& o) {
    if (o.parts.count <= 0 || o.parts.first == nullptr) {
        return false;
    }
    for (const GeometryPart* part = o.parts.first; part != nullptr; part = part->next) {
        // Fewer than three indices make 0 triangles by integer division. One such part makes the
        // whole object unusable, and Collides then answers from the spheres alone.
        if (VertexCount(*part) <= 0 || IndexCount(*part) / 3 <= 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

void SetGeometryHooks(const GeometryHooks& hooks) {
    Hooks = hooks;
}

void GameObject::Orient(float dx, float dy, float dz, float spinSpeed, int mode,
                        float maxTwistDegrees) {
    // The axis rotations below build on what the matrix holds, so it restarts from identity;
    // otherwise the turns of earlier frames would add up.
    Identity3x3(matrix);

    float zAngle = -std::atan2(dy, dx);
    float shipX = 0.0f;
    float shipY = 0.0f;
    if (mode == ROTATE_FACE_SHIP && Hooks.currentShipPosition != nullptr &&
        Hooks.currentShipPosition(shipX, shipY)) {
        // The ship's direction replaces zAngle but not yAngle, which still comes from (dx, dy,
        // dz). The roll then follows the ROTATE_FACE_USER formula. Without a ship the mode stays
        // ROTATE_FACE_SHIP, which has no case in the switch and so rolls by the spin phase.
        zAngle = VectorAngleDeg(shipX - *posX, *posY - shipY) * (kPi / 180.0f);
        mode = ROTATE_FACE_USER;
    }
    const float yAngle = std::atan2(dz, std::sqrt(dx * dx + dy * dy));
    // A negative FrameTicks counts as 0: spin and twist stand still, but the new direction is
    // still applied.
    const int ticks = std::max(FrameTicks, 0);
    angle[0] = WrapOnce(angle[0] + static_cast<float>(ticks) * spinSpeed);
    angle[1] = yAngle;
    angle[2] = zAngle;

    r3d_MatrixRotateAxis(&matrix, 0.0f, 0.0f, 1.0f, zAngle);
    r3d_MatrixRotateAxis(&matrix, 0.0f, 1.0f, 0.0f, yAngle);

    const float spin = angle[0];
    float target;
    switch (mode) {
        case ROTATE_X_SIN:
            target = 0.5f * std::sin(spin);
            break;
        case ROTATE_X_MATCH_Z:
            target = zAngle + kPi / 2.0f;
            break;
        case ROTATE_FACE_USER:
            target = zAngle - kPi / 2.0f + 0.5f * std::sin(spin);
            break;
        case ROTATE_SIN:
            target = zAngle + kPi / 2.0f + std::sin(spin);
            break;
        case ROTATE_SHIP:
            target = zAngle + kPi / 2.0f + 0.5f * std::sin(spin);
            break;
        case ROTATE_X_NONE:
            target = 0.0f;
            break;
        default:
            target = spin;
            break;
    }
    if (mode != ROTATE_X_NONE) {
        target = WrapOnce(target);
    }

    const float maxStep = maxTwistDegrees * (kPi / 180.0f);
    float c = twist;
    // One easing step per logic tick. Up to half a turn away, twist moves straight toward the
    // target; beyond that it goes the other way round, through 0. With twist 6.0 and target 0.5, d
    // is 5.5, so twist grows by 0.05 * (5.5 - 3.14), about 0.118, or by maxStep if that is
    // smaller.
    for (int t = 0; t < ticks; ++t) {
        if (target < c) {
            const float d = c - target;
            c += d < kPi ? -std::min(0.05f * d, maxStep) : std::min(0.05f * (d - kPi), maxStep);
        } else if (target > c) {
            const float d = target - c;
            c += d <= kPi ? std::min(0.05f * d, maxStep) : -std::min(0.05f * (d - kPi), maxStep);
        }
        c = WrapOnce(c);
    }
    twist = c;

    r3d_MatrixRotateAxis(&matrix, 1.0f, 0.0f, 0.0f, twist);
}

int GameObject::SpheresTouch(const GameObject& other, float scaleThis, float scaleOther) const {
    const float r = radius * scaleThis + other.radius * scaleOther;
    const float dx = *posX - *other.posX;
    const float dy = *posY - *other.posY;
    const float dz = *posZ - *other.posZ;
    // Comparing squares spares the root. Two objects of radius 0 never touch, even at the same
    // place.
    return dx * dx + dy * dy + dz * dz < r * r ? 1 : 0;
}

int GameObject::Collides(const GameObject& other, float, float) const {
    if (SpheresTouch(other, 1.0f, 1.0f) == 0) {
        return 0;
    }
    // Without usable geometry on either side the spheres decide, with no random draws.
    if (!HasUsableGeometry(*this) || !HasUsableGeometry(other)) {
        return 1;
    }
    // A result of 0 means that none of the tries found a crossing. The tries are random, so the
    // same pair may get another answer on the next call.
    for (int attempt = 0; attempt < kMeshTestTries; ++attempt) {
        const GeometryPart* part = PartAt(parts, RuntimeRand() % parts.count);
        if (part == nullptr) {
            continue;
        }
        const int vertices = VertexCount(*part);
        if (vertices <= 0) {
            continue;  // a part without vertices never touches
        }
        // Both draws may pick the same vertex. The segment then has no length, den is 0 in
        // SegmentHitsTriangle and the try misses.
        const _R3D_VERTEX& v1 = part->vertices[RuntimeRand() % vertices];
        const _R3D_VERTEX& v2 = part->vertices[RuntimeRand() % vertices];
        if (other.SegmentHitsTriangle(*this, v1, v2)) {
            return 1;
        }
    }
    return 0;
}

int GameObject::SegmentHitsTriangle(const GameObject& source, const _R3D_VERTEX& pointA,
                                    const _R3D_VERTEX& pointB) const {
    if (parts.count <= 0) {
        return 0;
    }
    const GeometryPart* part = PartAt(parts, RuntimeRand() % parts.count);
    if (part == nullptr) {
        return 0;
    }
    const int triangles = IndexCount(*part) / 3;
    const int vertices = VertexCount(*part);
    if (triangles <= 0 || vertices <= 0) {
        return 0;
    }
    const int t = RuntimeRand() % triangles;
    // The edge tested runs from the triangle's first corner to its third; the second corner is not
    // read.
    const int first = part->indices[3 * t];
    const int third = part->indices[3 * t + 2];
    if (first >= vertices || third >= vertices) {
        return 0;  // an index outside the component's vertices
    }
    const Point2 a = PlaceXY(*this, part->vertices[first]);
    const Point2 b = PlaceXY(*this, part->vertices[third]);
    const Point2 c = PlaceXY(source, pointA);
    const Point2 d = PlaceXY(source, pointB);
    const float ex = b.x - a.x, ey = b.y - a.y;
    const float sx = d.x - c.x, sy = d.y - c.y;
    const float wx = a.x - c.x, wy = a.y - c.y;
    // Solves a + u * e = c + v * s; both u and v must lie in 0 .. 1 for a crossing. Edge
    // (0,0)-(2,0) and segment (1,-1)-(1,1) give den 4, u 0.5 and v 0.5, a hit. Parallel lines give
    // den 0 and count as a miss, even when they overlap.
    const float den = ex * sy - ey * sx;
    if (den == 0.0f) {
        return 0;
    }
    const float u = (sx * wy - sy * wx) / den;
    const float v = (ex * wy - ey * wx) / den;
    return u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f ? 1 : 0;
}

int GameObject::BounceOffSideWalls() {
    // The object is put exactly on the wall, where the strict test no longer holds, so the next
    // call does not reverse the speed a second time.
    if (*posX < -kArenaHalfWidth) {
        speed[0] = -speed[0];
        *posX = -kArenaHalfWidth;
        return 1;
    }
    if (*posX > kArenaHalfWidth) {
        speed[0] = -speed[0];
        *posX = kArenaHalfWidth;
        return 1;
    }
    return 0;
}

int GameObject::StopAtSideWalls() {
    int stopped = 0;
    if (*posX < -kArenaHalfWidth) {
        speed[0] = 0.0f;
        *posX = -kArenaHalfWidth;
        stopped = 1;
    }
    if (*posX > kArenaHalfWidth) {
        speed[0] = 0.0f;
        *posX = kArenaHalfWidth;
        stopped = 1;
    }
    return stopped;
}

// One call is one logic tick, hence the division by 1024 below. The result is 1 while the path
// goes on, and 0 for an empty path or once the last point is reached; the cursor is then back at
// the head, so a further call starts the path again. The path's cursor must stand on a point.
int Alien::FollowPath(AlienPath& path) {
    if (path.points.Empty()) {
        return 0;
    }
    const PathPoint& p = *path.points.current;
    const float a = p.acceleration;
    const float target = p.speed;

    oldXSpeed = speed[0];
    speed[0] += (p.x - *posX) * a;
    speed[1] += (p.y - *posY) * a;
    // The pull along z is four times as strong, and the old z speed is damped first, unlike x and
    // y.
    speed[2] = speed[2] * decay + (p.z - *posZ) * 4.0f * a;

    const float length = std::sqrt(speed[0] * speed[0] + speed[1] * speed[1] + speed[2] * speed[2]);
    if (length > 0.0f) {
        // A slower alien is brought up to the point's speed and a faster one damped by
        // decay; a point of speed 0 gives f = 0 and so, being below 1, damps by decay too.
        float f = target / length;
        if (f < 1.0f) {
            f = decay;
        }
        for (float& s : speed) {
            s *= f;
        }
    }
    // A z speed below half the point's speed is cut to 0. For a point of speed 0 the range is
    // empty and nothing is cut.
    if (speed[2] > -target / 2.0f && speed[2] < target / 2.0f) {
        speed[2] = 0.0f;
    }

    *posX += speed[0] / 1024.0f;
    *posY += speed[1] / 1024.0f;
    *posZ += speed[2] / 1024.0f;

    const float dir[3] = {path.xdir, path.ydir, path.zdir};
    for (int i = 0; i < 3; ++i) {
        heading[i] = (heading[i] * decay + dir[i] + speed[i]) * decay;
    }

    // The point is reached inside a box around it, not a sphere. The test is strict, so a radius
    // of 0 is never reached.
    if (std::fabs(*posX - p.x) < p.radius && std::fabs(*posY - p.y) < p.radius &&
        std::fabs(*posZ - p.z) < p.radius) {
        if (path.points.current->next != nullptr) {
            path.points.GoNext();
            return 1;
        }
        path.points.GoHead();
        return 0;
    }
    return 1;
}
