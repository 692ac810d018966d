#pragma once
// Colour and noise helpers shared by the tools that draw the demo pictures. Colours are
// 0x00RRGGBB; the noise is deterministic, so every build draws the same pictures.
#include <cstdint>

namespace picture {

// One 8-bit channel of a colour: shift 16 red, 8 green, 0 blue.
int Channel(std::uint32_t colour, int shift);
// A colour from channel values, each rounded and clamped to 0..255.
std::uint32_t Rgb(double r, double g, double b);
// Channel-wise a + (b - a) * t; t is taken as given, the channels are clamped.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t);
// Mix with t clamped to 0..1.
std::uint32_t Lerp(std::uint32_t a, std::uint32_t b, double t);

// A lattice hash in 0..1 of a point and a seed.
double Hash(int x, int y, int seed);
// Value noise in 0..1: the lattice hashes smoothly interpolated.
double SmoothNoise(double x, double y, int seed);

}  // namespace picture
