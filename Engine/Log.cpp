/*
 * Formats entries into one shared buffer, indents them by the nesting level and sends them first
 * to the debug sink, then to the log file. LogPrint formats and hands over to LogWrite, which does
 * the output. The nesting level, the buffer and the test hooks are shared state, changed under the
 * same lock.
 */
#include "Engine/Log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr const char* kLogFile = "Log.txt";
constexpr int kMaxLevel = 63;  // the 256-byte indent holds 63 levels of 4 blanks

// Recursive because LogPrint still holds it when it calls LogWrite, which locks it again.
std::recursive_mutex logLock;
int nestingLevel = 0;
char formatBuffer[4096];
std::function<std::tm()> clockForTest;
std::function<void(const char*)> sinkForTest;
bool stderrOnly = false;

bool StderrSinkOn() {
#ifndef NDEBUG
    return true;
#else
    // The environment is read at the first call and the answer kept, so a later change of the
    // variable has no effect.
    static const bool on = [] {
        const char* v = std::getenv("KR2_LOG_STDERR");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return on;
#endif
}

void DebugOutput(const char* text) {
    // A test sink takes the text whatever the stderr settings are.
    if (sinkForTest) {
        sinkForTest(text);
    } else if (stderrOnly || StderrSinkOn()) {
        std::fputs(text, stderr);
    }
}

std::tm LocalNow() {
    if (clockForTest)
        return clockForTest();
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

}  // namespace

void LogStart() {
    std::lock_guard guard(logLock);
    // Reset even in stderr-only mode, where just the file is left alone.
    nestingLevel = 0;
    if (stderrOnly)
        return;
    std::tm tm = LocalNow();
    if (std::FILE* f = std::fopen(kLogFile, "w")) {
        std::fprintf(f, "Log start: %02d/%02d/%04d %02d:%02d \n", tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_year + 1900, tm.tm_hour, tm.tm_min);
        std::fclose(f);
    }
}

void LogWrite(const char* text, int level) {
    std::lock_guard guard(logLock);
    char indent[256];
    // Level 3 gives 12 blanks; level 63 gives 252, which leaves room for the terminator.
    int blanks = 4 * std::clamp(level, 0, kMaxLevel);
    std::memset(indent, ' ', static_cast<std::size_t>(blanks));
    indent[blanks] = '\0';
    DebugOutput(indent);
    DebugOutput(text);
    if (stderrOnly)
        return;
    if (std::FILE* f = std::fopen(kLogFile, "a")) {
        std::fputs(indent, f);
        std::fputs(text, f);
        std::fclose(f);
    }
}

void LogPrint(const char* format, ...) {
    std::lock_guard guard(logLock);
    va_list args;
    va_start(args, format);
    // Longer entries are cut at 4095 characters.
    std::vsnprintf(formatBuffer, sizeof formatBuffer, format, args);
    va_end(args);
    LogWrite(formatBuffer, nestingLevel);
}

void LogSetLevel(int level) {
    std::lock_guard guard(logLock);
    // Stored as given: LogWrite does the clamping, so LogGetLevel can return a level outside
    // 0..63.
    nestingLevel = level;
}

int LogGetLevel() {
    std::lock_guard guard(logLock);
    return nestingLevel;
}

void LogUseStderrOnly(bool on) {
    std::lock_guard guard(logLock);
    stderrOnly = on;
}

void LogSetClockForTest(std::function<std::tm()> localNow) {
    std::lock_guard guard(logLock);
    clockForTest = std::move(localNow);
}

void LogSetDebugSinkForTest(std::function<void(const char*)> sink) {
    std::lock_guard guard(logLock);
    sinkForTest = std::move(sink);
}
