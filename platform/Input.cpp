/*
 * Implements the input interface on SDL and translates SDL keys into two code sets. One constant
 * table leads to DirectInput codes, the other to Windows virtual-key codes, and the lookup
 * functions search them row by row. SdlInputBackend fills the keyboard state by running the
 * window's key state through the first table, and keeps opened joysticks in a list indexed by
 * device number. Create must run before joysticks are enumerated, and CreateJoystick before one is
 * polled or read.
 */
#include "platform/Input.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/Window.h"

namespace platform {

namespace {

// Searched in both directions, so each scancode and each code may appear only once. Codes must
// stay below 256, because ReadKeyboard uses them as indexes, and above 0, because the lookups
// return 0 for no match. The order of rows does not matter.
constexpr KeyMapping kKeyTable[] = {
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16},
    {SDL_SCANCODE_W, 17},
    {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},
    {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},
    {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55},
    {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},
    {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},
    {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69},
    {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_NONUSBACKSLASH, 84},  // the key the options screen names "OEM102"
    {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_KP_ENTER, 156},
    {SDL_SCANCODE_RCTRL, 157},
    {SDL_SCANCODE_KP_DIVIDE, 181},
    {SDL_SCANCODE_PRINTSCREEN, 183},
    {SDL_SCANCODE_RALT, 184},
    {SDL_SCANCODE_PAUSE, 197},
    {SDL_SCANCODE_HOME, 199},
    {SDL_SCANCODE_UP, 200},
    {SDL_SCANCODE_PAGEUP, 201},
    {SDL_SCANCODE_LEFT, 203},
    {SDL_SCANCODE_RIGHT, 205},
    {SDL_SCANCODE_END, 207},
    {SDL_SCANCODE_DOWN, 208},
    {SDL_SCANCODE_PAGEDOWN, 209},
    {SDL_SCANCODE_INSERT, 210},
    {SDL_SCANCODE_DELETE, 211},
    {SDL_SCANCODE_LGUI, 219},
    {SDL_SCANCODE_RGUI, 220},
    {SDL_SCANCODE_APPLICATION, 221},
};

// Overrides only the keyboard reading and the joystick calls that need a device; the mouse,
// acquire and setup calls keep the base class's plain success.
class SdlInputBackend : public InputBackend {
public:
    // Joysticks are closed before the subsystem shuts down, because their handles belong to it.
    // Null entries are device numbers that were never opened.
    ~SdlInputBackend() override {
        for (SDL_Joystick* j : open_) {
            if (j) {
                SDL_JoystickClose(j);
            }
        }
        // SDL counts subsystem starts, so a quit may only answer a start that succeeded.
        if (joystickInit_) {
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        }
    }

    // Reports success even when the joystick subsystem does not start: the keyboard works without
    // it, and EnumerateJoysticks then returns an empty list.
    DxResult Create() override {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) {
            joystickInit_ = true;
        }
        return DD_OK;
    }

    DxResult ReadKeyboard(std::uint8_t state[256]) override {
        // Only pressed keys are written below, so without the clearing a released key would stay
        // down in a reused buffer.
        std::memset(state, 0, 256);
        // The window's pump keeps this state from SDL's key events (and a script's).
        const auto keys = KeyboardState();
        // Holding Escape sets state[1] to 0x80. Keys without a row are left out.
        for (const KeyMapping& m : kKeyTable) {
            if (keys[static_cast<std::size_t>(m.scancode)]) {
                state[m.code] = 0x80;
            }
        }
        return DD_OK;
    }

    std::vector<JoystickInfo> EnumerateJoysticks() override {
        std::vector<JoystickInfo> list;
        if (!joystickInit_) {
            return list;
        }
        // The position in the list is the device number that CreateJoystick expects, so no entry
        // may be skipped.
        const int n = SDL_NumJoysticks();
        for (int i = 0; i < n; ++i) {
            JoystickInfo info;
            const char* name = SDL_JoystickNameForIndex(i);
            // SDL may return null for a name, and a std::string must not be built from null.
            info.name = name ? name : "";
            info.type = 0x00010214;  // HID joystick
            list.push_back(info);
        }
        return list;
    }

