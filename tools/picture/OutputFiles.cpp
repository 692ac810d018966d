/*
 * Writes a batch of files in the order given, making each one's folder first. It stops at the
 * first failed write, and the files written before that stay on disk.
 */
#include "tools/picture/OutputFiles.h"

#include <cstdio>
#include <filesystem>

#include "platform/FileIO.h"

namespace picture {

bool WriteOutputFiles(const char* tool, const std::string& dir, std::span<const OutputFile> files) {
    for (const OutputFile& f : files) {
        const std::filesystem::path target = std::filesystem::path(dir) / f.path;
        std::error_code ec;
        // The error code keeps this from throwing; a folder that could not be made shows as the
        // failed write below.
        std::filesystem::create_directories(target.parent_path(), ec);
        if (!platform::WriteFileAtomic(target.string(), f.bytes)) {
            std::fprintf(stderr, "%s: cannot write '%s'\n", tool, target.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace picture
