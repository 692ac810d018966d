#pragma once
// A small 2D vector of floats. Angles are degrees, 0 along +x and growing toward +y
// (clockwise on screen, where y grows downwards).

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    float Length() const;
    // Divides by the length when it is not 0.
    void Normalize();
    // The angle of the normalised vector, truncated to whole degrees (0..360). The zero
    // vector stays unnormalised and gives acos(0), 90.
    int Angle() const;
    // The unit vector (cos, sin) of the angle in degrees.
    static Vec2 FromAngle(float degrees);
};
