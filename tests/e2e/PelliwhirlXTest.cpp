// Pelliwhirl under a real X server (Xvfb), played with keys sent as a player's keyboard
// sends them (xdotool's XTEST events), its window read back with xwd: the display-settings
// dialog takes Return, F1 at home and F1 on the pack table start the first level, and the ship
// moves left while Left is held.
// Skipped when Xvfb, xdotool or xwd is missing (scripts/install-deps.sh installs them).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRun.h"
#include "support/TestSupport.h"

#ifdef KR_PELLIWHIRL

namespace {

using namespace std::chrono_literals;

bool Installed(const char* tool) {
    return testsupport::RunCapture(std::string("command -v ") + tool + " >/dev/null 2>&1") == 0;
}

// An XWD image (ZPixmap, 32 bits per pixel, as Xvfb's 24-bit screen gives) as 0xRRGGBB.
struct XwdImage {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

std::uint32_t Big32(const std::string& d, std::size_t at) {
    return (std::uint32_t(std::uint8_t(d[at])) << 24) |
           (std::uint32_t(std::uint8_t(d[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(d[at + 2])) << 8) | std::uint8_t(d[at + 3]);
}

XwdImage ReadXwd(const std::string& path) {
    const std::string d = testsupport::ReadFile(path);
    XwdImage image;
    if (d.size() < 100)
        return image;
    const std::uint32_t headerSize = Big32(d, 0), width = Big32(d, 16), height = Big32(d, 20);
    const std::uint32_t byteOrder = Big32(d, 28), bitsPerPixel = Big32(d, 44);
    const std::uint32_t bytesPerLine = Big32(d, 48), colours = Big32(d, 76);
    const std::uint64_t start = std::uint64_t(headerSize) + std::uint64_t(colours) * 12;
    if (bitsPerPixel != 32 || width > 8192 || height > 8192 ||
        start + std::uint64_t(bytesPerLine) * height > d.size())
        return image;
    image.width = int(width);
    image.height = int(height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t at = std::size_t(start + std::uint64_t(y) * bytesPerLine + x * 4);
            const auto b = [&](int i) { return std::uint32_t(std::uint8_t(d[at + i])); };
            const std::uint32_t v = byteOrder == 0 ? (b(3) << 24 | b(2) << 16 | b(1) << 8 | b(0))
                                                   : (b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3));
            image.pixels.push_back(v & 0xFFFFFFu);
        }
    }
    return image;
}

// Where the ship's grey metal is in the bottom band: the centre of the 48-pixel wide
// column window holding the most such pixels (the stars there are single specks), and how
// many it holds.
std::pair<double, int> ShipX(const XwdImage& image) {
    std::vector<int> columns(std::size_t(std::max(image.width, 0)), 0);
    for (int y = image.height * 4 / 5; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t c = image.pixels[std::size_t(y) * image.width + x];
            const int r = int(c >> 16), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
            if (r > 90 && std::abs(r - g) < 25 && std::abs(g - b) < 30)
                ++columns[std::size_t(x)];
        }
    }
    constexpr int kWindow = 48;
    int best = -1, bestCount = 0, count = 0;
    for (int x = 0; x < image.width; ++x) {
        count += columns[std::size_t(x)];
        if (x >= kWindow)
            count -= columns[std::size_t(x - kWindow)];
        if (count > bestCount) {
            bestCount = count;
            best = x - kWindow / 2;
        }
    }
    return {double(best), bestCount};
}

class PelliwhirlX : public e2e::ProgramRun {
protected:
    PelliwhirlX() {
        program = KR_PELLIWHIRL;
        demoName = "pelliwhirl";
        demoMarker = "grumm.ndx";
        programInRunDir = true;
    }
    void TearDown() override {
        if (game > 0) {
            kill(game, SIGKILL);
            waitpid(game, nullptr, 0);
        }
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }
    // A command on the test's X display; its exit status.
    int OnDisplay(const std::string& command, std::string* out = nullptr) {
        return testsupport::RunCapture("DISPLAY=" + display + " " + command, out);
    }
    // Holds a key for a while, as a finger does: the game reads keys once per frame.
    void Hold(const std::string& key, std::chrono::milliseconds time) {
        OnDisplay("xdotool keydown " + key);
        std::this_thread::sleep_for(time);
        OnDisplay("xdotool keyup " + key);
    }
    // The id of a window named like the game of width w (and height h, unless h is 0).
    std::string WaitForWindow(int w, int h, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            std::string ids;
            OnDisplay("xdotool search --name 'Pelliwhirl'", &ids);
            std::size_t at = 0;
            while (at < ids.size()) {
                const std::size_t eol = ids.find('\n', at);
                const std::string id = ids.substr(at, eol - at);
                at = eol == std::string::npos ? ids.size() : eol + 1;
                std::string geometry;
                if (!id.empty() && OnDisplay("xdotool getwindowgeometry " + id, &geometry) == 0 &&
                    geometry.find(std::to_string(w) + "x" + (h ? std::to_string(h) : "")) !=
                        std::string::npos)
                    return id;
            }
            std::this_thread::sleep_for(200ms);
        }
        return {};
    }
    XwdImage Grab(const std::string& window, const std::string& name) {
        const std::string path = runDir + "/" + name;
        OnDisplay("xwd -silent -id " + window + " -out " + path);
        return ReadXwd(path);
    }

