/*
 * Turns the key table, the joystick and the mouse into one control record per poll. PollControls
 * writes the keys first, then lets the joystick and the mouse change what the keys left, and calls
 * the pack choice last, so the order of these steps decides the result. Devices and other modules
 * are reached through one shared set of hooks: an unset device entry falls back to the platform,
 * an unset action is skipped.
 */
#include "arcade/InputPoll.h"

#include <algorithm>
#include <cstring>

#include "arcade/App.h"
#include "arcade/FrameLoop.h"
#include "arcade/ScreenConfig.h"

std::int32_t JoystickDisabled = 0;

namespace {

InputPollHooks hooks;
bool clearPairHandled = false;  // F8 with F9 acted on since either was last up

constexpr std::uint32_t kMouseLeftBit = 0x1;   // button 1
constexpr std::uint32_t kMouseRightBit = 0x4;  // button 3

float Held(int code) {
    return KeyHeld(code) ? 1.0f : 0.0f;
}

bool ReadJoystick(platform::JoystickPosition& out) {
    return hooks.readJoystick ? hooks.readJoystick(out) : platform::ReadFirstJoystick(out);
}

platform::MouseState ReadMouse() {
    return hooks.mouseState ? hooks.mouseState() : platform::GetMouseState();
}

void MoveMouse(int x, int y) {
    if (hooks.warpMouse)
        hooks.warpMouse(x, y);
    else
        platform::WarpMouse(x, y);
}

// The size of the window's client area, in the mouse's coordinates.
void ClientSize(int& width, int& height) {
    if (hooks.clientSize) {
        hooks.clientSize(width, height);
        return;
    }
    int x = 0, y = 0;
    platform::WindowClientArea(x, y, width, height);
}

// Window coordinates to back-buffer pixels and back: a full-screen window shows the back
// buffer stretched over the whole desktop. Without a size on either side nothing changes.
int ToBackBuffer(int value, int window, int back) {
    if (window <= 0 || back <= 0 || window == back)
        return value;
    // The product is formed in 64 bits so that it cannot overflow, and the division truncates:
    // mouse x 960 in a 1920-pixel window over a 640-pixel back buffer gives 320.
    return static_cast<int>(std::int64_t{value} * back / window);
}
int ToWindow(int value, int window, int back) {
    return ToBackBuffer(value, back, window);
}

// On the high-score screen and after the game has ended, Escape fires instead of leaving.
bool EscapeFires() {
    return CurrentConfigName == kHighScoresConfigName || GameEndTime != 0;
}

void ClearStagePair() {
    // Both keys are tested as held, so the order in which they go down does not matter. The flag
    // limits the action to once per chord; letting go of either key arms it again.
    if (KeyHeld(kVkF8) && KeyHeld(kVkF9)) {
        if (!clearPairHandled) {
            if (hooks.clearStage)
                hooks.clearStage();
            clearPairHandled = true;
        }
    } else {
        clearPairHandled = false;
    }
}

void WeaponKeys() {
    // Leaving here takes no key press: a weapon key held since before the ship appeared still
    // counts as new on the first poll that finds one.
    if (!(hooks.shipPresent && hooks.shipPresent()))
        return;
    struct WeaponKey {
        int code;
        int powerUp;
    };
    static constexpr WeaponKey kWeaponKeys[] = {{kVkR, kPowerUpRailgun},
                                                {kVkT, kPowerUpTripleShot},
                                                {kVkG, kPowerUpGuidedRockets},
                                                {kVkB, kPowerUpBurstBomb}};
    for (const WeaponKey& key : kWeaponKeys) {
        if (KeyPressedOnce(key.code) && hooks.giveWeapon)
            hooks.giveWeapon(key.powerUp);
    }
}

void Joystick(ControlRecord& state) {
    if (JoystickDisabled)
        return;
    platform::JoystickPosition position;
    if (!ReadJoystick(position)) {
        JoystickDisabled = 1;
        return;
    }
    state.fire |= static_cast<std::int32_t>(position.buttons);
    // Key and stick merge to 0 or 1, so using both does not steer harder.
    state.left = (state.left != 0.0f || position.x < kJoystickLow) ? 1.0f : 0.0f;
    state.right = (state.right != 0.0f || position.x > kJoystickHigh) ? 1.0f : 0.0f;
    if (state.up != 0.0f || position.y < kJoystickLow)
        state.up += 1.0f;
}

void Mouse(ControlRecord& state) {
    // Steering by mouse moves the pointer, so it is left alone in windowed mode and while the
    // application is not running.
    if (IsWindowed || AppState != APP_RUN)
        return;
    const platform::MouseState mouse = ReadMouse();
    int windowWidth = 0, windowHeight = 0;
    ClientSize(windowWidth, windowHeight);
    const int x = ToBackBuffer(mouse.x, windowWidth, ScreenWidth);
    const int centre = ScreenWidth / 2;
    if (x != centre) {
        const float distance = static_cast<float>(x > centre ? x - centre : centre - x);
        // The distance sets the strength: 24 pixels give 1.5, 32 or more give 2. The result
        // replaces what the keys or the stick left on that side.
        const float steer = std::min(distance / kMouseSteerPixels, kMouseSteerMax);
        (x > centre ? state.right : state.left) = steer;
        // Putting the pointer back makes the next poll measure new movement only. While scene
        // objects exist it stays where it is; an unset hook counts as no objects.
        if (!hooks.sceneObjectsEmpty || hooks.sceneObjectsEmpty())
            MoveMouse(ToWindow(centre, windowWidth, ScreenWidth),
                      ToWindow(ScreenHeight / 2, windowHeight, ScreenHeight));
    }
    if (mouse.buttons & kMouseLeftBit)
        state.fire |= 1;
    if (mouse.buttons & kMouseRightBit)
        state.up += 1.0f;
}

}  // namespace

