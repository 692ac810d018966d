#pragma once
// Shared by the screen tests: graphics on a memory device, the two fonts, a small text
// table, pictures written as BMP files under the names the screens load (the decoder
// chooses by the first bytes), four-frame arrow sets whose frames have distinct colours,
// and frames driven with chosen keys.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "Engine/DataFile.h"
#include "Engine/Graphics/Graphics.h"
#include "Engine/Input.h"
#include "Engine/Log.h"
#include "Engine/Music.h"
#include "Engine/SoundBank.h"
#include "Engine/TextFont.h"
#include "Engine/TextTable.h"
#include "engine/GraphicsTestSupport.h"
#include "game/Config.h"
#include "game/Startup.h"
#include "game/screens/CreditsScreen.h"
#include "game/screens/MenuScreen.h"
#include "game/screens/OptionScreen.h"
#include "game/screens/ScoreScreen.h"
#include "game/screens/ScreenManager.h"
#include "game/screens/TitleScreen.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

namespace screentest {

// Colours of the fixture pictures (0xRRGGBB) and of the four arrow frames.
constexpr std::uint32_t kMenuColour = 0x404040;
constexpr std::uint32_t kTitleColour = 0x203060;
constexpr std::uint32_t kLogoColour = 0xC08020;
constexpr std::uint32_t kArrowColours[4] = {0x00FF00, 0x0000FF, 0xFF0000, 0x00FFFF};
constexpr std::uint32_t kLeftArrowColour = 0xFF8000;  // every frame of the left arrow

inline std::uint16_t To565(std::uint32_t rgb) {
    return static_cast<std::uint16_t>(((rgb >> 8) & 0xF800) | ((rgb >> 5) & 0x07E0) |
                                      ((rgb >> 3) & 0x001F));
}

// A 24-bit bottom-up BMP whose pixel (x, y), y counted from the top, is colour(x, y).
template <typename Colour>
std::string PatternBmp(int w, int h, Colour&& colour) {
    const int rowBytes = (w * 3 + 3) & ~3;
    std::string out(54 + static_cast<std::size_t>(rowBytes) * h, '\0');
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<std::uint32_t>(out.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(w));
    put32(22, static_cast<std::uint32_t>(h));
    out[26] = 1;
    out[28] = 24;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = colour(x, h - 1 - y);
            const std::size_t at = 54 + static_cast<std::size_t>(y) * rowBytes + x * 3;
            out[at] = static_cast<char>(c & 0xFF);
            out[at + 1] = static_cast<char>((c >> 8) & 0xFF);
            out[at + 2] = static_cast<char>((c >> 16) & 0xFF);
        }
    }
    return out;
}

// A BMP of one colour, with an optional border of another.
inline std::string SolidBmp(int w, int h, std::uint32_t colour, int border = 0,
                            std::uint32_t borderColour = 0) {
    return PatternBmp(w, h, [&](int x, int y) {
        const bool edge = x < border || y < border || x >= w - border || y >= h - border;
        return edge ? borderColour : colour;
    });
}

// UTF-16LE bytes of an ASCII text.
inline std::vector<unsigned char> Utf16(const std::string& text) {
    std::vector<unsigned char> out;
    for (char c : text) {
        out.push_back(static_cast<unsigned char>(c));
        out.push_back(0);
    }
    return out;
}

inline const char* const kTexts =
    ":>AnyKey = Press any key:>Menu_Begin = New game:>Menu_Load = Load game"
    ":>Menu_Score = High scores:>Menu_Options = Options:>Menu_Help = Help"
    ":>Menu_Credits = Credits:>Menu_ExitGame = Exit:>ExitMenu_Load = Load game"
    ":>Help_Esc = Esc: back:>Option_Music = Music volume:>Option_Sound = Sound volume"
    ":>Option_Detail = Detail:>Option_Child = Parent option:>Control_Pad = Use gamepad"
    ":>Detail_Low = Low:>Detail_Medium = Medium:>Detail_High = High:>Child_ON = On"
    ":>Child_OFF = Off:>GamePadOn = On:>GamePadOff = Off:>Control_Left = Left"
    ":>Control_Right = Right:>Control_Up = Up:>Control_Down = Down:>Control_Jump = Jump"
    ":>Control_Fire = Fire:>Control_Next = Next weapon:>Control_Map = Map"
    ":>Control_Back = Back:>Option_Music_TXT = Left and right change the music volume"
    ":>Control_Jump_TXT = Enter, then the new key:>";

// Music through backend on the manually pumped mixer, with music and sound on and the
// parent option off. When it goes the sound layer is shut down and unbound and the mixer
// reset, so no setting is left pointing into the test.
class MusicSession {
public:
    explicit MusicSession(MusicBackend& backend) {
        platform::AudioOpenManual();
        SetMusicBackend(&backend);
        FXResetMusic();
        FXBindSettings(&on_, &on_, &child_);
    }
    MusicSession(const MusicSession&) = delete;
    MusicSession& operator=(const MusicSession&) = delete;
    ~MusicSession() {
        FXShutdown();
        FXBindSettings(nullptr, nullptr, nullptr);
        SetMusicBackend(nullptr);
        platform::Mixer().Reset();
    }

private:
    int on_ = 1;
    int child_ = 0;
};

