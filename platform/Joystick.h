#pragma once
// The arcade game's joystick: the first SDL joystick read as the multimedia joystick
// interface reports it (joyGetPos): both axes in 0..65535 with the centre near 32768, and
// the buttons as bits (bit n set while button n is down).
//
// A scripted session has no joystick, so its runs do not depend on the machine.
#include <cstdint>

namespace platform {

struct JoystickPosition {
    std::uint32_t x = 32768;
    std::uint32_t y = 32768;
    std::uint32_t buttons = 0;
};

// The SDL axis value -32768..32767 moved into 0..65535.
std::uint32_t JoystickAxisToUnsigned(int raw);

// Reads the first joystick, opening it on the first call. False when there is none or it
// no longer answers.
bool ReadFirstJoystick(JoystickPosition& out);

// Closes the joystick again (program end).
void CloseFirstJoystick();

}  // namespace platform
