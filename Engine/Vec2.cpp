/*
 * Float vector arithmetic and conversion between vectors and degree angles, both ways going
 * through the unit vector.
 */
#include "Engine/Vec2.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kDegreesPerRadian = 57.295776f;
constexpr float kRadiansPerDegree = 0.017453292f;

}  // namespace

float Vec2::Length() const {
    return std::sqrt(x * x + y * y);
}

void Vec2::Normalize() {
    const float length = Length();
    if (length != 0.0f) {
        x /= length;
        y /= length;
    }
}

int Vec2::Angle() const {
    Vec2 n = *this;
    n.Normalize();
    // Rounding can push the normalised x a hair past 1; acos would then give NaN.
    const float cosine = std::clamp(n.x, -1.0f, 1.0f);
    float degrees = std::acos(cosine) * kDegreesPerRadian;
    // acos covers only 0 to 180 degrees, so a negative y mirrors the result: (0, -1) gives about
    // 90, then 360 - 90 = 270.
    if (n.y < 0.0f) {
        degrees = 360.0f - degrees;
    }
    return static_cast<int>(degrees);
}

Vec2 Vec2::FromAngle(float degrees) {
    const float radians = degrees * kRadiansPerDegree;
    Vec2 v{std::cos(radians), std::sin(radians)};
    v.Normalize();
    return v;
}
