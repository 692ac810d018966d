/*
 * Serves time from CLOCK_MONOTONIC or, in virtual time, from an atomic microsecond counter that
 * moves on only through SleepMs and AdvanceVirtualTime.
 */
#include "platform/Clock.h"

#include <atomic>
#include <ctime>

namespace platform {
namespace {

std::atomic<bool> virtualOn{false};
std::atomic<std::uint64_t> virtualUs{0};

std::uint64_t MonotonicUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

}  // namespace

std::uint64_t TimeUs() {
    return virtualOn ? virtualUs.load() : MonotonicUs();
}

// Truncation to 32 bits is the intended wrap of the millisecond clock.
std::uint32_t TimeMs() {
    return static_cast<std::uint32_t>(TimeUs() / 1000u);
}

void SleepMs(std::uint32_t ms) {
    if (virtualOn) {
        AdvanceVirtualTime(ms);
        return;
    }
    // Split because tv_nsec must stay below one second: 1500 ms becomes 1 s and 500000000 ns.
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // A signal can end the sleep early; nanosleep then stores the remainder in ts and the loop
    // sleeps that.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void EnableVirtualTime(std::uint32_t startMs) {
    // Set before the flag, so a thread that sees virtual time on doesn't read the old counter.
    virtualUs = static_cast<std::uint64_t>(startMs) * 1000u;
    virtualOn = true;
}

void DisableVirtualTime() {
    virtualOn = false;
}

bool VirtualTimeEnabled() {
    return virtualOn;
}

void AdvanceVirtualTime(std::uint32_t ms) {
    virtualUs += static_cast<std::uint64_t>(ms) * 1000u;
}

}  // namespace platform
