#pragma once
// Stand-in for DirectInput 7 of the main game: the keyboard as a 256-byte state indexed by
// DirectInput key code (0x80 = down), a mouse, and joysticks read as DirectInput reports
// them after the game's range and dead-zone settings.
//
// The keyboard is the SDL key state that the window's event pump keeps (Window.h), mapped
// through one SDL-scancode table; it is current only after the frame's event pump, and a
// scripted session's keys reach it the same way.
// Joysticks are SDL_Joystick devices (raw button numbers, axes 0 and 1), enumerated when
// asked. Result codes are DirectInput's numbers (0 success).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/Surface.h"

namespace platform {

inline constexpr DxResult DIERR_INPUTLOST = 0x8007001E;
inline constexpr DxResult DIERR_NOTACQUIRED = 0x8007000C;
inline constexpr DxResult DIERR_NOTINITIALIZED = 0x80070015;

// One row of the key table: an SDL scancode and the DirectInput code it stands for.
struct KeyMapping {
    int scancode;
    int code;
};
std::span<const KeyMapping> KeyMappingTable();
// The DirectInput code of an SDL scancode; 0 when it has none.
int KeyCodeForScancode(int scancode);
// The SDL scancode that gives a DirectInput code; 0 when none does.
int ScancodeForKeyCode(int code);

// Pelliwhirl's keys are Windows virtual-key codes (VK_LEFT 0x25, VK_SPACE 0x20, 'A' 0x41,
// VK_F1 0x70, ...), mapped from SDL scancodes by one table. Both Ctrl keys give VK_CONTROL
// and both Shift keys VK_SHIFT, as WM_KEYDOWN reports them; Alt keys never reach the game's
// key messages and have no entry.
struct VirtualKeyMapping {
    int scancode;
    int virtualKey;
};
std::span<const VirtualKeyMapping> VirtualKeyMappingTable();
// The virtual-key code of an SDL scancode; 0 when it has none. Keypad digits give the
// digits' codes ('0' 0x30 .. '9' 0x39).
int VirtualKeyForScancode(int scancode);
// The virtual-key code of a key event: letters and digits as the keyboard layout labels the
// key (its SDL keycode), so that an AZERTY or QWERTZ keyboard types the letters it shows; a
// letter position whose key shows no letter has no code; every other key by its position
// (the scancode table above, the number row included), and every key when no layout is
// known (keycode 0).
int VirtualKeyForKey(int scancode, int keycode);

// The axis law for the game's range -10..10 with a 10 % dead zone: raw values
// -32768..32767 whose distance from 0 is within 3277 give 0; beyond, the distance is
// rescaled linearly from the dead-zone edge (0) to full travel (10) and truncated toward
// zero, keeping the sign. So 16384 gives 4, 32767 gives 10 and -32768 gives -10.
int ScaleJoystickAxis(int raw);

struct JoystickInfo {
    std::string name;
    std::uint32_t type = 0;
    int buttons = 0;  // when the device cannot report its capabilities once opened
};

// One joystick reading as DIJOYSTATE: axes already in -10..10, button bytes 0x80 = down.
struct JoystickReading {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t buttons[32] = {};
};

// The DirectInput object with its devices. The base class is a device set in which every
// call succeeds and nothing is ever pressed; the mouse stays this stub in every backend.
class InputBackend {
public:
    virtual ~InputBackend() = default;
    virtual DxResult Create() { return DD_OK; }

    virtual DxResult CreateKeyboard() { return DD_OK; }
    virtual DxResult AcquireKeyboard() { return DD_OK; }
    // The 256-byte state indexed by DirectInput key code.
    virtual DxResult ReadKeyboard(std::uint8_t state[256]);

    virtual DxResult CreateMouse() { return DD_OK; }
    virtual DxResult SetMouseDataFormat() { return DD_OK; }
    virtual DxResult SetMouseCooperativeLevel(bool /*exclusive*/) { return DD_OK; }
    virtual DxResult AcquireMouse() { return DD_OK; }
    virtual DxResult UnacquireMouse() { return DD_OK; }
    virtual DxResult ReadMouse() { return DD_OK; }

    // The attached joysticks, in device order.
    virtual std::vector<JoystickInfo> EnumerateJoysticks() { return {}; }
    // Opens joystick `device` (an index into the enumeration).
    virtual DxResult CreateJoystick(int /*device*/) { return DIERR_NOTINITIALIZED; }
    // The capabilities of an opened joystick: its button count.
    virtual DxResult GetJoystickButtonCount(int /*device*/, int* /*buttons*/) {
        return DIERR_NOTINITIALIZED;
    }
    // Data format, cooperative level (exclusive or not: no meaning here), acquire, range
    // and dead zone.
    virtual DxResult SetupJoystick(int /*device*/, bool /*exclusive*/) { return DD_OK; }
    virtual DxResult AcquireJoystick(int /*device*/) { return DD_OK; }
    virtual DxResult UnacquireJoystick(int /*device*/) { return DD_OK; }
    virtual DxResult PollJoystick(int /*device*/) { return DD_OK; }
    virtual DxResult ReadJoystick(int device, JoystickReading& out);
};

std::unique_ptr<InputBackend> CreateSdlInputBackend();

}  // namespace platform
