/*
 * Checks how SDL input becomes the numbers the game reads: key codes, Windows virtual-key codes
 * and scaled joystick values. Both key tables are tested in two ways, by looking up chosen keys
 * and by walking the rows for repeated scancodes and codes out of range. One test goes the whole
 * way instead, from a scripted key press through the event queue into the 256-byte keyboard state.
 * That path depends on order: the session begins before the backend is created, events are polled
 * before each read, and the session is ended last.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "platform/Input.h"
#include "platform/Script.h"
#include "platform/Window.h"

namespace {

// Every code the options screen has a name for, plus Print Screen (0xB7).
const int kNamedCodes[] = {
    1,  2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,
    18, 19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,
    35, 36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,
    52, 53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,
    69, 70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  84,  87,
    88, 156, 157, 181, 183, 184, 197, 199, 200, 201, 203, 205, 207, 208, 209, 210, 211};

// Counts how many rows give each code and collects the scancodes in a set, whose insert reports a
// repeat. Codes must lie in 1 to 255: they index a state of 256 bytes, and 0 is the answer for a
// key without a code.
TEST(KeyTable, EveryNamedCodeComesFromExactlyOneScancode) {
    std::map<int, int> sources;
    std::set<int> scancodes;
    for (const platform::KeyMapping& m : platform::KeyMappingTable()) {
        ++sources[m.code];
        EXPECT_TRUE(scancodes.insert(m.scancode).second) << "scancode twice: " << m.scancode;
        EXPECT_GT(m.code, 0);
        EXPECT_LT(m.code, 256);
    }
    for (int code : kNamedCodes) {
        // A code missing from the table reads as 0 here, because the map creates absent entries
        // with 0, so gaps fail as well as duplicates.
        EXPECT_EQ(sources[code], 1) << "code " << code;
    }
}

TEST(KeyTable, ExtendedKeysStayApartFromMainAndKeypadKeys) {
    struct Case {
        SDL_Scancode scancode;
        int code;
    };
    // Where a main or keypad key has an extended twin, the twin's code is higher by 128: Enter 28
    // and 156, Ctrl 29 and 157, keypad 8 and Up 72 and 200.
    const Case cases[] = {
        {SDL_SCANCODE_RETURN, 28},  {SDL_SCANCODE_KP_ENTER, 156},  {SDL_SCANCODE_LCTRL, 29},
        {SDL_SCANCODE_RCTRL, 157},  {SDL_SCANCODE_LALT, 56},       {SDL_SCANCODE_RALT, 184},
        {SDL_SCANCODE_SLASH, 53},   {SDL_SCANCODE_KP_DIVIDE, 181}, {SDL_SCANCODE_UP, 200},
        {SDL_SCANCODE_KP_8, 72},    {SDL_SCANCODE_HOME, 199},      {SDL_SCANCODE_KP_7, 71},
        {SDL_SCANCODE_DELETE, 211}, {SDL_SCANCODE_KP_PERIOD, 83},  {SDL_SCANCODE_PRINTSCREEN, 0xB7},
        {SDL_SCANCODE_SPACE, 57},   {SDL_SCANCODE_ESCAPE, 1},      {SDL_SCANCODE_F12, 88},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::KeyCodeForScancode(c.scancode), c.code) << c.scancode;
    }
    EXPECT_EQ(platform::KeyCodeForScancode(SDL_SCANCODE_UNKNOWN), 0);
}

TEST(JoystickAxis, DeadZoneAndLinearScale) {
    struct Case {
        int raw;
        int want;
    };
    // The rows fit a scale that starts at the edge of the dead zone, 3277, and drops the fraction.
    // For 26000 that is (26000 - 3277) * 10 / (32767 - 3277) = 7.7, so 7; 6226 gives exactly 1.
    // The value -32768, which has no positive counterpart in 16 bits, must still give -10.
    const Case cases[] = {
        {0, 0},        {3000, 0},     {-3000, 0},   {3277, 0},    {-3277, 0},
        {6226, 1},     {16384, 4},    {-16384, -4}, {29490, 8},   {32767, 10},
        {-32767, -10}, {-32768, -10}, {26000, 7},   {-26000, -7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ScaleJoystickAxis(c.raw), c.want) << c.raw;
    }
}

TEST(SdlKeyboard, PumpedKeyReachesTheStateAsItsCode) {
    platform::Script script;
    std::string error;
    ASSERT_TRUE(platform::ParseScript("0 press Keypad Enter\n", script, error)) << error;
    platform::BeginScriptedSession(script);
    auto backend = platform::CreateSdlInputBackend();
    std::uint8_t state[256];
    platform::Event e;
    // Draining the queue is what moves the scripted press into the keyboard state; the events
    // themselves are not looked at.
    while (platform::PollEvent(e)) {
    }
    ASSERT_EQ(backend->ReadKeyboard(state), platform::DD_OK);
    // A held key reads as 0x80. The main Enter key, 28, must stay up although the keypad key is
    // also an Enter.
    EXPECT_EQ(state[156], 0x80);
    EXPECT_EQ(state[28], 0);
    // The release arrives only with this second drain, so the read before it still sees the key
    // down.
    while (platform::PollEvent(e)) {
    }
    backend->ReadKeyboard(state);
    EXPECT_EQ(state[156], 0);
    // Ends the session so that later tests in this process do not run inside it.
    platform::EndScriptedSession();
}

}  // namespace

namespace {

TEST(VirtualKeyTable, LettersAndDigitsFollowTheKeyboardLayout) {
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        int vk;
        const char* what;
    };
    // Letters follow the character that the layout shows, digits follow the position. The M
    // position showing a comma gives 0 and not M, since otherwise a French keyboard would have two
    // M keys. The number row still gives 0x31 where the layout shows an ampersand.
    const Case cases[] = {
        {SDL_SCANCODE_A, SDLK_a, 0x41, "QWERTY A"},
        {SDL_SCANCODE_Q, SDLK_a, 0x41, "AZERTY: the Q position shows A"},
        {SDL_SCANCODE_Z, SDLK_y, 0x59, "QWERTZ: the Z position shows Y"},
        {SDL_SCANCODE_M, SDLK_COMMA, 0, "AZERTY: the M position shows a comma"},
        {SDL_SCANCODE_SEMICOLON, SDLK_m, 0x4D, "AZERTY: M beside L"},
        {SDL_SCANCODE_1, SDLK_1, 0x31, "digit"},
        {SDL_SCANCODE_1, SDLK_AMPERSAND, 0x31, "AZERTY number row: by position"},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, 0x37, "keypad digit"},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, 0x25, "other keys by position"},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, 0x11, "either Ctrl"},
        {SDL_SCANCODE_M, SDLK_UNKNOWN, 0x4D, "no layout known: by position"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::VirtualKeyForKey(c.scancode, c.keycode), c.vk) << c.what;
}

TEST(VirtualKeyTable, GivesTheWindowsCodesTheGameReads) {
    struct Case {
        SDL_Scancode scancode;
        int vk;
    };
    // Several keys may share a code: both Ctrl keys give 0x11. Keypad 4 gives the code of the
    // digit 4, and Left Alt gives 0, the same as an unknown key.
    const Case cases[] = {
        {SDL_SCANCODE_LEFT, 0x25},   {SDL_SCANCODE_UP, 0x26},     {SDL_SCANCODE_RIGHT, 0x27},
        {SDL_SCANCODE_DOWN, 0x28},   {SDL_SCANCODE_SPACE, 0x20},  {SDL_SCANCODE_LCTRL, 0x11},
        {SDL_SCANCODE_RCTRL, 0x11},  {SDL_SCANCODE_LSHIFT, 0x10}, {SDL_SCANCODE_ESCAPE, 0x1B},
        {SDL_SCANCODE_INSERT, 0x2D}, {SDL_SCANCODE_DELETE, 0x2E}, {SDL_SCANCODE_HOME, 0x24},
        {SDL_SCANCODE_END, 0x23},    {SDL_SCANCODE_PAGEUP, 0x21}, {SDL_SCANCODE_PAGEDOWN, 0x22},
        {SDL_SCANCODE_F1, 0x70},     {SDL_SCANCODE_F3, 0x72},     {SDL_SCANCODE_F9, 0x78},
        {SDL_SCANCODE_P, 0x50},      {SDL_SCANCODE_R, 0x52},      {SDL_SCANCODE_1, 0x31},
        {SDL_SCANCODE_0, 0x30},      {SDL_SCANCODE_RETURN, 0x0D}, {SDL_SCANCODE_KP_4, 0x34},
        {SDL_SCANCODE_LALT, 0},      {SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::VirtualKeyForScancode(c.scancode), c.vk)
            << SDL_GetScancodeName(c.scancode);
    }
    // Only scancodes must be unique here; virtual keys may repeat, as the two Ctrl keys do.
    std::set<int> scancodes;
    for (const platform::VirtualKeyMapping& m : platform::VirtualKeyMappingTable()) {
        EXPECT_TRUE(scancodes.insert(m.scancode).second) << "scancode twice: " << m.scancode;
        EXPECT_GT(m.virtualKey, 0);
        EXPECT_LT(m.virtualKey, 255);  // inside the game's key table
    }
}

}  // namespace