void SetInputPollHooks(const InputPollHooks& newHooks) {
    hooks = newHooks;
}

const InputPollHooks& GetInputPollHooks() {
    return hooks;
}

void PollControls(ControlRecord& state) {
    // Plain assignment clears what the previous poll left; the device steps below rely on that
    // when they add to a field.
    state.left = Held(kVkLeft);
    state.right = Held(kVkRight);
    state.up = Held(kVkUp);
    state.down = Held(kVkDown);
    state.fire = (KeyHeld(kVkSpace) || KeyHeld(kVkCtrl)) ? 1 : 0;
    state.screenshot = KeyHeld(kVkInsert);
    state.statistics = KeyHeld(kVkDelete);
    state.start = KeyHeld(kVkF1);
    state.highScores = KeyHeld(kVkF2);
    state.musicUp = KeyHeld(kVkPageUp);
    state.musicDown = KeyHeld(kVkPageDown);
    state.soundUp = KeyHeld(kVkHome);
    state.soundDown = KeyHeld(kVkEnd);
    // Taken once per press, so a held F3 gives 1 in one poll and 0 in the following ones.
    state.difficulty = KeyPressedOnce(kVkF3);

    if (EscapeFires()) {
        state.escape = 0;
        if (KeyHeld(kVkEscape))
            state.fire |= 1;
    } else {
        state.escape = KeyHeld(kVkEscape);
    }
    // Cleared before the pack choice runs, or an earlier choice would count again in this frame.
    state.packChosen = 0;

    ClearStagePair();
    if (KeyPressedOnce(kVkP))
        GamePaused = GamePaused ? 0 : 1;
    WeaponKeys();
    Joystick(state);
    Mouse(state);
    // Last, so that the hook sees the fire value with the joystick and mouse buttons included.
    if (hooks.choosePack)
        hooks.choosePack(state);
}

void PollControlState() {
    PollControls(ControlState);
}

void ResetInputPoll() {
    hooks = InputPollHooks{};
    clearPairHandled = false;
    JoystickDisabled = 0;
    ControlState = ControlRecord{};
}
