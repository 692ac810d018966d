/*
 * Turns raw definition text into values that fit their fields: a record's block limits, the words
 * of a value, and numbers held to a range. Output goes to the caller's buffers and no state is
 * kept.
 */
#include "game/DefinitionText.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "Engine/BlockText.h"

namespace deftext {

bool RecordBlock(const char* pos, const char** open, const char** end) {
    // In "*A *B {" the brace belongs to B, so the star found first means that A has no block.
    const char* brace = std::strchr(pos, '{');
    const char* star = std::strchr(pos, '*');
    if (!brace || (star && star < brace))
        return false;
    *open = brace;
    *end = blocktext::FindBlock(pos);
    return *end != nullptr;
}

int SplitWords(const char* value, const char* separators, std::span<char[64]> words) {
    int count = 0;
    const char* p = value;
    while (*p && static_cast<std::size_t>(count) < words.size()) {
        p += std::strspn(p, separators);
        if (!*p)
            break;
        const std::size_t length = std::strcspn(p, separators);
        // Room for the terminator; p still advances by the full length, so a cut word's tail does
        // not become the next word.
        const std::size_t kept = length < 63 ? length : 63;
        std::memcpy(words[count], p, kept);
        words[count][kept] = '\0';
        ++count;
        p += length;
    }
    return count;
}

std::int32_t ParseInt(const char* text) {
    errno = 0;
    const long long v = std::strtoll(text, nullptr, 10);
    // strtoll saturates on its own overflow, so even a number of thirty digits arrives here and
    // becomes 2147483647.
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

float ParseFloat(const char* text) {
    const double v = std::strtod(text, nullptr);
    // The limit lies below the largest float, so the cast cannot overflow; larger values become 0
    // rather than the limit.
    if (!std::isfinite(v) || std::fabs(v) > 1e30)
        return 0.0f;
    return static_cast<float>(v);
}

}  // namespace deftext