    std::string display;
    pid_t server = -1, game = -1;
};

TEST_F(PelliwhirlX, TheShipMovesWhileAKeyIsHeld) {
    if (!Installed("Xvfb") || !Installed("xdotool") || !Installed("xwd"))
        GTEST_SKIP() << "Xvfb, xdotool and xwd are needed (scripts/install-deps.sh)";
    int number = 40 + getpid() % 400;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
    display = ":" + std::to_string(number);
    server = fork();
    if (server == 0) {
        execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
        std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(std::filesystem::exists(socket)) << "Xvfb did not start";

    // The remembered choice: the "Window" mode, High Detail on.
    testsupport::WriteFile(runDir + "/display.dat",
                           std::string("\0\0\0\0\0\0\0\0\0\0\0\0\1\0\0\0", 16));
    // The X libraries keep a few bytes of the session bus for good.
    testsupport::WriteFile(root / "lsan.supp", "leak:libdbus-1.so\n");
    env["LSAN_OPTIONS"] = "suppressions=" + std::string(root / "lsan.supp");
    env["DISPLAY"] = display;
    env["SDL_VIDEODRIVER"] = "x11";
    game = Start({});

    const std::string dialog = WaitForWindow(412, 221, 30s);
    ASSERT_FALSE(dialog.empty()) << "the display-settings dialog";
    OnDisplay("xdotool windowfocus --sync " + dialog);
    Hold("Return", 300ms);
    const std::string window = WaitForWindow(640, 0, 30s);
    ASSERT_FALSE(window.empty()) << "the game window";
    OnDisplay("xdotool windowfocus --sync " + window);
    OnDisplay("xdotool mousemove --window " + window + " 320 250");
    // The home screen runs once the frame pacing has measured the display (a second).
    std::this_thread::sleep_for(4s);
    Hold("F1", 600ms);
    // Then the pack table: F1 again chooses the first pack. On a busy machine the table may
    // come up late, so F1 is pressed a few times; once the level runs it ignores F1 (and a
    // press still held when the table came up has chosen the pack already).
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(2s);
        Hold("F1", 600ms);
    }

    // The ship waits two seconds of game time, flies in from behind the camera and blinks
    // for three seconds more; the best of a few quick looks finds it between blinks.
    const auto look = [&](const char* name) {
        std::pair<double, int> best{-1, 0};
        for (int i = 0; i < 8; ++i) {
            const auto seen = ShipX(Grab(window, name));
            if (seen.second > best.second)
                best = seen;
            std::this_thread::sleep_for(20ms);
        }
        return best;
    };
    std::this_thread::sleep_for(8s);
    // An alien's shot may take the ship between two looks; a new one flies in, and the
    // player tries again (at most three times).
    bool movedLeft = false;
    std::string tries;
    for (int attempt = 0; attempt < 3 && !movedLeft; ++attempt) {
        // On a busy machine the game runs behind the wall clock: wait until the ship is
        // seen in the same place twice, so that it has finished flying in.
        std::pair<double, int> before{-1, 0}, previous{-1, 0};
        for (int i = 0; i < 40; ++i) {
            before = look("before.xwd");
            if (before.second >= 150 && previous.second >= 150 &&
                std::abs(before.first - previous.first) <= 3)
                break;
            previous = before;
            std::this_thread::sleep_for(250ms);
        }
        ASSERT_GE(before.second, 150) << "the ship is in the playing plane\n" << Output();
        // Left stays held until the ship is seen to the left of where it was (or for eight
        // seconds): on a busy machine the game polls the keys only a few times a second.
        OnDisplay("xdotool keydown Left");
        std::pair<double, int> after{-1, 0};
        const auto until = std::chrono::steady_clock::now() + 8s;
        while (std::chrono::steady_clock::now() < until) {
            after = look("after.xwd");
            if (after.second >= 80 && after.first < before.first - 30)
                break;
        }
        OnDisplay("xdotool keyup Left");
        tries += " " + std::to_string(int(before.first)) + "->" + std::to_string(int(after.first));
        movedLeft = after.second >= 80 && after.first < before.first - 30;
        std::this_thread::sleep_for(4s);  // a lost ship is replaced meanwhile
    }
    EXPECT_TRUE(movedLeft) << "ship x before and after Left:" << tries;

    // Escape leaves the level for the home screen, and Escape there ends the program.
    Hold("Escape", 400ms);
    std::this_thread::sleep_for(4s);
    Hold("Escape", 400ms);
    EXPECT_EQ(Wait(game, 30s), 0) << Output();
    game = -1;
}

}  // namespace

#endif
