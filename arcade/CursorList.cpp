#include "arcade/CursorList.h"

#include <cstdio>
#include <cstdlib>

void CursorListOutOfMemory() {
    std::fputs("Out of memory\n", stderr);
    // At once: no exit handlers, which could walk the very lists that failed to grow.
    std::_Exit(1);
}