    // A negative or unknown device number makes SDL_JoystickOpen return null, so the index below
    // is valid once that test has passed.
    DxResult CreateJoystick(int device) override {
        SDL_Joystick* j = SDL_JoystickOpen(device);
        if (!j) {
            return DIERR_NOTINITIALIZED;
        }
        // Device numbers need not be opened in order: opening device 2 first gives three entries,
        // of which 0 and 1 are null.
        if (static_cast<int>(open_.size()) <= device) {
            open_.resize(static_cast<std::size_t>(device) + 1, nullptr);
        }
        open_[static_cast<std::size_t>(device)] = j;
        return DD_OK;
    }

    // Gives the device's full count, which can exceed the 32 buttons that ReadJoystick delivers.
    DxResult GetJoystickButtonCount(int device, int* buttons) override {
        SDL_Joystick* j = Get(device);
        if (!j || !buttons) {
            return DIERR_NOTINITIALIZED;
        }
        *buttons = SDL_JoystickNumButtons(j);
        return DD_OK;
    }

    // Refreshes SDL's joystick state, then tells a device that was never opened (not acquired)
    // from one that has been unplugged (input lost). ReadJoystick does no refresh of its own, so
    // poll first for current values.
    DxResult PollJoystick(int device) override {
        if (!Get(device)) {
            return DIERR_NOTACQUIRED;
        }
        SDL_JoystickUpdate();
        return SDL_JoystickGetAttached(Get(device)) ? DD_OK : DIERR_INPUTLOST;
    }

    // Unlike PollJoystick, gives the same input-lost result for an unopened device and an
    // unplugged one. On failure out is left untouched.
    DxResult ReadJoystick(int device, JoystickReading& out) override {
        SDL_Joystick* j = Get(device);
        if (!j || !SDL_JoystickGetAttached(j)) {
            return DIERR_INPUTLOST;
        }
        // Clears the entries of buttons the device does not have.
        out = JoystickReading{};
        // SDL returns 0 for an axis that does not exist, which reads as centred.
        out.x = ScaleJoystickAxis(SDL_JoystickGetAxis(j, 0));
        out.y = ScaleJoystickAxis(SDL_JoystickGetAxis(j, 1));
        const int buttons = SDL_JoystickNumButtons(j);
        // Bounded both by the 32 bytes of the reading and by the device's own count.
        for (int b = 0; b < 32 && b < buttons; ++b) {
            out.buttons[b] = SDL_JoystickGetButton(j, b) ? 0x80 : 0;
        }
        return DD_OK;
    }

private:
    // Null for a number that is negative, past the end or not opened, so callers need only one
    // test.
    SDL_Joystick* Get(int device) const {
        return (device >= 0 && device < static_cast<int>(open_.size()))
                   ? open_[static_cast<std::size_t>(device)]
                   : nullptr;
    }

    bool joystickInit_ = false;
    // Indexed by device number; null where no joystick was opened.
    std::vector<SDL_Joystick*> open_;
};

