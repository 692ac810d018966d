#include "support/TestSupport.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Paths.h"

namespace testsupport {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "krtest.XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    char* made = mkdtemp(buf.data());
    path_ = made ? made : "";
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ec);
    platform::ForgetPathCache();
}

ScopedChdir::ScopedChdir(const std::string& dir) {
    old_ = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
    platform::ForgetPathCache();
}

ScopedChdir::~ScopedChdir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    platform::ForgetPathCache();
}

void WriteFile(const std::string& path, std::string_view bytes) {
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    platform::ForgetPathCache();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

ToolRun RunTool(const std::string& path, std::initializer_list<std::string> args) {
    std::string cmd = "'" + path + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    // Files of this process's own, so tests running side by side never read each other's.
    static int runs = 0;
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() /
        ("kr-tool-" + std::to_string(getpid()) + "-" + std::to_string(++runs));
    const std::string out = base.string() + ".out", err = base.string() + ".err";
    cmd += " >'" + out + "' 2>'" + err + "'";
    const int rc = std::system(cmd.c_str());
    ToolRun run{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadFile(out), ReadFile(err)};
    std::error_code ec;
    std::filesystem::remove(out, ec);
    std::filesystem::remove(err, ec);
    return run;
}

int RunCapture(const std::string& command, std::string* out) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) text.append(buf, n);
    const int status = pclose(pipe);
    if (out)
        *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

}  // namespace testsupport

// The 3D device keeps the OpenGL library loaded for the whole process (the driver's own
// data must outlive its last window). A test program that shuts SDL down after using it
// therefore leaves SDL's loader record unreachable; that allocation is SDL's, not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libSDL2-2.0.so\n";
}
