/*
 * Finds the program's folder through Linux's /proc/self/exe link and changes the working
 * directory.
 */
#include "platform/ProgramFolder.h"

#include <unistd.h>

#include <array>

namespace platform {

std::string ProgramFolder() {
    std::array<char, 4096> buffer{};
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return {};
    std::string path(buffer.data(), static_cast<std::size_t>(n));
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    // A program directly in the root keeps "/".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool SetWorkingFolder(const std::string& folder) {
    return !folder.empty() && chdir(folder.c_str()) == 0;
}

}  // namespace platform
