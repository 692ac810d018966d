/*
 * Gives the process one temporary folder and puts input bytes into files there; any failure to do
 * so aborts, so a target does not run on a missing or short file.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fuzzsupport {
namespace {

std::string scratch;

void RemoveScratch() {
    // Taking an error code keeps remove_all from throwing during exit.
    std::error_code ec;
    if (!scratch.empty())
        std::filesystem::remove_all(scratch, ec);
}

}  // namespace

const std::string& ScratchDir() {
    if (scratch.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "kr-fuzz-XXXXXX").string();
        // mkdtemp fills in the X characters in place, so pattern then holds the real path.
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        scratch = pattern;
        // Reached once, because scratch is no longer empty afterwards.
        std::atexit(RemoveScratch);
    }
    return scratch;
}

std::string WriteScratchFile(std::string_view name, std::span<const std::uint8_t> bytes) {
    std::string path = ScratchDir() + "/" + std::string(name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::abort();
    }
    // Empty input skips the write and leaves a file of zero length.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::perror(path.c_str());
        std::abort();
    }
    std::fclose(f);
    return path;
}

}  // namespace fuzzsupport
