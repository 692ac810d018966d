#pragma once
// The starfield behind the arena: 100 star models drifting slowly downward at depths 27 to
// 126 and wrapping from the bottom edge of the field to its top. With high-detail graphics
// the first star is a large plasma model standing still in the centre, far behind the rest.
//
// At depth z the field spans x from -1.534 z to 1.534 z and y from -1.1549482 z to
// 1.1549482 z (the arena's half sizes times 0.2 z).
#include <cstdint>

struct Star {
    float x, y, z;        // position in the scene
    std::int32_t plasma;  // 1 for the plasma star
};

inline constexpr int kStarCount = 100;
inline constexpr float kStarSpeed = -0.009f;  // y per logic tick
inline constexpr float kPlasmaDepth = 216.0f;

extern Star Stars[kStarCount];
extern float StarSpeed;
// The registry index of "star_model" used by the latest draw.
extern int StarModel;

// Places the stars (random positions from the runtime generator, x before y) and sets
// StarSpeed. Star 0 is the plasma star when HighDetail is on.
void InitStars();

// Moves every star by the frame's logic ticks and draws it under the camera; inside an open
// scene. "star_model" and "plasma1" are looked up on every call; a star whose model is not
// registered is not drawn. A draw that fails is logged once per configuration (with the
// 3D layer's error text) and the next star follows; every star drawn adds one to the
// frame's polygon count.
void DrawStars();
// A new configuration: its first failing draw is logged again.
void ResetStarDrawLog();
