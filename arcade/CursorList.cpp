#include "arcade/CursorList.h"

#include <cstdlib>

void CursorListOutOfMemory() {
    // At once: no exit handlers, which could walk the very lists that failed to grow.
    std::_Exit(1);
}
