#pragma once
// The folder that holds the running program file (GetModuleFileNameA's drive and
// directory), and changing the working directory.
#include <string>

namespace platform {

// The program's folder without a trailing separator; empty when it cannot be found.
std::string ProgramFolder();
// Makes folder the working directory; false when it cannot.
bool SetWorkingFolder(const std::string& folder);

}  // namespace platform
