#pragma once
// The key table that the window procedure keeps (App.h) and the game reads, the two ways
// of reading a key, and the control record that the input poll fills each frame.
//
// Codes are Windows virtual-key codes 0..255 (platform/Input.h maps SDL keys to them); the
// mouse buttons mark the entries of their button-state word (1 left, 2 right, plus 4 with
// Shift and 8 with Ctrl held). An entry is 0 up, 1 pressed and not yet taken, 2 pressed and
// taken.
#include <cstdint>

inline constexpr int kKeyTableSize = 256;  // every virtual-key code, 255 included
inline constexpr std::int32_t kKeyUp = 0;
inline constexpr std::int32_t kKeyPressed = 1;
inline constexpr std::int32_t kKeyTaken = 2;

extern std::int32_t KeyTable[kKeyTableSize];

// Every entry up (focus changes).
void ClearKeyTable();
// A key or button went down: its entry becomes 1 unless it is already pressed (repeats of
// a held key change nothing). Codes outside 0..255 are ignored.
void MarkKeyDown(int code);
// The entry goes up. Codes outside 0..255 are ignored.
void MarkKeyUp(int code);

// The entry is not 0 (pressed, taken or not). False for codes outside the table.
bool KeyHeld(int code);
// True only when the entry is 1, which it then sets to 2: each press is reported once.
bool KeyPressedOnce(int code);

// The control record, rewritten by every poll (sixteen 32-bit fields in this order).
struct ControlRecord {
    float left = 0;
    float right = 0;
    float up = 0;
    float down = 0;
    std::int32_t fire = 0;
    std::int32_t screenshot = 0;
    std::int32_t difficulty = 0;
    std::int32_t statistics = 0;
    std::int32_t start = 0;
    std::int32_t packChosen = 0;
    std::int32_t highScores = 0;
    std::int32_t escape = 0;
    std::int32_t musicUp = 0;
    std::int32_t musicDown = 0;
    std::int32_t soundUp = 0;
    std::int32_t soundDown = 0;
};
static_assert(sizeof(ControlRecord) == 16 * 4);

extern ControlRecord ControlState;

// The pause flag: toggled by the pause key in the input poll; while set, frames do nothing
// beyond the poll.
extern std::int32_t GamePaused;
