/*
 * Turns a 64-bit counter into 32-bit ticks by measuring from a movable base. A reading is the
 * distance from that base, scaled to 1/1024 second, plus an offset; both are kept in one shared
 * state. Setting the time only leaves a request, which the next reading carries out. The frequency
 * is read at initialisation alone, so a new counter source needs _r3d_InitTimer after it.
 */
#include "render3d/GameClock.h"

#include "platform/Clock.h"
#include "render3d/ErrorText.h"

namespace {

bool PlatformCounter(std::uint64_t* now) {
    *now = platform::TimeUs();
    return true;
}

bool PlatformFrequency(std::uint64_t* perSecond) {
    *perSecond = 1000000u;
    return true;
}

struct ClockState {
    std::uint64_t base = 0;
    std::uint64_t frequency = 1000000u;
    std::uint32_t offset = 0;  // ticks; kept unsigned so the sums wrap instead of overflowing
    std::uint32_t last = 0;
    std::uint32_t pendingValue = 0;
    bool pending = false;
};

R3dCounterSource counter{PlatformCounter, PlatformFrequency};
ClockState clockState;

}  // namespace

void _r3d_SetCounterSource(const R3dCounterSource& source) {
    counter.readCounter = source.readCounter ? source.readCounter : PlatformCounter;
    counter.readFrequency = source.readFrequency ? source.readFrequency : PlatformFrequency;
}

std::int32_t r3d_GetTime() {
    std::uint64_t now = 0;
    counter.readCounter(&now);
    ClockState& c = clockState;
    // Only low words are subtracted below, so base and reading must share their high word. When it
    // changes, the base moves to now: after a last value of 5000, this reading gives 5001.
    if ((now >> 32) != (c.base >> 32)) {
        c.base = now;
        c.offset = c.last + 1u;
    }
    // Comes after the high-word step so that a requested time wins over last + 1. With 100
    // requested, delta is 0 and the call returns 101.
    if (c.pending) {
        c.base = now;
        c.offset = c.pendingValue + 1u;
        c.pending = false;
    }
    const std::uint32_t delta =
        static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(c.base);
    // Lossless, since _r3d_InitTimer refuses 2^32 and above. At 1000000 per second, a delta of
    // 1500000 gives 1536 ticks.
    const std::uint32_t frequency = static_cast<std::uint32_t>(c.frequency);
    // In double: a float loses counts past 2^24. At most 2^42, so it fits an int64.
    const std::int64_t ticks = frequency
                                   ? static_cast<std::int64_t>(static_cast<double>(delta) * 1024.0 /
                                                               static_cast<double>(frequency))
                                   : 0;
    c.last = static_cast<std::uint32_t>(ticks) + c.offset;
    return static_cast<std::int32_t>(c.last);
}

int r3d_SetTime(std::int32_t value) {
    clockState.pendingValue = static_cast<std::uint32_t>(value);
    clockState.pending = true;
    return 1;
}

int _r3d_InitTimer() {
    std::uint64_t now = 0;
    std::uint64_t frequency = 0;
    if (!counter.readCounter(&now)) {
        r3d_SetError("_r3d_InitTimer",
                     "High-resolution performance counter is required but\nnone was not found "
                     "in installed hardware!",
                     0);
        return 0;
    }
    if (!counter.readFrequency(&frequency)) {
        r3d_SetError("_r3d_InitTimer", "High-resolution performance frequency invalid!", 0);
        return 0;
    }
    if (frequency >= (std::uint64_t{1} << 32)) {
        r3d_SetError("_r3d_InitTimer", "High-resolution performance counter too fast!", 0);
        return 0;
    }
    if (frequency == 0) {
        r3d_SetError("_r3d_InitTimer", "High-resolution performance freq = 0!", 0);
        return 0;
    }
    // Reached only once the checks above have passed, so a failed call leaves the running clock
    // untouched.
    clockState = ClockState{};
    clockState.frequency = frequency;
    r3d_SetTime(1);
    clockState.base = now;
    return 1;
}