// Each scancode appears once, but several share a virtual key: both Enter keys give 0x0D, and the
// number row and keypad give the same digits. The table therefore has a unique answer only from
// scancode to virtual key.
constexpr VirtualKeyMapping kVirtualKeyTable[] = {
    {SDL_SCANCODE_A, 0x41},
    {SDL_SCANCODE_B, 0x42},
    {SDL_SCANCODE_C, 0x43},
    {SDL_SCANCODE_D, 0x44},
    {SDL_SCANCODE_E, 0x45},
    {SDL_SCANCODE_F, 0x46},
    {SDL_SCANCODE_G, 0x47},
    {SDL_SCANCODE_H, 0x48},
    {SDL_SCANCODE_I, 0x49},
    {SDL_SCANCODE_J, 0x4A},
    {SDL_SCANCODE_K, 0x4B},
    {SDL_SCANCODE_L, 0x4C},
    {SDL_SCANCODE_M, 0x4D},
    {SDL_SCANCODE_N, 0x4E},
    {SDL_SCANCODE_O, 0x4F},
    {SDL_SCANCODE_P, 0x50},
    {SDL_SCANCODE_Q, 0x51},
    {SDL_SCANCODE_R, 0x52},
    {SDL_SCANCODE_S, 0x53},
    {SDL_SCANCODE_T, 0x54},
    {SDL_SCANCODE_U, 0x55},
    {SDL_SCANCODE_V, 0x56},
    {SDL_SCANCODE_W, 0x57},
    {SDL_SCANCODE_X, 0x58},
    {SDL_SCANCODE_Y, 0x59},
    {SDL_SCANCODE_Z, 0x5A},
    {SDL_SCANCODE_0, 0x30},
    {SDL_SCANCODE_1, 0x31},
    {SDL_SCANCODE_2, 0x32},
    {SDL_SCANCODE_3, 0x33},
    {SDL_SCANCODE_4, 0x34},
    {SDL_SCANCODE_5, 0x35},
    {SDL_SCANCODE_6, 0x36},
    {SDL_SCANCODE_7, 0x37},
    {SDL_SCANCODE_8, 0x38},
    {SDL_SCANCODE_9, 0x39},
    {SDL_SCANCODE_F1, 0x70},
    {SDL_SCANCODE_F2, 0x71},
    {SDL_SCANCODE_F3, 0x72},
    {SDL_SCANCODE_F4, 0x73},
    {SDL_SCANCODE_F5, 0x74},
    {SDL_SCANCODE_F6, 0x75},
    {SDL_SCANCODE_F7, 0x76},
    {SDL_SCANCODE_F8, 0x77},
    {SDL_SCANCODE_F9, 0x78},
    {SDL_SCANCODE_F10, 0x79},
    {SDL_SCANCODE_F11, 0x7A},
    {SDL_SCANCODE_F12, 0x7B},
    {SDL_SCANCODE_BACKSPACE, 0x08},
    {SDL_SCANCODE_TAB, 0x09},
    {SDL_SCANCODE_RETURN, 0x0D},
    {SDL_SCANCODE_KP_ENTER, 0x0D},
    {SDL_SCANCODE_LSHIFT, 0x10},
    {SDL_SCANCODE_RSHIFT, 0x10},
    {SDL_SCANCODE_LCTRL, 0x11},
    {SDL_SCANCODE_RCTRL, 0x11},
    {SDL_SCANCODE_PAUSE, 0x13},
    {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_ESCAPE, 0x1B},
    {SDL_SCANCODE_SPACE, 0x20},
    {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_PAGEDOWN, 0x22},
    {SDL_SCANCODE_END, 0x23},
    {SDL_SCANCODE_HOME, 0x24},
    {SDL_SCANCODE_LEFT, 0x25},
    {SDL_SCANCODE_UP, 0x26},
    {SDL_SCANCODE_RIGHT, 0x27},
    {SDL_SCANCODE_DOWN, 0x28},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C},
    {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_DELETE, 0x2E},
    {SDL_SCANCODE_LGUI, 0x5B},
    {SDL_SCANCODE_RGUI, 0x5C},
    {SDL_SCANCODE_APPLICATION, 0x5D},
    {SDL_SCANCODE_KP_0, 0x30},
    {SDL_SCANCODE_KP_1, 0x31},
    {SDL_SCANCODE_KP_2, 0x32},
    {SDL_SCANCODE_KP_3, 0x33},
    {SDL_SCANCODE_KP_4, 0x34},
    {SDL_SCANCODE_KP_5, 0x35},
    {SDL_SCANCODE_KP_6, 0x36},
    {SDL_SCANCODE_KP_7, 0x37},
    {SDL_SCANCODE_KP_8, 0x38},
    {SDL_SCANCODE_KP_9, 0x39},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
    {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_MINUS, 0x6D},
    {SDL_SCANCODE_KP_PERIOD, 0x6E},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90},
    {SDL_SCANCODE_SCROLLLOCK, 0x91},
    {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_EQUALS, 0xBB},
    {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_PERIOD, 0xBE},
    {SDL_SCANCODE_SLASH, 0xBF},
    {SDL_SCANCODE_GRAVE, 0xC0},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB},
    {SDL_SCANCODE_BACKSLASH, 0xDC},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {SDL_SCANCODE_APOSTROPHE, 0xDE},
};

}  // namespace

