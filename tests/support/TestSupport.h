#pragma once
// Helpers shared by the tests: a scratch folder per test and small file helpers.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A fresh empty folder, removed with everything in it when the object dies.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

// Runs the test body with the working directory set to dir, restoring it afterwards.
class ScopedChdir {
public:
    explicit ScopedChdir(const std::string& dir);
    ScopedChdir(const ScopedChdir&) = delete;
    ScopedChdir& operator=(const ScopedChdir&) = delete;
    ~ScopedChdir();

private:
    std::string old_;
};

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);  // empty when missing
bool FileExists(const std::string& path);

// Runs a shell command line; its exit status (-1 when it did not exit normally), and its
// standard output in *out.
int RunCapture(const std::string& command, std::string* out = nullptr);

// Where the build puts the data tools (kr2data, pwdata, ...).
inline std::string ToolPath(std::string_view name) {
    return std::string(KR_BINARY_DIR) + "/" + std::string(name);
}

// One run of a data tool: its exit status (-1 when it did not exit normally), standard
// output and standard error.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// Runs the tool at path with shell-quoted arguments in the current folder; its output
// passes through files of this process's own in the temporary folder.
ToolRun RunTool(const std::string& path, std::initializer_list<std::string> args);

}  // namespace testsupport
