#pragma once
// Whole-file reading and atomic writing. Paths here are file-system paths; game paths go
// through Paths.h first.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path);

// Replaces the file atomically: the bytes are written to a temporary file beside it,
// flushed to disk and renamed over the old one, so a crash never leaves a half-written
// file. Returns false (and leaves the old file untouched) on any failure.
bool WriteFileAtomic(const std::string& path, std::span<const std::uint8_t> bytes);
bool WriteFileAtomic(const std::string& path, std::string_view text);

// Removes a file; false when it did not exist or could not be removed.
bool RemoveFile(const std::string& path);

}  // namespace platform
