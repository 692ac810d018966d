/*
 * Opens SDL's device 0 on demand and keeps it in file-level state, so later reads only poll and
 * convert. CloseFirstJoystick closes the device before the subsystem and resets the state, so a
 * later read can open both again.
 */
#include "platform/Joystick.h"

#include <SDL.h>

#include <algorithm>

#include "platform/Script.h"

namespace platform {
namespace {

constexpr int kButtonBits = 32;

SDL_Joystick* joystick = nullptr;
bool subsystemUp = false;

}  // namespace

std::uint32_t JoystickAxisToUnsigned(int raw) {
    // Raw -32768 gives 0, 0 gives 32768 and 32767 gives 65535; the clamp keeps the sum from going
    // negative before the cast.
    return static_cast<std::uint32_t>(std::clamp(raw, -32768, 32767) + 32768);
}

bool ReadFirstJoystick(JoystickPosition& out) {
    if (ScriptedSessionActive())
        return false;
    if (!subsystemUp) {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
            return false;
        subsystemUp = true;
    }
    if (!joystick) {
        if (SDL_NumJoysticks() < 1)
            return false;
        joystick = SDL_JoystickOpen(0);
        if (!joystick)
            return false;
    }
    SDL_JoystickUpdate();
    if (!SDL_JoystickGetAttached(joystick))
        return false;
    out.x = JoystickAxisToUnsigned(SDL_JoystickGetAxis(joystick, 0));
    out.y = JoystickAxisToUnsigned(SDL_JoystickGetAxis(joystick, 1));
    out.buttons = 0;
    // The mask has 32 bits, and shifting by 32 or more would be undefined.
    const int buttons = std::min(SDL_JoystickNumButtons(joystick), kButtonBits);
    for (int i = 0; i < buttons; ++i) {
        if (SDL_JoystickGetButton(joystick, i))
            out.buttons |= 1u << i;
    }
    return true;
}

void CloseFirstJoystick() {
    if (joystick)
        SDL_JoystickClose(joystick);
    joystick = nullptr;
    if (subsystemUp)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    subsystemUp = false;
}

}  // namespace platform
