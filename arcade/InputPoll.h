#pragma once
// The input poll: once per frame, before anything else, the key table, the joystick and the
// mouse become the control record ControlState (KeyTable.h). The poll also acts on a few
// keys itself: P toggles the pause, F8 with F9 clears the stage, R, T, G and B give the
// ship a weapon, and the pack table's keys choose a pack.
//
// Key codes are Windows virtual-key codes; the bindings are fixed (below).
#include <cstdint>

#include "arcade/KeyTable.h"
#include "platform/Joystick.h"
#include "platform/Window.h"

inline constexpr int kVkLeft = 0x25;
inline constexpr int kVkUp = 0x26;
inline constexpr int kVkRight = 0x27;
inline constexpr int kVkDown = 0x28;
inline constexpr int kVkCtrl = 0x11;
inline constexpr int kVkSpace = 0x20;
inline constexpr int kVkInsert = 0x2D;
inline constexpr int kVkDelete = 0x2E;
inline constexpr int kVkEscape = 0x1B;
inline constexpr int kVkPageUp = 0x21;
inline constexpr int kVkPageDown = 0x22;
inline constexpr int kVkEnd = 0x23;
inline constexpr int kVkHome = 0x24;
inline constexpr int kVkF1 = 0x70;
inline constexpr int kVkF2 = 0x71;
inline constexpr int kVkF3 = 0x72;
inline constexpr int kVkF8 = 0x77;
inline constexpr int kVkF9 = 0x78;
inline constexpr int kVkDigit1 = 0x31;
inline constexpr int kVkP = 0x50;
inline constexpr int kVkR = 0x52;
inline constexpr int kVkT = 0x54;
inline constexpr int kVkG = 0x47;
inline constexpr int kVkB = 0x42;

// Joystick thresholds in the 0..65535 range: the outer fifths steer.
inline constexpr std::uint32_t kJoystickLow = 14000;
inline constexpr std::uint32_t kJoystickHigh = 50000;
// Mouse steering: pixels from the centre column per 1.0, and the largest value.
inline constexpr float kMouseSteerPixels = 16.0f;
inline constexpr float kMouseSteerMax = 2.0f;

// The weapon keys and the power-up each one gives (its flag bit has the same number).
inline constexpr int kPowerUpTripleShot = 18;
inline constexpr int kPowerUpGuidedRockets = 19;
inline constexpr int kPowerUpRailgun = 20;
inline constexpr int kPowerUpBurstBomb = 21;

// What the poll reaches in other modules and the devices it reads. An unset entry stands
// for "nothing there": no aliens or texts to clear, no ship, no scene objects, no packs;
// unset device entries read the platform's joystick and mouse.
struct InputPollHooks {
    // Deletes every alien of AlienList (no explosion) and frees every text effect of TextList.
    void (*clearStage)() = nullptr;
    // ShipList has a current ship (the player's).
    bool (*shipPresent)() = nullptr;
    // Sets the current ship's power-up flag bit `powerUp` and applies that power-up
    // (PlayerShip::ApplyPowerUp).
    void (*giveWeapon)(int powerUp) = nullptr;
    // SceneObjectList is empty.
    bool (*sceneObjectsEmpty)() = nullptr;
    // The pack choice over PackList: sets packChosen, NextConfigName and the score file
    // when a pack's key is held, or fire on a table of one pack.
    void (*choosePack)(ControlRecord& state) = nullptr;

    bool (*readJoystick)(platform::JoystickPosition& out) = nullptr;
    platform::MouseState (*mouseState)() = nullptr;
    void (*warpMouse)(int x, int y) = nullptr;
    // The window's client size in the mouse's coordinates.
    void (*clientSize)(int& width, int& height) = nullptr;
};
void SetInputPollHooks(const InputPollHooks& hooks);
// The hooks in force, so that each module can connect its own entries.
const InputPollHooks& GetInputPollHooks();

// 1 once the joystick failed to answer: it is not read again in this run.
extern std::int32_t JoystickDisabled;

// Fills the record from the keys, the joystick and the mouse (steps above).
void PollControls(ControlRecord& state);
// The frame loop's entry: PollControls(ControlState).
void PollControlState();

// Back to the start values (tests).
void ResetInputPoll();
