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
// The panel picture, the heart gauge, the lives, the frame rate (with ShowFps while
// playing), the mini-map, the six belt slots and the score. A missing picture or sprite
// skips only its own part.
void DrawHud(Surface* target);
// The 10 x 5 levels around the current one in 9 x 9 cells, centred on (x, y).
void DrawMiniMap(Surface* target, int x, int y);
// The episode map's cells of map columns c0..c1 and rows r0..r1 (inclusive; positions
// outside the 80 x 40 map are skipped), the level (c, r) at (x + 9 (c - c0), y + 9 (r - r0)):
// visited levels, and with the map item every present level, with their marks for the
// current level, keys (compass), teleports (pendant) and open sides; then the wall marks.
void DrawMapCells(Surface* target, int c0, int r0, int c1, int r1, int x, int y);
// The height of the heart gauge's drawn part: health x h / maximum, kept within 0..h.
int HeartFillHeight(int health, int maximum, int h);

// Draws value (clamped to 0..999999999) with the named sprite of DigitsFrames at (x, y),
// without leading zeros; 0 shows one digit.
void DrawNumber(Surface* target, int x, int y, int value, const char* spriteName);
// The same from another sheet of digit pictures; nothing without the sheet or the sprite.
void DrawNumberFrom(Surface* target, Surface* digits, int x, int y, int value,
                    const char* spriteName);

// Takes the first free slot; a full table drops the number. Value 0 shows nothing.
void SpawnFloatingNumber(int x, int y, int value);
void UpdateFloatingNumbers();
void DrawFloatingNumbers(Surface* target);
void ClearFloatingNumbers();
