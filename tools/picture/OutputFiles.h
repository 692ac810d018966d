#pragma once
// Writing a drawing tool's files under its output folder.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace picture {

struct OutputFile {
    std::string path;  // relative to the output folder, '/' separated
    std::vector<std::uint8_t> bytes;
};

// Writes each file under dir, creating its folders. On the first failure prints
// "<tool>: cannot write '<path>'" to stderr and returns false.
bool WriteOutputFiles(const char* tool, const std::string& dir, std::span<const OutputFile> files);

}  // namespace picture