// Constructing any screen empties the screen stack, as at program start.
class StackReset : public Screen {
public:
    void OnChar(int) override {}
    const char* GetName() override { return "StackReset"; }
    int InitSurface() override { return 1; }
    int ReleaseSurface() override { return 1; }
    int OnDisplay(Screen*, int) override { return 1; }
    int Run() override { return 1; }
};

class ScreenFixture : public ::testing::Test {
protected:
    gfxtest::LoggedFolder folder;
    gfxtest::TestDevice* device = nullptr;

    void SetUp() override {
        DataSources.Clear();
        LogStart();
        platform::EnableVirtualTime(100000);
        ClearKeys();
        Settings = GameSettings{};
        FXSetMusicVolume(50);
        FXSetSoundVolume(100);
        ForceLowDetail = 0;
        QuitRequested = 0;
        MenuMoveCounter = 0;
        CloseScreens();
        StackReset{};
        device = gfxtest::StartGraphics();
        ASSERT_NE(device, nullptr);
        namespace fs = std::filesystem;
        fs::create_directories("fonts");
        fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "fonts/zepplin.ttf");
        fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "fonts/tahoma.ttf");
        ASSERT_EQ(FontZepplin.Load("fonts\\zepplin.ttf"), 1);
        ASSERT_EQ(FontTahoma.Load("fonts\\tahoma.ttf"), 1);
        const std::vector<unsigned char> texts = Utf16(kTexts);
        GameTexts.Parse(texts);
        fs::create_directories("Pics");
        testsupport::WriteFile("Pics/menu1.jpg", SolidBmp(800, 600, kMenuColour));
        testsupport::WriteFile("Pics/shop2.jpg", SolidBmp(800, 600, 0x604020));
        testsupport::WriteFile("Pics/title1.jpg", SolidBmp(800, 600, kTitleColour));
        testsupport::WriteFile("logo.bmp", SolidBmp(160, 80, kLogoColour));
        WriteArrows();
    }
    void TearDown() override {
        CloseScreens();
        Graphics::Release();
        platform::DisableVirtualTime();
        ClearKeys();
        Settings = GameSettings{};
        ForceLowDetail = 0;
        QuitRequested = 0;
    }

    // Arrow sets of 32 x 32 frames: a solid square of the frame's colour in a magenta
    // (colour key) border of 4 pixels; "GO" shows the four frames for 80 ms each. The right
    // arrow's frames have the colours of kArrowColours, the left arrow's all one colour.
    static void WriteArrows() {
        std::filesystem::create_directories("Items");
        for (const char* side : {"r", "l"}) {
            for (int f = 0; f < 4; ++f)
                testsupport::WriteFile(
                    std::string("Items/arrow") + side + "0" + std::to_string(f + 1) + ".bmp",
                    SolidBmp(32, 32, side[0] == 'l' ? kLeftArrowColour : kArrowColours[f], 4,
                             0xFF00FF));
            testsupport::WriteFile(
                std::string("Items/Arrow") + (side[0] == 'r' ? "Right" : "Left") + ".anm",
                std::string("*PARAMS\n{\n*BITMAP_SIZE 32, 32\n}\n*SURFACE Arrow\n{\n*SIZE 4, 1\n"
                            "*COLORKEY 16711935\n*FILES arrow") +
                    side + "01, arrow" + side + "02, arrow" + side + "03, arrow" + side +
                    "04\n}\n*ANIMATION GO\n{\n*DELAY 80\n*FRAME Arrow, 0\n*FRAME Arrow, 1\n"
                    "*FRAME Arrow, 2\n*FRAME Arrow, 3\n}\n");
        }
    }

    static void ClearKeys() {
        std::memset(KeyState, 0, sizeof KeyState);
        std::memset(KeyPressed, 0, sizeof KeyPressed);
        ClearJoystickButtons();
        Joysticks[0].x = Joysticks[0].y = 0;
    }

    // One frame of the main loop with these keys pressed in this frame and these held
    // (pressed keys are held too).
    static void Frame(std::initializer_list<int> pressed = {},
                      std::initializer_list<int> held = {}) {
        ClearKeys();
        for (int k : held) KeyState[k] = 0x80;
        for (int k : pressed) {
            KeyState[k] = 0x80;
            KeyPressed[k] = 1;
        }
        platform::AdvanceVirtualTime(16);
        ++InputFrame;  // what the frame's poll does
        TickScreen();
    }
    static void Frames(int n, std::initializer_list<int> held = {}) {
        for (int i = 0; i < n; ++i) Frame({}, held);
    }

    static std::uint16_t BackPixel(int x, int y) {
        return BackBuffer->Pixels()[static_cast<std::size_t>(y) * BackBuffer->Pitch() + x];
    }
    static std::uint16_t SurfacePixel(Surface* s, int x, int y) {
        return s->Pixels()[static_cast<std::size_t>(y) * s->Pitch() + x];
    }
    // Pixels of a rectangle of a surface that differ from a colour.
    static int CountNot(Surface* s, int x0, int y0, int x1, int y1, std::uint16_t colour) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += SurfacePixel(s, x, y) != colour;
        return n;
    }

    // Shows the title, then the menu, as the program does.
    void StartAtMenu() {
        SwitchToScreen(&TheTitleScreen, 0);
        SwitchToScreen(&TheMenuScreen, 0);
    }
};

}  // namespace screentest
