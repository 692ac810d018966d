#pragma once
// snprintf into fixed fields, cut on purpose: names and paths of the game's records are
// bounded, and a longer value is kept as far as it fits.
#include <cstdarg>
#include <cstddef>
#include <cstdio>

__attribute__((format(printf, 3, 4))) inline void BoundedFormat(char* out, std::size_t size,
                                                                const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(out, size, format, args);
    va_end(args);
}

// Copies text into a fixed name field, cut to its size and terminated; none gives "".
template <std::size_t N>
void CopyName(char (&out)[N], const char* text) {
    BoundedFormat(out, N, "%s", text ? text : "");
}
