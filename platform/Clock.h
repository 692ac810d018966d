#pragma once
// Clocks of the platform layer.
//
// TimeMs is the system millisecond clock the games read for pacing and time stamps:
// unsigned 32-bit with uptime semantics, so it wraps after about 49.7 days and callers
// compare times by unsigned difference. TimeUs is a 64-bit microsecond counter for the
// high-resolution timer. Both come from CLOCK_MONOTONIC.
//
// A scripted session (see Script.h) switches the clocks to virtual time: they then only
// move when the session advances them, so a whole run is the same every time.
#include <cstdint>

namespace platform {

std::uint32_t TimeMs();
std::uint64_t TimeUs();

// Sleeps in real time; in virtual time it advances the virtual clock instead.
void SleepMs(std::uint32_t ms);

// Virtual time: once enabled, TimeMs/TimeUs return the virtual clock, starting at startMs.
void EnableVirtualTime(std::uint32_t startMs);
void DisableVirtualTime();
bool VirtualTimeEnabled();
void AdvanceVirtualTime(std::uint32_t ms);

}  // namespace platform
