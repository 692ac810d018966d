#include "arcade/Maths.h"

#include <cmath>
#include <cstring>

#include "render3d/ModelList.h"

float SinTable[360];
float CosTable[360];

namespace {

constexpr double kDegreeToRadian = 0.01745329238474369;  // pi / 180 at single precision
constexpr double kRadianToDegree = 57.2957763671875;     // 180 / pi at single precision
constexpr float kFullTurn = 6.2831854820251465f;         // 2 pi at single precision

// Turns that the reduction of RotatePointRad steps off one at a time; beyond them the
// remainder is taken at once, so a huge angle cannot keep the loop going.
constexpr float kSteppedTurns = 1024.0f;

void Rotate(float& x, float& y, float c, float s) {
    const float rx = x * c - y * s;
    const float ry = x * s + y * c;
    x = rx;
    y = ry;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// One digit pair of a colour: the leading hexadecimal digits of the (at most) two
// characters there; 0 when the pair is missing or does not start with a digit.
float HexPair(const char* text, std::size_t length, std::size_t at) {
    if (at >= length) {
        return 0.0f;
    }
    const int high = HexDigit(text[at]);
    if (high < 0) {
        return 0.0f;
    }
    const int low = at + 1 < length ? HexDigit(text[at + 1]) : -1;
    return static_cast<float>(low < 0 ? high : high * 16 + low);
}

}  // namespace

void BuildSinCosTables() {
    int index = 0;
    for (float d = 0.0f; d < 360.0f; d += 1.0f, ++index) {
        const double r = static_cast<double>(d) * kDegreeToRadian;
        SinTable[index] = static_cast<float>(std::sin(r));
        CosTable[index] = static_cast<float>(std::cos(r));
    }
}

void Identity3x3(_R3D_MATRIX& m) {
    static constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(m.m, kIdentity, sizeof(kIdentity));
}

void ParseHexColour(const char* text, float& r, float& g, float& b) {
    const std::size_t length = text != nullptr ? strnlen(text, 6) : 0;
    r = HexPair(text, length, 0);
    g = HexPair(text, length, 2);
    b = HexPair(text, length, 4);
}

int DegreeIndex(float degrees) {
    // Checked before the conversion: beyond the int range it would be undefined.
    if (!(degrees > -2147483648.0f && degrees < 2147483648.0f)) {
        return 0;
    }
    int d = static_cast<int>(degrees) % 360;
    if (d < 0) {
        d += 360;
    }
    return d;
}

float VectorAngleDeg(float dx, float dy) {
    if (dy == 0.0f) {
        return dx > 0.0f ? 0.0f : 180.0f;
    }
    return static_cast<float>(
        std::atan2(-static_cast<double>(dy), -static_cast<double>(dx)) * kRadianToDegree + 180.0);
}

float VectorLength(float dx, float dy) {
    const double x = dx;
    const double y = dy;
    return static_cast<float>(std::sqrt(x * x + y * y));
}

float ModelRadius(int model) {
    float radius = 0.0f;
    if (!r3d_Get3DModelRadius(model, &radius)) {
        return 0.0f;
    }
    return radius;
}

void RotatePointDeg(float& x, float& y, int degrees) {
    int d = degrees % 360;
    if (d < 0) {
        d += 360;
    }
    Rotate(x, y, CosTable[d], SinTable[d]);
}

void RotatePointRad(float& x, float& y, float radians) {
    if (!std::isfinite(radians)) {
        return;
    }
    if (std::fabs(radians) > kSteppedTurns * kFullTurn) {
        radians = std::fmod(radians, kFullTurn);
    }
    while (radians < 0.0f) {
        radians += kFullTurn;
    }
    while (radians >= kFullTurn) {
        radians -= kFullTurn;
    }
    Rotate(x, y, static_cast<float>(std::cos(static_cast<double>(radians))),
           static_cast<float>(std::sin(static_cast<double>(radians))));
}
