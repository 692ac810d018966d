#pragma once
// One headless run of a real program (Kestrunde2 unless a test class says otherwise) in its
// own folder, on a copy of the demo data, with its own runtime folder for the instance
// lock; scripted through KR_SCRIPT.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileIO.h"
#include "platform/Png.h"
#include "support/TestSupport.h"

extern char** environ;

namespace e2e {

class ProgramRun : public ::testing::Test {
protected:
    testsupport::TempDir root;
    std::string runDir = root / "run";
    std::string runtimeDir = root / "runtime";
    std::map<std::string, std::string> env;
    // The program and its demo data; a test class for another program sets them in its
    // constructor.
    std::string program = KR_KESTRUNDE2;
    std::string demoName = "kestrunde2";
    std::string demoMarker = "KR2.dat";
    // The program is copied into the run folder and started from there, for a program that
    // works in the folder that holds it.
    bool programInRunDir = false;

    // For a test class of Pelliwhirl: its program and demo data, run from its own folder.
    void UsePelliwhirl() {
#ifdef KR_PELLIWHIRL
        program = KR_PELLIWHIRL;
        demoName = "pelliwhirl";
        demoMarker = "grumm.ndx";
        programInRunDir = true;
#endif
    }

    void SetUp() override {
        namespace fs = std::filesystem;
        const fs::path demo = fs::path(KR_BINARY_DIR) / "demo" / demoName;
        ASSERT_TRUE(fs::exists(demo / demoMarker));
        fs::copy(demo, runDir, fs::copy_options::recursive);
        if (programInRunDir) {
            const fs::path copy = fs::path(runDir) / fs::path(program).filename();
            fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
            program = copy.string();
        }
        fs::create_directories(runtimeDir);
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            const auto eq = kv.find('=');
            if (eq != std::string::npos)
                env[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        env.erase("KR_SCRIPT");
        env["SDL_VIDEODRIVER"] = "offscreen";
        env["SDL_AUDIODRIVER"] = "dummy";
        env["XDG_RUNTIME_DIR"] = runtimeDir;
    }

    void UseScript(const std::string& text) {
        testsupport::WriteFile(root / "script.txt", text);
        env["KR_SCRIPT"] = root / "script.txt";
    }

    // Starts the program in runDir; its output goes to a file beside the run folder.
    pid_t Start(const std::vector<std::string>& args, const std::string& outName = "output.txt") {
        std::vector<std::string> argStore = {program};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<std::string> envStore;
        for (const auto& [k, v] : env) envStore.push_back(k + "=" + v);
        std::vector<char*> argv, envp;
        for (auto& a : argStore) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : envStore) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string out = root / outName;
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            if (chdir(runDir.c_str()) != 0)
                _exit(126);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        return pid;
    }

    // The exit status, or nothing when the program was killed, crashed or ran too long.
    static std::optional<int> Wait(pid_t pid, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (true) {
            const pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid)
                break;
            if (r < 0)
                return std::nullopt;
            if (std::chrono::steady_clock::now() > end) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!WIFEXITED(status))
            return std::nullopt;
        return WEXITSTATUS(status);
    }

    std::optional<int> Run(const std::vector<std::string>& args = {}) {
        return Wait(Start(args), std::chrono::seconds(120));
    }

    // Runs the program on a script to its end.
    std::optional<int> RunScript(const std::string& script) {
        UseScript(script);
        return Run();
    }

    std::string Output(const std::string& name = "output.txt") {
        return testsupport::ReadFile(root / name);
    }
    std::string Log() {
        return testsupport::ReadFile(runDir + "/Log.txt");
    }
    std::string Ini() {
        return testsupport::ReadFile(runDir + "/Kestrunde2.ini");
    }

    // A captured frame of the run; an empty image when it is missing or unreadable.
    platform::RgbaImage Capture(const std::string& name) {
        const auto png = platform::ReadWholeFile(runDir + "/" + name);
        if (!png)
            return {};
        auto image = platform::DecodePng(*png);
        return image ? *image : platform::RgbaImage{};
    }
};

// The screens a log says were switched to, in order.
inline std::vector<std::string> Switches(const std::string& log) {
    std::vector<std::string> names;
    const std::string mark = "Screen switched to ";
    for (auto at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        const auto start = at + mark.size();
        names.push_back(log.substr(start, log.find('\n', start) - start));
    }
    return names;
}

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// 0xRRGGBB of a captured pixel.
inline std::uint32_t PixelAt(const platform::RgbaImage& image, int x, int y) {
    const std::uint8_t* p =
        image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

// Pixels of a rectangle for which the test holds.
template <typename Test>
int CountPixels(const platform::RgbaImage& image, int x0, int y0, int x1, int y1, Test test) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += test(PixelAt(image, x, y)) ? 1 : 0;
    return n;
}

// Channels of a 0xRRGGBB pixel.
inline int R(std::uint32_t c) {
    return static_cast<int>(c >> 16);
}
inline int G(std::uint32_t c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
inline int B(std::uint32_t c) {
    return static_cast<int>(c & 0xFF);
}
// Colours of captured frames: white, yellow and green text, and the menu arrow's fill
// (0xFFD020).
inline bool IsWhite(std::uint32_t c) {
    return R(c) > 0xF0 && G(c) > 0xF0 && B(c) > 0xF0;
}
inline bool IsYellow(std::uint32_t c) {
    return R(c) > 0xF0 && G(c) > 0xF0 && B(c) < 0x20;
}
inline bool IsGreen(std::uint32_t c) {
    return R(c) < 0x20 && G(c) > 0xF0 && B(c) < 0x20;
}
inline bool IsArrow(std::uint32_t c) {
    return R(c) > 0xF0 && G(c) > 0xC0 && G(c) < 0xE0 && B(c) < 0x40;
}
// The first hero's coat (0x2060C0), and the panel's gold digits (0xFFE040 and lighter).
inline bool IsHeroCoat(std::uint32_t c) {
    return R(c) < 0x40 && G(c) > 0x50 && G(c) < 0x70 && B(c) > 0xB0;
}
inline bool IsGold(std::uint32_t c) {
    return R(c) > 0xD0 && G(c) > 0x90 && B(c) < 0x90;
}

// Whether the high-score table file (ten records of 72 bytes: the name, then the score as
// a little-endian u32 at byte 64) holds name with score.
inline bool TableHolds(const std::string& table, const std::string& name, std::uint32_t score) {
    for (std::size_t rank = 0; rank < 10 && (rank + 1) * 72 <= table.size(); ++rank) {
        std::uint32_t entry = 0;
        for (std::size_t i = 0; i < 4; ++i)
            entry |=
                static_cast<std::uint32_t>(static_cast<unsigned char>(table[rank * 72 + 64 + i]))
                << (8 * i);
        if (table.compare(rank * 72, name.size() + 1, name.c_str(), name.size() + 1) == 0 &&
            entry == score)
            return true;
    }
    return false;
}

}  // namespace e2e
