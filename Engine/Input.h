#pragma once
// Keyboard and joysticks, polled once per frame by the frame tick (after the event pump).
// Screens and game actions read the key tables, indexed by DirectInput key code, and the
// first joystick's axes (-10..10) and buttons. Window thread only.
#include <cstdint>
#include <memory>

#include "platform/Input.h"

// Held now (0x80 = down), as the keyboard reports it.
extern std::uint8_t KeyState[256];
// The key with this DirectInput code is down now (codes outside 0..255 never are).
inline bool KeyHeld(int code) {
    return code >= 0 && code < 256 && (KeyState[code] & 0x80) != 0;
}
// Advanced by every PollInput: which frame's input the tables hold. Values read once per
// frame and kept for the rest of it (press edges) compare it.
extern std::uint32_t InputFrame;
// 1 when the key is down now and was not down at the previous poll.
extern std::uint8_t KeyPressed[256];
extern std::uint8_t PrevKeyState[256];

struct JoystickRecord {
    std::uint8_t guid[16];
    int device;  // backend device index, -1 when none
    platform::JoystickReading state;
    platform::JoystickReading previous;
    int buttonCount;
    int buttons[32];  // 1 = down
    std::int16_t x;   // -10..10
    std::int16_t y;
};
extern JoystickRecord Joysticks[2];
extern int JoystickCount;
extern int JoystickFound;
extern int GameJoystick;  // the one the game actions read (always 0)

// 1 ok; 0 when the input system, keyboard or mouse cannot be started (message box or log).
// exclusive has no meaning here and is ignored.
int InitInput(int exclusive);
void PollInput();
// Acquires (active) or gives up the mouse and each joystick.
void AcquireInput(int active);
void GetJoystickAxes(int joystick, int* x, int* y);
int GetJoystickButton(int joystick, int button);
void ClearJoystickButtons();
// The lowest key code pressed in this frame; 256 when none.
int FirstKeyPressed();
// Clears the pressed-in-this-frame table (every screen switch).
void ClearPressedKeys();

// Test seam: the backend the next InitInput uses (otherwise SDL's).
void SetInputBackendForNextInit(std::unique_ptr<platform::InputBackend> backend);
