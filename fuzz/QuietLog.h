#pragma once
// The engine's log kept out of a fuzz run: no log file, and the debug output dropped.
#include "Engine/Log.h"

namespace fuzzsupport {

inline void QuietLog() {
    LogUseStderrOnly(true);
    LogSetDebugSinkForTest([](const char*) {});
}

// QuietLog on the first call only.
inline void QuietLogOnce() {
    static const bool quiet = (QuietLog(), true);
    (void)quiet;
}

}  // namespace fuzzsupport
