#pragma once
// The game's plain text log, "Log.txt" in the working directory. Every entry reopens,
// appends and closes the file, so the log is complete up to the last entry even after
// an abrupt stop. Entries are also mirrored to a debug sink (stderr), which is on in
// debug builds or when KR2_LOG_STDERR is set to a non-empty value other than "0".
// Safe to call from several threads: each entry is formatted and written under one lock.

#include <cstdio>
#include <ctime>
#include <functional>

// Truncates "Log.txt", writes the "Log start:" line and resets the nesting level to 0.
void LogStart();
// printf-style entry at the current nesting level; callers end formats with "\n".
void LogPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes text verbatim, indented by 4 blanks per level (clamped to 63 levels).
void LogWrite(const char* text, int level);
void LogSetLevel(int level);
int LogGetLevel();

// For the data tools: entries go to stderr only and no "Log.txt" is written.
void LogUseStderrOnly(bool on);

// Test seams: the local time used for the start line, and the debug sink.
void LogSetClockForTest(std::function<std::tm()> localNow);
void LogSetDebugSinkForTest(std::function<void(const char*)> sink);
