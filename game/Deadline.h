#pragma once
// Millisecond deadlines on the wrapping 32-bit clock: a time is compared with now by the
// signed difference, so the comparison holds across the wrap (times less than 2^31 ms
// apart).
#include <cstdint>

// t has come at now (now is t or later).
inline bool TimeReached(std::uint32_t now, std::uint32_t t) {
    return static_cast<std::int32_t>(now - t) >= 0;
}

// now lies strictly after t.
inline bool TimePassed(std::uint32_t now, std::uint32_t t) {
    return static_cast<std::int32_t>(now - t) > 0;
}

// A deadline: 0 was never set and is due at any clock value; others once now lies strictly
// after them.
inline bool DeadlinePassed(std::uint32_t now, std::uint32_t t) {
    return t == 0 || TimePassed(now, t);
}
