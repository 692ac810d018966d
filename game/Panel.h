#pragma once
// The in-game panel (the bottom 56 pixels of the screen) and the floating numbers that rise
// where the score changes. Numbers are drawn from digit sprites: each sprite holds the digits
// 0 to 9 side by side, each digit as wide as the sprite. Window thread only.
#include <array>
#include <cstdint>

#include "Engine/Graphics/Graphics.h"

inline constexpr int kFloatingNumberSlots = 32;
inline constexpr int kBeltIconCount = 8;

// The panel's pictures: loaded at the start of a session and with window activation.
struct HudSurfaces {
    Surface* digits = nullptr;        // "fonts\digits.pcx"
    Surface* panel = nullptr;         // "panel\panel.bmp"
    Surface* panelSprites = nullptr;  // "panel\PanelSprites.bmp", colour key magenta
    Surface* mapCells = nullptr;      // "map\cells.bmp", colour key black
    std::array<Surface*, kBeltIconCount> beltIcons{};  // BeltIconTable order, no colour key
};

struct BeltIcon {
    const char* itemName;
    const char* iconName;  // "Shop\Icons\<iconName>.bmp"
};

// value 0 marks a free slot.
struct FloatingNumber {
    std::int32_t x;
    std::int32_t y;
    std::int32_t value;
    std::int32_t speedX;
    std::int32_t speedY;
    std::int32_t frameCount;
};

extern HudSurfaces Hud;
extern const BeltIcon BeltIconTable[kBeltIconCount];
extern std::int32_t DisplayedHealth;
extern FloatingNumber FloatingNumbers[kFloatingNumberSlots];

// Loads the four pictures with their colour keys, MapCellFrames from "map\cells.ini" and
// the eight belt icons. A missing file is logged and leaves that picture empty.
void LoadHudSurfaces();
void ReleaseHudSurfaces();
// DrawHud(target) and DrawMiniMap(target, x, y) join here; not built yet.

// Draws value (clamped to 0..999999999) with the named sprite of DigitsFrames at (x, y),
// without leading zeros; 0 shows one digit.
void DrawNumber(Surface* target, int x, int y, int value, const char* spriteName);

// Takes the first free slot; a full table drops the number. Value 0 shows nothing.
void SpawnFloatingNumber(int x, int y, int value);
void UpdateFloatingNumbers();
void DrawFloatingNumbers(Surface* target);
void ClearFloatingNumbers();
