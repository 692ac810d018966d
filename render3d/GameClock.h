#pragma once
// The game clock of the 3D layer: ticks of 1/1024 second read from a high-resolution
// counter (by default the platform's microsecond counter, frequency 1,000,000). The clock
// never runs backwards: whenever the counter's high 32 bits change it goes on from one tick
// after the last value it gave.
#include <cstdint>

// Current time in ticks of 1/1024 second.
std::int32_t r3d_GetTime();

// Makes the next r3d_GetTime return value + 1 and count on from there. Returns 1.
int r3d_SetTime(std::int32_t value);

// Takes the counter as the clock's base; the first reading afterwards is 2. Returns 1, or
// 0 with the error text when the counter is unusable.
int _r3d_InitTimer();

// The counter the clock reads. Each query returns false when it cannot be read. Tests
// install their own; a null function restores the platform's microsecond counter.
struct R3dCounterSource {
    bool (*readCounter)(std::uint64_t* now) = nullptr;
    bool (*readFrequency)(std::uint64_t* perSecond) = nullptr;
};
void _r3d_SetCounterSource(const R3dCounterSource& source);