// The span refers to a constant array that lasts as long as the program, so callers may keep it.
std::span<const KeyMapping> KeyMappingTable() {
    return kKeyTable;
}

int KeyCodeForScancode(int scancode) {
    for (const KeyMapping& m : kKeyTable) {
        if (m.scancode == scancode) {
            return m.code;
        }
    }
    return 0;
}

std::span<const VirtualKeyMapping> VirtualKeyMappingTable() {
    return kVirtualKeyTable;
}

int VirtualKeyForScancode(int scancode) {
    for (const VirtualKeyMapping& m : kVirtualKeyTable) {
        if (m.scancode == scancode) {
            return m.virtualKey;
        }
    }
    return 0;
}

// Tries the key's label first and its position last. On an AZERTY keyboard the key at position Q
// carries A and gives 0x41, while the key at position M carries a comma and gives 0, so it is not
// taken for a second M.
int VirtualKeyForKey(int scancode, int keycode) {
    // SDL's letter keycodes are consecutive, as are the virtual keys: SDLK_c is 2 past SDLK_a and
    // gives 0x43.
    if (keycode >= SDLK_a && keycode <= SDLK_z)
        return 0x41 + (keycode - SDLK_a);
    // Keypad digits have other keycodes and go on to the table, as does a number-row key whose
    // label is not a digit: the AZERTY key marked & still gives 0x31.
    if (keycode >= SDLK_0 && keycode <= SDLK_9)
        return 0x30 + (keycode - SDLK_0);
    // With no layout known (keycode 0) every key counts by its position.
    if (keycode != SDLK_UNKNOWN && scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return 0;
    return VirtualKeyForScancode(scancode);
}

// The reverse of KeyCodeForScancode. Its 0 for no match is also SDL's number for an unknown
// scancode.
int ScancodeForKeyCode(int code) {
    for (const KeyMapping& m : kKeyTable) {
        if (m.code == code) {
            return m.scancode;
        }
    }
    return 0;
}

int ScaleJoystickAxis(int raw) {
    constexpr int kDeadZone = 3277;  // 10 % of the half travel
    constexpr int kFull = 32767;
    // The argument is an int, so the distance of -32768 is 32768 without overflow.
    const int magnitude = std::abs(raw);
    if (magnitude <= kDeadZone) {
        return 0;
    }
    // Multiplying before dividing keeps the fraction until the end: for 16384, 13107 * 10 / 29490
    // gives 4. Truncation means that the first nonzero step needs a distance of 6226, where 2949 *
    // 10 / 29490 is exactly 1.
    int scaled = (magnitude - kDeadZone) * 10 / (kFull - kDeadZone);
    // Within SDL's 16-bit range the result stays at 10 or below, even for -32768 (294910 / 29490).
    // The limit takes effect only for distances of 35716 and more.
    if (scaled > 10) {
        scaled = 10;
    }
    // The sign is put back after the truncation, so both directions step at the same distances.
    return raw < 0 ? -scaled : scaled;
}

// Clears the buffer even though no device is read, so a caller never sees stale keys after the
// success result.
DxResult InputBackend::ReadKeyboard(std::uint8_t state[256]) {
    std::memset(state, 0, 256);
    return DD_OK;
}

// Ignores the device number and reports centred axes with no button down.
DxResult InputBackend::ReadJoystick(int, JoystickReading& out) {
    out = JoystickReading{};
    return DD_OK;
}

// The class is local to its source file, so other code obtains it here. The caller owns the result
// and must still call Create on it.
std::unique_ptr<InputBackend> CreateSdlInputBackend() {
    return std::make_unique<SdlInputBackend>();
}

}  // namespace platform
